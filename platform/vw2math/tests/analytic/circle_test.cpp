// Closed conics: MbCircle and MbEllipse.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "testkit/expect.h"

using namespace testkit;

// Compares closed conics with formulas and brute sampling: points, lengths, boxes, crossings of
// the seam, trims and transforms. Curves are built from literal numbers, evaluated through At, and
// checked against the centre plus cosine and sine of the parameter along the frame's axes.
// Inverse, Scale and Transform change the curve in place, so later checks in a test see the
// changed curve. Each test builds its own curves, so the tests can run in any order.
TEST(Circle, ParameterIsThePolarAngleCounterClockwise) {
  MbCircle c(MbCartPoint(1, 2), 3);
  EXPECT_EQ(c.IsA(), mt_Circle);
  EXPECT_TRUE(c.IsClosed());
  EXPECT_DOUBLE_EQ(c.GetTMax(), Math::PI2);
  for (double t : {0.0, 0.5, 2.0, 4.0, 6.0}) {
    MbCartPoint p = At(c, t);
    EXPECT_NEAR(p.x, 1 + 3 * std::cos(t), 1e-12);
    EXPECT_NEAR(p.y, 2 + 3 * std::sin(t), 1e-12);
    EXPECT_NEAR(c.PointProjection(p), t, 1e-12);
  }
  // The correcting forms wrap by the period.
  double t = Math::PI2 + 0.5;
  MbCartPoint p;
  c.PointOn(t, p);
  EXPECT_NEAR(t, 0.5, 1e-12);
  t = -0.5;
  c.PointOn(t, p);
  EXPECT_NEAR(t, Math::PI2 - 0.5, 1e-12);
  ExpectExtendingDerivativesOver(c);
  ExpectFormsAgree(c);
}

TEST(Circle, MeasuresInClosedForm) {
  MbCircle c(MbCartPoint(1, 2), 3);
  EXPECT_NEAR(c.GetMetricLength(), 6 * M_PI, 1e-12);
  EXPECT_NEAR(c.Curvature(1.0), 1.0 / 3, 1e-12);
  // The point lies 5 above the centre (1, 2), and taking off the radius 3 leaves 2.
  EXPECT_NEAR(c.DistanceToPoint(MbCartPoint(1, 7)), 2.0, 1e-12);
  MbRect r;
  c.AddYourGabaritTo(r);
  // Compared exactly: 1 - 3 = -2 here and 2 + 3 = 5 for the top, which is the larger y.
  EXPECT_EQ(r.left, -2);
  EXPECT_EQ(r.top, 5);
  // The chord of one step stays within the sag.
  double sag = 0.01, s = c.Step(0.0, sag);
  // A chord over the angle s sags by R(1 - cos(s/2)), so with R = 3 and sag 0.01 the step is about
  // 0.163.
  EXPECT_NEAR(3 * (1 - std::cos(s / 2)), sag, 1e-12);
  // The tangent of a circle turns by as much as the parameter advances, so a turn of 0.1 is a step
  // of 0.1.
  EXPECT_NEAR(c.DeviationStep(0.0, 0.1), 0.1, 1e-15);
  MbCartPoint centre;
  EXPECT_TRUE(c.GetCentre(centre));
  ExpectPoint(centre, 1, 2);
}

TEST(Circle, InverseRunsClockwiseFromTheSameStart) {
  MbCircle c(MbCartPoint(0, 0), 2);
  c.Inverse();
  EXPECT_TRUE(c.IsLeft());
  for (double t : {0.0, 1.0, 4.0}) {
    MbCartPoint p = At(c, t);
    // Reversal negates the angle and leaves the start in place: t = 1 now gives (2 cos 1, -2 sin
    // 1).
    EXPECT_NEAR(p.x, 2 * std::cos(-t), 1e-12);
    EXPECT_NEAR(p.y, 2 * std::sin(-t), 1e-12);
  }
  ExpectExtendingDerivativesOver(c);
}

TEST(Circle, TransformKeepsTheParametrisationOfSimilarities) {
  MbCircle c(MbCartPoint(1, 0), 1);
  MbMatrix m;
  m.Rotate(MbCartPoint(0, 0), M_PI / 2);
  // Equal factors keep the circle round and double its radius from 1 to 2; unequal ones would make
  // an ellipse.
  m.Scale(2, 2);
  ExpectTransformMovesPoint(c, m, 0.7);
  EXPECT_NEAR(c.GetRadius(), 2.0, 1e-12);
  // A mirror keeps the points too: the frame turns left.
  MbMatrix mirror;
  mirror.Symmetry(MbCartPoint(0, 0), MbVector(1, 0));
  ExpectTransformMovesPoint(c, mirror, 1.1);
}

TEST(Circle, TrimmedIsAnArcOnACopy) {
  MbCircle c(MbCartPoint(0, 0), 1);
  std::unique_ptr<MbCurve2D> a(c.Trimmed(1.0, 2.0, 1));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->IsA(), mt_Arc);
  // The arc must hold a basis of its own, so that it does not depend on the life of c.
  EXPECT_NE(&a->GetBasisCurve(), &c);
  // The arc's parameter restarts at 0, so the piece from 1 to 2 ends at 2 - 1 = 1.
  EXPECT_NEAR(a->GetTMax(), 1.0, 1e-12);
  // Equal ends on a closed curve mean a whole turn, not an empty piece.
  std::unique_ptr<MbCurve2D> full(c.Trimmed(1.0, 1.0, 1));
  EXPECT_TRUE(full->IsClosed());
  EXPECT_NEAR(full->GetTMax(), Math::PI2, 1e-12);
}

TEST(Ellipse, EccentricAngleFromTheGivenAxis) {
  double ang = 0.3;
  MbEllipse e(3, 1, MbCartPoint(1, 1), ang);
  EXPECT_EQ(e.IsA(), mt_Ellipse);
  MbCartPoint p0 = At(e, 0.0);
  ExpectPoint(p0, 1 + 3 * std::cos(ang), 1 + 3 * std::sin(ang));
  MbCartPoint p1 = At(e, M_PI / 2);
  // A quarter turn leaves only the second semi-axis, of length 1, along the normal (-sin ang, cos
  // ang).
  ExpectPoint(p1, 1 - std::sin(ang), 1 + std::cos(ang));
  EXPECT_FALSE(e.IsLeft());
  ExpectExtendingDerivativesOver(e);
  ExpectFormsAgree(e);
}

TEST(Ellipse, HasARadiusOnlyWhenRound) {
  // Zero stands for "no single radius" when the semi-axes differ, so callers must not take it for
  // a length.
  EXPECT_EQ(MbEllipse(3, 1, MbCartPoint(1, 1), 0.3).GetRadius(), 0.0);
  EXPECT_NEAR(MbEllipse(2, 2, MbCartPoint(), 0).GetRadius(), 2.0, 1e-15);
}

TEST(Ellipse, LengthAgainstRamanujan) {
  MbEllipse e(3, 1, MbCartPoint(1, 1), 0.3);
  // Ramanujan's second approximation is far inside 1e-9 for this eccentricity.
  double a = 3, b = 1, h = (a - b) * (a - b) / ((a + b) * (a + b));
  // Here h = 4/16 = 0.25, which gives a length of about 13.365.
  double ram = M_PI * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
  EXPECT_NEAR(e.GetMetricLength(), ram, 1e-4);
}

TEST(Ellipse, BoxIsTightOnTheRotatedEllipse) {
  MbEllipse e(3, 1, MbCartPoint(0, 0), 0.6);
  MbRect r;
  e.AddYourGabaritTo(r);
  double xmax = -1e300, ymin = 1e300;
  // The nearest sample is at most half a step, about 3.1e-5, from an extreme, so sampling falls
  // short by under 2e-9, within the tolerance of 1e-8.
  for (int i = 0; i < 100000; ++i) {
    MbCartPoint p = At(e, Math::PI2 * i / 100000);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
  }
  EXPECT_NEAR(r.right, xmax, 1e-8);
  EXPECT_NEAR(r.bottom, ymin, 1e-8);
  // Samples lie on the curve, so a box narrower than their maximum would cut the ellipse, which
  // the tolerance above alone would let pass.
  EXPECT_GE(r.right, xmax);
}

TEST(Ellipse, AffineImageIsAnExactEllipse) {
  MbEllipse e(2, 1, MbCartPoint(1, 0), 0.4);
  MbMatrix m;
  m.el[0][0] = 1.0;
  m.el[0][1] = 0.5; // a shear and a stretch
  m.el[1][0] = 0.2;
  m.el[1][1] = 1.5;
  m.el[2][0] = 3.0;
  m.el[2][1] = -1.0;
  MbEllipse img(e);
  img.Transform(m);
  // Every transformed point lies on the image (the parameter may shift).
  for (double t = 0; t < Math::PI2; t += 0.37) {
    MbCartPoint p = At(e, t);
    p.Transform(m);
    double u = 0;
    // Projection finds the image's own parameter u, so the check compares positions and not
    // parameters.
    img.NearPointProjection(p, u, false);
    EXPECT_LT(At(img, u).DistanceToPoint(p), 1e-9) << t;
  }
  EXPECT_GT(img.GetRadiusA(), 0.0);
  // The determinant 1.0 * 1.5 - 0.5 * 0.2 = 1.4 is positive, so the map keeps the orientation.
  EXPECT_FALSE(img.IsLeft());
}

TEST(Ellipse, AxisAlignedScalingKeepsTheParameter) {
  MbEllipse f(2, 1, MbCartPoint(0, 0), 0.0);
  double k = 0;
  // False means that the parameter is not rescaled: the semi-axes become 2 * 2 = 4 and 1 * 3 = 3,
  // and the point at 1.0 stays at 1.0.
  EXPECT_FALSE(f.Scale(2, 3, k));
  ExpectPoint(At(f, 1.0), 4 * std::cos(1.0), 3 * std::sin(1.0), 1e-12);
}

TEST(Ellipse, InverseAndMirrorFrame) {
  MbPlacement left(MbCartPoint(0, 0), MbVector(1, 0), MbVector(0, -1));
  MbEllipse cw(2, 1, left);
  EXPECT_TRUE(cw.IsLeft());
  ExpectPoint(At(cw, M_PI / 2), 0, -1, 1e-12);
  // Reversal flips the handedness, so the quarter-turn point goes from (0, -1) to (0, 1).
  cw.Inverse();
  EXPECT_FALSE(cw.IsLeft());
  ExpectPoint(At(cw, M_PI / 2), 0, 1, 1e-12);
}

TEST(Ellipse, TrimmedWholeTurnIsAClosedEllipticArc) {
  // On a reversed left-handed ellipse, as on any: the arc starts at t1 and runs once round.
  MbEllipse e(2, 1, MbPlacement(MbCartPoint(0, 0), MbVector(1, 0), MbVector(0, -1)));
  e.Inverse();
  std::unique_ptr<MbCurve2D> arc(e.Trimmed(2.0, 2.0, 1));
  EXPECT_EQ(arc->IsA(), mt_EllipseArc);
  EXPECT_TRUE(arc->IsClosed());
  ExpectPoint(At(*arc, 0.0), At(e, 2.0), 1e-12);
}

TEST(Ellipse, TransformKeepsTheParameterWhenTheAxesStayOrthogonal) {
  // A round ellipse (a = b) and one with its longer axis second: a rigid motion, a mirror and an
  // axis-aligned scaling keep every axis image orthogonal, so each point keeps its parameter
  // (a round ellipse carries a circle's angle through such maps).
  MbMatrix rot;
  rot.Rotate(MbCartPoint(0.5, -1), 0.7);
  MbMatrix mirror;
  mirror.Symmetry(MbCartPoint(0, 0), MbVector(1, 1));
  MbMatrix identity;
  for (const MbEllipse& start :
       {MbEllipse(2, 2, MbCartPoint(1, 0), 0.3), MbEllipse(1, 3, MbCartPoint(0, 2), -0.4)}) {
    for (const MbMatrix* m : {&identity, &rot, &mirror}) {
      for (double t : {0.0, 0.9, 2.5, 4.0}) {
        // A fresh copy for each map and parameter, so that no map is applied on top of another.
        MbEllipse e(start);
        ExpectTransformMovesPoint(e, *m, t, 1e-12);
      }
    }
  }
  MbEllipse tall(1, 3, MbCartPoint(0, 0), 0.0);
  tall.Transform(identity);
  // The shorter axis must stay first; swapping the axes would shift each parameter by a quarter
  // turn.
  EXPECT_DOUBLE_EQ(tall.GetRadiusA(), 1.0);
  EXPECT_DOUBLE_EQ(tall.GetRadiusB(), 3.0);
}
