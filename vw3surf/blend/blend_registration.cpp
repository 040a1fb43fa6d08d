// The stream registrations of the blend classes, in one ordered list: the classes are registered
// in the order written here ("MbBlendedEdge", "MbBlendBound", then the chart and guided curves),
// whatever the order in which the library's other static initialisers run.
#include "platform/vw3doc/tape.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"

TAPE_REGISTER(MbBlendedEdge);
TAPE_REGISTER(MbBlendBound);
