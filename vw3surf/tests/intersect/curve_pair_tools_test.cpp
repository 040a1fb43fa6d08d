// The curve-pair tools of the closed-form handlers: cosinusoid pieces of an elliptic section, the
// period moves of u-curves and the generator segments.
#include "vw3surf/intersect/curve_pair_tools.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/vw2math/analytic/line_segment.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/tests/intersect/pair_test_support.h"

namespace {

using pairtest::CurveAt;
using pairtest::Held;

constexpr double kPi = 3.141592653589793;

// Entry i of c1 and entry i of c2 belong together, so a cut in one list needs a matching cut in
// the other.
struct Lists {
  PArray<MbCurve2D> c1{4, 4, true}, c2{4, 4, true};
};

// Reference ordinate of a section at angle t. A NaN amplitude makes it NaN, which is why the NaN
// call below is checked by list count instead.
double Cos(double amplitude, double phase, double vBase, double t) {
  return vBase + amplitude * std::cos(t + phase);
}

TEST(AddCosinusoidPieces, CutsAtTheOtherPhaseAndOrdersThePieces) {
  struct Case {
    int side;
    double phase, other;
    bool flag;
    unsigned count;
    int ambiguous;
    // In the two-piece rows the shorter piece is expected first: s = 1 leaves [0, 1] ahead of a
    // piece of length 5.28, while s = 4 puts [4, 2 pi], length 2.28, ahead of [0, 4]. At half a
    // turn the lengths tie, hence the ambiguous count.
    double firstStartX; // x of the first piece's start
  };
  // s = (flag ? other : -other) - phase.
  const Case cases[] = {
      {0, 0.0, -1.0, false, 2, 0, 0.0},                // s = 1: [0, 1] then [1, 2 pi]
      {0, 0.0, -4.0, false, 2, 0, 4.0},                // s = 4: [4, 2 pi] first
      {0, 0.0, -kPi, false, 2, 1, kPi},                // half a turn: ambiguous
      {0, 0.5, 0.5 + 1e-12, true, 1, 0, 0.0},          // s near 0: whole
      {1, 0.0, 2 * kPi - 1e-12, false, 1, 0, 2 * kPi}, // |s| near 2 pi, side 1 unflagged: whole, reversed
      {0, 1.0, 8.0, true, 2, 0, 0.0},                  // s = 7 wraps to 7 - 2 pi
  };
  for (const Case& c : cases) {
    PArray<MbCurve2D> list(4, 4, true);
    int ambiguous = 0;
    AddCosinusoidPieces(c.side, 2.0, c.phase, c.other, 3.0, list, c.flag, ambiguous);
    ASSERT_EQ(list.Count(), c.count) << c.other;
    EXPECT_EQ(ambiguous, c.ambiguous) << c.other;
    EXPECT_NEAR(CurveAt(*list[0], 0).x, c.firstStartX, 1e-9) << c.other;
    for (unsigned i = 0; i < list.Count(); ++i)
      for (int j = 0; j <= 10; ++j) {
        // The expected y is computed from the sampled x, so the check holds for either direction
        // of travel and any parameter speed.
        const MbCartPoint p = CurveAt(*list[i], j / 10.0);
        EXPECT_NEAR(p.y, Cos(2.0, c.phase, 3.0, p.x), 1e-9);
      }
  }
  PArray<MbCurve2D> list(4, 4, true);
  int ambiguous = 0;
  // A NaN amplitude must add nothing to the list.
  AddCosinusoidPieces(0, std::nan(""), 0.0, 1.0, 0.0, list, false, ambiguous);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(ShiftCurveOnePeriod, MovesAtMostOnePeriod) {
  // One period takes the start from -10 to about -3.72, still below 0, so this shows that a single
  // call does not go on until the curve is inside.
  MbLineSegment seg(MbCartPoint(-10, 0), MbCartPoint(-9, 1));
  EXPECT_TRUE(ShiftCurveOnePeriod(seg, 0, 2 * kPi));
  EXPECT_NEAR(CurveAt(seg, 0).x, -10 + 2 * kPi, 1e-12);
  MbLineSegment in(MbCartPoint(1, 0), MbCartPoint(2, 1));
  EXPECT_FALSE(ShiftCurveOnePeriod(in, 0, 2 * kPi));
}

TEST(FitCurvesIntoUPeriod, FarCurvesMoveByWholePeriodsInOneStep) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  const double period = 2 * kPi;
  // For example -30 / (2 pi) floors to -5 and gives about 1.42, 40 floors to 6 and gives about
  // 2.30, and 3 stays put.
  for (double x : {-1e9, -30.0, 3.0, 40.0, 1e9}) {
    Lists l;
    l.c1.Add(new MbLineSegment(MbCartPoint(x, 0), MbCartPoint(x, 1)));
    l.c2.Add(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(0, 1)));
    FitCurvesIntoUPeriod(l.c2, *cyl, l.c1);
    ASSERT_EQ(l.c1.Count(), 1u);
    const double got = CurveAt(*l.c1[0], 0.5).x;
    const double want = x - std::floor(x / period) * period;
    EXPECT_GE(got, 0.0);
    EXPECT_LE(got, period);
    // The factor is 1 even at |x| = 1e9, so each row is held to 1e-6. Doubles near 1e9 are about
    // 1.2e-7 apart, which rules out a much tighter bound.
    EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::fabs(x) * 1e-9)) << x;
  }
  // Far beyond any period count a loop could walk: ends, finite.
  Lists l;
  l.c1.Add(new MbLineSegment(MbCartPoint(1e300, 0), MbCartPoint(1e300, 1)));
  l.c2.Add(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(0, 1)));
  FitCurvesIntoUPeriod(l.c2, *cyl, l.c1);
  ASSERT_EQ(l.c1.Count(), 1u);
  // Neighbouring doubles at 1e300 lie far more than a period apart, so the reduced position
  // carries no meaning and only finiteness is checked.
  EXPECT_TRUE(std::isfinite(CurveAt(*l.c1[0], 0.5).x));
}

TEST(FitCurvesIntoUPeriod, CrossingCurvesAreCutAndPiecesMoved) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Lists l;
  // u = 0 is crossed at parameter 0.5, giving [-1, 0], which moves up by 2 pi, and [0, 1], which
  // stays. The partner has to be cut at the same parameter, at x = 6.
  l.c1.Add(new MbLineSegment(MbCartPoint(-1, 0), MbCartPoint(1, 1)));
  l.c2.Add(new MbLineSegment(MbCartPoint(5, 0), MbCartPoint(7, 1)));
  FitCurvesIntoUPeriod(l.c2, *cyl, l.c1);
  ASSERT_EQ(l.c1.Count(), 2u);
  ASSERT_EQ(l.c2.Count(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    // The midpoint lies away from the cut, so it tells clearly which period the piece ended up in.
    const MbCartPoint a = CurveAt(*l.c1[i], 0.5);
    EXPECT_GE(a.x, -1e-9);
    EXPECT_LE(a.x, 2 * kPi + 1e-9);
    // The partner is the same line moved by 6: equal y at equal parameters.
    EXPECT_NEAR(CurveAt(*l.c2[i], 0.5).y, a.y, 1e-9);
  }
}

TEST(AddGeneratorSegment, OnlyASeamGeneratorMayMove) {
  Held c1(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held c2(new MbCylinderSurface(
      pairtest::Frame(MbCartPoint3D(1.5, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0)), 1.0, 1.0));
  PArray<MbCurve2D> list(4, 4, true);
  // u = 1 is inside the domain, so the generator must keep its u whatever the senses would decide
  // at the seam.
  AddGeneratorSegment(*c1, 1.0, 0.0, 1.0, true, *c2, 2.0, 0.0, true, 1, list);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_NEAR(CurveAt(*list[0], 0).x, 1.0, 1e-15);
  EXPECT_NEAR(CurveAt(*list[0], 1).y, 1.0, 1e-15);
  for (bool sense : {false, true})
    for (int n : {-1, 1}) {
      // u = 0 and u = 2 pi are the same generator in space, so both are accepted here. The list
      // keeps growing across the four combinations, so the newest entry is the one read.
      AddGeneratorSegment(*c1, 0.0, 0.0, 1.0, sense, *c2, kPi, 0.0, true, n, list);
      const double x = CurveAt(*list[list.Count() - 1], 0).x;
      EXPECT_TRUE(std::fabs(x) < 1e-12 || std::fabs(x - 2 * kPi) < 1e-12) << x;
    }
}

} // namespace
