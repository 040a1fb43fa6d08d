/*
 * Exercises a library of attribute types that is kept either in a catalog file or in memory only.
 * The file tests write through one LibTypeAttr in an inner scope and reopen the same path for
 * reading, so what they check has passed through the file. The memory tests build the library from
 * an array instead. In both, PutFromCatalogToArray gives the view of the contents that is
 * compared, while FindInLib and FindEntryInLib check single types. The last test writes an older
 * layout by hand through Catalog and expects the same reading calls to work on it.
 */
#include "vrtattr/model/lib_type_attr.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A directory of its own for each test, removed with its files.
class LibTypeAttrTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/lib_type_attr_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The files go first, because rmdir removes only an empty directory.
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string File(const std::string& name) {
    // The path is noted before anything is created there, so the file is removed even if the test
    // stops halfway.
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  std::string dir_;
  std::vector<std::string> files_;
};

std::unique_ptr<AtAttributeType> NewType(double number, const std::string& name, uint32_t key2 = 0) {
  auto t = std::make_unique<AtAttributeType>();
  t->SetNumber(number);
  t->SetName(name);
  // Keys are indexed from 0, so key2 goes to index 1.
  t->SetKey(1, key2);
  return t;
}

std::vector<double> Numbers(const PArray<AtAttributeType>& types) {
  std::vector<double> n;
  // Array order is kept, so a comparison checks the order as well as the contents.
  for (unsigned i = 0; i < types.Count(); ++i) n.push_back(types[i]->GetNumber());
  return n;
}

TEST_F(LibTypeAttrTest, MissingFileForWritingCreatesANamedLibraryAndForReadingFails) {
  const std::string path = File("new.qla");
  {
    // This must come before the opening for writing, which creates the file.
    LibTypeAttr lib(path, catalogRead);
    EXPECT_TRUE(lib.IsError());
  }
  {
    LibTypeAttr lib(path, catalogReadWrite);
    ASSERT_FALSE(lib.IsError());
    EXPECT_FALSE(lib.IsOldLayout());
  }
  LibTypeAttr back(path, catalogRead);
  ASSERT_FALSE(back.IsError());
  EXPECT_EQ(back.Name(), EntryName(LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY));
  PArray<AtAttributeType> all;
  back.PutFromCatalogToArray(all);
  EXPECT_EQ(all.Count(), 0u);
}

TEST_F(LibTypeAttrTest, TypesStoredInNestedSectionsSurviveTheFileAndAreFoundAnywhere) {
  const std::string path = File("lib.qla");
  {
    LibTypeAttr lib(path, catalogReadWrite);
    // The temporary type is destroyed at the end of the statement, so the library has to keep its
    // own record of it.
    lib.AddToLib(*NewType(3.0, "three"), "", false);
    // The bar separates section levels: this type goes to section b inside section a.
    lib.AddToLib(*NewType(1.0, "one"), "a|b", false);
    lib.AddToLib(*NewType(2.0, "two"), "a", false);
  }
  LibTypeAttr lib(path, catalogRead);
  ASSERT_FALSE(lib.IsError());
  PArray<AtAttributeType> all;
  lib.PutFromCatalogToArray(all);
  // The types were added as 3, 1, 2 but are expected back as 1, 2, 3.
  EXPECT_EQ(Numbers(all), (std::vector<double>{1.0, 2.0, 3.0}));
  ASSERT_EQ(all.Count(), 3u);
  EXPECT_EQ(all[0]->GetName(), "one");

  struct Case {
    std::string section;
    double number;
    bool present;
    std::string found;
  };
  // The section given does not limit the search: 2.0 is asked for in "x", which was never created,
  // and is still found in "a". Only a number held nowhere, such as 4.0, gives null.
  const Case cases[] = {
      {"a|b", 1.0, true, "a|b"}, {"", 1.0, true, "a|b"}, {"x", 2.0, true, "a"},
      {"", 3.0, true, ""},       {"a", 4.0, false, ""},
  };
  for (const Case& c : cases) {
    // A leftover text shows whether the call really sets the section, above all for 3.0, where the
    // expected section is the empty root name.
    std::string found = "stale";
    FileEntry* e = lib.FindEntryInLib(c.section, c.number, found);
    EXPECT_EQ(e != nullptr, c.present) << c.section << " " << c.number;
    // FindInLib hands over an object that the caller must delete, while the entry from
    // FindEntryInLib is left alone.
    std::unique_ptr<AtAttributeType> t(lib.FindInLib(c.section, c.number));
    EXPECT_EQ(t != nullptr, c.present) << c.number;
    if (c.present) {
      EXPECT_EQ(found, c.found) << c.number;
      EXPECT_DOUBLE_EQ(t->GetNumber(), c.number);
    }
  }
}

TEST_F(LibTypeAttrTest, TheSameNumberInTwoSectionsIsCollectedOnce) {
  PArray<AtAttributeType> none;
  LibTypeAttr lib(none);
  lib.AddToLib(*NewType(7.0, "first"), "s1", false);
  lib.AddToLib(*NewType(7.0, "second"), "s2", false);
  PArray<AtAttributeType> all;
  lib.PutFromCatalogToArray(all);
  // Both sections hold a 7.0, and the one added first, in s1, is the one collected.
  ASSERT_EQ(all.Count(), 1u);
  EXPECT_EQ(all[0]->GetName(), "first");
}

TEST_F(LibTypeAttrTest, ReplacementWritesOverTheTypeWhereverItIs) {
  PArray<AtAttributeType> none;
  LibTypeAttr lib(none);
  lib.AddToLib(*NewType(7.0, "old"), "deep|er", false);
  // With the last argument true the existing 7.0 is overwritten in "deep|er", although the section
  // named here is the root. A second copy in the root would make the search below report an empty
  // section.
  lib.AddToLib(*NewType(7.0, "new"), "", true);
  PArray<AtAttributeType> all;
  lib.PutFromCatalogToArray(all);
  ASSERT_EQ(all.Count(), 1u);
  EXPECT_EQ(all[0]->GetName(), "new");
  std::string found;
  ASSERT_NE(lib.FindEntryInLib("", 7.0, found), nullptr);
  EXPECT_EQ(found, "deep|er");
}

TEST_F(LibTypeAttrTest, FindByKeysFiltersOnTheFlagsSet) {
  PArray<AtAttributeType> none;
  LibTypeAttr lib(none);
  auto a = NewType(1.0, "a", 5);
  // Type a now has keys 9 and 5, while b keeps the first key of a new type.
  a->SetKey(0, 9);
  lib.AddToLib(*a, "", false);
  lib.AddToLib(*NewType(2.0, "b", 5), "s", false);
  lib.AddToLib(*NewType(3.0, "c", 6), "", false);
  struct Case {
    unsigned k1, k2;
    bool use1, use2;
    std::vector<double> result;
  };
  // A key counts only if its flag is set. Second key 5 alone matches a and b; adding first key 0
  // drops a, whose first key is 9. With no flag set the zeros are ignored and all three types come
  // back.
  const Case cases[] = {
      {0, 5, false, true, {1.0, 2.0}},
      {0, 5, true, true, {2.0}},
      {9, 0, true, false, {1.0}},
      {0, 0, false, false, {1.0, 2.0, 3.0}},
  };
  for (const Case& c : cases) {
    PArray<AtAttributeType> out;
    lib.FindByKeys(out, c.k1, c.k2, 0, 0, c.use1, c.use2, false, false);
    EXPECT_EQ(Numbers(out), c.result) << c.k1 << " " << c.k2;
  }
}

TEST_F(LibTypeAttrTest, StoringSetsThePreviousNumberInTheCallersObjectToo) {
  PArray<AtAttributeType> none;
  LibTypeAttr lib(none);
  auto t = NewType(4.0, "t");
  // A value other than -1 is needed here, or the checks below could not show that storing changed
  // it.
  t->SetPrevNumber(12.0);
  EXPECT_TRUE(lib.ProcWrireTypeAttr(*t));
  EXPECT_EQ(t->GetPrevNumber(), -1.0);
  std::unique_ptr<AtAttributeType> back(lib.FindInLib("", 4.0));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetPrevNumber(), -1.0);
  // Storing must leave the library back at its root, where it started.
  EXPECT_EQ(lib.GetCurrentDir(), lib.Root());
}

TEST_F(LibTypeAttrTest, DeletedTypeIsGoneAndItsEmptyDirectoryIsReused) {
  PArray<AtAttributeType> none;
  LibTypeAttr lib(none);
  auto t = NewType(5.0, "t");
  lib.AddToLib(*t, "", false);
  // Counted while the type exists. Adding it again after the deletion must give the same count,
  // which a newly appended entry would not.
  const uint32_t entries = lib.EntryCount();
  lib.DeleteAttributeType("", *t);
  PArray<AtAttributeType> all;
  lib.PutFromCatalogToArray(all);
  EXPECT_EQ(all.Count(), 0u);
  EXPECT_EQ(lib.FindInLib("", 5.0), nullptr);
  lib.AddToLib(*t, "", true);
  EXPECT_EQ(lib.EntryCount(), entries);
  // The array is still empty from the collection above, so it can be filled again without
  // leftovers.
  lib.PutFromCatalogToArray(all);
  EXPECT_EQ(Numbers(all), (std::vector<double>{5.0}));
}

TEST_F(LibTypeAttrTest, NumbersEqualToSixDecimalsShareADirectory) {
  PArray<AtAttributeType> none;
  LibTypeAttr lib(none);
  // Both numbers read 1.000000 at six decimals, so the second type lands in the directory of the
  // first and replaces it, even though the last argument is false.
  lib.AddToLib(*NewType(1.0000001, "first"), "", false);
  lib.AddToLib(*NewType(1.0000002, "second"), "", false);
  PArray<AtAttributeType> all;
  lib.PutFromCatalogToArray(all);
  ASSERT_EQ(all.Count(), 1u);
  EXPECT_EQ(all[0]->GetName(), "second");
}

TEST_F(LibTypeAttrTest, MemoryLibraryTakesTheArrayAndEmptiesIt) {
  PArray<AtAttributeType> types;
  types.Add(NewType(2.0, "b").release());
  types.Add(NewType(1.0, "a").release());
  // A second 2.0: of two types with one number in the array, the later must win, leaving two
  // types.
  types.Add(NewType(2.0, "b2").release());
  LibTypeAttr lib(types);
  EXPECT_EQ(types.Count(), 0u);
  PArray<AtAttributeType> all;
  lib.PutFromCatalogToArray(all);
  ASSERT_EQ(Numbers(all), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(all[1]->GetName(), "b2");
}

// An old-layout library: file entries named by number in "dir_type" (or the root), bit 0 of the
// attribute marking a type out of use.
TEST_F(LibTypeAttrTest, OldLayoutReadsTypesFromTheTypeDirectory) {
  for (bool withDir : {true, false}) {
    const std::string path = File(withDir ? "old_dir.qla" : "old_root.qla");
    {
      Catalog cat(path.c_str(), catalogNewReadWrite, EntryName(LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY));
      ASSERT_FALSE(cat.IsError());
      ASSERT_TRUE(cat.SetVersion(0x05600000));
      if (withDir) {
        // Entering the directory makes the entries created below go into it; without this step
        // they go to the root.
        ASSERT_TRUE(cat.Enter(cat.md("dir_type", 0)));
      }
      struct Item {
        double number;
        unsigned char attribute;
      };
      // 2.0 is stored before 1.0 on purpose, so that stored order and numeric order can be told
      // apart below.
      for (const Item& it : {Item{2.0, 0}, Item{1.0, 1}}) {
        std::string name;
        CreateNameFromNumber(it.number, name);
        FileEntry* f = cat.create(name, it.attribute, 0x05600000);
        ASSERT_TRUE(cat.Open(f, entryWrite));
        auto t = NewType(it.number, "t", 5);
        // The object is only written out; t still owns it and deletes it at the end of the pass.
        cat.Out().writeObjectPointer(t.get());
        cat.CloseStream();
      }
    }
    LibTypeAttr lib(path, catalogRead);
    ASSERT_FALSE(lib.IsError());
    EXPECT_TRUE(lib.IsOldLayout());
    PArray<AtAttributeType> all;
    lib.PutFromCatalogToArray(all);
    // In this layout the types are collected in the order they were stored.
    ASSERT_EQ(Numbers(all), (std::vector<double>{2.0, 1.0})) << withDir;
    EXPECT_TRUE(all[0]->IsInUse());
    EXPECT_FALSE(all[1]->IsInUse());
    std::unique_ptr<AtAttributeType> one(lib.FindInLib("", 1.0));
    EXPECT_NE(one, nullptr);
    PArray<AtAttributeType> keyed;
    lib.FindByKeys(keyed, 0, 5, 0, 0, false, true, false, false);
    // The search by keys returns the same two types by rising number, and includes 1.0 although it
    // is out of use.
    EXPECT_EQ(Numbers(keyed), (std::vector<double>{1.0, 2.0}));
  }
}

} // namespace
