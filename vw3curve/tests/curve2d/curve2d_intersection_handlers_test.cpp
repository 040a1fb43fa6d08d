// The handlers of the intersection table (basis, line and segment rows) and the generic handler:
// their edge cases, and that none of them touches the pairs the caller's arrays held.
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/parabola2d.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_basis_intersection.h"
#include "vw3curve/curve2d/curve2d_generic_intersection.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/curve2d/curve2d_line_intersection.h"
#include "vw3curve/curve2d/curve2d_segment_intersection.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/tests/curve2d/intersection_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const double kEps = Math3D::metricEpsilon;
const double kPi = Math::PI;

using truth::Held;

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

// Every pair is a common point of the two curves.
void ExpectCommon(const MbCurve2D& c1, const MbCurve2D& c2, const Result& r, const char* what) {
  for (unsigned i = 0; i < r.Count(); ++i) {
    MbCartPoint a, b;
    c1._PointOn(r.p1[i], a);
    c2._PointOn(r.p2[i], b);
    EXPECT_LT(a.DistanceToPoint(b), Math3D::metricRegion) << what << " pair " << i;
  }
}

TEST(IntersectLineLine, ParallelLinesGiveNothing) {
  const MbLine a(MbCartPoint(0, 0), MbCartPoint(1, 1)), b(MbCartPoint(0, 1), MbCartPoint(1, 2)),
      same(MbCartPoint(2, 2), MbCartPoint(3, 3));
  for (bool touch : {false, true}) {
    EXPECT_EQ(Call(IntersectLineLine, a, b, touch).Count(), 0u);
    EXPECT_EQ(Call(IntersectLineLine, a, same, touch).Count(), 0u);
  }
  const MbLine c(MbCartPoint(4, 0), MbCartPoint(4, 1));
  const Result r = Call(IntersectLineLine, a, c, false);
  ASSERT_EQ(r.Count(), 1u);
  EXPECT_DOUBLE_EQ(r.p1[0], 4 * std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(r.p2[0], 4.0);
}

TEST(IntersectLineSegment, ParallelEndsOnlyWithTouchInclude) {
  const MbLine line(MbCartPoint(0, 0), MbCartPoint(1, 0));
  const MbLineSegment on(MbCartPoint(3, 0), MbCartPoint(1, 0)), off(MbCartPoint(3, 1), MbCartPoint(1, 1));
  EXPECT_EQ(Call(IntersectLineSegment, line, on, false).Count(), 0u);
  const Result r = Call(IntersectLineSegment, line, on, true);
  ASSERT_EQ(r.Count(), 2u);
  EXPECT_DOUBLE_EQ(r.p1[0], 3.0); // the start end first
  EXPECT_EQ(r.p2[0], 0.0);
  EXPECT_DOUBLE_EQ(r.p1[1], 1.0);
  EXPECT_EQ(r.p2[1], 1.0);
  EXPECT_EQ(Call(IntersectLineSegment, line, off, true).Count(), 0u);
}

TEST(IntersectLineSegment, CrossingJustBeyondAnEndSnaps) {
  const MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(1, 0));
  const double region = GetTRegion(seg, kEps, kEps);
  struct Case {
    double x;    // where the vertical line crosses the segment's line
    int count;   // pairs
    double snap; // the segment parameter, exactly
  };
  const Case cases[] = {
      {1 + 0.5 * region, 1, 1.0},
      {-0.5 * region, 1, 0.0},
      {1 + 2 * region, 0, 0.0},
      {-2 * region, 0, 0.0},
  };
  for (const Case& c : cases) {
    const MbLine line(MbCartPoint(c.x, -1), MbCartPoint(c.x, 1));
    const Result r = Call(IntersectLineSegment, line, seg, false);
    ASSERT_EQ(r.Count(), unsigned(c.count)) << c.x;
    if (c.count == 0) continue;
    EXPECT_EQ(r.p2[0], c.snap) << c.x;
    EXPECT_DOUBLE_EQ(r.p1[0], 1.0) << c.x;
  }
}

TEST(IntersectLineArc, TouchesInsideAtAnEndAndOutside) {
  const MbLine top(MbCartPoint(-2, 1), MbCartPoint(2, 1)); // touches the unit circle at π/2
  const MbArc upper(MbCartPoint(0, 0), 1.0, 0.0, kPi, 1), fromTop(MbCartPoint(0, 0), 1.0, kPi / 2, kPi, 1),
      lower(MbCartPoint(0, 0), 1.0, kPi, 2 * kPi, 1);
  EXPECT_EQ(Call(IntersectLineArc, top, upper, false).Count(), 0u);
  Result r = Call(IntersectLineArc, top, upper, true);
  ASSERT_EQ(r.Count(), 1u);
  EXPECT_NEAR(r.p2[0], kPi / 2, Math3D::paramRegion);
  for (bool touch : {false, true}) {
    r = Call(IntersectLineArc, top, fromTop, touch);
    ASSERT_EQ(r.Count(), 1u) << touch;
    EXPECT_EQ(r.p2[0], 0.0); // the arc's start, snapped
    EXPECT_EQ(Call(IntersectLineArc, top, lower, touch).Count(), 0u);
  }
}

TEST(IntersectLineArc, TurnedAndMirroredCirclesGiveTheArcsOwnParameters) {
  MbCircle turned(MbPlacement(MbCartPoint(1, 1), 1.1), 2.0);
  MbCircle mirrored(MbPlacement(MbCartPoint(1, 1), 0.4), 2.0);
  mirrored.Inverse();
  const MbLine line(MbCartPoint(-4, 0.5), MbCartPoint(4, 1.5));
  for (const MbCircle* c : {&turned, &mirrored}) {
    const MbArc arc(*c, 0.3, 5.5, 1);
    const Result r = Call(IntersectLineArc, line, arc, false);
    EXPECT_GE(r.Count(), 1u);
    ExpectCommon(line, arc, r, "arc on a turned circle");
    truth::ExpectDenseCrossings(line, -20, 20, arc, arc.GetTMin(), arc.GetTMax(), r.p1, r.p2, "turned arc");
    const MbLineSegment seg(MbCartPoint(-4, 0.5), MbCartPoint(4, 1.5));
    const Result s = Call(IntersectSegmentArc, seg, arc, false);
    EXPECT_EQ(s.Count(), r.Count());
    ExpectCommon(seg, arc, s, "segment and arc on a turned circle");
  }
}

TEST(IntersectLineEllipse, SecantAndTouch) {
  const MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.0);
  const MbLine secant(MbCartPoint(0, -3), MbCartPoint(0.5, 3)),
      tangent(MbCartPoint(-3, 1), MbCartPoint(3, 1));
  const Result r = Call(IntersectLineEllipse, secant, ellipse, false);
  EXPECT_EQ(r.Count(), 2u);
  ExpectCommon(secant, ellipse, r, "secant");
  EXPECT_EQ(Call(IntersectLineEllipse, tangent, ellipse, false).Count(), 0u);
  const Result t = Call(IntersectLineEllipse, tangent, ellipse, true);
  ASSERT_EQ(t.Count(), 1u);
  EXPECT_NEAR(t.p2[0], kPi / 2, Math3D::paramRegion);
  // The elliptic arc keeps only what lies on it.
  const MbEllipseArc right(ellipse, -kPi / 2, kPi / 2, 1);
  const MbLine across(MbCartPoint(1, -3), MbCartPoint(1, 3));
  const Result a = Call(IntersectLineEllipseArc, across, right, false);
  ASSERT_EQ(a.Count(), 2u);
  ExpectCommon(across, right, a, "elliptic arc");
  const MbLine left(MbCartPoint(-1, -3), MbCartPoint(-1, 3));
  EXPECT_EQ(Call(IntersectLineEllipseArc, left, right, false).Count(), 0u);
}

TEST(IntersectLineCurve, ThroughTheStartOfAClosedCurveAndTangent) {
  const MbCircle circle(MbCartPoint(0, 0), 1.0); // row 9: the line walks it
  const MbLine through(MbCartPoint(1, 0), MbCartPoint(0, 1));
  Result r = Call(IntersectLineCurve, through, circle, false);
  ASSERT_EQ(r.Count(), 2u);
  EXPECT_EQ(r.p2[0], 0.0); // the start, found against the point one step before it
  EXPECT_NEAR(r.p2[1], kPi / 2, Math3D::paramRegion);
  // A tangent line converges and is kept, whatever touchInclude says.
  const MbLine tangent(MbCartPoint(-2, -1), MbCartPoint(2, -1));
  for (bool touch : {false, true}) {
    r = Call(IntersectLineCurve, tangent, circle, touch);
    ASSERT_EQ(r.Count(), 1u) << touch;
    EXPECT_NEAR(r.p2[0], 1.5 * kPi, std::sqrt(Math3D::paramRegion));
  }
}

TEST(IntersectLineCurve, PolylinePiecesCrossedOnceEach) {
  // One sample per vertex: both crossings of the hump are found, the one at a vertex once.
  const MbPolyline hump = testkit::MakePolyline({{0, 0}, {1, 2}, {2, 0}, {3, 2}}, false);
  const MbLine line(MbCartPoint(-1, 0.5), MbCartPoint(4, 0.5));
  const Result r = Call(IntersectLineCurve, line, hump, false);
  ASSERT_EQ(r.Count(), 3u);
  EXPECT_DOUBLE_EQ(r.p2[0], 0.25);
  EXPECT_DOUBLE_EQ(r.p2[1], 1.75);
  EXPECT_DOUBLE_EQ(r.p2[2], 2.25);
  const MbLine atVertex(MbCartPoint(-1, 2), MbCartPoint(1, 2));
  const Result v = Call(IntersectLineCurve, atVertex, hump, false);
  ASSERT_EQ(v.Count(), 2u); // the vertices (1, 2) and (3, 2)
  EXPECT_DOUBLE_EQ(v.p2[0], 1.0);
  EXPECT_DOUBLE_EQ(v.p2[1], 3.0);
}

TEST(IntersectTrimmedCurve, BasisCrossingOutsideThePieceDroppedEarlierPairsKept) {
  // The segment crosses the circle twice; the piece holds only the crossing at (1, 0)... of the
  // right half, so the one at (−1, 0) is dropped after mapping.
  MbCircle* circle = new MbCircle(MbCartPoint(0, 0), 1.0);
  const MbTrimmedCurve right(*circle, -kPi / 2, kPi / 2, 1);
  const MbLineSegment seg(MbCartPoint(-2, 0), MbCartPoint(2, 0));
  SArray<double> p1 = testkit::Values({-5.0, kPi / 2}), p2 = testkit::Values({-5.0, 0.75});
  IntersectTrimmedCurve(right, seg, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 3u);
  EXPECT_EQ(p1[0], -5.0);
  EXPECT_EQ(p1[1], kPi / 2);
  EXPECT_EQ(p2[1], 0.75);
  EXPECT_NEAR(p1[2], kPi / 2, Math3D::paramRegion); // the own parameter of (1, 0)
  EXPECT_NEAR(p2[2], 0.75, Math3D::paramRegion);
}

TEST(IntersectReparamCurve, ChainsOfBasesMapBackToTheOwnParameter) {
  // A reparametrised trimmed circle: the dispatch unwraps both levels and maps each back.
  MbCircle* circle = new MbCircle(MbCartPoint(0, 0), 1.0);
  MbTrimmedCurve* piece = new MbTrimmedCurve(*circle, 0.0, kPi, 1);
  const MbReparamCurve reparam(*piece, 10.0, 12.0);
  const MbLineSegment seg(MbCartPoint(-2, 0.5), MbCartPoint(2, 0.5));
  SArray<double> p1 = testkit::Values({1.0}), p2 = testkit::Values({1.0});
  CurveCurveIntersection(reparam, seg, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 3u);
  EXPECT_EQ(p1[0], 1.0);
  Result r;
  for (unsigned i = 1; i < 3; ++i) {
    EXPECT_GE(p1[i], 10.0);
    EXPECT_LE(p1[i], 12.0);
    r.p1.Add(p1[i]);
    r.p2.Add(p2[i]);
  }
  ExpectCommon(reparam, seg, r, "reparametrised piece");
  // Both curves reparametrised.
  MbLineSegment* base = new MbLineSegment(MbCartPoint(-2, 0.5), MbCartPoint(2, 0.5));
  const MbReparamCurve second(*base, -1.0, 1.0);
  const Result rr = Call(IntersectReparamReparam, reparam, second, false);
  ASSERT_EQ(rr.Count(), 2u);
  ExpectCommon(reparam, second, rr, "two reparametrised curves");
}

TEST(IntersectTrimmedTrimmed, PiecesOfOneBasisGiveTheEndsOnEachOther) {
  MbLineSegment* basis = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0));
  const MbTrimmedCurve first(*basis, 0.2, 0.6, 1), second(*basis, 0.4, 0.8, 1);
  SArray<double> p1 = testkit::Values({0.2}), p2 = testkit::Values({0.0}); // held: equal to a result
  IntersectTrimmedTrimmed(first, second, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 3u);
  EXPECT_EQ(p1[0], 0.2); // held, kept, not taken for a repeat
  // second's start lies on first at 0.2; first's end on second at 0.2.
  EXPECT_NEAR(p1[1], 0.2, Math3D::paramRegion);
  EXPECT_NEAR(p2[1], 0.0, Math3D::paramRegion);
  EXPECT_NEAR(p1[2], 0.4, Math3D::paramRegion);
  EXPECT_NEAR(p2[2], 0.2, Math3D::paramRegion);
}

TEST(IntersectSegmentSegment, CrossingWindowsAndWidening) {
  const MbLineSegment a(MbCartPoint(0, 0), MbCartPoint(2, 0));
  const double region = GetTRegion(a, kEps, kEps);
  const MbLineSegment inside(MbCartPoint(1, -1), MbCartPoint(1, 1));
  Result r = Call(IntersectSegmentSegment, a, inside, false);
  ASSERT_EQ(r.Count(), 1u);
  EXPECT_DOUBLE_EQ(r.p1[0], 0.5);
  EXPECT_DOUBLE_EQ(r.p2[0], 0.5);
  // Just beyond an end of a, within its region: snapped to exactly 1 or 0.
  for (double x : {2 * (1 + 0.5 * region), -2 * 0.5 * region}) {
    const MbLineSegment nearEnd(MbCartPoint(x, -1), MbCartPoint(x, 1));
    r = Call(IntersectSegmentSegment, a, nearEnd, false);
    ASSERT_EQ(r.Count(), 1u) << x;
    EXPECT_EQ(r.p1[0], x > 1 ? 1.0 : 0.0);
    EXPECT_DOUBLE_EQ(r.p2[0], 0.5);
  }
  // Fifty regions beyond: only the widened window of touchInclude takes it.
  const double far = 2 * (1 + 50 * region);
  const MbLineSegment beyond(MbCartPoint(far, -1), MbCartPoint(far, 1));
  EXPECT_EQ(Call(IntersectSegmentSegment, a, beyond, false).Count(), 0u);
  EXPECT_EQ(Call(IntersectSegmentSegment, a, beyond, true).Count(), 1u);
}

TEST(IntersectSegmentSegment, CollinearOverlapGivesEachEndOnceAndHeldPairsStay) {
  const MbLineSegment a(MbCartPoint(0, 0), MbCartPoint(2, 0)), b(MbCartPoint(1, 0), MbCartPoint(3, 0));
  for (bool touch : {false, true}) {
    const Result r = Call(IntersectSegmentSegment, a, b, touch);
    ASSERT_EQ(r.Count(), 2u) << touch;
    EXPECT_DOUBLE_EQ(r.p1[0], 0.5); // b's start on a
    EXPECT_EQ(r.p2[0], 0.0);
    EXPECT_EQ(r.p1[1], 1.0); // a's end on b
    EXPECT_DOUBLE_EQ(r.p2[1], 0.5);
  }
  // Identical segments: four ends, two points.
  EXPECT_EQ(Call(IntersectSegmentSegment, a, a, false).Count(), 2u);
  // The sweep runs over this call's pairs only: an earlier pair of the caller that repeats a
  // parameter of another stays, and so do the new pairs.
  SArray<double> p1 = testkit::Values({0.5, 0.5}), p2 = testkit::Values({0.9, 0.0});
  IntersectSegmentSegment(a, b, p1, p2, kEps, kEps, false);
  ASSERT_EQ(p1.Count(), 4u);
  EXPECT_EQ(p1[0], 0.5);
  EXPECT_EQ(p2[0], 0.9);
  EXPECT_EQ(p1[1], 0.5);
  EXPECT_EQ(p2[1], 0.0);
  EXPECT_DOUBLE_EQ(p1[2], 0.5);
  EXPECT_EQ(p1[3], 1.0);
  // Parallel at a distance: nothing.
  const MbLineSegment apart(MbCartPoint(0, 1), MbCartPoint(2, 1));
  for (bool touch : {false, true}) EXPECT_EQ(Call(IntersectSegmentSegment, a, apart, touch).Count(), 0u);
}

TEST(IntersectSegmentPolyline, PiecesAlongTheSegment) {
  const MbPolyline poly = testkit::MakePolyline({{0, 0}, {1, 0}, {2, 0}, {3, 1}}, false);
  const MbLineSegment seg(MbCartPoint(-1, 0), MbCartPoint(2.5, 0));
  Result r = Call(IntersectSegmentPolyline, seg, poly, false);
  ASSERT_EQ(r.Count(), 1u); // only the polyline's first vertex
  EXPECT_EQ(r.p2[0], 0.0);
  EXPECT_DOUBLE_EQ(r.p1[0], 1 / 3.5);
  r = Call(IntersectSegmentPolyline, seg, poly, true);
  ASSERT_EQ(r.Count(), 3u); // every vertex on the segment
  EXPECT_EQ(r.p2[0], 0.0);
  EXPECT_EQ(r.p2[1], 1.0);
  EXPECT_EQ(r.p2[2], 2.0);
  ExpectCommon(seg, poly, r, "vertices on the segment");
}

TEST(IntersectSegmentPolyline, CrossingAtAVertexOnceAndTheExtensionSnap) {
  const MbPolyline bent = testkit::MakePolyline({{0, 0}, {1, 1}, {2, 2.5}}, false);
  const MbLineSegment seg(MbCartPoint(0, 2), MbCartPoint(2, 0));
  Result r = Call(IntersectSegmentPolyline, seg, bent, false);
  ASSERT_EQ(r.Count(), 1u);
  EXPECT_EQ(r.p2[0], 1.0);
  EXPECT_EQ(r.p1[0], 0.5);
  // A short first piece and a long second one: the crossing with the first piece's line lies a
  // little before the polyline's start, where the start vertex is on the segment within the widened
  // tolerance. With touchInclude it is moved onto the start.
  const MbPolyline hooked = testkit::MakePolyline({{0, 0}, {0.1, 0.1}, {10.1, 0.1}}, false);
  const double before = 2e-5; // local parameter before the start, within Math3D::paramNear
  ASSERT_LT(before, Math3D::paramNear);
  const double x = -before * 0.1;
  const MbLineSegment across(MbCartPoint(x, -1), MbCartPoint(x, 1));
  EXPECT_EQ(Call(IntersectSegmentPolyline, across, hooked, false).Count(), 0u);
  r = Call(IntersectSegmentPolyline, across, hooked, true);
  ASSERT_EQ(r.Count(), 1u);
  EXPECT_EQ(r.p2[0], 0.0);
}

TEST(IntersectSegmentArc, TouchInsideOnlyWithTouchIncludeAtAnEndAlways) {
  const MbArc upper(MbCartPoint(0, 0), 1.0, 0.0, kPi, 1), fromTop(MbCartPoint(0, 0), 1.0, kPi / 2, kPi, 1);
  const MbLineSegment top(MbCartPoint(-2, 1), MbCartPoint(2, 1)),
      endingOnTop(MbCartPoint(-2, 1), MbCartPoint(0, 1));
  EXPECT_EQ(Call(IntersectSegmentArc, top, upper, false).Count(), 0u);
  EXPECT_EQ(Call(IntersectSegmentArc, top, upper, true).Count(), 1u);
  EXPECT_EQ(Call(IntersectSegmentArc, top, fromTop, false).Count(), 1u);       // the arc's end
  EXPECT_EQ(Call(IntersectSegmentArc, endingOnTop, upper, false).Count(), 1u); // the segment's end
  // The ellipse handler: a touch only at the segment's end.
  const MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.0);
  EXPECT_EQ(Call(IntersectSegmentEllipse, top, ellipse, false).Count(), 0u);
  EXPECT_EQ(Call(IntersectSegmentEllipse, top, ellipse, true).Count(), 1u);
  EXPECT_EQ(Call(IntersectSegmentEllipse, endingOnTop, ellipse, false).Count(), 1u);
  const MbEllipseArc half(ellipse, 0.0, kPi, 1);
  const MbLineSegment chord(MbCartPoint(-3, 0.5), MbCartPoint(3, 0.5));
  const Result r = Call(IntersectSegmentEllipseArc, chord, half, false);
  EXPECT_EQ(r.Count(), 2u);
  ExpectCommon(chord, half, r, "segment and elliptic arc");
}

TEST(IntersectSegmentCurve, TangentDroppedUnlessTouchIncludeCrossingKept) {
  const TestParabola2D parabola(1.0, -1.0, 1.0); // y = t²
  const MbLineSegment tangent(MbCartPoint(-1, 0), MbCartPoint(1, 0)),
      chord(MbCartPoint(-2, 0.25), MbCartPoint(2, 0.25));
  EXPECT_EQ(Call(IntersectSegmentCurve, tangent, parabola, false).Count(), 0u);
  const Result t = Call(IntersectSegmentCurve, tangent, parabola, true);
  ASSERT_EQ(t.Count(), 1u);
  EXPECT_NEAR(t.p2[0], 0.0, std::sqrt(Math3D::paramRegion));
  const Result c = Call(IntersectSegmentCurve, chord, parabola, false);
  ASSERT_EQ(c.Count(), 2u);
  EXPECT_NEAR(c.p2[0], -0.5, Math3D::paramRegion);
  EXPECT_NEAR(c.p2[1], 0.5, Math3D::paramRegion);
  // A degenerate segment gives nothing.
  const MbLineSegment point(MbCartPoint(0.5, 0.25), MbCartPoint(0.5, 0.25));
  EXPECT_EQ(Call(IntersectSegmentCurve, point, parabola, true).Count(), 0u);
}

// A touch where a sample of the walk has its tangent parallel to the segment (no prediction
// exists there) is refined from the sample itself: the segments touching the unit circle's NURBS at
// its four extreme points. An interior touch is kept only with touchInclude; the one at (1, 0) is at
// the ends of the (open) NURBS and always kept.
TEST(IntersectSegmentCurve, TouchAtASampleRefinedFromTheSample) {
  const MbCircle circle(MbCartPoint(0, 0), 1.0);
  MbNurbs nurbs;
  ASSERT_TRUE(circle.Nurbs(nurbs, false));
  struct Case {
    MbLineSegment segment;
    MbCartPoint touch;
    bool atEnd;
  };
  ASSERT_FALSE(nurbs.IsClosed());
  const Case cases[] = {
      {MbLineSegment(MbCartPoint(1, -1), MbCartPoint(1, 1)), MbCartPoint(1, 0), true},
      {MbLineSegment(MbCartPoint(-1, 1), MbCartPoint(1, 1)), MbCartPoint(0, 1), false},
      {MbLineSegment(MbCartPoint(-1, -1), MbCartPoint(-1, 1)), MbCartPoint(-1, 0), false},
      {MbLineSegment(MbCartPoint(1, -1), MbCartPoint(-1, -1)), MbCartPoint(0, -1), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "touch at (" << k.touch.x << ", " << k.touch.y << ")");
    for (bool dispatched : {false, true}) {
      Result r;
      if (dispatched)
        CurveCurveIntersection(k.segment, nurbs, r.p1, r.p2, kEps, kEps, true);
      else
        r = Call(IntersectSegmentCurve, k.segment, nurbs, true);
      ASSERT_EQ(r.Count(), 1u) << dispatched;
      MbCartPoint a, b;
      k.segment._PointOn(r.p1[0], a);
      nurbs._PointOn(r.p2[0], b);
      EXPECT_NEAR(a.DistanceToPoint(k.touch), 0.0, Math3D::metricRegion);
      EXPECT_NEAR(b.DistanceToPoint(k.touch), 0.0, Math3D::metricRegion);
    }
    EXPECT_EQ(Call(IntersectSegmentCurve, k.segment, nurbs, false).Count(), k.atEnd ? 1u : 0u);
  }
}

TEST(GenericCurveIntersection, CirclesCrossingAndTouching) {
  const MbCircle a(MbCartPoint(0, 0), 1.0), b(MbCartPoint(1, 0.5), 1.0), touching(MbCartPoint(2, 0), 1.0);
  const Result r = Call(GenericCurveIntersection, a, b, false);
  EXPECT_EQ(r.Count(), 2u);
  ExpectCommon(a, b, r, "crossing circles");
  EXPECT_EQ(Call(GenericCurveIntersection, a, touching, false).Count(), 0u);
  const Result t = Call(GenericCurveIntersection, a, touching, true);
  ASSERT_EQ(t.Count(), 1u);
  EXPECT_NEAR(t.p1[0], 0.0, std::sqrt(Math3D::paramRegion));
}

TEST(GenericCurveIntersection, TouchAtAnOpenEndAndCrossingAtTheEnd) {
  // The circle about (0, −1) touches y = t² at the origin.
  const MbCircle below(MbCartPoint(0, -1), 1.0);
  const TestParabola2D endTouch(1.0, 0.0, 1.0), insideTouch(1.0, -1.0, 1.0);
  const Result r = Call(GenericCurveIntersection, below, endTouch, false);
  ASSERT_EQ(r.Count(), 1u);
  EXPECT_NEAR(r.p2[0], 0.0, std::sqrt(Math3D::paramRegion));
  EXPECT_EQ(Call(GenericCurveIntersection, below, insideTouch, false).Count(), 0u);
  // A crossing exactly at the end of curve2, found from the last sample before it.
  const MbCircle atEnd(MbCartPoint(2, 1), 1.0);
  const Result e = Call(GenericCurveIntersection, atEnd, insideTouch, false);
  ASSERT_EQ(e.Count(), 1u);
  EXPECT_EQ(e.p2[0], 1.0);
  EXPECT_NEAR(e.p1[0], kPi, Math3D::paramRegion);
}

TEST(GenericCurveIntersection, CoincidentCurvesKeepOnlyTheEndsAndHeldPairs) {
  const TestParabola2D a(1.0, 0.0, 1.5), b(1.0, 0.5, 1.0); // b lies along a
  SArray<double> p1 = testkit::Values({0.75, 3.0}), p2 = testkit::Values({0.75, 3.0});
  GenericCurveIntersection(a, b, p1, p2, kEps, kEps, true);
  ASSERT_EQ(p1.Count(), 4u);
  EXPECT_EQ(p1[0], 0.75); // the caller's pairs survive the emptying
  EXPECT_EQ(p1[1], 3.0);
  EXPECT_NEAR(p1[2], 0.5, Math3D::paramRegion); // b's start on a
  EXPECT_NEAR(p2[2], 0.5, Math3D::paramRegion);
  EXPECT_NEAR(p1[3], 1.0, Math3D::paramRegion); // b's end on a
  EXPECT_NEAR(p2[3], 1.0, Math3D::paramRegion);
  // Two equal circles in different frames give nothing, whatever touchInclude says.
  const MbCircle c(MbCartPoint(0, 0), 1.0), d(MbPlacement(MbCartPoint(0, 0), 1.0), 1.0);
  for (bool touch : {false, true}) EXPECT_EQ(Call(GenericCurveIntersection, c, d, touch).Count(), 0u);
}

// Every handler, given arrays that already hold pairs (among them the very pairs it will find),
// appends exactly what it appends to empty arrays and leaves the held pairs as they were.
TEST(IntersectionHandlers, HeldPairsStayAndDoNotChangeTheResult) {
  const MbLine line(MbCartPoint(-3, 0.1), MbCartPoint(3, 0.9));
  const MbLine steep(MbCartPoint(0, -2), MbCartPoint(0.1, 2));
  const MbLineSegment seg(MbCartPoint(-3, 0.2), MbCartPoint(3, 0.5)),
      across(MbCartPoint(-1, 0.5), MbCartPoint(0.7, 0));
  const MbLineSegment collinear(MbCartPoint(-1, 0.3), MbCartPoint(5, 0.6));
  const MbPolyline poly = testkit::MakePolyline({{-2, -1}, {-1, 1}, {0, -1}, {1, 1}, {2, -1}}, false);
  const MbEllipse ellipse(2.0, 1.0, MbCartPoint(0, 0), 0.2);
  const MbArc arc(MbCartPoint(0, 0), 1.0, -1.0, 4.0, 1);
  const MbEllipseArc earc(ellipse, -1.0, 4.0, 1);
  const MbCircle circle(MbCartPoint(0.3, 0), 1.2);
  const MbNurbs nurbs(4, testkit::Points({{-2, -1}, {-1, 2}, {0, -2}, {1, 2}, {2, -1}}), false);
  MbCircle* basis = new MbCircle(MbCartPoint(0, 0.1), 1.5);
  const MbTrimmedCurve trimmed(*basis, 0.5, 5.5, 1), trimmed2(*basis, 3.0, 7.0, 1);
  const MbReparamCurve reparam(*basis, 2.0, 9.0);
  MbLineSegment* straight = new MbLineSegment(MbCartPoint(-3, 0.2), MbCartPoint(3, 0.5));
  const MbTrimmedCurve onSegment(*straight, 0.1, 0.9, 1); // its basis handler meets the sweep of two segments
  MbContour contour;
  contour.AddSegment(new MbLineSegment(MbCartPoint(-2, -2), MbCartPoint(2, 2)));
  contour.AddSegment(new MbLineSegment(MbCartPoint(2, 2), MbCartPoint(2, -2)));
  contour.Calculate();
  struct Case {
    const char* name;
    IntersectionHandler h;
    const MbCurve2D& c1;
    const MbCurve2D& c2;
  };
  const Case cases[] = {
      {"line line", IntersectLineLine, line, steep},
      {"line segment", IntersectLineSegment, line, seg},
      {"line polyline", IntersectLineCurve, line, poly},
      {"line nurbs", IntersectLineCurve, line, nurbs},
      {"line ellipse", IntersectLineEllipse, line, ellipse},
      {"line arc", IntersectLineArc, line, arc},
      {"line elliptic arc", IntersectLineEllipseArc, line, earc},
      {"segment segment", IntersectSegmentSegment, seg, across},
      {"segment segment collinear", IntersectSegmentSegment, seg, collinear},
      {"segment polyline", IntersectSegmentPolyline, seg, poly},
      {"segment ellipse", IntersectSegmentEllipse, seg, ellipse},
      {"segment arc", IntersectSegmentArc, seg, arc},
      {"segment elliptic arc", IntersectSegmentEllipseArc, seg, earc},
      {"segment nurbs", IntersectSegmentCurve, seg, nurbs},
      {"trimmed trimmed", IntersectTrimmedTrimmed, trimmed, trimmed2},
      {"trimmed nurbs", IntersectTrimmedCurve, trimmed, nurbs},
      {"trimmed segment collinear", IntersectTrimmedCurve, onSegment, collinear},
      {"reparam reparam", IntersectReparamReparam, reparam, reparam},
      {"reparam segment", IntersectReparamCurve, reparam, seg},
      {"circle nurbs", GenericCurveIntersection, circle, nurbs},
      {"contour nurbs", IntersectCurvesByKind, contour, nurbs},
      {"contour contour", IntersectCurvesByKind, contour, contour},
  };
  for (const Case& c : cases) {
    for (bool touch : {false, true}) {
      const std::string what = std::string(c.name) + (touch ? " (touchInclude)" : "");
      const Result fresh = Call(c.h, c.c1, c.c2, touch);
      SArray<double> p1, p2;
      for (unsigned i = 0; i < fresh.Count(); ++i) {
        p1.Add(fresh.p1[i]);
        p2.Add(fresh.p2[i]);
      }
      p1.Add(fresh.Count() > 0 ? fresh.p1[0] : 0.0); // repeats a result's first parameter
      p2.Add(-100.0);
      const SArray<double> held1 = p1, held2 = p2;
      c.h(c.c1, c.c2, p1, p2, kEps, kEps, touch);
      ASSERT_EQ(p1.Count(), held1.Count() + fresh.Count()) << what;
      ASSERT_EQ(p2.Count(), p1.Count()) << what;
      for (unsigned i = 0; i < held1.Count(); ++i) {
        EXPECT_EQ(p1[i], held1[i]) << what;
        EXPECT_EQ(p2[i], held2[i]) << what;
      }
      for (unsigned i = 0; i < fresh.Count(); ++i) {
        EXPECT_EQ(p1[held1.Count() + i], fresh.p1[i]) << what;
        EXPECT_EQ(p2[held1.Count() + i], fresh.p2[i]) << what;
      }
      if (c.h != IntersectReparamReparam) {
        EXPECT_GT(fresh.Count(), 0u) << what;
      }
    }
  }
}

} // namespace
