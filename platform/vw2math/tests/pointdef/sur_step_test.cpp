#include <gtest/gtest.h>

#include <cmath>

#include "platform/vw2math/pointdef/sur_step.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"

using namespace testkit;

// Knots of a uniform cubic with a triple (C0) knot at 2: spans 3 .. 6 over [0, 4].
static SArray<double> Knots() { return Values({0, 0, 0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 4}); }

TEST(SurStep, StraightSpanRunsToTheKnotAndReportsIt) {
  SArray<double> k = Knots();
  const int deg = 3, count = int(k.Count()) - 1 - deg; // 9
  struct Case {
    double t;
    int span;
    bool forward;
    int code;
    double tEnd;
  } cases[] = {
      {0.5, 3, true, 1, 1.0},   // a simple knot: go on
      {1.5, 4, true, -1, 2.0},  // a triple knot: the first derivative may jump
      {3.5, 8, true, -2, 4.0},  // the end of the range
      {0.5, 3, false, -2, 0.0}, // backward to the start
      {2.5, 7, false, -1, 2.0}, // backward onto the triple knot
  };
  for (const Case& c : cases) {
    double t = c.t, step = 0.0, turn = 0.39, sag = 1.0;
    int span = c.span;
    int code =
        SurStep(false, t, step, k, span, deg, count, c.forward, turn, sag, 1.0, 0.0, 0.0, 0.0, 0.039, 0.1);
    EXPECT_EQ(code, c.code) << c.t;
    EXPECT_NEAR(t, c.tEnd, 1e-9) << c.t;
    EXPECT_NEAR(step, std::fabs(c.tEnd - c.t), 1e-9);
    if (code == -1) {
      EXPECT_EQ(span, c.span); // left at the span whose end knot the caller weighs
    }
  }
}

// Derivatives so small that the sag reach overflows a double (a fuzzed record): the piece is as
// good as straight and the march goes to the span's end at once instead of spinning.
TEST(SurStep, ReachBeyondEveryDoubleGoesToTheSpanEnd) {
  SArray<double> k = Values({0, 0, 0, 0, 10, 10, 10, 10});
  for (double d : {1e-320, 4.9e-324}) {
    double S = 0.5, t = 1.0, step = 0.0, turn = 0.0;
    int span = 3;
    const int code = SurStep(false, t, step, k, span, 3, 4, true, turn, S, 1.0, 0.0, 0.0, d, 0.0, 0.1 * S);
    EXPECT_EQ(code, -2) << d;
    EXPECT_EQ(t, 10.0) << d;
  }
}

TEST(SurStep, SagAllowanceLimitsTheStepInsideASpan) {
  SArray<double> k = Values({0, 0, 0, 0, 10, 10, 10, 10});
  // constant second derivative 2: h = sqrt(8 sag / 2)
  double sag = 0.01, S = std::sqrt(8 * sag), t = 1.0, step = 0.0, turn = 0.0;
  int span = 3;
  int code =
      SurStep(false, t, step, k, span, 3, 4, true, turn, S, 1.0, 2.0, std::sqrt(2.0), 0.0, 0.0, 0.1 * S);
  EXPECT_EQ(code, 0);
  EXPECT_NEAR(step, std::sqrt(8 * sag / 2.0), 1e-9);
  EXPECT_LT(S, 0.1 * std::sqrt(8 * sag)); // the allowance is spent
  // a spent allowance: no move, code 0
  double t2 = 1.0, st2 = 0.0, none = 0.0, tz = 0.0;
  EXPECT_EQ(SurStep(false, t2, st2, k, span, 3, 4, true, tz, none, 1, 2, 1.4, 0, 0, 0.01), 0);
  EXPECT_EQ(t2, 1.0);
  // invalid input
  double t3 = 0.5, st3 = 0, a = 1, b = 1;
  int sp = 0;
  EXPECT_EQ(SurStep(false, t3, st3, k, sp, 0, 4, true, a, b, 1, 0, 0, 0, 0, 0), 0);
}

TEST(SurStep, EveryCallWithAllowanceMakesProgress) {
  SArray<double> k = Knots();
  // starting exactly on knots: the parameter moves into the next span without any charge
  for (bool forward : {true, false}) {
    for (double t0 : {1.0, 2.0, 3.0}) {
      double t = t0, step = 0.0, turn = 0.39, sag = 1.0;
      int span = -5; // a stale hint
      int code = SurStep(true, t, step, k, span, 3, 9, forward, turn, sag, 1.0, 0.0, 0.0, 0.0, 0.039, 0.1);
      EXPECT_GT(code, 0);
      EXPECT_NE(t, t0);
      EXPECT_EQ(sag, 1.0);
      EXPECT_EQ(forward, t > t0);
    }
  }
}

TEST(SurDeviationStep, KnotCodesByContinuity) {
  // quadratic-free cubic knots: 1 simple, 2 double (C1), 3 triple (C0)
  SArray<double> k = Values({0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4});
  const int deg = 3, count = int(k.Count()) - 1 - deg;
  struct Case {
    double t;
    int code;
  } cases[] = {{0.5, 1}, {1.5, -1}, {2.5, -2}, {3.5, -3}};
  for (const Case& c : cases) {
    double t = c.t, step = 0.0, angle = 0.3, curv = 1.0;
    int span = -1;
    EXPECT_EQ(SurDeviationStep(t, step, k, span, deg, count, true, angle, curv, 1.0, 0.0, 0.0, 0.03, 0.1),
              c.code)
        << c.t;
  }
  // the turn bound inside a span: h = angle * d1 / d2
  SArray<double> one = Values({0, 0, 0, 0, 10, 10, 10, 10});
  double t = 0.0, step = 0.0, angle = 0.2, curv = 1.0;
  int span = 3;
  EXPECT_EQ(SurDeviationStep(t, step, one, span, 3, 4, true, angle, curv, 2.0, 4.0, 0.0, 0.02, 0.1), 0);
  EXPECT_NEAR(step, 0.2 * 2.0 / 4.0, 1e-12);
}

TEST(SurStepCS, SegmentsAreCrossedWithCodeTwo) {
  SArray<double> par = Values({0, 1, 3, 4});
  double t = 0.5, step = 0.0, len = 0.39, sag = 1.0;
  int seg = 0;
  EXPECT_EQ(SurStepCS(t, step, par, seg, true, false, len, sag, 1.0, 0.0, 0.0, 0.0, 0.039, 0.1), 2);
  EXPECT_EQ(seg, 1);
  EXPECT_GT(t, 1.0);
  double tb = 3.5, sb = 0.0, lb = 0.39, gb = 1.0;
  int sgb = 2;
  EXPECT_EQ(SurStepCS(tb, sb, par, sgb, true, false, lb, gb, 1.0, 0.0, 0.0, 0.0, 0.039, 0.1), -2);
  EXPECT_EQ(tb, 4.0);
  double ta = 2.0, sa = 0.0, an = 0.3, cu = 1.0;
  int sga = 1;
  EXPECT_EQ(SurDeviationStepCS(ta, sa, par, sga, false, an, cu, 1.0, 0.0, 0.0, 0.03, 0.1), 2);
  EXPECT_LT(ta, 1.0);
}
