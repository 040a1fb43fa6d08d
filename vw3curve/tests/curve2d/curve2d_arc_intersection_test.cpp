// The ellipse and arc cells of the intersection table: closed forms for circular pairs (touches,
// coincident circles, points outside an arc), the generic handler for true ellipses with the
// coincidence test before it, and that the pairs the caller held stay.
#include "vw3curve/curve2d/curve2d_arc_intersection.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/tests/curve2d/intersection_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const double kEps = Math3D::metricEpsilon;
const double kPi = Math::PI;

struct Result {
  SArray<double> p1, p2;
  unsigned Count() const { return p1.Count(); }
};

Result Call(IntersectionHandler h, const MbCurve2D& c1, const MbCurve2D& c2, bool touchInclude) {
  Result r;
  h(c1, c2, r.p1, r.p2, kEps, kEps, touchInclude);
  EXPECT_EQ(r.p1.Count(), r.p2.Count());
  return r;
}

void ExpectCommon(const MbCurve2D& c1, const MbCurve2D& c2, const Result& r, const std::string& what) {
  for (unsigned i = 0; i < r.Count(); ++i) {
    MbCartPoint a, b;
    c1._PointOn(r.p1[i], a);
    c2._PointOn(r.p2[i], b);
    EXPECT_LT(a.DistanceToPoint(b), Math3D::metricRegion) << what << " pair " << i;
  }
}

TEST(IntersectEllipseEllipse, FourCrossingsAndTwoTouches) {
  const MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.0);
  // A circle given as a circular ellipse of radius 1.5 crosses it four times.
  const MbEllipse round(1.5, 1.5, MbCartPoint(0, 0), 0.0);
  for (bool touch : {false, true}) {
    const Result r = Call(IntersectEllipseEllipse, ellipse, round, touch);
    truth::ExpectDenseCrossings(ellipse, round, r.p1, r.p2, "four crossings");
    EXPECT_EQ(r.Count(), 4u);
  }
  // The unit circle touches it at (0, ±1): two touches, reported only with touchInclude.
  const MbEllipse unit(1.0, 1.0, MbCartPoint(0, 0), 0.0);
  EXPECT_EQ(Call(IntersectEllipseEllipse, ellipse, unit, false).Count(), 0u);
  const Result t = Call(IntersectEllipseEllipse, ellipse, unit, true);
  ASSERT_EQ(t.Count(), 2u);
  ExpectCommon(ellipse, unit, t, "touches");
  for (unsigned i = 0; i < 2; ++i) {
    MbCartPoint p;
    ellipse._PointOn(t.p1[i], p);
    EXPECT_NEAR(std::fabs(p.y), 1.0, Math3D::metricRegion);
  }
}

TEST(IntersectEllipseEllipse, CircularEllipsesInClosedForm) {
  // Semi-axes differing by less than Math3D::paramRegion: the circle of the mean radius, its
  // parameter measured from its turned first axis.
  const double a = 1.0 + 0.25 * Math3D::paramRegion;
  const MbEllipse e1(a, 1.0, MbCartPoint(0, 0), 0.7), e2(1.0, a, MbCartPoint(1, 0), -0.4);
  for (bool touch : {false, true}) {
    const Result r = Call(IntersectEllipseEllipse, e1, e2, touch);
    ASSERT_EQ(r.Count(), 2u);
    ExpectCommon(e1, e2, r, "circular ellipses");
  }
  // One and the same circle: nothing, whatever touchInclude says.
  for (bool touch : {false, true}) EXPECT_EQ(Call(IntersectEllipseEllipse, e1, e1, touch).Count(), 0u);
  // Identical true ellipses are an overlap, not crossings: closed curves have no ends to report.
  const MbEllipse flat(2.0, 1.0, MbCartPoint(0, 0), 0.3);
  for (bool touch : {false, true}) EXPECT_EQ(Call(IntersectEllipseEllipse, flat, flat, touch).Count(), 0u);
}

TEST(IntersectEllipseArcEllipseArc, PiecesOfOneEllipseGiveTheirEndsWithTouchInclude) {
  const MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.3);
  const MbEllipseArc a(ellipse, 0.0, 2.0, 1), b(ellipse, 1.0, 3.0, 1);
  EXPECT_EQ(Call(IntersectEllipseArcEllipseArc, a, b, false).Count(), 0u);
  const Result r = Call(IntersectEllipseArcEllipseArc, a, b, true);
  ASSERT_EQ(r.Count(), 2u);
  ExpectCommon(a, b, r, "overlap ends");
  // The same with the whole ellipse against a piece.
  EXPECT_EQ(Call(IntersectEllipseEllipseArc, ellipse, b, false).Count(), 0u);
  const Result w = Call(IntersectEllipseEllipseArc, ellipse, b, true);
  EXPECT_EQ(w.Count(), 2u);
  ExpectCommon(ellipse, b, w, "piece on the ellipse");
}

TEST(IntersectArcArc, ArcsOfOneCircleGiveTheEndsOnEachOther) {
  const MbArc a(MbCartPoint(0, 0), 1.0, 0.0, 2.0, 1), b(MbCartPoint(0, 0), 1.0, 1.0, 3.0, 1);
  for (bool touch : {false, true}) {
    const Result r = Call(IntersectArcArc, a, b, touch);
    ASSERT_EQ(r.Count(), 2u) << touch;
    ExpectCommon(a, b, r, "one circle");
    // b's start on a, a's end on b.
    EXPECT_NEAR(r.p1[0], 1.0, Math3D::paramRegion);
    EXPECT_NEAR(r.p2[0], b.GetTMin(), Math3D::paramRegion);
    EXPECT_NEAR(r.p1[1], a.GetTMax(), Math3D::paramRegion);
  }
}

TEST(IntersectArcArc, CrossingOutsideAnArcDropped) {
  // The circles cross at (0.5, ±0.866); the second arc holds only the upper point.
  const MbArc a(MbCartPoint(0, 0), 1.0, 0.0, 2.0 * kPi - 0.1, 1);
  const MbArc upper(MbCartPoint(1, 0), 1.0, 0.5 * kPi, kPi, 1);
  for (bool touch : {false, true}) {
    const Result r = Call(IntersectArcArc, a, upper, touch);
    ASSERT_EQ(r.Count(), 1u);
    ExpectCommon(a, upper, r, "upper");
    EXPECT_NEAR(r.p1[0], kPi / 3.0, Math3D::paramRegion);
  }
  // An arc meeting the other's circle only outside that arc: nothing, though its own parameter
  // lies inside.
  const MbArc lower(MbCartPoint(1, 0), 1.0, 1.1 * kPi, 1.9 * kPi, 1);
  const MbArc top(MbCartPoint(0, 0), 1.0, 0.2, 2.0, 1);
  for (bool touch : {false, true}) EXPECT_EQ(Call(IntersectArcArc, top, lower, touch).Count(), 0u);
}

TEST(IntersectArcArc, ExternalTouchAtAnEndOrWithTouchInclude) {
  // The circles touch at (1, 0).
  const MbArc a(MbCartPoint(0, 0), 1.0, -1.0, 1.0, 1), b(MbCartPoint(2, 0), 1.0, 2.0, 4.0, 1);
  EXPECT_EQ(Call(IntersectArcArc, a, b, false).Count(), 0u);
  EXPECT_EQ(Call(IntersectArcArc, a, b, true).Count(), 1u);
  // The touch at the end of an arc counts without touchInclude.
  const MbArc endsThere(MbCartPoint(2, 0), 1.0, kPi, 4.0, 1);
  const Result r = Call(IntersectArcArc, a, endsThere, false);
  ASSERT_EQ(r.Count(), 1u);
  EXPECT_NEAR(r.p2[0], endsThere.GetTMin(), Math3D::paramRegion);
}

TEST(IntersectConicPairs, RandomPairsAgreeWithDenseCrossings) {
  truth::RandomCurves rnd(3417);
  for (int k = 0; k < 25; ++k) {
    const truth::Held a1(rnd.Arc()), a2(rnd.Arc());
    const MbEllipse e1(rnd.Uniform(0.5, 3.0), rnd.Uniform(0.3, 2.0), rnd.Point(), rnd.Uniform(0, 3));
    const MbEllipse e2(rnd.Uniform(0.5, 3.0), rnd.Uniform(0.3, 2.0), rnd.Point(), rnd.Uniform(0, 3));
    const MbEllipseArc ea(e2, rnd.Uniform(0, 3), rnd.Uniform(3.5, 6), 1);
    const MbEllipseArc eb(e1, rnd.Uniform(0, 3), rnd.Uniform(3.5, 6), 1);
    const std::string n = std::to_string(k);
    for (bool touch : {false, true}) {
      Result r = Call(IntersectArcArc, *a1, *a2, touch);
      truth::ExpectDenseCrossings(*a1, *a2, r.p1, r.p2, "arcs " + n);
      r = Call(IntersectEllipseEllipse, e1, e2, touch);
      truth::ExpectDenseCrossings(e1, e2, r.p1, r.p2, "ellipses " + n);
      r = Call(IntersectEllipseArc, e1, *a1, touch);
      truth::ExpectDenseCrossings(e1, *a1, r.p1, r.p2, "ellipse arc " + n);
      r = Call(IntersectEllipseEllipseArc, e1, ea, touch);
      truth::ExpectDenseCrossings(e1, ea, r.p1, r.p2, "ellipse elliptic arc " + n);
      r = Call(IntersectArcEllipseArc, *a2, ea, touch);
      truth::ExpectDenseCrossings(*a2, ea, r.p1, r.p2, "arc elliptic arc " + n);
      r = Call(IntersectEllipseArcEllipseArc, eb, ea, touch);
      truth::ExpectDenseCrossings(eb, ea, r.p1, r.p2, "elliptic arcs " + n);
    }
  }
}

TEST(IntersectConicPairs, HeldPairsStay) {
  const MbArc a(MbCartPoint(0, 0), 1.0, 0.0, 2.0, 1), b(MbCartPoint(0, 0), 1.0, 1.0, 3.0, 1);
  const MbArc c(MbCartPoint(1, 0), 1.0, 0.5 * kPi, 1.5 * kPi, 1);
  const MbEllipse e(2.0, 1.0, MbCartPoint(0, 0), 0.2);
  const MbEllipseArc ea(e, -1.0, 4.0, 1), eb(e, 1.0, 5.0, 1);
  struct Case {
    const char* name;
    IntersectionHandler h;
    const MbCurve2D& c1;
    const MbCurve2D& c2;
  };
  const Case cases[] = {
      {"arcs of one circle", IntersectArcArc, a, b},
      {"crossing arcs", IntersectArcArc, a, c},
      {"ellipse arc", IntersectEllipseArc, e, c},
      {"arc elliptic arc", IntersectArcEllipseArc, c, ea},
      {"elliptic arcs", IntersectEllipseArcEllipseArc, ea, eb},
  };
  for (const Case& k : cases) {
    for (bool touch : {false, true}) {
      const std::string what = std::string(k.name) + (touch ? " (touchInclude)" : "");
      const Result fresh = Call(k.h, k.c1, k.c2, touch);
      if (fresh.Count() == 0) continue;
      SArray<double> p1 = testkit::Values({fresh.p1[0]}), p2 = testkit::Values({fresh.p2[0]});
      k.h(k.c1, k.c2, p1, p2, kEps, kEps, touch);
      ASSERT_EQ(p1.Count(), fresh.Count() + 1) << what;
      EXPECT_EQ(p1[0], fresh.p1[0]) << what;
      EXPECT_EQ(p2[0], fresh.p2[0]) << what;
      for (unsigned i = 0; i < fresh.Count(); ++i) {
        EXPECT_EQ(p1[i + 1], fresh.p1[i]) << what;
        EXPECT_EQ(p2[i + 1], fresh.p2[i]) << what;
      }
    }
  }
}

} // namespace
