#include "vw3curve/curve2d/curve2d_intersection_param.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kEps = Math3D::metricEpsilon;
const double kPi = Math::PI;

MbCartPoint OnSegment(const MbCartPoint& p1, const MbCartPoint& p2, double s) {
  return MbCartPoint(p1.x + s * (p2.x - p1.x), p1.y + s * (p2.y - p1.y));
}

TEST(LineLineIntersect, ParametersInUnitsOfTheVectors) {
  double t1 = 7.0, t2 = 7.0;
  EXPECT_FALSE(
      LineLineIntersect(MbCartPoint(0, 0), MbVector(1, 1), MbCartPoint(0, 1), MbVector(2, 2), t1, t2));
  EXPECT_EQ(t1, 7.0); // untouched
  ASSERT_TRUE(
      LineLineIntersect(MbCartPoint(0, 0), MbVector(2, 0), MbCartPoint(3, -1), MbVector(0, 1), t1, t2));
  EXPECT_DOUBLE_EQ(t1, 1.5); // half the distance along x
  EXPECT_DOUBLE_EQ(t2, 1.0);
}

TEST(SegmentCircleParam, SecantTangentAndMiss) {
  double s[2], a[2];
  // Secant through the unit circle along y = 0.5.
  const MbCartPoint p1(-2, 0.5), p2(2, 0.5);
  ASSERT_EQ(SegmentCircleParam(p1, p2, MbCartPoint(0, 0), 1.0, kEps, kEps, s, a), 2);
  for (int i = 0; i < 2; ++i) {
    const MbCartPoint p = OnSegment(p1, p2, s[i]);
    EXPECT_NEAR(p.x, std::cos(a[i]), Math3D::metricRegion);
    EXPECT_NEAR(p.y, std::sin(a[i]), Math3D::metricRegion);
  }
  EXPECT_NEAR(a[0], 5 * kPi / 6, Math3D::paramRegion);
  EXPECT_NEAR(a[1], kPi / 6, Math3D::paramRegion);
  // Exactly tangent: the double root of the quadratic.
  ASSERT_EQ(
      SegmentCircleParam(MbCartPoint(-1, 1), MbCartPoint(1, 1), MbCartPoint(0, 0), 1.0, kEps, kEps, s, a), 1);
  EXPECT_DOUBLE_EQ(s[0], 0.5);
  EXPECT_DOUBLE_EQ(a[0], kPi / 2);
  EXPECT_EQ(
      SegmentCircleParam(MbCartPoint(-1, 2), MbCartPoint(1, 2), MbCartPoint(0, 0), 1.0, kEps, kEps, s, a), 0);
  // Degenerate input: a zero radius, coinciding points.
  EXPECT_EQ(
      SegmentCircleParam(MbCartPoint(-1, 0), MbCartPoint(1, 0), MbCartPoint(0, 0), 0.0, kEps, kEps, s, a), 0);
  EXPECT_EQ(
      SegmentCircleParam(MbCartPoint(1, 0), MbCartPoint(1, 0), MbCartPoint(0, 0), 1.0, kEps, kEps, s, a), 0);
  // The end parameters snap: a chord from circle point to circle point.
  ASSERT_EQ(
      SegmentCircleParam(MbCartPoint(1, 0), MbCartPoint(0, 1), MbCartPoint(0, 0), 1.0, kEps, kEps, s, a), 2);
  EXPECT_EQ(s[0], 0.0);
  EXPECT_EQ(s[1], 1.0);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_DOUBLE_EQ(a[1], kPi / 2);
}

TEST(SegmentCircleParam, CloseRootsOfANearTangentMergeIntoOneTouch) {
  // The line y = 1 − δ meets the unit circle at angles π/2 ± √(2δ). With δ between half the
  // tolerance and the tolerance the quadratic still has two roots (its double-root rule takes
  // δ ≤ tol / 2), but their mean points agree within the tolerance: one touch.
  const double tol = 100 * kEps, delta = 0.75 * tol;
  double s[2], a[2];
  ASSERT_EQ(SegmentCircleParam(MbCartPoint(-1, 1 - delta), MbCartPoint(1, 1 - delta), MbCartPoint(0, 0), 1.0,
                               tol, tol, s, a),
            1);
  EXPECT_EQ(s[0], s[1]);
  EXPECT_NEAR(s[0], 0.5, Math3D::paramRegion);
  EXPECT_NEAR(a[0], kPi / 2, Math3D::paramRegion);
  // With the default tolerance the same roots stay two.
  EXPECT_EQ(SegmentCircleParam(MbCartPoint(-1, 1 - delta), MbCartPoint(1, 1 - delta), MbCartPoint(0, 0), 1.0,
                               kEps, kEps, s, a),
            2);
}

TEST(SegmentCircleParam, CloseRootsAcrossTheAngleZeroMergeToo) {
  // The vertical line x = 1 − δ touches near the angle 0: roots just above 0 and just below 2π.
  const double tol = 100 * kEps, delta = 0.75 * tol;
  double s[2], a[2];
  ASSERT_EQ(SegmentCircleParam(MbCartPoint(1 - delta, -1), MbCartPoint(1 - delta, 1), MbCartPoint(0, 0), 1.0,
                               tol, tol, s, a),
            1);
  EXPECT_NEAR(s[0], 0.5, Math3D::paramRegion);
  EXPECT_TRUE(a[0] < Math3D::paramRegion || a[0] > Math::PI2 - Math3D::paramRegion) << a[0];
}

TEST(SegmentEllipseParam, ThroughTheCentreHalfATurnApart) {
  const MbEllipse ellipse(3.0, 1.0, MbCartPoint(1, 2), kPi / 6);
  double s[2], a[2];
  const MbCartPoint p1(-2, 0), p2(4, 4); // passes through (1, 2) at s = 0.5
  ASSERT_EQ(SegmentEllipseParam(p1, p2, ellipse, kEps, kEps, s, a), 2);
  const double d = std::fabs(a[0] - a[1]);
  EXPECT_NEAR(d, kPi, Math3D::paramRegion);
  for (int i = 0; i < 2; ++i) {
    MbCartPoint q;
    double t = a[i];
    ellipse.PointOn(t, q);
    const MbCartPoint p = OnSegment(p1, p2, s[i]);
    EXPECT_NEAR(p.DistanceToPoint(q), 0.0, Math3D::metricRegion);
  }
  EXPECT_NEAR(s[0] + s[1], 1.0, Math3D::paramRegion); // symmetric about the centre
  // A tiny semi-axis gives nothing.
  const MbEllipse flat(3.0, 0.1 * kEps, MbCartPoint(0, 0), 0.0);
  EXPECT_EQ(SegmentEllipseParam(MbCartPoint(0, -1), MbCartPoint(0, 1), flat, kEps, kEps, s, a), 0);
}

TEST(SegmentEllipseParam, MirroredEllipseGivesItsOwnParameters) {
  MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.0);
  ellipse.Inverse(); // clockwise
  double s[2], a[2];
  ASSERT_EQ(SegmentEllipseParam(MbCartPoint(0, -3), MbCartPoint(0, 3), ellipse, kEps, kEps, s, a), 2);
  for (int i = 0; i < 2; ++i) {
    MbCartPoint q;
    double t = a[i];
    ellipse.PointOn(t, q);
    EXPECT_NEAR(q.DistanceToPoint(OnSegment(MbCartPoint(0, -3), MbCartPoint(0, 3), s[i])), 0.0,
                Math3D::metricRegion);
  }
}

struct CircleCase {
  const char* name;
  MbCartPoint c1;
  double r1;
  MbCartPoint c2;
  double r2;
  int expected;
};

TEST(CircleCircleParam, CountsAndCodes) {
  const CircleCase cases[] = {
      {"two points", {0, 0}, 1.0, {1, 1}, 1.0, 2},   {"outside touch", {0, 0}, 1.0, {2, 0}, 1.0, 1},
      {"inside touch", {0, 0}, 2.0, {0, 1}, 1.0, 1}, {"apart", {0, 0}, 1.0, {3, 0}, 1.0, 0},
      {"concentric", {0, 0}, 1.0, {0, 0}, 2.0, -1},  {"the same circle", {1, 1}, 1.5, {1, 1}, 1.5, -2},
      {"zero radius", {0, 0}, 0.0, {1, 0}, 1.0, 0},
  };
  for (const CircleCase& c : cases) {
    double p1[2] = {-7, -7}, p2[2] = {-7, -7};
    const int n = CircleCircleParam(c.c1, c.r1, 0.0, false, c.c2, c.r2, 0.0, false, kEps, kEps, p1, p2);
    EXPECT_EQ(n, c.expected) << c.name;
    for (int i = 0; i < n; ++i) {
      const MbCartPoint q1(c.c1.x + c.r1 * std::cos(p1[i]), c.c1.y + c.r1 * std::sin(p1[i]));
      const MbCartPoint q2(c.c2.x + c.r2 * std::cos(p2[i]), c.c2.y + c.r2 * std::sin(p2[i]));
      EXPECT_NEAR(q1.DistanceToPoint(q2), 0.0, Math3D::metricRegion) << c.name;
    }
    if (n <= 0) {
      EXPECT_EQ(p1[0], -7.0) << c.name; // nothing written
    }
  }
}

TEST(CircleCircleParam, StartAngleAndOrientationGiveTheCircleParameters) {
  // Circles with turned and mirrored frames: the solver's parameters are theirs.
  const MbPlacement turned(MbCartPoint(0, 0), 0.7);
  MbPlacement mirrored(MbCartPoint(1.2, 0.4), 2.1);
  mirrored.InvertY();
  const MbCircle c1(turned, 1.0), c2(mirrored, 0.8);
  double p1[2], p2[2];
  ASSERT_EQ(
      CircleCircleParam(c1.GetCentre(), 1.0, 0.7, false, c2.GetCentre(), 0.8, 2.1, true, kEps, kEps, p1, p2),
      2);
  for (int i = 0; i < 2; ++i) {
    MbCartPoint q1, q2;
    c1.PointOn(p1[i], q1);
    c2.PointOn(p2[i], q2);
    EXPECT_NEAR(q1.DistanceToPoint(q2), 0.0, Math3D::metricRegion);
    EXPECT_GE(p1[i], 0.0);
    EXPECT_LT(p1[i], Math::PI2);
  }
}

TEST(IsSpaceSame, OneSidedAlongness) {
  const MbLineSegment inner(MbCartPoint(1, 0), MbCartPoint(2, 0)),
      outer(MbCartPoint(0, 0), MbCartPoint(3, 0));
  EXPECT_TRUE(IsSpaceSame(inner, outer, kEps, kEps));
  EXPECT_FALSE(IsSpaceSame(outer, inner, kEps, kEps)); // the outer's ends lie off the inner
  const MbLineSegment crossing(MbCartPoint(1, -1), MbCartPoint(2, 1));
  EXPECT_FALSE(IsSpaceSame(crossing, outer, kEps, kEps));
  const MbCircle circle(MbCartPoint(0, 0), 2.0), same(MbCartPoint(0, 0), 2.0),
      other(MbCartPoint(0, 0.5), 2.0);
  EXPECT_TRUE(IsSpaceSame(circle, same, kEps, kEps));
  EXPECT_FALSE(IsSpaceSame(circle, other, kEps, kEps));
}

TEST(BegEndCross, OverlappingSegmentsGiveTheEndsOnTheOtherOnce) {
  const MbLineSegment first(MbCartPoint(0, 0), MbCartPoint(2, 0)),
      second(MbCartPoint(1, 0), MbCartPoint(3, 0));
  SArray<double> p1 = testkit::Values({0.5, 42.0}), p2 = testkit::Values({0.0, 42.0}); // held by the caller
  BegEndCross(first, second, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 4u);
  ASSERT_EQ(p2.Count(), 4u);
  // The caller's pairs are kept as they were, and not taken for repeats.
  EXPECT_EQ(p1[0], 0.5);
  EXPECT_EQ(p2[0], 0.0);
  EXPECT_EQ(p1[1], 42.0);
  // The start of the second at 1 (first's parameter 0.5), then the end of the first at 2.
  EXPECT_DOUBLE_EQ(p1[2], 0.5);
  EXPECT_EQ(p2[2], 0.0);
  EXPECT_EQ(p1[3], 1.0);
  EXPECT_DOUBLE_EQ(p2[3], 0.5);
  // With a start index the ends repeat what the caller's own handler found from there.
  SArray<double> q1 = testkit::Values({0.5}), q2 = testkit::Values({0.0});
  BegEndCross(first, second, q1, q2, kEps, kEps, false, 0);
  EXPECT_EQ(q1.Count(), 2u);
}

TEST(BegEndCross, DistanceCheckAndClosedCurves) {
  const MbLineSegment first(MbCartPoint(0, 0), MbCartPoint(2, 0)),
      apart(MbCartPoint(1, 1), MbCartPoint(3, 1));
  SArray<double> p1, p2;
  BegEndCross(first, apart, p1, p2, kEps, kEps, false);
  EXPECT_EQ(p1.Count(), 0u);
  BegEndCross(first, apart, p1, p2, kEps, kEps, true); // feet in the windows, distance not asked
  EXPECT_EQ(p1.Count(), 2u);
  // A closed curve has no ends of its own.
  const MbCircle circle(MbCartPoint(0, 0), 1.0);
  const MbLineSegment chord(MbCartPoint(1, 0), MbCartPoint(0, 1));
  p1.Flush();
  p2.Flush();
  BegEndCross(chord, circle, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 2u);
  EXPECT_EQ(p1[0], 0.0);
  EXPECT_NEAR(p2[0], 0.0, Math3D::paramRegion);
  EXPECT_EQ(p1[1], 1.0);
  EXPECT_NEAR(p2[1], kPi / 2, Math3D::paramRegion);
}

TEST(FilterTouchPoints, TouchAtAVertexRemovedUnlessAsked) {
  // The polyline touches y = 0 at its vertex (1, 0) from above; it crosses the segment y = 1.5.
  const MbPolyline poly = testkit::MakePolyline({{0, 1}, {1, 0}, {2, 1}, {2.5, 2}}, false);
  const MbLineSegment base(MbCartPoint(-1, 0), MbCartPoint(3, 0));
  for (bool touchInclude : {false, true}) {
    SArray<double> pp = testkit::Values({99.0, 1.0}), ps = testkit::Values({99.0, 0.5});
    FilterTouchPoints(poly, base, pp, ps, kEps, kEps, touchInclude, 1);
    ASSERT_EQ(pp.Count(), touchInclude ? 2u : 1u);
    EXPECT_EQ(pp[0], 99.0); // before the start index: never examined
    EXPECT_EQ(ps[0], 99.0);
  }
  // A crossing at a vertex stays.
  const MbLineSegment across(MbCartPoint(0, 0.5), MbCartPoint(3, 0.5));
  const MbPolyline zig = testkit::MakePolyline({{0, 0}, {1, 0.5}, {2, 1}, {3, 1.5}}, false);
  SArray<double> pp = testkit::Values({1.0}), ps = testkit::Values({1.0 / 3});
  FilterTouchPoints(zig, across, pp, ps, kEps, kEps, false, 0);
  EXPECT_EQ(pp.Count(), 1u);
}

} // namespace
