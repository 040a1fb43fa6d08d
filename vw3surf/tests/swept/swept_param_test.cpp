// The correction of a swept surface's parameter into its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/vw2math/base/mb_math.h"
#include "vw3surf/swept/detail/swept_param.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CorrectSweptParam, ClosedDirectionsWrapByWholePeriodsAsThePlainLoop) {
  const double tmin = -0.5, tmax = -0.5 + Math::PI2, period = tmax - tmin;
  for (double t : {7.0, -7.0, 20.0, -40.0, tmax + 1e-12, tmin - 1e-12, 0.25}) {
    SCOPED_TRACE(t);
    double plain = t;
    while (plain < tmin) plain += period;
    while (plain > tmax) plain -= period;
    double got = t;
    detail::CorrectSweptParam(got, tmin, tmax, true);
    EXPECT_EQ(got, plain);
  }
  double t = 7.0;
  detail::CorrectSweptParam(t, 0.0, Math::PI2, true);
  EXPECT_EQ(t, 7.0 - Math::PI2);
}

TEST(CorrectSweptParam, OpenDirectionsClamp) {
  for (double t : {7.0, kInf}) {
    double got = t;
    detail::CorrectSweptParam(got, 0.0, 1.0, false);
    EXPECT_EQ(got, 1.0);
  }
  for (double t : {-7.0, -kInf}) {
    double got = t;
    detail::CorrectSweptParam(got, 0.0, 1.0, false);
    EXPECT_EQ(got, 0.0);
  }
  double inside = 0.3;
  detail::CorrectSweptParam(inside, 0.0, 1.0, false);
  EXPECT_EQ(inside, 0.3);
}

// NaN never ends a loop that adds the period until the value is in range, and a far value would
// take some 1e299 turns: each returns, a non-finite one as it came, a far one inside the range.
TEST(CorrectSweptParam, ReturnsOnNonFiniteAndFarValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (bool closed : {false, true}) {
    double t = nan;
    detail::CorrectSweptParam(t, 0.0, Math::PI2, closed);
    EXPECT_TRUE(std::isnan(t));
  }
  for (double inf : {kInf, -kInf}) {
    double t = inf;
    detail::CorrectSweptParam(t, 0.0, Math::PI2, true);
    EXPECT_EQ(t, inf);
  }
  for (double far : {1e300, -1e300, 1e17, -3e16}) {
    SCOPED_TRACE(far);
    double t = far;
    detail::CorrectSweptParam(t, 0.0, Math::PI2, true);
    EXPECT_GE(t, 0.0);
    EXPECT_LE(t, Math::PI2);
  }
  // A range of no width or of infinite width is no period: the value stays.
  for (double tmax : {0.0, kInf}) {
    double t = 5.0;
    detail::CorrectSweptParam(t, 0.0, tmax, true);
    EXPECT_EQ(t, 5.0);
  }
}

} // namespace
