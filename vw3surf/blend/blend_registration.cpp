// The object-stream classes of the blend folder, registered from this one list so that their
// order never depends on the order in which the library's static initialisers run. Within one
// source the statics are made in the order written and destroyed in the reverse order at unload.
// The order is "MbBlendedEdge", "MbBlendBound", "MbChartIntersection", "MbIntersection": each
// class takes its place here as its record arrives.
#include "platform/vw3doc/tape.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/intersection.h"

TAPE_REGISTER(MbChartIntersection);
TAPE_REGISTER(MbIntersection);
