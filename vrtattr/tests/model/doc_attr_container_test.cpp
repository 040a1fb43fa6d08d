/*
 * Checks how a document keeps its own attribute types and attribute values, and how they pass
 * through streams and catalogs. Types are added as confirmed or temporary; a duplicate goes to a
 * discard list, which is emptied when the temporary types are next confirmed or removed. The
 * document tests write the values to a catalog entry and read them into another document, where a
 * failed read must leave the target as it was. One test repeats this on a real file with each bit
 * flipped in turn. The last test stores two library paths in a catalog and loads them back.
 */
#include "vrtattr/model/doc_attr_container.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "vrtattr/model/ini_lib.h"
#include "vrtattr/tests/model/stream_check.h"

namespace {

// A type that tells when it is deleted.
class WatchedType : public AtAttributeType {
public:
  // Keeps a reference to the caller's bool and writes to it when destroyed, so the bool must
  // outlive the object.
  WatchedType(double number, bool& deleted) : deleted_(deleted) {
    SetNumber(number);
    deleted_ = false;
  }
  ~WatchedType() override { deleted_ = true; }

private:
  bool& deleted_;
};

// The caller hands the object to an array and never deletes it. That holds for a refused duplicate
// too, which the discard list takes.
AtAttributeType* NewType(double number) {
  auto* t = new AtAttributeType();
  t->SetNumber(number);
  return t;
}

std::vector<double> Numbers(const PArray<AtAttributeType>& types) {
  std::vector<double> out;
  for (const AtAttributeType* t : types) out.push_back(t->GetNumber());
  return out;
}

class Document : public VertalDocument {
public:
  SysDocumentType GetDocType() const override { return docTypeDrawing; }
};

TEST(MdLocalAttrTypesArray, ADuplicateNumberIsDeletedAtTheNextConfirmationNotBefore) {
  for (bool confirm : {true, false}) {
    MdLocalAttrTypesArray types;
    EXPECT_TRUE(types.Add(*NewType(1.0), false));
    bool deleted = false;
    auto* dup = new WatchedType(1.0, deleted);
    EXPECT_FALSE(types.Add(*dup, true));
    EXPECT_EQ(types.Count(), 1u);
    // A refused type stays alive after Add returns, so a reference to it remains valid until the
    // next StoreTmpStyles or RemoveTmpStyles. Either call ends it, which is why the test runs both
    // ways.
    EXPECT_FALSE(deleted);
    EXPECT_EQ(types.GetDiscardList().Count(), 1u);
    if (confirm)
      types.StoreTmpStyles();
    else
      types.RemoveTmpStyles();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(types.Count(), 1u);
  }
}

TEST(MdLocalAttrTypesArray, TheSameObjectTwiceIsHeldOnce) {
  MdLocalAttrTypesArray types;
  AtAttributeType* t = NewType(2.0);
  EXPECT_TRUE(types.Add(*t, true));
  EXPECT_FALSE(types.Add(*t, true));
  EXPECT_EQ(types.Count(), 1u);
  // The same object must not enter the discard list, or it would be deleted there while the array
  // still holds it. Only another object with an equal number goes there.
  EXPECT_EQ(types.GetDiscardList().Count(), 0u);
  // Held in the discard list, it is refused again and not listed twice.
  AtAttributeType* dup = NewType(2.0);
  EXPECT_FALSE(types.Add(*dup, false));
  EXPECT_FALSE(types.Add(*dup, false));
  EXPECT_EQ(types.GetDiscardList().Count(), 1u);
}

TEST(MdLocalAttrTypesArray, ConfirmAndDiscard) {
  MdLocalAttrTypesArray types;
  types.Add(*NewType(1.0), false);
  // The result tells whether there was a temporary type to confirm; the only type so far was added
  // as confirmed.
  EXPECT_FALSE(types.StoreTmpStyles());
  // Three temporary types in a row between two confirmed ones: a removal loop that steps on after
  // deleting an item would miss the middle one.
  types.Add(*NewType(2.0), true);
  types.Add(*NewType(3.0), true);
  types.Add(*NewType(4.0), true);
  types.Add(*NewType(5.0), false);
  types.RemoveTmpStyles();
  EXPECT_EQ(Numbers(types), (std::vector<double>{1.0, 5.0}));
  types.Add(*NewType(6.0), true);
  EXPECT_TRUE(types.StoreTmpStyles());
  EXPECT_FALSE(types[2]->IsTemporary());
  // Type 6 was confirmed just before, so this removal must leave it.
  types.RemoveTmpStyles();
  EXPECT_EQ(Numbers(types), (std::vector<double>{1.0, 5.0, 6.0}));
}

TEST(MdLocalAttrTypesContainer, StreamRoundTrip) {
  MdLocalAttrTypesContainer c;
  c.GetTypes().Add(*NewType(1.0), true);
  c.GetTypes().Add(*NewType(2.0), false);
  writer out;
  EXPECT_TRUE(c.Write(out));
  reader in(out.Bytes().data(), out.Bytes().size());
  MdLocalAttrTypesContainer back;
  // Type 9 must be gone after the read, which replaces the contents.
  back.GetTypes().Add(*NewType(9.0), false);
  EXPECT_TRUE(back.Read(in));
  EXPECT_EQ(Numbers(back.GetTypes()), (std::vector<double>{1.0, 2.0}));
  // Type 1 was written while temporary, yet comes back confirmed.
  EXPECT_FALSE(back.GetTypes()[0]->IsTemporary());
  // Cut short: false, and the types read so far.
  std::vector<uint8_t> cut(out.Bytes().begin(), out.Bytes().end() - 5);
  reader short_(cut.data(), cut.size());
  MdLocalAttrTypesContainer partial;
  EXPECT_FALSE(partial.Read(short_));
  EXPECT_LE(partial.GetTypes().Count(), 1u);
}

TEST(MdLocalAttrTypesContainer, DuplicatesAndForeignObjectsInAStream) {
  writer out;
  AtAttributeType a;
  a.SetNumber(1.0);
  // The copy has the same number as its source, so the stream holds a duplicate. Reading succeeds,
  // and the second object lands in the discard list as with Add.
  AtAttributeType b(a);
  out << static_cast<unsigned char>(1) << uint32_t(2);
  out.writeObjectPointer(&a);
  out.writeObjectPointer(&b);
  reader in(out.Bytes().data(), out.Bytes().size());
  MdLocalAttrTypesContainer back;
  EXPECT_TRUE(back.Read(in));
  EXPECT_EQ(back.GetTypes().Count(), 1u);
  EXPECT_EQ(back.GetTypes().GetDiscardList().Count(), 1u);

  writer foreign;
  StHeader h;
  foreign << static_cast<unsigned char>(1) << uint32_t(1);
  foreign.writeObjectPointer(&h);
  reader fin(foreign.Bytes().data(), foreign.Bytes().size());
  MdLocalAttrTypesContainer none;
  // An object that is not an attribute type fails the whole read, unlike a duplicate.
  EXPECT_FALSE(none.Read(fin));
  EXPECT_EQ(none.GetTypes().Count(), 0u);
}

TEST(DocumentContainers, GettersAndCreation) {
  Document doc;
  EXPECT_EQ(GetDocAttrTYPESContainer(doc), nullptr);
  EXPECT_EQ(GetDocAttrContainer(doc), nullptr);
  EXPECT_EQ(GetDocAttrContainerIfNotEmpty(doc), nullptr);
  PArray<AtAttributeType>* types = CreateContainerAndGetDocAttrTYPESArray(doc);
  ASSERT_NE(types, nullptr);
  // The pointer returned is to the array inside the container just created, not to a copy.
  EXPECT_EQ(types, &GetDocAttrTYPESContainer(doc)->GetTypes());
  auto* values = new MdDocAttrContainer();
  doc.SetDocAttrContainer(values);
  EXPECT_EQ(GetDocAttrContainer(doc), values);
  // A container without values counts as none for this getter, though the plain one returns it.
  EXPECT_EQ(GetDocAttrContainerIfNotEmpty(doc), nullptr);
  AtAttributeType t;
  EXPECT_TRUE(values->GetValues().Add(*new AtObjAttribute(StHeaderAttr(), t, "", ""), true, t,
                                      *GetDocAttrTYPESContainer(doc)));
  EXPECT_EQ(GetDocAttrContainerIfNotEmpty(doc), &values->GetValues());
  // A second value of the same type: appended; the copy of its type goes to the discard list.
  EXPECT_FALSE(values->GetValues().Add(*new AtObjAttribute(StHeaderAttr(), t, "", ""), false, t,
                                       *GetDocAttrTYPESContainer(doc)));
  EXPECT_EQ(values->GetValues().Count(), 2u);
  EXPECT_EQ(types->Count(), 1u);
  // The type is temporary because of the `true` in the first Add. The second Add passed false but
  // did not confirm the type already held.
  EXPECT_TRUE((*types)[0]->IsTemporary());
}

TEST(DocumentAttributes, EntryNinetyNineAbsentEmptyAndPresent) {
  Catalog catalog{EntryName("документ")};
  Document empty;
  // With no container, and below with an empty one, writing succeeds without making an entry.
  EXPECT_TRUE(WriteDocumentAttributes(empty, catalog));
  EXPECT_EQ(catalog.FindFile(EntryName(kDocAttrEntry)), nullptr);
  empty.SetDocAttrContainer(new MdDocAttrContainer());
  EXPECT_TRUE(WriteDocumentAttributes(empty, catalog));
  EXPECT_EQ(catalog.FindFile(EntryName(kDocAttrEntry)), nullptr);
  Document reader0;
  // A missing entry is no error: the read succeeds and creates no container.
  EXPECT_TRUE(ReadDocumentAttributes(reader0, catalog));
  EXPECT_EQ(GetDocAttrContainer(reader0), nullptr);

  Document doc;
  auto* values = new MdDocAttrContainer();
  AtAttributeType t;
  t.SetName("тип");
  values->GetValues().Add(new AtObjAttribute(StHeaderAttr(), t, "lib.qla", ""));
  values->GetValues().Add(new AtObjAttribute(StHeaderAttr(), t, "lib.qla", "s"));
  doc.SetDocAttrContainer(values);
  EXPECT_TRUE(WriteDocumentAttributes(doc, catalog));
  ASSERT_NE(catalog.FindFile(EntryName(kDocAttrEntry)), nullptr);
  Document back;
  EXPECT_TRUE(ReadDocumentAttributes(back, catalog));
  PArray<AtObjAttribute>* read = GetDocAttrContainerIfNotEmpty(back);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Count(), 2u);
  EXPECT_EQ((*read)[1]->GetLibName().GetFragment(), "s");
  EXPECT_EQ((*read)[0]->GetTypeNumber(), t.GetNumber());

  // A damaged entry: false, and the document keeps what it had.
  FileEntry* entry = catalog.FindFile(EntryName(kDocAttrEntry));
  ASSERT_TRUE(catalog.Open(entry, entryWrite));
  // The entry now promises five values and holds none.
  catalog.Out() << static_cast<unsigned char>(1) << uint32_t(5);
  catalog.CloseStream();
  EXPECT_FALSE(ReadDocumentAttributes(back, catalog));
  // The same pointer as before the read, so the old container was not even replaced by an equal
  // one.
  EXPECT_EQ(GetDocAttrContainerIfNotEmpty(back), read);
}

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes one byte in place (a file rewritten whole is flushed to the disk at every close).
void PutByte(const std::string& path, size_t at, char byte) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(at));
  out.put(byte);
}

TEST(DocumentAttributes, EveryFlippedBitOfADocumentFileIsAFailureNeverFewerValues) {
  // mkdtemp writes the directory name over the X characters, so this must be a writable array.
  char pattern[] = "/tmp/doc_attr_flip_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/doc.cat";
  {
    Document doc;
    auto* values = new MdDocAttrContainer();
    AtAttributeType t;
    t.SetName("тип");
    values->GetValues().Add(new AtObjAttribute(StHeaderAttr(), t, "lib.qla", "раздел"));
    values->GetValues().Add(new AtObjAttribute(StHeaderAttr(), t, "lib.qla", ""));
    doc.SetDocAttrContainer(values);
    Catalog catalog(path.c_str(), catalogNewReadWrite, EntryName("документ"));
    ASSERT_TRUE(WriteDocumentAttributes(doc, catalog));
    // Closed explicitly so that a failure to write the file stops the test here.
    ASSERT_TRUE(catalog.Close());
  }
  const std::vector<char> sound = FileBytes(path);
  ASSERT_GT(sound.size(), catalogHeaderSize);
  uint64_t tableLength = 0;
  // The table length is at byte 16 of the header, and the data area starts right after the header
  // and the table.
  std::memcpy(&tableLength, sound.data() + 16, sizeof tableLength); // little-endian, as stored
  const size_t dataStart = catalogHeaderSize + static_cast<size_t>(tableLength);
  ASSERT_LT(dataStart + 16, sound.size()); // entry 99 is the whole data area
  {
    Catalog catalog(path.c_str(), catalogRead);
    Document back;
    ASSERT_TRUE(ReadDocumentAttributes(back, catalog));
    ASSERT_NE(GetDocAttrContainerIfNotEmpty(back), nullptr);
    ASSERT_EQ(GetDocAttrContainer(back)->GetValues().Count(), 2u);
  }
  // Every bit of the data area and, for good measure, of the header and table before it.
  std::vector<std::string> wrong;
  for (size_t at = 0; at < sound.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      // The flip starts from the sound byte, so it also undoes the previous one: 0x41 becomes 0x40
      // for bit 0, then 0x43 for bit 1.
      PutByte(path, at, static_cast<char>(sound[at] ^ (1 << bit)));
      Catalog catalog(path.c_str(), catalogRead);
      Document back;
      const bool read = ReadDocumentAttributes(back, catalog);
      // A flip is caught only if the read returns false, the document gets no container and the
      // catalog reports an error; missing any of the three counts as wrong.
      if (read || GetDocAttrContainer(back) != nullptr || !catalog.IsError())
        wrong.push_back(std::to_string(at) + "." + std::to_string(bit));
    }
    // Restores the byte before the next one is tried, so that the file differs from the sound one
    // in a single bit.
    PutByte(path, at, sound[at]);
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " flips read as sound, first at byte.bit "
                             << (wrong.empty() ? std::string() : wrong.front());
  // The file goes first, since rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

TEST(IniLib, TwoPathsStoredInACatalogAndLoadedBack) {
  IniLib& options = GetIniLib();
  ASSERT_EQ(options.Count(), 2u);
  EXPECT_EQ(options[0].GetGroup(), 16020u);
  EXPECT_EQ(options[0].GetItem(), 16001u);
  EXPECT_EQ(options[1].GetItem(), 16002u);
  // A separate object, so that the options shared through GetIniLib keep their values.
  IniLib own;
  EXPECT_TRUE(IniLib::StorePath(own.FirstPath(), "/a/Типы.qla"));
  // StorePath returns whether the path changed. The comparison ignores case for Cyrillic letters
  // too, and the first spelling stays, as the loaded value below shows.
  EXPECT_FALSE(IniLib::StorePath(own.FirstPath(), "/A/типы.QLA")); // differs only in letter case
  EXPECT_TRUE(IniLib::StorePath(own.SecondPath(), "/b.qla"));
  Catalog catalog{EntryName("settings")};
  EXPECT_TRUE(own.WriteOptions(&catalog));
  // Writing the options clears their modified mark.
  EXPECT_FALSE(own.IsModified());
  IniLib loaded;
  EXPECT_TRUE(loaded.ReadOptions(&catalog));
  EXPECT_EQ(loaded.FirstPath().GetValue(), "/a/Типы.qla");
  EXPECT_EQ(loaded.SecondPath().GetValue(), "/b.qla");
}

} // namespace
