// PArraySort: the automatic growth step, FindIndex's answers, AddSorted, Sort by the strict weak
// order derived from compare functions that never answer 0, and FindPlace; checked against
// std::vector with std::stable_sort and std::lower_bound on seeded random keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "vw3topo/hidden/parray_sort.h"

namespace {

struct Key {
  int value;
  int tag; // the order of arrival, to tell equal keys apart
};

int CompareKey(const void* a, const void* b) {
  const Key* x = *static_cast<const Key* const*>(a);
  const Key* y = *static_cast<const Key* const*>(b);
  return x->value > y->value ? 1 : x->value < y->value ? -1 : 0;
}

// An order of the system's kind that never answers 0: 1 when the first is greater or equal.
int CompareKeyNeverZero(const void* a, const void* b) {
  const Key* x = *static_cast<const Key* const*>(a);
  const Key* y = *static_cast<const Key* const*>(b);
  return x->value >= y->value ? 1 : -1;
}

// And the other kind: -1 both ways for equal keys.
int CompareKeyMinusBothWays(const void* a, const void* b) {
  const Key* x = *static_cast<const Key* const*>(a);
  const Key* y = *static_cast<const Key* const*>(b);
  return x->value > y->value ? 1 : -1;
}

std::vector<int> Values(const PArraySort<Key>& a) {
  std::vector<int> v;
  for (const Key* k : a) v.push_back(k->value);
  return v;
}

// The answer FindIndex owes for the key over the sorted values: result and index.
std::pair<int, size_t> Expected(const std::vector<int>& sorted, int key) {
  if (sorted.empty()) return {-2, 0};
  auto lb = std::lower_bound(sorted.begin(), sorted.end(), key);
  if (lb == sorted.end()) return {2, sorted.size() - 1};
  return {*lb == key ? 0 : -1, size_t(lb - sorted.begin())};
}

// test(key, item): 0 the item lies before the key, 1 after it, 2 it matches.
int PlaceTest(int key, const Key* item) { return item->value < key ? 0 : item->value == key ? 2 : 1; }

TEST(PArraySort, GrowthStepRisesWithTheCount) {
  struct Row {
    uint16_t delta;
    unsigned fromCount, toCount; // counts at a growth, [from, to)
    unsigned step;
  };
  const Row rows[] = {
      {1, 0, 101, 1},
      {1, 101, 1000, 5},
      {1, 1000, 10000, 50},
      {1, 10000, 100000, 500},
      {1, 100000, 120000, 5000},
      {10, 0, 1000, 10},
      {10, 1000, 10000, 50},
      {10, 10000, 20000, 500},
      {0, 0, 32, 4},
      {0, 32, 101, 0 /* count / 8 */},
  };
  for (uint16_t delta : {uint16_t(0), uint16_t(1), uint16_t(10)}) {
    PArraySort<Key> a(delta, false);
    static Key dummy{0, 0};
    unsigned checked = 0;
    for (unsigned n = 0; n < (delta == 1 ? 120000u : 20000u); ++n) {
      const unsigned before = a.Capacity();
      a.Add(&dummy);
      if (a.Capacity() == before) continue;
      const unsigned step = a.Capacity() - before;
      for (const Row& r : rows) {
        if (r.delta != delta || n < r.fromCount || n >= r.toCount) continue;
        ASSERT_EQ(step, r.step != 0 ? r.step : n / 8) << "delta " << delta << " count " << n;
        ++checked;
      }
    }
    EXPECT_GT(checked, 0u);
    if (delta == 1) {
      EXPECT_FALSE(a.AutoStep());
      EXPECT_EQ(a.Delta(), 5000);
    } else {
      EXPECT_TRUE(a.AutoStep());
    }
  }
  // Delta 1 grows one item at a time to exactly 101.
  PArraySort<Key> a(1, false);
  Key k{0, 0};
  for (int i = 0; i < 101; ++i) a.Add(&k);
  EXPECT_EQ(a.Capacity(), 101u);
  a.Add(&k);
  EXPECT_EQ(a.Capacity(), 106u);
  EXPECT_EQ(a.Delta(), 5);
}

TEST(PArraySort, FindIndexAnswers) {
  // Sizes below and above the bisection window; many equal items in the middle.
  for (int n : {1, 5, 16, 17, 40, 300}) {
    std::vector<std::unique_ptr<Key>> keys;
    PArraySort<Key> a(1, false);
    std::vector<int> sorted;
    for (int i = 0; i < n; ++i) {
      const int v = 10 * (i / 3); // triples of equal values
      keys.emplace_back(new Key{v, i});
      a.Add(keys.back().get());
      sorted.push_back(v);
    }
    for (int key : {-5, 0, 5, 10, sorted[n / 2], sorted[n / 2] + 1, sorted.back(), sorted.back() + 1}) {
      Key probe{key, -1};
      size_t index = 12345;
      const int r = a.FindIndex(&probe, CompareKey, index);
      const auto want = Expected(sorted, key);
      EXPECT_EQ(r, want.first) << "n " << n << " key " << key;
      EXPECT_EQ(index, want.second) << "n " << n << " key " << key;
    }
  }
  PArraySort<Key> empty(1, false);
  Key probe{1, 0};
  size_t index = 77;
  EXPECT_EQ(empty.FindIndex(&probe, CompareKey, index), -2);
  EXPECT_EQ(index, 77u);
}

TEST(PArraySort, FindIndexFindsTheFirstOfEqualItemsWhenTheBisectionHitsOneInTheMiddle) {
  std::vector<std::unique_ptr<Key>> keys;
  PArraySort<Key> a(1, false);
  for (int i = 0; i < 200; ++i) {
    keys.emplace_back(new Key{i < 20 ? 0 : i < 180 ? 7 : 9, i});
    a.Add(keys.back().get());
  }
  Key probe{7, -1};
  size_t index = 0;
  EXPECT_EQ(a.FindIndex(&probe, CompareKey, index), 0);
  EXPECT_EQ(index, 20u);
}

TEST(PArraySort, AddSortedAgainstStableSortedVector) {
  std::mt19937 rng(128);
  for (int round = 0; round < 20; ++round) {
    const int n = 1 + int(rng() % 600), range = 1 + int(rng() % 100);
    PArraySort<Key> sorted(round % 2 == 0 ? 1 : 10, true); // owning: what AddSorted refuses is deleted here
    PArraySort<Key> appended(5, true);
    std::vector<int> distinct, all;
    for (int i = 0; i < n; ++i) {
      const int v = int(rng() % unsigned(range));
      Key* k = new Key{v, i};
      size_t index = 0;
      const bool present = std::binary_search(distinct.begin(), distinct.end(), v);
      Key* got = sorted.AddSorted(k, CompareKey, index);
      if (present) {
        EXPECT_EQ(got, nullptr);
        ASSERT_LT(index, sorted.Count());
        EXPECT_EQ(sorted[index]->value, v);
        delete k;
      } else {
        EXPECT_EQ(got, k);
        EXPECT_EQ(sorted[index], k);
        distinct.insert(std::lower_bound(distinct.begin(), distinct.end(), v), v);
      }
      appended.Add(new Key{v, i});
      all.push_back(v);
    }
    EXPECT_EQ(Values(sorted), distinct);
    std::stable_sort(all.begin(), all.end());
    for (PArraySort<Key>::CompareFunc cmp : {CompareKey, CompareKeyNeverZero, CompareKeyMinusBothWays}) {
      PArraySort<Key> copy(1, false);
      for (Key* k : appended) copy.Add(k);
      std::shuffle(copy.begin(), copy.end(), rng);
      copy.Sort(cmp);
      EXPECT_EQ(Values(copy), all) << "round " << round;
      for (int key = -1; key <= range; ++key) {
        Key probe{key, -1};
        size_t index = 0;
        const int r = copy.FindIndex(&probe, CompareKey, index);
        const auto want = Expected(all, key);
        EXPECT_EQ(r, want.first);
        EXPECT_EQ(index, want.second);
        // FindPlace on a random window stops at the window's first item not before the key.
        const size_t from = rng() % all.size(), to = from + rng() % (all.size() + 5);
        const size_t last = std::min(to, all.size() - 1);
        size_t stop = from;
        while (stop <= last && all[stop] < key) ++stop;
        EXPECT_EQ(copy.FindPlace(key, PlaceTest, index, from, to), stop <= last && all[stop] == key);
        EXPECT_EQ(index, stop);
      }
    }
  }
}

TEST(PArraySort, SortOfEqualKeysByOrdersThatNeverAnswerZero) {
  // Given to qsort or std::sort directly these orders may read outside the array; the derived order
  // keeps the sort inside it (the sanitizers watch), and the keys come out in order.
  for (PArraySort<Key>::CompareFunc cmp : {CompareKeyNeverZero, CompareKeyMinusBothWays}) {
    PArraySort<Key> a(10, true);
    for (int i = 0; i < 3000; ++i) a.Add(new Key{i % 7 == 0 ? 1 : 0, i});
    a.Sort(cmp);
    std::vector<int> v = Values(a);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    EXPECT_EQ(std::count(v.begin(), v.end(), 1), 429);
    // The stated return values stand.
    Key x{3, 0}, y{3, 1}, z{4, 2};
    const Key *px = &x, *py = &y, *pz = &z;
    EXPECT_EQ(cmp(&px, &px), cmp == CompareKeyNeverZero ? 1 : -1);
    EXPECT_EQ(cmp(&px, &py), cmp(&py, &px));
    EXPECT_EQ(cmp(&px, &pz), -1);
    EXPECT_EQ(cmp(&pz, &px), 1);
  }
}

TEST(PArraySort, SortRangeAndDegenerateCalls) {
  std::vector<std::unique_ptr<Key>> keys;
  PArraySort<Key> a(1, false);
  for (int v : {5, 4, 3, 2, 1}) {
    keys.emplace_back(new Key{v, 0});
    a.Add(keys.back().get());
  }
  a.Sort(CompareKey, 1, 3);
  EXPECT_EQ(Values(a), (std::vector<int>{5, 2, 3, 4, 1}));
  a.Sort(CompareKey, 3, 3);  // from >= to
  a.Sort(CompareKey, 4, 99); // from not below the last position
  EXPECT_EQ(Values(a), (std::vector<int>{5, 2, 3, 4, 1}));
  a.Sort(CompareKey, 2, 1000); // to clamped
  EXPECT_EQ(Values(a), (std::vector<int>{5, 2, 1, 3, 4}));
  PArraySort<Key> one(1, false);
  one.Add(keys[0].get());
  one.Sort(CompareKey);
  EXPECT_EQ(one.Count(), 1u);
  EXPECT_EQ(one[0], keys[0].get());
}

TEST(PArraySort, InsertIndBeyondTheCountAppends) {
  Key k1{1, 0}, k2{2, 0}, k3{3, 0};
  PArraySort<Key> a(1, false);
  a.InsertInd(7, &k2);
  a.InsertInd(0, &k1);
  a.InsertInd(99, &k3);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
}

int NeverStops(int, const Key*) { return 0; }

TEST(PArraySort, FindPlaceAnswers) {
  std::vector<std::unique_ptr<Key>> keys;
  PArraySort<Key> a(1, false);
  for (int i = 0; i < 100; ++i) {
    keys.emplace_back(new Key{2 * i, i});
    a.Add(keys.back().get());
  }
  struct Row {
    int key;
    size_t from, to;
    bool found;
    size_t index;
  };
  const Row rows[] = {
      {40, 0, 99, true, 20},    {41, 0, 99, false, 21},     {-3, 0, 99, false, 0},
      {500, 0, 99, false, 100}, {500, 0, 5000, false, 100}, {10, 30, 60, false, 30},
      {150, 30, 60, false, 61}, {250, 99, 99, false, 100},  {150, 99, 99, false, 99},
      {4, 2, 2, true, 2},
  };
  for (const Row& r : rows) {
    size_t index = 0;
    EXPECT_EQ(a.FindPlace(r.key, PlaceTest, index, r.from, r.to), r.found) << r.key;
    EXPECT_EQ(index, r.index) << r.key;
  }
  size_t index = 0;
  EXPECT_FALSE(a.FindPlace(0, NeverStops, index, 10, 1000));
  EXPECT_EQ(index, 100u);                                   // to taken as count - 1
  EXPECT_FALSE(a.FindPlace(0, PlaceTest, index, 100, 200)); // from >= count
  EXPECT_EQ(index, SIZE_MAX);
  EXPECT_FALSE(a.FindPlace(0, PlaceTest, index, 5, 4)); // to < from
  EXPECT_EQ(index, SIZE_MAX);
  PArraySort<Key> empty(1, false);
  index = 0;
  EXPECT_FALSE(empty.FindPlace(0, PlaceTest, index, 0, 10));
  EXPECT_EQ(index, SIZE_MAX);
}

} // namespace
