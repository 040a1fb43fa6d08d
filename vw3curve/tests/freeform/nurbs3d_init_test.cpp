// The initialisations of the NURBS curve from points, weights, knots and raw arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

using namespace nurbs3d_test;

namespace {

SArray<MbCartPoint3D> PointArray(const std::vector<MbCartPoint3D>& p) {
  SArray<MbCartPoint3D> a;
  for (const auto& q : p) a.Add(q);
  return a;
}
SArray<double> Values(const std::vector<double>& v) {
  SArray<double> a;
  for (double x : v) a.Add(x);
  return a;
}

// Cox-de Boor recursion on the whole knot vector: the point of the rational curve at t, independent
// of the class under test.
MbCartPoint3D DeBoor(int p, const std::vector<MbCartPoint3D>& pts, const std::vector<double>& w,
                     const std::vector<double>& k, double t) {
  // The basis reads knots up to k[n - 1 + p], so k has to hold at least n + p values; p is the
  // order, not the degree.
  const int n = int(pts.size());
  // The recursion needs a named std::function, because a plain lambda held in auto could not call
  // itself. basis(i, q) is the function of order q that starts at knot i.
  std::function<double(int, int)> basis = [&](int i, int q) -> double {
    // Spans are half-open, so exactly one of them holds t and a parameter on a knot is not counted
    // twice. At the very last knot of the vector no span holds t, every term is zero and the final
    // division would be 0 / 0.
    if (q == 1) return (k[i] <= t && t < k[i + 1]) ? 1.0 : 0.0;
    double a = 0.0, b = 0.0;
    // With repeated knots a denominator can be zero. The term then counts as zero, the usual
    // convention, and without the two guards a clamped vector would give NaN.
    if (k[i + q - 1] > k[i]) a = (t - k[i]) / (k[i + q - 1] - k[i]) * basis(i, q - 1);
    if (k[i + q] > k[i + 1]) b = (k[i + q] - t) / (k[i + q] - k[i + 1]) * basis(i + 1, q - 1);
    return a + b;
  };
  // The coordinates are summed with their weights and s collects the denominator; dividing by it
  // at the end turns the homogeneous sum into a point.
  double x = 0, y = 0, z = 0, s = 0;
  for (int i = 0; i < n; ++i) {
    double b = basis(i, p) * w[i];
    x += b * pts[i].x;
    y += b * pts[i].y;
    z += b * pts[i].z;
    s += b;
  }
  return MbCartPoint3D(x / s, y / s, z / s);
}

} // namespace

TEST(Nurbs3DInit, FromPointsBringsTheOrderIntoRange) {
  MbNurbs3D c;
  // Order 4 needs at least four points, so with three it is lowered to 3. The knots then number 3
  // + 3 = 6 and form a single span from 0 to 1.
  ASSERT_TRUE(c.Init(4, PointArray(Wave(3)), false));
  EXPECT_EQ(c.order, 3);
  EXPECT_EQ(Knots(c), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(c.endIntervals.Count(), 2u);
  // An order below the minimum is raised to 2 instead of being refused.
  ASSERT_TRUE(c.Init(0, PointArray(Wave(5)), false));
  EXPECT_EQ(c.order, 2);
  EXPECT_EQ(c.form, ncf_FreeForm);
  // closed: the periodic form
  ASSERT_TRUE(c.Init(4, PointArray(Wave(6, true)), true));
  // A periodic curve has n + 2 * order - 1 knots, here 6 + 8 - 1 = 13, where an open one has n +
  // order.
  EXPECT_EQ(int(c.knots.Count()), 6 + 2 * 4 - 1);
  EXPECT_TRUE(c.IsClosed());
  // one point: refused, the curve unchanged
  MbNurbs3D before(c);
  EXPECT_FALSE(c.Init(4, PointArray(Wave(1)), false));
  EXPECT_TRUE(c.IsSame(before));
}

TEST(Nurbs3DInit, WeightsAreCutOrCompleted) {
  MbNurbs3D c;
  // Three weights for five points are accepted: the given ones keep their places and the last two
  // points get weight 1.
  ASSERT_TRUE(c.Init(4, PointArray(Wave(5)), Values({2, 3, 4}), false));
  EXPECT_EQ(std::vector<double>(c.weights.begin(), c.weights.end()), (std::vector<double>{2, 3, 4, 1, 1}));
  // Seven weights for five points are accepted too, and the last two are dropped.
  ASSERT_TRUE(c.Init(4, PointArray(Wave(5)), Values({2, 3, 4, 5, 6, 7, 8}), false));
  EXPECT_EQ(std::vector<double>(c.weights.begin(), c.weights.end()), (std::vector<double>{2, 3, 4, 5, 6}));
  MbNurbs3D before(c);
  // A zero among the weights is refused, although a list that is merely too short is completed.
  EXPECT_FALSE(c.Init(4, PointArray(Wave(5)), Values({2, 0, 4}), false));
  EXPECT_TRUE(c.IsSame(before));
}

TEST(Nurbs3DInit, FullFormRefusals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int order;
    bool closed;
    int points;
    std::vector<double> weights; // empty: one 1 per point
    std::vector<double> knots;
    bool accepted;
  };
  // The full form corrects nothing, so the counts must fit exactly: n + order knots for an open
  // curve, 5 + 4 = 9, and n + 2 * order - 1 for a closed one, 5 + 8 - 1 = 12. Rows refused for
  // another reason still carry the matching knot count. The closed curve of two points has 2 + 4 -
  // 1 = 5 knots, for example, so its refusal cannot come from the count.
  const std::vector<Case> cases = {
      {"open, 8 knots for 5 points", 4, false, 5, {}, {0, 0, 0, 0, 1, 2, 2, 2}, false},
      {"open, 9 knots", 4, false, 5, {}, {0, 0, 0, 0, 1, 2, 2, 2, 2}, true},
      {"closed, 12 knots", 4, true, 5, {}, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"closed, 9 knots", 4, true, 5, {}, {0, 0, 0, 0, 1, 2, 2, 2, 2}, false},
      {"closed, 2 points", 2, true, 2, {}, {-1, 0, 1, 2, 3}, false},
      {"order 1", 1, false, 3, {}, {0, 1, 2, 3}, false},
      {"order above 32", 33, false, 3, {}, std::vector<double>(36, 0.0), false},
      {"weights missing", 2, false, 3, {1, 1}, {0, 0, 1, 2, 2}, false},
      {"zero weight", 2, false, 3, {1, 0, 1}, {0, 0, 1, 2, 2}, false},
      {"weight not a number", 2, false, 3, {1, nan, 1}, {0, 0, 1, 2, 2}, false},
      {"knot not a number", 2, false, 3, {}, {0, 0, nan, 2, 2}, false},
      {"decreasing knots", 2, false, 3, {}, {0, 0, 2, 1, 2}, false},
      {"empty range", 2, false, 3, {}, {0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    MbNurbs3D curve;
    // The curve starts out valid in each round, so that a refusal which had already written part
    // of its data would show up against the copy.
    ASSERT_TRUE(curve.Init(3, PointArray(Wave(6)), false));
    MbNurbs3D before(curve);
    // An empty list in a row becomes a full list of ones, so a row cannot express a call without
    // weights; missing weights are tested with a list that is one short.
    std::vector<double> w = c.weights.empty() ? std::vector<double>(size_t(c.points), 1.0) : c.weights;
    bool ok = curve.Init(c.order, c.closed, PointArray(Wave(c.points, c.closed)), Values(w), Values(c.knots),
                         ncf_FreeForm);
    EXPECT_EQ(ok, c.accepted) << c.what;
    if (!ok) {
      EXPECT_TRUE(curve.IsSame(before)) << c.what;
    }
  }
}

// A control point that is not finite makes no curve: every form with a result refuses it and leaves
// the curve as it was (which would otherwise evaluate to NaN), the void form from a 2D curve changes
// nothing, and the constructors give the empty curve.
TEST(Nurbs3DInit, EveryFormRefusesAPointThatIsNotFinite) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    int index, coord;
  } bad[] = {{nan, 0, 0}, {inf, 2, 1}, {-inf, 4, 2}, {nan, 3, 2}, {inf, 4, 0}};
  // The rows put the bad value at the first, an inner and the last point and reach all three
  // coordinates, so a check that looks at one end or one axis only would fail here.
  for (const auto& b : bad) {
    SCOPED_TRACE(std::to_string(b.value) + " at point " + std::to_string(b.index) + ", coordinate " +
                 std::to_string(b.coord));
    std::vector<MbCartPoint3D> p = Wave(5);
    // The pointers lead into p itself, so the write through them spoils the vector. It has to come
    // before points is built from p.
    double* xyz[] = {&p[size_t(b.index)].x, &p[size_t(b.index)].y, &p[size_t(b.index)].z};
    *xyz[b.coord] = b.value;
    const SArray<MbCartPoint3D> points = PointArray(p);
    MbNurbs3D curve;
    ASSERT_TRUE(curve.Init(3, PointArray(Wave(6)), false));
    const MbNurbs3D before(curve);
    // IsSame alone could hide small differences, so knots and control points are compared one by
    // one as well. The ASSERT on the count leaves only this lambda, not the test, and keeps the
    // loop from indexing past the shorter list.
    auto unchanged = [&](const char* what) {
      EXPECT_TRUE(curve.IsSame(before)) << what;
      EXPECT_EQ(Knots(curve), Knots(before)) << what;
      ASSERT_EQ(curve.pointList.Count(), before.pointList.Count()) << what;
      for (unsigned i = 0; i < curve.pointList.Count(); ++i)
        EXPECT_TRUE(curve.pointList[i] == before.pointList[i]) << what << " " << i;
    };
    EXPECT_FALSE(curve.Init(4, points, false));
    unchanged("points, open");
    EXPECT_FALSE(curve.Init(4, points, true));
    unchanged("points, closed");
    EXPECT_FALSE(curve.Init(3, points, Values({1, 2, 1, 1, 1}), false));
    unchanged("points and weights");
    // Weights and knots are valid, 5 + 4 = 9 knots, so the point is the only reason left for a
    // refusal.
    EXPECT_FALSE(curve.Init(4, false, points, Values({1, 1, 1, 1, 1}), Values({0, 0, 0, 0, 1, 2, 2, 2, 2}),
                            ncf_FreeForm));
    unchanged("full form");
    // The closed count is met as well: 5 + 2 * 3 - 1 = 10 knots.
    EXPECT_FALSE(curve.Init(3, true, points, Values({1, 1, 1, 1, 1}),
                            Values({-3, -2, -1, 0, 1, 2, 3, 4, 5, 6}), ncf_FreeForm));
    unchanged("full form, closed");
    std::vector<double> coords;
    // The raw form expects all x, then all y, then all z, so the outer loop runs over the
    // coordinate and the inner one over the points.
    for (int c = 0; c < 3; ++c)
      for (const MbCartPoint3D& q : p) coords.push_back(c == 0 ? q.x : c == 1 ? q.y : q.z);
    const double kts[] = {0, 0, 0, 1, 2, 3, 3, 3};
    EXPECT_FALSE(curve.Init(3, false, coords.data(), kts, 5, 8));
    unchanged("raw arrays");
    // A constructor has no result to return, so a refusal is recognised by the missing control
    // points.
    EXPECT_EQ(MbNurbs3D(4, points, false).pointList.Count(), 0u);
    EXPECT_EQ(MbNurbs3D(4, points, Values({1, 1, 1, 1, 1}), false).pointList.Count(), 0u);
  }
  // From a 2D curve onto a placement that is not finite: nothing changes.
  SArray<MbCartPoint> flatPoints;
  for (int i = 0; i < 5; ++i) flatPoints.Add(MbCartPoint(i, std::sin(0.9 * i)));
  MbNurbs flat;
  ASSERT_TRUE(flat.Init(3, flatPoints, false));
  MbNurbs3D curve;
  ASSERT_TRUE(curve.Init(3, PointArray(Wave(6)), false));
  const MbNurbs3D before(curve);
  // The flat curve is finite and only the placement is spoiled, once in its origin and once in an
  // axis. The first flat point is (0, 0), and even there an infinite axis gives 0 * inf, which is
  // NaN.
  for (double v : {nan, inf}) {
    MbPlacement3D place;
    place.origin.y = v;
    curve.Init(flat, place);
    EXPECT_TRUE(curve.IsSame(before)) << v;
    MbPlacement3D tilted;
    tilted.axisY.z = v;
    curve.Init(flat, tilted);
    EXPECT_TRUE(curve.IsSame(before)) << v;
    EXPECT_EQ(MbNurbs3D(flat, tilted).pointList.Count(), 0u);
  }
}

TEST(Nurbs3DInit, UnclampedKnotsAreClampedKeepingTheShape) {
  const std::vector<MbCartPoint3D> pts = {MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 0),
                                          MbCartPoint3D(3, 2, 1), MbCartPoint3D(4, 0, 2)};
  // With order 4 and four points the curve is defined from k[3] = 3 to k[4] = 4 only; the knots
  // outside merely shape the basis. Clamping repeats 3 and 4 four times each and has to recompute
  // points and weights together, which the uneven weights put to the test.
  const std::vector<double> w = {1, 2, 0.5, 1}, k = {0, 1, 2, 3, 4, 5, 6, 7};
  MbNurbs3D c;
  ASSERT_TRUE(c.Init(4, false, PointArray(pts), Values(w), Values(k), ncf_Bezier));
  EXPECT_EQ(Knots(c), (std::vector<double>{3, 3, 3, 3, 4, 4, 4, 4}));
  EXPECT_EQ(c.GetTMin(), 3.0);
  EXPECT_EQ(c.GetTMax(), 4.0);
  EXPECT_EQ(c.form, ncf_Bezier);
  EXPECT_EQ(c.pointList.Count(), 4u);
  // DeBoor works on the original unclamped data, so agreement shows that the shape was kept and
  // not just the range.
  for (double t : {3.0, 3.25, 3.5, 3.999999}) {
    MbCartPoint3D truth = DeBoor(4, pts, w, k, t);
    EXPECT_LT(At(c, t).DistanceToPoint(truth), Math3D::metricPrecision) << t;
  }
}

TEST(Nurbs3DInit, RawArraysAreReadAsCoordinateBlocks) {
  // For four points x is coords[i], y is coords[4 + i] and z is coords[8 + i], so point 2 is (2,
  // 12, 22). Reading the array as xyz triples would give (10, 11, 12) for the same... point 2
  // would start at coords[6].
  const double coords[] = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};
  const double kts[] = {0, 0, 0, 1, 2, 2, 2};
  MbNurbs3D c;
  ASSERT_TRUE(c.Init(3, false, coords, kts, 4, 7));
  ASSERT_EQ(c.pointList.Count(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(c.pointList[i].x, double(i));
    EXPECT_EQ(c.pointList[i].y, 10.0 + i);
    EXPECT_EQ(c.pointList[i].z, 20.0 + i);
    EXPECT_EQ(c.weights[i], 1.0);
  }
  EXPECT_EQ(c.GetTMax(), 2.0);
  EXPECT_EQ(c.endIntervals.Count(), 2u);
  MbNurbs3D before(c);
  // Each call spoils one argument: a knot count that is not 4 + 3, a missing array, a negative
  // point count. With the largest int as the count, count + order no longer fits an int, and
  // coords holds just twelve numbers, so the refusal must come before anything is read.
  EXPECT_FALSE(c.Init(3, false, coords, kts, 4, 6));
  EXPECT_FALSE(c.Init(3, false, nullptr, kts, 4, 7));
  EXPECT_FALSE(c.Init(3, false, coords, nullptr, 4, 7));
  EXPECT_FALSE(c.Init(3, false, coords, kts, -4, 7));
  EXPECT_FALSE(c.Init(3, false, coords, kts, std::numeric_limits<int>::max(), 7));
  // The number of knots is right, but they fall from 2 to 1.
  const double bad[] = {0, 0, 0, 2, 1, 2, 2};
  EXPECT_FALSE(c.Init(3, false, coords, bad, 4, 7));
  // One comparison at the end covers all the refused calls above, since none of them may touch the
  // curve.
  EXPECT_TRUE(c.IsSame(before));
}

TEST(Nurbs3DInit, FlatCurveIsPlacedInSpace) {
  SArray<MbCartPoint> flatPoints;
  for (int i = 0; i < 6; ++i) flatPoints.Add(MbCartPoint(i, std::sin(0.9 * i)));
  SArray<double> w = Values({1, 2, 1, 0.5, 1, 1});
  MbNurbs flat;
  ASSERT_TRUE(flat.Init(4, flatPoints, w, false));
  const MbPlacement3D place(MbCartPoint3D(1, -2, 3), MbVector3D(1, 1, 2), MbVector3D(1, -1, 0), false);
  MbNurbs3D c;
  c.Init(flat, place);
  EXPECT_EQ(c.order, flat.order);
  // Placing the curve moves control points only. The knots are compared exactly because they are
  // to be copied, not recomputed.
  EXPECT_EQ(Knots(c), std::vector<double>(flat.knots.begin(), flat.knots.end()));
  EXPECT_EQ(c.GetTMin(), flat.tMin);
  EXPECT_EQ(c.GetTMax(), flat.tMax);
  for (double t : {flat.tMin, 0.4 * flat.tMax, flat.tMax}) {
    MbCartPoint q;
    double u = t;
    flat.PointOn(u, q);
    // The expected point is worked out by hand as origin + x * axisX + y * axisY from the point of
    // the flat curve. An affine map of the control points gives the same result with the weights
    // left alone.
    const MbCartPoint3D truth(place.origin.x + q.x * place.axisX.x + q.y * place.axisY.x,
                              place.origin.y + q.x * place.axisX.y + q.y * place.axisY.y,
                              place.origin.z + q.x * place.axisX.z + q.y * place.axisY.z);
    EXPECT_LT(At(c, t).DistanceToPoint(truth), Math3D::lengthEpsilon) << t;
  }
  // the cached length carries over only onto a unit orthogonal system
  flat.metricLength = 5.0;
  // The 5.0 is a marker and not the real length, so finding it in c proves that the value was
  // copied rather than computed.
  c.Init(flat, place);
  EXPECT_EQ(c.metricLength, 5.0);
  // Doubling one axis stretches the curve by an amount that depends on its direction, so no factor
  // could correct the old length. The result must be negative, not 5 or 10.
  MbPlacement3D stretched(place);
  stretched.axisX.x *= 2.0;
  stretched.axisX.y *= 2.0;
  stretched.axisX.z *= 2.0;
  c.Init(flat, stretched);
  EXPECT_LT(c.metricLength, 0.0);
}

TEST(Nurbs3DPieces, BreakOverTheWholeRangeIsTheCurve) {
  MbNurbs3D c;
  ASSERT_TRUE(c.Init(4, PointArray(Wave(7)), Values(VariedWeights(7)), false));
  MbNurbs3D piece;
  // Cutting at both ends of the range is the limiting case: nothing may be lost or altered there,
  // weights included.
  ASSERT_TRUE(c.Break(piece, c.GetTMin(), c.GetTMax()));
  EXPECT_TRUE(piece.IsSame(c));
}

TEST(Nurbs3DPieces, PiecesFollowTheSourceAndLeaveItUnchanged) {
  struct Case {
    bool closed;
    double t1, t2;
    int sense;
  };
  // The sense agrees with the order of the parameters in each row: 1 when t1 is below t2, -1 when
  // it is above.
  const std::vector<Case> cases = {
      {false, 0.7, 2.9, 1}, {false, 2.9, 0.7, -1}, {true, 1.2, 5.5, 1}, {true, 5.5, 1.2, -1}};
  for (const Case& k : cases) {
    MbNurbs3D c;
    ASSERT_TRUE(c.Init(4, PointArray(Wave(8, k.closed)), Values(VariedWeights(8)), k.closed));
    MbNurbs3D before(c);
    // The caller owns the returned curve, hence the unique_ptr.
    std::unique_ptr<MbCurve3D> made(c.TrimmBreak(k.t1, k.t2, k.sense));
    ASSERT_NE(made, nullptr) << k.closed << k.sense;
    EXPECT_TRUE(c.IsSame(before));
    const MbNurbs3D& piece = static_cast<const MbNurbs3D&>(*made);
    // The piece keeps the parameters of the source, and its range starts at the smaller one
    // whichever way it runs.
    EXPECT_NEAR(piece.GetTMin(), k.t1 < k.t2 ? k.t1 : k.t2, Math3D::paramEpsilon);
    for (int i = 0; i <= 10; ++i) {
      // s walks from t1 to t2 on the source. For the row 2.9 to 0.7 the first s is 2.9, and own is
      // 0.7 + 2.9 - 2.9 = 0.7, the start of the piece; so the piece has to begin where the source
      // is at 2.9.
      double s = k.t1 + (k.t2 - k.t1) * i / 10.0;
      // a negative sense runs from t1 down to t2 over the same range, the other way
      double own = k.sense >= 0 ? s : piece.GetTMin() + piece.GetTMax() - s;
      EXPECT_LT(At(piece, own).DistanceToPoint(At(c, s)), Math3D::metricPrecision) << s;
    }
  }
  MbNurbs3D c;
  ASSERT_TRUE(c.Init(4, PointArray(Wave(8)), false));
  // Equal parameters leave no length to cut out, and the result is null. The unique_ptr would
  // still free a curve if one were returned.
  EXPECT_EQ(std::unique_ptr<MbCurve3D>(c.TrimmBreak(1.0, 1.0, 1)), nullptr);
}
