// The polyline row of the intersection table: shared vertices, identical and overlapping
// polylines, the conic and arc pieces, any other curve, the box test on long polylines, and that
// the pairs the caller held stay.
#include "vw3curve/curve2d/curve2d_polyline_intersection.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/tests/curve2d/intersection_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const double kEps = Math3D::metricEpsilon;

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

TEST(IntersectPolylinePolyline, SharedVertexGivesOnePair) {
  const MbPolyline a = testkit::MakePolyline({{-1, -1}, {0, 0}, {1, 1}}, false);
  const MbPolyline b = testkit::MakePolyline({{-1, 1}, {0, 0}, {1, -1}}, false);
  for (bool touch : {false, true}) {
    const Result r = Call(IntersectPolylinePolyline, a, b, touch);
    ASSERT_EQ(r.Count(), 1u) << touch;
    EXPECT_NEAR(r.p1[0], 1.0, Math3D::paramRegion);
    EXPECT_NEAR(r.p2[0], 1.0, Math3D::paramRegion);
  }
}

TEST(IntersectPolylinePolyline, IdenticalPolylinesGiveTheirEndsOnlyWithTouchInclude) {
  const MbPolyline a = testkit::MakePolyline({{0, 0}, {1, 1}, {2, 0}, {3, 1}}, false);
  EXPECT_EQ(Call(IntersectPolylinePolyline, a, a, false).Count(), 0u);
  const Result r = Call(IntersectPolylinePolyline, a, a, true);
  ASSERT_EQ(r.Count(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_NEAR(r.p1[i], r.p2[i], Math3D::paramRegion);
    EXPECT_TRUE(std::fabs(r.p1[i]) < Math3D::paramRegion || std::fabs(r.p1[i] - 3.0) < Math3D::paramRegion)
        << r.p1[i];
  }
}

TEST(IntersectPolylinePolyline, CollinearOverlapGivesBothEndsOfTheStretch) {
  // The pieces overlap on [1, 2] of the x axis: the end of the first polyline and the start of the
  // second are both reported, with and without touchInclude.
  const MbPolyline a = testkit::MakePolyline({{0, 0}, {2, 0}}, false);
  const MbPolyline b = testkit::MakePolyline({{1, 0}, {3, 0}, {3, 2}}, false);
  for (bool touch : {false, true}) {
    const Result r = Call(IntersectPolylinePolyline, a, b, touch);
    ASSERT_EQ(r.Count(), 2u) << touch;
    EXPECT_NEAR(r.p1[0], 1.0, Math3D::paramRegion);
    EXPECT_NEAR(r.p2[0], 0.5, Math3D::paramRegion);
    EXPECT_NEAR(r.p1[1], 0.5, Math3D::paramRegion);
    EXPECT_NEAR(r.p2[1], 0.0, Math3D::paramRegion);
  }
  // An overlap between inner vertices of both is a touch: its ends only with touchInclude.
  const MbPolyline c = testkit::MakePolyline({{0, -1}, {0, 0}, {2, 0}, {2, -1}}, false);
  const MbPolyline d = testkit::MakePolyline({{1, 1}, {1, 0}, {3, 0}, {3, 1}}, false);
  EXPECT_EQ(Call(IntersectPolylinePolyline, c, d, false).Count(), 0u);
  const Result r = Call(IntersectPolylinePolyline, c, d, true);
  ASSERT_EQ(r.Count(), 2u);
  ExpectCommon(c, d, r, "inner overlap");
}

TEST(IntersectPolylinePolyline, CrossingAwayFromAVertexNearTheOtherCurveStays) {
  // b crosses a's first piece at (0.7, 0), away from a's vertex (1, 0), and ends 0.004 from that
  // vertex after crossing a's second piece: two crossings, neither a touch at the vertex.
  const MbPolyline a = testkit::MakePolyline({{0, 0}, {1, 0}, {1, -1}}, false);
  const MbPolyline b = testkit::MakePolyline({{0.7, 1}, {0.7, -1}, {1.004, 0}}, false);
  for (bool touch : {false, true}) {
    const Result r = Call(IntersectPolylinePolyline, a, b, touch);
    EXPECT_EQ(r.Count(), 2u) << touch;
    truth::ExpectDenseCrossings(a, b, r.p1, r.p2, "near vertex", 2520);
  }
}

TEST(IntersectPolylinePolyline, FirstVertexOnAPieceSnapsWithTouchInclude) {
  // The first piece ends a hair short of the other polyline's piece.
  const double gap = 0.5 * Math3D::paramNear;
  const MbPolyline a = testkit::MakePolyline({{0, gap}, {0, 1}, {1, 2}}, false);
  const MbPolyline b = testkit::MakePolyline({{-1, 0}, {1, 0}}, false);
  EXPECT_EQ(Call(IntersectPolylinePolyline, a, b, false).Count(), 0u);
  // Without the snap the extension's crossing lies below −W1; with it the vertex is reported, but
  // only when the other curve passes the vertex within the tolerances.
  const MbPolyline close = testkit::MakePolyline({{0, 1e-9}, {0, 1}, {1, 2}}, false);
  const Result r = Call(IntersectPolylinePolyline, close, b, true);
  ASSERT_EQ(r.Count(), 1u);
  EXPECT_EQ(r.p1[0], 0.0);
  EXPECT_NEAR(r.p2[0], 0.5, Math3D::paramRegion);
}

TEST(IntersectPolylinePolyline, HeldPairsStay) {
  const MbPolyline a = testkit::MakePolyline({{-1, -1}, {0, 0}, {1, 1}}, false);
  const MbPolyline b = testkit::MakePolyline({{-1, 1}, {0, 0}, {1, -1}}, false);
  // The caller's earlier pair repeats the crossing's parameters on both curves.
  SArray<double> p1 = testkit::Values({1.0}), p2 = testkit::Values({1.0});
  IntersectPolylinePolyline(a, b, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 2u);
  EXPECT_EQ(p1[0], 1.0);
  EXPECT_EQ(p2[0], 1.0);
  EXPECT_NEAR(p1[1], 1.0, Math3D::paramRegion);
}

TEST(IntersectPolylinePolyline, RandomPairsAgreeWithDenseCrossings) {
  // The vertices are samples of the dense chains, so the chains are the polylines themselves and two
  // crossings close to one vertex stay apart.
  const int samples = 2520;
  truth::RandomCurves rnd(34);
  for (int k = 0; k < 30; ++k) {
    const truth::Held a(rnd.Polyline(6 + k % 5)), b(rnd.Polyline(5 + k % 4));
    for (bool touch : {false, true}) {
      const Result r = Call(IntersectPolylinePolyline, *a, *b, touch);
      truth::ExpectDenseCrossings(*a, *b, r.p1, r.p2, "random polylines " + std::to_string(k), samples);
    }
  }
}

TEST(IntersectPolylinePolyline, LongPolylinesWhoseBoxesBarelyMeet) {
  // Two 10,000-piece zigzags side by side whose ends overlap in one place: the box test keeps the
  // work near the overlap, and the crossings are those of the overlap.
  SArray<MbCartPoint> pa, pb;
  const int n = 10000;
  for (int i = 0; i <= n; ++i) {
    pa.Add(MbCartPoint(-double(n) + i, (i % 2) * 1.0));
    pb.Add(MbCartPoint(-0.5 + i, (i % 2) * 1.0 + 0.25));
  }
  const MbPolyline a(pa, false), b(pb, false);
  const Result r = Call(IntersectPolylinePolyline, a, b, false);
  ExpectCommon(a, b, r, "long polylines");
  // Only the last piece of a (x in [-1, 0]) and the first of b (x in [-0.5, 0.5]) are near.
  truth::ExpectDenseCrossings(a, n - 2, n, b, 0, 2, r.p1, r.p2, "long polylines", 2000);
}

TEST(IntersectPolylineConic, EllipseTouchInsideAPieceOnlyWithTouchInclude) {
  const MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.0);
  const MbPolyline touching = testkit::MakePolyline({{-3, 1}, {3, 1}, {3, 3}}, false);
  EXPECT_EQ(Call(IntersectPolylineEllipse, touching, ellipse, false).Count(), 0u);
  const Result r = Call(IntersectPolylineEllipse, touching, ellipse, true);
  ASSERT_EQ(r.Count(), 1u);
  EXPECT_NEAR(r.p1[0], 0.5, Math3D::paramNear);
  EXPECT_NEAR(r.p2[0], 0.5 * Math::PI, Math3D::paramNear);
  // A touch at the ellipse's parameter 0 is a touch too: the seam of a closed curve is no end.
  const MbPolyline atSeam = testkit::MakePolyline({{2, -2}, {2, 2}}, false);
  EXPECT_EQ(Call(IntersectPolylineEllipse, atSeam, ellipse, false).Count(), 0u);
  EXPECT_EQ(Call(IntersectPolylineEllipse, atSeam, ellipse, true).Count(), 1u);
  // A secant through two pieces: in through the first, out through the second.
  const MbPolyline secant = testkit::MakePolyline({{-3, 0}, {0, -0.5}, {3, 0}}, false);
  const Result s = Call(IntersectPolylineEllipse, secant, ellipse, false);
  EXPECT_EQ(s.Count(), 2u);
  ExpectCommon(secant, ellipse, s, "secant");
}

TEST(IntersectPolylineConic, CrossingOutsideTheArcDropped) {
  // The arc is the upper half of the unit circle; the polyline crosses the lower half only.
  const MbArc upper(MbCartPoint(0, 0), 1.0, 0.0, Math::PI, 1);
  const MbPolyline below = testkit::MakePolyline({{-2, -0.5}, {2, -0.5}}, false);
  EXPECT_EQ(Call(IntersectPolylineArc, below, upper, true).Count(), 0u);
  const MbPolyline above = testkit::MakePolyline({{-2, 0.5}, {0, 0.5}, {2, 0.5}}, false);
  const Result r = Call(IntersectPolylineArc, above, upper, false);
  ASSERT_EQ(r.Count(), 2u);
  ExpectCommon(above, upper, r, "above");
  // The arc's own parameter: the arc starting at angle 1 reports angle − 1.
  const MbArc turned(MbCartPoint(0, 0), 1.0, 1.0, 1.0 + Math::PI, 1);
  const MbPolyline vertical = testkit::MakePolyline({{0, -2}, {0, 2}}, false);
  const Result v = Call(IntersectPolylineArc, vertical, turned, false);
  ASSERT_EQ(v.Count(), 1u);
  EXPECT_NEAR(v.p2[0], 0.5 * Math::PI - 1.0, Math3D::paramNear);
}

TEST(IntersectPolylineConic, RandomPairsAgreeWithDenseCrossings) {
  const int samples = 2520; // the polyline's vertices are samples, as for two polylines
  truth::RandomCurves rnd(341);
  for (int k = 0; k < 20; ++k) {
    const truth::Held poly(rnd.Polyline(7));
    const truth::Held arc(rnd.Arc());
    const MbEllipse ellipse(rnd.Uniform(0.5, 3.0), rnd.Uniform(0.3, 2.0), rnd.Point(), rnd.Uniform(0, 3));
    const MbEllipseArc earc(ellipse, rnd.Uniform(0, 3), rnd.Uniform(3.5, 6), 1);
    const MbNurbs* nurbs = rnd.Nurbs();
    const truth::Held heldNurbs(const_cast<MbNurbs*>(nurbs));
    const std::string n = std::to_string(k);
    for (bool touch : {false, true}) {
      Result r = Call(IntersectPolylineArc, *poly, *arc, touch);
      truth::ExpectDenseCrossings(*poly, *arc, r.p1, r.p2, "arc " + n, samples);
      r = Call(IntersectPolylineEllipse, *poly, ellipse, touch);
      truth::ExpectDenseCrossings(*poly, ellipse, r.p1, r.p2, "ellipse " + n, samples);
      r = Call(IntersectPolylineEllipseArc, *poly, earc, touch);
      truth::ExpectDenseCrossings(*poly, earc, r.p1, r.p2, "elliptic arc " + n, samples);
      r = Call(IntersectPolylineCurve, *poly, *nurbs, touch);
      truth::ExpectDenseCrossings(*poly, *nurbs, r.p1, r.p2, "nurbs " + n, samples);
    }
  }
}

TEST(IntersectPolylineCurve, CrossingsOfACircleAndHeldPairsStay) {
  const MbCircle circle(MbCartPoint(0, 0), 1.0);
  const MbPolyline across = testkit::MakePolyline({{-2, 0.5}, {2, 0.5}, {2, -2}}, false);
  const Result fresh = Call(IntersectPolylineCurve, across, circle, false);
  ASSERT_EQ(fresh.Count(), 2u);
  ExpectCommon(across, circle, fresh, "across");
  SArray<double> p1 = testkit::Values({fresh.p1[0]}), p2 = testkit::Values({fresh.p2[1]});
  IntersectPolylineCurve(across, circle, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 3u);
  EXPECT_EQ(p1[0], fresh.p1[0]);
  EXPECT_EQ(p2[0], fresh.p2[1]);
  EXPECT_EQ(p1[1], fresh.p1[0]);
  EXPECT_EQ(p1[2], fresh.p1[1]);
}

TEST(IntersectPolylineCurve, CrossingNearTheEndOfASplineFromTheSampleBefore) {
  const MbNurbs spline(4, testkit::Points({{0, -1}, {1, 1}, {2, -1}, {3, 1}}), false);
  MbCartPoint end;
  spline._PointOn(spline.GetTMax() - 1e-3, end);
  const MbPolyline across = testkit::MakePolyline({{end.x, -2}, {end.x, 2}}, false);
  for (bool touch : {false, true}) {
    const Result r = Call(IntersectPolylineCurve, across, spline, touch);
    ASSERT_EQ(r.Count(), 1u) << touch;
    EXPECT_NEAR(r.p2[0], spline.GetTMax() - 1e-3, Math3D::paramNear);
    ExpectCommon(across, spline, r, "near the end");
  }
}

TEST(CurveCurveIntersection, PolylineAndConicRowsInTheCallersOrder) {
  truth::RandomCurves rnd(3499);
  for (int k = 0; k < 10; ++k) {
    const truth::Held poly(rnd.Polyline(6)), arc(rnd.Arc());
    const MbEllipse ellipse(rnd.Uniform(0.5, 3.0), rnd.Uniform(0.3, 2.0), rnd.Point(), rnd.Uniform(0, 3));
    const MbEllipseArc earc(ellipse, 0.5, 4.0, 1);
    const std::string n = std::to_string(k);
    struct Pair {
      const char* name;
      const MbCurve2D& c1;
      const MbCurve2D& c2;
    };
    const Pair pairs[] = {{"ellipse polyline", ellipse, *poly},
                          {"arc polyline", *arc, *poly},
                          {"elliptic arc arc", earc, *arc},
                          {"arc ellipse", *arc, ellipse}};
    for (const Pair& p : pairs) {
      SArray<double> p1, p2;
      CurveCurveIntersection(p.c1, p.c2, p1, p2, kEps, kEps, false);
      truth::ExpectDenseCrossings(p.c1, p.c2, p1, p2, std::string(p.name) + " " + n, 2520);
    }
  }
}

} // namespace
