// The NURBS curve's constructors from points, InitParasolid, degeneracy, pieces (also through the seam
// of a closed curve) and the map onto a placement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/vw2math/curve/curve.h"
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

// One tolerance serves for distances, weights and parameter lengths alike. Values the curve should
// carry over unchanged, such as knots and cut parameters, are mostly compared with EXPECT_EQ
// instead.
const double kTol = Math3D::metricRegion;

} // namespace

TEST(Nurbs3DConstruction, ConstructorsFromPointsBringTheOrderIntoRange) {
  const SArray<MbCartPoint3D> three = PointArray(Points({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}));
  // The order can't exceed the number of points, so 4 drops to 3 here. Three points of order 3
  // need 3 + 3 = 6 knots, which the two clamped ends use up, leaving no interior knot.
  MbNurbs3D a(4, three, false);
  EXPECT_EQ(a.order, 3);
  EXPECT_EQ(Knots(a), std::vector<double>({0, 0, 0, 1, 1, 1}));
  // Order 0 is raised to 2, the polyline, as the lowest order accepted.
  MbNurbs3D low(0, three, false);
  EXPECT_EQ(low.order, 2);
  // A single point can't carry even order 2, so the constructor leaves the curve empty with order
  // 0 instead of storing the point.
  MbNurbs3D one(4, PointArray(Points({{1, 2, 3}})), false);
  EXPECT_EQ(one.pointList.Count(), 0u);
  EXPECT_EQ(one.order, 0);
  EXPECT_TRUE(one.IsDegenerate());

  const SArray<MbCartPoint3D> five = PointArray(Wave(5));
  // A weight list shorter than the points is filled up with 1, and a longer one is cut at the
  // point count, so weights and points stay paired.
  MbNurbs3D w3(4, five, Values({2, 3, 4}), false);
  EXPECT_EQ(std::vector<double>(w3.weights.begin(), w3.weights.end()), std::vector<double>({2, 3, 4, 1, 1}));
  MbNurbs3D w7(4, five, Values({2, 3, 4, 5, 6, 7, 8}), false);
  EXPECT_EQ(std::vector<double>(w7.weights.begin(), w7.weights.end()), std::vector<double>({2, 3, 4, 5, 6}));

  MbNurbs flat;
  SArray<MbCartPoint> fp;
  for (int i = 0; i < 5; ++i) fp.Add(MbCartPoint(i, i * i * 0.1));
  ASSERT_TRUE(flat.Init(3, fp, false));
  // The axes are Z = (0, 0, 1) and X = (0, 1, 0), so Y = Z x X = (-1, 0, 0), and a flat point (x,
  // y) lands on (1 - y, 2 + x, 3). For i = 2 the point (2, 0.4) goes to (0.6, 4, 3).
  const MbPlacement3D place(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1), MbVector3D(0, 1, 0), false);
  MbNurbs3D placed(flat, place);
  ASSERT_EQ(placed.pointList.Count(), 5u);
  for (unsigned i = 0; i < 5; ++i)
    EXPECT_LT(placed.pointList[i].DistanceToPoint(MbCartPoint3D(1.0 - fp[i].y, 2.0 + fp[i].x, 3.0)), kTol);
}

TEST(Nurbs3DConstruction, InitParasolidReadsTheOutsideBCurve) {
  // open, non-rational: poles of a cubic on clamped knots with multiplicities
  const std::vector<MbCartPoint3D> p = Wave(6);
  std::vector<double> poles;
  for (const auto& q : p) poles.insert(poles.end(), {q.x, q.y, q.z});
  // The multiplicities add up to 4 + 1 + 1 + 4 = 10 knots, which must equal 6 poles plus order 4.
  const int mults[] = {4, 1, 1, 4};
  const double values[] = {0.0, 1.0, 2.5, 3.0};
  MbNurbs3D c;
  // 18 is the number of doubles, 6 poles of 3 coordinates. The last argument, 2.0, scales the
  // poles only: the knots and the range below stay at 0 to 3.
  ASSERT_TRUE(c.InitParasolid(4, false, false, 6, poles.data(), 18, mults, 4, values, 4, 2.0));
  EXPECT_EQ(Knots(c), std::vector<double>({0, 0, 0, 0, 1, 2.5, 3, 3, 3, 3}));
  ASSERT_EQ(c.pointList.Count(), 6u);
  for (unsigned i = 0; i < 6; ++i)
    EXPECT_LT(c.pointList[i].DistanceToPoint(MbCartPoint3D(2 * p[i].x, 2 * p[i].y, 2 * p[i].z)), kTol);
  EXPECT_EQ(c.tMin, 0.0);
  EXPECT_EQ(c.tMax, 3.0);

  // rational: (wx, wy, wz, w)
  std::vector<double> rp;
  const std::vector<double> w = VariedWeights(6);
  // Rational poles come in already multiplied by their weight, four doubles each. The curve stores
  // plain points, so reading has to divide by w, and the check against p[i] would fail without
  // that.
  for (size_t i = 0; i < p.size(); ++i)
    rp.insert(rp.end(), {w[i] * p[i].x, w[i] * p[i].y, w[i] * p[i].z, w[i]});
  MbNurbs3D r;
  ASSERT_TRUE(r.InitParasolid(4, false, true, 6, rp.data(), 24, mults, 4, values, 4, 1.0));
  for (unsigned i = 0; i < 6; ++i) {
    EXPECT_LT(r.pointList[i].DistanceToPoint(p[i]), kTol);
    EXPECT_NEAR(r.weights[i], w[i], kTol);
  }

  // periodic: the outside kernel repeats the first p - 1 poles at the end
  const std::vector<MbCartPoint3D> ring = Wave(5, true);
  std::vector<double> pp;
  // Eight poles are the five distinct ones and the first 4 - 1 = 3 again: i = 5, 6, 7 give
  // ring[0], ring[1], ring[2].
  for (int i = 0; i < 8; ++i)
    pp.insert(pp.end(), {ring[size_t(i % 5)].x, ring[size_t(i % 5)].y, ring[size_t(i % 5)].z});
  std::vector<int> m1(12, 1);
  std::vector<double> kv;
  // The 12 simple knots run from -3 to 8, which is 8 poles plus order 4. The range lies between
  // indices 3 and 8, from 0 to 5, so the period equals the number of distinct poles.
  for (int i = 0; i < 12; ++i) kv.push_back(i - 3.0);
  MbNurbs3D closed;
  ASSERT_TRUE(closed.InitParasolid(4, true, false, 8, pp.data(), 24, m1.data(), 12, kv.data(), 12, 1.0));
  Curve same = Uniform(4, true, ring);
  EXPECT_TRUE(closed.IsSame(*same));
}

TEST(Nurbs3DConstruction, InitParasolidRefusesDamageAndLeavesTheCurveAsItWas) {
  const std::vector<MbCartPoint3D> p = Wave(6);
  std::vector<double> poles, rational;
  for (const auto& q : p) {
    poles.insert(poles.end(), {q.x, q.y, q.z});
    rational.insert(rational.end(), {q.x, q.y, q.z, 1.0});
  }
  std::vector<double> zeroWeight = rational;
  // Index 7 is the weight of the second pole, 1 * 4 + 3.
  zeroWeight[7] = 0.0;
  std::vector<double> nan = poles;
  // Index 4 is the y of the second pole, 1 * 3 + 1.
  nan[4] = std::numeric_limits<double>::quiet_NaN();
  const int mults[] = {4, 1, 1, 4}, badMults[] = {4, 0, 1, 4};
  const double values[] = {0.0, 1.0, 2.5, 3.0}, unordered[] = {0.0, 2.0, 1.0, 3.0};
  // The fields follow the argument order of InitParasolid. Inside the struct poles is the pole
  // count, while poles.data() in the rows is the vector above. Some rows pass the simpler tests on
  // purpose: 21 values divide by 3 but make 7 poles, not 6, and 5 poles with 15 values agree with
  // each other but need 9 knots, not 10. With 1 << 30 poles, three coordinates each exceed the
  // range of a 32-bit int.
  struct Case {
    const char* what;
    int order;
    bool rational;
    int poles;
    const double* data;
    int valueCount;
    const int* mults;
    int multCount;
    const double* values;
    int valueNum;
  } cases[] = {
      {"order 1", 1, false, 6, poles.data(), 18, mults, 4, values, 4},
      {"order 33", 33, false, 6, poles.data(), 18, mults, 4, values, 4},
      {"null poles", 4, false, 6, nullptr, 18, mults, 4, values, 4},
      {"null multiplicities", 4, false, 6, poles.data(), 18, nullptr, 4, values, 4},
      {"null values", 4, false, 6, poles.data(), 18, mults, 4, nullptr, 4},
      {"negative pole count", 4, false, -6, poles.data(), 18, mults, 4, values, 4},
      {"huge pole count", 4, false, 1 << 30, poles.data(), 18, mults, 4, values, 4},
      {"fewer values than the order", 4, false, 6, poles.data(), 3, mults, 4, values, 4},
      {"multiplicity counts differ", 4, false, 6, poles.data(), 18, mults, 3, values, 4},
      {"one multiplicity", 4, false, 6, poles.data(), 18, mults, 1, values, 1},
      {"zero multiplicity", 4, false, 6, poles.data(), 18, badMults, 4, values, 4},
      {"unordered values", 4, false, 6, poles.data(), 18, mults, 4, unordered, 4},
      {"pole count against the knots", 4, false, 5, poles.data(), 15, mults, 4, values, 4},
      {"values not a multiple of 4", 4, true, 6, rational.data(), 23, mults, 4, values, 4},
      {"values against the poles", 4, false, 6, poles.data(), 21, mults, 4, values, 4},
      {"zero weight", 4, true, 6, zeroWeight.data(), 24, mults, 4, values, 4},
      {"not finite", 4, false, 6, nan.data(), 18, mults, 4, values, 4},
  };
  // The target has order 3 while most rows ask for order 4, so an input stored before its check
  // would show up in the order as well as in the shape.
  Curve before = Uniform(3, false, Wave(5));
  for (const Case& k : cases) {
    // A fresh copy for each row keeps one failure from spoiling the next.
    MbNurbs3D c(*before);
    EXPECT_FALSE(c.InitParasolid(k.order, false, k.rational, k.poles, k.data, k.valueCount, k.mults,
                                 k.multCount, k.values, k.valueNum, 1.0))
        << k.what;
    EXPECT_TRUE(c.IsSame(*before)) << k.what;
    EXPECT_EQ(c.order, 3) << k.what;
  }
}

TEST(Nurbs3DDegeneracy, DegenerateCurves) {
  MbNurbs3D empty;
  EXPECT_TRUE(empty.IsDegenerate());
  Curve c = Uniform(4, false, Wave(6));
  EXPECT_FALSE(c->IsDegenerate());
  // Only the points and weights go; the order stays 4. Degeneracy therefore can't be judged by the
  // order alone.
  c->SetDegenerate();
  EXPECT_EQ(c->pointList.Count(), 0u);
  EXPECT_EQ(c->weights.Count(), 0u);
  EXPECT_EQ(c->order, 4);
  EXPECT_TRUE(c->IsDegenerate());
  MbCartPoint3D p;
  double t = 0.5;
  c->PointOn(t, p); // evaluates without data
  // Enough points for the order, but all in one place, so the curve has no length.
  Curve same = Uniform(3, false, Points({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
  EXPECT_TRUE(same->IsDegenerate());
  // Two points a unit apart are still degenerate when the curve is closed.
  Curve few = Uniform(2, true, Points({{0, 0, 0}, {1, 0, 0}}));
  EXPECT_TRUE(few->IsDegenerate());
  EXPECT_EQ(c->GetCount(), 0);
  EXPECT_EQ(Uniform(4, false, Wave(6))->GetCount(), 12);
}

TEST(Nurbs3DPieces, BreakOverTheRangeIsTheCurve) {
  for (int order : {2, 3, 4, 5}) {
    Curve c = Uniform(order, false, Wave(9), VariedWeights(9));
    MbNurbs3D piece;
    ASSERT_TRUE(c->Break(piece, c->tMin, c->tMax));
    EXPECT_TRUE(piece.IsSame(*c)) << order;
    MbNurbs3D plus;
    ASSERT_TRUE(c->NurbsPlus(plus, c->tMin, c->tMax));
    EXPECT_TRUE(plus.IsSame(*c)) << order;
  }
}

TEST(Nurbs3DPieces, PiecesAndTheirSense) {
  Curve c = Uniform(4, false, Wave(9), VariedWeights(9));
  // Both cuts fall between knots, which lie at whole numbers here, so each end needs new knots.
  const double a = 1.3, b = 4.6;
  MbNurbs3D fwd, back;
  ASSERT_TRUE(c->Trimm(fwd, a, b, 1));
  // against the sense the piece runs from t1 = b back to t2 = a
  ASSERT_TRUE(c->Trimm(back, b, a, -1));
  // On an open curve no path leads from a up to b against the sense. The checks below read back
  // after this call, so the refusal must also leave the earlier piece intact.
  EXPECT_FALSE(c->Trimm(back, a, b, -1));
  EXPECT_EQ(fwd.tMin, a);
  EXPECT_EQ(fwd.tMax, b);
  EXPECT_LT(MaxDistance(fwd, *c, a, b), kTol);
  EXPECT_LT(At(back, back.tMin).DistanceToPoint(At(*c, b)), kTol);
  EXPECT_LT(At(back, back.tMax).DistanceToPoint(At(*c, a)), kTol);
  // a cut at an interior knot gives that knot full multiplicity at the piece's end
  MbNurbs3D atKnot;
  // With order 4 the cut values 2 and 4 each appear four times and 3 stays simple: 9 knots for 5
  // points.
  ASSERT_TRUE(c->NurbsPlus(atKnot, 2.0, 4.0));
  EXPECT_EQ(Knots(atKnot), std::vector<double>({2, 2, 2, 2, 3, 4, 4, 4, 4}));
  // refusals
  MbNurbs3D x;
  // A range shorter than paramEpsilon is refused, and so is one that leaves the open curve at
  // either end. The target stays empty.
  EXPECT_FALSE(c->NurbsPlus(x, 2.0, 2.0 + Math3D::paramEpsilon / 2));
  EXPECT_FALSE(c->NurbsPlus(x, -1.0, 2.0));
  EXPECT_FALSE(c->NurbsPlus(x, 2.0, c->tMax + 1.0));
  EXPECT_EQ(x.pointList.Count(), 0u);
}

TEST(Nurbs3DPieces, PieceThroughTheSeamLeavesTheSourceUnchanged) {
  Curve c = Uniform(4, true, Wave(8, true), VariedWeights(8));
  const MbNurbs3D before(*c);
  const double period = c->tMax - c->tMin;
  struct Case {
    double a, b;
    int sense;
  } cases[] = {{6.5, 1.5, 1}, {7.25, 0.5, 1}, {1.5, 6.5, -1}};
  // The period is 8. Going from 6.5 to 1.5 forward covers 1.5 + 8 - 6.5 = 3; going from 1.5 to 6.5
  // against the sense covers the same stretch backwards.
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a << " " << k.b << " " << k.sense);
    MbNurbs3D piece;
    ASSERT_TRUE(c->Nurbs(piece, k.a, k.b, k.sense, false));
    EXPECT_TRUE(c->IsSame(before));
    EXPECT_EQ(Knots(*c), Knots(before));
    EXPECT_FALSE(piece.closed);
    const double from = k.sense > 0 ? k.a : k.b, to = (k.sense > 0 ? k.b : k.a) + period;
    EXPECT_NEAR(piece.tMax - piece.tMin, to - from, kTol);
    for (int i = 0; i <= 50; ++i) {
      const double s = double(i) / 50.0;
      const double tp = piece.tMin + s * (piece.tMax - piece.tMin);
      // The parameter is unrolled past the seam, then fmod brings it back, which works because
      // tMin is 0. Against the sense it falls from 9.5 to 6.5, and 9.5 becomes 1.5, the requested
      // start.
      const double tc = k.sense > 0 ? from + s * (to - from) : to - s * (to - from);
      EXPECT_LT(At(piece, tp).DistanceToPoint(At(*c, std::fmod(tc, period))), kTol) << s;
    }
  }
  // a whole turn from elsewhere is closed again; from tMin it is a copy
  MbNurbs3D turn, copy;
  // Equal ends on a closed curve ask for a full period, not an empty piece.
  ASSERT_TRUE(c->Nurbs(turn, 2.5, 2.5, 1, false));
  EXPECT_TRUE(turn.closed);
  EXPECT_LT(At(turn, turn.tMin).DistanceToPoint(At(*c, 2.5)), kTol);
  ASSERT_TRUE(c->Nurbs(copy, c->tMin, c->tMax, 1, false));
  EXPECT_TRUE(copy.IsSame(*c));
  EXPECT_TRUE(c->IsSame(before));
  // the new curve of TrimmBreak
  std::unique_ptr<MbCurve3D> tb(c->TrimmBreak(6.5, 1.5, 1));
  ASSERT_TRUE(tb);
  EXPECT_LT(At(*tb, tb->GetTMin()).DistanceToPoint(At(*c, 6.5)), kTol);
}

TEST(Nurbs3DPieces, InverseTwiceRestoresTheCurve) {
  for (bool closed : {false, true}) {
    Curve c = Uniform(4, closed, Wave(8, closed), VariedWeights(8));
    MbNurbs3D r(*c);
    r.Inverse();
    // On the closed curve tMin and tMax are the same point, so there this tells that the seam
    // stayed in place.
    EXPECT_LT(At(r, r.tMin).DistanceToPoint(At(*c, c->tMax)), kTol);
    r.Inverse();
    // Points are compared at equal parameters, so the second reversal must restore the
    // parametrisation too, not just the path.
    EXPECT_LT(MaxDistance(r, *c, c->tMin, c->tMax), kTol);
  }
}

TEST(Nurbs3DMap, MapOntoAPlacement) {
  const MbPlacement3D xy;
  // a curve in the plane: a 2D NURBS of the same points, weights and knots
  std::vector<MbCartPoint3D> flatPts = Wave(7);
  for (auto& q : flatPts) q.z = 0.0;
  Curve c = Uniform(4, false, flatPts, VariedWeights(7));
  // A null range maps the whole curve. The map keeps the parameter, so both curves are sampled at
  // the same t below.
  std::unique_ptr<MbCurve2D> m(c->GetMap(xy, 0.0, nullptr));
  ASSERT_TRUE(m);
  ASSERT_EQ(m->IsA(), mt_Nurbs);
  for (int i = 0; i <= 30; ++i) {
    double t = c->tMin + (c->tMax - c->tMin) * i / 30.0;
    MbCartPoint q;
    m->PointOn(t, q);
    const MbCartPoint3D p = At(*c, t);
    EXPECT_NEAR(q.x, p.x, kTol);
    EXPECT_NEAR(q.y, p.y, kTol);
  }
  // a piece of it
  MbCartPoint range(1.0, 3.0);
  std::unique_ptr<MbCurve2D> piece(c->GetMap(xy, 0.0, &range));
  ASSERT_TRUE(piece);
  EXPECT_NEAR(piece->GetTMin(), 1.0, kTol);
  EXPECT_NEAR(piece->GetTMax(), 3.0, kTol);
  // collinear control points give a segment; points along the view give nothing
  Curve line = Uniform(3, false, Points({{0, 0, 5}, {1, 1, 2}, {3, 3, 0}, {4, 4, 1}}));
  std::unique_ptr<MbCurve2D> seg(line->GetMap(xy, 0.0, nullptr));
  ASSERT_TRUE(seg);
  EXPECT_EQ(seg->IsA(), mt_LineSegment);
  // All three points project onto (1, 2), so there is no curve to return.
  Curve up = Uniform(3, false, Points({{1, 2, 0}, {1, 2, 1}, {1, 2, 3}}));
  EXPECT_EQ(up->GetMap(xy, 0.0, nullptr), nullptr);
  MbNurbs3D empty;
  EXPECT_EQ(empty.GetMap(xy, 0.0, nullptr), nullptr);
  // a closed curve maps to a closed 2D curve of the same shape
  std::vector<MbCartPoint3D> ringPts = Wave(8, true);
  for (auto& q : ringPts) q.z = 0.0;
  Curve ring = Uniform(4, true, ringPts);
  std::unique_ptr<MbCurve2D> closedMap(ring->GetMap(xy, 0.0, nullptr));
  ASSERT_TRUE(closedMap);
  EXPECT_TRUE(closedMap->IsClosed());
  for (int i = 0; i <= 20; ++i) {
    double t = ring->tMin + (ring->tMax - ring->tMin) * i / 20.0;
    // Each curve is sampled at the same share of its own range, so the two ranges need not start
    // at the same value.
    double s = closedMap->GetTMin() + (closedMap->GetTMax() - closedMap->GetTMin()) * i / 20.0;
    MbCartPoint q;
    closedMap->PointOn(s, q);
    EXPECT_NEAR(q.x, At(*ring, t).x, kTol);
    EXPECT_NEAR(q.y, At(*ring, t).y, kTol);
  }
  // a quarter circle as a rational quadratic: an arc; the same points with weight 1: no arc
  const double w = std::sqrt(0.5);
  Curve arc = Make(3, false, Points({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), {1, w, 1}, {0, 0, 0, 1, 1, 1});
  std::unique_ptr<MbCurve2D> a(arc->GetMap(xy, 0.0, nullptr));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->IsA(), mt_Arc);
  EXPECT_NEAR(a->GetRadius(), 1.0, kTol);
  Curve parabola = Make(3, false, Points({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), {1, 1, 1}, {0, 0, 0, 1, 1, 1});
  std::unique_ptr<MbCurve2D> b(parabola->GetMap(xy, 0.0, nullptr));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->IsA(), mt_Nurbs);
}
