// Offset kinds: MbOffsetCurve and MbOffsetExtendedCurve.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "testkit/expect.h"

using namespace testkit;

TEST(OffsetCurve, OfACircleIsAConcentricCircle) {
  // The left normal of a counter-clockwise circle points to the centre.
  MbOffsetCurve c(*new MbCircle(MbCartPoint(1, 1), 3), 1.0, true);
  EXPECT_EQ(c.IsA(), mt_OffsetCurve);
  EXPECT_TRUE(c.IsClosed());
  for (double t : {0.0, 1.0, 4.0}) ExpectPoint(At(c, t), 1 + 2 * std::cos(t), 1 + 2 * std::sin(t), 1e-12);
  MbVector d;
  c._SecondDer(1.0, d);
  EXPECT_NEAR(d.x, -2 * std::cos(1.0), 1e-12);
  ExpectExtendingDerivativesOver(c, 8, 1e-5);
}

TEST(OffsetCurve, OfAnEllipseKeepsItsDistance) {
  MbEllipse* e = new MbEllipse(3, 1, MbCartPoint(0, 0), 0.2);
  MbOffsetCurve c(*e, -0.5, true);
  for (double t = 0.1; t < Math::PI2; t += 0.7) {
    MbCartPoint p = At(c, t);
    // p lies 0.5 to the right of the basis point, along the normal.
    MbCartPoint b = At(*e, t);
    MbVector d;
    e->_FirstDer(t, d);
    MbVector n = d.Normalized().Perpendicular();
    ExpectPoint(p, b.x - 0.5 * n.x, b.y - 0.5 * n.y, 1e-12);
  }
  ExpectExtendingDerivativesOver(c, 8, 1e-5);
}

TEST(OffsetCurve, InverseAndMirrorKeepThePoints) {
  MbOffsetCurve c(*new MbEllipse(3, 1, MbCartPoint(0, 0), 0.2), -0.5, true);
  // Inverse keeps the points: the basis turns round, the side flips.
  MbCartPoint p = At(c, 1.0);
  c.Inverse();
  ExpectPoint(At(c, Math::PI2 - 1.0), p.x, p.y, 1e-12);
  // A mirror keeps the points as well.
  MbMatrix m;
  m.Symmetry(MbCartPoint(0, 0), MbVector(0, 1));
  ExpectTransformMovesPoint(c, m, 2.0);
}

TEST(OffsetCurve, SameHoldsTheCurveItselfOtherwiseACopy) {
  MbCircle* circle = new MbCircle(MbCartPoint(0, 0), 2);
  MbOffsetCurve shared(*circle, 0.5, true);
  EXPECT_EQ(&shared.GetBasisCurve(), circle);
  MbOffsetCurve copied(*circle, 0.5, false);
  EXPECT_NE(&copied.GetBasisCurve(), circle);
  EXPECT_TRUE(copied.IsSame(shared));
}

TEST(OffsetCurve, PieceOnAClosedBasisFollowsTheSense) {
  MbOffsetCurve shared(*new MbCircle(MbCartPoint(0, 0), 2), 0.5, true);
  // Sense −1 runs backwards from t1 through the seam to t2.
  std::unique_ptr<MbCurve2D> piece(shared.Trimmed(0.5, 1.5, -1));
  ASSERT_TRUE(piece);
  EXPECT_NEAR(piece->GetTMax() - piece->GetTMin(), Math::PI2 - 1.0, 1e-12);
  MbCartPoint a = At(*piece, 0.0), b = At(shared, 0.5);
  ExpectPoint(a, b.x, b.y, 1e-12);
  a = At(*piece, 1.0);
  b = At(shared, Math::PI2 - 0.5);
  ExpectPoint(a, b.x, b.y, 1e-12);
}

TEST(OffsetExtendedCurve, ContinuesAlongTheTangentBeyondAnOpenBasis) {
  MbLineSegment* seg = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0));
  MbOffsetExtendedCurve c(*seg, 1.0, -0.5, 1.5, true);
  EXPECT_EQ(c.IsA(), mt_OffsetExtendedCurve);
  EXPECT_EQ(c.GetTMin(), -0.5);
  EXPECT_EQ(c.GetTMax(), 1.5);
  EXPECT_EQ(c.GetBasisBegin(), 0.0);
  EXPECT_EQ(c.GetBasisEnd(), 1.0);
  EXPECT_EQ(c.GetExtensionBefore(), 0.5);
  EXPECT_EQ(c.GetExtensionAfter(), 0.5);
  ExpectPoint(At(c, -0.5), -5, 1, 1e-12);
  ExpectPoint(At(c, 1.5), 15, 1, 1e-12);
  ExpectPoint(At(c, 0.5), 5, 1, 1e-12);
}

TEST(OffsetExtendedCurve, InitSetsANewRange) {
  MbOffsetExtendedCurve c(*new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0)), 1.0, -0.5, 1.5, true);
  c.Init(0.0, 2.0);
  EXPECT_EQ(c.GetTMin(), 0.0);
  EXPECT_EQ(c.GetTMax(), 2.0);
  ExpectPoint(At(c, 2.0), 20, 1, 1e-12);
}

TEST(OffsetExtendedCurve, OnAClosedBasisIsClosed) {
  MbCircle* circle = new MbCircle(MbCartPoint(0, 0), 1);
  MbOffsetExtendedCurve closed(*circle, 0.5, true);
  EXPECT_TRUE(closed.IsClosed());
  ExpectPoint(At(closed, 1.0), 0.5 * std::cos(1.0), 0.5 * std::sin(1.0), 1e-12);
  ExpectExtendingDerivativesOver(closed, 6, 1e-5);
}

TEST(OffsetExtendedCurve, InverseKeepsThePoints) {
  MbEllipse* e = new MbEllipse(2, 1, MbCartPoint(0, 0), 0.0);
  MbCurve2D* arc = e->Trimmed(0.5, 2.0, 1);
  delete e;
  MbOffsetExtendedCurve c(*arc, 0.3, -0.4, 1.9, true);
  MbCartPoint p1 = At(c, -0.2), p2 = At(c, 0.7), p3 = At(c, 1.8);
  double s = c.GetTMin() + c.GetTMax();
  c.Inverse();
  ExpectPoint(At(c, s - (-0.2)), p1.x, p1.y, 1e-12);
  ExpectPoint(At(c, s - 0.7), p2.x, p2.y, 1e-12);
  ExpectPoint(At(c, s - 1.8), p3.x, p3.y, 1e-12);
}

TEST(OffsetExtendedCurve, PieceStartsAtItsFirstParameter) {
  for (bool inverted : {false, true}) {
    MbEllipse e(2, 1, MbCartPoint(0, 0), 0.0);
    MbOffsetExtendedCurve c(*e.Trimmed(0.5, 2.0, 1), 0.3, -0.4, 1.9, true);
    if (inverted) c.Inverse();
    std::unique_ptr<MbCurve2D> piece(c.Trimmed(0.0, 1.0, 1));
    ASSERT_TRUE(piece);
    MbCartPoint a = At(*piece, piece->GetTMin()), b = At(c, 0.0);
    ExpectPoint(a, b.x, b.y, 1e-12);
  }
}

TEST(OffsetExtendedCurve, InverseFollowsABasisWhoseRangeMoves) {
  // A cosinusoid's Inverse moves its range to [−tmax, −tmin] (the point at t goes to −t): the
  // extended offset's parameters must follow the basis's new range, not mirror in the old one.
  MbCosinusoid* wave = new MbCosinusoid(MbPlacement(MbCartPoint(0, 1), 0.0), 0.5, 0.3, 1.0, 1.0, 4.0);
  MbOffsetExtendedCurve c(*wave, 0.2, 0.5, 4.5, true);
  std::vector<MbCartPoint> before;
  std::vector<double> ts = {0.6, 1.0, 2.2, 3.9, 4.4};
  for (double t : ts) before.push_back(At(c, t));
  double oldMax = c.GetTMax();
  c.Inverse();
  EXPECT_NEAR(c.GetTMin(), -4.5, 1e-12);
  EXPECT_NEAR(c.GetTMax(), -0.5, 1e-12);
  EXPECT_NEAR(c.GetBasisBegin(), -4.0, 1e-12);
  EXPECT_NEAR(c.GetBasisEnd(), -1.0, 1e-12);
  // The reversed curve runs the same length of parameter from its new start.
  for (size_t i = 0; i < ts.size(); ++i)
    ExpectPoint(At(c, c.GetTMin() + (oldMax - ts[i])), before[i].x, before[i].y, 1e-12);
}

TEST(OffsetExtendedCurve, OnALineFollowsAnyMap) {
  // The line keeps measuring arc length from its moved origin: the range must follow the stretch
  // of its direction (and, under a map that is no similarity, the distance and a slide along it).
  // Every point of the piece, the ends included, is the image of the point at the same fraction.
  MbMatrix uniform, stretch, shear, mirror;
  uniform.Scale(2.5, 2.5);
  uniform.Move(1, -2);
  stretch.Scale(3, 0.5);
  shear.el[1][0] = 0.7; // x += 0.7·y
  shear.Move(-1, 4);
  mirror.Symmetry(MbCartPoint(1, 1), MbVector(1, 2));
  mirror.Scale(1, 2);
  const MbMatrix maps[] = {uniform, stretch, shear, mirror};
  for (size_t i = 0; i < 4; ++i) {
    MbOffsetExtendedCurve c(*new MbLine(MbCartPoint(1, 2), MbCartPoint(4, 6)), 0.8, -2.0, 7.0, true);
    std::vector<MbCartPoint> before;
    for (int j = 0; j <= 4; ++j) before.push_back(At(c, c.GetTMin() + (c.GetTMax() - c.GetTMin()) * j / 4));
    c.Transform(maps[i]);
    for (int j = 0; j <= 4; ++j) {
      MbCartPoint q = maps[i].Apply(before[j]);
      ExpectPoint(At(c, c.GetTMin() + (c.GetTMax() - c.GetTMin()) * j / 4), q.x, q.y, 1e-9);
    }
    EXPECT_EQ(c.GetBasisBegin(), c.GetTMin()) << i;
    EXPECT_EQ(c.GetBasisEnd(), c.GetTMax()) << i;
  }
  // Scale acts as the same map; the parameters are merely multiplied for a line along an axis.
  struct Case {
    MbCartPoint p1, p2;
    double sx, sy;
    bool pure;
    double k;
  } cases[] = {{MbCartPoint(0, 1), MbCartPoint(5, 1), 2.0, 3.0, true, 2.0},
               {MbCartPoint(1, 2), MbCartPoint(4, 6), 1.5, 1.5, true, 1.5},
               {MbCartPoint(1, 2), MbCartPoint(4, 6), 2.0, 0.5, false, 1.0}};
  for (const Case& k : cases) {
    MbOffsetExtendedCurve c(*new MbLine(k.p1, k.p2), -0.6, -1.0, 4.0, true);
    MbCartPoint a = At(c, -1.0), b = At(c, 4.0);
    double f = 0.0;
    EXPECT_EQ(c.Scale(k.sx, k.sy, f), k.pure);
    EXPECT_NEAR(f, k.k, 1e-12);
    ExpectPoint(At(c, c.GetTMin()), a.x * k.sx, a.y * k.sy, 1e-9);
    ExpectPoint(At(c, c.GetTMax()), b.x * k.sx, b.y * k.sy, 1e-9);
    if (k.pure) {
      EXPECT_NEAR(c.GetTMax(), 4.0 * k.k, 1e-12);
    }
  }
}
