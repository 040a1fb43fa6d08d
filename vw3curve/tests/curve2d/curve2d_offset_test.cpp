/*
 * Offsets curves and contours by a signed distance and compares the pieces with positions worked
 * out by hand. A positive distance moves a curve to the left of its direction, which is inwards
 * for a counter-clockwise circle or square. CreateOffsetCurves fills an array and returns the
 * number of pieces, while the contour and single-curve functions return a new object that the
 * tests hold in a unique_ptr, or null when nothing is left. Contours also have their corners
 * joined again, by trimming, extending or capping the neighbouring sides.
 */
#include "vw3curve/curve2d/curve2d_offset.h"

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using testkit::Points;

using testkit::ExpectPoint;

namespace {

// Points are compared a thousand times more loosely than kTol, the tolerance handed to the
// functions under test.
const double kEps = Math::LengthEps * 1000;
const double kTol = Math::LengthEps;

// Builds a contour of straight segments through the points in order. The modulo leads the last
// side of a closed chain back to the first point, so four points give four sides when closed and
// three when open.
std::unique_ptr<MbContour> Chain(const std::vector<MbCartPoint>& p, bool closed) {
  auto c = std::make_unique<MbContour>();
  size_t n = closed ? p.size() : p.size() - 1;
  for (size_t i = 0; i < n; ++i) c->AddSegment(new MbLineSegment(p[i], p[(i + 1) % p.size()]));
  c->SetClosed(closed);
  return c;
}

TEST(CreateOffsetCurves, CircleRadii) {
  MbCircle circle(MbCartPoint(1, 1), 5.0);
  struct Case {
    double d;
    int count;
    // The plain rows expect 5 − d: 3 for d = 2 and 6 for d = −1. For d = 4.99995 that difference
    // would be 5e-5, but the row expects 1e-4, so a nearly vanished circle does not follow the
    // subtraction.
    double radius;
  } cases[] = {{2.0, 1, 3.0}, {4.99995, 1, 1e-4}, {5.0, 0, 0.0}, {-1.0, 1, 6.0}};
  for (const Case& c : cases) {
    PArray<MbCurve2D> pieces;
    ASSERT_EQ(CreateOffsetCurves(circle, c.d, pieces), c.count) << c.d;
    if (c.count == 0) continue;
    // The offset of a circle comes back as an ellipse. The type is asserted before the casts, and
    // both radii are compared because only equal ones make it a circle.
    ASSERT_EQ(pieces[0]->IsA(), mt_Ellipse);
    EXPECT_NEAR(static_cast<MbEllipse*>(pieces[0])->GetRadiusA(), c.radius, 1e-12);
    EXPECT_NEAR(static_cast<MbEllipse*>(pieces[0])->GetRadiusB(), c.radius, 1e-12);
  }
}

TEST(CreateOffsetCurves, SegmentsMoveToTheLeft) {
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(10, 0));
  for (double d : {1.0, -1.0}) {
    PArray<MbCurve2D> pieces;
    ASSERT_EQ(CreateOffsetCurves(seg, d, pieces), 1);
    ExpectPoint(pieces[0]->GetLimitPoint(1), MbCartPoint(0, d), kEps);
    ExpectPoint(pieces[0]->GetLimitPoint(2), MbCartPoint(10, d), kEps);
  }
}

// A reparametrised curve over a reparametrised basis (as SetBasisCurve makes it): the piece keeps
// the range and holds the offset segment; the reparametrised piece of the basis that it replaced
// goes (LeakSanitizer watches).
TEST(CreateOffsetCurves, AReparametrisedCurveOverAReparametrisedBasis) {
  MbReparamCurve curve(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0)), 2.0, 4.0);
  ASSERT_TRUE(curve.SetBasisCurve(
      *new MbReparamCurve(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0)), 0, 5)));
  // Sets the range again after the swap of the basis, whose own range is 0 to 5.
  curve.Init(2.0, 4.0);
  PArray<MbCurve2D> pieces;
  ASSERT_EQ(CreateOffsetCurves(curve, 1.0, pieces), 1);
  ASSERT_EQ(pieces[0]->IsA(), mt_ReparamCurve);
  // The piece must hold the offset segment directly, with a single layer of reparametrisation
  // instead of two.
  EXPECT_NE(pieces[0]->GetBasisCurve().IsA(), mt_ReparamCurve);
  // A count of 1 means the piece is the only holder, so the basis goes when the piece goes.
  EXPECT_EQ(pieces[0]->GetBasisCurve().GetUseCount(), 1);
  EXPECT_NEAR(pieces[0]->GetTMin(), 2.0, kTol);
  EXPECT_NEAR(pieces[0]->GetTMax(), 4.0, kTol);
  ExpectPoint(pieces[0]->GetLimitPoint(1), MbCartPoint(0, 1), kEps);
  ExpectPoint(pieces[0]->GetLimitPoint(2), MbCartPoint(10, 1), kEps);
}

TEST(CreateOffsetContour, LShapeTrimmedOrExtended) {
  auto ell = Chain({{0, 0}, {10, 0}, {10, 10}}, false);
  // Left of the first side is y = 1 and left of the second is x = 9, so both are cut back to (9,
  // 1). The free ends only shift sideways.
  std::unique_ptr<MbContour> inner(CreateOffsetContour(*ell, 1.0, kTol, kTol));
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->GetSegmentsCount(), 2u);
  ExpectPoint(inner->GetSegment(0)->GetLimitPoint(1), MbCartPoint(0, 1), kEps);
  ExpectPoint(inner->GetSegment(0)->GetLimitPoint(2), MbCartPoint(9, 1), kEps);
  ExpectPoint(inner->GetSegment(1)->GetLimitPoint(1), MbCartPoint(9, 1), kEps);
  ExpectPoint(inner->GetSegment(1)->GetLimitPoint(2), MbCartPoint(9, 10), kEps);
  // On the outer side the lines y = −1 and x = 11 meet beyond both shifted sides, which are
  // lengthened to (11, −1).
  std::unique_ptr<MbContour> outer(CreateOffsetContour(*ell, -1.0, kTol, kTol));
  ASSERT_NE(outer, nullptr);
  ExpectPoint(outer->GetSegment(0)->GetLimitPoint(1), MbCartPoint(0, -1), kEps);
  ExpectPoint(outer->GetSegment(0)->GetLimitPoint(2), MbCartPoint(11, -1), kEps);
  ExpectPoint(outer->GetSegment(1)->GetLimitPoint(2), MbCartPoint(11, 10), kEps);
}

TEST(CreateOffsetContour, ClosedSquareMeetsAtEveryCorner) {
  auto square = Chain({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
  std::unique_ptr<MbContour> out(CreateOffsetContour(*square, -1.0, kTol, kTol));
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetSegmentsCount(), 4u);
  EXPECT_TRUE(out->IsClosed());
  const MbCartPoint corners[] = {{-1, -1}, {3, -1}, {3, 3}, {-1, 3}};
  for (size_t i = 0; i < 4; ++i) {
    ExpectPoint(out->GetSegment(i)->GetLimitPoint(1), corners[i], kEps);
    ExpectPoint(out->GetSegment(i)->GetLimitPoint(2), corners[(i + 1) % 4], kEps);
  }
  // Distance 0 still gives a contour of its own, with the sides in the same order: the third one
  // starts at (2, 2).
  std::unique_ptr<MbContour> copy(CreateOffsetContour(*square, 0.0, kTol, kTol));
  ASSERT_EQ(copy->GetSegmentsCount(), 4u);
  ExpectPoint(copy->GetSegment(2)->GetLimitPoint(1), MbCartPoint(2, 2), kEps);
}

TEST(CreateOffsetContour, HairpinGetsACap) {
  auto hairpin = Chain({{0, 0}, {10, 0}, {0, 0}}, false);
  std::unique_ptr<MbContour> out(CreateOffsetContour(*hairpin, 1.0, kTol, kTol));
  ASSERT_NE(out, nullptr);
  // The way out moves to y = 1 and the way back to y = −1. These are parallel and never meet, so
  // both run on by the distance, to x = 11, and a third segment closes the gap.
  ASSERT_EQ(out->GetSegmentsCount(), 3u);
  ExpectPoint(out->GetSegment(1)->GetLimitPoint(1), MbCartPoint(11, 1), kEps);
  ExpectPoint(out->GetSegment(1)->GetLimitPoint(2), MbCartPoint(11, -1), kEps);
  for (size_t i = 0; i + 1 < 3; ++i)
    ExpectPoint(out->GetSegment(i)->GetLimitPoint(2), out->GetSegment(i + 1)->GetLimitPoint(1), kEps);
}

TEST(CreateOffsetContour, CollapseGivesNull) {
  // A short middle side vanishes between its neighbours when offset inwards.
  auto notch = Chain({{0, 0}, {10, 0}, {10, 1}, {0, 1}}, false);
  // The long sides would move to y = 3 and y = −2 and so pass each other. The middle side would
  // run backwards from (7, 3) to (7, −2), which leaves no valid contour.
  EXPECT_EQ(CreateOffsetContour(*notch, 3.0, kTol, kTol), nullptr);
  EXPECT_EQ(CreateOffsetContour(MbContour(), 1.0, kTol, kTol), nullptr);
}

TEST(CreateOffsetCurve, OnePieceOrJoined) {
  MbCircle circle(MbCartPoint(0, 0), 2.0);
  std::unique_ptr<MbCurve2D> one(CreateOffsetCurve(circle, 1.0, kTol, kTol));
  ASSERT_EQ(one->IsA(), mt_Ellipse);
  EXPECT_NEAR(one->GetRadius(), 1.0, 1e-12);
  // A distance equal to the radius shrinks the circle to its centre, and the answer is null.
  EXPECT_EQ(CreateOffsetCurve(circle, 2.0, kTol, kTol), nullptr);
}

TEST(CreateExtendeCurve, SegmentsInPlaceOthersWrapACopy) {
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(2, 0));
  // The segment itself is changed and returned, so this result must not go into a unique_ptr as
  // the one below does. With a length of 2, the parameters −0.5 and 1.5 lie at x = −1 and x = 3.
  EXPECT_EQ(CreateExtendeCurve(seg, -0.5, 1.5), &seg);
  ExpectPoint(seg.GetPoint1(), MbCartPoint(-1, 0), kEps);
  ExpectPoint(seg.GetPoint2(), MbCartPoint(3, 0), kEps);
  auto* nurbs = new MbNurbs(4, Points({{0, 0}, {1, 2}, {3, 2}, {4, 0}}), false);
  double tmin = nurbs->GetTMin(), tmax = nurbs->GetTMax();
  MbCartPoint end = nurbs->GetLimitPoint(2);
  std::unique_ptr<MbCurve2D> ext(CreateExtendeCurve(*nurbs, tmin - 0.5, tmax));
  // Deleting the source before the result is used shows that the result works on its own copy.
  delete nurbs; // the caller still owns its curve
  ASSERT_EQ(ext->IsA(), mt_OffsetExtendedCurve);
  // The wrapper is an offset curve, used here with distance 0 just for its extension.
  EXPECT_EQ(static_cast<MbOffsetExtendedCurve&>(*ext).GetDistance(), 0.0);
  ExpectPoint(ext->GetLimitPoint(2), end, kEps);
  EXPECT_NEAR(ext->GetTMin(), tmin - 0.5, kEps);
}

} // namespace

namespace {

TEST(CreateOffsetContour, ManySidesStayJoined) {
  // A star of 200 sides, corners alternately at radius 10 and 9, offset outwards.
  const int n = 200;
  // The index wraps at n, and even corners lie at radius 10, odd ones at 9, so convex and concave
  // corners alternate.
  auto corner = [n](int i) {
    double a = Math::PI2 * (i % n) / n, r = i % 2 == 0 ? 10.0 : 9.0;
    return MbCartPoint(r * std::cos(a), r * std::sin(a));
  };
  std::vector<MbCartPoint> corners;
  for (int i = 0; i < n; ++i) corners.push_back(corner(i));
  auto star = Chain(corners, true);
  std::unique_ptr<MbContour> out(CreateOffsetContour(*star, -0.1, kTol, kTol));
  ASSERT_NE(out, nullptr);
  // One piece for each side: no corner gets a cap and no side is lost.
  ASSERT_EQ(out->GetSegmentsCount(), size_t(n));
  for (size_t i = 0; i < size_t(n); ++i) {
    const MbCurve2D& s = *out->GetSegment(i);
    ExpectPoint(s.GetLimitPoint(2), out->GetSegment((i + 1) % n)->GetLimitPoint(1), kEps);
    // Every side lies 0.1 to the right of its source side.
    MbCartPoint a = corners[i], b = corners[(i + 1) % n];
    MbVector v = (b - a).Normalized();
    MbCartPoint m = s.GetLimitPoint(1);
    // The cross product of the unit direction with the vector from a to m is the signed distance
    // from the side, positive on the left. For v = (1, 0) and m 0.1 below the side it gives −0.1.
    EXPECT_NEAR(v.x * (m.y - a.y) - v.y * (m.x - a.x), -0.1, kEps);
  }
}

} // namespace

MbCartPoint Eval(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

// The general offset of a counter-clockwise rational half circle moves to the same side as the
// exact circle's offset: inside by a positive distance, outside by a negative one.
TEST(CreateOffsetCurves, RationalArcOffsetsToTheSideOfTheExactCircle) {
  // The middle weight of a quarter circle is cos 45° = √0.5. Two such quarters, sharing the pole
  // (0, r), make the half circle exactly.
  const double r = 2.0, h = std::sqrt(0.5);
  SArray<MbCartPoint> points;
  SArray<double> weights, knots;
  const MbCartPoint poles[] = {{r, 0.0}, {r, r}, {0.0, r}, {-r, r}, {-r, 0.0}};
  const double w[] = {1.0, h, 1.0, h, 1.0};
  for (int i = 0; i < 5; ++i) {
    points.Add(poles[i]);
    weights.Add(w[i]);
  }
  // Order 3 with five poles needs eight knots. The double knot at 0.5 is where the two quarters
  // join.
  for (double k : {0.0, 0.0, 0.0, 0.5, 0.5, 1.0, 1.0, 1.0}) knots.Add(k);
  MbNurbs arc;
  arc.Init(3, false, points, weights, knots, 0);
  MbCircle circle(MbCartPoint(0, 0), r);
  for (double d : {0.5, -0.5}) {
    PArray<MbCurve2D> fromArc, fromCircle;
    ASSERT_EQ(CreateOffsetCurves(arc, d, fromArc), 1);
    ASSERT_EQ(CreateOffsetCurves(circle, d, fromCircle), 1);
    // Samples the whole piece at 21 parameters, ends included, so a bulge between the ends would
    // show. The expected radius is 1.5 for d = 0.5 and 2.5 for d = −0.5.
    for (int i = 0; i <= 20; ++i) {
      const MbCurve2D& piece = *fromArc[0];
      double t = piece.GetTMin() + (piece.GetTMax() - piece.GetTMin()) * i / 20.0;
      EXPECT_NEAR(Eval(piece, t).DistanceToPoint(MbCartPoint(0, 0)), r - d, 1e-9) << d << " " << t;
    }
    const MbCurve2D& exact = *fromCircle[0];
    // One point is enough here, since CircleRadii already checks that a circle's offset stays
    // round.
    EXPECT_NEAR(Eval(exact, exact.GetTMin()).DistanceToPoint(MbCartPoint(0, 0)), r - d, 1e-12);
  }
}
