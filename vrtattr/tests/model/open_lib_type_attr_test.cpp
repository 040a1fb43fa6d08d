/*
 * Runs the opening of type attribute libraries against real files in a temporary directory. The
 * fixture makes a fresh directory for a test, writes old-layout catalogs into it and deletes it
 * afterwards, so a test can compare the directory's file list with what an open should leave
 * behind. Opening an old library through OpenLibraryTypeAtrr rewrites the file and keeps a copy
 * beside it, while OpenForLookup gives the converted numbers without touching the file. Refused
 * opens are checked as well: the pointer must stay null.
 */
#include "vrtattr/model/open_lib_type_attr.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/winui/window/message_box.h"
#include "vrtattr/model/header.h"

namespace {

class OpenLibTypeAttrTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/open_lib_type_attr_XXXXXX";
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array. If it fails,
    // dir_ stays empty, and TearDown, which still runs, finds nothing to remove.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the files go first. Files() returns a finished
    // list, so nothing is deleted while the directory is being read.
    for (const std::string& f : Files()) std::remove((dir_ + "/" + f).c_str());
    rmdir(dir_.c_str());
  }
  // Names come in readdir order, which is not sorted, so callers compare counts, search the list
  // or expect a single name. A directory that cannot be opened gives an empty list.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
    }
    return names;
  }
  // An old library (version 0x05600000, types in "dir_type"): the numbers given, the first with
  // four headers, the last one out of use.
  void WriteOld(const std::string& path, const std::vector<double>& numbers) {
    Catalog cat(path.c_str(), catalogNewReadWrite, EntryName(LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY));
    // A failed ASSERT here leaves only this helper; the calling test goes on with whatever file
    // was written so far.
    ASSERT_FALSE(cat.IsError());
    ASSERT_TRUE(cat.SetVersion(0x05600000));
    ASSERT_TRUE(cat.Enter(cat.md("dir_type", 0)));
    for (size_t i = 0; i < numbers.size(); ++i) {
      std::string name;
      CreateNameFromNumber(numbers[i], name);
      // With {140060674460, 5, 6} only 6 gets the flag 1. In a list of one number that single type
      // would be the one out of use.
      FileEntry* f = cat.create(name, i + 1 == numbers.size() ? 1 : 0, 0x05600000);
      ASSERT_TRUE(cat.Open(f, entryWrite));
      AtAttributeType t;
      t.SetNumber(numbers[i]);
      bool changed = false;
      t.Add(new StHeader(), 0, changed);
      t.Add(new StHeader(), 0, changed);
      cat.Out().writeObjectPointer(&t);
      cat.CloseStream();
    }
  }
  std::string dir_;
};

TEST_F(OpenLibTypeAttrTest, MissingFileOpensForWritingOnly) {
  const std::string path = dir_ + "/new.qla";
  TPointer<LibTypeAttr> lib;
  EXPECT_FALSE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, path, false, true));
  EXPECT_TRUE(!lib);
  EXPECT_FALSE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, "", true, false));
  // The path refused above with the third argument false is accepted with it true, and the new
  // library has the current layout from the start.
  ASSERT_TRUE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, path, true, true));
  EXPECT_FALSE(lib->IsOldLayout());
  EXPECT_EQ(lib->Name(), EntryName(LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY));
}

TEST_F(OpenLibTypeAttrTest, OldLibraryIsConvertedRenumberedAndBackedUpOnce) {
  const std::string path = dir_ + "/lib.qla";
  const std::string backup = dir_ + "/lib\xD0\xA1\xD1\x82\xD0\xB0\xD1\x80\xD0\xB0\xD1\x8F "
                                    "\xD0\xB2\xD0\xB5\xD1\x80\xD1\x81\xD0\xB8\xD1\x8F.qla";
  for (int round = 0; round < 2; ++round) {
    // Rewrites the same path in the old layout, so the second round converts again while the first
    // round's backup already exists. The lib pointer ends with its round, before the file is
    // written anew.
    WriteOld(path, {140060674460.0, 5.0, 6.0});
    TPointer<LibTypeAttr> lib;
    ASSERT_TRUE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, path, false, true)) << round;
    EXPECT_FALSE(lib->IsOldLayout());
    PArray<AtAttributeType> all;
    lib->PutFromCatalogToArray(all);
    ASSERT_EQ(all.Count(), 2u); // 6.0 was out of use
    // The result does not follow the order of writing: 5.0 was written second and comes first, and
    // 140060674460 comes back as 81764182256.
    EXPECT_EQ(all[0]->GetNumber(), 5.0);
    EXPECT_EQ(all[1]->GetNumber(), 81764182256.0);
    ASSERT_EQ(all[1]->GetHeaders().Count(), 5u);
    EXPECT_EQ(all[1]->GetHeaders()[2]->GetDefault(), "2");
    EXPECT_EQ(all[1]->GetHeaders()[4]->GetKind(), colFloat);
    FILE* f = std::fopen(backup.c_str(), "rb");
    EXPECT_NE(f, nullptr) << round;
    // EXPECT_NE lets the test go on with a null f, which fclose must not be given.
    if (f) std::fclose(f);
  }
  // The second conversion kept the first backup and numbered its own.
  EXPECT_EQ(Files().size(), 3u);
}

TEST_F(OpenLibTypeAttrTest, AConvertedLibraryAndItsCopyKeepTheLibrarysPermissionBits) {
  // A mask that takes more than either mode does, so that only a mode given on purpose survives;
  // the caller's mask comes back however the test ends.
  struct Mask {
    // umask returns the previous mask, which the destructor puts back. Under 077 a file created
    // with 0666 would end up as 0600, matching neither mode tested below.
    mode_t old = ::umask(077);
    ~Mask() { ::umask(old); }
  } mask;
  for (const mode_t mode : {mode_t(0640), mode_t(0664)}) {
    // The mode is printed in decimal: 0640 gives lib416.qla and 0664 gives lib436.qla, so the two
    // rounds do not share a library file.
    const std::string path = dir_ + "/lib" + std::to_string(mode) + ".qla";
    WriteOld(path, {140060674460.0, 5.0, 6.0});
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    // Taken after WriteOld and before the open, so a name missing from this list can only be the
    // copy made by the conversion.
    const std::vector<std::string> before = Files();
    TPointer<LibTypeAttr> lib;
    ASSERT_TRUE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, path, true, false)) << mode;
    EXPECT_FALSE(lib->IsOldLayout());
    lib = nullptr;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    for (const std::string& f : Files()) {
      if (std::find(before.begin(), before.end(), f) != before.end()) continue;
      ASSERT_EQ(::stat((dir_ + "/" + f).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode) << f; // the copy of the old file
    }
    EXPECT_EQ(Files().size(), before.size() + 1);
  }
}

TEST_F(OpenLibTypeAttrTest, AnOldLibraryWithADamagedTypeIsNotConverted) {
  const std::string path = dir_ + "/damaged.qla";
  WriteOld(path, {140060674460.0, 5.0, 6.0});
  std::vector<char> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(bytes.empty());
  // One flipped bit leaves the file's length as it was. The last type is 6.0, which is out of use,
  // so damage in a type that would be dropped anyway still stops the conversion.
  bytes.back() = static_cast<char>(bytes.back() ^ 0x10); // inside the last type's bytes
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Boxes recorded earlier would upset the exact count of two below.
  TheMessageBoxRecorder().Clear();
  TPointer<LibTypeAttr> lib;
  EXPECT_FALSE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, path, true, false));
  EXPECT_TRUE(!lib);
  // The damage and the refusal are shown; the file stays as it was, and no copy is left.
  std::vector<std::string> texts;
  for (const MessageBoxRecord& box : TheMessageBoxRecorder().Boxes()) texts.push_back(box.text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Bad stream before read");
  EXPECT_NE(texts[1].find("устаревшей версии"), std::string::npos);
  std::vector<char> after;
  {
    std::ifstream in(path, std::ios::binary);
    after.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(after, bytes);
  EXPECT_EQ(Files(), std::vector<std::string>{"damaged.qla"});
  LibTypeAttr old(path, catalogRead);
  EXPECT_TRUE(old.IsOldLayout());
  TheMessageBoxRecorder().Clear();
}

TEST_F(OpenLibTypeAttrTest, OtherCatalogsAndDamagedFilesAreNoLibraries) {
  const std::string other = dir_ + "/other.qla";
  {
    Catalog cat(other.c_str(), catalogNewReadWrite, EntryName("another catalog"));
    ASSERT_FALSE(cat.IsError());
  }
  const std::string damaged = dir_ + "/damaged.qla";
  {
    FILE* f = std::fopen(damaged.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("VWCT not really a catalog", f);
    std::fclose(f);
  }
  for (const std::string& path : {other, damaged}) {
    // Preset to true so that the check for false proves the call wrote the flag.
    bool missing = true;
    EXPECT_FALSE(LibTypeAttr::openLib.IsLibraryTypeAtrr(path, true, missing)) << path;
    EXPECT_FALSE(missing);
    TPointer<LibTypeAttr> lib;
    EXPECT_FALSE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, path, true, false)) << path;
    EXPECT_TRUE(!lib);
  }
}

TEST_F(OpenLibTypeAttrTest, LookUpOfAnOldLibraryLeavesTheFileUntouched) {
  const std::string path = dir_ + "/stored.qla";
  WriteOld(path, {140060674460.0, 6.0});
  std::unique_ptr<LibTypeAttr> lib(LibTypeAttr::openLib.OpenForLookup(path));
  ASSERT_NE(lib, nullptr);
  // The type was stored as 140060674460 and is found under its converted number, although the file
  // keeps the old one.
  std::unique_ptr<AtAttributeType> t(lib->FindInLib("", 81764182256.0));
  EXPECT_NE(t, nullptr);
  // 6.0 is the last number written, hence out of use, and the lookup does not give it.
  EXPECT_EQ(lib->FindInLib("", 6.0), nullptr);
  EXPECT_EQ(Files().size(), 1u);
  LibTypeAttr file(path, catalogRead);
  EXPECT_TRUE(file.IsOldLayout());
}

} // namespace
