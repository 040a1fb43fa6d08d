// External file uses: their order in a sorted array and the checked addition.
#include "platform/vw3doc/document/doc_external_file_use.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The kind decides first, so kind 1 with "/z" comes before kind 2 with "/a". Within a kind, names
// differing only in case are equal, Cyrillic letters included, and neither is less than the other.
TEST(DocExternalFileUse, OrderByKindThenNameWithoutCase) {
  const VrtDocExternalFileUse a(externalPartFile, "/p/Деталь.m3d");
  const VrtDocExternalFileUse b(externalPartFile, "/P/деталь.M3D");
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  const VrtDocExternalFileUse one(1, "/z");
  const VrtDocExternalFileUse two(2, "/a");
  EXPECT_TRUE(one < two);
  EXPECT_FALSE(two < one);
  EXPECT_FALSE(one == VrtDocExternalFileUse(2, "/z"));
}

TEST(DocExternalFileUse, AddFileNameWithCheck) {
  SPArray<VrtDocExternalFileUse> list;
  EXPECT_TRUE(AddFileNameWithCheck(list, externalAssemblyFile, "/p/b.a3d"));
  EXPECT_TRUE(AddFileNameWithCheck(list, externalPartFile, "/p/Z.m3d"));
  EXPECT_TRUE(AddFileNameWithCheck(list, externalPartFile, "/p/a.m3d"));
  EXPECT_TRUE(AddFileNameWithCheck(list, externalFragmentFile, "/p/lib.l3d"));
  // Equality in the sorted array is what refuses this one. The same name under another kind is a
  // separate entry, and an empty or null name is not added.
  EXPECT_FALSE(AddFileNameWithCheck(list, externalPartFile, "/P/A.M3D"));    // held already
  EXPECT_TRUE(AddFileNameWithCheck(list, externalAssemblyFile, "/p/a.m3d")); // another kind
  EXPECT_FALSE(AddFileNameWithCheck(list, externalPartFile, ""));
  EXPECT_FALSE(AddFileNameWithCheck(list, externalPartFile, nullptr));
  std::vector<std::string> order;
  for (unsigned i = 0; i < list.Count(); ++i)
    order.push_back(std::to_string(list[i]->GetKind()) + " " + list[i]->GetFileName());
  // Each string is the kind's number and the name. Kind 11 leads although it was not added first,
  // and a.m3d precedes Z.m3d, which a plain byte comparison would reverse because 'Z' is 0x5A and
  // 'a' is 0x61.
  EXPECT_EQ(order, (std::vector<std::string>{"11 /p/a.m3d", "11 /p/Z.m3d", "16 /p/a.m3d", "16 /p/b.a3d",
                                             "17 /p/lib.l3d"}));
}
