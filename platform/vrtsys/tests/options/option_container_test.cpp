// Stored options: written into a catalog and read back, marks of modified options, damage.
#include "platform/vrtsys/options/option_container.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/tests/scratch_dir.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "platform/winui/base/module.h"

using vrtsys_test::ScratchDir;

namespace {

// Checks string options kept in a container against catalogs in memory and on disk. Setting a new
// value marks an option as modified; a write stores the marked options and clears their marks, and
// a read takes the stored values back and clears the marks too. The group number names a directory
// at the catalog root and the item number an entry in it. Values are usually written through one
// container and read through a fresh one, so they can come only from the catalog.
const ModuleResources labels(ThisInstance(), {{16001, "Библиотека типов"}});

// The attribute library's options: the two remembered type-library paths.
class TwoPaths : public ItOptionContainer {
public:
  TwoPaths() : first(16020, 16001, ThisInstance()), second(16020, 16002, ThisInstance()) {
    // The container works on the member itself, not on a copy: a value set later through first is
    // the one WriteOptions stores.
    Add(first);
    Add(second);
    Add(first); // once only
  }
  ItStringCfg first;
  ItStringCfg second;
};

} // namespace

TEST(OptionContainer, StoredAndLoadedBack) {
  ScratchDir dir;
  const std::string path = dir.File("settings.cat");
  {
    TwoPaths options;
    // Add was called three times, but the repeated option counts once.
    EXPECT_EQ(options.Count(), 2u);
    EXPECT_FALSE(options.IsModified());
    options.first.SetValue("/home/user/Типы.qla");
    options.second.SetValue("/srv/lib/σ.qla");
    EXPECT_TRUE(options.IsModified());
    Catalog catalog(path.c_str(), catalogNewReadWrite, "settings");
    EXPECT_TRUE(options.WriteOptions(&catalog));
    EXPECT_FALSE(options.first.IsModified());
    EXPECT_FALSE(options.second.IsModified());
    // The file is closed, and the closing checked, before it is opened again for reading.
    ASSERT_TRUE(catalog.Close());
  }
  TwoPaths loaded;
  // Marked beforehand to show that a successful read clears the mark.
  loaded.first.SetModified();
  Catalog catalog(path.c_str(), catalogRead);
  EXPECT_TRUE(loaded.ReadOptions(&catalog));
  EXPECT_EQ(loaded.first.GetValue(), "/home/user/Типы.qla");
  EXPECT_EQ(std::string(loaded.second), "/srv/lib/σ.qla");
  EXPECT_FALSE(loaded.IsModified());
  // Where they are: directory 16020 at the root, entries 16001 and 16002.
  const DirEntry* group = catalog.Root()->FindDir(16020);
  ASSERT_NE(group, nullptr);
  EXPECT_NE(group->FindFile(16001), nullptr);
  EXPECT_NE(group->FindFile(16002), nullptr);
}

TEST(OptionContainer, OnlyModifiedOptionsAreStored) {
  Catalog catalog(EntryName("settings"));
  TwoPaths options;
  options.first.SetValue("/a.qla");
  options.first.SetValue("/a.qla"); // the same value: no further change
  EXPECT_FALSE(options.second.IsModified());
  ASSERT_TRUE(options.WriteOptions(&catalog));
  // Only entry 16001 was written; the unmarked second option leaves no entry.
  EXPECT_EQ(catalog.Root()->FindDir(16020)->Count(), 1u);

  options.second.SetValue("/b.qla");
  // The first option is no longer marked, so this write adds 16002 and leaves the stored 16001 in
  // place. The fresh container then finds both.
  ASSERT_TRUE(options.WriteOptions(&catalog));
  TwoPaths loaded;
  ASSERT_TRUE(loaded.ReadOptions(&catalog));
  EXPECT_EQ(loaded.first.GetValue(), "/a.qla");
  EXPECT_EQ(loaded.second.GetValue(), "/b.qla");

  // A catalog without the options leaves the values as they are.
  Catalog empty(EntryName("other"));
  TwoPaths defaults;
  defaults.first.SetValue("/kept.qla");
  // A missing group is no failure. Nothing was read, so the mark stays and the value can still be
  // stored.
  EXPECT_TRUE(defaults.ReadOptions(&empty));
  EXPECT_EQ(defaults.first.GetValue(), "/kept.qla");
  EXPECT_TRUE(defaults.first.IsModified());
}

TEST(OptionContainer, TheCurrentDirectoryStays) {
  Catalog catalog(EntryName("settings"));
  // Makes the path and moves the current directory two levels below the root, away from where
  // options are kept.
  DirEntry* inside = catalog.SetCatalogPointer("somewhere|deep", true);
  ASSERT_NE(inside, nullptr);
  TwoPaths options;
  options.first.SetValue("/a.qla");
  ASSERT_TRUE(options.WriteOptions(&catalog));
  EXPECT_EQ(catalog.GetCurrentDir(), inside);
  ASSERT_TRUE(options.ReadOptions(&catalog));
  EXPECT_EQ(catalog.GetCurrentDir(), inside);
  // The group is found at the root, so the options were not written relative to the current
  // directory.
  EXPECT_EQ(catalog.Root()->FindDir(16020)->Count(), 1u);
}

TEST(OptionContainer, RefusedCatalogsAndDamagedEntries) {
  TwoPaths options;
  options.first.SetValue("/a.qla");
  EXPECT_FALSE(options.ReadOptions(nullptr));
  EXPECT_FALSE(options.WriteOptions(nullptr));
  ScratchDir dir;
  const std::string path = dir.File("settings.cat");
  {
    Catalog made(path.c_str(), catalogNewReadWrite, "settings");
    ASSERT_TRUE(options.WriteOptions(&made));
    // Entry 16002 holds a count that runs past its bytes.
    made.Enter(made.Root()->FindDir(16020));
    // The second option was never marked, so the write above made no entry 16002 and the number is
    // free.
    ASSERT_TRUE(made.Open(made.create(16002, 0, iobuf::defaultVersion()), entryWrite));
    // The count announces 1000 bytes, but only one follows.
    made.Out() << uint32_t(1000) << 'x';
  }
  Catalog readOnly(path.c_str(), catalogRead);
  options.first.SetValue("/changed.qla");
  EXPECT_FALSE(options.WriteOptions(&readOnly));
  // A failed write keeps the mark, so the change still counts as not stored.
  EXPECT_TRUE(options.first.IsModified());

  TwoPaths loaded;
  loaded.second.SetValue("/second.qla");
  // One damaged entry makes the whole result false, although the sound one is taken over.
  EXPECT_FALSE(loaded.ReadOptions(&readOnly));
  EXPECT_EQ(loaded.first.GetValue(), "/a.qla"); // the sound entry is read
  EXPECT_FALSE(loaded.first.IsModified());
  EXPECT_EQ(loaded.second.GetValue(), "/second.qla"); // the damaged one is not
  EXPECT_TRUE(loaded.second.IsModified());

  Catalog closed(EntryName("x"));
  closed.Close();
  // A closed catalog is refused in both directions, like a null one.
  EXPECT_FALSE(loaded.ReadOptions(&closed));
  EXPECT_FALSE(loaded.WriteOptions(&closed));
}

TEST(OptionContainer, NumbersAndLabels) {
  ItStringCfg large(70000, 5, ThisInstance(), "/x.qla");
  // Marked by hand, since no SetValue is called and an unmarked option would not be written.
  large.SetModified();
  ItOptionContainer options;
  options.Add(large);
  Catalog catalog(EntryName("settings"));
  ASSERT_TRUE(options.WriteOptions(&catalog));
  EXPECT_NE(catalog.Root()->FindDir("70000"), nullptr); // too large for a number name
  ItStringCfg labelled(16020, 16001, ThisInstance());
  // Labels come in code page 1251 and are converted before the comparison with the UTF-8 literal.
  EXPECT_EQ(Cp1251ToUtf8(labelled.GetLabel()), "Библиотека типов");
  // Item 5 has no string in the module, which gives an empty label rather than an error.
  EXPECT_EQ(large.GetLabel(), "");
  EXPECT_EQ(labelled.GetGroup(), 16020u);
  EXPECT_EQ(labelled.GetItem(), 16001u);
  EXPECT_EQ(labelled.GetModule(), ThisInstance());
}
