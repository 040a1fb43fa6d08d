// The object-stream classes of the blend folder, registered from this one list so that their
// order never depends on the order in which the library's static initialisers run. Within one
// source the statics are made in the order written and destroyed in the reverse order at unload:
// "MbBlendedEdge", "MbBlendBound", "MbChartIntersection", "MbIntersection".
#include "platform/vw3doc/tape.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/intersection.h"

TAPE_REGISTER(MbBlendedEdge);
TAPE_REGISTER(MbBlendBound);
TAPE_REGISTER(MbChartIntersection);
TAPE_REGISTER(MbIntersection);
