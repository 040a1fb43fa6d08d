// Ordered value arrays: insertion in order and binary search.
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/ssarray.h"

TEST(SSArray, OrderedInsertAndSearch) {
  SSArray<double> a(0, 0);
  unsigned index = 99;
  a.Add(1.0, index);
  EXPECT_EQ(index, 0u);
  a.Add(3.0, index);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(*a.Add(2.0, index), 2.0);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(a.Add(3.0, index), nullptr); // present: refused
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(a.Count(), 3u);

  SSArray<double> b;
  b.Add(1.0, index);
  b.Add(3.0, index);
  bool found = true;
  EXPECT_EQ(b.FindIndex(0.5, found), 0u);
  EXPECT_FALSE(found);
  EXPECT_EQ(b.FindIndex(4.0, found), 2u);
  EXPECT_FALSE(found);
  EXPECT_EQ(b.FindIndex(2.0, found), 1u);
  EXPECT_FALSE(found);
  EXPECT_EQ(b.FindIndex(1.0, found), 0u);
  EXPECT_TRUE(found);
  EXPECT_EQ(b.Find(3.0), 1);
  EXPECT_EQ(b.Find(2.0), -1);
  SSArray<double> empty;
  EXPECT_EQ(empty.FindIndex(1.0, found), 0u);
  EXPECT_FALSE(found);
  EXPECT_EQ(empty.Find(1.0), -1);
}

TEST(SSArray, KeepsOrderAgainstReference) {
  // Values with many repeats, inserted in scrambled order: the result is the sorted set of them and
  // every search agrees with a linear scan.
  SSArray<double> a(0, 0);
  std::vector<double> ref;
  for (unsigned i = 0; i < 500; ++i) {
    double v = double((i * 7919u) % 211u) * 0.5;
    unsigned index = 0;
    double* added = a.Add(v, index);
    auto pos = std::lower_bound(ref.begin(), ref.end(), v);
    bool present = pos != ref.end() && *pos == v;
    EXPECT_EQ(added == nullptr, present);
    EXPECT_EQ(index, unsigned(pos - ref.begin()));
    if (!present) ref.insert(pos, v);
  }
  EXPECT_EQ(std::vector<double>(a.begin(), a.end()), ref);
  for (double v = -1.0; v < 107.0; v += 0.25) {
    bool found = false;
    unsigned i = a.FindIndex(v, found);
    auto pos = std::lower_bound(ref.begin(), ref.end(), v);
    EXPECT_EQ(i, unsigned(pos - ref.begin())) << v;
    EXPECT_EQ(found, pos != ref.end() && *pos == v) << v;
    EXPECT_EQ(a.Find(v), found ? int(i) : -1);
  }
}

TEST(SSArray, EqualityAndInheritedMembers) {
  SSArray<double> a, b;
  EXPECT_TRUE(a == b);
  unsigned index = 0;
  a.Add(1.0, index);
  EXPECT_TRUE(a != b);
  b.Add(1.0, index);
  EXPECT_TRUE(a == b);
  // The inherited append ignores the order: the caller keeps it.
  a.Add(0.5);
  EXPECT_EQ(a[1], 0.5);
  SSArray<double> c(a);
  EXPECT_TRUE(c == a);
  c = c;
  EXPECT_TRUE(c == a);
}
