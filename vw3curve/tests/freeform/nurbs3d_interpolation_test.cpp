// The interpolating cubics of the NURBS curve: not-a-knot, weighted, end conditions and tangents.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/math3d.h"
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
// Uneven but increasing parameters.
std::vector<double> Params(int n) {
  // Each step lies between 0.7 and 1.1, so the values strictly increase, as the interpolation
  // demands: 0.5, 1.2, about 2.29 and so on. Starting at 0.5 also exposes code that takes the
  // first parameter to be zero.
  std::vector<double> t;
  double s = 0.5;
  for (int i = 0; i < n; ++i) {
    t.push_back(s);
    s += 0.7 + 0.4 * std::sin(1.7 * i) * std::sin(1.7 * i);
  }
  return t;
}
// Only the first and second derivatives are served; another k returns the vector as it was
// constructed.
MbVector3D Der(const MbNurbs3D& c, double t, int k) {
  MbVector3D v;
  if (k == 1) c.FirstDer(t, v);
  if (k == 2) c.SecondDer(t, v);
  return v;
}
double Dist(const MbVector3D& a, const MbVector3D& b) {
  const MbVector3D d = a - b;
  // The product of two vectors is the scalar product, so this is the length of the difference.
  return std::sqrt(d * d);
}
// The curve's denominator sum B_j w_j at t: the same curve with the points (1 / w_j, 0, 0) has
// x = 1 / (sum B_j w_j).
double Denominator(const MbNurbs3D& c, double t) {
  // The work is done on a copy, whose weights stay as they are while the points are replaced. In
  // the numerator w_j cancels 1 / w_j and leaves the sum of the basis functions, which is 1. No
  // weight may be zero.
  MbNurbs3D d(c);
  for (unsigned i = 0; i < d.pointList.Count(); ++i)
    d.pointList[i] = MbCartPoint3D(1.0 / d.weights[i], 0.0, 0.0);
  // The points were written directly into the list, so the curve is refreshed before it is
  // evaluated.
  d.Refresh();
  return 1.0 / At(d, t).x;
}

const double kTol = Math3D::metricRegion;

} // namespace

TEST(Nurbs3DInterpolation, NotAKnotPassesThroughThePointsWithTheParametersAsKnots) {
  for (int n : {4, 5, 6, 7, 11}) {
    SCOPED_TRACE(n);
    const std::vector<MbCartPoint3D> p = Wave(n);
    const std::vector<double> t = Params(n);
    MbNurbs3D c;
    ASSERT_TRUE(c.CreateNURBS4(PointArray(p), Values(t), false));
    EXPECT_EQ(c.order, 4);
    EXPECT_EQ(c.form, ncf_FreeForm);
    EXPECT_FALSE(c.closed);
    ASSERT_EQ(int(c.pointList.Count()), n);
    // Not-a-knot leaves the second and the last but one parameter out of the knots, which makes
    // the first two spans one cubic and the last two as well. For n = 6 the knots are t0 four
    // times, t2, t3 and t5 four times, ten in all, matching six points of order 4. For n = 4 the
    // middle loop adds nothing and a single cubic is left.
    std::vector<double> want(4, t[0]);
    for (int i = 2; i <= n - 3; ++i) want.push_back(t[size_t(i)]);
    for (int i = 0; i < 4; ++i) want.push_back(t[size_t(n - 1)]);
    // The comparison is exact: the knots have to be the given parameters themselves, without
    // rescaling.
    EXPECT_EQ(Knots(c), want);
    EXPECT_EQ(c.tMin, t[0]);
    EXPECT_EQ(c.tMax, t[size_t(n - 1)]);
    EXPECT_EQ(c.endIntervals.Count(), 3u);
    EXPECT_EQ(c.knots.Capacity(), c.knots.Count());
    // The curve must pass through each point at its own parameter, also at those that are not
    // knots.
    for (int i = 0; i < n; ++i) EXPECT_LT(At(c, t[size_t(i)]).DistanceToPoint(p[size_t(i)]), kTol);
    for (unsigned i = 0; i < c.weights.Count(); ++i) EXPECT_EQ(c.weights[i], 1.0);
  }
}

TEST(Nurbs3DInterpolation, ShortOpenInputGivesTheSegmentAndTheParabola) {
  const std::vector<MbCartPoint3D> two = Points({{0, 0, 0}, {3, 6, 9}});
  MbNurbs3D s;
  // Two points give a straight segment written as a cubic, so the control points sit at thirds of
  // it: (0, 0, 0), (1, 2, 3), (2, 4, 6) and (3, 6, 9).
  ASSERT_TRUE(s.CreateNURBS4(PointArray(two), Values({1.0, 4.0}), false));
  ASSERT_EQ(s.pointList.Count(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_LT(s.pointList[unsigned(i)].DistanceToPoint(MbCartPoint3D(i, 2 * i, 3 * i)), kTol);
  EXPECT_EQ(Knots(s), std::vector<double>({1, 1, 1, 1, 4, 4, 4, 4}));

  const std::vector<MbCartPoint3D> three = Points({{0, 0, 0}, {1, 2, 0}, {3, 1, 1}});
  const std::vector<double> t = {0.0, 1.0, 2.5};
  MbNurbs3D q;
  // Three points fix a parabola, too few for not-a-knot. It is stored as a cubic with five control
  // points, and here the middle parameter does stay as a knot, so there are 5 + 4 = 9 of them.
  ASSERT_TRUE(q.CreateNURBS4(PointArray(three), Values(t), false));
  ASSERT_EQ(q.pointList.Count(), 5u);
  EXPECT_EQ(Knots(q), std::vector<double>({0, 0, 0, 0, 1, 2.5, 2.5, 2.5, 2.5}));
  // the Lagrange parabola through the three points
  for (int k = 0; k <= 20; ++k) {
    // Only one parabola passes through three points at given parameters, so the curve can be
    // checked between the points too. Each factor is 1 at its own parameter and 0 at the other
    // two: k = 8 gives x = 1, where l1 is 1 and the result is the second point, (1, 2, 0).
    const double x = 2.5 * k / 20.0;
    const double l0 = (x - t[1]) * (x - t[2]) / ((t[0] - t[1]) * (t[0] - t[2]));
    const double l1 = (x - t[0]) * (x - t[2]) / ((t[1] - t[0]) * (t[1] - t[2]));
    const double l2 = (x - t[0]) * (x - t[1]) / ((t[2] - t[0]) * (t[2] - t[1]));
    const MbCartPoint3D want(l0 * three[0].x + l1 * three[1].x + l2 * three[2].x,
                             l0 * three[0].y + l1 * three[1].y + l2 * three[2].y,
                             l0 * three[0].z + l1 * three[1].z + l2 * three[2].z);
    EXPECT_LT(At(q, x).DistanceToPoint(want), kTol);
  }
}

TEST(Nurbs3DInterpolation, ClosedInputEndsAtTheFirstPoint) {
  const std::vector<MbCartPoint3D> p = Points({{0, 0, 0}, {2, 0, 1}, {1, 2, 0}});
  MbNurbs3D c;
  // Closed input has one parameter more than points; the last one, 3, is where the curve is back
  // at the first point. Three points are thus handled as four.
  ASSERT_TRUE(c.CreateNURBS4(PointArray(p), Values({0, 1, 2, 3}), true));
  ASSERT_EQ(c.pointList.Count(), 4u);
  // The flag stays false although the ends meet: the result is a clamped curve with equal end
  // points, not the periodic form.
  EXPECT_FALSE(c.closed);
  EXPECT_EQ(c.pointList[0], c.pointList[3]);
  for (int i = 0; i < 3; ++i) EXPECT_LT(At(c, i).DistanceToPoint(p[size_t(i)]), kTol);

  const std::vector<MbCartPoint3D> ring = Wave(9, true);
  const std::vector<double> t = Params(10);
  MbNurbs3D r;
  ASSERT_TRUE(r.CreateNURBS4(PointArray(ring), Values(t), true));
  EXPECT_EQ(r.pointList.Count(), 10u);
  EXPECT_LT(At(r, t.back()).DistanceToPoint(ring[0]), kTol);

  // Here n counts the parameters, so the input has one or two points. The counts match each other,
  // and the refusal must come from there being too few points to close a curve.
  for (int n : {2, 3}) {
    MbNurbs3D refused;
    std::vector<MbCartPoint3D> few(p.begin(), p.begin() + (n - 1));
    std::vector<double> tt(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) tt[size_t(i)] = i;
    SArray<double> w;
    for (int i = 0; i < n - 1; ++i) w.Add(1.0 + i);
    SArray<double> params = Values(tt);
    EXPECT_FALSE(refused.CreateNURBS4(PointArray(few), Values(tt), true));
    EXPECT_FALSE(refused.CreateNURBS4(w, PointArray(few), params, true));
    // The curve was empty before the calls, and a refusal may not leave anything in it.
    EXPECT_EQ(refused.pointList.Count(), 0u);
  }
}

TEST(Nurbs3DInterpolation, RefusesBadCountsAndParametersThatDoNotIncrease) {
  const std::vector<MbCartPoint3D> p = Wave(6);
  MbNurbs3D c;
  // A valid curve comes first, so that there is something a refused call could damage.
  ASSERT_TRUE(c.CreateNURBS4(PointArray(p), Values(Params(6)), false));
  const std::vector<double> before = Knots(c);
  // All rows are used with six points. The three forms called below share the same demand: one
  // parameter per point, finite and strictly increasing.
  const std::vector<std::vector<double>> bad = {
      {0, 1, 2, 3, 4},      // one too few
      {0, 1, 1, 2, 3, 4},   // repeated
      {0, 1, 3, 2, 4, 5},   // decreasing
      {0, 1, 2, NAN, 4, 5}, // not finite
  };
  for (const auto& t : bad) {
    EXPECT_FALSE(c.CreateNURBS4(PointArray(p), Values(t), false));
    EXPECT_FALSE(c.CreateNURBS4(PointArray(p), Values(t), MbVector3D(), MbVector3D(), false, false, false));
    SArray<double> params = Values(t);
    EXPECT_FALSE(c.CreateNURBS4(Values(VariedWeights(6)), PointArray(p), params, false));
    EXPECT_EQ(Knots(c), before);
  }
  SArray<double> params = Values(Params(6));
  // The parameters are good here, so the weight count alone is wrong. Unlike Init from points and
  // weights, the interpolation does not fill up a short list with ones.
  EXPECT_FALSE(c.CreateNURBS4(Values({1, 2, 3}), PointArray(p), params, false)); // weight count
  SArray<MbVector3D> tangents;
  tangents.Add(MbVector3D(1, 0, 0));
  // One tangent for six points: this form needs a tangent at every point.
  EXPECT_FALSE(c.CreateNURBS4(PointArray(p), tangents, Values(Params(6)), false));
  EXPECT_EQ(Knots(c), before);
}

// A point, a tangent or an end vector that is not finite gives control points that are not: every
// interpolating form refuses it and leaves the curve as it was.
TEST(Nurbs3DInterpolation, RefusesValuesThatAreNotFinite) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  MbNurbs3D c;
  ASSERT_TRUE(c.CreateNURBS4(PointArray(Wave(6)), Values(Params(6)), false));
  const MbNurbs3D before(c);
  auto unchanged = [&](const std::string& what) {
    EXPECT_TRUE(c.IsSame(before)) << what;
    EXPECT_EQ(Knots(c), Knots(before)) << what;
  };
  for (double v : {nan, inf, -inf}) {
    // Two, three and more points lead to different constructions, the segment, the parabola and
    // the general cubic, so the refusal has to hold in each of them.
    for (int n : {2, 3, 6}) {
      // The first and the last point are spoiled in turn, so a check that stops one short would be
      // noticed.
      for (unsigned at : {0u, unsigned(n - 1)}) {
        const std::string what =
            std::to_string(v) + ", " + std::to_string(n) + " points, at " + std::to_string(at);
        std::vector<MbCartPoint3D> p = Wave(n);
        p[at].y = v;
        EXPECT_FALSE(c.CreateNURBS4(PointArray(p), Values(Params(n)), false)) << what;
        unchanged("not-a-knot " + what);
        SArray<double> params = Values(Params(n));
        EXPECT_FALSE(c.CreateNURBS4(Values(VariedWeights(n)), PointArray(p), params, false)) << what;
        unchanged("weighted " + what);
        // Both end vectors are valid in this call, which leaves the point as the only fault.
        EXPECT_FALSE(c.CreateNURBS4(PointArray(p), Values(Params(n)), MbVector3D(1, 0, 0),
                                    MbVector3D(1, 0, 0), false, true, true))
            << what;
        unchanged("end conditions " + what);
        SArray<MbVector3D> tangents;
        // The tangents are finite for the next call, where the point is bad, and one of them is
        // spoiled only afterwards; swapping the two steps would blur which value caused the
        // refusal.
        for (int i = 0; i < n; ++i) tangents.Add(MbVector3D(1, 0, 0));
        EXPECT_FALSE(c.CreateNURBS4(PointArray(p), tangents, Values(Params(n)), false)) << what;
        unchanged("tangents " + what);
        // finite points with a vector that is not
        tangents[at].z = v;
        EXPECT_FALSE(c.CreateNURBS4(PointArray(Wave(n)), tangents, Values(Params(n)), false)) << what;
        unchanged("a tangent " + what);
        // Only the vector at the start is spoiled. The end keeps a zero second derivative.
        EXPECT_FALSE(c.CreateNURBS4(PointArray(Wave(n)), Values(Params(n)), MbVector3D(v, 0, 0), MbVector3D(),
                                    false, true, false))
            << what;
        unchanged("an end vector " + what);
      }
    }
  }
}

TEST(Nurbs3DInterpolation, EqualParameterArraysGiveIdenticalKnots) {
  const std::vector<double> t = Params(9);
  MbNurbs3D a, b, c, d;
  // The two inputs share nothing but their parameters, yet the knots must match bit for bit, since
  // they may depend on the parameters alone.
  ASSERT_TRUE(a.CreateNURBS4(PointArray(Wave(9)), Values(t), false));
  ASSERT_TRUE(b.CreateNURBS4(PointArray(Wave(9, true)), Values(t), false));
  EXPECT_EQ(Knots(a), Knots(b));
  // Each weighted call gets an array of its own, so the first call cannot influence the second
  // through it.
  SArray<double> ta = Values(t), tb = Values(t);
  ASSERT_TRUE(c.CreateNURBS4(Values(VariedWeights(9)), PointArray(Wave(9)), ta, false));
  ASSERT_TRUE(d.CreateNURBS4(Values(VariedWeights(9)), PointArray(Wave(9, true)), tb, false));
  EXPECT_EQ(Knots(c), Knots(d));
  // Together with the two comparisons above this makes all four knot vectors equal, with weights
  // or without.
  EXPECT_EQ(Knots(a), Knots(c));
}

TEST(Nurbs3DInterpolation, AgreesWithThePlaneInterpolationForZeroZ) {
  for (int n : {2, 3, 4, 5, 9}) {
    SCOPED_TRACE(n);
    SArray<MbCartPoint> flat;
    SArray<MbCartPoint3D> space;
    // The z of the wave is replaced by zero, so both interpolations receive the same plane data.
    // The counts 2 and 3 bring in the short cases.
    for (const MbCartPoint3D& q : Wave(n)) {
      flat.Add(MbCartPoint(q.x, q.y));
      space.Add(MbCartPoint3D(q.x, q.y, 0.0));
    }
    const SArray<double> t = Values(Params(n));
    MbNurbs c2;
    MbNurbs3D c3;
    ASSERT_TRUE(c2.CreateNURBS4(flat, t, false));
    ASSERT_TRUE(c3.CreateNURBS4(space, t, false));
    ASSERT_EQ(c2.pointList.Count(), c3.pointList.Count());
    ASSERT_EQ(c2.knots.Count(), c3.knots.Count());
    // Knots are taken from the parameters and must be equal exactly. Control points come out of a
    // calculation, so x and y are given a tolerance.
    for (unsigned i = 0; i < c3.knots.Count(); ++i) EXPECT_EQ(c2.knots[i], c3.knots[i]);
    for (unsigned i = 0; i < c3.pointList.Count(); ++i) {
      EXPECT_NEAR(c2.pointList[i].x, c3.pointList[i].x, kTol);
      EXPECT_NEAR(c2.pointList[i].y, c3.pointList[i].y, kTol);
      // No tolerance is needed for z: a linear calculation on zeros alone gives zero.
      EXPECT_EQ(c3.pointList[i].z, 0.0);
    }
  }
}

TEST(Nurbs3DInterpolation, EndConditionsAgreeWithThePlaneForm) {
  SArray<MbCartPoint> flat;
  SArray<MbCartPoint3D> space;
  for (const MbCartPoint3D& q : Wave(7)) {
    flat.Add(MbCartPoint(q.x, q.y));
    space.Add(MbCartPoint3D(q.x, q.y, 0.0));
  }
  const SArray<double> t = Values(Params(7));
  // One end always gets a first derivative and the other a second, and the loop swaps them, so
  // mixing up the flags or the vectors of the two ends would show.
  for (bool first : {false, true}) {
    MbNurbs c2;
    MbNurbs3D c3;
    ASSERT_TRUE(c2.CreateNURBS4(flat, t, MbVector(1, 2), MbVector(-1, 0.5), false, first, !first));
    ASSERT_TRUE(c3.CreateNURBS4(space, t, MbVector3D(1, 2, 0), MbVector3D(-1, 0.5, 0), false, first, !first));
    // The counts are checked before the loops, which index both curves by the size of c3.
    ASSERT_EQ(c2.pointList.Count(), c3.pointList.Count());
    for (unsigned i = 0; i < c3.knots.Count(); ++i) EXPECT_EQ(c2.knots[i], c3.knots[i]);
    for (unsigned i = 0; i < c3.pointList.Count(); ++i) {
      EXPECT_NEAR(c2.pointList[i].x, c3.pointList[i].x, kTol);
      EXPECT_NEAR(c2.pointList[i].y, c3.pointList[i].y, kTol);
    }
  }
}

TEST(Nurbs3DInterpolation, WeightedFormPassesThroughThePointsWithTheirWeights) {
  for (int n : {3, 4, 5, 8}) {
    SCOPED_TRACE(n);
    const std::vector<MbCartPoint3D> p = Wave(n);
    const std::vector<double> w = VariedWeights(n), t = Params(n);
    SArray<double> params = Values(t);
    MbNurbs3D c;
    ASSERT_TRUE(c.CreateNURBS4(Values(w), PointArray(p), params, false));
    // The parameters are handed over as a named array and must come back unchanged, in number and
    // in value.
    ASSERT_EQ(params.Count(), unsigned(n));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(params[unsigned(i)], t[size_t(i)]);
      EXPECT_LT(At(c, t[size_t(i)]).DistanceToPoint(p[size_t(i)]), kTol);
      // Passing through the point is not enough, because the division hides the weight: a curve
      // with another denominator could reach the same place. The denominator itself must equal the
      // given weight at that parameter.
      EXPECT_NEAR(Denominator(c, t[size_t(i)]), w[size_t(i)], kTol);
    }
  }
}

TEST(Nurbs3DInterpolation, WeightedFormOfTwoPointsAndOfEqualWeights) {
  SArray<double> params = Values({0.0, 3.0});
  MbNurbs3D c;
  ASSERT_TRUE(c.CreateNURBS4(Values({1.0, 3.0}), PointArray(Points({{0, 0, 0}, {3, 0, 0}})), params, false));
  ASSERT_EQ(c.weights.Count(), 4u);
  // The weight is interpolated like a coordinate. From 1 to 3 in thirds it takes the steps 1, 5/3,
  // 7/3 and 3.
  const double want[] = {1.0, 5.0 / 3.0, 7.0 / 3.0, 3.0};
  for (unsigned i = 0; i < 4; ++i) EXPECT_NEAR(c.weights[i], want[i], kTol);
  ASSERT_EQ(params.Count(), 2u);
  EXPECT_EQ(params[0], 0.0);
  EXPECT_EQ(params[1], 3.0);
  EXPECT_EQ(Knots(c), std::vector<double>({0, 0, 0, 0, 3, 3, 3, 3}));

  const std::vector<MbCartPoint3D> p = Wave(7);
  SArray<double> t = Values(Params(7));
  MbNurbs3D plain, twice;
  ASSERT_TRUE(plain.CreateNURBS4(PointArray(p), t, false));
  // Equal weights cancel, so the points must be those of the plain form. Multiplying and dividing
  // by 2 is exact in binary floating point, which allows a comparison without tolerance. The
  // weights stay 2 and are not reduced to 1.
  ASSERT_TRUE(twice.CreateNURBS4(Values(std::vector<double>(7, 2.0)), PointArray(p), t, false));
  ASSERT_EQ(plain.pointList.Count(), twice.pointList.Count());
  for (unsigned i = 0; i < plain.pointList.Count(); ++i) {
    EXPECT_EQ(plain.pointList[i], twice.pointList[i]);
    EXPECT_EQ(twice.weights[i], 2.0);
  }
}

TEST(Nurbs3DInterpolation, EndConditionsHoldAtBothEnds) {
  const std::vector<MbCartPoint3D> p = Wave(6);
  const std::vector<double> t = Params(6);
  const MbVector3D v1(1, -2, 0.5), v2(-1, 0.5, 2);
  // A true flag makes the vector at that end a first derivative, a false one a second derivative.
  // With a false flag the test passes a zero vector, which gives a natural end.
  struct Case {
    bool closed, first1, first2;
  } cases[] = {{false, true, true}, {false, false, false}, {false, true, false}, {true, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.closed << k.first1 << k.first2);
    std::vector<MbCartPoint3D> pts = p;
    std::vector<double> tt = t;
    // The closed case drops a point and keeps all the parameters, so the last parameter belongs to
    // the return to the first point.
    if (k.closed) pts.pop_back();
    MbNurbs3D c;
    const MbVector3D a = k.first1 ? v1 : MbVector3D(), b = k.first2 ? v2 : MbVector3D();
    ASSERT_TRUE(c.CreateNURBS4(PointArray(pts), Values(tt), a, b, k.closed, k.first1, k.first2));
    EXPECT_FALSE(c.closed);
    // The two end conditions add two unknowns, hence two control points more than parameters.
    // Every inner parameter becomes a knot here, unlike in the not-a-knot form: six parameters
    // give eight points and 4 + 4 + 4 = 12 knots.
    ASSERT_EQ(c.pointList.Count(), tt.size() + 2);
    std::vector<double> want(4, tt[0]);
    for (size_t i = 1; i + 1 < tt.size(); ++i) want.push_back(tt[i]);
    for (int i = 0; i < 4; ++i) want.push_back(tt.back());
    EXPECT_EQ(Knots(c), want);
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_LT(At(c, tt[i]).DistanceToPoint(pts[i]), kTol);
    if (k.closed) {
      EXPECT_EQ(c.pointList[0], c.pointList[c.pointList.Count() - 1]);
    }
    // The derivative is taken of the order the flag selects and compared with the vector passed
    // in, so the length counts as well as the direction.
    EXPECT_LT(Dist(Der(c, tt[0], k.first1 ? 1 : 2), a), kTol);
    EXPECT_LT(Dist(Der(c, tt.back(), k.first2 ? 1 : 2), b), kTol);
  }
  // two parameters: the Hermite segment without a sweep, and with natural ends
  MbNurbs3D h;
  const std::vector<MbCartPoint3D> two = Points({{0, 0, 0}, {1, 1, 0}});
  // In a Hermite segment the inner control points lie a third of the interval along the end
  // derivatives. The interval is 3, so that factor is 1 and the points are simply two[0] + v1 and
  // two[1] - v2.
  ASSERT_TRUE(h.CreateNURBS4(PointArray(two), Values({0.0, 3.0}), v1, v2, false, true, true));
  ASSERT_EQ(h.pointList.Count(), 4u);
  EXPECT_LT(h.pointList[1].DistanceToPoint(two[0] + v1), kTol);
  EXPECT_LT(h.pointList[2].DistanceToPoint(two[1] - v2), kTol);
  MbNurbs3D natural;
  // With zero second derivatives at both ends a single cubic has no bend left and becomes the
  // straight segment.
  ASSERT_TRUE(natural.CreateNURBS4(PointArray(two), Values({0.0, 3.0}), MbVector3D(), MbVector3D(), false,
                                   false, false));
  EXPECT_LT(Dist(Der(natural, 0.0, 2), MbVector3D()), kTol);
  EXPECT_LT(Dist(Der(natural, 3.0, 2), MbVector3D()), kTol);
}

TEST(Nurbs3DInterpolation, TangentsFormMatchesPointAndDerivativeEverywhere) {
  for (bool closed : {false, true}) {
    for (int n : {2, 3, 6}) {
      SCOPED_TRACE(testing::Message() << closed << " " << n);
      const std::vector<MbCartPoint3D> p = Wave(n, closed);
      SArray<MbVector3D> v;
      for (int i = 0; i < n; ++i) v.Add(MbVector3D(std::cos(i), std::sin(2.0 * i), 0.3 * i));
      // A closed curve needs one more parameter, for the return to the first point.
      const std::vector<double> t = Params(n + (closed ? 1 : 0));
      MbNurbs3D c;
      ASSERT_TRUE(c.CreateNURBS4(PointArray(p), v, Values(t), closed));
      // Position and tangent are two conditions per parameter, so there are two control points for
      // each. The inner knots are double: for m parameters 4 + 2 * (m - 2) + 4 = 2m + 4. Three
      // open points give 6 control points and 10 knots, and closed, with four parameters, 8 and
      // 12.
      ASSERT_EQ(c.pointList.Count(), 2 * t.size());
      ASSERT_EQ(c.knots.Count(), 2 * t.size() + 4);
      for (size_t i = 0; i < t.size(); ++i) {
        // On a closed curve the index wraps, so the last parameter is checked against the first
        // point and the first tangent. On an open one i stays below n and nothing changes.
        const size_t j = i % size_t(n);
        EXPECT_LT(At(c, t[i]).DistanceToPoint(p[j]), kTol);
        EXPECT_LT(Dist(Der(c, t[i], 1), v[unsigned(j)]), kTol);
      }
    }
  }
}
