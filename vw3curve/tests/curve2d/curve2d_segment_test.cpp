/*
 * Checks the functions that cut a piece out of a 2D curve between two parameters, build curves
 * from point lists, and measure a curve against a directed line. A test builds a small source
 * curve, takes ownership of the returned pointer, and compares the piece's ends, samples or length
 * with values worked out from the source. The kind of the result is checked too, since it depends
 * on the source and on the parameters. A null result is the expected answer where no piece can be
 * made.
 */
#include "vw3curve/curve2d/curve2d_segment.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using testkit::MakePolyline;
using testkit::Points;
using testkit::Values;

using testkit::ExpectPoint;

namespace {

const double kEps = Math::LengthEps * 1000;
const double kPi = Math::PI;

MbCartPoint At(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c._PointOn(t, p);
  return p;
}

// Closeness is judged between neighbours in sorted order, not against the value kept: 0.112 is
// 0.012 from 0.1, more than tol, but only 0.006 from 0.106, so it is dropped as well.
TEST(SortArray, SortsAndCollapsesChains) {
  const double tol = 0.01;
  SArray<double> a = Values({0.3, 0.1 + 1.2 * tol, 0.5, 0.1, 0.1 + 0.6 * tol, 0.3});
  SortArray(a, tol);
  ASSERT_EQ(a.Count(), 3u);
  EXPECT_EQ(a[0], 0.1); // the chain 0.1, 0.106, 0.112 collapses onto its first value
  EXPECT_EQ(a[1], 0.3);
  EXPECT_EQ(a[2], 0.5);
}

// On a closed curve equal parameters mean a full turn, not an empty piece. The turn has its own
// parameter starting at 0, so its point at s is the circle's point at 1 + s or 1 - s, depending on
// the sense.
TEST(CreateCurveSegment, FullTurnsOfACircle) {
  MbCircle circle(MbCartPoint(1, 2), 3.0);
  for (int sense : {1, -1}) {
    std::unique_ptr<MbCurve2D> turn(CreateCurveSegment(circle, 1.0, 1.0, sense));
    ASSERT_EQ(turn->IsA(), mt_Ellipse) << sense;
    EXPECT_EQ(turn->GetRadius(), 3.0);
    for (double s : {0.0, 0.5, 2.0, 4.0}) ExpectPoint(At(*turn, s), At(circle, 1.0 + sense * s), kEps);
  }
  // A forward turn that starts at parameter 0 is the circle itself, so the kind stays a circle
  // instead of becoming an ellipse.
  std::unique_ptr<MbCurve2D> whole(CreateCurveSegment(circle, 0.0, 0.0, 1));
  EXPECT_EQ(whole->IsA(), mt_Circle);
  std::unique_ptr<MbCurve2D> arc(CreateCurveSegment(circle, 0.5, 2.0, -1));
  ASSERT_EQ(arc->IsA(), mt_Arc);
  ExpectPoint(arc->GetLimitPoint(1), At(circle, 0.5), kEps);
  ExpectPoint(arc->GetLimitPoint(2), At(circle, 2.0), kEps);
  // Going against the circle from 0.5 to 2.0 takes the long way round, 2 pi - 1.5 = 4.78. The end
  // points are the same for the short arc, so only the range tells them apart.
  EXPECT_NEAR(arc->GetTMax() - arc->GetTMin(), Math::PI2 - 1.5, kEps);
}

TEST(CreateCurveSegment, OpenCurvesOrderAndWhole) {
  MbPolyline open = MakePolyline({{0, 0}, {1, 0}, {1, 1}, {2, 1}}, false);
  // An open curve has no full turn to offer, so equal parameters give null.
  EXPECT_EQ(CreateCurveSegment(open, 1.5, 1.5, 1), nullptr);
  // On an open curve the order of the two parameters does not matter; the sense alone sets the
  // direction. Both calls run from (0.5, 0) to (1.5, 1).
  std::unique_ptr<MbCurve2D> a(CreateCurveSegment(open, 0.5, 2.5, 1)),
      b(CreateCurveSegment(open, 2.5, 0.5, 1));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_LT(testkit::MaxDistance(*a, *b, a->GetTMin(), a->GetTMax()), kEps);
  ExpectPoint(a->GetLimitPoint(1), MbCartPoint(0.5, 0), kEps);
  ExpectPoint(a->GetLimitPoint(2), MbCartPoint(1.5, 1), kEps);
  std::unique_ptr<MbCurve2D> back(CreateCurveSegment(open, 0.0, 3.0, -1));
  ExpectPoint(back->GetLimitPoint(1), MbCartPoint(2, 1), kEps);
  ExpectPoint(back->GetLimitPoint(2), MbCartPoint(0, 0), kEps);
  MbCircle circle(MbCartPoint(0, 0), 1.0);
  std::unique_ptr<MbCurve2D> inverse(CreateCurveSegment(circle, 0.0, Math::PI2, -1));
  ExpectPoint(At(*inverse, 0.5), At(circle, -0.5), kEps);
}

TEST(CreateCurveSegment, SeamPieceOfAClosedPolyline) {
  MbPolyline square = MakePolyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
  // The range is [0, 4] with one unit for each side, so the piece runs from the middle of the last
  // side through the seam to the middle of the first. The seam vertex must appear once, which
  // gives three points.
  std::unique_ptr<MbCurve2D> piece(CreateCurveSegment(square, 3.5, 0.5, 1));
  ASSERT_EQ(piece->IsA(), mt_Polyline);
  const auto& poly = static_cast<const MbPolyline&>(*piece);
  ASSERT_EQ(poly.pointList.Count(), 3u);
  EXPECT_FALSE(poly.closed);
  ExpectPoint(poly.pointList[0], MbCartPoint(0, 0.5), kEps);
  ExpectPoint(poly.pointList[1], MbCartPoint(0, 0), kEps);
  ExpectPoint(poly.pointList[2], MbCartPoint(0.5, 0), kEps);
  std::unique_ptr<MbCurve2D> back(CreateCurveSegment(square, 0.5, 3.5, -1));
  const auto& rev = static_cast<const MbPolyline&>(*back);
  ASSERT_EQ(rev.pointList.Count(), 3u);
  ExpectPoint(rev.pointList[0], MbCartPoint(0.5, 0), kEps);
  ExpectPoint(rev.pointList[2], MbCartPoint(0, 0.5), kEps);
}

TEST(CreateCurveSegment, OpenNurbsBeyondItsStartOutlivesTheSource) {
  // Allocated on the heap so that it can be deleted while the pieces are still in use. The
  // expected ends and the tangent are computed before that.
  auto* nurbs = new MbNurbs(4, Points({{0, 0}, {1, 2}, {3, 2}, {4, 0}}), false);
  double tmin = nurbs->GetTMin(), tmax = nurbs->GetTMax();
  MbCartPoint start = At(*nurbs, tmin), end = At(*nurbs, tmax);
  MbVector tangent;
  nurbs->_FirstDer(tmin, tangent);
  std::unique_ptr<MbCurve2D> forward(CreateCurveSegment(*nurbs, tmin - 0.5, tmax, 1));
  std::unique_ptr<MbCurve2D> backward(CreateCurveSegment(*nurbs, tmin - 0.5, tmax, -1));
  delete nurbs;
  ASSERT_EQ(forward->IsA(), mt_OffsetExtendedCurve);
  ASSERT_EQ(backward->IsA(), mt_OffsetExtendedCurve);
  // The offset kind serves here only for its extension: with distance 0 the piece follows the
  // curve and runs straight on along the start tangent for the 0.5 before tmin.
  EXPECT_EQ(static_cast<MbOffsetExtendedCurve&>(*forward).GetDistance(), 0.0);
  ExpectPoint(forward->GetLimitPoint(1), start - tangent * 0.5, kEps);
  ExpectPoint(forward->GetLimitPoint(2), end, kEps);
  ExpectPoint(backward->GetLimitPoint(1), end, kEps);
  ExpectPoint(backward->GetLimitPoint(2), start - tangent * 0.5, kEps);
}

TEST(CreateCurveSegment, ContourPieces) {
  auto square = std::make_unique<MbContour>();
  MbCartPoint p[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) square->AddSegment(new MbLineSegment(p[i], p[(i + 1) % 4]));
  square->SetClosed(true);
  // The length tells apart pieces with the same ends: from 0.7 to 0.3 forward is 0.3 + 3 + 0.3 =
  // 3.6, whereas the direct way back would be 0.4.
  struct Case {
    double t1, t2;
    int sense;
    MbCartPoint from, to;
    double length;
  } cases[] = {
      {3.5, 0.5, 1, {0, 0.5}, {0.5, 0}, 1.0},  // across the seam
      {0.5, 2.5, 1, {0.5, 0}, {0.5, 1}, 2.0},  // forward
      {2.5, 0.5, -1, {0.5, 1}, {0.5, 0}, 2.0}, // against
      {0.7, 0.3, 1, {0.7, 0}, {0.3, 0}, 3.6},  // round the whole contour within one segment
      {1.0, 3.0, 1, {1, 0}, {0, 1}, 2.0},      // on the joints
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t1 << " " << c.t2 << " " << c.sense);
    std::unique_ptr<MbCurve2D> piece(CreateCurveSegment(*square, c.t1, c.t2, c.sense));
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->IsA(), mt_Contour);
    ExpectPoint(piece->GetLimitPoint(1), c.from, kEps);
    ExpectPoint(piece->GetLimitPoint(2), c.to, kEps);
    EXPECT_NEAR(piece->CalculateMetricLength(), c.length, kEps) << c.t1 << " " << c.t2;
  }
  EXPECT_EQ(CreateCurveSegment(MbContour(), 0.0, 1.0, 1), nullptr);
}

// A piece of a reparametrised curve over a reparametrised basis (as SetBasisCurve makes it): one
// reparametrised curve over the basis's piece; the reparametrised piece in between goes
// (LeakSanitizer watches).
TEST(CreateCurveSegment, AReparametrisedCurveOverAReparametrisedBasis) {
  MbReparamCurve curve(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0)), 0.0, 10.0);
  ASSERT_TRUE(curve.SetBasisCurve(
      *new MbReparamCurve(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0)), 0, 5)));
  // The range 0 to 10 now lies over the basis's 0 to 5, so own parameter 2 is basis parameter 1
  // and the point (2, 0).
  curve.Init(0.0, 10.0);
  std::unique_ptr<MbCurve2D> piece(CreateCurveSegment(curve, 2.0, 6.0, 1));
  ASSERT_NE(piece, nullptr);
  ASSERT_EQ(piece->IsA(), mt_ReparamCurve);
  EXPECT_NE(piece->GetBasisCurve().IsA(), mt_ReparamCurve);
  // A count of 1 shows that the piece is the sole holder of its basis.
  EXPECT_EQ(piece->GetBasisCurve().GetUseCount(), 1);
  ExpectPoint(piece->GetLimitPoint(1), At(curve, 2.0), kEps);
  ExpectPoint(piece->GetLimitPoint(2), At(curve, 6.0), kEps);
}

TEST(CreateSmoothSegment, PolylinePiecesBecomeSplines) {
  MbPolyline open = MakePolyline({{0, 0}, {1, 0}, {1, 1}, {2, 1}}, false);
  std::unique_ptr<MbCurve2D> smooth(CreateSmoothSegment(open, 0.0, 2.0, 1));
  ASSERT_NE(smooth, nullptr);
  EXPECT_EQ(smooth->IsA(), mt_CubicSpline);
  ExpectPoint(smooth->GetLimitPoint(1), MbCartPoint(0, 0), kEps);
  ExpectPoint(smooth->GetLimitPoint(2), MbCartPoint(1, 1), kEps);
  // A piece within a single straight segment comes back as a line segment, neither wrapped in a
  // contour nor turned into a spline. Its end is 0.75 * 2 = 1.5.
  MbContour one;
  one.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0)));
  std::unique_ptr<MbCurve2D> only(CreateSmoothSegment(one, 0.25, 0.75, 1));
  ASSERT_EQ(only->IsA(), mt_LineSegment);
  ExpectPoint(only->GetLimitPoint(2), MbCartPoint(1.5, 0), kEps);
}

// At a vertex the result is exactly r; halfway along a side it is larger. A circle has no vertices
// and gives r.
TEST(GetDistanceEpsilon, GrowsBetweenVertices) {
  const double r = Math3D::paramRegion;
  MbPolyline poly = MakePolyline({{0, 0}, {1, 0}, {1, 1}}, false);
  EXPECT_EQ(GetDistanceEpsilon(poly, 1.0), r);
  EXPECT_NEAR(GetDistanceEpsilon(poly, 0.5), 0.00125 + 0.5 * r, 1e-15);
  EXPECT_EQ(GetDistanceEpsilon(MbCircle(), 0.3), r);
}

TEST(CreatePolyCurve, ClosesAndBuildsKinds) {
  SArray<MbCartPoint> points = Points({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  std::unique_ptr<MbCurve2D> poly(CreatePolyCurve(points, mt_Polyline));
  ASSERT_EQ(poly->IsA(), mt_Polyline);
  EXPECT_TRUE(poly->IsClosed());
  // The call edits the caller's array: the last point repeats the first, so it is removed and the
  // curve is marked closed instead.
  EXPECT_EQ(points.Count(), 3u);
  SArray<MbCartPoint> one = Points({{0, 0}});
  EXPECT_EQ(CreatePolyCurve(one, mt_Polyline), nullptr);
  SArray<MbCartPoint> two = Points({{0, 0}, {3, 4}});
  std::unique_ptr<MbCurve2D> seg(CreatePolyCurve(two, mt_LineSegment));
  EXPECT_EQ(seg->IsA(), mt_LineSegment);
  // Three points are too few for the NURBS asked for here, so a polyline is returned rather than
  // null.
  SArray<MbCartPoint> few = Points({{0, 0}, {1, 1}, {2, 0}});
  std::unique_ptr<MbCurve2D> fallback(CreatePolyCurve(few, mt_Nurbs));
  EXPECT_EQ(fallback->IsA(), mt_Polyline);
  SArray<MbCartPoint> repeats = Points({{0, 0}, {1, 0}, {1, 0}, {2, 1}});
  std::unique_ptr<MbCurve2D> spline(CreatePolyCurve(repeats, mt_CubicSpline));
  ASSERT_EQ(spline->IsA(), mt_CubicSpline);
  EXPECT_EQ(repeats.Count(), 3u);
  // The repeated point is dropped first, and the spline's parameter then grows by chord length: 1
  // + sqrt(2).
  EXPECT_NEAR(spline->GetTMax(), 1.0 + std::sqrt(2.0), kEps);
  ExpectPoint(spline->GetLimitPoint(2), MbCartPoint(2, 1), kEps);
}

// The result is the signed distance of the centre from the directed line, positive on the left;
// reversing the line flips the sign. Coinciding line points, or a curve that is a line segment,
// give 0.
TEST(CurveRelative, SideOfTheCentre) {
  MbCircle circle(MbCartPoint(0, 2), 1.0);
  EXPECT_NEAR(CurveRelative(circle, MbCartPoint(0, 0), MbCartPoint(5, 0)), 2.0, kEps);
  EXPECT_NEAR(CurveRelative(circle, MbCartPoint(5, 0), MbCartPoint(0, 0)), -2.0, kEps);
  EXPECT_EQ(CurveRelative(circle, MbCartPoint(1, 1), MbCartPoint(1, 1)), 0.0);
  EXPECT_EQ(CurveRelative(MbLineSegment(), MbCartPoint(0, 0), MbCartPoint(1, 0)), 0.0);
}

// The area is signed, positive when the boundary runs counterclockwise. The line counts as
// unbounded: the foot of (2, 3) lies beyond its second point (1, 0). The trapezoid has area (1 +
// 3) / 2 * 2 = 4.
TEST(ContourRelative, AreaClosedByTheLine) {
  // Upper half of a circle of radius 2 about (1, 0): half the disc.
  MbArc arc(MbCartPoint(1, 0), 2.0, 0.0, kPi, 1);
  EXPECT_NEAR(ContourRelative(arc, MbCartPoint(-5, 0), MbCartPoint(5, 0), Math3D::deviateSag), 2 * kPi, 1e-9);
  // A segment above the x axis closed by the feet of its ends: a trapezoid, clockwise.
  MbLineSegment seg(MbCartPoint(0, 1), MbCartPoint(2, 3));
  EXPECT_NEAR(ContourRelative(seg, MbCartPoint(0, 0), MbCartPoint(1, 0), Math3D::deviateSag), -4.0, 1e-9);
  MbCircle circle(MbCartPoint(0, 0), 1.0);
  EXPECT_NEAR(ContourRelative(circle, MbCartPoint(0, 0), MbCartPoint(1, 0), Math3D::deviateSag), kPi, 1e-9);
}

} // namespace

namespace {

// Parameters that are not finite give null, while huge finite ones must still give a bounded
// piece.
TEST(CreateCurveSegment, DamagedParameters) {
  MbPolyline open = MakePolyline({{0, 0}, {1, 0}, {1, 1}}, false);
  MbPolyline closed = MakePolyline({{0, 0}, {1, 0}, {1, 1}}, true);
  EXPECT_EQ(CreateCurveSegment(open, std::nan(""), 1.0, 1), nullptr);
  EXPECT_EQ(CreateCurveSegment(closed, 0.5, HUGE_VAL, 1), nullptr);
  // Far beyond the range: the vertices are those of the polyline, once each at most.
  std::unique_ptr<MbCurve2D> far(CreateCurveSegment(open, -1e20, 1e20, 1));
  ASSERT_NE(far, nullptr);
  std::unique_ptr<MbCurve2D> loops(CreateCurveSegment(closed, 0.5, 1e9, 1));
  ASSERT_NE(loops, nullptr);
  // The range is [0, 3], so 1e9 would mean hundreds of millions of turns; the bound shows that the
  // vertices are not repeated for each.
  EXPECT_LE(static_cast<MbPolyline&>(*loops).pointList.Count(), 6u);
  // NaN compares false with everything and so breaks the ordering a sort relies on; the ordinary
  // values must still come first and in order.
  SArray<double> values = Values({0.5, std::nan(""), 0.1});
  SortArray(values, 1e-3);
  EXPECT_EQ(values[0], 0.1);
  EXPECT_EQ(values[1], 0.5);
}

} // namespace
