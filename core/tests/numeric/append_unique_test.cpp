// Appending a parameter unless it repeats one already held within a tolerance.
#include <gtest/gtest.h>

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
