#pragma once
// The host's composition of a whole surface intersection from the exported functions alone, shared
// by the tracer tests and the intersection benchmarks, with the checks that make a figure count.
//
// TraceAllBranches(s1, s2, sag):
// 1. start points by s1.InitIntersection over both whole rectangles;
// 2. each start point on a bound of a direction that is not closed (within that surface's region)
//    is an open end, traced by ProlongIntersection along N1 x N2, or along -(N1 x N2) when that
//    gives fewer than 3 points;
// 3. after each branch, RemoveCoveredPointPairs drops the start points on it (and on its copies a
//    period away: the lists run on unwrapped past a seam);
// 4. each remaining start point is traced as a loop by MakeCurvesOn with begin = end; a loop that
//    turns back on itself (a branch whose ends the searches missed, or one broken at a pole) is
//    traced both ways from the point by ProlongIntersection instead;
// 5. each pair of polylines becomes an MbSurfaceIntersectionCurve of build type 1.

#include <functional>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"

class MbSurface;
class MbSurfaceIntersectionCurve;

namespace testkit {

struct TracedBranches {
  std::vector<MbSurfaceIntersectionCurve*> curves; // held (use count raised), released with this
  std::vector<SArray<MbCartPoint>> lists1, lists2; // the traced lists, before the curves were made
  int startPoints = 0;
  TracedBranches() = default;
  TracedBranches(const TracedBranches&) = delete;
  TracedBranches& operator=(const TracedBranches&) = delete;
  TracedBranches(TracedBranches&&) = default;
  ~TracedBranches();
};

// seeds: the start points of step 1, or those of the interference search by patch
// subdivision (MbIntfInterference over both whole rectangles, border points first).
enum class StartSeeds { searches, interference };
TracedBranches TraceAllBranches(const MbSurface& s1, const MbSurface& s2, double sag,
                                StartSeeds seeds = StartSeeds::searches);

struct BranchCheck {
  double worstVertex = 0.0;   // largest distance of a vertex to the farther surface
  double worstMidpoint = 0.0; // the same for the midpoints of the vertex intervals (refining PointOn)
  int signCells = 0;          // cells of the 400 x 400 scan where s2's distance changes sign
  int missedCells = 0;        // of them, those farther than two cells from every traced vertex
};

// The checks of a traced intersection: every vertex and every midpoint between vertices, through
// the curve's refining PointOn, against both surfaces by their closed-form signed distances
// (dense projection where none is given); every sign change of signed2 on a 400 x 400 sampling of
// s1's rectangle within two cells of a traced vertex (no branch missed).
BranchCheck CheckBranches(const MbSurface& s1, const MbSurface& s2,
                          const std::function<double(const MbCartPoint3D&)>& signed1,
                          const std::function<double(const MbCartPoint3D&)>& signed2,
                          const TracedBranches& traced);

} // namespace testkit
