// Id lists: the copy index at position 3, the versioned list, the library's two-slot list.
#include <gtest/gtest.h>

#include "vw3topo/tests/topology/id_lists.h"
#include "vw3topo/topology/id_arr.h"

using topotest::IdsOf;

namespace {
// The two-slot list as the test binary found it when it started, after the library's load.
const std::vector<unsigned int> kBufferAtStart = IdsOf(MbIdArrBuff_2::Buffer());
} // namespace

TEST(IdArr, SetCopyIndexFillsOrInsertsAtPositionThree) {
  struct Case {
    std::vector<unsigned int> start;
    std::vector<unsigned int> expect;
  } cases[] = {
      {{}, {0, 0, 0, 7}},
      {{5}, {5, 0, 0, 7}},
      {{5, 6}, {5, 6, 0, 7}},
      {{5, 6, 8}, {5, 6, 8, 7}},
      {{5, 6, 8, 9}, {5, 6, 8, 7, 9}},
      {{5, 6, 8, 9, 10}, {5, 6, 8, 7, 9, 10}},
  };
  for (const Case& k : cases) {
    MbIdArr list;
    for (unsigned int v : k.start) list.Add(v);
    EXPECT_TRUE(list.SetCopyIndex(7));
    EXPECT_EQ(IdsOf(list), k.expect);
  }
}

TEST(IdArr, SetCopyIndexLeavesAFullListAlone) {
  MbIdArr list;
  ASSERT_TRUE(list.SetCount(LiSArray<unsigned int>::maxCount));
  EXPECT_FALSE(list.SetCopyIndex(7));
  EXPECT_EQ(list.Count(), 254u);
  EXPECT_EQ(list[3], 0u);
}

TEST(VerIdArr, VersionAndTagTravelWithTheIds) {
  MbVerIdArr fresh;
  EXPECT_EQ(fresh.GetVersion(), 255);
  EXPECT_EQ(fresh.GetTag(), 0);

  MbVerIdArr list(2, 1);
  list.Add(10);
  MbVerIdArr copy(list);
  EXPECT_TRUE(copy.IsSame(list));
  EXPECT_EQ(copy.GetVersion(), 2);
  EXPECT_EQ(copy.GetTag(), 1);

  MbVerIdArr assigned;
  assigned = list;
  EXPECT_TRUE(assigned.IsSame(list));
  assigned.SetTag(0);
  EXPECT_FALSE(assigned.IsSame(list));
}

TEST(IdArrBuff2, TheLibraryHoldsOneTwoSlotListFromItsLoad) {
  // Built with the library: two slots, whatever MakeName wrote into them since.
  EXPECT_EQ(kBufferAtStart, (std::vector<unsigned int>{0, 0}));
  MbIdArrBuff_2& buffer = MbIdArrBuff_2::Buffer();
  EXPECT_EQ(&buffer, &MbIdArrBuff_2::Buffer());
  EXPECT_EQ(buffer.Count(), 2u);
  EXPECT_EQ(buffer.Room(), 2u);
  EXPECT_NE(buffer.GetAddr(), nullptr);
}
