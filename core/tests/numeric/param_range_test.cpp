// Bringing a parameter into a range: snapping, clamping, wrapping by whole periods and the clamp
// after the wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/numeric/param_range.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kEps = 1e-8;

TEST(PutIntoRange, SnapsClampsAndWraps) {
  struct Case {
    double t;
    bool periodic;
    double out;
  } cases[] = {
      {-0.25, false, 0.0},        {2.5, false, 1.0},         {0.4, false, 0.4}, {0.5e-8, false, 0.0},
      {1.0 - 0.5e-8, false, 1.0}, {-0.25, true, 0.75},       {2.5, true, 0.5},  {-7.25, true, 0.75},
      {0.4, true, 0.4},           {1.0 - 0.5e-8, true, 1.0},
  };
  for (const Case& c : cases) {
    double t = c.t;
    EXPECT_TRUE(detail::PutIntoRange(t, 0.0, 1.0, c.periodic, kEps)) << c.t;
    EXPECT_NEAR(t, c.out, 1e-15) << c.t << (c.periodic ? " periodic" : "");
  }
}

TEST(PutIntoRange, RefusesWhatCannotBePlaced) {
  for (double bad : {kNaN, kInf, -kInf}) {
    double t = bad;
    EXPECT_FALSE(detail::PutIntoRange(t, 0.0, 1.0, true, kEps));
    if (std::isnan(bad)) {
      EXPECT_TRUE(std::isnan(t));
    } else {
      EXPECT_EQ(t, bad);
    }
  }
  // A range no wider than eps (or NaN): only the snap.
  double t = 3.0;
  EXPECT_FALSE(detail::PutIntoRange(t, 0.5, 0.5, false, kEps));
  EXPECT_EQ(t, 3.0);
  t = 0.5 + 0.5e-8;
  EXPECT_FALSE(detail::PutIntoRange(t, 0.5, 0.5, false, kEps));
  EXPECT_EQ(t, 0.5);
  t = 3.0;
  EXPECT_FALSE(detail::PutIntoRange(t, kNaN, 1.0, true, kEps));
  EXPECT_EQ(t, 3.0);
  // A periodic range of infinite width cannot be wrapped: clamped.
  t = -3.0;
  EXPECT_TRUE(detail::PutIntoRange(t, 0.0, kInf, true, kEps));
  EXPECT_EQ(t, 0.0);
}

// Parameters exactly one to three periods outside: the shift's rounding must never leave them
// outside the range.
TEST(PutIntoRange, WholePeriodsOutsideLandInside) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> start(-10.0, 10.0), width(0.1, 10.0);
  int count = 0;
  for (int i = 0; i < 200; ++i) {
    const double tmin = start(rng), tmax = tmin + width(rng), d = tmax - tmin;
    for (int k = 1; k <= 3; ++k) {
      for (double t0 : {tmin - k * d, tmax + k * d}) {
        double t = t0;
        ASSERT_TRUE(detail::PutIntoRange(t, tmin, tmax, true, kEps));
        EXPECT_GE(t, tmin) << t0;
        EXPECT_LE(t, tmax) << t0;
        // The same point of the period: within rounding of an end.
        EXPECT_LE(std::min(std::fabs(t - tmin), std::fabs(t - tmax)), 1e-13) << t0;
        ++count;
      }
    }
  }
  EXPECT_EQ(count, 1200);
}

} // namespace

namespace {

// Far beyond a base, an exact remainder takes t to the same point of the period near it; near
// parameters are left to the caller's shifts.
TEST(BringNear, FarParametersComeNearByAnExactRemainder) {
  const double period = 0.75; // exact in binary: the remainders are exact too
  struct Case {
    double t, slack, out;
  } cases[] = {
      {100.0 * period + 0.5, 0.0, 0.5},
      {-(100.0 * period + 0.5), 0.0, -0.5},
      {100.0 * period + 0.5, 2.0, 2.0},                // two periods of slack: 0.5 + 1.5
      {10.0 * period + 0.5, 0.0, 10.0 * period + 0.5}, // within kFarPeriods: unchanged
  };
  for (const Case& c : cases) {
    double t = c.t;
    detail::BringNear(t, 0.0, period, c.slack);
    EXPECT_EQ(t, c.out) << c.t;
  }
  double t = std::numeric_limits<double>::infinity();
  detail::BringNear(t, 0.0, period, 0.0);
  EXPECT_TRUE(std::isinf(t));
  EXPECT_FALSE(detail::IsPositivePeriod(0.0));
  EXPECT_FALSE(detail::IsPositivePeriod(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(detail::IsPositivePeriod(period));
}

} // namespace
