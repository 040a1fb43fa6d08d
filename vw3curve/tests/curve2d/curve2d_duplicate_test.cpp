/*
 * Checks the copying functions for 2D curves against shapes whose results can be worked out by
 * hand. Single copies may come back as another kind of curve, so the tests confirm the kind first
 * and then compare points. Further tests split polylines into segments, and copy contours with or
 * without joining neighbours that lie on one line or one circle. Results are raw pointers that the
 * tests take over in smart pointers, or pieces appended to a caller's array.
 */
#include "vw3curve/curve2d/curve2d_duplicate.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using testkit::MakePolyline;

namespace {

// Wide enough to absorb rounding in computed points, yet tied to the library's own length
// tolerance so that it follows any change there.
const double kEps = Math::LengthEps * 100;

void ExpectPoint(const MbCartPoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, kEps);
  EXPECT_NEAR(p.y, y, kEps);
}

MbCartPoint At(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

TEST(CurveDuplicate, SingleCopyConvertsKinds) {
  MbCircle circle(MbCartPoint(1, 1), 2.0);
  std::unique_ptr<MbCurve2D> copy(CurveDuplicate(circle));
  // A fatal check, because the static_cast below is unchecked: with another kind it would read the
  // wrong type.
  ASSERT_EQ(copy->IsA(), mt_Ellipse);
  const auto& e = static_cast<const MbEllipse&>(*copy);
  EXPECT_EQ(e.GetRadiusA(), 2.0);
  EXPECT_EQ(e.GetRadiusB(), 2.0);
  ExpectPoint(e.GetCentre(), 1, 1);
  // The parameter must survive the change of kind: angle 0 gives (1 + 2, 1) and a quarter turn
  // gives (1, 1 + 2).
  ExpectPoint(At(e, 0.0), 3, 1);
  ExpectPoint(At(e, Math::PI / 2), 1, 3);

  MbLineSeg seg(MbCartPoint(0, 0), MbCartPoint(3, 4));
  std::unique_ptr<MbCurve2D> line(CurveDuplicate(seg));
  ASSERT_EQ(line->IsA(), mt_LineSegment);
  ExpectPoint(static_cast<MbLineSegment&>(*line).GetPoint2(), 3, 4);

  MbOffsetCurve offset(circle, 0.5, false);
  std::unique_ptr<MbCurve2D> ext(CurveDuplicate(offset));
  ASSERT_EQ(ext->IsA(), mt_OffsetExtendedCurve);
  // The copy has another representation, so it is compared by position at equal parameters over
  // the full turn.
  EXPECT_LT(testkit::MaxDistance(offset, *ext, 0.0, Math::PI2), kEps);
}

TEST(CurveDuplicate, PiecesOfPolylinesAndCircles) {
  MbPolyline square = MakePolyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
  PArray<MbCurve2D> pieces;
  CurveDuplicate(square, pieces);
  ASSERT_EQ(pieces.Count(), 4u);
  // A closed polyline of four vertices has four sides; the last runs from the final vertex (0, 1)
  // back to the first.
  auto& last = static_cast<MbLineSegment&>(*pieces[3]);
  ExpectPoint(last.GetPoint1(), 0, 1);
  ExpectPoint(last.GetPoint2(), 0, 0);

  // Four vertices make three spans, but the one between the two equal points has no length and
  // yields no piece, which leaves 2.
  MbPolyline repeated = MakePolyline({{0, 0}, {1, 0}, {1, 0}, {1, 1}}, false);
  PArray<MbCurve2D> fewer;
  CurveDuplicate(repeated, fewer);
  EXPECT_EQ(fewer.Count(), 2u);

  PArray<MbCurve2D> none;
  // A circle this small counts as degenerate: the array stays empty instead of receiving a tiny
  // curve.
  CurveDuplicate(MbCircle(MbCartPoint(0, 0), 1e-7), none);
  EXPECT_EQ(none.Count(), 0u);
}

// The segments come from new and are handed to the contour in order; the caller owns the returned
// contour.
MbContour* Chain(std::initializer_list<MbCurve2D*> segments) {
  auto* c = new MbContour();
  for (MbCurve2D* s : segments) c->AddSegment(s);
  return c;
}

TEST(ContourDuplicate, JoinsCollinearSegmentsOnly) {
  std::unique_ptr<MbContour> straight(Chain({new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)),
                                             new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(2, 0))}));
  // The flag asks for joining: (0, 0)-(1, 0) and (1, 0)-(2, 0) become one segment up to (2, 0).
  // With false, both are kept.
  std::unique_ptr<MbContour> joined(ContourDuplicate(*straight, true));
  ASSERT_EQ(joined->GetSegmentsCount(), 1u);
  ExpectPoint(static_cast<MbLineSegment*>(joined->GetSegment(0))->GetPoint1(), 0, 0);
  ExpectPoint(static_cast<MbLineSegment*>(joined->GetSegment(0))->GetPoint2(), 2, 0);
  std::unique_ptr<MbContour> kept(ContourDuplicate(*straight, false));
  EXPECT_EQ(kept->GetSegmentsCount(), 2u);

  std::unique_ptr<MbContour> corner(Chain({new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)),
                                           new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(1, 1))}));
  // Touching ends are not enough to join: the direction turns by a right angle at (1, 0), so both
  // sides stay.
  std::unique_ptr<MbContour> both(ContourDuplicate(*corner, true));
  EXPECT_EQ(both->GetSegmentsCount(), 2u);
}

TEST(ContourDuplicate, ClosedContourJoinsLastWithFirst) {
  // The triangle's last side continues its first: the first is extended back over it.
  std::unique_ptr<MbContour> c(Chain({new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(2, 0)),
                                      new MbLineSegment(MbCartPoint(2, 0), MbCartPoint(0, 2)),
                                      new MbLineSegment(MbCartPoint(0, 2), MbCartPoint(0, 0)),
                                      new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0))}));
  c->SetClosed(true);
  std::unique_ptr<MbContour> joined(ContourDuplicate(*c, true));
  ASSERT_EQ(joined->GetSegmentsCount(), 3u);
  ExpectPoint(static_cast<MbLineSegment*>(joined->GetSegment(0))->GetPoint1(), 0, 0);
  EXPECT_TRUE(joined->IsClosed());
  // Each segment spans 1 in parameter, so after the join the total must be 3; a stale total would
  // still be 4.
  EXPECT_NEAR(joined->GetParamLength(), 3.0, kEps);
}

TEST(ContourDuplicate, ArcsOfOneCircleMerge) {
  const double pi = Math::PI;
  std::unique_ptr<MbContour> c(Chain(
      {new MbArc(MbCartPoint(0, 0), 1.0, pi, 2 * pi, 1), new MbArc(MbCartPoint(0, 0), 1.0, 0.0, pi, 1)}));
  // The halves run from π to 2π and then from 0 to π. In this order the merged full turn comes
  // back as an ellipse whose parameter is the usual angle, so π/2 is the top point.
  std::unique_ptr<MbContour> joined(ContourDuplicate(*c, true));
  ASSERT_EQ(joined->GetSegmentsCount(), 1u);
  EXPECT_EQ(joined->GetSegment(0)->IsA(), mt_Ellipse);
  ExpectPoint(At(*joined->GetSegment(0), pi / 2), 0, 1);

  // The same halves in the other order also merge, but into an arc: the order of the segments
  // decides the kind and start of the result.
  std::unique_ptr<MbContour> other(Chain(
      {new MbArc(MbCartPoint(0, 0), 1.0, 0.0, pi, 1), new MbArc(MbCartPoint(0, 0), 1.0, pi, 2 * pi, 1)}));
  std::unique_ptr<MbContour> arc(ContourDuplicate(*other, true));
  ASSERT_EQ(arc->GetSegmentsCount(), 1u);
  const MbCurve2D& whole = *arc->GetSegment(0);
  EXPECT_EQ(whole.IsA(), mt_Arc);
  // One turn from (-1, 0), counter-clockwise.
  ExpectPoint(At(whole, whole.GetTMin()), -1, 0);
  // A quarter turn on from (-1, 0) reaches (0, -1) counter-clockwise; a reversed arc would reach
  // (0, 1).
  ExpectPoint(At(whole, whole.GetTMin() + pi / 2), 0, -1);
  EXPECT_NEAR(whole.GetTMax() - whole.GetTMin(), 2 * pi, kEps);
}

} // namespace
