// Curve against curve and against a plane, on test curves whose meeting points are known.

#include <gtest/gtest.h>

#include <cmath>

#include "core/containers/sarray.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"

namespace {

const double kPi = 3.141592653589793;

double PairDistance(MbCurve3D& a, MbCurve3D& b, double t1, double t2) {
  return a.PointOn(t1).DistanceToPoint(b.PointOn(t2));
}

} // namespace

TEST(CurveCurve, CrossingLinesMeetOnce) {
  TestStraight3D a(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), -1.0, 2.0);
  TestStraight3D b(MbCartPoint3D(0.5, -1, 0), MbVector3D(0, 1, 0), 0.0, 3.0);
  SArray<double> t1s, t2s;
  EXPECT_EQ(a.CurveIntersection(b, t1s, t2s), 1);
  ASSERT_EQ(t1s.Count(), 1u);
  ASSERT_EQ(t2s.Count(), 1u);
  EXPECT_NEAR(t1s[0], 0.5, 1e-10);
  EXPECT_NEAR(t2s[0], 1.0, 1e-10);
  // Again with the same arrays: the pair is held already.
  EXPECT_EQ(a.CurveIntersection(b, t1s, t2s), 1);
  EXPECT_EQ(t2s.Count(), 1u);
}

TEST(CurveCurve, SkewLinesCrossAtTheirCommonPerpendicular) {
  TestStraight3D a(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), -1.0, 2.0);
  TestStraight3D b(MbCartPoint3D(0.5, -1, 1), MbVector3D(0, 1, 0), 0.0, 3.0);
  SArray<double> t1s, t2s;
  EXPECT_EQ(a.CurveIntersection(b, t1s, t2s), 0);
  EXPECT_EQ(t2s.Count(), 0u);
  EXPECT_EQ(a.CurveCrossing(b, t1s, t2s), 1);
  ASSERT_EQ(t2s.Count(), 1u);
  EXPECT_NEAR(t1s[0], 0.5, 1e-10);
  EXPECT_NEAR(t2s[0], 1.0, 1e-10);
  EXPECT_NEAR(PairDistance(a, b, t1s[0], t2s[0]), 1.0, 1e-12);

  // The pair refinement reports the stationary pair of the distance as found.
  double t1 = 0.0, t2 = 0.0;
  EXPECT_EQ(a.CurveIntersectNewton(b, Math3D::metricEpsilon, 16, t1, t2, false, false), 1);
  EXPECT_NEAR(t1, 0.5, 1e-10);
  EXPECT_NEAR(t2, 1.0, 1e-10);
  // Two straight pieces cannot be refined to a tangency.
  t1 = 0.0;
  t2 = 0.0;
  EXPECT_EQ(a.CurveTangentNewton(b, Math3D::metricEpsilon, 16, t1, t2, false, false), -1);
}

TEST(CurveCurve, CircleAndChordMeetTwice) {
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  TestStraight3D chord(MbCartPoint3D(-2, 0.5, 0), MbVector3D(1, 0, 0), 0.0, 4.0);
  const double s = std::sqrt(0.75);
  SArray<double> t1s, t2s;
  EXPECT_EQ(circle.CurveIntersection(chord, t1s, t2s), 2);
  ASSERT_EQ(t1s.Count(), 2u);
  for (unsigned k = 0; k < 2; ++k) {
    bool right = std::fabs(t1s[k] - kPi / 6) < 1e-9;
    bool left = std::fabs(t1s[k] - 5 * kPi / 6) < 1e-9;
    EXPECT_TRUE(right || left) << t1s[k];
    EXPECT_NEAR(t2s[k], right ? 2.0 + s : 2.0 - s, 1e-9);
  }

  // The crossings hold the two meetings first, then any closest approach, by distance.
  SArray<double> c1, c2;
  int n = circle.CurveCrossing(chord, c1, c2);
  ASSERT_GE(n, 2);
  ASSERT_EQ(c2.Count(), c1.Count());
  double prev = 0.0;
  for (unsigned k = 0; k < c1.Count(); ++k) {
    double d = PairDistance(circle, chord, c1[k], c2[k]);
    EXPECT_GE(d, prev);
    prev = d;
    if (k < 2) {
      EXPECT_LT(d, Math3D::metricEpsilon);
    }
  }
  // Again: nothing new, the order kept.
  EXPECT_EQ(circle.CurveCrossing(chord, c1, c2), n);
}

TEST(CurveCurve, TangencyOfACircleAndALine) {
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  TestStraight3D line(MbCartPoint3D(-2, 1, 0), MbVector3D(1, 0, 0), 0.0, 4.0);
  double t1 = 1.4, t2 = 1.9;
  EXPECT_EQ(circle.CurveTangentNewton(line, Math3D::metricEpsilon, 16, t1, t2, false, false), 1);
  EXPECT_NEAR(t1, kPi / 2, 1e-6);
  EXPECT_NEAR(t2, 2.0, 1e-6);
}

TEST(CurveCurve, NearestPointsAndDistance) {
  // A line above and beside a unit circle: nearest at the top of the circle, distance sqrt 8.
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  TestStraight3D line(MbCartPoint3D(-3, 3, 2), MbVector3D(1, 0, 0), 0.0, 6.0);
  double t1 = -1.0, t2 = -1.0, dist = -1.0;
  EXPECT_NE(circle.NearestPoints(line, t1, t2, false, false, dist), -1);
  EXPECT_NEAR(t1, kPi / 2, 1e-7);
  EXPECT_NEAR(t2, 3.0, 1e-7);
  EXPECT_NEAR(dist, std::sqrt(8.0), 1e-12);
  EXPECT_NEAR(circle.DistanceToCurve(line, t1, t2), std::sqrt(8.0), 1e-12);

  // Parallel lines: the pair refinement fails, the outputs are set all the same.
  TestStraight3D a(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), 0.0, 1.0);
  TestStraight3D b(MbCartPoint3D(0, 1, 0), MbVector3D(1, 0, 0), 0.0, 1.0);
  t1 = t2 = dist = -7.0;
  EXPECT_EQ(a.NearestPoints(b, t1, t2, false, false, dist), -1);
  EXPECT_NEAR(dist, 1.0, 1e-12);
  EXPECT_NEAR(PairDistance(a, b, t1, t2), 1.0, 1e-12);
  EXPECT_NEAR(t1, t2, 1e-9);
  // The pair refinement itself: singular on parallel lines, it hands over to the tangency
  // refinement from the start values, which refuses two straight pieces at once.
  double s1 = 0.25, s2 = 0.75;
  EXPECT_EQ(a.CurveIntersectNewton(b, Math3D::metricEpsilon, 16, s1, s2, false, false), -1);
  EXPECT_EQ(s1, 0.25);
  EXPECT_EQ(s2, 0.75);
}

TEST(CurveCurve, DistanceToPlace) {
  // A helix that rises through the plane z = 1 at t = 2.
  TestHelix3D helix(1.0, 0.5, 0.0, 6.0);
  MbPlacement3D plane;
  plane.SetOrigin(MbCartPoint3D(0, 0, 1));
  double t = -1.0, angle = 0.0;
  EXPECT_EQ(helix.DistanceToPlace(plane, t, angle), 0.0);
  EXPECT_NEAR(t, 2.0, 1e-9);
  EXPECT_NEAR(angle, -std::asin(0.5 / std::sqrt(1.25)), 1e-9);

  // A circle parallel to the plane: the constant distance, the tangent parallel to the plane.
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  MbPlacement3D high;
  high.SetOrigin(MbCartPoint3D(5, 5, 2));
  EXPECT_NEAR(circle.DistanceToPlace(high, t, angle), 2.0, 1e-15);
  EXPECT_NEAR(angle, 0.0, 1e-15);

  // A parabola that bends away from the plane y = -1: nearest at its vertex.
  TestParabola3D par(1.0, -2.0, 2.5);
  MbPlacement3D side;
  side.Init(MbCartPoint3D(0, -1, 0), MbVector3D(0, 1, 0), MbVector3D(1, 0, 0), false);
  EXPECT_NEAR(par.DistanceToPlace(side, t, angle), 1.0, 1e-12);
  EXPECT_NEAR(t, 0.0, 1e-7);
}
