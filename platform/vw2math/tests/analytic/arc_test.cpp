// Arcs: MbArc and MbEllipseArc (trimmed conics).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "testkit/expect.h"

using namespace testkit;

TEST(Arc, SenseChoosesTheWayRound) {
  struct Case {
    double a1, a2;
    int sense;
    double length;
  } cases[] = {
      {0.5, 2.0, 1, 1.5},
      {0.5, 2.0, -1, Math::PI2 - 1.5},
      {5.5, 0.5, 1, 0.5 + Math::PI2 - 5.5}, // across the seam
      {2.0, 0.5, -1, 1.5},
      {1.0, 1.0, 1, Math::PI2}, // a whole turn
  };
  for (const Case& c : cases) {
    MbArc arc(MbCartPoint(1, 1), 2.0, c.a1, c.a2, c.sense);
    EXPECT_EQ(arc.IsA(), mt_Arc);
    EXPECT_NEAR(arc.GetTMax(), c.length, 1e-12) << c.a1 << " " << c.a2 << " " << c.sense;
    MbCartPoint s = At(arc, 0.0), e = At(arc, arc.GetTMax());
    ExpectPoint(s, 1 + 2 * std::cos(c.a1), 1 + 2 * std::sin(c.a1), 1e-12);
    ExpectPoint(e, 1 + 2 * std::cos(c.a2), 1 + 2 * std::sin(c.a2), 1e-12);
    // Midpoint on the chosen side: the angle runs with the sense.
    MbCartPoint m = At(arc, 0.5 * c.length);
    // The two ends cannot tell the short way from the long one; the midpoint can. From 0.5 to 2.0
    // with sense −1 it lies at 0.5 − (π − 0.75) = 1.25 − π, straight across the circle from 1.25,
    // the middle of the short way.
    double am = c.a1 + c.sense * 0.5 * c.length;
    ExpectPoint(m, 1 + 2 * std::cos(am), 1 + 2 * std::sin(am), 1e-12);
    EXPECT_NEAR(arc.GetMetricLength(), 2.0 * c.length, 1e-12);
    ExpectExtendingDerivativesOver(arc);
  }
}

TEST(Arc, SenseMinusOneNegatesOddDerivatives) {
  MbArc fwd(MbCartPoint(0, 0), 1.0, 1.0, 2.0, 1);
  MbArc back(MbCartPoint(0, 0), 1.0, 2.0, 1.0, -1);
  MbVector a, b;
  // Both parameters name the same point: 1 + 0.25 = 1.25 on the forward arc and 2 − 0.75 = 1.25 on
  // the backward one.
  fwd._FirstDer(0.25, a);
  back._FirstDer(0.75, b);
  EXPECT_NEAR(a.x, -b.x, 1e-12);
  EXPECT_NEAR(a.y, -b.y, 1e-12);
  // Each differentiation brings in one factor of the sense, so the second derivative gets (−1)² =
  // 1 and agrees in both directions.
  fwd._SecondDer(0.25, a);
  back._SecondDer(0.75, b);
  EXPECT_NEAR(a.x, b.x, 1e-12);
  fwd._ThirdDer(0.25, a);
  back._ThirdDer(0.75, b);
  EXPECT_NEAR(a.y, -b.y, 1e-12);
}

TEST(Arc, ThroughTwoPointsAboutACentre) {
  // The last point gives only the end direction: the radius is 2, from the second point, so the
  // arc ends at (0, 2) and not at (0, 5).
  MbArc arc(MbCartPoint(0, 0), MbCartPoint(2, 0), MbCartPoint(0, 5), 1);
  EXPECT_NEAR(arc.GetRadius(), 2.0, 1e-12);
  EXPECT_NEAR(arc.GetTMax(), M_PI / 2, 1e-12);
  ExpectPoint(At(arc, arc.GetTMax()), 0, 2, 1e-12);
  MbArc cw(MbCartPoint(0, 0), MbCartPoint(2, 0), MbCartPoint(0, 5), -1);
  EXPECT_NEAR(cw.GetTMax(), 1.5 * M_PI, 1e-12);
}

TEST(Arc, SetLimitPointMovesOneEndAndKeepsTheOther) {
  for (int sense : {1, -1}) {
    MbArc arc(MbCartPoint(0, 0), 1.0, 0.0, sense > 0 ? 2.0 : -2.0, sense);
    MbCartPoint end = At(arc, arc.GetTMax());
    // About 5.8e-5 from the old start (1, 0) and off the circle, so the circle itself has to
    // change. The ends are held to 1e-12, while the radius and the sweep may drift a little.
    MbCartPoint p(1.0 + 5e-5, 3e-5);
    ASSERT_TRUE(arc.SetLimitPoint(1, p));
    ExpectPoint(At(arc, 0.0), p.x, p.y, 1e-12);
    ExpectPoint(At(arc, arc.GetTMax()), end.x, end.y, 1e-12);
    EXPECT_NEAR(arc.GetRadius(), 1.0, 1e-4);
    EXPECT_NEAR(arc.GetTMax(), 2.0, 1e-3);
    // The second move starts from the arc already changed, so the end to be kept is now p, not the
    // original start.
    MbCartPoint q(end.x + 1e-5, end.y);
    ASSERT_TRUE(arc.SetLimitPoint(2, q));
    ExpectPoint(At(arc, 0.0), p.x, p.y, 1e-12);
    ExpectPoint(At(arc, arc.GetTMax()), q.x, q.y, 1e-12);
  }
  MbArc arc(MbCartPoint(0, 0), 1.0, 0.0, 1.0, 1);
  EXPECT_FALSE(arc.SetLimitPoint(1, At(arc, 1.0))); // onto the other end
  EXPECT_FALSE(arc.SetLimitPoint(3, MbCartPoint(0, 0)));
}

TEST(Arc, BoxHoldsTheExtremesInside) {
  // The first arc has no axis extreme inside, so its ends alone make the box. The second passes
  // the top at π/2, and the last two pass the rightmost point at angle 0.
  struct Case {
    double a1, a2;
    int sense;
  } cases[] = {{0.2, 1.0, 1}, {0.2, 3.0, 1}, {5.0, 1.0, 1}, {1.0, 5.0, -1}};
  for (const Case& c : cases) {
    MbArc arc(MbCartPoint(1, -1), 2.0, c.a1, c.a2, c.sense);
    MbRect r;
    arc.AddYourGabaritTo(r);
    MbRect s;
    // The longest sweep, 2.8, gives steps of 1.4e-4, so a sample misses an extreme by at most 2 ·
    // (7e-5)² / 2, about 5e-9, well within the 1e-7 allowed below.
    for (int i = 0; i <= 20000; ++i) s.Include(At(arc, arc.GetTMax() * i / 20000));
    EXPECT_NEAR(r.left, s.left, 1e-7);
    EXPECT_NEAR(r.right, s.right, 1e-7);
    EXPECT_NEAR(r.bottom, s.bottom, 1e-7);
    EXPECT_NEAR(r.top, s.top, 1e-7);
  }
}

TEST(Arc, DuplicateDeepCopiesTheCircle) {
  MbArc arc(MbCartPoint(0, 0), 1.0, 0.0, 1.0, 1);
  std::unique_ptr<MbArc> copy(static_cast<MbArc*>(arc.Duplicate()));
  EXPECT_NE(&copy->GetBasisCurve(), &arc.GetBasisCurve());
  // Changing the copy's circle in place would also change the radius of the original if the two
  // shared one basis.
  static_cast<MbCircle&>(copy->SetBasisCurve()).SetRadius(5.0);
  EXPECT_NEAR(arc.GetRadius(), 1.0, 1e-15);
  EXPECT_NEAR(copy->GetRadius(), 5.0, 1e-15);
  EXPECT_TRUE(arc.IsSame(MbArc(MbCartPoint(0, 0), 1.0, 0.0, 1.0, 1)));
  EXPECT_FALSE(arc.IsSame(*copy));
}

TEST(Arc, PiecesStayArcs) {
  MbArc arc(MbCartPoint(0, 0), 1.0, 0.0, 1.0, 1);
  // The arc starts at angle 0 with sense 1, so its parameters equal angles; sense −1 makes the
  // piece run from 0.75 back to 0.25.
  std::unique_ptr<MbCurve2D> piece(arc.Trimmed(0.25, 0.75, -1));
  EXPECT_EQ(piece->IsA(), mt_Arc);
  ExpectPoint(At(*piece, 0.0), std::cos(0.75), std::sin(0.75), 1e-12);
  ExpectPoint(At(*piece, piece->GetTMax()), std::cos(0.25), std::sin(0.25), 1e-12);
}

TEST(Arc, RefusesABasisThatIsNoCircle) {
  MbArc arc(MbCartPoint(0, 0), 1.0, 0.0, 1.0, 1);
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(1, 0));
  EXPECT_FALSE(arc.SetBasisCurve(seg));
  // A refused call must leave the arc as it was: still on its circle and still evaluating to the
  // same points.
  EXPECT_EQ(arc.GetBasisCurve().IsA(), mt_Circle);
  ExpectPoint(At(arc, 1.0), std::cos(1.0), std::sin(1.0), 1e-12);
}

TEST(EllipseArc, WholeTurnFromT1AndPiecesWithTheSense) {
  MbEllipse e(3, 1, MbCartPoint(0, 0), 0.0);
  // Equal trims mean a whole turn, not an empty arc, and the start stays at 1.0 rather than at the
  // ellipse's own zero.
  MbEllipseArc full(e, 1.0, 1.0, 1);
  EXPECT_EQ(full.IsA(), mt_EllipseArc);
  EXPECT_TRUE(full.IsClosed());
  EXPECT_NEAR(full.GetTMax(), Math::PI2, 1e-12);
  ExpectPoint(At(full, 0.0), 3 * std::cos(1.0), std::sin(1.0), 1e-12);
  MbEllipseArc piece(e, 0.5, 2.5, -1);
  EXPECT_NEAR(piece.GetTMax(), Math::PI2 - 2.0, 1e-12);
  // One unit along the piece against the ellipse's direction: 0.5 − 1.0 = −0.5.
  ExpectPoint(At(piece, 1.0), 3 * std::cos(-0.5), std::sin(-0.5), 1e-12);
  ExpectExtendingDerivativesOver(piece);
}

TEST(EllipseArc, BoxAndLengthOfPieces) {
  MbEllipse e(3, 1, MbCartPoint(0, 0), 0.0);
  MbEllipseArc piece(e, 0.5, 2.5, -1);
  MbRect r;
  piece.AddYourGabaritTo(r);
  EXPECT_NEAR(r.right, 3.0, 1e-12); // passes the end of the major axis
  // The top of the ellipse, at π/2, falls in the part left out, so the higher end decides: sin 2.5
  // ≈ 0.598 against sin 0.5 ≈ 0.479.
  EXPECT_NEAR(r.top, std::sin(2.5), 1e-12);
  // The length of a half turn is half the ellipse.
  MbEllipseArc half(e, 0.0, M_PI, 1);
  EXPECT_NEAR(half.GetMetricLength(), 0.5 * e.GetMetricLength(), 1e-8);
}

TEST(EllipseArc, AShearKeepsTheEndsOfThePiece) {
  // A shear rebuilds the ellipse on new principal axes and shifts its parameter; the piece's
  // trims follow, so that its ends are the images of the old ends and its inner points lie on
  // the image of the old piece. So for a length-caching trimmed curve on an ellipse, and under
  // a scaling of a turned ellipse.
  MbMatrix shear;
  // The images of the x and y directions, (1, 0.3) and (0.6, 1.2), are not perpendicular: their
  // dot product is 0.96.
  shear.el[0][0] = 1.0;
  shear.el[0][1] = 0.3;
  shear.el[1][0] = 0.6;
  shear.el[1][1] = 1.2;
  shear.el[2][0] = 2.0;
  shear.el[2][1] = 1.0;
  MbMatrix scale;
  scale.Scale(2.0, 0.5);
  MbEllipse e(3, 1, MbCartPoint(1, -1), 0.5);
  for (int sense : {1, -1}) {
    for (const MbMatrix* m : {&shear, &scale}) {
      // The curves are built anew for each matrix because the transformation changes them in
      // place.
      MbEllipseArc arc(e, 0.4, 2.9, sense);
      MbLenTrimmedCurve len(*new MbEllipse(e), 0.4, 2.9, sense); // holds the new ellipse
      for (MbTrimmedCurve* c : {static_cast<MbTrimmedCurve*>(&arc), static_cast<MbTrimmedCurve*>(&len)}) {
        // The expected points must be taken before the curve is changed.
        MbCartPoint a = At(*c, 0.0), b = At(*c, c->GetTMax()), mid = At(*c, 0.5 * c->GetTMax());
        a.Transform(*m);
        b.Transform(*m);
        mid.Transform(*m);
        if (m == &scale) {
          double k = 0;
          // Factors 2 and 0.5 have no common value, so the call returns false yet must still scale
          // the curve; k starts at 0 to show that it gets written.
          EXPECT_FALSE(c->Scale(2.0, 0.5, k));
          EXPECT_EQ(k, 1.0);
        } else {
          c->Transform(*m);
        }
        ExpectPoint(At(*c, 0.0), a.x, a.y, 1e-9);
        ExpectPoint(At(*c, c->GetTMax()), b.x, b.y, 1e-9);
        double u = 0;
        // The image of the old middle need not lie at half the new range, so its parameter is
        // found by projection and only the distance is checked.
        EXPECT_TRUE(c->NearPointProjection(mid, u, false));
        EXPECT_LT(At(*c, u).DistanceToPoint(mid), 1e-9);
      }
    }
  }
}
