// Random type numbers: whole, in range, spread over it, not repeated.
#include "platform/vrtsys/system/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

TEST(RandNumber, WholeNumbersOverTheRangeOfTypeNumbers) {
  constexpr int draws = 20000;
  constexpr double low = 1e11;
  constexpr double high = 1e12;
  std::set<double> seen;
  double sum = 0.0;
  int lowerHalf = 0;
  for (int i = 0; i < draws; ++i) {
    const double n = RandNumber();
    ASSERT_GE(n, low);
    ASSERT_LT(n, high);
    ASSERT_EQ(n, std::floor(n));
    seen.insert(n);
    sum += n;
    if (n < (low + high) / 2) ++lowerHalf;
  }
  // Among 9e11 numbers a repeat within 2e4 draws has a chance of about 2e-4.
  EXPECT_GE(seen.size(), static_cast<size_t>(draws - 1));
  // The mean of uniform draws lies within six of its standard errors of the middle.
  const double spread = (high - low) / std::sqrt(12.0);
  EXPECT_NEAR(sum / draws, (low + high) / 2, 6 * spread / std::sqrt(static_cast<double>(draws)));
  const double halfSpread = std::sqrt(draws * 0.25);
  EXPECT_NEAR(lowerHalf, draws / 2, 6 * halfSpread);
}
