// Roots of one function of one parameter: the bracketed root and the confined Newton, against
// closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/numeric/root.h"

namespace {

const double kUlp = std::numeric_limits<double>::epsilon();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(BracketedRoot, FindsTheRootOfAClosedForm) {
  struct Case {
    const char* name;
    double (*g)(double);
    double (*dg)(double);
    double lo, hi, root;
  } cases[] = {
      {"cos", [](double x) { return std::cos(x); }, [](double x) { return -std::sin(x); }, 0.0, 3.0,
       std::acos(0.0)},
      {"cube", [](double x) { return x * x * x - 2.0; }, [](double x) { return 3.0 * x * x; }, 0.0, 2.0,
       std::cbrt(2.0)},
      // Newton from the middle leaves the bracket at once: bisection takes over.
      {"atan", [](double x) { return std::atan(x - 0.7); },
       [](double x) { return 1.0 / (1.0 + (x - 0.7) * (x - 0.7)); }, -20.0, 30.0, 0.7},
      // Flat at the root (a double root of the derivative's sign change): slow but bracketed.
      {"flat", [](double x) { return std::pow(x - 1.0, 3); },
       [](double x) { return 3.0 * (x - 1.0) * (x - 1.0); }, 0.0, 3.0, 1.0},
      // A derivative that is not a number only bisects.
      {"nan slope", [](double x) { return x - 0.3; }, [](double) { return kNaN; }, -1.0, 1.0, 0.3},
  };
  for (const Case& c : cases) {
    auto gd = [&c](double t, double& g, double& dg) {
      g = c.g(t);
      dg = c.dg(t);
    };
    // Either orientation of the bracket and of the sign change.
    for (bool swap : {false, true}) {
      double lo = swap ? c.hi : c.lo, hi = swap ? c.lo : c.hi;
      double t = detail::BracketedRoot(gd, lo, hi, c.g(lo), c.g(hi));
      EXPECT_GE(t, std::min(c.lo, c.hi)) << c.name;
      EXPECT_LE(t, std::max(c.lo, c.hi)) << c.name;
      double tol = std::string(c.name) == "flat" ? 1e-5 : 16 * kUlp * (1.0 + std::fabs(c.root));
      EXPECT_NEAR(t, c.root, tol) << c.name << (swap ? " swapped" : "");
    }
  }
}

TEST(BracketedRoot, AnEndWithAZeroValueIsTheRoot) {
  int calls = 0;
  auto gd = [&calls](double t, double& g, double& dg) {
    ++calls;
    g = t;
    dg = 1.0;
  };
  EXPECT_EQ(detail::BracketedRoot(gd, 0.0, 1.0, 0.0, 1.0), 0.0);
  EXPECT_EQ(detail::BracketedRoot(gd, -1.0, 0.0, -1.0, 0.0), 0.0);
  EXPECT_EQ(calls, 0);
}

TEST(ConfinedNewton, ConvergesInsideAndStaysConfined) {
  // sin on [2, 4]: the root pi.
  auto sine = [](double t, double& g, double& dg) {
    g = std::sin(t);
    dg = std::cos(t);
  };
  double t = 2.5;
  EXPECT_TRUE(detail::ConfinedNewton(sine, t, 2.0, 4.0, 16, kUlp));
  EXPECT_NEAR(t, std::acos(-1.0), 4 * kUlp * 4.0);
  // The root of t - 5 lies beyond hi: every iterate is clamped to hi, where it stalls (converged
  // to the bound).
  auto line = [](double u, double& g, double& dg) {
    g = u - 5.0;
    dg = 1.0;
  };
  t = 0.0;
  EXPECT_TRUE(detail::ConfinedNewton(line, t, -1.0, 1.0, 16, kUlp));
  EXPECT_EQ(t, 1.0);
  // A zero or non-finite derivative gives up, t unchanged.
  for (double slope : {0.0, kNaN, std::numeric_limits<double>::infinity()}) {
    auto flat = [slope](double, double& g, double& dg) {
      g = 1.0;
      dg = slope;
    };
    t = 0.5;
    EXPECT_FALSE(detail::ConfinedNewton(flat, t, 0.0, 1.0, 16, kUlp)) << slope;
    EXPECT_EQ(t, 0.5);
  }
  // So does a value that is not finite, or a step that is not (over an unbounded interval).
  for (double value : {kNaN, std::numeric_limits<double>::infinity()}) {
    auto wild = [value](double, double& g, double& dg) {
      g = value;
      dg = 1.0;
    };
    t = 0.5;
    EXPECT_FALSE(detail::ConfinedNewton(wild, t, -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::infinity(), 16, kUlp))
        << value;
    EXPECT_EQ(t, 0.5);
  }
  // The budget runs out on a slow iteration (x^20 from far out), t at the last iterate.
  auto steep = [](double u, double& g, double& dg) {
    g = std::pow(u, 20);
    dg = 20.0 * std::pow(u, 19);
  };
  t = 1.0;
  EXPECT_FALSE(detail::ConfinedNewton(steep, t, -2.0, 2.0, 3, kUlp));
  EXPECT_NEAR(t, std::pow(0.95, 3), 1e-15);
}

} // namespace
