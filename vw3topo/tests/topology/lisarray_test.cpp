// The small value array with a one-byte count: its storage rounded up to an even room, its limit of
// 254 items, its copies.
#include <gtest/gtest.h>

#include "vw3topo/tests/topology/id_lists.h"
#include "vw3topo/topology/lisarray.h"

using topotest::IdsOf;
using topotest::Range;

TEST(LiSArray, RoomIsTheCountRoundedUpToEven) {
  LiSArray<unsigned int> list;
  EXPECT_EQ(list.Room(), 0u);
  EXPECT_EQ(list.GetAddr(), nullptr);
  unsigned reallocations = 0;
  unsigned room = 0;
  for (unsigned i = 0; i < LiSArray<unsigned int>::maxCount; ++i) {
    unsigned int* before = list.GetAddr();
    ASSERT_TRUE(list.Add(100 + i));
    EXPECT_EQ(list.Count(), i + 1);
    // The new count is i + 1, rounded up to even: i = 0 and i = 1 both give 2, i = 2 gives 4.
    EXPECT_EQ(list.Room(), (i + 2) / 2 * 2);
    if (list.Room() != room) {
      ++reallocations;
      room = list.Room();
    } else {
      // An append that fits the room must not move the storage, so addresses taken before it still
      // hold.
      EXPECT_EQ(list.GetAddr(), before) << "reallocated without a change of room at " << i;
    }
  }
  EXPECT_EQ(reallocations, LiSArray<unsigned int>::maxCount / 2); // every second append
  EXPECT_EQ(IdsOf(list), Range(100, 254));
}

TEST(LiSArray, ThreeAppendsToAnEmptyListReallocateTwice) {
  LiSArray<unsigned int> list;
  const unsigned expectRoom[] = {2, 2, 4};
  for (unsigned i = 0; i < 3; ++i) {
    list.Add(i);
    EXPECT_EQ(list.Room(), expectRoom[i]);
  }
}

TEST(LiSArray, AFullListRefusesWhatWouldTakeItBeyond254) {
  LiSArray<unsigned int> list;
  ASSERT_TRUE(list.SetCount(254));
  EXPECT_TRUE(list.IsFull());
  for (unsigned i = 0; i < 254; ++i) list[i] = i;
  // A copy of the items and the storage address are kept, so that a refused call which changed an
  // item or moved the storage before refusing would be caught.
  const LiSArray<unsigned int> before(list);
  unsigned int* storage = list.GetAddr();
  EXPECT_FALSE(list.Add(7));
  EXPECT_FALSE(list.InsertInd(3, 7));
  EXPECT_FALSE(list.SetCount(255));
  EXPECT_FALSE(list.SetCount(1000));
  EXPECT_EQ(list.Count(), 254u);
  EXPECT_EQ(list.GetAddr(), storage);
  EXPECT_TRUE(list == before);
  // One below the limit still takes one.
  list.RemoveInd(0);
  // Count 253 still rounds up to room 254, which leaves one free place for the next Add.
  EXPECT_EQ(list.Count(), 253u);
  EXPECT_TRUE(list.Add(999));
  EXPECT_EQ(list[253], 999u);
  EXPECT_EQ(list.Room(), 254u);
}

TEST(LiSArray, EditsKeepOrderAndRoom) {
  struct Case {
    std::vector<unsigned int> start;
    int insertAt;      // -1: none
    int removeAt;      // -1: none
    unsigned setCount; // 0: none
    std::vector<unsigned int> expect;
  } cases[] = {
      {{1, 2, 3}, 0, -1, 0, {9, 1, 2, 3}},
      {{1, 2, 3}, 3, -1, 0, {1, 2, 3, 9}},
      {{1, 2, 3}, 50, -1, 0, {1, 2, 3, 9}}, // beyond the count: appended
      {{1, 2, 3}, -1, 1, 0, {1, 3}},
      {{1, 2, 3}, -1, 3, 0, {1, 2, 3}}, // not below the count: nothing
      {{1, 2, 3}, -1, -1, 5, {1, 2, 3, 0, 0}},
      {{1, 2, 3}, -1, -1, 1, {1}},
      {{}, 0, -1, 0, {9}},
  };
  // SetCount fills new places with zeros and drops items from the end. The room is checked after
  // the edit, so shrinking has to give storage back too: one item left of three means room 2, not
  // 4.
  for (const Case& k : cases) {
    LiSArray<unsigned int> list;
    for (unsigned int v : k.start) list.Add(v);
    if (k.insertAt >= 0) {
      EXPECT_TRUE(list.InsertInd(static_cast<unsigned>(k.insertAt), 9));
    }
    if (k.removeAt >= 0) list.RemoveInd(static_cast<unsigned>(k.removeAt));
    if (k.setCount != 0) {
      EXPECT_TRUE(list.SetCount(k.setCount));
    }
    EXPECT_EQ(IdsOf(list), k.expect);
    EXPECT_EQ(list.Room(), LiSArray<unsigned int>::RoomFor(list.Count()));
  }
}

TEST(LiSArray, CopiesTakeStorageForTheSourceCount) {
  LiSArray<unsigned int> three;
  for (unsigned int v : {4u, 5u, 6u}) three.Add(v);
  LiSArray<unsigned int> copy(three);
  EXPECT_EQ(IdsOf(copy), IdsOf(three));
  EXPECT_NE(copy.GetAddr(), three.GetAddr());
  EXPECT_EQ(copy.Room(), 4u);

  LiSArray<unsigned int> empty;
  LiSArray<unsigned int> emptyCopy(empty);
  EXPECT_EQ(emptyCopy.GetAddr(), nullptr);

  LiSArray<unsigned int> target;
  ASSERT_TRUE(target.SetCount(9));
  target = three;
  EXPECT_EQ(IdsOf(target), IdsOf(three));
  // The target had nine items and room 10; assignment sizes its storage by the source, 3 rounded
  // up to 4, and does not keep the larger block.
  EXPECT_EQ(target.Room(), 4u);
  target = empty;
  EXPECT_EQ(target.Count(), 0u);
  EXPECT_EQ(target.GetAddr(), nullptr);

  LiSArray<unsigned int>& self = three;
  // Source and target are one object here: freeing the target's storage first would lose the items
  // to copy.
  three = self;
  EXPECT_EQ(IdsOf(three), (std::vector<unsigned int>{4, 5, 6}));

  // An item of the list itself appended after the storage moved.
  three.Add(three[0]);
  // Four items now fill the room of 4, so this append moves the storage to room 6 while the
  // argument still refers to an item in the old block. The value has to be saved before that block
  // is freed.
  three.Add(three[1]);
  EXPECT_EQ(IdsOf(three), (std::vector<unsigned int>{4, 5, 6, 4, 5}));
}

TEST(LiSArray, FlushFreesTheStorage) {
  LiSArray<unsigned int> list;
  list.Add(1);
  list.Flush();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.GetAddr(), nullptr);
  EXPECT_TRUE(list.IsEmpty());
}
