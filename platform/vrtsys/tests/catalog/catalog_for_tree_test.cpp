// Catalogs for trees: files in the three modes, catalogs in memory, a library class derived from
// them.
#include "platform/vrtsys/catalog/catalog_for_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vrtsys/tests/scratch_dir.h"

using vrtsys_test::ScratchDir;

namespace {

const char* const libraryName = "types attributes library";

// A library as the attribute library derives one: the name is given only for writing modes.
class Library : public CatalogForTree {
public:
  Library(const std::string& path, unsigned short mode)
      : CatalogForTree(path.c_str(), mode, mode >= 2 ? libraryName : nullptr, false) {
    ++live;
  }
  ~Library() override { --live; }
  static int live;
};
int Library::live = 0;

} // namespace

TEST(CatalogForTree, FileModes) {
  ScratchDir dir;
  const std::string path = dir.File("types.qla");
  {
    Library missing(path, catalogRead);
    EXPECT_TRUE(missing.IsError());
  }
  {
    Library created(path, catalogReadWrite);
    ASSERT_FALSE(created.IsError());
    EXPECT_EQ(created.Name(), EntryName(libraryName));
    ASSERT_NE(created.md("section", 4), nullptr);
  }
  {
    CatalogForTree reopened(path.c_str(), catalogReadWrite, "another name", false);
    ASSERT_FALSE(reopened.IsError());
    EXPECT_EQ(reopened.Name(), EntryName(libraryName)); // the name applies only on creation
    EXPECT_NE(reopened.Root()->FindDir("section"), nullptr);
  }
  {
    Library read(path, catalogRead);
    ASSERT_FALSE(read.IsError());
    EXPECT_EQ(read.Flags(), static_cast<unsigned>(catalogCanRead));
    EXPECT_NE(read.Root()->FindDir("section"), nullptr);
  }
  {
    Library anew(path, catalogNewReadWrite);
    ASSERT_FALSE(anew.IsError());
    EXPECT_EQ(anew.Root()->Count(), 0u);
  }
  std::unique_ptr<CatalogForTree> held(new Library(path, catalogRead));
  EXPECT_EQ(Library::live, 1);
  held.reset();
  EXPECT_EQ(Library::live, 0);
}

TEST(CatalogForTree, InMemory) {
  CatalogForTree memory{EntryName(libraryName)};
  EXPECT_TRUE(memory.IsMemory());
  EXPECT_FALSE(memory.IsError());
  EXPECT_EQ(memory.Name(), EntryName(libraryName));
  EXPECT_EQ(memory.Flags(), static_cast<unsigned>(catalogCanRead | catalogCanWrite));
  EXPECT_NE(memory.SetCatalogPointer("a|b", true), nullptr);
}
