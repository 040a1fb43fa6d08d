/*
 * Checks the 2D NURBS curve and the shared knot and evaluation templates under it against results
 * known independently: closed formulas, finite differences, an untouched copy of the curve, or the
 * same algorithm in 3D. Most cases build a curve from two small generators, change or convert it,
 * and compare it with the original by sampling both. Parameters are passed to the evaluators by
 * reference and may come back corrected, so the cases keep them in separate variables and use
 * fresh copies where the original value still matters. The stream cases write a curve, sometimes
 * damaged on purpose, and check both the error bits and the curve that is read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/containers/parray.h"
#include "core/numeric/thresholds.h"
#include "core/nurbs/evaluation.h"
#include "core/nurbs/homogeneous.h"
#include "core/nurbs/knot_vector.h"
#include "core/nurbs/representation.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/detail/array_ops.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"

using namespace testkit;

namespace {

// A 3D-like point type for the shared templates: the 3D NURBS instantiates them the same way.
struct P3 {
  double x, y, z;
};

// Points with x rising by scale and y a sine plus a slow parabola, so no two points coincide and
// the ends do not meet. The parabola term is not multiplied by scale. It has no integer division,
// because 0.2 * i is already a double when n divides it.
SArray<MbCartPoint> Wave(int n, double scale = 1.0) {
  SArray<MbCartPoint> a;
  for (int i = 0; i < n; ++i) a.Add(MbCartPoint(i * scale, std::sin(1.3 * i) * scale + 0.2 * i * i / n));
  return a;
}

// Weights lie between 1 and 1.5, and the first is exactly 1, so the curves are truly rational
// while no denominator comes near zero. With closed set, the same open row of points is wrapped
// round, which gives a long return stretch across the seam.
MbNurbs Rational(int order, int n, bool closed) {
  SArray<MbCartPoint> pts = Wave(n);
  SArray<double> w;
  for (int i = 0; i < n; ++i) w.Add(1.0 + 0.5 * std::sin(0.7 * i) * std::sin(0.7 * i));
  return MbNurbs(order, pts, w, closed);
}

} // namespace

// A clamped vector has n + p knots and ends at n - p + 1: six points of order 4 give ten knots
// from 0 to 3. A periodic one has n + 2p - 1 knots starting at -(p - 1): five points of order 4
// give twelve, from -3 to 8, with the curve itself on [0, 5]. Counts that make no curve give an
// empty vector.
TEST(NurbsAlgorithms, DefineKnotsForms) {
  struct Case {
    int n, p;
    bool periodic;
    std::vector<double> knots;
  } cases[] = {
      {4, 4, false, {0, 0, 0, 0, 1, 1, 1, 1}},
      {6, 4, false, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}},
      {5, 4, true, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {3, 4, false, {}}, // fewer points than the order
      {0, 4, false, {}},
      {3, 0, true, {}},
  };
  // The vectors are compared exactly, which works because each knot is a small whole number.
  for (const Case& c : cases)
    EXPECT_EQ(nurbs_alg::DefineKnots(c.n, c.p, c.periodic), c.knots) << c.n << " " << c.p;
}

TEST(NurbsAlgorithms, ThreeDimensionalTwinGivesTheSamePoints) {
  // the same templates over a 3D point type with z = 0 against the 2D curve
  for (bool closed : {false, true}) {
    MbNurbs c = Rational(4, 9, closed);
    // The 3D control points are taken before the insertion below changes the curve, so both sides
    // start from the same data.
    std::vector<P3> p3;
    for (const MbCartPoint& p : c.pointList) p3.push_back({p.x, p.y, 0.0});
    nurbs_alg::Rep<3> rep = nurbs_alg::MakeRep(c.order, c.IsPeriodic(), p3.data(), c.weights.GetAddr(),
                                               int(p3.size()), c.knots.GetAddr(), int(c.knots.Count()));
    // With nine points of order 4 the open range is [0, 6] and the closed one [0, 9], so t is 2.22
    // or 3.33, strictly inside a span in both cases.
    double t = c.tMin + 0.37 * (c.tMax - c.tMin);
    nurbs_alg::InsertKnots(rep, t, 2, 0.0);
    c.InsertKnots(t, 2, 0.0);
    // Must hold before the loop: the comparison is only meaningful if both insertions added the
    // same number of control points.
    ASSERT_EQ(int(c.pointList.Count()), rep.N());
    std::vector<P3> q;
    std::vector<double> w;
    // The representation keeps homogeneous points, while the evaluator takes points and weights
    // apart, so each one is divided by its weight here and the weight kept beside it.
    for (const auto& h : rep.cp) {
      q.push_back(nurbs_alg::PointOf<P3>(h));
      w.push_back(h.W());
    }
    for (int i = 0; i <= 50; ++i) {
      double s = c.tMin + (c.tMax - c.tMin) * i / 50, s2 = s;
      int b = nurbs_alg::FindSpan(rep.knots.data(), rep.K(), rep.order, s);
      // Row k holds the derivative of order k and the column is the coordinate. Order 3 is asked
      // for, so four rows are needed even though only the first two are compared.
      double out[4][3];
      ASSERT_TRUE(nurbs_alg::EvalDerivs(rep.order, rep.knots.data(), rep.K(), q.data(), w.data(), rep.N(), b,
                                        s, 3, out));
      MbCartPoint p;
      MbVector d;
      c.PointOn(s2, p);
      c.FirstDer(s2, d);
      EXPECT_NEAR(out[0][0], p.x, 1e-12);
      EXPECT_NEAR(out[0][1], p.y, 1e-12);
      // Exact, not near: a weighted sum of zeros stays zero whatever the weights are, so any other
      // value means that the coordinates got mixed.
      EXPECT_EQ(out[0][2], 0.0);
      EXPECT_NEAR(out[1][0], d.x, 1e-10);
      EXPECT_NEAR(out[1][1], d.y, 1e-10);
    }
  }
}

TEST(Nurbs, DerivativesMatchFiniteDifferences) {
  for (int order : {2, 3, 4, 6}) {
    for (bool closed : {false, true}) {
      MbNurbs c = Rational(order, 9, closed);
      ASSERT_TRUE(c.IsValid());
      for (double f : {0.13, 0.41, 0.77}) {
        // The three fractions keep t well away from the knots for all these orders and both forms:
        // for order 2 on [0, 8] they give 1.04, 3.28 and 6.16. A difference taken across a knot
        // would mix two spans and fail at low orders, where the derivative may jump.
        double t = c.tMin + f * (c.tMax - c.tMin);
        // Orders 2 and 3 are checked only by the central difference of the first derivative below.
        if (order >= 4) ExpectCorrectingDerivatives(c, t, 1e-5);
        MbVector d;
        double h = 1e-6, ta = t + h, tb = t - h, tt = t;
        MbCartPoint pa, pb;
        c.PointOn(ta, pa);
        c.PointOn(tb, pb);
        c.FirstDer(tt, d);
        // The tolerance is 1e-5 absolute for short derivatives and relative for those longer than
        // 1, since the error of the difference quotient grows with the size of the curve.
        EXPECT_NEAR(d.x, (pa.x - pb.x) / (2 * h), 1e-5 * std::max(1.0, d.Length()));
      }
    }
  }
}

// The evaluator writes the corrected parameter back. An open curve clamps it: on [0, 3] the value
// 4 becomes 3, and the clamped end gives the last control point. A closed one shifts it by the
// period: on [0, 5] the value -0.5 becomes 4.5.
TEST(Nurbs, CorrectsParametersOfOpenAndClosedCurves) {
  MbNurbs open = Rational(4, 6, false);
  double t = open.tMax + 1.0;
  MbCartPoint p;
  open.PointOn(t, p);
  EXPECT_EQ(t, open.tMax);
  EXPECT_TRUE(p == open.pointList[5]);
  MbNurbs cl = Rational(4, 5, true);
  ASSERT_EQ(cl.knots.Count(), 12u);
  EXPECT_EQ(cl.knots[0], -3.0);
  double a = -0.5, b = 4.5;
  MbCartPoint pa, pb, p0, p5;
  cl.PointOn(a, pa);
  cl.PointOn(b, pb);
  EXPECT_DOUBLE_EQ(a, 4.5);
  EXPECT_TRUE(pa == pb);
  // The upper end of the period is a legal parameter and is not wrapped to 0, though both give the
  // same point. Callers that walk up to tMax rely on getting tMax back.
  double z = 0.0, f = 5.0;
  cl.PointOn(z, p0);
  cl.PointOn(f, p5);
  EXPECT_EQ(f, 5.0);
  EXPECT_TRUE(p0 == p5);
}

TEST(Nurbs, EmptyAndInconsistentCurvesAreNeverEvaluatedOutOfBounds) {
  MbNurbs empty;
  EXPECT_TRUE(empty.IsDegenerate());
  double t = 0.5;
  // A start value other than zero shows that evaluating the empty curve really writes the origin
  // and does not just leave the argument as it was.
  MbCartPoint p(7, 7);
  MbVector d;
  empty.PointOn(t, p);
  empty.ThirdDer(t, d);
  EXPECT_TRUE(p == MbCartPoint(0, 0));
  EXPECT_TRUE(d == MbVector(0, 0));
  // Even an empty curve must give a positive step, or a loop that advances by it would never end.
  EXPECT_GE(empty.Step(0.0, 0.01), 1e-5);
  // order 0 with points, and knots that do not fit the points
  MbNurbs bad;
  bad.pointList = Wave(5);
  // With points but no usable order the evaluator falls back to the first control point.
  bad.order = 0;
  bad.PointOn(t, p);
  EXPECT_TRUE(p == bad.pointList[0]);
  bad.order = 4;
  // Five points of order 4 need nine knots, so these five must be refused before a span lookup can
  // read past them.
  bad.knots = Values({0, 0, 0, 1, 1});
  bad.weights = Values({1, 1, 1, 1, 1});
  EXPECT_FALSE(bad.Init());
  EXPECT_TRUE(bad.IsDegenerate());
  bad.SecondDer(t, d);
  EXPECT_TRUE(d == MbVector(0, 0));
}

// An open curve needs n + order knots, here 5 + 4 = 9, and a closed one n + 2 * order - 1, here 5
// + 7 = 12. In the last row nine knots do match two points by that formula, and it is still
// refused, because two points are too few for a periodic curve of order 4.
TEST(Nurbs, InitRefusesCountsThatDoNotFit) {
  SArray<MbCartPoint> p5 = Wave(5), p2 = Wave(2);
  SArray<double> w5 = Values({1, 1, 1, 1, 1}), w2 = Values({1, 1});
  struct Case {
    bool closed;
    const SArray<MbCartPoint>* pts;
    const SArray<double>* w;
    int knotCount;
    bool ok;
  } cases[] = {{false, &p5, &w5, 8, false},
               {false, &p5, &w5, 9, true},
               {true, &p5, &w5, 12, true},
               {true, &p5, &w5, 9, false},
               {true, &p2, &w2, 9, false}};
  for (const Case& c : cases) {
    SArray<double> k;
    // For nine knots this gives 0 0 0 0 1 2 2 2 2, a clamped vector. The closed rows replace it
    // with the plain sequence 0, 1, 2 and so on, since a periodic vector has no repeated ends.
    for (int i = 0; i < c.knotCount; ++i) k.Add(double(std::clamp(i - 3, 0, c.closed ? 100 : 2)));
    if (c.closed)
      for (int i = 0; i < c.knotCount; ++i) k[i] = double(i);
    MbNurbs n;
    EXPECT_EQ(n.Init(4, c.closed, *c.pts, *c.w, k, 0), c.ok) << c.knotCount;
    if (!c.ok) {
      // A refused Init leaves order 0, which the evaluators recognise, so the object can still be
      // used.
      EXPECT_EQ(n.order, 0);
    }
  }
}

// With order 4 and eight uniform knots the curve is defined only between the fourth and fifth
// knot, on [3, 4]. Init moves the ends there by raising the end knots to full multiplicity, and
// the control points must change with them so that the shape stays.
TEST(Nurbs, InitClampsAnUnclampedKnotVector) {
  SArray<MbCartPoint> pts = Points({{0, 0}, {1, 2}, {3, 2}, {4, 0}});
  SArray<double> w = Values({1, 1, 1, 1});
  SArray<double> k = Values({0, 1, 2, 3, 4, 5, 6, 7});
  // Keeps the knots as they were given. Evaluated with the original points and weights, they are
  // the reference for the clamped curve.
  nurbs_alg::Rep<2> raw = nurbs_alg::MakeRep(4, false, pts.GetAddr(), w.GetAddr(), 4, k.GetAddr(), 8);
  MbNurbs n;
  ASSERT_TRUE(n.Init(4, false, pts, w, k, 0));
  EXPECT_EQ(n.tMin, 3.0);
  EXPECT_EQ(n.tMax, 4.0);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(n.knots[i], 3.0);
  for (double t : {3.0, 3.5, 4.0}) {
    double out[4][2];
    int b = nurbs_alg::FindSpan(raw.knots.data(), raw.K(), 4, t);
    // Derivative order 0 fills only the first row, which is the point itself.
    nurbs_alg::EvalDerivs(4, raw.knots.data(), raw.K(), pts.GetAddr(), w.GetAddr(), 4, b, t, 0, out);
    MbCartPoint p;
    double s = t;
    n.PointOn(s, p);
    EXPECT_NEAR(p.x, out[0][0], 1e-12);
    EXPECT_NEAR(p.y, out[0][1], 1e-12);
  }
}

TEST(Nurbs, KnotInsertionThenRemovalKeepsThePoints) {
  for (bool closed : {false, true}) {
    MbNurbs c = Rational(4, 10, closed);
    MbNurbs orig(c);
    // One knot lies inside and the other two close to the ends. On the closed curve the last falls
    // in the span whose control points wrap round the seam: 9.95 on [0, 10].
    double t1 = c.tMin + 0.31 * (c.tMax - c.tMin), t2 = c.tMin + 0.02, t3 = c.tMax - 0.05;
    EXPECT_EQ(c.InsertKnots(t1, 3, 0.0), 3);
    EXPECT_EQ(c.InsertKnots(t2, 1, 0.0), 1);
    EXPECT_EQ(c.InsertKnots(t3, 2, 0.0), 2);
    EXPECT_EQ(c.pointList.Count(), orig.pointList.Count() + 6);
    EXPECT_LT(MaxDistance(c, orig, orig.tMin, orig.tMax), 1e-12);
    // Removal works on all the knots, not only the six inserted, so the counts below also show
    // that the original simple knots survive the tight tolerance.
    c.RemoveAllKnots(1e-9, 1e-9);
    EXPECT_EQ(c.pointList.Count(), orig.pointList.Count()) << closed;
    EXPECT_EQ(c.knots.Count(), orig.knots.Count());
    EXPECT_LT(MaxDistance(c, orig, orig.tMin, orig.tMax), 1e-10);
    for (unsigned i = 0; i < c.pointList.Count(); ++i) EXPECT_TRUE(c.pointList[i] == orig.pointList[i]);
  }
  // a real kink does not go
  MbNurbs kink(2, Points({{0, 0}, {1, 0}, {1, 1}}), false);
  // The knots are 0 0 1 2 2, so index 2 is the joint at the corner (1, 0). Without it only a
  // straight line would remain, far outside the tolerance, so nothing is removed.
  EXPECT_EQ(kink.RemoveKnot(2, 1, 1e-9, 1e-9), 0);
  EXPECT_EQ(kink.RemoveKnot(0, 1, 1e-9, 1e-9), 0); // not an interior index
}

TEST(Nurbs, ClampedAndPeriodicFormsConvertBothWays) {
  MbNurbs c = Rational(4, 8, true);
  MbNurbs orig(c);
  ASSERT_TRUE(c.IsPeriodic());
  // The argument asks for the periodic form. A curve that has it already is left alone and the
  // call returns false.
  EXPECT_FALSE(c.UnClamped(true));
  ASSERT_TRUE(c.UnClamped(false));
  EXPECT_FALSE(c.closed);
  // The clamped form repeats the start point at its end, so it has more control points than the
  // periodic one. Going back must drop them again, as the count below checks.
  EXPECT_TRUE(c.pointList[0] == c.pointList[c.pointList.Count() - 1]);
  EXPECT_LT(MaxDistance(c, orig, orig.tMin, orig.tMax), 1e-12);
  ASSERT_TRUE(c.UnClamped(true));
  EXPECT_TRUE(c.IsPeriodic());
  EXPECT_EQ(c.pointList.Count(), orig.pointList.Count());
  EXPECT_LT(MaxDistance(c, orig, orig.tMin, orig.tMax), 1e-10);
  MbNurbs open = Rational(4, 8, false);
  EXPECT_FALSE(open.UnClamped(true)); // ends do not meet
}

// The cubic is exact, so the radius is held to rounding error at 401 samples, not just at the
// joints. The ranges cover a full turn, a short arc, a negative start angle and three quarters of
// a turn.
TEST(Nurbs, ExactCircleLiesOnTheCircle) {
  struct Case {
    double r, t1, t2;
  } cases[] = {{1.0, 0.0, Math::PI2}, {2.5, 0.3, 2.0}, {0.5, -1.0, 0.2}, {3.0, 1.0, 1.0 + 3 * Math::PI_2}};
  for (const Case& c : cases) {
    MbNurbs n;
    ASSERT_TRUE(CreateNURBS4FromUCircleNPar(n, c.r, c.t1, c.t2));
    EXPECT_EQ(n.order, 4);
    EXPECT_EQ(n.form, 2);
    EXPECT_DOUBLE_EQ(n.tMin, c.t1);
    EXPECT_DOUBLE_EQ(n.tMax, c.t2);
    for (int i = 0; i <= 400; ++i) {
      double t = c.t1 + (c.t2 - c.t1) * i / 400;
      MbCartPoint p;
      n.PointOn(t, p);
      EXPECT_NEAR(std::hypot(p.x, p.y), c.r, 1e-12 * std::max(1.0, c.r));
    }
    // at the ends (and the joints) the parameter is the angle
    MbCartPoint a, b;
    double s1 = c.t1, s2 = c.t2;
    n.PointOn(s1, a);
    n.PointOn(s2, b);
    EXPECT_NEAR(a.x, c.r * std::cos(c.t1), 1e-12);
    EXPECT_NEAR(b.y, c.r * std::sin(c.t2), 1e-12);
    ExpectCorrectingDerivatives(n, c.t1 + 0.3 * (c.t2 - c.t1), 1e-5);
  }
  MbNurbs n;
  // A zero radius and an empty angle range have no curve and are refused.
  EXPECT_FALSE(CreateNURBS4FromUCircleNPar(n, 0.0, 0.0, 1.0));
  EXPECT_FALSE(CreateNURBS4FromUCircleNPar(n, 1.0, 1.0, 1.0));
}

TEST(Nurbs, InterpolationPassesThroughThePoints) {
  for (int n : {2, 3, 4, 5, 9}) {
    SArray<MbCartPoint> pts = Wave(n);
    SArray<double> par;
    // Spacing grows along the row, 0, 0.75, 1.6, 2.55 and so on, so a solver that assumed uniform
    // parameters would miss the points. The counts start at 2, fewer points than the order, which
    // must still give a cubic.
    for (int i = 0; i < n; ++i) par.Add(i * 0.7 + 0.05 * i * i);
    MbNurbs c;
    ASSERT_TRUE(c.CreateNURBS4(pts, par, false)) << n;
    EXPECT_EQ(c.order, 4);
    EXPECT_DOUBLE_EQ(c.tMin, par[0]);
    EXPECT_DOUBLE_EQ(c.tMax, par[n - 1]);
    for (int i = 0; i < n; ++i) {
      double t = par[i];
      MbCartPoint p;
      c.PointOn(t, p);
      EXPECT_NEAR(p.DistanceToPoint(pts[i]), 0.0, 1e-10);
    }
  }
  // closed: periodic C2 through the points, the closing parameter back at point 0
  SArray<MbCartPoint> ring;
  for (int i = 0; i < 7; ++i) ring.Add(MbCartPoint(std::cos(i * 0.9) * (2 + 0.3 * i), std::sin(i * 0.9) * 2));
  SArray<double> par;
  // A closed curve takes one parameter more than it has points: eight for seven, where the last,
  // 7.7, is the place at which the curve returns to point 0.
  for (int i = 0; i <= 7; ++i) par.Add(i * 1.1);
  MbNurbs c;
  ASSERT_TRUE(c.CreateNURBS4(ring, par, true));
  EXPECT_TRUE(c.IsPeriodic());
  for (int i = 0; i <= 7; ++i) {
    double t = par[i];
    MbCartPoint p;
    c.PointOn(t, p);
    EXPECT_NEAR(p.DistanceToPoint(ring[i % 7]), 0.0, 1e-10);
  }
  MbVector a, b;
  // Both sides of the seam, close enough that a continuous second derivative differs by less than
  // the tolerance, while a jump would show.
  double s0 = par[0] + 1e-9, s1 = par[7] - 1e-9;
  c.SecondDer(s0, a);
  c.SecondDer(s1, b);
  EXPECT_NEAR((a - b).Length(), 0.0, 1e-5);
  // refusals: wrong counts, parameters not increasing
  EXPECT_FALSE(c.CreateNURBS4(ring, Values({0, 1, 2}), true));
  // Two equal parameters would ask the curve to be at two points at once, so the interpolation has
  // to refuse them.
  EXPECT_FALSE(c.CreateNURBS4(Wave(3), Values({0, 1, 1}), false));
}

TEST(Nurbs, EndConditionsHold) {
  SArray<MbCartPoint> pts = Wave(6);
  SArray<double> par = Values({0, 1, 2.5, 3, 4, 6});
  MbVector v1(1, 2), v2(-1, 0.5);
  MbNurbs c;
  // With the last two flags true the vectors are the first derivatives at the ends. Six points and
  // two end conditions make eight equations, hence eight control points.
  ASSERT_TRUE(c.CreateNURBS4(pts, par, v1, v2, false, true, true));
  EXPECT_EQ(c.pointList.Count(), 8u);
  double a = 0, b = 6;
  MbVector d1, d2;
  c.FirstDer(a, d1);
  c.FirstDer(b, d2);
  EXPECT_NEAR((d1 - v1).Length(), 0.0, 1e-10);
  EXPECT_NEAR((d2 - v2).Length(), 0.0, 1e-10);
  // With the flags false the vectors are taken as second derivatives, and zero ones give ends
  // without curvature.
  ASSERT_TRUE(c.CreateNURBS4(pts, par, MbVector(), MbVector(), false, false, false));
  c.SecondDer(a, d1);
  c.SecondDer(b, d2);
  EXPECT_NEAR(d1.Length(), 0.0, 1e-9);
  EXPECT_NEAR(d2.Length(), 0.0, 1e-9);
}

// With sense -1 the piece keeps the range [1.2, 4.3] but runs backwards: at f = 0.3 its parameter
// 2.13 must give the point the source has at 3.37.
TEST(Nurbs, PieceFollowsTheSense) {
  MbNurbs c = Rational(4, 9, false);
  MbNurbs piece;
  ASSERT_TRUE(c.Nurbs(piece, 1.2, 4.3, -1, false));
  EXPECT_DOUBLE_EQ(piece.tMin, 1.2);
  EXPECT_DOUBLE_EQ(piece.tMax, 4.3);
  for (double f : {0.0, 0.3, 1.0}) {
    double t = 1.2 + f * 3.1, s = 4.3 - f * 3.1;
    MbCartPoint p, q;
    piece.PointOn(t, p);
    c.PointOn(s, q);
    EXPECT_NEAR(p.DistanceToPoint(q), 0.0, 1e-11);
  }
}

TEST(Nurbs, InverseTwiceIsTheSame) {
  MbNurbs c = Rational(4, 9, false);
  MbNurbs twice(c);
  twice.Inverse();
  twice.Inverse();
  EXPECT_TRUE(twice.IsSame(c));
}

TEST(Nurbs, ClosedCurveCutAcrossItsSeamIsOneOpenCurve) {
  MbNurbs cl = Rational(4, 8, true);
  // From 6.5 over the seam at 8 and on to 1.5 the length is 1.5 + 1.5 = 3. The result is a new
  // curve that the caller has to delete.
  MbCurve2D* seam = cl.Trimmed(6.5, 1.5, 1);
  ASSERT_NE(seam, nullptr);
  EXPECT_FALSE(seam->IsClosed());
  EXPECT_NEAR(seam->GetTMax() - seam->GetTMin(), 3.0, 1e-12);
  MbCartPoint p, q;
  double a = seam->GetTMin(), b = 6.5;
  seam->PointOn(a, p);
  cl.PointOn(b, q);
  EXPECT_NEAR(p.DistanceToPoint(q), 0.0, 1e-11);
  a = seam->GetTMax();
  b = 1.5;
  seam->PointOn(a, p);
  cl.PointOn(b, q);
  EXPECT_NEAR(p.DistanceToPoint(q), 0.0, 1e-11);
  delete seam;
}

TEST(Nurbs, RaiseDegreeKeepsTheShape) {
  MbNurbs a = Rational(4, 6, false);
  MbNurbs b(3, Points({a.pointList[5], {7, 1}, {8, -1}}), false);
  MbNurbs bOrig(b);
  MbNurbs raised(b);
  // The first argument is the order to reach, not the number of degrees to add. Asking again for
  // an order the curve already has returns false.
  ASSERT_TRUE(raised.RaiseDegree(5, 1e-10));
  EXPECT_EQ(raised.order, 5);
  EXPECT_LT(MaxDistance(raised, bOrig, bOrig.tMin, bOrig.tMax), 1e-12);
  EXPECT_FALSE(raised.RaiseDegree(5, 1e-10));
}

TEST(Nurbs, JoinedCurveBreaksBackAtItsCorner) {
  MbNurbs a = Rational(4, 6, false);
  MbNurbs b(3, Points({a.pointList[5], {7, 1}, {8, -1}}), false);
  double aLen = a.tMax - a.tMin, bLen = b.tMax - b.tMin;
  MbNurbs joined(a);
  // The parabola is raised to the order of the cubic, and its range of length 1 follows the
  // cubic's [0, 3], so the first part keeps its own parameters.
  joined.AddCurve(b, false);
  EXPECT_EQ(joined.order, 4);
  EXPECT_DOUBLE_EQ(joined.tMax - joined.tMin, aLen + bLen);
  EXPECT_LT(MaxDistance(joined, a, a.tMin, a.tMax), 1e-12);
  // the joint is a corner: BreakC0 gives the two pieces back
  PArray<MbCurve2D> pieces(0, 1, true);
  EXPECT_EQ(joined.BreakC0(pieces), 2);
  ASSERT_EQ(pieces.Count(), 2u);
  EXPECT_LT(MaxDistance(*pieces[0], a, a.tMin, a.tMax), 1e-12);
  // Simple interior knots leave a cubic smooth, so a curve without corners comes out as a single
  // piece.
  PArray<MbCurve2D> one(0, 1, true);
  EXPECT_EQ(a.BreakC0(one), 1);
}

TEST(Nurbs, SetLimitParamKeepsMultiplicities) {
  MbNurbs c = Rational(4, 6, false); // range [0, 3]
  MbNurbs orig(c);
  c.SetLimitParam(10, 20);
  EXPECT_EQ(c.tMin, 10.0);
  EXPECT_EQ(c.tMax, 20.0);
  // The range goes from length 3 to length 10, so the knot at 1 moves to 10 + 10 / 3. The stored
  // end intervals are lengths, so they are scaled by the same factor but not shifted.
  EXPECT_NEAR(c.knots[4], 10 + 10.0 / 3, 1e-12);
  EXPECT_EQ(c.KnotMultiplicity(0), 4);
  EXPECT_NEAR(c.endIntervals[0], orig.endIntervals[0] * 10.0 / 3.0, 1e-12);
  MbNurbs same(orig);
  // A new range only 1e-7 long would collapse the knots onto each other, so the call changes
  // nothing.
  same.SetLimitParam(1, 1 + 1e-7);
  EXPECT_TRUE(same.IsSame(orig));
}

TEST(Nurbs, ThroughPointsMovesControlPointsOntoTheCurve) {
  SArray<MbCartPoint> pts = Wave(8);
  MbNurbs c(4, pts, false);
  // Solves for new control points so that the curve passes through the old ones, each at its own
  // node. The array pts still holds the old positions and serves as the reference.
  ASSERT_TRUE(c.ThroughPoints());
  int n = int(pts.Count());
  for (int i = 0; i < n; ++i) {
    double node = 0;
    // A node is the mean of the three knots after index i. The knots are 0 0 0 0 1 2 3 4 5 5 5 5,
    // so the nodes start at 0, 1/3, 1 and end at 5.
    for (int j = 0; j < 3; ++j) node += c.knots[unsigned(i + 1 + j)];
    node /= 3;
    MbCartPoint p;
    c.PointOn(node, p);
    EXPECT_NEAR(p.DistanceToPoint(pts[i]), 0.0, 1e-8);
  }
}

TEST(Nurbs, BezierConversionFollowsTheBezierParameter) {
  MbBezier bz(Points({{0, 0}, {1, 2}, {3, 2}, {4, 0}, {6, 1}}), false);
  MbNurbs n;
  ASSERT_TRUE(n.CreateNURBS4(bz));
  EXPECT_EQ(n.form, 7);
  EXPECT_LT(MaxDistance(n, bz, 0.0, bz.GetTMax()), 1e-12);
  // its joints are C1 in the parameter: the triple knots were thinned to double ones
  EXPECT_EQ(n.KnotMultiplicity(4), 2);
  MbBezier cl(Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true);
  // The same object is filled again, so nothing of the open curve before it may remain.
  ASSERT_TRUE(n.CreateNURBS4(cl));
  EXPECT_TRUE(n.IsPeriodic());
  EXPECT_LT(MaxDistance(n, cl, 0.0, cl.GetTMax()), 1e-10);
}

TEST(Nurbs, StepsKeepThePolygonWithinTheSag) {
  std::vector<MbNurbs> curves;
  curves.push_back(Rational(4, 9, false));
  curves.push_back(Rational(6, 9, false));
  curves.push_back(Rational(4, 8, true));
  MbNurbs circle;
  CreateNURBS4FromUCircleNPar(circle, 2.0, 0.0, Math::PI2);
  curves.push_back(circle);
  for (const MbNurbs& c : curves) {
    for (double sag : {0.1, 0.01, 0.001}) {
      int steps = 0;
      double worst = PolygonSag(c, sag, &steps);
      // The step comes from a local estimate, so the measured sag may exceed the limit by five
      // percent.
      EXPECT_LE(worst, sag * 1.05) << "order " << c.order << " sag " << sag;
      EXPECT_GT(steps, 1);
    }
    // a generous sag: the step is the whole range of an open curve
    if (!c.closed) {
      // However large the allowed sag is, the step is cut to the length of the range.
      EXPECT_NEAR(c.StepD(c.tMin, 1e6, false, 0.39), c.tMax - c.tMin, 1e-12);
    }
  }
  // a corner (C0 knot) stops the sag march; the step never falls below 1e-5
  MbNurbs kink(2, Points({{0, 0}, {1, 0}, {1, 1}}), false);
  // The segment is straight and has no sag, yet the step from 0.2 stops at the corner knot 1. A
  // longer one would cut off the corner unnoticed.
  EXPECT_NEAR(kink.Step(0.2, 0.01), 0.8, 1e-6);
  EXPECT_GE(kink.Step(1.0, 0.01), 1e-5);
}

TEST(Nurbs, DeviationStepBoundsTheTurn) {
  MbNurbs circle;
  CreateNURBS4FromUCircleNPar(circle, 1.0, 0.0, Math::PI2);
  for (double angle : {0.3, 0.1}) {
    double t = 0.2;
    double h = circle.DeviationStep(t, angle);
    MbVector a, b;
    double s = t, e = t + h;
    circle.FirstDer(s, a);
    circle.FirstDer(e, b);
    EXPECT_LE(std::fabs(a.Angle(b)), angle * 1.05);
    // The lower bound matters as well: a step far too small would meet the limit on the turn but
    // flood the caller with points.
    EXPECT_GE(std::fabs(a.Angle(b)), angle * 0.3);
  }
  // a polygon-like NURBS steps from vertex to vertex, a corner ends the march
  MbNurbs kink(2, Points({{0, 0}, {1, 0}, {1, 1}, {2, 1}}), false);
  EXPECT_NEAR(kink.DeviationStep(0.0, 0.2), 1.0, 1e-6);
  // Started exactly on a corner, the march must go on to the next vertex and not stop at the one
  // it stands on.
  EXPECT_NEAR(kink.DeviationStep(1.0, 0.2), 1.0, 1e-6);
}

TEST(Nurbs, StreamRoundTrip) {
  for (bool closed : {false, true}) {
    MbNurbs c = Rational(5, 9, closed);
    // A value that the constructor would not set by itself, so a field lost in the stream shows
    // up.
    c.form = 11;
    uint32_t err = 0;
    MbNurbs* r = RoundTrip(c, &err);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
    EXPECT_TRUE(r->IsSame(c));
    EXPECT_EQ(r->form, 11);
    EXPECT_EQ(r->tMin, c.tMin);
    EXPECT_EQ(r->endIntervals.Count(), c.endIntervals.Count());
    delete r;
  }
}

TEST(Nurbs, EveryTruncationReadsACurveThatEvaluatesSafely) {
  MbNurbs c = Rational(4, 7, false);
  writer w;
  w.writeObjectPointer(&c);
  std::vector<uint8_t> bytes = w.Bytes();
  // Cuts the record after 0, 3, 6 and more bytes. What comes back may be null or a partly read
  // curve, so the cast guards the evaluation, and deleting a null pointer does nothing.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    reader r(bytes.data(), cut);
    TapeBase* b = r.readObjectPointer();
    if (MbNurbs* n = dynamic_cast<MbNurbs*>(b)) {
      double t = 0.5;
      MbCartPoint p;
      n->PointOn(t, p);
      EXPECT_TRUE(std::isfinite(p.x));
    }
    delete b;
  }
}

TEST(Nurbs, RecordWhoseKnotsDoNotFitItsPointsIsReadAsAnEmptyCurve) {
  // Seven points of order 4 need eleven knots, and ten are left after the removal. The reader
  // flags the record and still returns an object, but an empty one.
  MbNurbs bad = Rational(4, 7, false);
  ::detail::ArRemoveAt(bad.knots, 0);
  uint32_t err = 0;
  MbNurbs* r = RoundTrip(bad, &err);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(err & tapeBadObject, 0u);
  EXPECT_TRUE(r->IsDegenerate());
  delete r;
}

TEST(Nurbs, EmptyRecordWithAnOrderBeyondAnyCurveIsRefused) {
  // The order of an empty curve sizes its work tables as the square of it: one beyond any curve's
  // is damage; one a curve may have reads back as it was written.
  struct Row {
    int order;
    bool refused;
  } rows[] = {{0, false}, {4, false},        {nurbs_alg::kMaxOrder, false}, {nurbs_alg::kMaxOrder + 1, true},
              {-5, true}, {1649213446, true}};
  for (const Row& row : rows) {
    MbNurbs empty;
    empty.order = row.order;
    uint32_t err = 0;
    MbNurbs* r = RoundTrip(empty, &err);
    ASSERT_NE(r, nullptr) << row.order;
    EXPECT_EQ((err & tapeBadObject) != 0, row.refused) << row.order;
    // A refused order is reset to 0, so no later call can size its tables by the damaged value.
    EXPECT_EQ(r->order, row.refused ? 0 : row.order) << row.order;
    EXPECT_TRUE(r->IsDegenerate()) << row.order;
    delete r;
  }
}

TEST(Nurbs, RecordBeyondTheStoredMagnitudeIsRefused) {
  // A control point, weight or knot beyond the stored magnitude (a square or cube of it is no
  // longer a number) is damage; one at the bound reads back as it was written.
  const double m = ::detail::kMaxStoredMagnitude;
  struct Row {
    int what; // 0 point x, 1 point y, 2 weight, 3 knots scaled
    double value;
    bool refused;
  } rows[] = {{0, m, false},       {0, -m, false},   {0, std::nextafter(m, 2 * m), true},
              {1, -4.8e232, true}, {1, -m, false},   {2, m, false},
              {2, 1e101, true},    {3, 1e99, false}, {3, 1e101, true}};
  for (const Row& row : rows) {
    MbNurbs c = Rational(4, 6, false);
    if (row.what == 0) c.pointList[1].x = row.value;
    if (row.what == 1) c.pointList[1].y = row.value;
    if (row.what == 2) c.weights[2] = row.value;
    if (row.what == 3) {
      // The largest knot is 3, so the two factors give 3e99 and 3e101, on either side of the
      // bound. The stored range is scaled too, to keep matching the knots.
      for (double& k : c.knots) k *= row.value;
      c.tMin *= row.value;
      c.tMax *= row.value;
    }
    uint32_t err = 0;
    MbNurbs* r = RoundTrip(c, &err);
    ASSERT_NE(r, nullptr) << row.what << " " << row.value;
    EXPECT_EQ((err & tapeBadObject) != 0, row.refused) << row.what << " " << row.value;
    EXPECT_EQ(r->pointList.Count(), row.refused ? 0u : c.pointList.Count()) << row.what << " " << row.value;
    if (!row.refused) {
      EXPECT_TRUE(r->IsSame(c)) << row.what << " " << row.value;
    }
    delete r;
  }
}

TEST(Nurbs, BreakInfoReportsKnotsByContinuity) {
  MbNurbs c = Rational(4, 6, false);
  double t = 1.5;
  // Three copies in a cubic leave only the point itself continuous, while at a simple knot the
  // second derivative is continuous too. The breaks are then 0, 1, 1.5, 2 and 3.
  c.InsertKnots(t, 3, 0.0);
  MbBreakInfo info;
  c.GetBreakInfo(info);
  // ends (kind 2), simple knots 1, 2 (kind 3), the triple knot 1.5 (kind 1)
  ASSERT_EQ(info.Count(), 5u);
  EXPECT_EQ(info.Param(1), 1.0);
  EXPECT_EQ(info.Kind(1), 3);
  EXPECT_EQ(info.Param(2), 1.5);
  EXPECT_EQ(info.Kind(2), 1);
}

TEST(NurbsAlgorithms, KnotFormsAndNodes) {
  // opening a uniform periodic vector and closing it again restores it exactly
  std::vector<double> per = nurbs_alg::DefineKnots(5, 4, true), k = per, ends;
  // Five points have the periodic range [0, 5], but the opened vector keeps nine knots and ends at
  // 2. The three spans cut off are returned in ends, and without them the closing call could not
  // restore the range.
  ASSERT_TRUE(nurbs_alg::OpenKnotsVector(k, 5, 4, ends));
  EXPECT_EQ(k, (std::vector<double>{0, 0, 0, 0, 1, 2, 2, 2, 2})); // the closing spans go
  EXPECT_EQ(ends, (std::vector<double>{1, 1, 1}));
  ASSERT_TRUE(nurbs_alg::CloseKnotsVector(k, 5, 4, ends));
  EXPECT_EQ(k, per);
  EXPECT_EQ(nurbs_alg::EvaluateNodes(per.data(), int(per.size()), 5, 4, true),
            (std::vector<double>{0, 1, 2, 3, 4}));
  std::vector<double> open = nurbs_alg::DefineKnots(6, 4, false);
  std::vector<double> nodes = nurbs_alg::EvaluateNodes(open.data(), int(open.size()), 6, 4, false);
  // Each node is the mean of three neighbouring knots of 0 0 0 0 1 2 3 3 3 3, for example (0 + 0 +
  // 1) / 3 and (2 + 3 + 3) / 3.
  std::vector<double> want{0, 1.0 / 3, 1, 2, 8.0 / 3, 3};
  ASSERT_EQ(nodes.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(nodes[i], want[i], 1e-15);
  EXPECT_FALSE(nurbs_alg::CloseKnotsVector(open, 2, 4, ends));
}

TEST(Nurbs, PeriodicCurveKnotInsertionInTheWrappingSpanKeepsItsPoints) {
  MbNurbs orig = Rational(4, 7, true);
  MbNurbs c(orig);
  double t = c.tMax - 0.01; // the last span, whose control points wrap round
  // Four copies are one more than the degree, the highest multiplicity possible for order 4, and
  // all of them must go in.
  EXPECT_EQ(c.InsertKnots(t, 4, 0.0), 4);
  EXPECT_LT(MaxDistance(c, orig, orig.tMin, orig.tMax), 1e-12);
}

TEST(Nurbs, PeriodicCurveInverseRunsThePointsBackwards) {
  MbNurbs orig = Rational(4, 7, true);
  MbNurbs inv(orig);
  inv.Inverse();
  for (double s : {0.1, 1.3, 3.3, 6.9}) {
    // Reversal mirrors the parameter within the range [0, 7], so 0.1 on the original pairs with
    // 6.9 on the reversed curve.
    double a = s, b = orig.tMin + orig.tMax - s;
    MbCartPoint p, q;
    orig.PointOn(a, p);
    inv.PointOn(b, q);
    EXPECT_LT(p.DistanceToPoint(q), 1e-12) << s;
  }
}

TEST(Nurbs, PeriodicCurvePieceOverTheSeamKeepsTheParameter) {
  MbNurbs orig = Rational(4, 7, true);
  MbNurbs piece;
  // The seam lies at 7, so the piece runs on from 5.5 to 8.5 without jumping back. At 7.5 the
  // original wraps to 0.5, while the piece takes the value as it is.
  ASSERT_TRUE(orig.Nurbs(piece, 5.5, 1.5, 1, false));
  EXPECT_NEAR(piece.tMax - piece.tMin, 3.0, 1e-12);
  for (double s : {5.5, 6.0, 7.0, 7.5, 8.5}) {
    double a = s, b = s;
    MbCartPoint p, q;
    orig.PointOn(a, p);
    piece.PointOn(b, q);
    EXPECT_LT(p.DistanceToPoint(q), 1e-10) << s;
  }
}

TEST(Nurbs, PeriodicCurveOpenedAndClosedAgainKeepsItsPoints) {
  MbNurbs orig = Rational(4, 7, true);
  MbNurbs sc(orig);
  sc.SetClosed(false);
  EXPECT_FALSE(sc.IsPeriodic());
  sc.SetClosed(true);
  EXPECT_TRUE(sc.IsPeriodic());
  EXPECT_LT(MaxDistance(sc, orig, orig.tMin, orig.tMax), 1e-12);
}

TEST(Nurbs, AppendedRationalCurveIsRaisedAndRescaled) {
  // a quadratic appended to a cubic is raised and continues its parameters; both are rational with
  // different weights at the joint, so the appended weights must be rescaled to keep its shape
  MbNurbs a = Rational(4, 6, false), q = Rational(3, 5, false);
  // The curves must meet: the quadratic is moved so that its first point falls on the end of the
  // cubic. There the weights are about 1.06 and exactly 1.
  q.Move(a.pointList[a.pointList.Count() - 1] - q.pointList[0]);
  MbNurbs a0(a), q0(q);
  a.AddCurve(q, true);
  EXPECT_EQ(a.order, 4);
  EXPECT_NEAR(a.tMax, a0.tMax + (q0.tMax - q0.tMin), 1e-12);
  for (double u : {0.1, 0.5, 0.9}) {
    // Both ranges have length 3, so u = 0.5 pairs 4.5 on the joined curve with 1.5 on the copy of
    // the quadratic.
    double ta = a0.tMax + u * (q0.tMax - q0.tMin), tq = q0.tMin + u * (q0.tMax - q0.tMin);
    MbCartPoint p1, p2;
    a.PointOn(ta, p1);
    q0.PointOn(tq, p2);
    EXPECT_LT(p1.DistanceToPoint(p2), 1e-10) << u;
  }
}

// The point-array constructor is the fillet section arc: start, centre, end, middle point.
TEST(Nurbs, FourPointConstructorIsTheSectionArc) {
  MbCartPoint c(2, -1);
  const double r = 1.5;
  // Start and end are a quarter turn apart, so the middle point decides the direction. At angle
  // 0.7 it lies in that quarter and the sweep is a quarter turn; at 3.9 it lies outside, so the
  // arc goes the other way round, three quarters of a turn.
  struct Case {
    double middleAngle, sweep;
  } cases[] = {{0.7, Math::PI_2}, {3.9, 3 * Math::PI_2}}; // counter-clockwise, clockwise
  for (const Case& k : cases) {
    SArray<MbCartPoint> pts =
        Points({{c.x + r, c.y},
                c,
                {c.x, c.y + r},
                {c.x + r * std::cos(k.middleAngle), c.y + r * std::sin(k.middleAngle)}});
    MbNurbs arc(pts);
    ASSERT_TRUE(arc.IsValid());
    double t0 = arc.GetTMin(), t1 = arc.GetTMax();
    EXPECT_NEAR(t1 - t0, k.sweep, 1e-12);
    MbCartPoint p;
    arc.PointOn(t0, p);
    EXPECT_LT(p.DistanceToPoint(pts[0]), 1e-12);
    arc.PointOn(t1, p);
    EXPECT_LT(p.DistanceToPoint(pts[2]), 1e-12);
    double nearest = 1e9;
    for (int i = 0; i <= 400; ++i) {
      double t = t0 + (t1 - t0) * i / 400;
      arc.PointOn(t, p);
      EXPECT_NEAR(p.DistanceToPoint(c), r, 1e-12);
      nearest = std::min(nearest, p.DistanceToPoint(pts[3]));
    }
    // The bound is the arc length between two samples. An arc through the middle point always has
    // a sample that close, while one swept the other way would not.
    EXPECT_LT(nearest, r * k.sweep / 400) << k.middleAngle; // it passes the middle point
  }
  // a degenerate radius gives the chord
  MbNurbs chord(Points({{0, 0}, {0, 0}, {1, 1}, {0.5, 0.5}}));
  double t = chord.GetTMax();
  MbCartPoint e;
  chord.PointOn(t, e);
  EXPECT_LT(e.DistanceToPoint(MbCartPoint(1, 1)), 1e-12);
}

// IsStraight keeps its answer until the shape or its parametrisation changes: every change gives
// the answer a fresh copy of the curve gives.
TEST(Nurbs, StraightnessFollowsEveryChange) {
  SArray<MbCartPoint> pts;
  // All points lie on y = 2x, and these coordinates are exact in binary, so the straight case does
  // not depend on rounding.
  for (int i = 0; i < 40; ++i) pts.Add(MbCartPoint(0.25 * i, 0.5 * i));
  MbNurbs curve(4, pts, false);
  auto fresh = [](const MbNurbs& c) {
    MbNurbs copy(c);
    return copy.IsStraight();
  };
  EXPECT_TRUE(curve.IsStraight());
  EXPECT_TRUE(curve.IsStraight());
  ASSERT_TRUE(curve.ChangePoint(17, MbCartPoint(4.0, 9.0)));
  EXPECT_FALSE(curve.IsStraight());
  EXPECT_EQ(curve.IsStraight(), fresh(curve));
  // Puts point 17 back on the line, at 17 * 0.25 and 17 * 0.5, so an answer of false must be
  // dropped just as an answer of true was.
  ASSERT_TRUE(curve.ChangePoint(17, MbCartPoint(4.25, 8.5)));
  EXPECT_TRUE(curve.IsStraight());
  curve.Move(MbVector(3.0, -1.0));
  EXPECT_TRUE(curve.IsStraight());
  MbMatrix identity;
  identity.Init();
  curve.Transform(identity);
  EXPECT_TRUE(curve.IsStraight());
  curve.pointList[5] = MbCartPoint(0.0, 7.0); // edited in place, then rebuilt as the contract asks
  curve.Rebuild();
  EXPECT_FALSE(curve.IsStraight());
  EXPECT_EQ(curve.IsStraight(), fresh(curve));
  curve.Inverse();
  EXPECT_FALSE(curve.IsStraight());
  MbNurbs other(4, pts, false);
  ASSERT_TRUE(other.IsStraight());
  // The target has already answered true, and that answer must not outlive the assignment of a
  // bent curve.
  other = curve;
  EXPECT_FALSE(other.IsStraight());
}
