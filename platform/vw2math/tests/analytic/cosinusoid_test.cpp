// The cosinusoid: a cosine wave in its own frame.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/vw2math/analytic/cosinusoid.h"
#include "testkit/expect.h"

using namespace testkit;

// Checks a cosine wave whose parameter runs along the first axis of its frame while the height
// follows the cosine. Points are compared with that formula, then again after reversal, motion and
// stretching. Trimming a closed wave shows how a piece passes the seam.
TEST(Cosinusoid, IsACosineWaveInItsFrame) {
  MbCosinusoid c(2.0, 0.5, false);
  EXPECT_EQ(c.IsA(), mt_Cosinusoid);
  EXPECT_EQ(c.GetTMin(), 0.0);
  EXPECT_DOUBLE_EQ(c.GetTMax(), Math::PI2);
  for (double t : {0.0, 1.0, 3.0}) ExpectPoint(At(c, t), t, 2 * std::cos(t + 0.5));
  ExpectExtendingDerivativesOver(c);
  MbPlacement place(MbCartPoint(0, 5), MbVector(-1, 0), MbVector(0, 1));
  MbCosinusoid d(place, 1.5, 0.3, 2.0, -1.0, -3.0);
  EXPECT_EQ(d.GetTMin(), -3.0);
  EXPECT_EQ(d.GetLevel(), 5.0);
  EXPECT_FALSE(d.IsAlongX(1e-10));
  // The frame's first axis points to -x, so t = -2 lands at x = 2.
  ExpectPoint(At(d, -2.0), 2.0, 5 + 1.5 * std::cos(-4.0 + 0.3));
  ExpectExtendingDerivativesOver(d);
}

TEST(Cosinusoid, InverseRunsThePointsBackwardsFromMinusT) {
  MbCosinusoid c(1.0, 0.4, false);
  MbCartPoint p = At(c, 2.0);
  c.Inverse();
  ExpectPoint(At(c, -2.0), p.x, p.y, 1e-12);
  MbMatrix m;
  m.Rotate(MbCartPoint(1, 1), 0.7);
  m.Move(3, -2);
  ExpectTransformMovesPoint(c, m, -1.0);
}

TEST(Cosinusoid, StretchAlongTheWaveScalesItsParameter) {
  MbCosinusoid s(1.0, 0.0, false);
  double k = 0;
  MbCartPoint r = At(s, 1.0);
  EXPECT_TRUE(s.Scale(2, 3, k));
  EXPECT_DOUBLE_EQ(k, 2.0);
  // The point once at 1.0 is now at 1.0 * k = 2.
  ExpectPoint(At(s, 2.0), 2 * r.x, 3 * r.y, 1e-12);
}

TEST(Cosinusoid, ClosedWavePieceRunsAcrossThePeriod) {
  MbCosinusoid w(1.0, 0.0, true);
  EXPECT_TRUE(w.IsClosed());
  std::unique_ptr<MbCurve2D> piece(w.Trimmed(5.0, 1.0, 1)); // across the period
  ASSERT_TRUE(piece);
  // From 5 up to 2π, then on to 1: 2π - 4, about 2.283.
  EXPECT_NEAR(piece->GetTMax() - piece->GetTMin(), 2 + Math::PI2 - 6, 1e-12);
}
