// The messages of type libraries, as the message-box recorder keeps them.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/window/message_box.h"
#include "vrtattr/model/lib_type_attr.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/open_lib_type_attr.h"

namespace {

// Gives each test its own temporary folder and an empty message-box recorder. The recorder is
// shared by the whole process, so boxes left from one test would spoil the counts of the next; it
// is cleared before and after.
class LibTypeAttrMessages : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/lib_messages_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    TheMessageBoxRecorder().Clear();
  }
  void TearDown() override {
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        // rmdir removes only an empty folder, so the files go first. Subfolders aren't handled;
        // the tests create none.
        if (n != "." && n != "..") std::remove((dir_ + "/" + n).c_str());
      }
      closedir(d);
    }
    rmdir(dir_.c_str());
    TheMessageBoxRecorder().Clear();
  }
  const std::vector<MessageBoxRecord>& Boxes() const { return TheMessageBoxRecorder().Boxes(); }
  std::string dir_;
};

std::string CannotOpen(const std::string& path) { return "Не могу открыть файл \n\"" + path + "\""; }

// Reads in binary mode, so that two snapshots can be compared byte for byte. A file that can't be
// opened gives an empty vector.
std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(LibTypeAttrMessages, AFileThatIsNoLibraryIsShownWhenAsked) {
  const std::string missing = dir_ + "/missing.qla";
  const std::string other = dir_ + "/other.qla";
  { Catalog cat(other.c_str(), catalogNewReadWrite, EntryName("another catalog")); }
  // Two ways of not being a library: no file at all, and a valid catalog whose root has another
  // name. Both must give the same message, and only when the last argument asks for it.
  for (const std::string& path : {missing, other}) {
    TheMessageBoxRecorder().Clear();
    TPointer<LibTypeAttr> lib;
    EXPECT_FALSE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, path, false, false));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, path, false, true));
    ASSERT_EQ(Boxes().size(), 1u) << path;
    EXPECT_EQ(Boxes()[0].text, CannotOpen(path));
    // The icon value covers more than one bit, so the masked flags are compared with all of it; a
    // plain non-zero test would accept other icons too.
    EXPECT_EQ(Boxes()[0].flags & MB_ICONEXCLAMATION, uint32_t(MB_ICONEXCLAMATION));
  }
  // For writing, a missing file is made: no message.
  TheMessageBoxRecorder().Clear();
  TPointer<LibTypeAttr> lib;
  EXPECT_TRUE(LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, missing, true, true));
  EXPECT_TRUE(Boxes().empty());
}

// Walks one entry through the four messages in turn. The order matters: the entry must exist for
// the damaged read and the failed write, and is deleted only for the last part.
TEST_F(LibTypeAttrMessages, BadStreamsBeforeAndAfterReadingAndWriting) {
  PArray<AtAttributeType> none;
  LibTypeAttr lib(none);
  AtAttributeType t;
  t.SetNumber(3.0);
  lib.AddToLib(t, "", false);
  std::string found;
  FileEntry* entry = lib.FindEntryInLib("", 3.0, found);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(Boxes().empty());

  // A type cut short inside its record.
  ASSERT_TRUE(lib.Open(entry, entryWrite));
  // The record is properly closed but holds only the number, so the reader runs out of data after
  // the first value. ReadType still returns the partly filled type, which the caller owns.
  lib.Out().BeginRecord("AtAttributeType");
  lib.Out() << 3.0;
  lib.Out().EndRecord();
  lib.CloseStream();
  std::unique_ptr<AtAttributeType> read(lib.ReadType(entry));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Bad stream after read");
  EXPECT_EQ(Boxes()[0].caption, "attrlibtype::ReadType");
  ASSERT_NE(read, nullptr); // what was read
  EXPECT_EQ(read->GetNumber(), 3.0);

  // A type nested deeper than a stream holds.
  TheMessageBoxRecorder().Clear();
  AtAttributeType deep;
  StHeader* h = new StHeader();
  deep.GetHeaders().Add(h);
  // Builds a chain of 600 records, each the only field of the one above. `h` moves down only after
  // the new header is attached, so `deep` owns the whole chain.
  for (int i = 0; i < 600; ++i) {
    h->SetKind(colRecord);
    auto* fields = new PArray<StHeader>();
    StHeader* next = new StHeader();
    fields->Add(next);
    h->SetFieldHeaders(fields);
    h = next;
  }
  lib.WriteType(entry, &deep);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Bad stream after write");
  EXPECT_EQ(Boxes()[0].caption, "attrlibtype::WriteType");

  // A deleted entry opens neither way.
  TheMessageBoxRecorder().Clear();
  ASSERT_TRUE(lib.del(entry));
  EXPECT_EQ(lib.ReadType(entry), nullptr);
  lib.WriteType(entry, &t);
  // One box for each call, in call order: the read first, then the write.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, "Bad stream before read");
  EXPECT_EQ(Boxes()[0].caption, "attrlibtype::ReadType");
  EXPECT_EQ(Boxes()[1].text, "Bad stream before write");
  EXPECT_EQ(Boxes()[1].caption, "attrlibtype::WriteType");
}

TEST_F(LibTypeAttrMessages, WritingIntoALibraryOpenForReading) {
  const std::string path = dir_ + "/types.qla";
  AtAttributeType t;
  t.SetNumber(4.0);
  {
    // The inner scope closes the writable library, so the stored type is in the file before it is
    // opened for reading.
    LibTypeAttr lib(path, catalogReadWrite);
    lib.AddToLib(t, "", false);
  }
  LibTypeAttr lib(path, catalogRead);
  std::string found;
  FileEntry* entry = lib.FindEntryInLib("", 4.0, found);
  ASSERT_NE(entry, nullptr);
  // The entry can be found but not opened for writing, so the message is the one from before the
  // write, not after it.
  lib.WriteType(entry, &t);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Bad stream before write");
}

TEST_F(LibTypeAttrMessages, AConversionThatFailsLeavesTheOldFileAndSaysSo) {
  // A name so long that its copy's name ("…Старая версия.qla") is longer than a file name may be.
  const std::string bare(232, 'n');
  // With ".qla" the name is 236 bytes, within the 255 Linux file systems usually allow. The copy's
  // name adds "Старая версия", 25 bytes in UTF-8, and so reaches at least 261.
  const std::string path = dir_ + "/" + bare + ".qla";
  {
    Catalog cat(path.c_str(), catalogNewReadWrite, EntryName(LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY));
    ASSERT_FALSE(cat.IsError());
    // The same old version goes on the catalog and on the file in it, which makes the library
    // count as outdated and sets off the conversion.
    ASSERT_TRUE(cat.SetVersion(0x05600000));
    std::string name;
    CreateNameFromNumber(6.0, name);
    FileEntry* f = cat.create(name, 0, 0x05600000);
    ASSERT_TRUE(cat.Open(f, entryWrite));
    AtAttributeType t;
    t.SetNumber(6.0);
    cat.Out().writeObjectPointer(&t);
    cat.CloseStream();
  }
  // Taken after the catalog above has gone out of scope and before the library is opened, so it
  // shows the file as the conversion finds it.
  const std::vector<char> before = FileBytes(path);
  bool missing = false;
  EXPECT_FALSE(LibTypeAttr::openLib.IsLibraryTypeAtrr(path, false, missing));
  EXPECT_EQ(FileBytes(path), before);
  ASSERT_EQ(Boxes().size(), 1u);
  // The resource text is in code page 1251 while the recorder holds UTF-8, so it is converted
  // before comparing.
  const std::string caption = Cp1251ToUtf8(GetAtrModule()->LoadString(idsOpenLibrary));
  EXPECT_EQ(Boxes()[0].caption, caption);
  EXPECT_EQ(caption, "Открытие библиотеки");
  EXPECT_NE(Boxes()[0].text.find(path), std::string::npos);
  EXPECT_NE(Boxes()[0].text.find("устаревшей версии"), std::string::npos);
  // Only the old file is left in the folder.
  int files = 0;
  // Counts the names that don't start with a dot, which leaves out "." and "..". A half-made copy
  // would raise the count above 1.
  if (DIR* d = opendir(dir_.c_str())) {
    while (dirent* e = readdir(d)) files += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
  }
  EXPECT_EQ(files, 1);
}

} // namespace
