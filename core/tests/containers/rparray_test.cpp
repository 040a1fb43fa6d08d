// Pointer arrays that hold without owning: clamped insertion, identity search, growth.
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/rparray.h"

namespace {

// Lists the pointed-to values; where v[i] holds i, the result shows which elements are held and in
// what order. Entries must not be null, as each one is dereferenced.
std::vector<int> Entries(const RPArray<int>& a) {
  std::vector<int> v;
  for (int* p : a) v.push_back(*p);
  return v;
}

} // namespace

TEST(RPArray, ClampedInsertion) {
  int v[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  RPArray<int> a(0, 0);
  a.AddAfter(&v[0], 0); // empty: appended
  a.Add(&v[1]);
  a.Add(&v[2]);
  a.AddAfter(&v[3], 10); // beyond the last entry: appended
  a.AddAfter(&v[4], 0);
  a.InsertInd(99, &v[5]);
  a.InsertInd(0, &v[6]);
  EXPECT_EQ(Entries(a), (std::vector<int>{6, 0, 4, 1, 2, 3, 5}));
  // The unsigned value is 4294967295. It has to be clamped before 1 is added, as the sum would
  // wrap to 0 and put the entry in front.
  a.AddAfter(&v[7], static_cast<unsigned>(-1)); // a negative index counts as beyond the end
  EXPECT_EQ(a[7], &v[7]);
}

TEST(RPArray, ArraysInsertedAndAppended) {
  int v[5] = {0, 1, 2, 3, 4};
  RPArray<int> a, b;
  a.Add(&v[0]);
  a.Add(&v[1]);
  a.Add(&v[2]);
  b.Add(&v[3]);
  b.Add(&v[4]);
  RPArray<int> c(a);
  c.InsertArray(b, 99);
  EXPECT_EQ(Entries(c), (std::vector<int>{0, 1, 2, 3, 4}));
  c = a;
  c.InsertArray(b, 1);
  EXPECT_EQ(Entries(c), (std::vector<int>{0, 3, 4, 1, 2}));
  c.InsertArray(RPArray<int>(), 0);
  c.AddArray(RPArray<int>());
  EXPECT_EQ(c.Count(), 5u);
  c = a;
  c.AddArray(b);
  EXPECT_EQ(Entries(c), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(RPArray, ArrayOpsWithItself) {
  int v[3] = {0, 1, 2};
  for (unsigned at : {0u, 1u, 2u, 3u}) {
    RPArray<int> a(3, 1);
    for (int& x : v) a.Add(&x);
    ASSERT_EQ(a.Count(), a.Capacity()); // the growth moves the source's own block
    a.InsertArray(a, at);
    std::vector<int> expected = {0, 1, 2};
    // Inserting at 1 must give {0, 0, 1, 2, 1, 2}: part of the source has to shift to make room
    // for its own copy, on top of the block moving.
    expected.insert(expected.begin() + at, {0, 1, 2});
    EXPECT_EQ(Entries(a), expected) << "at " << at;
  }
  RPArray<int> a(3, 1);
  for (int& x : v) a.Add(&x);
  a.AddArray(a);
  EXPECT_EQ(Entries(a), (std::vector<int>{0, 1, 2, 0, 1, 2}));
  a = a;
  EXPECT_EQ(a.Count(), 6u);
}

TEST(RPArray, IdentitySearchAndDetach) {
  int x = 5, y = 5, z = 7; // x and y equal in value, not in identity
  RPArray<int> a;
  a.Add(&x);
  a.Add(&z);
  a.Add(&x);
  EXPECT_EQ(a.Find(&x), 0);
  EXPECT_EQ(a.Find(&y), -1);
  EXPECT_TRUE(a.IsExist(&z));
  EXPECT_FALSE(a.DetachObj(&y));
  // Removes the first of the two entries for x, leaving {z, x}. The ints are on the stack, and
  // detaching deletes nothing.
  EXPECT_TRUE(a.DetachObj(&x));
  EXPECT_EQ(a.Count(), 2u);
  EXPECT_EQ(a[0], &z);
  EXPECT_EQ(a[1], &x);
  a.DetachInd(0);
  EXPECT_EQ(a.Count(), 1u);
  EXPECT_EQ(a[0], &x);
  unsigned cap = a.Capacity();
  a.Flush();
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Capacity(), cap);
}

TEST(RPArray, GrowthAndSizing) {
  RPArray<int> a(0, 0);
  int x = 0;
  std::vector<unsigned> caps;
  for (int i = 0; i < 60; ++i) {
    a.Add(&x);
    if (caps.empty() || caps.back() != a.Capacity()) caps.push_back(a.Capacity());
  }
  // With delta 0 the step is an eighth of the capacity, rounded down, but at least 4: 36 + 4 = 40,
  // 40 + 5 = 45, 56 + 7 = 63.
  EXPECT_EQ(caps, (std::vector<unsigned>{4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63}));
  a.SetMaxCount(10);
  EXPECT_EQ(a.Count(), 10u);
  EXPECT_EQ(a.Capacity(), 10u);
  // The argument is the room wanted beyond the count, not a total: 10 + 5 = 15.
  a.Reserve(5);
  EXPECT_EQ(a.Capacity(), 15u);
  a.Adjust();
  EXPECT_EQ(a.Capacity(), 10u);
  a.ReserveLarge(3); // full: one growth step of 4 gives the room
  EXPECT_EQ(a.Capacity(), 10u);
  // 5 exceeds the step of 4 that a capacity of 10 gives, so the block grows at once to exactly 10
  // + 5.
  a.ReserveLarge(5);
  EXPECT_EQ(a.Capacity(), 15u);
}

TEST(RPArray, VisitsEntries) {
  int v[4] = {1, 2, 3, 4};
  RPArray<int> a;
  for (int& x : v) a.Add(&x);
  a.ForEach([](int* p) { *p *= 10; });
  int sum = 0;
  a.ForEach([](int* p, void* s) { *static_cast<int*>(s) += *p; }, &sum);
  EXPECT_EQ(sum, 100);
  int limit = 25;
  auto above = [](int* p, void* l) { return *p > *static_cast<int*>(l) ? 1 : 0; };
  EXPECT_EQ(a.FirstThat(above, &limit, 0), 2);
  // The start index itself is tested: 40 at index 3 is above 25.
  EXPECT_EQ(a.FirstThat(above, &limit, 3), 3);
  limit = 100;
  EXPECT_EQ(a.FirstThat(above, &limit, 0), -1);
  // Being static, the counter can be used in the lambda without a capture, so the lambda can still
  // convert to a plain function pointer.
  static int calls = 0;
  auto counting = [](int*, void*) {
    ++calls;
    return 1;
  };
  EXPECT_EQ(a.FirstThat(counting, nullptr, 4), -1);
  EXPECT_EQ(a.FirstThat(counting, nullptr, 40), -1);
  EXPECT_EQ(calls, 0);
}
