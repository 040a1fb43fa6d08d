// Value arrays: growth rule, sizing, insertion and removal, copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/containers/sarray.h"

// The out-of-memory tests ask the allocator for petabytes; under AddressSanitizer such a request must
// come back as null (as from the C library) instead of ending the process.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Starts at capacity 0 and appends one item at a time, so that no growth step is missed; a
// capacity is recorded when it differs from the last one.
std::vector<unsigned> CapacitiesWhileAppending(uint16_t delta, unsigned items) {
  SArray<double> a(0, delta);
  std::vector<unsigned> caps;
  for (unsigned i = 0; i < items; ++i) {
    a.Add(double(i));
    if (caps.empty() || caps.back() != a.Capacity()) caps.push_back(a.Capacity());
  }
  return caps;
}

std::vector<double> Items(const SArray<double>& a) { return std::vector<double>(a.begin(), a.end()); }

// With the defaults the storage grows by steps while the values are appended: three values end at
// capacity 4, five at 8.
SArray<double> Make(std::initializer_list<double> values, unsigned capacity = 0, uint16_t delta = 1) {
  SArray<double> a(capacity, delta);
  for (double v : values) a.Add(v);
  return a;
}

} // namespace

TEST(SArray, GrowthFollowsTheStepRule) {
  const std::vector<unsigned> start = {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63, 70};
  // These three deltas give the same automatic rule; the 25 used below acts as a fixed step.
  for (uint16_t delta : {0, 1, 2}) {
    std::vector<unsigned> caps = CapacitiesWhileAppending(delta, 20000);
    // Fatal on failure, as the next line reads the first 15 entries of caps.
    ASSERT_GT(caps.size(), start.size());
    EXPECT_EQ(std::vector<unsigned>(caps.begin(), caps.begin() + start.size()), start) << "delta " << delta;
    // From 8192 items on each step adds exactly 1024 places; below, never more than an eighth.
    for (size_t i = 1; i < caps.size(); ++i) {
      unsigned step = caps[i] - caps[i - 1];
      // 8192 / 8 is 1024, so the eighth reaches its upper limit exactly here.
      if (caps[i - 1] >= 8192)
        EXPECT_EQ(step, 1024u) << "at capacity " << caps[i - 1];
      else
        EXPECT_TRUE(step == 4 || (step == caps[i - 1] / 8 && step <= 1024)) << "at capacity " << caps[i - 1];
    }
  }
  EXPECT_EQ(CapacitiesWhileAppending(25, 80), (std::vector<unsigned>{25, 50, 75, 100}));
}

TEST(SArray, SetMaxCountResizesExactly) {
  SArray<double> a = Make({0, 1, 2, 3, 4, 5, 6, 7});
  a.SetMaxCount(5, false);
  EXPECT_EQ(a.Count(), 5u);
  EXPECT_EQ(a.Capacity(), 5u);
  EXPECT_EQ(Items(a), (std::vector<double>{0, 1, 2, 3, 4}));
  a.SetMaxCount(20, true);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Capacity(), 20u);
  a.Fill(3, 1.5);
  // Zero releases the block, unlike SetCount(0), which keeps it.
  a.SetMaxCount(0, false);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_EQ(a.GetAddr(), nullptr);
}

TEST(SArray, SetCountTruncatesOrExtends) {
  SArray<double> a = Make({0, 1, 2, 3, 4}); // capacity 8
  const unsigned cap = a.Capacity();
  a.SetCount(2); // trailing items dropped, storage kept
  EXPECT_EQ(Items(a), (std::vector<double>{0, 1}));
  EXPECT_EQ(a.Capacity(), cap);
  a.SetCount(cap); // within the storage: no growth
  EXPECT_EQ(a.Count(), cap);
  EXPECT_EQ(a.Capacity(), cap);
  // A growth step would give 8 + 4 = 12, too few for 13; the capacity is set to the very count
  // asked for.
  a.SetCount(cap + 5); // beyond it: exact growth, leading items kept
  EXPECT_EQ(a.Capacity(), cap + 5);
  EXPECT_EQ(a[1], 1);
  a.SetCount(0);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Capacity(), cap + 5);
}

TEST(SArray, ReserveAndAdjust) {
  SArray<double> a = Make({1, 2}); // capacity 4: 2 places free, next step 4
  ASSERT_EQ(a.Capacity(), 4u);
  a.ReserveLarge(3);
  EXPECT_EQ(a.Capacity(), 4u); // the next growth step gives the room
  a.ReserveLarge(6);
  EXPECT_EQ(a.Capacity(), 4u); // 2 free + 4 of the step hold 6
  a.ReserveLarge(10);
  EXPECT_EQ(a.Capacity(), 12u); // exactly count + 10
  // 12 - 2 = 10 places are free, just enough; asking for 11 gives 2 + 11 = 13.
  a.Reserve(10);
  EXPECT_EQ(a.Capacity(), 12u);
  a.Reserve(11);
  EXPECT_EQ(a.Capacity(), 13u);
  a.Adjust();
  EXPECT_EQ(a.Capacity(), 2u);
  EXPECT_EQ(Items(a), (std::vector<double>{1, 2}));
  // Adjust left no room, so the three items force growth to exactly 2 + 3, where a step would have
  // given 6. The result points to the first of the new items.
  double* first = a.AddItems(3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, a.GetAddr() + 2);
  EXPECT_EQ(a.Count(), 5u);
  EXPECT_EQ(a.Capacity(), 5u);
  EXPECT_EQ(a.AddItems(0), nullptr);
  EXPECT_EQ(a.Count(), 5u);
}

TEST(SArray, InsertsAndRemovesInPlace) {
  SArray<double> a = Make({1, 2, 3});
  EXPECT_EQ(*a.AddAfter(9, 0), 9);
  EXPECT_EQ(Items(a), (std::vector<double>{1, 9, 2, 3}));
  a.AddAfter(8, 3); // after the last item: appended
  EXPECT_EQ(Items(a), (std::vector<double>{1, 9, 2, 3, 8}));
  // Five items lie in 8 places, so the block does not move and the order in which the macro's two
  // arguments are evaluated does not matter.
  EXPECT_EQ(a.InsertInd(0, 7), a.GetAddr());
  a.InsertInd(6, 6); // at the count: appended
  EXPECT_EQ(Items(a), (std::vector<double>{7, 1, 9, 2, 3, 8, 6}));
  // Puts 5 in front of the item equal to 2. With no such item, as for 42 below, nothing is
  // inserted and null is returned.
  EXPECT_EQ(*a.InsertObj(2, 5), 5);
  EXPECT_EQ(Items(a), (std::vector<double>{7, 1, 9, 5, 2, 3, 8, 6}));
  EXPECT_EQ(a.InsertObj(42, 5), nullptr);
  EXPECT_EQ(a.Count(), 8u);
  a.RemoveObj(9);
  a.RemoveObj(42);
  a.RemoveInd(0);
  // Out of range, so ignored. Index 5 is then the last of the six remaining items, the 6.
  a.RemoveInd(100);
  a.RemoveInd(5);
  EXPECT_EQ(Items(a), (std::vector<double>{1, 5, 2, 3, 8}));
  EXPECT_EQ(a.Find(3), 3);
  EXPECT_EQ(a.Find(4), -1);
  EXPECT_TRUE(a.IsExist(8));
  EXPECT_FALSE(a.IsExist(4));
}

TEST(SArray, OutOfRangeInsertionIndicesAppend) {
  SArray<double> empty;
  EXPECT_EQ(*empty.AddAfter(1, 0), 1);
  SArray<double> a = Make({1, 2});
  a.AddAfter(3, 99);
  a.InsertInd(99, 4);
  EXPECT_EQ(Items(a), (std::vector<double>{1, 2, 3, 4}));
}

TEST(SArray, FindComparesBytes) {
  SArray<double> a = Make({-0.0, 1.0});
  EXPECT_EQ(a.Find(0.0), -1); // equal as numbers, not as bytes
  EXPECT_EQ(a.Find(-0.0), 0);
}

TEST(SArray, FillAndSort) {
  SArray<double> a(0, 0);
  a.Fill(5, 2.5);
  EXPECT_EQ(Items(a), (std::vector<double>(5, 2.5)));
  EXPECT_EQ(a.Capacity(), 5u);
  a.Fill(0, 1.0);
  EXPECT_EQ(a.Count(), 0u);

  SArray<double> b = Make({3, -1, 2, 8, 0});
  // Compares instead of subtracting: the result is an int, and a difference such as 0.5 would be
  // cut to 0, meaning equal.
  b.Sort([](const double* x, const double* y) { return *x < *y ? -1 : (*y < *x ? 1 : 0); });
  EXPECT_EQ(Items(b), (std::vector<double>{-1, 0, 2, 3, 8}));
  b.Sort([](const double* x, const double* y) { return *x > *y ? -1 : (*y > *x ? 1 : 0); });
  EXPECT_EQ(Items(b), (std::vector<double>{8, 3, 2, 0, -1}));
}

TEST(SArray, CopiesKeepCapacityAndDelta) {
  SArray<double> a = Make({1, 2, 3}, 10, 7);
  SArray<double> copy(a);
  EXPECT_EQ(copy.Capacity(), 10u);
  EXPECT_EQ(copy.Count(), 3u);
  EXPECT_EQ(copy.Delta(), 7);
  EXPECT_EQ(Items(copy), Items(a));
  EXPECT_NE(copy.GetAddr(), a.GetAddr());

  SArray<double> none;
  SArray<double> noneCopy(none);
  EXPECT_EQ(noneCopy.Capacity(), 0u);
  EXPECT_EQ(noneCopy.GetAddr(), nullptr);

  SArray<double> target(10, 3);
  target = Make({4, 5, 6}, 0, 9);
  EXPECT_EQ(target.Capacity(), 10u); // never reduced
  EXPECT_EQ(target.Delta(), 3);      // own delta kept
  EXPECT_EQ(Items(target), (std::vector<double>{4, 5, 6}));
  SArray<double> small(1, 1);
  small = target;
  EXPECT_EQ(small.Capacity(), 3u); // exact growth
  EXPECT_EQ(Items(small), Items(target));

  target += Make({7});
  target += SArray<double>();
  EXPECT_EQ(Items(target), (std::vector<double>{4, 5, 6, 7}));
}

TEST(SArray, SelfReferencesSurviveGrowth) {
  // Each array is full, so the operation moves the block the source lives in.
  SArray<double> a = Make({1, 2, 3, 4});
  ASSERT_EQ(a.Count(), a.Capacity());
  a = a;
  EXPECT_EQ(Items(a), (std::vector<double>{1, 2, 3, 4}));
  // The source's count changes with the append, so the four items to copy have to be settled
  // beforehand.
  a += a;
  EXPECT_EQ(Items(a), (std::vector<double>{1, 2, 3, 4, 1, 2, 3, 4}));
  a = Make({1, 2, 3, 4, 5, 6, 7, 8});
  // Cuts the capacity to the count, so that the next insertion has to grow. The same is done
  // before each of the operations below.
  a.Adjust();
  a.Add(a[2]);
  EXPECT_EQ(Items(a), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 3}));
  a.Adjust();
  // a[7] is 8. Besides the move to a new block, the shift by one place puts 7 where the 8 was, so
  // the value must be secured first.
  a.InsertInd(0, a[7]);
  EXPECT_EQ(Items(a), (std::vector<double>{8, 1, 2, 3, 4, 5, 6, 7, 8, 3}));
  a.Adjust();
  a.AddAfter(a[4], 0);
  EXPECT_EQ(Items(a), (std::vector<double>{8, 4, 1, 2, 3, 4, 5, 6, 7, 8, 3}));
  a.Adjust();
  // a[6] is 5 and is itself among the 20 places being overwritten.
  a.Fill(20, a[6]);
  EXPECT_EQ(Items(a), (std::vector<double>(20, 5)));
}

namespace {
// So large that nearly 2^32 items come to about 4 petabytes, a request the allocator cannot meet.
struct Megabyte {
  char bytes[1 << 20];
};
} // namespace

TEST(SArray, FailedAllocationKeepsTheOldBlock) {
  SArray<Megabyte> a(2, 1);
  std::memset(a.Add(), 7, sizeof(Megabyte));
  Megabyte* block = a.GetAddr();
  EXPECT_THROW(a.SetMaxCount(0xFFFFFFFFu, false), std::bad_alloc);
  // 1 + 0xFFFFFFF0 still fits in 32 bits, so this fails for its size alone; the sum in the next
  // call would wrap to 0 and look like a request for nothing.
  EXPECT_THROW(a.Reserve(0xFFFFFFF0u), std::bad_alloc);
  EXPECT_THROW(a.ReserveLarge(0xFFFFFFFFu), std::bad_alloc); // would wrap around 32 bits
  EXPECT_EQ(a.GetAddr(), block);
  EXPECT_EQ(a.Capacity(), 2u);
  EXPECT_EQ(a.Count(), 1u);
  EXPECT_EQ(a[0].bytes[12345], 7);
  // Takes the second of the two places allocated at the start, so no new block is needed.
  a.Add(); // still usable
  EXPECT_EQ(a.Count(), 2u);
}
