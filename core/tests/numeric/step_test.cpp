// The shared start of the default step functions: the bounds, the answer beyond the ends of an
// open curve, the step at a stationary point.
#include <gtest/gtest.h>

#include <cmath>

#include "core/numeric/step.h"

namespace {

TEST(StepRange, BoundsAndTheAnswerBeyondTheEnds) {
  // [2, 6]: range 4, deltaMin 0.005, so s = 0.02; S = 1 open, 0.2 closed.
  struct Case {
    bool closed;
    double t;
    bool known;
    double result;
  } cases[] = {
      {false, 4.0, false, 0.0},  {false, 6.01, false, 0.0}, // inside, or within s beyond an end
      {false, 1.99, false, 0.0}, {false, 6.03, true, 1.0},  // beyond tmax + s: S
      {false, 1.9, true, 0.1},                              // before tmin - s: back to tmin
      {true, 9.0, false, 0.0},   {true, -5.0, false, 0.0},  // a closed curve has no beyond
  };
  for (const Case& c : cases) {
    double S = 0.0, s = 0.0, known = -1.0;
    EXPECT_EQ(detail::StepRange(2.0, 6.0, c.closed, 0.005, c.t, S, s, known), c.known) << c.t;
    EXPECT_EQ(S, (c.closed ? detail::kClosedStepShare : detail::kOpenStepShare) * 4.0);
    EXPECT_EQ(s, 0.005 * 4.0);
    EXPECT_NEAR(known, c.known ? c.result : -1.0, 1e-15) << c.t;
  }
}

// A curve on [0, 1] that stands still up to 0.5 and moves after it.
struct HalfStill {
  double GetTMax() const { return 1.0; }
  struct Vec {
    double l;
    double Length() const { return l; }
  };
  void FirstDer(double& t, Vec& d) const { d.l = t > 0.5 ? 1.0 : 0.0; }
};

TEST(StationaryStep, SmallestWhenTheCurveMovesOnElseLargest) {
  HalfStill c;
  const double S = 0.25, s = 0.1, eps = 1e-10;
  EXPECT_EQ(detail::StationaryStep<HalfStill::Vec>(c, 0.45, S, s, eps), s); // 0.55 moves
  EXPECT_EQ(detail::StationaryStep<HalfStill::Vec>(c, 0.2, S, s, eps), S);  // 0.3 still
  EXPECT_EQ(detail::StationaryStep<HalfStill::Vec>(c, 0.95, S, s, eps), s); // near the end: 0.85
  EXPECT_EQ(detail::StationaryStep<HalfStill::Vec>(c, 0.55, S, s, eps), s); // 0.65
}

} // namespace
