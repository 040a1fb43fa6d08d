// The name index of type libraries: searches by name give what the depth-first walk gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vrtattr/model/lib_type_attr.h"

namespace {

// An empty library in memory.
std::unique_ptr<LibTypeAttr> EmptyLibrary() {
  PArray<AtAttributeType> none;
  return std::make_unique<LibTypeAttr>(none);
}

std::string NameOf(double number) {
  std::string name;
  CreateNameFromNumber(number, name);
  return name;
}

// The search through the index (a section that does not exist sends FindEntryInLib to it) against
// the walk of the whole library.
void ExpectSameAsWalk(LibTypeAttr& lib, double number) {
  std::string indexed;
  FileEntry* viaIndex = lib.FindEntryInLib("no such section", number, indexed);
  std::string walked;
  FileEntry* viaWalk = lib.GetSibling(lib.Root(), EntryName(NameOf(number)), walked);
  EXPECT_EQ(viaIndex, viaWalk) << number;
  if (viaWalk != nullptr) {
    EXPECT_EQ(indexed, walked) << number;
  }
}

AtAttributeType Type(double number) {
  AtAttributeType t;
  t.SetNumber(number);
  return t;
}

TEST(LibTypeAttrIndex, SearchesAgreeWithTheWalkOnRandomLibraries) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    std::mt19937 rng(seed);
    std::unique_ptr<LibTypeAttr> lib = EmptyLibrary();
    std::vector<std::string> sections = {""};
    const int numbers = 12;
    for (int step = 0; step < 300; ++step) {
      const double number = 1000.0 + static_cast<double>(rng() % numbers);
      AtAttributeType t = Type(number);
      switch (rng() % 6) {
      case 0: { // a new section below an existing one, from the tree (attribute 4) or on the way (0)
        const std::string& parent = sections[rng() % sections.size()];
        const std::string name = "s" + std::to_string(step);
        std::string path = parent.empty() ? name : parent + "|" + name;
        if (std::count(path.begin(), path.end(), '|') > 3) break;
        if (rng() % 2 == 0) {
          DirEntry* dir = lib->SetCatalogPointer(parent.c_str(), false);
          ASSERT_NE(dir, nullptr);
          ASSERT_NE(lib->md(name, libSection), nullptr);
        } else {
          ASSERT_NE(lib->SetCatalogPointer(path.c_str(), true), nullptr);
        }
        lib->SetCatalogPointer("", false);
        sections.push_back(path);
        break;
      }
      case 1:
      case 2:
        lib->AddToLib(t, sections[rng() % sections.size()], false);
        break;
      case 3:
        lib->AddToLib(t, sections[rng() % sections.size()], true);
        break;
      case 4:
        lib->DeleteAttributeType(sections[rng() % sections.size()], t);
        break;
      default: {
        // Now and then the catalog changed behind the library: a type directory without its file.
        lib->SetCatalogPointer(sections[rng() % sections.size()].c_str(), false);
        lib->md(NameOf(number), libTypeDir);
        lib->SetCatalogPointer("", false);
        break;
      }
      }
      for (int n = 0; n < numbers; ++n) ExpectSameAsWalk(*lib, 1000.0 + n);
    }
  }
}

TEST(LibTypeAttrIndex, EarlierDirectoryMadeBehindTheLibraryIsFound) {
  std::unique_ptr<LibTypeAttr> lib = EmptyLibrary();
  ASSERT_NE(lib->SetCatalogPointer("a", true), nullptr);
  ASSERT_NE(lib->SetCatalogPointer("b", true), nullptr);
  AtAttributeType t = Type(7.0);
  lib->AddToLib(t, "b", false);
  std::string found;
  ASSERT_NE(lib->FindEntryInLib("x", 7.0, found), nullptr);
  EXPECT_EQ(found, "b");
  // The same type stored in the earlier section "a" through the catalog itself.
  DirEntry* a = lib->SetCatalogPointer("a", false);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(lib->Enter(lib->md(NameOf(7.0), libTypeDir)));
  lib->create(LibTypeAttr::TYPE_FILE_NAME, libTypeFile, iobuf::defaultVersion());
  lib->SetCatalogPointer("", false);
  found.clear();
  lib->FindEntryInLib("x", 7.0, found);
  EXPECT_EQ(found, "a");
  // A rename keeps the entry count: the index is told.
  ASSERT_TRUE(
      lib->Rename(lib->SetCatalogPointer(("a|" + NameOf(7.0)).c_str(), false), EntryName(NameOf(8.0))));
  lib->SetCatalogPointer("", false);
  lib->InvalidateNameIndex();
  ExpectSameAsWalk(*lib, 7.0);
  ExpectSameAsWalk(*lib, 8.0);
}

TEST(LibTypeAttrIndex, ManyTypesStoredWithReplacementEachOnce) {
  PArray<AtAttributeType> types;
  for (int i = 0; i < 500; ++i) types.Add(new AtAttributeType(Type(10.0 + i)));
  for (int i = 0; i < 50; ++i) types.Add(new AtAttributeType(Type(10.0 + i * 3)));
  LibTypeAttr lib(types);
  PArray<AtAttributeType> back;
  lib.PutFromCatalogToArray(back);
  ASSERT_EQ(back.Count(), 500u);
  EXPECT_EQ(lib.Root()->Count(), 500u); // a number stored again replaced its type
}

} // namespace
