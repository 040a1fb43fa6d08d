// CutLimitCurve: the cut parameters, the contracts that need no covering answer (appending, the
// limit curve's use count, empty ranges, nothing outside every face) and random segments over a box
// against the covering test sampled along them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/cut_limit_curve.h"
#include "vw3topo/hidden/detach_vis_lines.h"
#include "vw3topo/hidden/detail/cut_parameters.h"
#include "vw3topo/hidden/occlusion.h"
#include "vw3topo/topology/solid.h"

namespace {

// The view axis is the model z axis and the view's x axis is the model x axis, with the origin
// unmoved, so view plane coordinates equal model x and y. The unit box therefore projects onto the
// square from (0, 0) to (1, 1).
MbPlacement3D TopView() {
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
}

// Takes over the caller's use of the solid and gives it back when the test ends. Lumps() wraps
// that same solid and makes no copy of it, so the holder has to stay in scope while a lump array
// is in use.
struct HeldSolid {
  MbSolid* solid;
  explicit HeldSolid(MbSolid* s) : solid(s) {}
  ~HeldSolid() { solid->Release(); }
  SArray<MbLump> Lumps() const {
    SArray<MbLump> lumps(1, 1);
    lumps.Add(MbLump(nullptr, solid, MbMatrix3D(), 1.7, MbCube()));
    return lumps;
  }
};

} // namespace

// The segment's parameter runs from 0 to 10. CutParameters has to supply both ends itself, take
// the parameter belonging to the given curve from either side of a cross point, and return the
// values ascending, although 7 is added before 2.
TEST(CutLimitCurve, CutParametersDropEndsNeighboursAndNonFiniteValues) {
  MbLineSeg seg(MbCartPoint(0, 0), MbCartPoint(10, 0));
  MbLineSeg other(MbCartPoint(0, 1), MbCartPoint(1, 1));
  const double eps = Math3D::constParamRegion;
  SArray<MbCrossPoint> cross(8, 1);
  cross.Add(MbCrossPoint(MbCartPoint(), &seg, 7, &other, 0.5));
  cross.Add(MbCrossPoint(MbCartPoint(), &other, 0.1, &seg, 2)); // seg as the second curve
  // Half the tolerance away from an end counts as that end. Kept, these two points would leave
  // sliver intervals beside 0 and 10.
  cross.Add(MbCrossPoint(MbCartPoint(), &seg, eps / 2, &other, 0));
  cross.Add(MbCrossPoint(MbCartPoint(), &seg, 10 - eps / 2, &other, 0));
  // Each comparison with a NaN is false, so it has no place in an ascending list and must be
  // dropped before ordering matters.
  cross.Add(MbCrossPoint(MbCartPoint(), &seg, std::numeric_limits<double>::quiet_NaN(), &other, 0));
  cross.Add(MbCrossPoint(MbCartPoint(), &seg, std::numeric_limits<double>::infinity(), &other, 0));
  cross.Add(MbCrossPoint(MbCartPoint(), &other, 3, &other, 4)); // not on seg
  cross.Add(MbCrossPoint(MbCartPoint(), &seg, 2, &other, 0));   // twice
  const std::vector<double> t = detail::CutParameters(seg, cross);
  EXPECT_EQ(t, (std::vector<double>{0, 2, 7, 10}));
}

// Flag i tells whether the interval from t[i] to t[i+1] is covered, so there is one parameter more
// than flags. Neighbouring covered intervals merge into one run. On a closed curve a covered first
// and last interval join as well: flags 1, 0, 0, 1 give the run from 3 to 1, where from > to marks
// the passage through the seam. Only a closed curve covered throughout is flagged whole.
TEST(CutLimitCurve, CoveredRunsOfOpenAndClosedCurves) {
  using detail::CoveredRun;
  const std::vector<double> t = {0, 1, 2, 3, 4};
  struct Case {
    const char* name;
    std::vector<char> covered;
    bool closed;
    std::vector<CoveredRun> runs;
  };
  const Case cases[] = {
      {"open, none", {0, 0, 0, 0}, false, {}},
      {"open, two runs", {1, 0, 1, 1}, false, {{0, 1, false}, {2, 4, false}}},
      {"open, all", {1, 1, 1, 1}, false, {{0, 4, false}}},
      {"closed, all: the whole curve", {1, 1, 1, 1}, true, {{0, 4, true}}},
      {"closed, across the seam", {1, 0, 0, 1}, true, {{3, 1, false}}},
      {"closed, across the seam and one more", {1, 0, 1, 0, 1}, true, {}},
      {"closed, the last only", {0, 0, 0, 1}, true, {{3, 4, false}}},
      {"closed, inside", {0, 1, 1, 0}, true, {{1, 3, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> tt = c.covered.size() == 5 ? std::vector<double>{0, 1, 2, 3, 4, 5} : t;
    const std::vector<CoveredRun> runs = detail::CoveredRuns(tt, c.covered, c.closed);
    std::vector<CoveredRun> expected = c.runs;
    // The five-flag row leaves its runs empty and gets them here. Intervals 4..5 and 0..1 join
    // over the seam into {4, 1}, which is expected ahead of {2, 3}.
    if (c.covered.size() == 5) expected = {{4, 1, false}, {2, 3, false}};
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].from, expected[i].from);
      EXPECT_EQ(runs[i].to, expected[i].to);
      EXPECT_EQ(runs[i].whole, expected[i].whole);
    }
  }
  // A run passing the seam trims a circle into one piece through its parameter 0.
  MbCircle circle(MbCartPoint(0, 0), 1);
  // The start 3 pi / 2 is greater than the end pi / 2, so the arc runs on through 2 pi. Its length
  // is pi and its middle falls on angle 0, the point (1, 0).
  std::unique_ptr<MbCurve2D> piece(circle.Trimmed(3 * M_PI / 2, M_PI / 2, 1));
  ASSERT_NE(piece, nullptr);
  EXPECT_NEAR(piece->GetTMax() - piece->GetTMin(), M_PI, 1e-12);
  double mid = 0.5 * (piece->GetTMin() + piece->GetTMax());
  MbCartPoint p;
  piece->PointOn(mid, p);
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
}

TEST(CutLimitCurve, AppendsNothingOutsideEveryFaceAndKeepsTheLimitCurve) {
  HeldSolid box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  SArray<MbLump> lumps = box.Lumps();
  PArray<MbCurve2D> covered(0, 4, true);
  MbLineSeg* kept = new MbLineSeg(MbCartPoint(9, 9), MbCartPoint(10, 9));
  // The array already holds a curve, so the checks below also show that earlier results are
  // neither removed nor replaced.
  covered.Add(kept);
  SArray<MbCrossPoint> none(0, 1);
  // Outside the projected square, on the heap at use count 0: the call neither deletes it nor
  // leaves its count raised.
  MbLineSeg* outside = new MbLineSeg(MbCartPoint(-3, -1), MbCartPoint(-2, 3));
  CutLimitCurve(TopView(), lumps, 0, *outside, none, covered);
  EXPECT_EQ(outside->GetUseCount(), 0);
  ASSERT_EQ(covered.Count(), 1u);
  EXPECT_EQ(covered[0], kept);
  delete outside;
  MbCircle far(MbCartPoint(5, 5), 1);
  CutLimitCurve(TopView(), lumps, 0, far, none, covered);
  EXPECT_EQ(covered.Count(), 1u);
  // A curve of empty range appends nothing.
  MbLineSeg point(MbCartPoint(0.5, 0.5), MbCartPoint(0.5, 0.5));
  // The point (0.5, 0.5) lies over the box, so it is the empty range and not a lack of covering
  // that keeps it out.
  CutLimitCurve(TopView(), lumps, 0, point, none, covered);
  EXPECT_EQ(covered.Count(), 1u);
}

// Two routes to one answer are compared: the curves returned by CutLimitCurve, and
// IsPointUncovered asked directly of a body that is set up here with the same view, distance and
// lumps.
TEST(CutLimitCurve, RandomSegmentsOverABoxMatchTheSampledCovering) {
  HeldSolid box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  SArray<MbLump> lumps = box.Lumps();
  // The two axes are perpendicular (0.3 - 0.3 = 0), and the tilt brings three faces of the box
  // into view instead of one.
  const MbPlacement3D view(MbCartPoint3D(0, 0, 0), MbVector3D(0.3, 0.2, 1), MbVector3D(1, 0, -0.3), false);
  MbDetachVisLines3D engine;
  engine.SetPlacement(view);
  engine.SetDistance(0);
  engine.SetLumps(lumps);
  engine.TakeSolids(false);
  OrderSurfacesByDepth(engine.body);
  // A fixed seed keeps the generator's sequence the same from run to run.
  std::mt19937 rng(20261227);
  std::uniform_real_distribution<double> u(-1.0, 2.0);
  for (int k = 0; k < 20; ++k) {
    MbLineSeg seg(MbCartPoint(u(rng), u(rng)), MbCartPoint(u(rng), u(rng)));
    // Cross points every tenth of the segment, so that each interval is short.
    SArray<MbCrossPoint> cross(9, 1);
    for (int i = 1; i < 10; ++i)
      cross.Add(MbCrossPoint(MbCartPoint(), &seg, seg.GetTMax() * i / 10, nullptr, 0));
    PArray<MbCurve2D> covered(0, 4, true);
    CutLimitCurve(view, lumps, 0, seg, cross, covered);
    // Every interval's middle: covered exactly when some result contains it.
    for (int i = 0; i < 10; ++i) {
      // Interval i lies between cuts i and i + 1. On a segment of length 2, i = 3 gives t = 0.7,
      // midway between 0.6 and 0.8.
      double t = seg.GetTMax() * (i + 0.5) / 10;
      MbCartPoint p;
      seg.PointOn(t, p);
      const bool expect = !IsPointUncovered(engine.body, MbCartPoint3D(p.x, p.y, 0));
      bool found = false;
      // Adjacent covered intervals may come back as one curve, so the point is looked up by
      // distance and not by the index of a result.
      for (const MbCurve2D* c : covered) found = found || c->DistanceToPoint(p) < 1e-9;
      EXPECT_EQ(found, expect) << "segment " << k << ", interval " << i;
    }
  }
}
