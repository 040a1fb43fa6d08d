// The weighted cubic spline: the weight function, its agreement with the point part, the edits that
// keep the weights in step, and the record.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

namespace {

using nurbs3d_test::RoundTrip;
using testkit::ExpectPoint;
using testkit::ExpectVector;

// Checks that a cubic spline carrying a weight per point keeps two solved parts consistent: the
// spline through the points and a scalar spline through the weights. The helpers build the input:
// a ring of points that does not repeat its start, explicit or evenly spaced parameter lists, and
// a one-call reading of the weight function. The tests build a spline, read its weights between
// the points, then refuse input, edit, copy or record it. After each of these they look at the
// public arrays, because weights, weight derivatives and points must stay equal in number.
SArray<MbCartPoint3D> Ring(int n) {
  SArray<MbCartPoint3D> p(0, 2);
  for (int i = 0; i < n; ++i) {
    double a = 2.0 * M_PI * i / n;
    p.Add(MbCartPoint3D(3.0 * std::cos(a), 2.0 * std::sin(a), 0.5 * std::sin(2.0 * a)));
  }
  return p;
}
SArray<double> Ts(std::initializer_list<double> l) {
  SArray<double> a(0, 2);
  for (double t : l) a.Add(t);
  return a;
}
SArray<double> Range(int n, double step = 1.0) {
  SArray<double> a(0, 2);
  for (int i = 0; i < n; ++i) a.Add(i * step);
  return a;
}
double W(const MbCubicSpline4D& s, double t) {
  double w = 0.0;
  s.PointOnW(t, w);
  return w;
}

} // namespace

// Constant weights make the scalar spline constant, so its second derivatives vanish and the point
// part must match a spline built without weights.
TEST(CubicSpline4D, UnitWeightsGiveTheUnweightedSpline) {
  for (bool closed : {false, true}) {
    SArray<MbCartPoint3D> p = Ring(6);
    // A closed spline takes one parameter more than it has points: the seventh value, 5, ends the
    // span that leads from the sixth point back to the first.
    SArray<double> t = closed ? Ts({0, 0.5, 1.5, 2, 3.2, 4, 5}) : Ts({0, 0.5, 1.5, 2, 3.2, 4});
    SArray<double> w(0, 2);
    for (int i = 0; i < 6; ++i) w.Add(1.0);
    MbCubicSpline4D s(p, t, w, closed);
    MbCubicSpline3D plain(p, t, closed);
    ASSERT_EQ(s.weightDers.Count(), 6u);
    for (double d : s.weightDers) EXPECT_NEAR(d, 0.0, 1e-12);
    for (unsigned i = 0; i < 6; ++i) ExpectVector(s.secondDers[i], plain.secondDers[i], 1e-12);
    for (double x = 0.0; x <= t[t.Count() - 1]; x += 0.1) EXPECT_NEAR(W(s, x), 1.0, 1e-12);
    // the point parts agree, yet the kinds differ
    EXPECT_FALSE(s.IsSame(plain));
    // The duplicate comes back as the unweighted kind and equals the plain spline, so code that
    // needs the weights cannot rely on Duplicate to carry them.
    std::unique_ptr<MbCurve3D> dup(s.Duplicate());
    EXPECT_EQ(dup->IsA(), gt_CubicSpline3D);
    EXPECT_TRUE(dup->IsSame(plain));
  }
}

TEST(CubicSpline4D, WeightFunctionIsTheScalarSpline) {
  // Two points leave only a straight weight function: from 1 to 3 over [0, 1] it gives 1 + 2 * 0.5
  // = 2 at the middle, with slope 2 throughout.
  MbCubicSpline4D two(Ring(2), Ts({0, 1}), Ts({1, 3}), false);
  EXPECT_NEAR(W(two, 0.5), 2.0, 1e-15);
  double t = 0.5, d = 0.0;
  two.FirstDerW(t, d);
  EXPECT_NEAR(d, 2.0, 1e-15);
  // weights of a cubic in t are reproduced with their derivatives (the cubic end conditions)
  auto f = [](double x) { return 1.0 + 0.5 * x - 0.2 * x * x + 0.05 * x * x * x; };
  SArray<double> wts(0, 2);
  SArray<double> ts = Ts({0, 0.7, 1.5, 2.1, 3.0, 4.2});
  for (double x : ts) wts.Add(f(x));
  MbCubicSpline4D s(Ring(6), ts, wts, false);
  for (double x = 0.0; x <= 4.2; x += 0.05) {
    EXPECT_NEAR(W(s, x), f(x), 1e-12);
    // The evaluators get a copy, so the loop variable stays as it is whatever they do with their
    // parameter.
    double y = x, d1 = 0.0, d2 = 0.0, d3 = 0.0;
    s.FirstDerW(y, d1);
    s.SecondDerW(y, d2);
    s.ThirdDerW(y, d3);
    EXPECT_NEAR(d1, 0.5 - 0.4 * x + 0.15 * x * x, 1e-11);
    EXPECT_NEAR(d2, -0.4 + 0.3 * x, 1e-10);
    // The tolerance grows tenfold with each derivative, since every differentiation divides by
    // span lengths and magnifies rounding.
    EXPECT_NEAR(d3, 0.3, 1e-9);
  }
  MbCartPoint3D p;
  double w = 0.0;
  t = 1.0;
  s.PointOn4(t, p, w);
  EXPECT_NEAR(w, f(1.0), 1e-12);
}

TEST(CubicSpline4D, RefusedInitKeepsTheSpline) {
  MbCubicSpline4D s(Ring(5), Range(5), Ts({1, 2, 3, 4, 5}), false);
  ASSERT_EQ(s.uppParam, 4);
  // Each call breaks one precondition: a weight for every point, strictly increasing parameters (1
  // occurs twice), and finite weights.
  EXPECT_FALSE(s.Init(Ring(5), Range(5), Ts({1, 2, 3, 4}), false));
  EXPECT_FALSE(s.Init(Ring(5), Ts({0, 1, 1, 2, 3}), Ts({1, 2, 3, 4, 5}), false));
  EXPECT_FALSE(s.Init(Ring(5), Range(5), Ts({1, 2, NAN, 4, 5}), false));
  EXPECT_EQ(s.uppParam, 4);
  EXPECT_EQ(s.weights.Count(), 5u);
  MbCubicSpline4D bad(Ring(5), Range(5), Ts({1, 2}), false);
  EXPECT_EQ(bad.uppParam, -1);
  // The starting value 7 proves that evaluating the empty spline writes 0 rather than leaving the
  // output untouched.
  double w = 7.0, t = 0.5;
  bad.PointOnW(t, w);
  EXPECT_EQ(w, 0.0);
}

TEST(CubicSpline4D, EditsKeepTheWeightsInStep) {
  MbCubicSpline4D s(Ring(5), Range(5), Ts({1, 2, 3, 4, 5}), false);
  // The integer overload inserts by index and takes the mean of the neighbouring weights: between
  // 2 and 3 the new weight is 2.5.
  s.InsertPoint(2, MbCartPoint3D(9, 9, 9));
  ASSERT_EQ(s.weights.Count(), 6u);
  EXPECT_EQ(s.weights[2], 2.5);
  EXPECT_EQ(s.weightDers.Count(), 6u);
  s.RemovePoint(0);
  ASSERT_EQ(s.weights.Count(), 5u);
  EXPECT_EQ(s.weights[0], 2.0);
  // An appended point repeats the last weight, here 5.
  s.AddPoint(MbCartPoint3D(5, 0, 0));
  ASSERT_EQ(s.weights.Count(), 6u);
  EXPECT_EQ(s.weights[5], 5.0);
  const double at = 0.5 * (s.paramList[1] + s.paramList[2]);
  // The weight must be read before the insertion: the overload taking a parameter gives the new
  // point the value the weight function had there.
  const double expect = W(s, at);
  s.InsertPoint(at, MbCartPoint3D(1, 1, 1));
  ASSERT_EQ(s.weights.Count(), 7u);
  EXPECT_EQ(s.paramList[2], at);
  EXPECT_NEAR(s.weights[2], expect, 1e-12);
  // every evaluation stays inside the arrays
  for (double t = s.GetTMin(); t <= s.GetTMax(); t += 0.1) EXPECT_TRUE(std::isfinite(W(s, t)));
  s.ChangePoint(3, MbCartPoint3D(0, 0, 0));
  EXPECT_EQ(s.weightDers.Count(), s.pointList.Count());
  s.RemovePoints();
  EXPECT_EQ(s.weights.Count(), 0u);
}

TEST(CubicSpline4D, SetEqualCopiesTheWeights) {
  MbCubicSpline4D a(Ring(5), Range(5), Ts({1, 2, 3, 4, 5}), false);
  MbCubicSpline4D b(Ring(4), Range(4), Ts({1, 1, 1, 1}), false);
  // The target starts with four points and the source has five, so the copy must also resize the
  // weight arrays.
  ASSERT_TRUE(b.SetEqual(a));
  EXPECT_TRUE(b.IsSame(a));
  EXPECT_EQ(b.weights.Count(), 5u);
  EXPECT_NEAR(W(b, 2.5), W(a, 2.5), 1e-15);
  MbCubicSpline3D plain(Ring(4), false);
  EXPECT_FALSE(b.SetEqual(plain));
  // weights alone do not make two weighted splines differ
  MbCubicSpline4D c(Ring(5), Range(5), Ts({7, 7, 7, 7, 7}), false);
  EXPECT_TRUE(c.IsSame(a));
}

TEST(CubicSpline4D, RecordRoundTripSolvesBothParts) {
  MbCubicSpline4D s(Ring(6), Range(7), Ts({1, 2, 1.5, 3, 2, 1}), true);
  uint32_t err = 0;
  std::unique_ptr<MbCubicSpline4D> r(RoundTrip(s, &err));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(err & ~tapeNoFailureMask, 0u);
  EXPECT_TRUE(r->IsSame(s));
  for (double t = 0.0; t <= 6.0; t += 0.25) EXPECT_NEAR(W(*r, t), W(s, t), 1e-12);
  // a weight that is not a number is damage
  s.weights[2] = NAN;
  r.reset(RoundTrip(s, &err));
  // Reading still returns an object, but an empty one: the error bit and the upper index of -1
  // tell it from a good spline.
  ASSERT_NE(r, nullptr);
  EXPECT_NE(err & tapeBadObject, 0u);
  EXPECT_EQ(r->uppParam, -1);
  EXPECT_EQ(r->weights.Count(), 0u);
}
