// Owner chains of documents being read.
#include "platform/vw3doc/document/document_owner_names.h"

#include <gtest/gtest.h>

TEST(DocumentOwnerNames, ChainOfFilesAndFragments) {
  MdDocumentOwnerNames chain;
  const MdFileOrLibFragmentName top("/p/top.a3d");
  const MdFileOrLibFragmentName fragment("/p/lib.l3d", "Болты|M8");
  EXPECT_FALSE(chain.ExistName(top));
  chain.Add(top.GetFileName().c_str(), nullptr);
  chain.Add(fragment);
  ASSERT_EQ(chain.Count(), 2u);
  EXPECT_FALSE(chain[0].HasFragment());
  EXPECT_TRUE(chain.ExistName(MdFileOrLibFragmentName("/p/./top.a3d")));
  EXPECT_TRUE(chain.ExistName(fragment));
  // The library itself, or another fragment of it, is not in the chain.
  EXPECT_FALSE(chain.ExistName(MdFileOrLibFragmentName("/p/lib.l3d")));
  EXPECT_FALSE(chain.ExistName(MdFileOrLibFragmentName("/p/lib.l3d", "Болты|M10")));

  chain.RemoveLast();
  EXPECT_FALSE(chain.ExistName(fragment));
  EXPECT_TRUE(chain.ExistName(top));
  chain.RemoveLast();
  EXPECT_FALSE(chain.ExistName(top));
  chain.RemoveLast(); // on an empty chain: nothing
  EXPECT_EQ(chain.Count(), 0u);
  chain.Add(nullptr, "");
  EXPECT_TRUE(chain[0].GetFileName().empty());
}
