// Appending a parameter unless it repeats one already held within a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/append_unique.h"

namespace {

std::vector<double> Items(const SArray<double>& a) {
  std::vector<double> v;
  for (double x : a) v.push_back(x);
  return v;
}

TEST(AppendUnique, SkipsValuesWithinTheToleranceOfOneHeld) {
  struct Case {
    double t;
    bool appended;
  } cases[] = {
      {0.5, true},  {0.625, false}, // within 0.25 of 0.5
      {0.75, true},                 // exactly 0.25 away from 0.5: not within (|d| < eps)
      {1.5, true},  {0.375, false}, {-0.5, true}, {1.3125, false},
  };
  SArray<double> items;
  std::vector<double> expected;
  for (const Case& c : cases) {
    EXPECT_EQ(detail::AppendUnique(items, c.t, 0.25), c.appended) << c.t;
    if (c.appended) expected.push_back(c.t);
  }
  EXPECT_EQ(Items(items), expected);
}

TEST(AppendUnique, ComparesOnlyFromTheGivenIndexOn) {
  SArray<double> items;
  items.Add(1.0);
  items.Add(2.0);
  // 1.0 is held before index 1: not compared, so a second 1.0 goes in; 2.0 is compared.
  EXPECT_TRUE(detail::AppendUnique(items, 1.0, 1e-9, 1));
  EXPECT_FALSE(detail::AppendUnique(items, 2.0, 1e-9, 1));
  EXPECT_FALSE(detail::AppendUnique(items, 1.0, 1e-9, 1)); // now held at index 2
  EXPECT_EQ(Items(items), (std::vector<double>{1.0, 2.0, 1.0}));
}

} // namespace

namespace {

// The ordered appender gives, value for value, the answers of the scan: random values on a coarse
// lattice (so that many repeat within the tolerance, and some lie exactly a tolerance apart), with
// values that are not finite among them, appended after items held before and after `from`.
TEST(UniqueAppender, AnswersAsTheScanDoes) {
  std::mt19937 random(146);
  std::uniform_int_distribution<int> lattice(-400, 400), pick(0, 40);
  for (bool inclusive : {false, true})
    for (unsigned from : {0u, 3u}) {
      SArray<double> scanned, indexed;
      for (double held : {0.5, 7.25, -3.0, 12.0}) {
        scanned.Add(held);
        indexed.Add(held);
      }
      detail::UniqueAppender appender(indexed, from);
      for (int k = 0; k < 5000; ++k) {
        const int which = pick(random);
        double t = lattice(random) * 0.125;
        if (which == 0) t = std::nan("");
        if (which == 1) t = HUGE_VAL;
        const double eps = 0.25;
        bool near = false;
        for (unsigned i = from; i < scanned.Count() && !near; ++i)
          near = inclusive ? std::fabs(scanned[i] - t) <= eps : std::fabs(scanned[i] - t) < eps;
        if (!near) scanned.Add(t);
        const bool appended = inclusive ? appender.AppendWithin(t, eps) : appender.Append(t, eps);
        ASSERT_EQ(appended, !near) << k << " " << t;
      }
      ASSERT_EQ(scanned.Count(), indexed.Count());
      for (unsigned i = 0; i < scanned.Count(); ++i)
        EXPECT_TRUE(scanned[i] == indexed[i] || (std::isnan(scanned[i]) && std::isnan(indexed[i]))) << i;
    }
}

} // namespace
