// The NURBS curve's point edits, through-points forms, C0 breaking and extension.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/containers/parray.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

using namespace nurbs3d_test;

namespace {

std::vector<MbCartPoint3D> PointsOf(const MbNurbs3D& c) {
  return std::vector<MbCartPoint3D>(c.pointList.begin(), c.pointList.end());
}
std::vector<double> WeightsOf(const MbNurbs3D& c) {
  return std::vector<double>(c.weights.begin(), c.weights.end());
}
// Projects the point without extension and measures the gap at the parameter found.
// NearPointProjection writes its answer into t, so t only starts at the curve's lower end.
double DistanceToCurve(const MbCurve3D& c, const MbCartPoint3D& p) {
  double t = c.GetTMin();
  c.NearPointProjection(p, t, false);
  return At(c, t).DistanceToPoint(p);
}

const double kTol = Math3D::metricRegion;
// Marks the edited point. Wave(5) has x from 0 to 4, so no original control point can be mistaken
// for it.
const MbCartPoint3D kE(9, 9, 9);

} // namespace

// Each edit runs on a fresh quadratic curve of five points with the distinct weights 2 to 6, so a
// weight that is lost, shifted or put in the wrong slot shows up in the comparison.
TEST(Nurbs3DEdit, PointEditsKeepTheWeightsInStepAndRebuildTheKnots) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*edit)(MbNurbs3D&);
    std::vector<double> weights; // expected
    int at;                      // where kE stands, -1 when absent
  } cases[] = {
      {"add at index beyond appends", [](MbNurbs3D& c) { c.AddPoint(40, kE, 5.0); }, {2, 3, 4, 5, 6, 5}, 5},
      {"add at negative index inserts first",
       [](MbNurbs3D& c) { c.AddPoint(-2, kE, 5.0); },
       {5, 2, 3, 4, 5, 6},
       0},
      {"add inside", [](MbNurbs3D& c) { c.AddPoint(2, kE, 5.0); }, {2, 3, 5, 4, 5, 6}, 2},
      {"add appends weight 1", [](MbNurbs3D& c) { c.AddPoint(kE); }, {2, 3, 4, 5, 6, 1}, 5},
      {"insert", [](MbNurbs3D& c) { c.InsertPoint(1, kE); }, {2, 1, 3, 4, 5, 6}, 1},
      {"remove", [](MbNurbs3D& c) { c.RemovePoint(1); }, {2, 4, 5, 6}, -1},
  };
  for (const Case& k : cases) {
    Curve c = Uniform(3, false, Wave(5), {2, 3, 4, 5, 6});
    // Set to something other than free form beforehand, so that the check below proves the edit
    // itself resets it.
    c->form = ncf_Ellipse;
    k.edit(*c);
    EXPECT_EQ(WeightsOf(*c), k.weights) << k.what;
    EXPECT_EQ(c->form, ncf_FreeForm) << k.what;
    EXPECT_EQ(c->uppIndex, int(c->pointList.Count()) - 1) << k.what;
    // Clamped open curves need points + order knots: five points of order 3 have 8, an added point
    // makes it 9 and a removed one 7.
    EXPECT_EQ(int(c->knots.Count()), int(c->pointList.Count()) + c->order) << k.what;
    if (k.at >= 0) {
      EXPECT_EQ(c->pointList[unsigned(k.at)], kE) << k.what;
    }
  }
  // outside the points, and the slot that does nothing: no change at all
  Curve c = Uniform(3, false, Wave(5), {2, 3, 4, 5, 6});
  c->form = ncf_Ellipse;
  const MbNurbs3D before(*c);
  // The valid indices are 0 to 4, so 5 is the first one beyond. Unlike AddPoint, which brings an
  // outside index to the nearest end, RemovePoint ignores it.
  c->RemovePoint(5);
  c->RemovePoint(-1);
  c->InsertPoint(1.5, kE, 2.0);
  EXPECT_TRUE(c->IsSame(before));
  // Clearing empties points and weights together but, unlike the single-point edits, leaves the
  // form as it was.
  c->RemovePoints();
  EXPECT_EQ(c->pointList.Count(), 0u);
  EXPECT_EQ(c->weights.Count(), 0u);
  EXPECT_EQ(c->form, ncf_Ellipse);
}

TEST(Nurbs3DEdit, ThroughPointsMakesTheCurvePassThroughItsFormerControlPoints) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    Curve c = Uniform(4, closed, Wave(9, closed));
    // Copied before the call, because ThroughPoints moves the control points and the distances
    // must be measured to their former places.
    const std::vector<MbCartPoint3D> targets = PointsOf(*c);
    double before = 0.0;
    // The largest gap before the change gives the scale for the check below, which asks for at
    // least a tenfold reduction rather than an absolute tolerance.
    for (const MbCartPoint3D& p : targets) before = std::max(before, DistanceToCurve(*c, p));
    ASSERT_TRUE(c->ThroughPoints());
    // the parameters stay where the first projection put them and only the normal deviation there is
    // corrected: what is left is second order in the tangential offsets
    double after = 0.0;
    for (const MbCartPoint3D& p : targets) after = std::max(after, DistanceToCurve(*c, p));
    EXPECT_LT(after, 0.1 * before);
    if (!closed) {
      EXPECT_LT(At(*c, c->tMin).DistanceToPoint(targets.front()), kTol);
      EXPECT_LT(At(*c, c->tMax).DistanceToPoint(targets.back()), kTol);
    }
  }
  // control points on the curve already (a polyline) do not move
  Curve line = Uniform(2, false, Points({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}));
  const std::vector<MbCartPoint3D> before = PointsOf(*line);
  ASSERT_TRUE(line->ThroughPoints());
  EXPECT_EQ(PointsOf(*line), before);
  // Two points are too few for either conversion, even though they already lie on their line.
  Curve two = Uniform(2, false, Points({{0, 0, 0}, {1, 0, 0}}));
  EXPECT_FALSE(two->ThroughPoints());
  EXPECT_FALSE(two->PointsThrough());
}

// The reverse of ThroughPoints: here the control points move onto the old curve, so the curve
// itself changes shape. Distances are therefore taken to the saved copy, while weights and knots
// must stay exactly equal.
TEST(Nurbs3DEdit, PointsThroughPutsTheControlPointsOnTheCurve) {
  Curve c = Uniform(4, false, Wave(8), VariedWeights(8));
  const MbNurbs3D original(*c);
  ASSERT_TRUE(c->PointsThrough());
  EXPECT_EQ(WeightsOf(*c), WeightsOf(original));
  EXPECT_EQ(Knots(*c), Knots(original));
  for (const MbCartPoint3D& p : PointsOf(*c)) EXPECT_LT(DistanceToCurve(original, p), kTol);
  EXPECT_LT(c->pointList[0].DistanceToPoint(At(original, original.tMin)), kTol);
  EXPECT_LT(c->pointList[7].DistanceToPoint(At(original, original.tMax)), kTol);
}

TEST(Nurbs3DEdit, BreakC0CutsAtTripleKnots) {
  // no triple knot: one piece equal to the curve
  Curve smooth = Uniform(4, false, Wave(7));
  PArray<MbCurve3D> pieces(0, 1, true);
  ASSERT_TRUE(smooth->BreakC0NURBS4(pieces, true));
  ASSERT_EQ(pieces.Count(), 1u);
  EXPECT_TRUE(pieces[0]->IsSame(*smooth));
  // two Bezier segments joined in a corner at a triple knot
  const std::vector<MbCartPoint3D> pts =
      Points({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, 2, 1}, {5, 2, 0}, {6, 0, 0}});
  // Seven points of order 4 need 11 knots. The triple knot at 1 equals the degree, so the curve
  // passes through point 3, and the halves use points 0 to 3 and 3 to 6.
  Curve two = Make(4, false, pts, std::vector<double>(7, 1.0), {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2});
  ASSERT_TRUE(two);
  PArray<MbCurve3D> halves(0, 1, true);
  ASSERT_TRUE(two->BreakC0NURBS4(halves, false));
  ASSERT_EQ(halves.Count(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    // Has to stop the test on a mismatch, since the static_cast below relies on the type.
    ASSERT_EQ(halves[i]->IsA(), gt_Nurbs3D);
    const MbNurbs3D& h = static_cast<const MbNurbs3D&>(*halves[i]);
    // Each half gets fourfold end knots but keeps its original parameter range, the second running
    // from 1 to 2. That is why it can be compared with the whole curve without a shift.
    EXPECT_EQ(Knots(h), i == 0 ? std::vector<double>({0, 0, 0, 0, 1, 1, 1, 1})
                               : std::vector<double>({1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_LT(MaxDistance(h, *two, h.tMin, h.tMax), kTol);
  }
  // a straight first piece becomes a segment with lines set; a piece whose points coincide is left out
  const std::vector<MbCartPoint3D> straight = Points({{0, 0, 0},
                                                      {1, 0, 0},
                                                      {2, 0, 0},
                                                      {3, 0, 0},
                                                      {3, 0, 0},
                                                      {3, 0, 0},
                                                      {3, 0, 0},
                                                      {4, 1, 0},
                                                      {5, 1, 0},
                                                      {6, 0, 0}});
  // Ten points and 14 knots, cut at 1 and 2 into points 0 to 3, 3 to 6 and 6 to 9. The middle four
  // all lie at (3, 0, 0), so two parts remain out of three.
  Curve mixed =
      Make(4, false, straight, std::vector<double>(10, 1.0), {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3});
  ASSERT_TRUE(mixed);
  PArray<MbCurve3D> parts(0, 1, true);
  ASSERT_TRUE(mixed->BreakC0NURBS4(parts, true));
  ASSERT_EQ(parts.Count(), 2u);
  EXPECT_EQ(parts[0]->IsA(), gt_LineSegment3D);
  EXPECT_EQ(parts[1]->IsA(), gt_Nurbs3D);
  // Dropping the collapsed piece leaves no gap: the last part still starts where the segment ends.
  EXPECT_LT(At(*parts[1], parts[1]->GetTMin()).DistanceToPoint(MbCartPoint3D(3, 0, 0)), kTol);
  // refusals
  PArray<MbCurve3D> none(0, 1, true);
  // Only open curves of order 4 are split; order 3 and a closed curve are refused, and the output
  // array stays empty.
  EXPECT_FALSE(Uniform(3, false, Wave(6))->BreakC0NURBS4(none, true));
  EXPECT_FALSE(Uniform(4, true, Wave(6, true))->BreakC0NURBS4(none, true));
  EXPECT_EQ(none.Count(), 0u);
}

TEST(Nurbs3DEdit, ExtendNurbsAddsTangentPiecesAtTheEnds) {
  Curve c = Uniform(4, false, Wave(7), VariedWeights(7));
  const MbNurbs3D original(*c);
  // a range already covered changes nothing
  ASSERT_TRUE(c->ExtendNurbs(1.0, 3.0, true));
  EXPECT_TRUE(c->IsSame(original));
  // a tiny extension only moves the end knots
  const double tiny = Math3D::paramEpsilon / 4;
  // A quarter of the parameter tolerance is too short for a piece of its own, so the point count
  // stays while the range still takes the requested limits exactly.
  ASSERT_TRUE(c->ExtendNurbs(-tiny, original.tMax + tiny, true));
  EXPECT_EQ(c->pointList.Count(), original.pointList.Count());
  EXPECT_EQ(c->tMin, -tiny);
  EXPECT_EQ(c->tMax, original.tMax + tiny);
  // a real one adds straight pieces along the end tangents
  for (bool smooth : {false, true}) {
    // Works on a copy so that both values of the flag start from the unextended curve.
    MbNurbs3D e(original);
    ASSERT_TRUE(e.ExtendNurbs(-1.5, original.tMax + 2.0, smooth));
    EXPECT_EQ(e.tMin, -1.5);
    EXPECT_EQ(e.tMax, original.tMax + 2.0);
    EXPECT_FALSE(e.closed);
    // Over the old range the extended curve must keep both shape and parametrization, as points
    // are compared at equal parameters.
    EXPECT_LT(MaxDistance(e, original, original.tMin, original.tMax), kTol);
    MbVector3D d0, d1;
    double t0 = original.tMin, t1 = original.tMax;
    original.FirstDer(t0, d0);
    original.FirstDer(t1, d1);
    // The added piece runs at the end derivative's speed. The old range starts at 0, so reaching
    // -1.5 goes back by 1.5 times d0; at the other end it is 2.0 times d1.
    EXPECT_LT(At(e, -1.5).DistanceToPoint(At(original, t0) - d0 * 1.5), kTol);
    EXPECT_LT(At(e, e.tMax).DistanceToPoint(At(original, t1) + d1 * 2.0), kTol);
    // tangent-continuous at the old ends
    for (double t : {original.tMin, original.tMax}) {
      MbVector3D a, b;
      // Samples just before and just after each old end, one in the added piece and one in the
      // original part. The allowed difference grows with the derivative's length.
      e._FirstDer(t - Math3D::paramRegion, a);
      e._FirstDer(t + Math3D::paramRegion, b);
      EXPECT_LT((a - b).Length(), Math3D::metricAccuracy * (1.0 + a.Length()));
    }
  }
  // A closed curve has no free ends to extend, and a range whose limits are reversed is refused
  // too.
  Curve ring = Uniform(4, true, Wave(7, true));
  EXPECT_FALSE(ring->ExtendNurbs(-1.0, 10.0, true));
  EXPECT_FALSE(c->ExtendNurbs(2.0, 1.0, true));
}
