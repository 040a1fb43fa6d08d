/*
 * Starts the Newton solvers for pairs of 2D curves from hand-picked parameters and checks where
 * they end. The two parameters carry the starting guess in and the answer out, so a test sets them
 * again before a call that needs a fresh start. The return code tells how the run ended: 1 for a
 * pair found, 0 when a budget of no iterations is spent, −1 where the walk finds nothing to
 * report. Many tests also evaluate both curves again at the returned parameters, so that a code of
 * 1 alone does not pass.
 */
#include "vw3curve/curve2d/curve2d_newton.h"

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

const double kEps = Math3D::metricEpsilon;
const double kPi = Math::PI;

MbCartPoint At(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c._PointOn(t, p);
  return p;
}

double Gap(const MbCurve2D& c1, double t1, const MbCurve2D& c2, double t2) {
  return At(c1, t1).DistanceToPoint(At(c2, t2));
}

TEST(CurvesIntersectNewton, CrossingLinesConvergeInTheSecondIteration) {
  const MbLine l1(MbCartPoint(0, 0), MbCartPoint(1, 2)), l2(MbCartPoint(5, 0), MbCartPoint(4, 1));
  // Two lines have a single crossing and no curvature, so even starts thousands of units away must
  // reach it in one step.
  const double starts[][2] = {{0, 0}, {-300, 70}, {1000, -2000}};
  for (const auto& s : starts) {
    // The first step of straight curves is not limited and lands on the crossing; the second
    // iteration finds it converged. One iteration of budget is enough, none is not.
    double t1 = s[0], t2 = s[1];
    EXPECT_EQ(CurvesIntersectNewton(l1, l2, kEps, kEps, 1, t1, t2, false, false), 1);
    EXPECT_LT(Gap(l1, t1, l2, t2), Math3D::metricRegion);
    // The lines y = 2x and x + y = 5 cross at (5/3, 10/3). A line's parameter is the length from
    // its first point, hence 5/3 · √5, about 3.727.
    EXPECT_NEAR(t1, 5 / 3.0 * std::sqrt(5.0), Math3D::paramRegion);
    t1 = s[0], t2 = s[1];
    EXPECT_EQ(CurvesIntersectNewton(l1, l2, kEps, kEps, 0, t1, t2, false, false), 0);
  }
}

TEST(CurvesIntersectNewton, AnyBudgetIsSafe) {
  const MbLine l1(MbCartPoint(0, 0), MbCartPoint(1, 2)), l2(MbCartPoint(5, 0), MbCartPoint(4, 1));
  const MbLineSegment a(MbCartPoint(0, 0), MbCartPoint(1, 0)), b(MbCartPoint(0, 1), MbCartPoint(1, 1));
  // The largest int must survive whatever arithmetic the solver does on its budget, and a negative
  // budget must act like zero.
  for (int count : {INT_MAX, -5}) {
    double t1 = 0.0, t2 = 0.0;
    const int r = CurvesIntersectNewton(l1, l2, kEps, kEps, count, t1, t2, false, false);
    EXPECT_EQ(r, count > 0 ? 1 : 0) << count;
    t1 = 0.5, t2 = 0.5; // parallel: breaks off at once, and so do the fallbacks
    EXPECT_LT(CurvesIntersectNewton(a, b, kEps, kEps, count, t1, t2, false, false), 1) << count;
  }
}

TEST(CurvesIntersectNewton, CrossingCirclesAndNurbs) {
  // On c2 the crossing (1, 0) lies at 3π/2, about 4.712, so the starts 0.2 and 4.5 are near that
  // crossing and not near (0, 1).
  const MbCircle c1(MbCartPoint(0, 0), 1.0), c2(MbCartPoint(1, 1), 1.0);
  // Crossings at (1, 0) and (0, 1).
  double t1 = 0.2, t2 = 4.5;
  ASSERT_EQ(CurvesIntersectNewton(c1, c2, kEps, kEps, 32, t1, t2, false, false), 1);
  EXPECT_LT(Gap(c1, t1, c2, t2), Math3D::metricRegion);
  // The remainder is signed and taken to the nearest multiple of 2π, so a result just under a
  // whole turn also compares close to 0.
  EXPECT_NEAR(std::remainder(t1, Math::PI2), 0.0, Math3D::paramRegion); // (1, 0): 0 or a whole turn
  const MbNurbs spline(4, testkit::Points({{-2, -1}, {-1, 2}, {0, -2}, {1, 2}, {2, -1}}), false);
  const MbLineSegment seg(MbCartPoint(-2, 0.1), MbCartPoint(2, 0.1));
  double s = 0.5, u = 0.5 * (spline.GetTMin() + spline.GetTMax());
  ASSERT_EQ(CurvesIntersectNewton(seg, spline, kEps, kEps, 32, s, u, false, false), 1);
  // Only the gap is checked, because the wavy spline may meet the segment in more than one place.
  EXPECT_LT(Gap(seg, s, spline, u), Math3D::metricRegion);
}

TEST(CurvesIntersectNewton, TouchingCirclesFoundThroughTheFallbacks) {
  // Externally touching circles: Newton breaks off on parallel tangents, the fallbacks find the touch.
  const MbCircle c1(MbCartPoint(0, 0), 1.0), c2(MbCartPoint(2, 0), 1.0);
  double t1 = 0.05, t2 = kPi - 0.05;
  ASSERT_EQ(CurvesIntersectNewton(c1, c2, kEps, kEps, 32, t1, t2, false, false), 1);
  // An error of kEps in x and another in y add up to a distance of √2 · kEps.
  EXPECT_LT(Gap(c1, t1, c2, t2), std::sqrt(2.0) * kEps);
  // Apart by more than the tolerance: a closest approach that is no common point.
  const MbCircle c3(MbCartPoint(2.01, 0), 1.0);
  t1 = 0.05, t2 = kPi - 0.05;
  EXPECT_LT(CurvesIntersectNewton(c1, c3, kEps, kEps, 32, t1, t2, false, false), 1);
}

TEST(CurvesIntersectNewton, PointCurves) {
  const MbCircle circle(MbCartPoint(0, 0), 2.0);
  const MbPointCurve on(MbCartPoint(0, 2), 0.0, 1.0, false), off(MbCartPoint(0, 3), 0.0, 1.0, false);
  double t = 1.3, tp = 0.25;
  ASSERT_EQ(CurvesIntersectNewton(circle, on, kEps, kEps, 16, t, tp, false, false), 1);
  EXPECT_NEAR(t, kPi / 2, Math3D::paramRegion);
  EXPECT_EQ(tp, 0.25); // the point curve's parameter stays
  tp = 0.5;
  // With the arguments swapped the point curve comes first. The circle's t is not reset, so it
  // starts from the foot found above.
  ASSERT_EQ(CurvesIntersectNewton(on, circle, kEps, kEps, 16, tp, t, false, false), 1);
  EXPECT_EQ(tp, 0.5);
  t = 1.3;
  EXPECT_EQ(CurvesIntersectNewton(circle, off, kEps, kEps, 16, t, tp, false, false), -1);
}

TEST(CurvePointNewton, FootOnThePointOnly) {
  const MbCircle circle(MbCartPoint(1, 1), 1.0);
  const MbPointCurve on(MbCartPoint(2, 1), 0.0, 1.0, false), off(MbCartPoint(3, 1), 0.0, 1.0, false);
  double t = 0.4, tp = 0.0;
  ASSERT_EQ(CurvePointNewton(circle, on, kEps, kEps, 16, t, tp, false, false), 1);
  EXPECT_NEAR(t, 0.0, Math3D::paramRegion);
  t = 0.4;
  // The foot of (3, 1) is also at t = 0, but it lies 1 away from the point, so it does not count.
  EXPECT_EQ(CurvePointNewton(circle, off, kEps, kEps, 16, t, tp, false, false), -1);
}

TEST(CurvesSimpleNewton, NoFallbacks) {
  const MbLineSegment a(MbCartPoint(0, 0), MbCartPoint(2, 0)), b(MbCartPoint(1, -1), MbCartPoint(1, 1));
  double t1 = 0.1, t2 = 0.9;
  ASSERT_EQ(CurvesSimpleNewton(a, b, kEps, kEps, 8, t1, t2, false, false), 1);
  // The segments cross at (1, 0), halfway along both, and a segment's parameter runs from 0 to 1.
  EXPECT_NEAR(t1, 0.5, Math3D::paramRegion);
  EXPECT_NEAR(t2, 0.5, Math3D::paramRegion);
  const MbLineSegment parallel(MbCartPoint(0, 1), MbCartPoint(2, 1));
  t1 = 0.1, t2 = 0.9;
  EXPECT_EQ(CurvesSimpleNewton(a, parallel, kEps, kEps, 8, t1, t2, false, false), -1);
  // The same pair through the full solver gives no common point either.
  t1 = 0.1, t2 = 0.9;
  EXPECT_LT(CurvesIntersectNewton(a, parallel, kEps, kEps, 8, t1, t2, false, false), 1);
}

TEST(CurvesIsolineNewton, ClosestPairOfDisjointCircles) {
  // Circles about (0, 0) and (3, 1): the closest points lie on the line of the centres.
  const MbCircle c1(MbCartPoint(0, 0), 1.0), c2(MbCartPoint(3, 1), 1.5);
  // The direction from the first centre to the second. The nearest point of c2 looks back along
  // it, which adds π to its angle.
  const double angle = std::atan2(1.0, 3.0);
  double t1 = angle + 0.2, t2 = angle + kPi - 0.2;
  ASSERT_EQ(CurvesIsolineNewton(c1, c2, kEps, kEps, 32, t1, t2, false, false), 1);
  EXPECT_NEAR(t1, angle, Math3D::paramRegion);
  EXPECT_NEAR(t2, angle + kPi, Math3D::paramRegion);
  // The centres are √10 apart and the radii take away 1 + 1.5, leaving about 0.662.
  EXPECT_NEAR(Gap(c1, t1, c2, t2), std::sqrt(10.0) - 2.5, Math3D::metricRegion);
}

TEST(CurvesIsolineNewton, TouchSettledByTheProjections) {
  // A circle touching a segment: the points come close, the solver turns to alternating projections.
  const MbCircle circle(MbCartPoint(0, 1), 1.0);
  const MbLineSegment seg(MbCartPoint(-2, 0), MbCartPoint(2, 0));
  double t1 = 1.5 * kPi + 1e-3, t2 = 0.5 + 1e-3;
  ASSERT_EQ(CurvesIsolineNewton(circle, seg, kEps, kEps, 32, t1, t2, false, false), 1);
  // Near a touch the gap grows with the square of the parameter error: 1e-3 along the unit circle
  // lifts the point by only 5e-7. A tolerance on the gap therefore fixes the parameter only to
  // about its square root.
  EXPECT_NEAR(t1, 1.5 * kPi, std::sqrt(Math3D::paramRegion));
  EXPECT_NEAR(t2, 0.5, std::sqrt(Math3D::paramRegion));
  EXPECT_LT(Gap(circle, t1, seg, t2), Math3D::metricRegion);
}

TEST(CurvesCrossNewton, ClosestPairOfDisjointCirclesWithoutCoincidence) {
  const MbCircle c1(MbCartPoint(0, 0), 1.0), c2(MbCartPoint(2.5, 0), 1.0);
  double t1 = 0.1, t2 = kPi - 0.1;
  // The result is 1 although the circles stay 0.5 apart, so a caller of this solver must measure
  // the gap itself to tell a crossing from a closest approach.
  ASSERT_EQ(CurvesCrossNewton(c1, c2, kEps, kEps, 32, t1, t2, false, false), 1);
  EXPECT_NEAR(t1, 0.0, Math3D::paramRegion);
  EXPECT_NEAR(t2, kPi, Math3D::paramRegion);
  // A crossing is found as a crossing.
  const MbCircle c3(MbCartPoint(1.5, 0), 1.0);
  // The circles cross at x = 0.75, at angles of about 0.723 on c1 and 2.419 on c3, close to these
  // starts.
  t1 = 0.5, t2 = 2.5;
  ASSERT_EQ(CurvesCrossNewton(c1, c3, kEps, kEps, 32, t1, t2, false, false), 1);
  EXPECT_LT(Gap(c1, t1, c3, t2), Math3D::metricRegion);
  // A point curve is projected.
  const MbPointCurve point(MbCartPoint(3, 0), 0.0, 1.0, false);
  double tp = 0.0;
  t1 = 0.3;
  // The point is 2 away from the circle and still gives 1, where CurvePointNewton gives −1 for a
  // point off the curve.
  ASSERT_EQ(CurvesCrossNewton(c1, point, kEps, kEps, 16, t1, tp, false, false), 1);
  EXPECT_NEAR(t1, 0.0, Math3D::paramRegion);
}

TEST(CurvesIntersectNewton, ExtensionFlagsReachBeyondTheEnds) {
  const MbLineSegment a(MbCartPoint(0, 0), MbCartPoint(1, 0)), b(MbCartPoint(2, -1), MbCartPoint(2, 1));
  double t1 = 0.5, t2 = 0.5;
  // Only the first curve needs its extension: the crossing (2, 0) is at 2.0 on a, past its end,
  // but at 0.5 on b.
  ASSERT_EQ(CurvesIntersectNewton(a, b, kEps, kEps, 16, t1, t2, true, false), 1);
  EXPECT_NEAR(t1, 2.0, Math3D::paramRegion);
  t1 = 0.5, t2 = 0.5;
  EXPECT_NE(CurvesIntersectNewton(a, b, kEps, kEps, 16, t1, t2, false, false), 1);
}

} // namespace
