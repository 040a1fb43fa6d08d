// The 7-point Gauss–Legendre rule: its nodes and weights against the Legendre polynomial, its
// exactness on polynomials.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/numeric/gauss.h"

namespace {

const double kUlp = std::numeric_limits<double>::epsilon();

// P7 and its derivative by the three-term recurrence.
void Legendre7(double x, double& p, double& dp) {
  double p0 = 1.0, p1 = x;
  for (int n = 1; n < 7; ++n) {
    double p2 = ((2 * n + 1) * x * p1 - n * p0) / (n + 1);
    p0 = p1;
    p1 = p2;
  }
  p = p1;
  dp = 7.0 * (x * p1 - p0) / (x * x - 1.0);
}

TEST(GaussRule, NodesAreTheRootsOfTheLegendrePolynomial) {
  for (int i = 0; i < detail::kGaussPoints; ++i) {
    const double x = detail::kGaussNode[i];
    double p, dp;
    Legendre7(x, p, dp);
    // One rounding of the node moves P7 by at most |P7'| times half an ulp of x.
    EXPECT_LE(std::fabs(p), 8 * kUlp * std::fabs(dp)) << i;
    // w = 2 / ((1 − x²) P7'(x)²).
    EXPECT_NEAR(detail::kGaussWeight[i], 2.0 / ((1.0 - x * x) * dp * dp), 8 * kUlp) << i;
    EXPECT_EQ(detail::kGaussNode[i], -detail::kGaussNode[detail::kGaussPoints - 1 - i]) << i;
    EXPECT_EQ(detail::kGaussWeight[i], detail::kGaussWeight[detail::kGaussPoints - 1 - i]) << i;
    if (i > 0) {
      EXPECT_LT(detail::kGaussNode[i - 1], x);
    }
  }
  // The middle weight is 512/1225.
  EXPECT_NEAR(detail::kGaussWeight[3], 512.0 / 1225.0, kUlp);
  double sum = 0.0;
  for (double w : detail::kGaussWeight) sum += w;
  EXPECT_NEAR(sum, 2.0, 4 * kUlp);
}

TEST(GaussRule, ExactForPolynomialsUpToDegreeThirteen) {
  struct Case {
    double a, b;
  } cases[] = {{-1.0, 1.0}, {0.0, 1.0}, {-0.3, 2.7}, {2.0, -1.0}};
  for (const Case& c : cases) {
    for (int k = 0; k <= 13; ++k) {
      int calls = 0;
      double got = detail::GaussIntegral(c.a, c.b, [&](double x) {
        ++calls;
        return std::pow(x, k);
      });
      double exact = (std::pow(c.b, k + 1) - std::pow(c.a, k + 1)) / (k + 1);
      EXPECT_NEAR(got, exact, 64 * kUlp * (1.0 + std::fabs(exact))) << k << " on " << c.a << ", " << c.b;
      EXPECT_EQ(calls, detail::kGaussPoints);
    }
  }
  // Degree 14 is the first it misses: the rule's error term is 2^15 (7!)^4 / (15 (14!)^3) f^(14).
  double got = detail::GaussIntegral(-1.0, 1.0, [](double x) { return std::pow(x, 14); });
  const double fact7 = 5040.0, fact14 = 87178291200.0;
  double error = std::pow(2.0, 15) * std::pow(fact7, 4) / (15.0 * std::pow(fact14, 3)) * fact14;
  EXPECT_NEAR(2.0 / 15.0 - got, error, 1e-3 * error);
}

// The adaptive rule within a shared budget: a smooth integrand is as accurate as with its own
// budget, an integrand that is noise everywhere stops at the budget, and an empty budget gives the
// 7-point rule alone.
TEST(AdaptiveGauss, SharedBudgetBoundsTheWork) {
  int calls = 0;
  auto smooth = [&](double x) {
    ++calls;
    return std::exp(x);
  };
  int budget = 1000;
  const double got = detail::AdaptiveGaussIntegral(0.0, 2.0, smooth, 1e-13, 0.0, budget);
  EXPECT_NEAR(got, std::exp(2.0) - 1.0, 1e-13 * got);
  EXPECT_LT(budget, 1000);
  EXPECT_EQ(got, detail::AdaptiveGaussIntegral(0.0, 2.0, smooth, 1e-13));

  // Noise: every interval would split to the limit. Over 1,000 intervals the budget of 50 splits
  // allows 7 calls per interval plus 14 per split.
  unsigned seed = 12345;
  auto noise = [&](double) {
    ++calls;
    seed = seed * 1103515245u + 12345u;
    return double(seed >> 8);
  };
  budget = 50;
  calls = 0;
  for (int i = 0; i < 1000; ++i) detail::AdaptiveGaussIntegral(i, i + 1.0, noise, 1e-13, 0.0, budget);
  EXPECT_EQ(budget, 0);
  EXPECT_EQ(calls, 1000 * 7 + 50 * 14);

  budget = 0;
  calls = 0;
  const double rule = detail::AdaptiveGaussIntegral(0.0, 2.0, smooth, 1e-13, 0.0, budget);
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(rule, detail::GaussIntegral(0.0, 2.0, smooth));
}

// An interval only a few rounding units wide is not split: its nodes sample the rounding of the
// parameter.
TEST(AdaptiveGauss, NoSplitBelowTheParameterResolution) {
  int calls = 0;
  auto f = [&](double x) {
    ++calls;
    return std::sin(1e3 * x);
  };
  const double a = 1e15;
  detail::AdaptiveGaussIntegral(a, a + 8.0, f, 1e-13);
  EXPECT_EQ(calls, 7);
}

} // namespace
