// Catalogs: entries, directories, paths, iteration, entry streams, modes, file writing, damage.
#include "platform/vw3doc/catalog/catalog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/vw3doc/catalog/detail/file_io.h"
#include "platform/vw3doc/tests/alloc_watch.h"
#include "platform/vw3doc/tests/catalog/catalog_check.h"

using catalog_check::Exists;
using catalog_check::ReadBytes;
using catalog_check::TempDir;
using catalog_check::WriteBytes;

namespace {

// A persistent item that refers to another object (not owned).
class CatItem : public TapeBase {
public:
  CatItem() = default;
  explicit CatItem(int32_t v, TapeBase* n = nullptr) : value(v), next(n) {}
  explicit CatItem(TapeInit) {}
  // Takes the fields in the order Write puts them: value first, then the pointer. A change to one
  // of the two needs the same change in the other.
  static void Read(reader& r, CatItem* p) {
    r >> p->value;
    // Reading a pointer can read a whole further object, so one outer readObjectPointer may add
    // two objects to the reader's table. CheckContent counts on this for the head item.
    p->next = r.readObjectPointer();
  }
  static void Write(writer& w, const CatItem* p) {
    w << p->value;
    w.writeObjectPointer(p->next);
  }
  int32_t value = 0;
  // No destructor deletes it, because two items may refer to the same object. Objects made by a
  // reader are deleted through the reader's table instead, see FreeAll.
  TapeBase* next = nullptr;
};

// A second class, so that streams hold more than one class name.
class CatOther : public TapeBase {
public:
  CatOther() = default;
  explicit CatOther(TapeInit) {}
  static void Read(reader& r, CatOther* p) { r >> p->text; }
  static void Write(writer& w, const CatOther* p) { w << p->text; }
  std::string text;
};

// Counts its live objects, so that tests see which ones a reader deleted.
class CatCounted : public TapeBase {
public:
  CatCounted() { ++live; }
  // Both constructors count, since the destructor lowers the counter whichever of them made the
  // object.
  explicit CatCounted(TapeInit) { ++live; }
  ~CatCounted() override { --live; }
  static void Read(reader&, CatCounted*) {}
  static void Write(writer&, const CatCounted*) {}
  // Shared by the whole test program, so a test takes the value at its start as a baseline and
  // compares differences instead of expecting zero.
  static int live;
};
int CatCounted::live = 0;

} // namespace

TAPE_REGISTER_NAMED(CatItem, "CatalogTestItem", CatItem);
TAPE_REGISTER_NAMED(CatOther, "CatalogTestOther", CatOther);
TAPE_REGISTER_NAMED(CatCounted, "CatalogTestCounted", CatCounted);

namespace {

// Frees every object a reader made (no object was discarded).
void FreeAll(const reader& r) {
  // The table holds each object once however often it was referred to, so nothing is deleted
  // twice. Null entries, as in the test that calls AddNullEntries, cost nothing because deleting
  // null does nothing. Call it before the next opening, which starts an empty table.
  for (uint32_t i = 0; i < r.RegisteredCount(); ++i) delete r.RegisteredObject(i);
}

// Every primitive of the stream, a shared object met twice, an unshared one, null and a chain,
// varied by `seed`.
void WriteContent(writer& w, int seed) {
  // The values test widths and signs: 0xF0000000 has its top bit set, 60000 does not fit a signed
  // 16-bit number, and the strings hold bytes above 0x7F. With seed 3 the first four are 'd', -3,
  // 203 and true. CheckContent repeats each formula, so both functions must change together.
  w << char('a' + seed % 26) << static_cast<signed char>(-seed) << static_cast<unsigned char>(200 + seed % 50)
    << bool(seed & 1) << int16_t(-1234 - seed) << uint16_t(60000 + seed) << int32_t(-123456789 + seed)
    << uint32_t(0xF0000000u + seed) << char16_t(0x0416 + seed) << float(1.5f * seed) << double(-2.25 * seed)
    << std::string("\xD2\xE8\xEF ") + std::to_string(seed) << std::u16string(u"\u0422\u0438\u043F") << "plain"
    << static_cast<const std::string*>(nullptr);
  const uint8_t raw[5] = {1, 2, 3, 4, static_cast<uint8_t>(seed)};
  w.putln(raw, sizeof raw);
  // The objects are locals and die on return, while the writer's table may still know their
  // addresses. So a caller that writes several parts opens the entry anew for each one.
  CatItem shared(seed * 10);
  shared.SetFlag(1);
  CatItem unshared(seed * 10 + 1, &shared);
  CatOther other;
  other.text = "other " + std::to_string(seed);
  CatItem head(seed * 10 + 2, &other);
  // New objects arise in the order shared, unshared, head, other. The pointer inside unshared and
  // the last write meet shared again and must come back as the same object, and the null pointer
  // adds no object.
  w.writeObjectPointer(&shared);
  w.writeObjectPointer(&unshared);
  w.writeObjectPointer(nullptr);
  w.writeObjectPointer(&head);
  w.writeObjectPointer(&shared);
}

// Reads what WriteContent wrote; true when every value and identity is as written.
bool CheckContent(reader& r, int seed) {
  // The variables have the exact types WriteContent streamed, because the type picks the operator
  // and with it the number of bytes taken. One wrong type would shift everything read after it.
  char c;
  signed char sc;
  unsigned char uc;
  bool b;
  int16_t i16;
  uint16_t u16;
  int32_t i32;
  uint32_t u32;
  char16_t ch16;
  float f;
  double d;
  std::string s1, s3;
  std::u16string s2;
  std::string* s4 = nullptr;
  r >> c >> sc >> uc >> b >> i16 >> u16 >> i32 >> u32 >> ch16 >> f >> d >> s1 >> s2 >> s3 >> s4;
  // The reader allocates the string behind s4, so it is owned here at once and freed on every
  // path. The null pointer that was written comes back as an empty string, not as null, which the
  // comparison below expects.
  std::unique_ptr<std::string> own(s4);
  uint8_t raw[5];
  bool ok = r.getln(raw, sizeof raw);
  ok = ok && c == char('a' + seed % 26) && sc == static_cast<signed char>(-seed) &&
       uc == static_cast<unsigned char>(200 + seed % 50) && b == bool(seed & 1) &&
       i16 == int16_t(-1234 - seed) && u16 == uint16_t(60000 + seed) && i32 == int32_t(-123456789 + seed) &&
       u32 == uint32_t(0xF0000000u + seed) && ch16 == char16_t(0x0416 + seed) && f == float(1.5f * seed) &&
       d == double(-2.25 * seed) && s1 == std::string("\xD2\xE8\xEF ") + std::to_string(seed) &&
       s2 == u"\u0422\u0438\u043F" && s3 == "plain" && own && own->empty() &&
       raw[4] == static_cast<uint8_t>(seed);
  // The table may already hold objects of earlier parts, as when one entry carries three seeds, so
  // the check counts from here instead of from zero.
  uint32_t before = r.RegisteredCount();
  TapeBase* shared = r.readObjectPointer();
  TapeBase* unshared = r.readObjectPointer();
  TapeBase* null = r.readObjectPointer();
  TapeBase* head = r.readObjectPointer();
  TapeBase* again = r.readObjectPointer();
  // A failed read gives null or another class, and the cast turns both into null. The chain of
  // conditions below tests the four casts before it follows any pointer, so damaged content ends
  // in false and not in a crash.
  auto* s = dynamic_cast<CatItem*>(shared);
  auto* u = dynamic_cast<CatItem*>(unshared);
  auto* h = dynamic_cast<CatItem*>(head);
  auto* o = h ? dynamic_cast<CatOther*>(h->next) : nullptr;
  ok = ok && s && u && h && o && !null && again == shared && s->value == seed * 10 &&
       u->value == seed * 10 + 1 && u->next == shared && h->value == seed * 10 + 2 &&
       o->text == "other " + std::to_string(seed);
  // Four objects were new in this part: shared, unshared, head and the one head refers to.
  ok = ok && r.RegisteredCount() == before + 4;
  return ok && r.Good();
}

// Writes an entry's content through the catalog's writer.
bool WriteEntry(Catalog& cat, FileEntry* e, int seed) {
  // A null entry, as a refused create returns, makes Open fail, so callers may pass the result of
  // create straight in. Opening with entryWrite drops what the entry held before.
  if (!cat.Open(e, entryWrite)) return false;
  WriteContent(cat.Out(), seed);
  // The stream is closed before its state is asked, because the bytes stay in the writer until
  // then. The error word outlives the closing, so a failure while storing them is seen too.
  cat.CloseStream();
  return cat.Out().Good();
}

// Checks one entry against its seed and leaves no objects behind. The objects are freed while the
// reader still lists them, thus before CloseStream and any later opening.
bool ReadEntry(Catalog& cat, FileEntry* e, int seed) {
  if (!cat.Open(e, entryRead)) return false;
  bool ok = CheckContent(cat.In(), seed);
  FreeAll(cat.In());
  cat.CloseStream();
  return ok;
}

// One line per entry, depth first in creation order: the whole visible state of a catalog.
std::string Dump(DirEntry* dir, int depth = 0) {
  // The iterator gives only direct children, and the recursion below adds the levels. In the mask
  // cases of the iterator test, masks with the bit 0x80 (130 and 131) let every entry through
  // whatever its attribute, which a full listing needs.
  std::string out;
  EntryIterator it(dir, 3, EntryName(), 0x80, 0);
  while (Entry* e = it++) {
    out += std::string(depth * 2, ' ') + (e->IsDir() ? "D " : "F ");
    // Numbers get a # and texts quotes, so the entries 140 and "140" give different lines. The
    // directory 160 of the sample starts with "D #160 a16 v93323264"; its files follow with two
    // more spaces in front, and files also show their size.
    out += e->Name().IsNumber() ? "#" + std::to_string(e->Name().Number()) : "'" + e->Name().Text() + "'";
    out += " a" + std::to_string(e->Attribute()) + " v" + std::to_string(e->Version());
    if (FileEntry* f = e->AsFile()) out += " s" + std::to_string(f->Size());
    out += "\n";
    if (DirEntry* d = e->AsDir()) out += Dump(d, depth + 1);
  }
  return out;
}

const char* const kTypeFile = "file name for write type of attribute to dir";

// The sample catalog: numbered and named entries in nested directories, attributes including the
// kind nibble, signed versions, an empty entry, and the number 140 beside the text "140".
// Content seeds: 140 -> 1, "140" -> 2, 160/120 -> 3, type file -> 4, 160/110 -> 5.
void BuildSample(Catalog& cat) {
  // create and md work in the current directory, so the Enter, Leave and SetCatalogPointer calls
  // below decide where each entry lands. The results of WriteEntry are dropped here, since
  // CheckSample reads the contents back and notices a failed one.
  WriteEntry(cat, cat.create(140, 0, TAPE_CURRENT_VERSION), 1);
  FileEntry* stamp = cat.create(190, 0, 0x05900010);
  cat.Open(stamp, entryWrite);
  // Just four bytes, with no objects, so that CheckSample can see the end of data directly after
  // one number.
  cat.Out() << uint32_t(0xC0FFEE);
  cat.CloseStream();
  WriteEntry(cat, cat.create("140", 1, -5), 2);
  // The attribute 0x10 has only its upper four bits in use; the first test expects Kind() to give
  // 1 for it.
  DirEntry* d160 = cat.md(160, 0x10, 0x05900000);
  cat.Enter(d160);
  WriteEntry(cat, cat.create(120, 0, 0x0580001C), 3);
  // The lowest 32-bit number, spelled as a subtraction because the literal 0x80000000 would be
  // unsigned. It shows that versions keep their sign and full range.
  WriteEntry(cat, cat.create(110, 4, -0x7FFFFFFF - 1), 5);
  cat.Leave();
  // Leave has gone back to the root. The path is made from there, and its last section becomes the
  // current directory, so the md below creates "12.000000" inside this section.
  DirEntry* section = cat.SetCatalogPointer("\xD0\xE0\xE7\xE4\xE5\xEB", true); // "Раздел" in CP1251
  section->SetAttribute(4);
  cat.Enter(cat.md("12.000000", 8));
  WriteEntry(cat, cat.create(kTypeFile, 1, iobuf::defaultVersion()), 4);
  // Goes up one level, to the section, so that "sub" stands beside "12.000000" and not in it.
  // "sub" stays empty, which covers a directory without children.
  cat.Leave();
  cat.md("sub", 4);
  cat.Enter(cat.Root());
  // Never opened for writing, so its size stays 0. With it the catalog has 11 entries: 140, 190,
  // "140", 160 with 120 and 110, the section with "12.000000", its type file and "sub", and 205.
  // Tests that expect 11 depend on this list.
  cat.create(205, 0, iobuf::defaultVersion());
}

// Reads every entry of the sample back; true when all are as written.
bool CheckSample(Catalog& cat) {
  // Looks entries up from the root, so it works whatever directory is current. As a side effect
  // the path look-up below leaves "12.000000" as the current directory and the last opening
  // replaces the open stream.
  DirEntry* root = cat.Root();
  bool ok = ReadEntry(cat, root->FindFile(140), 1) && ReadEntry(cat, root->FindFile("140"), 2);
  DirEntry* d160 = root->FindDir(160);
  ok = ok && d160 && ReadEntry(cat, d160->FindFile(120), 3) && ReadEntry(cat, d160->FindFile(110), 5);
  DirEntry* type = cat.SetCatalogPointer("\xD0\xE0\xE7\xE4\xE5\xEB|12.000000");
  ok = ok && type && ReadEntry(cat, type->FindFile(kTypeFile), 4);
  FileEntry* stamp = root->FindFile(190);
  uint32_t value = 0;
  ok = ok && stamp && cat.Open(stamp, entryRead);
  // Runs even if the opening failed; value then does not become 0xC0FFEE and the check fails. The
  // end-of-data bit must be set after these four bytes although Good() holds, so reaching the end
  // is information and not an error.
  cat.In() >> value;
  ok = ok && value == 0xC0FFEE && cat.In().Good() && (cat.In().ErrorWord() & tapeEndOfData);
  FileEntry* empty = root->FindFile(205);
  // An entry without bytes must still open for reading. It comes last, so the final IsError covers
  // the word of this opening together with the state of the catalog.
  ok = ok && empty && empty->Size() == 0 && cat.Open(empty, entryRead);
  cat.CloseStream();
  return ok && !cat.IsError();
}

std::string WriteSampleFile(const TempDir& dir, const char* name = "sample.cat") {
  std::string path = dir.File(name);
  Catalog cat(path.c_str(), catalogNewReadWrite, EntryName(4));
  BuildSample(cat);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in a
  // function that returns a string.
  EXPECT_TRUE(cat.Close());
  return path;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(Catalog, WrittenClosedReopenedReadsBackWhole) {
  // The whole round trip: build, compare in memory, close, reopen read only and compare again. The
  // text of Dump covers names, order, attributes, versions and sizes, while CheckSample covers the
  // contents.
  TempDir dir;
  std::string path = dir.File("doc.cat");
  std::string before;
  {
    Catalog cat(path.c_str(), catalogReadWrite, EntryName(4));
    ASSERT_EQ(cat.Flags(), unsigned(catalogCanRead | catalogCanWrite));
    BuildSample(cat);
    // Taken before the file is written, so the later comparison sets the reopened catalog against
    // the one in memory and not against another reading of the same file.
    before = Dump(cat.Root());
    EXPECT_TRUE(CheckSample(cat)); // readable before it is written
    EXPECT_TRUE(cat.Close());
  }
  Catalog cat(path.c_str(), catalogRead);
  ASSERT_FALSE(cat.IsError());
  EXPECT_EQ(cat.Flags(), unsigned(catalogCanRead));
  EXPECT_EQ(cat.Name(), EntryName(4));
  EXPECT_EQ(cat.Version(), iobuf::defaultVersion());
  EXPECT_EQ(Dump(cat.Root()), before);
  EXPECT_EQ(cat.EntryCount(), 11u);
  EXPECT_TRUE(CheckSample(cat));
  // The kind nibble and a negative version came back.
  EXPECT_EQ(cat.Root()->FindDir(160)->Kind(), 1);
  EXPECT_EQ(cat.Root()->FindDir(160)->FindFile(110)->Version(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(cat.Root()->FindFile("140")->Version(), -5);
}

TEST(Catalog, ModesOnMissingAndFullFiles) {
  struct Case {
    const char* what;
    unsigned short mode;
    bool full;             // the file holds the sample before opening
    unsigned char state;   // state bits expected
    unsigned flags;        // open flags expected
    uint32_t entries;      // entries seen
    EntryName name;        // catalog name seen
    bool fileAfterOpening; // the file exists right after opening
  };
  // Seen only where the catalog starts empty: on a missing file, or with mode 35. Modes 1 and 3 on
  // a full file show the stored name 4, and a refused opening shows no name.
  const EntryName given("given name");
  const Case cases[] = {
      {"1 on a missing file", 1, false, catalogIoError, 0, 0, EntryName(), false},
      {"3 on a missing file", 3, false, 0, 3, 0, given, true},
      {"35 on a missing file", 35, false, 0, 3, 0, given, true},
      {"1 on a full file", 1, true, 0, 1, 11, EntryName(4), true},
      {"3 on a full file", 3, true, 0, 3, 11, EntryName(4), true},
      {"35 on a full file", 35, true, 0, 3, 0, given, true},
      {"mode 2", 2, true, catalogBadMode, 0, 0, EntryName(), true},
      {"mode 0", 0, false, catalogBadMode, 0, 0, EntryName(), false},
      {"mode 7", 7, true, catalogBadMode, 0, 0, EntryName(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = c.full ? WriteSampleFile(dir) : dir.File("none.cat");
    // Read before the opening, so the comparison at the end of the round would notice any write by
    // a refused mode. For a path without a file both readings find nothing.
    std::vector<uint8_t> original = ReadBytes(path);
    {
      Catalog cat(path.c_str(), c.mode, given);
      EXPECT_EQ(cat.State(), c.state);
      EXPECT_EQ(cat.Flags(), c.flags);
      EXPECT_EQ(cat.EntryCount(), c.entries);
      EXPECT_EQ(cat.Name(), c.name);
      EXPECT_EQ(Exists(path), c.fileAfterOpening);
      EXPECT_EQ(cat.IsError(), c.state != 0);
      if (c.state) {
        EXPECT_TRUE(cat.StreamError() & tapeIoError);
      }
      // The second catalog opens the path while the first is still open and not closed. So a
      // writable opening must put the new empty catalog on disk at once: mode 35 on the full file
      // shows 0 entries here already, not 11.
      if (c.fileAfterOpening && c.state == 0) {
        // What is on disk already is what the catalog shows.
        Catalog seen(path.c_str(), catalogRead);
        EXPECT_FALSE(seen.IsError());
        EXPECT_EQ(seen.EntryCount(), c.entries);
        EXPECT_EQ(seen.Name(), c.name);
      }
      // Closing reports success after a refused opening too, since there was nothing to write.
      EXPECT_TRUE(cat.Close());
    }
    if (c.state) {
      EXPECT_EQ(ReadBytes(path), original); // a refused opening leaves the file alone
    }
  }
}

TEST(Catalog, ErrorTestMasksTheStreamWordAndReadsTheStateBits) {
  struct Case {
    uint32_t word;
    bool error;
  };
  // The bits 0x00000001 and 0x00100000 alone or together are no error, while any other bit in
  // these cases is. So 0x00100001 passes, and 0x00100003 fails because of its bit 0x2.
  const Case cases[] = {{0, false},         {0x00100001, false}, {0x00000001, false}, {0x00100000, false},
                        {0x00080000, true}, {0x00000002, true},  {0x80000000, true},  {0x00100003, true}};
  Catalog cat(EntryName("memory"));
  FileEntry* e = cat.create(1, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Opening again clears the word left by the round before; without that a harmless word after a
    // failing one would still look like an error.
    ASSERT_TRUE(cat.Open(e, entryRead));
    EXPECT_FALSE(cat.IsError()); // each opening starts with a clean word
    cat.In().SetError(c.word);
    EXPECT_EQ(cat.IsError(), c.error);
    EXPECT_EQ(IsStreamGood(cat.In()), !c.error);
    cat.CloseStream();
    EXPECT_EQ(cat.IsError(), c.error); // the word stays after closing
  }
  // A state bit alone puts a catalog in error, and its streams in a bad state.
  TempDir dir;
  // Opening a missing file read only fails in the catalog itself, so its streams are bad although
  // no entry was ever opened on them.
  Catalog missing(dir.File("none").c_str(), catalogRead);
  EXPECT_EQ(missing.State() & catalogErrorMask, catalogIoError);
  EXPECT_TRUE(missing.IsError());
  EXPECT_FALSE(IsStreamGood(missing.In()));
  EXPECT_FALSE(IsStreamGood(missing.Out()));
  // Plain streams know no catalog and are judged by their word.
  writer w;
  EXPECT_TRUE(IsStreamGood(w));
  w.SetError(tapeBadFormat);
  EXPECT_FALSE(IsStreamGood(w));
}

TEST(Catalog, VersionAndName) {
  TempDir dir;
  struct Case {
    EntryName given;
    EntryName stored;
  };
  // Numbers reach up to 0xFFFF; 0x10000 is no valid name and is stored as no name. The text "4"
  // must come back as text and not as the number 4.
  const Case cases[] = {{EntryName(0), EntryName(0)},
                        {EntryName(0xFFFF), EntryName(0xFFFF)},
                        {EntryName(0x10000), EntryName()},
                        {EntryName("types attributes library"), EntryName("types attributes library")},
                        {EntryName("4"), EntryName("4")},
                        {EntryName(), EntryName()}};
  for (const Case& c : cases) {
    std::string path = dir.File("v.cat");
    {
      // Each round uses the same path, and the new catalog replaces the file of the round before.
      // There is no Close here, so the version set below reaches the file when the catalog goes
      // out of scope.
      Catalog cat(path.c_str(), catalogNewReadWrite, c.given);
      EXPECT_EQ(cat.Version(), iobuf::defaultVersion());
      EXPECT_EQ(cat.Name(), c.stored);
      EXPECT_TRUE(cat.SetVersion(-0x05700001));
    }
    // For a file that exists the stored name counts, even when it is no name at all; the name
    // given at the opening is not taken.
    Catalog cat(path.c_str(), catalogRead, EntryName("ignored"));
    EXPECT_EQ(cat.Name(), c.stored);
    EXPECT_EQ(cat.Version(), -0x05700001);
    EXPECT_FALSE(cat.SetVersion(1)); // read only
  }
  Catalog memory(EntryName(6));
  EXPECT_TRUE(memory.IsMemory());
  EXPECT_EQ(memory.Name(), EntryName(6));
  EXPECT_EQ(memory.Version(), iobuf::defaultVersion());
}

TEST(Catalog, MemoryCatalogHoldsEverythingAndWritesNothing) {
  TempDir dir;
  Catalog cat(EntryName("types attributes library"));
  EXPECT_TRUE(cat.Path().empty());
  EXPECT_EQ(cat.Flags(), unsigned(catalogCanRead | catalogCanWrite));
  BuildSample(cat);
  EXPECT_TRUE(CheckSample(cat));
  // Closing succeeds with nothing to write, and then clears the flags and sets the closed bit just
  // as for a catalog with a file.
  EXPECT_TRUE(cat.Close());
  EXPECT_TRUE(dir.Files().empty());
  EXPECT_EQ(cat.Flags(), 0u);
  EXPECT_TRUE(cat.State() & catalogClosed);
}

TEST(Catalog, CloseIsFinalAndEntriesStayValidObjects) {
  TempDir dir;
  std::string path = WriteSampleFile(dir);
  Catalog cat(path.c_str(), catalogReadWrite);
  // Both pointers are used after Close. Closing marks the entries dead but keeps the objects, so
  // code that still holds one may ask its name or IsAlive while the catalog object exists.
  FileEntry* kept = cat.Root()->FindFile(140);
  DirEntry* keptDir = cat.Root()->FindDir(160);
  ASSERT_TRUE(kept && keptDir);
  EXPECT_TRUE(cat.Close());
  // A second Close changes nothing and reports success again, so an explicit Close and the one at
  // destruction can follow each other.
  EXPECT_TRUE(cat.Close());
  EXPECT_FALSE(kept->IsAlive());
  EXPECT_EQ(kept->Name(), EntryName(140)); // still a valid object
  EXPECT_FALSE(cat.Open(kept, entryRead));
  EXPECT_EQ(cat.create(1, 0, 0), nullptr);
  EXPECT_EQ(cat.SetCatalogPointer(""), nullptr);
  EXPECT_FALSE(cat.Enter(keptDir));
  EXPECT_FALSE(keptDir->mine(&cat));
  // Root() still answers after closing, but an iterator over it ends at once.
  EntryIterator it(cat.Root(), 3, EntryName(), 0, 0);
  EXPECT_EQ(it++, nullptr);
}

// ---------------------------------------------------------------------------------------------

TEST(CatalogEntries, CreateOnAnExistingNameGivesThatEntryWithAttributeAndVersionAnew) {
  Catalog cat(EntryName(1));
  FileEntry* first = cat.create(205, 0, 1);
  // Needed for the order check below: had the second create moved 205 to the end, the iterator
  // would give 206 first.
  cat.create(206, 0, 1);
  ASSERT_TRUE(WriteEntry(cat, first, 7));
  FileEntry* again = cat.create(205, 9, -3);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->Attribute(), 9);
  EXPECT_EQ(again->Version(), -3);
  EXPECT_TRUE(ReadEntry(cat, again, 7)); // the bytes stay
  EXPECT_EQ(cat.EntryCount(), 2u);
  EntryIterator it(cat.Root(), 1, EntryName(), 0, 0);
  EXPECT_EQ(it++, first); // and so does its place
  // md gives an existing directory as it is.
  DirEntry* d = cat.md("d", 4, 1);
  EXPECT_EQ(cat.md("d", 8, 2), d);
  EXPECT_EQ(d->Attribute(), 4);
  EXPECT_EQ(d->Version(), 1);
}

TEST(CatalogEntries, NamesAreNumbersOrTextsAndValidOnly) {
  struct Case {
    EntryName name;
    bool valid;
  };
  const Case cases[] = {{EntryName(0), true},
                        {EntryName(205), true},
                        {EntryName(0xFFFF), true},
                        {EntryName(0x10000), false},
                        {EntryName(-1), false},
                        {EntryName("205"), true},
                        {EntryName(""), false},
                        {EntryName(nullptr), false},
                        {EntryName(), false},
                        {std::string(0xFFFF, 'x'), true},
                        {std::string(0x10000, 'x'), false}};
  Catalog cat(EntryName(1));
  for (const Case& c : cases) {
    EXPECT_EQ(c.name.IsValid(), c.valid);
    // Both calls use the same name in the same directory and both must succeed for a valid one,
    // because a file and a directory do not take each other's names.
    EXPECT_EQ(cat.create(c.name, 0, 0) != nullptr, c.valid);
    EXPECT_EQ(cat.md(c.name, 0) != nullptr, c.valid);
  }
  // The number 205 and the text "205" are two entries.
  FileEntry* number = cat.FindFile(205);
  FileEntry* text = cat.FindFile("205");
  ASSERT_TRUE(number && text);
  EXPECT_NE(number, text);
  EXPECT_TRUE(number->Name().IsNumber());
  EXPECT_EQ(text->Name().Text(), "205");
  EXPECT_NE(EntryName(205), EntryName("205"));
  // A file and a directory may share a name; each look-up finds its own type.
  EXPECT_NE(static_cast<Entry*>(cat.FindDir(205)), static_cast<Entry*>(cat.FindFile(205)));
}

TEST(CatalogEntries, DeletingADirectoryTakesItsSubtree) {
  Catalog cat(EntryName(1));
  // Despite its short name this points to the innermost directory c, the last section of the path.
  // Its ancestor "a" is fetched as top further down, and deleting that one must take b, c and the
  // file in c along.
  DirEntry* a = cat.SetCatalogPointer("a|b|c", true);
  ASSERT_TRUE(a);
  FileEntry* deep = cat.create(1, 0, 0);
  ASSERT_TRUE(cat.Open(deep, entryWrite));
  // The stream on deep stays open on purpose, so that the deletion meets an entry that is being
  // written.
  cat.Out() << int32_t(5);
  DirEntry* top = cat.Root()->FindDir("a");
  // The comma runs Enter first, so md works in the root. The six entries are then a, b, c, the
  // file 1 in c, other, and the file 2 in other; deleting a leaves the last two.
  DirEntry* other = (cat.Enter(cat.Root()), cat.md("other", 0));
  FileEntry* kept = (cat.Enter(other), cat.create(2, 0, 0));
  cat.Enter(a); // the current directory lies inside what goes
  EXPECT_EQ(cat.EntryCount(), 6u);
  EXPECT_TRUE(cat.del(top));
  EXPECT_EQ(cat.EntryCount(), 2u);
  // Asking the dead entries is allowed, as their objects remain. The last check of this test
  // depends on that as well: the new directory "a" cannot get the address of the old one.
  EXPECT_FALSE(top->IsAlive());
  EXPECT_FALSE(deep->IsAlive());
  EXPECT_FALSE(a->mine(&cat));
  EXPECT_EQ(cat.GetCurrentDir(), cat.Root());
  EXPECT_EQ(cat.OpenEntry(), nullptr); // the stream on a deleted entry was closed
  EXPECT_EQ(cat.SetCatalogPointer("a|b"), nullptr);
  EXPECT_TRUE(kept->IsAlive());
  EXPECT_FALSE(cat.del(top)); // dead already
  EXPECT_FALSE(cat.del(cat.Root()));
  EXPECT_FALSE(cat.Open(deep, entryRead));
  // A new directory of the old name is a new entry.
  EXPECT_NE(cat.SetCatalogPointer("a", true), top);
}

TEST(CatalogEntries, RenameKeepsThePlaceAndRefusesATakenName) {
  Catalog cat(EntryName(1));
  for (int i = 0; i < 4; ++i) cat.md("s" + std::to_string(i), 4);
  DirEntry* s1 = cat.FindDir("s1");
  EXPECT_TRUE(cat.Rename(s1, "renamed"));
  EXPECT_EQ(cat.FindDir("s1"), nullptr);
  EXPECT_EQ(cat.FindDir("renamed"), s1);
  EXPECT_FALSE(cat.Rename(s1, "s2"));     // a directory has the name
  EXPECT_TRUE(cat.Rename(s1, "renamed")); // its own name
  EXPECT_FALSE(cat.Rename(s1, ""));
  EXPECT_FALSE(cat.Rename(cat.Root(), "root"));
  FileEntry* f = cat.create("s2", 0, 0); // a file may take a directory's name
  EXPECT_TRUE(f);
  // Renaming from a text to a number works too and takes the file away from the name "s2". The
  // directory "s2" is not touched.
  EXPECT_TRUE(cat.Rename(f, 77));
  std::vector<std::string> order;
  // Kind 2 gives directories only, so the file 77 does not show up. The null name is no valid name
  // and means that names are not filtered. "renamed" must stand second, where s1 was.
  EntryIterator it(cat.Root(), 2, nullptr, 0, 0);
  while (Entry* e = it++) order.push_back(e->Name().Text());
  EXPECT_EQ(order, (std::vector<std::string>{"s0", "renamed", "s2", "s3"}));
}

TEST(CatalogEntries, ReadOnlyCatalogRefusesEveryChange) {
  TempDir dir;
  std::string path = WriteSampleFile(dir);
  std::vector<uint8_t> before = ReadBytes(path);
  {
    Catalog cat(path.c_str(), catalogRead);
    FileEntry* f = cat.Root()->FindFile(140);
    DirEntry* d = cat.Root()->FindDir(160);
    EXPECT_EQ(cat.create(1, 0, 0), nullptr);
    // Refused although the entry exists, because create on an existing name would set its
    // attribute and version anew.
    EXPECT_EQ(cat.create(140, 3, 0), nullptr);
    EXPECT_EQ(cat.md("x", 0), nullptr);
    EXPECT_EQ(cat.SetCatalogPointer("x", true), nullptr);
    EXPECT_FALSE(cat.del(f));
    EXPECT_FALSE(cat.Rename(d, "y"));
    EXPECT_FALSE(f->SetAttribute(1));
    EXPECT_FALSE(f->SetVersion(1));
    EXPECT_FALSE(cat.SetVersion(1));
    EXPECT_FALSE(cat.Open(f, entryWrite));
    // A refused opening for writing also marks the writer, so code that ignores the result of Open
    // still sees the failure on the stream.
    EXPECT_TRUE(cat.Out().ErrorWord() & tapeIoError);
    EXPECT_FALSE(cat.Open(f, entryAppend));
    EXPECT_TRUE(cat.Open(f, entryRead));
    EXPECT_TRUE(cat.SetCatalogPointer("\xD0\xE0\xE7\xE4\xE5\xEB|12.000000")); // finding is reading
    EXPECT_TRUE(cat.Close());
  }
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(CatalogEntries, DepthIsCapped) {
  Catalog cat(EntryName(1));
  // Makes catalogMaxDepth directories one inside the other, and enters each so that the next md
  // goes one level deeper. Afterwards the current directory is the deepest one allowed.
  for (uint32_t i = 0; i < catalogMaxDepth; ++i) ASSERT_TRUE(cat.Enter(cat.md(int(i), 0))) << i;
  EXPECT_EQ(cat.md(1, 0), nullptr);
  EXPECT_NE(cat.create(1, 0, 0), nullptr); // files may stand at the deepest level
  std::string path;
  // Builds "d|d|...|d" with one section more than is allowed. Cutting the last two characters,
  // "|d", then leaves exactly catalogMaxDepth sections, which must succeed. Paths start at the
  // root, so the deep current directory does not add to them.
  for (uint32_t i = 0; i < catalogMaxDepth + 1; ++i) path += (i ? "|d" : "d");
  EXPECT_EQ(cat.SetCatalogPointer(path.c_str(), true), nullptr);
  path.resize(path.size() - 2);
  EXPECT_NE(cat.SetCatalogPointer(path.c_str(), true), nullptr);
}

TEST(CatalogEntries, HashedLookUpsAgreeWithAFullWalk) {
  std::mt19937 rng(2024);
  Catalog cat(EntryName(1));
  DirEntry* dirs[3] = {cat.Root(), cat.md("a", 0), cat.md("b", 0)};
  auto randomName = [&]() -> EntryName {
    // Only 60 values, each as a number or as a text, so that names collide often, are deleted and
    // are made again. The directories "a" and "b" can never be hit by a random name.
    int n = static_cast<int>(rng() % 60);
    return rng() % 2 ? EntryName(n) : EntryName(std::to_string(n));
  };
  for (int i = 0; i < 600; ++i) {
    cat.Enter(dirs[rng() % 3]);
    EntryName name = randomName();
    switch (rng() % 4) {
    case 0:
      cat.create(name, 0, 0);
      break;
    case 1:
      cat.md(name, 0);
      break;
    default:
      // Half of the rounds try to delete a random name, the other half create one, so the catalog
      // holds both present and missing names when the comparison starts.
      if (Entry* e = rng() % 2 ? static_cast<Entry*>(cat.FindFile(name)) : cat.FindDir(name)) cat.del(e);
    }
  }
  for (DirEntry* d : dirs) {
    if (!d->IsAlive()) continue;
    for (int n = 0; n < 60; ++n) {
      for (const EntryName& name : {EntryName(n), EntryName(std::to_string(n))}) {
        Entry* file = nullptr;
        Entry* directory = nullptr;
        // The unfiltered walk compares every name itself and is the reference for the look-ups
        // below. At most one file and one directory can have the name, so two variables are
        // enough.
        EntryIterator all(d, 3, EntryName(), 0, 0);
        while (Entry* e = all++) {
          if (e->Name() != name) continue;
          (e->IsFile() ? file : directory) = e;
        }
        EXPECT_EQ(d->FindFile(name), file);
        EXPECT_EQ(d->FindDir(name), directory);
        EntryIterator one(d, 3, name, 0, 0);
        Entry* first = one++;
        Entry* second = one++;
        EXPECT_EQ(one++, nullptr);
        // Sets, because either type may have been made first. Missing entries are null on both
        // sides: a name with only a file gives {file, null} in both sets, and an unused name gives
        // {null}.
        std::set<Entry*> got{first, second}, want{file, directory};
        EXPECT_EQ(got, want);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------

TEST(EntryIterator, KindsNamesMasksAndSkips) {
  Catalog cat(EntryName(1));
  // In creation order: f205 (attr 0), d205 (4), t205 "205" (1), d7 (8), f8 (0x21), d"x" (0x13).
  Entry* f205 = cat.create(205, 0, 0);
  Entry* d205 = cat.md(205, 4);
  Entry* t205 = cat.create("205", 1, 0);
  Entry* d7 = cat.md(7, 8);
  Entry* f8 = cat.create(8, 0x21, 0);
  Entry* dx = cat.md("x", 0x13);
  struct Case {
    const char* what;
    int kind;
    EntryName name;
    // An entry passes when its attribute has all bits of the mask. Mask 1 takes 1, 0x21 and 0x13,
    // while mask 0x11 takes only 0x13, since 0x21 lacks the bit 0x10. Mask 0 lets all pass, and so
    // do 130 and 131.
    unsigned char mask;
    // Counts entries that pass the other filters, not places in the directory: with the name 205
    // and skip 1 the file is left out and the directory 205 comes first. A negative number skips
    // nothing.
    int32_t skip;
    std::vector<Entry*> want;
  };
  const std::vector<Case> cases = {
      {"files", 1, EntryName(), 0, 0, {f205, t205, f8}},
      {"directories", 2, EntryName(), 0, 0, {d205, d7, dx}},
      {"both", 3, EntryName(), 0, 0, {f205, d205, t205, d7, f8, dx}},
      {"none", 0, EntryName(), 0, 0, {}},
      {"number 205, files", 1, EntryName(205), 0, 0, {f205}},
      {"number 205, both", 3, EntryName(205), 0, 0, {f205, d205}},
      {"text 205, both", 3, EntryName("205"), 0, 0, {t205}},
      {"text 205, directories", 2, EntryName("205"), 0, 0, {}},
      {"absent name", 3, EntryName(99), 0, 0, {}},
      {"mask 130", 3, EntryName(), 130, 0, {f205, d205, t205, d7, f8, dx}},
      {"mask 131", 3, EntryName(), 131, 0, {f205, d205, t205, d7, f8, dx}},
      {"mask 131, one name", 1, EntryName("205"), 131, 0, {t205}},
      {"mask 1", 3, EntryName(), 1, 0, {t205, f8, dx}},
      {"mask 4", 3, EntryName(), 4, 0, {d205}},
      {"mask 0x11", 3, EntryName(), 0x11, 0, {dx}},
      {"skip 2", 3, EntryName(), 0, 2, {t205, d7, f8, dx}},
      {"skip all", 3, EntryName(), 0, 6, {}},
      {"skip negative", 1, EntryName(), 0, -3, {f205, t205, f8}},
      {"skip with a name", 3, EntryName(205), 0, 1, {d205}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryIterator it(cat.Root(), c.kind, c.name, c.mask, c.skip);
    EXPECT_EQ(it.Current(), nullptr);
    std::vector<Entry*> got;
    // The operator moves forward and returns the entry it has moved to, unlike the usual postfix
    // form. So Current() is null before the first step and equals the returned entry after each
    // one.
    while (Entry* e = it++) {
      EXPECT_EQ(it.Current(), e);
      got.push_back(e);
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(it++, nullptr); // and stays at the end
  }
  // A null directory gives an iterator that is at its end from the start, so callers need not test
  // a look-up before iterating over its result.
  EntryIterator none(nullptr, 3, EntryName(), 0, 0);
  EXPECT_EQ(none++, nullptr);
}

TEST(EntryIterator, OrderIsCreationOrderAfterDeletionsAndInsertions) {
  Catalog cat(EntryName(1));
  // The expected order, kept beside the catalog: new entries go to the end, deleted ones are taken
  // out, and renamed ones stay where they are.
  std::vector<Entry*> model;
  for (int i = 0; i < 20; ++i) model.push_back(cat.create(i, 0, 0));
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    if (rng() % 2 && !model.empty()) {
      size_t at = rng() % model.size();
      cat.del(model[at]);
      model.erase(model.begin() + static_cast<long>(at));
    } else {
      // New names run from 100 to 299 and renamed ones from 1000 up, while the first twenty
      // entries use 0 to 19. So no name ever meets an existing one, and each create really makes a
      // new entry.
      int name = static_cast<int>(100 + round);
      model.push_back(rng() % 3 ? static_cast<Entry*>(cat.create(name, 0, 0)) : cat.md(name, 0));
    }
    if (round % 10 == 0 && !model.empty()) cat.Rename(model[rng() % model.size()], 1000 + round);
  }
  std::vector<Entry*> got;
  EntryIterator it(cat.Root(), 3, EntryName(), 0, 0);
  while (Entry* e = it++) got.push_back(e);
  EXPECT_EQ(got, model);
  // Entries are made only in the root here, so the count of its children must equal the size of
  // the model.
  EXPECT_EQ(cat.Root()->Count(), model.size());
}

TEST(EntryIterator, ChangesWhileIterating) {
  struct Case {
    const char* what;
    // Called after each step with the entry given and the catalog's entries by number.
    std::function<void(Catalog&, Entry*, std::vector<FileEntry*>&)> change;
    std::vector<int> want;
  };
  const std::vector<Case> cases = {
      {"delete the current entry",
       [](Catalog& c, Entry* e, std::vector<FileEntry*>&) { c.del(e); },
       {0, 1, 2, 3, 4, 5}},
      {"delete the next entry",
       [](Catalog& c, Entry* e, std::vector<FileEntry*>& f) {
         // On entry 0 this deletes 1, so the next step gives 2, which deletes 3, and then 4
         // deletes 5. The bound keeps the index inside the six files when the iterator stands on
         // the last one.
         int n = e->Name().Number();
         if (n + 1 < 6) c.del(f[n + 1]);
       },
       {0, 2, 4}},
      {"delete current and next",
       [](Catalog& c, Entry* e, std::vector<FileEntry*>& f) {
         // With the next entry deleted first and then the current one, the iterator stands on a
         // dead entry whose old neighbour is dead too. From 0 it must pass the dead 1 and still
         // arrive at 2.
         int n = e->Name().Number();
         if (n + 1 < 6) c.del(f[n + 1]);
         c.del(e);
       },
       {0, 2, 4}},
      {"delete everything after the first, then add",
       [](Catalog& c, Entry* e, std::vector<FileEntry*>& f) {
         // Acts on the first step only. The loop then deletes all six files, the current one
         // included, and 10 is made when no living entry is left. The iterator must still reach
         // it, so a dead position may not mean the end.
         if (e->Name().Number() != 0) return;
         for (int i = 0; i < 6; ++i) c.del(f[i]);
         c.create(10, 0, 0);
       },
       {0, 10}},
      {"add while on the last",
       [](Catalog& c, Entry* e, std::vector<FileEntry*>&) {
         // When 5 was returned nothing followed it. The end is therefore decided at the next step
         // and not in advance, and 6 is still found.
         if (e->Name().Number() == 5) c.create(6, 0, 0);
       },
       {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Catalog cat(EntryName(1));
    std::vector<FileEntry*> files;
    // Entry i has the number i as its name and stands at index i, which lets the changes above
    // turn a name into an index.
    for (int i = 0; i < 6; ++i) files.push_back(cat.create(i, 0, 0));
    std::vector<int> got;
    EntryIterator it(cat.Root(), 1, EntryName(), 0, 0);
    // The change runs between two steps, while the iterator stands on e. The name is stored before
    // it, since the change may delete e.
    while (Entry* e = it++) {
      got.push_back(e->Name().Number());
      c.change(cat, e, files);
    }
    EXPECT_EQ(got, c.want);
  }
}

// ---------------------------------------------------------------------------------------------

TEST(CatalogPath, SectionsAreFoundMadeOrRefused) {
  Catalog cat(EntryName(1));
  DirEntry* a = cat.md("a", 4);
  cat.Enter(a);
  DirEntry* c = cat.md("c", 4); // a|c exists; a|b|c does not
  cat.Enter(cat.Root());
  EXPECT_EQ(cat.SetCatalogPointer("a|c"), c);
  EXPECT_EQ(cat.GetCurrentDir(), c);
  EXPECT_EQ(cat.SetCatalogPointer("a|b|c"), nullptr); // missing middle section: nothing made
  EXPECT_EQ(cat.GetCurrentDir(), c);
  EXPECT_EQ(cat.EntryCount(), 2u);
  // Makes b under a, and a new c under b that is not the a|c from above. With these two the
  // catalog has four entries, and the refused paths below must not add another, although they too
  // ask for creation.
  DirEntry* made = cat.SetCatalogPointer("a|b|c", true);
  ASSERT_TRUE(made);
  EXPECT_EQ(cat.GetCurrentDir(), made);
  // Directories made on the way get the attribute 0 and do not inherit the 4 of a, where they
  // begin.
  EXPECT_EQ(made->Attribute(), 0);
  EXPECT_EQ(made->Parent()->Name(), EntryName("b"));
  EXPECT_EQ(made->Parent()->Attribute(), 0);
  EXPECT_EQ(made->Parent()->Parent(), a);
  EXPECT_EQ(cat.SetCatalogPointer("a|b|c"), made);
  EXPECT_EQ(cat.SetCatalogPointer(""), cat.Root());
  // The cast gives all five elements the type const char*; a bare nullptr would keep the compiler
  // from finding one type for the list. An empty section is refused at the start, in the middle
  // and at the end, while the wholly empty path means the root.
  for (const char* bad : {"a||c", "|a", "a|", "|", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(bad ? bad : "null");
    EXPECT_EQ(cat.SetCatalogPointer(bad, true), nullptr);
  }
  EXPECT_EQ(cat.EntryCount(), 4u);
  // Sections are text names: a directory numbered 140 is not the section "140".
  cat.Enter(cat.Root());
  cat.md(140, 0);
  EXPECT_EQ(cat.SetCatalogPointer("140"), nullptr);
  EXPECT_EQ(cat.GetCurrentDir(), cat.Root());
  // The root has no directory above it, so leaving it is refused.
  EXPECT_TRUE(cat.Leave() == false);
}

// ---------------------------------------------------------------------------------------------

TEST(CatalogStream, EveryPrimitiveAndObjectPointersRoundTrip) {
  Catalog cat(EntryName(1));
  FileEntry* e = cat.create(1, 0, iobuf::defaultVersion());
  // Each part is written by an opening of its own (appending after the first), so that the
  // shared objects of one part, temporaries, are not taken for those of another at their address.
  for (int seed = 0; seed < 3; ++seed) {
    // Only the first round truncates. Each later opening closes the one before it and adds its
    // part at the end.
    ASSERT_TRUE(cat.Open(e, seed ? entryAppend : entryWrite));
    EXPECT_EQ(cat.Out().Version(), iobuf::defaultVersion());
    WriteContent(cat.Out(), seed);
  }
  cat.CloseStream();
  ASSERT_TRUE(cat.Open(e, entryRead));
  // All three parts are read by one opening, with one object table that grows by four per part.
  // This works only if appending continued the numbering of the objects instead of starting again
  // at the first.
  for (int seed = 0; seed < 3; ++seed) EXPECT_TRUE(CheckContent(cat.In(), seed)) << seed;
  EXPECT_TRUE(cat.In().ErrorWord() & tapeEndOfData);
  FreeAll(cat.In());
}

TEST(CatalogStream, OpeningTakesTheGivenVersionAndWritingRecordsIt) {
  Catalog cat(EntryName(1));
  FileEntry* e = cat.create(1, 0, 0x05900010);
  ASSERT_TRUE(cat.Open(e, entryWrite, 0x05900011));
  EXPECT_EQ(cat.Out().Version(), 0x05900011);
  EXPECT_EQ(e->Version(), 0x05900011);
  cat.Out() << 1.0;
  // A version given for reading applies to this reader only. The opening after it shows that the
  // entry still records 0x05900011, the version of the last writing.
  ASSERT_TRUE(cat.Open(e, entryRead, -2));
  EXPECT_EQ(cat.In().Version(), -2);
  ASSERT_TRUE(cat.Open(e, entryRead));
  EXPECT_EQ(cat.In().Version(), 0x05900011);
}

TEST(CatalogStream, OneStreamAtATime) {
  Catalog cat(EntryName(1));
  FileEntry* a = cat.create(1, 0, 0);
  FileEntry* b = cat.create(2, 0, 0);
  ASSERT_TRUE(cat.Open(a, entryWrite));
  cat.Out() << int32_t(11);
  EXPECT_EQ(a->Size(), 0u); // still in the writer
  ASSERT_TRUE(cat.Open(b, entryWrite));
  EXPECT_EQ(a->Size(), 4u); // opening b closed a, which got its bytes
  cat.Out() << int32_t(22);
  ASSERT_TRUE(cat.Open(a, entryRead));
  EXPECT_EQ(b->Size(), 4u);
  EXPECT_EQ(cat.OpenEntry(), a);
  int32_t v = 0;
  cat.In() >> v;
  EXPECT_EQ(v, 11);
  ASSERT_TRUE(cat.Open(b, entryRead)); // another reading closes the first
  cat.In() >> v;
  EXPECT_EQ(v, 22);
  cat.CloseStream();
  EXPECT_EQ(cat.OpenEntry(), nullptr);
  // Reading after the entry was closed gives nothing and fails.
  cat.In() >> v;
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(cat.In().ErrorWord() & tapeTruncated);
  // Bytes written after closing are never stored.
  ASSERT_TRUE(cat.Open(a, entryWrite));
  cat.Out() << int32_t(33);
  EXPECT_TRUE(cat.Out().Close());
  cat.Out() << int32_t(44);
  EXPECT_FALSE(cat.Out().Flush());
  EXPECT_TRUE(cat.Out().ErrorWord() & tapeIoError);
  cat.CloseStream();
  EXPECT_EQ(a->Size(), 4u);
}

TEST(CatalogStream, EachOpeningHasItsOwnObjectTable) {
  Catalog cat(EntryName(1));
  CatItem shared(5);
  shared.SetFlag(1);
  FileEntry* a = cat.create(1, 0, 0);
  FileEntry* b = cat.create(2, 0, 0);
  ASSERT_TRUE(cat.Open(a, entryWrite));
  cat.Out().writeObjectPointer(&shared);
  EXPECT_EQ(cat.Out().RegisteredCount(), 1u);
  ASSERT_TRUE(cat.Open(b, entryWrite));
  EXPECT_EQ(cat.Out().RegisteredCount(), 0u);
  // The same object is written anew in b: b reads alone.
  cat.Out() << uint32_t(7);
  // Both sides move their table by the same number. The writer gives the shared object the index
  // 7, and the reader takes the 7 from the stream and adds as many null entries, so the second
  // pointer, stored as a reference, finds the object at its index.
  cat.Out().AddNullEntries(7);
  cat.Out().writeObjectPointer(&shared);
  cat.Out().writeObjectPointer(&shared);
  cat.CloseStream();
  for (FileEntry* e : {b, a}) {
    ASSERT_TRUE(cat.Open(e, entryRead));
    reader& r = cat.In();
    EXPECT_EQ(r.RegisteredCount(), 0u);
    // Stays 0 for entry a, whose first object has the index 0, and becomes 7 for entry b, where it
    // has the index 7. The checks below hold for both through this one variable.
    uint32_t count = 0;
    if (e == b) {
      r >> count;
      r.AddNullEntries(count); // the indexes of b line up with a table counted elsewhere
    }
    auto* first = dynamic_cast<CatItem*>(r.readObjectPointer());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value, 5);
    EXPECT_EQ(r.RegisteredCount(), count + 1);
    EXPECT_EQ(r.RegisteredObject(count), first);
    if (e == b) {
      EXPECT_EQ(r.readObjectPointer(), first);
    }
    EXPECT_TRUE(r.Good());
    FreeAll(r);
  }
}

TEST(CatalogStream, ObjectsGivenBackAreDeletedWhenTheOpeningEndsKeptOnesLive) {
  Catalog cat(EntryName(1));
  FileEntry* e = cat.create(1, 0, 0);
  ASSERT_TRUE(cat.Open(e, entryWrite));
  for (int i = 0; i < 2; ++i) {
    // A new object per round, which dies at its end, so the baseline taken after the loop does not
    // include it. The flag is not set, so the two are written as separate objects even if both
    // stand at one address.
    CatCounted c;
    cat.Out().writeObjectPointer(&c);
  }
  const int before = CatCounted::live;
  ASSERT_TRUE(cat.Open(e, entryRead));
  TapeBase* kept = cat.In().readObjectPointer();
  TapeBase* givenBack = cat.In().readObjectPointer();
  ASSERT_TRUE(kept && givenBack);
  // Discard only marks the object for deletion: the count is still two above the baseline directly
  // after it and drops by one when the stream closes. The object that was kept then belongs to the
  // caller, who deletes it below.
  cat.In().Discard(givenBack);
  EXPECT_EQ(CatCounted::live, before + 2);
  cat.CloseStream();
  EXPECT_EQ(CatCounted::live, before + 1);
  ASSERT_TRUE(cat.Open(e, entryRead)); // a new opening makes new objects
  EXPECT_NE(cat.In().readObjectPointer(), nullptr);
  // Takes the object back out of the table by its index, since its pointer was not stored. Opening
  // for writing ends the reading and deletes it, which leaves only kept alive.
  cat.In().Discard(cat.In().RegisteredObject(0));
  ASSERT_TRUE(cat.Open(e, entryWrite)); // and the next opening ends it
  EXPECT_EQ(CatCounted::live, before + 1);
  delete kept;
  EXPECT_EQ(CatCounted::live, before);
}

TEST(CatalogStream, AppendContinuesTheBodyAndWritingTruncates) {
  TempDir dir;
  std::string path = dir.File("append.cat");
  CatOther other;
  other.text = "first";
  CatItem shared(1, &other);
  shared.SetFlag(1);
  {
    // Neither the stream nor the catalog is closed by hand. The end of the scope has to store the
    // open entry and then write the file, or the next session would not find them.
    Catalog cat(path.c_str(), catalogNewReadWrite);
    FileEntry* e = cat.create(1, 0, 0);
    ASSERT_TRUE(cat.Open(e, entryWrite));
    cat.Out().writeObjectPointer(&shared);
    cat.Out().writeObjectPointer(&shared);
    FileEntry* t = cat.create(2, 0, 0);
    ASSERT_TRUE(cat.Open(t, entryWrite));
    cat.Out() << std::string("gone");
    ASSERT_TRUE(cat.Open(t, entryWrite));
    cat.Out() << int32_t(9); // writing again replaces what was there
  }
  // Appended in a later session, from the bytes in the file: new objects and class names take
  // indexes after those written before, so the whole entry reads as one stream.
  CatOther second;
  second.text = "second";
  second.SetFlag(1);
  CatItem later(2, &second);
  later.SetFlag(1);
  {
    Catalog cat(path.c_str(), catalogReadWrite);
    FileEntry* e = cat.FindFile(1);
    ASSERT_TRUE(cat.Open(e, entryAppend));
    // Writing later also writes second, to which it refers. The next two calls add only
    // references, so the reader must get the same item again and then the object its next points
    // to.
    cat.Out().writeObjectPointer(&later);
    cat.Out().writeObjectPointer(&later);
    cat.Out().writeObjectPointer(&second);
    ASSERT_TRUE(cat.Open(e, entryAppend)); // and once more, within the session
    cat.Out() << int32_t(-1);
  }
  Catalog cat(path.c_str(), catalogRead);
  ASSERT_TRUE(cat.Open(cat.FindFile(1), entryRead));
  reader& r = cat.In();
  // The five pointers and the number come in the order of writing, across both sessions and all
  // three openings. If appended objects were numbered from the start again, the second item would
  // come back as the first.
  auto* s1 = dynamic_cast<CatItem*>(r.readObjectPointer());
  TapeBase* s1again = r.readObjectPointer();
  auto* s2 = dynamic_cast<CatItem*>(r.readObjectPointer());
  TapeBase* s2again = r.readObjectPointer();
  TapeBase* o2 = r.readObjectPointer();
  int32_t tail = 0;
  r >> tail;
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(s1again, s1);
  EXPECT_EQ(s2again, s2);
  EXPECT_EQ(o2, s2->next);
  ASSERT_TRUE(dynamic_cast<CatOther*>(s1->next) && dynamic_cast<CatOther*>(s2->next));
  EXPECT_EQ(dynamic_cast<CatOther*>(s1->next)->text, "first");
  EXPECT_EQ(dynamic_cast<CatOther*>(s2->next)->text, "second");
  EXPECT_EQ(tail, -1);
  EXPECT_TRUE(r.Good());
  EXPECT_TRUE(r.ErrorWord() & tapeEndOfData);
  FreeAll(r);
  FileEntry* t = cat.FindFile(2);
  // Four bytes for the number 9; the string "gone" written before it left nothing.
  EXPECT_EQ(t->Size(), 4u);
}

TEST(CatalogStream, RefusedOpenings) {
  TempDir dir;
  std::string path = WriteSampleFile(dir);
  Catalog cat(path.c_str(), catalogReadWrite);
  Catalog other(EntryName(2));
  FileEntry* foreign = other.create(1, 0, 0);
  FileEntry* dead = cat.create(500, 0, 0);
  cat.del(dead);
  FileEntry* good = cat.Root()->FindFile(140);
  struct Case {
    const char* what;
    FileEntry* entry;
    unsigned mode;
  };
  const Case cases[] = {
      {"null entry", nullptr, 1}, {"null entry for writing", nullptr, 2},  {"another catalog's", foreign, 1},
      {"a dead entry", dead, 1},  {"a dead entry for appending", dead, 6}, {"mode 3", good, 3},
      {"mode 0", good, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round starts with a working stream. A refused opening must end it as well, so that
    // nobody goes on reading the earlier entry after a failure.
    ASSERT_TRUE(cat.Open(good, entryRead));
    EXPECT_FALSE(cat.Open(c.entry, c.mode));
    EXPECT_EQ(cat.OpenEntry(), nullptr);
    EXPECT_TRUE(cat.StreamError() & tapeIoError);
    EXPECT_TRUE(cat.IsError());
    EXPECT_TRUE(cat.Open(good, entryRead)); // the next opening starts clean
    EXPECT_FALSE(cat.IsError());
  }
}

TEST(CatalogStream, StreamsKnowTheirCatalogAndDirectory) {
  Catalog cat(EntryName(1));
  EXPECT_EQ(cat.In().GetCatalog(), &cat);
  EXPECT_EQ(cat.Out().GetCatalog(), &cat);
  EXPECT_EQ(cat.In().GetDirectory(), nullptr);
  DirEntry* part = cat.md(160, 0);
  cat.Enter(part);
  FileEntry* view = cat.create(140, 0, iobuf::defaultVersion());
  // Saving beside the entry the writer is on, as a view saves its projection.
  ASSERT_TRUE(cat.Open(view, entryWrite));
  writer& w = cat.Out();
  cat.Enter(cat.Root());
  // The stream keeps the directory of its entry, here 160, although the current directory has
  // become the root. Code that saves beside its own entry must enter this directory first, as the
  // next lines do, since create works in the current one.
  EXPECT_EQ(w.GetDirectory(), part);
  ASSERT_TRUE(IsStreamGood(w) && (w.GetCatalog()->Flags() & catalogCanWrite));
  cat.Enter(w.GetDirectory());
  FileEntry* saved = w.GetCatalog()->create(205, 0, iobuf::defaultVersion());
  // The catalog has one writer, so opening another entry turns the same object w to it. The 2.5
  // below goes to entry 205, and the reference to w stays valid.
  ASSERT_TRUE(saved && w.GetCatalog()->Open(saved, entryWrite));
  w << 2.5;
  EXPECT_TRUE(IsStreamGood(w));
  // Loading it through the reader's directory.
  ASSERT_TRUE(cat.Open(view, entryRead));
  reader& r = cat.In();
  EXPECT_EQ(r.GetDirectory(), part);
  EntryIterator it(r.GetDirectory(), 1, 205, 0, 0);
  // The cast holds because kind 1 gives files only. A missing entry would give null, which the
  // comparison with saved catches.
  auto* found = static_cast<FileEntry*>(it++);
  ASSERT_EQ(found, saved);
  ASSERT_TRUE(r.GetCatalog()->Open(found, entryRead));
  double d = 0;
  r >> d;
  EXPECT_EQ(d, 2.5);
}

TEST(CatalogStream, LargeEntriesCrossEveryBuffer) {
  TempDir dir;
  std::string path = dir.File("large.cat");
  // 3 MiB in a single string, followed by many small objects, so that both one long value and a
  // long row of short ones are stored and read.
  const std::string big(3 << 20, 'q');
  const int items = 50000;
  {
    Catalog cat(path.c_str(), catalogNewReadWrite);
    ASSERT_TRUE(cat.Open(cat.create(1, 0, 0), entryWrite));
    cat.Out() << big;
    for (int i = 0; i < items; ++i) {
      // A new item in each round, probably at the same address. Its sharing flag is not set, so it
      // is written in full each time; with the flag the writer could take it for the item before
      // it.
      CatItem item(i);
      cat.Out().writeObjectPointer(&item);
    }
  }
  Catalog cat(path.c_str(), catalogRead);
  ASSERT_TRUE(cat.Open(cat.FindFile(1), entryRead));
  std::string s;
  cat.In() >> s;
  EXPECT_EQ(s, big);
  bool all = true;
  for (int i = 0; i < items; ++i) {
    // Every item is compared with its position in the stream, so a lost, doubled or shifted one is
    // noticed. The results are collected in one flag to keep a failure from printing 50000
    // messages.
    auto* item = dynamic_cast<CatItem*>(cat.In().readObjectPointer());
    all = all && item && item->value == i;
  }
  EXPECT_TRUE(all);
  EXPECT_TRUE(cat.In().Good());
  FreeAll(cat.In());
}

// ---------------------------------------------------------------------------------------------

TEST(CatalogFile, UnchangedCatalogIsNotWrittenChangedOneReplacesTheFileKeepingItsBits) {
  TempDir dir;
  std::string path = WriteSampleFile(dir);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before, after;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  {
    Catalog cat(path.c_str(), catalogReadWrite);
    ASSERT_TRUE(ReadEntry(cat, cat.FindFile(140), 1)); // reading changes nothing
  }
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // The same inode number means that the file was not replaced, and the next block expects a new
  // number after a change. The comparison therefore depends on replacing the file and not writing
  // into it.
  EXPECT_EQ(after.st_ino, before.st_ino);
  {
    Catalog cat(path.c_str(), catalogReadWrite);
    cat.create(300, 0, 0);
  }
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  // The replacing file is a new one, so its permissions must be carried over from the old file,
  // here 0640.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"sample.cat"}); // no temporary file left
  // Through a symbolic link the file it points to is replaced, and the link stays.
  std::string link = dir.File("link.cat");
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  {
    Catalog cat(link.c_str(), catalogReadWrite);
    cat.create(301, 0, 0);
  }
  struct stat ls;
  // lstat looks at the link itself, where stat would follow it to the catalog. A replacement put
  // at the path of the link would leave a plain file here.
  ASSERT_EQ(::lstat(link.c_str(), &ls), 0);
  EXPECT_TRUE(S_ISLNK(ls.st_mode));
  Catalog cat(path.c_str(), catalogRead);
  EXPECT_TRUE(cat.FindFile(301));
  EXPECT_TRUE(CheckSample(cat));
}

TEST(CatalogFile, EarlierFileSurvivesAWriteStoppedAtAnyByte) {
  TempDir dir;
  std::string path = WriteSampleFile(dir);
  const std::vector<uint8_t> original = ReadBytes(path);
  // The same change is used to measure the full size and in every round below, so newSize is the
  // length that each stopped write would have reached.
  auto change = [](Catalog& cat) {
    cat.del(cat.FindFile("140"));
    WriteEntry(cat, cat.create(999, 0, 0), 9);
  };
  size_t newSize = 0;
  {
    std::string copy = dir.File("copy.cat");
    ASSERT_TRUE(WriteBytes(copy, original));
    {
      Catalog cat(copy.c_str(), catalogReadWrite);
      change(cat);
    }
    newSize = ReadBytes(copy).size();
    std::remove(copy.c_str());
  }
  ASSERT_GT(newSize, catalogHeaderSize);
  // The process may not make files longer than `cut` bytes: the write stops there.
  struct sigaction ignore = {}, old = {};
  // By default this signal ends the process when a file would pass the limit. Ignored, the write
  // itself fails with an error, and that is the path under test. The old handling is put back at
  // the end.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Every length from 0 to one byte short of the full size, so the write fails in each round,
  // wherever in the file it stops.
  for (size_t cut = 0; cut < newSize; ++cut) {
    Catalog cat(path.c_str(), catalogReadWrite);
    ASSERT_FALSE(cat.IsError());
    change(cat);
    struct rlimit limit = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // afterwards.
    limit.rlim_cur = cut;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool written = cat.Close();
    // Restored directly after Close, since the limit holds for every file the process writes. The
    // catalog is destroyed later with the full limit back, and as Close was final it must not try
    // again; the next round would find a changed file.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(written) << cut;
    EXPECT_TRUE(cat.State() & catalogWriteFailed);
    ASSERT_EQ(ReadBytes(path), original) << cut;
    ASSERT_EQ(dir.Files(), std::vector<std::string>{"sample.cat"}) << cut;
  }
  ::sigaction(SIGXFSZ, &old, nullptr);
  Catalog cat(path.c_str(), catalogRead);
  EXPECT_TRUE(CheckSample(cat));
}

TEST(CatalogFile, OpeningReadsTheTableOnlyAndEntriesOneByOne) {
  TempDir dir;
  std::string path = dir.File("big.cat");
  const size_t entryBytes = 1 << 20;
  {
    Catalog cat(path.c_str(), catalogNewReadWrite);
    for (int i = 0; i < 16; ++i) {
      ASSERT_TRUE(cat.Open(cat.create(i, 0, 0), entryWrite));
      cat.Out() << std::string(entryBytes, static_cast<char>('a' + i));
    }
  }
  // Break the bytes of entry 3 only.
  std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_GT(bytes.size(), 16 * entryBytes);
  // Counted back from the end, where the data area lies with the entries in creation order. Each
  // takes 4 bytes for the count and 1048576 for the text, so entry 3 starts 3 * 1048580 bytes
  // after dataStart. The 100 added next reaches well into its text.
  size_t dataStart = bytes.size() - 16 * (entryBytes + 4); // each entry: a string, its count first
  bytes[dataStart + 3 * (entryBytes + 4) + 100] ^= 0x40;
  ASSERT_TRUE(WriteBytes(path, bytes));
  std::unique_ptr<Catalog> opened;
  {
    // The watch covers the opening only; the catalog is held by the pointer outside, so it
    // outlives the block. The bound is 262144 bytes, a quarter of one entry.
    AllocWatch watch;
    opened.reset(new Catalog(path.c_str(), catalogRead));
    EXPECT_LT(watch.Largest(), entryBytes / 4); // the entries' bytes were not read
  }
  Catalog& cat = *opened;
  EXPECT_FALSE(cat.IsError());
  EXPECT_EQ(cat.EntryCount(), 16u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    bool readable = cat.Open(cat.FindFile(i), entryRead);
    // Damage in one entry is found when that entry is opened, and the entries before and after it
    // still read whole.
    EXPECT_EQ(readable, i != 3);
    if (!readable) {
      EXPECT_TRUE(cat.StreamError() & tapeBadFormat);
      continue;
    }
    std::string s;
    cat.In() >> s;
    EXPECT_EQ(s, std::string(entryBytes, static_cast<char>('a' + i)));
  }
}

// ---------------------------------------------------------------------------------------------
// Damaged files.

namespace {

// Opens a file in a mode and uses everything it shows; returns whether it opened without error.
// A writable opening changes it and closes, which must write nothing over a damaged file.
bool OpenAndUse(const std::string& path, unsigned short mode) {
  Catalog cat(path.c_str(), mode);
  std::vector<DirEntry*> dirs{cat.Root()};
  // The list grows while it is walked: directories found in one are added at the end and visited
  // later. An index is used because adding may move the elements of the vector.
  for (size_t i = 0; i < dirs.size(); ++i) {
    EntryIterator it(dirs[i], 3, EntryName(), 131, 0);
    while (Entry* e = it++) {
      if (DirEntry* d = e->AsDir()) dirs.push_back(d);
      if (FileEntry* f = e->AsFile()) {
        if (cat.Open(f, entryRead)) {
          // Reads the bytes as object pointers whatever they really hold, which feeds the reader
          // unsuitable content on purpose. The loop ends at the first error or at the end of the
          // data, and each object goes back to the reader to be deleted.
          while (cat.In().Good() && !(cat.In().ErrorWord() & tapeEndOfData))
            cat.In().Discard(cat.In().readObjectPointer());
        }
      }
    }
  }
  if (mode != catalogRead) cat.create(12345, 0, 0);
  // Judges the catalog's own state and not the streams, so a file with a damaged entry still
  // counts as opened. It is evaluated before the destructor closes the catalog and writes a
  // change.
  return (cat.State() & catalogErrorMask) == 0;
}

// Builds catalog files byte by byte, with right checksums unless told otherwise.
struct Crafted {
  // Starts with the catalog's name, which the caller puts in first, followed by the records.
  // Records refer to a parent by its position counted from 1, and 0 is the root.
  std::vector<uint8_t> table;
  std::vector<uint8_t> data;
  uint32_t count = 0;
  uint32_t revision = catalogFormatRevision;
  // Added to the true length in the header only. The checksums are still computed over the real
  // bytes, so the false length is the one thing wrong with the file.
  int64_t tableLengthDelta = 0;
  int64_t dataLengthDelta = 0;
  uint32_t countOverride = 0;
  // A flag of its own, so that any number, 0 included, can be set as the false count.
  bool useCountOverride = false;

  template <class T>
  void Put(T v) {
    // Lowest byte first: the 16-bit value 0x0102 becomes 02 01. Negative numbers are widened with
    // their sign, and the low bytes kept are those of the original, so the 32-bit -1 gives four
    // bytes FF.
    for (size_t i = 0; i < sizeof(T); ++i)
      table.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
  }
  void Number(uint16_t n) {
    Put<uint8_t>(1);
    Put<uint16_t>(n);
  }
  // A directory record takes 13 bytes: type 2, one zero byte, a 32-bit zero, the parent and a
  // three-byte number name. Dir(0, 1) followed by Dir(1, 2) makes the directory 2 inside the
  // directory 1.
  void Dir(uint32_t parent, uint16_t name) {
    Put<uint8_t>(2);
    Put<uint8_t>(0);
    Put<int32_t>(0);
    Put<uint32_t>(parent);
    Number(name);
    ++count;
  }
  // The data has to be filled in before this call, as the checksum is taken from it here. The
  // record has the layout of a directory, with type 1, and 28 more bytes for the place, the
  // length, the checksum and two zeros.
  void File(uint32_t parent, uint16_t name, uint64_t offset, uint64_t length, bool rightCrc = true) {
    Put<uint8_t>(1);
    Put<uint8_t>(0);
    Put<int32_t>(0);
    Put<uint32_t>(parent);
    Number(name);
    Put<uint64_t>(offset);
    Put<uint64_t>(length);
    uint32_t crc = 0;
    // Written with a subtraction, because offset + length could wrap: 1 plus the largest 64-bit
    // number is 0. A range outside the data gets the checksum 0, as there are no bytes to compute
    // it from.
    if (offset <= data.size() && length <= data.size() - offset)
      crc = detail::Crc32(data.data() + offset, static_cast<size_t>(length));
    Put<uint32_t>(rightCrc ? crc : crc ^ 1);
    Put<uint32_t>(0);
    Put<uint32_t>(0);
    ++count;
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> h;
    auto put = [&h](uint64_t v, size_t n) {
      for (size_t i = 0; i < n; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    h.insert(h.end(), {'V', 'W', 'C', 'T'});
    // The header has 48 bytes: four letters, three 32-bit fields, two 64-bit lengths and four
    // 32-bit fields. The table length therefore starts at byte 16, where EveryByteChange reads it.
    put(revision, 4);
    put(static_cast<uint32_t>(iobuf::defaultVersion()), 4);
    put(useCountOverride ? countOverride : count, 4);
    put(static_cast<uint64_t>(static_cast<int64_t>(table.size()) + tableLengthDelta), 8);
    put(static_cast<uint64_t>(static_cast<int64_t>(data.size()) + dataLengthDelta), 8);
    put(detail::Crc32(table.data(), table.size()), 4);
    put(0, 4);
    put(0, 4);
    // Covers the 44 header bytes before it, false counts and lengths included, so it has to be
    // computed last. The sum is ready before put adds its own four bytes.
    put(detail::Crc32(h.data(), h.size()), 4);
    h.insert(h.end(), table.begin(), table.end());
    h.insert(h.end(), data.begin(), data.end());
    return h;
  }
};

} // namespace

TEST(CatalogDamaged, EveryPrefixIsRefusedAndLeftAlone) {
  TempDir dir;
  std::string path = WriteSampleFile(dir);
  const std::vector<uint8_t> whole = ReadBytes(path);
  std::string cut = dir.File("cut.cat");
  AllocWatch watch;
  // Stops one byte before the whole file, which would open. Odd lengths are opened read only and
  // even ones writable, so the empty file at length 0 is tried as a writable catalog and must be
  // refused, unlike a missing one.
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<long>(n));
    ASSERT_TRUE(WriteBytes(cut, prefix));
    EXPECT_FALSE(OpenAndUse(cut, n % 2 ? catalogRead : catalogReadWrite)) << n;
    EXPECT_EQ(ReadBytes(cut), prefix) << n;
  }
  // The bound follows the size of the real file. A length or count taken from a cut header must
  // not lead to a larger allocation before it is checked against the bytes present.
  EXPECT_LT(watch.Largest(), 4096 + 4 * whole.size());
}

TEST(CatalogDamaged, EveryByteChange) {
  TempDir dir;
  std::string path = WriteSampleFile(dir);
  const std::vector<uint8_t> whole = ReadBytes(path);
  // Where the data area starts: the header's table length.
  uint64_t tableLength = 0;
  // Eight bytes from position 16, lowest first, the same place and order that Crafted writes them
  // in.
  for (int i = 0; i < 8; ++i) tableLength |= uint64_t(whole[16 + i]) << (8 * i);
  const size_t dataStart = catalogHeaderSize + static_cast<size_t>(tableLength);
  std::string bent = dir.File("bent.cat");
  AllocWatch watch;
  for (size_t at = 0; at < whole.size(); ++at) {
    // The lowest bit, the highest bit and all bits of the byte. None of the masks is zero, so
    // every round really changes the file.
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> m = whole;
      m[at] ^= flip;
      ASSERT_TRUE(WriteBytes(bent, m));
      Catalog cat(bent.c_str(), catalogRead);
      if (at < dataStart) {
        // Header and table are checked whole.
        EXPECT_EQ(cat.State(), catalogBadFormat) << at;
        EXPECT_TRUE(cat.StreamError() & tapeBadFormat);
        EXPECT_EQ(cat.EntryCount(), 0u);
        continue;
      }
      // A changed data byte fails exactly the entry it belongs to.
      ASSERT_FALSE(cat.IsError());
      int refused = 0;
      std::vector<DirEntry*> dirs{cat.Root()};
      for (size_t i = 0; i < dirs.size(); ++i) {
        EntryIterator it(dirs[i], 3, EntryName(), 0, 0);
        while (Entry* e = it++) {
          if (DirEntry* d = e->AsDir()) dirs.push_back(d);
          if (FileEntry* f = e->AsFile()) {
            if (!cat.Open(f, entryRead)) {
              ++refused;
              EXPECT_EQ(cat.StreamError(), uint32_t(tapeBadFormat));
            }
          }
        }
      }
      // Exactly one: every byte of the data area belongs to one entry and to no other, so there
      // are neither gaps nor shared ranges in a written file.
      EXPECT_EQ(refused, 1) << at;
    }
  }
  EXPECT_LT(watch.Largest(), 4096 + 4 * whole.size());
}

TEST(CatalogDamaged, HostileTablesWithRightChecksums) {
  struct Case {
    const char* what;
    std::function<void(Crafted&)> make;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"sound control",
       [](Crafted& c) {
         c.data = {1, 2, 3, 4};
         c.Dir(0, 1);
         c.File(1, 2, 0, 4);
       },
       true},
      {"newer revision", [](Crafted& c) { c.revision = catalogFormatRevision + 1; }, false},
      {"revision 0", [](Crafted& c) { c.revision = 0; }, false},
      {"huge count",
       [](Crafted& c) {
         // One real record with a count of 4294967295. Besides the refusal, the allocation bound
         // in the loop below checks that no memory is set aside for the claimed number.
         c.Dir(0, 1);
         c.useCountOverride = true;
         c.countOverride = 0xFFFFFFFF;
       },
       false},
      {"count beyond the records",
       [](Crafted& c) {
         c.Dir(0, 1);
         c.useCountOverride = true;
         c.countOverride = 2;
       },
       false},
      {"count short of the records",
       [](Crafted& c) {
         // Two records but a count of 1, so the bytes of the second are left over after the last
         // counted one. The file must be refused and not opened with one directory.
         c.Dir(0, 1);
         c.Dir(0, 2);
         c.useCountOverride = true;
         c.countOverride = 1;
       },
       false},
      {"table length beyond the file",
       [](Crafted& c) {
         c.Dir(0, 1);
         c.tableLengthDelta = 1000;
       },
       false},
      {"table length far beyond",
       [](Crafted& c) {
         c.Dir(0, 1);
         c.tableLengthDelta = int64_t(1) << 40;
       },
       false},
      {"data length off",
       [](Crafted& c) {
         c.data = {1};
         c.dataLengthDelta = 1;
       },
       false},
      {"parent ahead (a cycle)",
       [](Crafted& c) {
         // Record 1 names record 2 as its parent and record 2 names record 1. A parent has to come
         // before its children, which rules out cycles without a search.
         c.Dir(2, 1);
         c.Dir(1, 2);
       },
       false},
      {"parent itself", [](Crafted& c) { c.Dir(1, 1); }, false},
      {"parent is a file",
       [](Crafted& c) {
         c.data = {1};
         c.File(0, 1, 0, 1);
         c.Dir(1, 2);
       },
       false},
      {"too deep",
       [](Crafted& c) {
         // Record i + 1 has record i as its parent, which makes a single chain. With <= it has one
         // level more than catalogMaxDepth; the next case uses < and ends exactly at the limit.
         for (uint32_t i = 0; i <= catalogMaxDepth; ++i) c.Dir(i, 1);
       },
       false},
      {"deepest allowed",
       [](Crafted& c) {
         for (uint32_t i = 0; i < catalogMaxDepth; ++i) c.Dir(i, 1);
       },
       true},
      {"duplicate names",
       [](Crafted& c) {
         c.Dir(0, 1);
         c.Dir(0, 1);
       },
       false},
      {"text name beyond the table",
       [](Crafted& c) {
         c.Put<uint8_t>(2);
         c.Put<uint8_t>(0);
         c.Put<int32_t>(0);
         c.Put<uint32_t>(0);
         c.Put<uint8_t>(2);
         // The text claims 65535 bytes while a single one follows. These records are put together
         // by hand because Dir writes number names only, so they must raise the count themselves.
         c.Put<uint16_t>(0xFFFF);
         c.Put<uint8_t>('x');
         ++c.count;
       },
       false},
      {"empty text name",
       [](Crafted& c) {
         c.Put<uint8_t>(2);
         c.Put<uint8_t>(0);
         c.Put<int32_t>(0);
         c.Put<uint32_t>(0);
         c.Put<uint8_t>(2);
         c.Put<uint16_t>(0);
         ++c.count;
       },
       false},
      {"unknown name form",
       [](Crafted& c) {
         c.Put<uint8_t>(2);
         c.Put<uint8_t>(0);
         c.Put<int32_t>(0);
         c.Put<uint32_t>(0);
         c.Put<uint8_t>(7);
         c.Put<uint16_t>(1);
         ++c.count;
       },
       false},
      {"entry without a name",
       [](Crafted& c) {
         c.Put<uint8_t>(2);
         c.Put<uint8_t>(0);
         c.Put<int32_t>(0);
         c.Put<uint32_t>(0);
         c.Put<uint8_t>(0);
         ++c.count;
       },
       false},
      {"unknown record type",
       [](Crafted& c) {
         c.Dir(0, 1);
         // Index 0 is the byte of the catalog's name, so index 1 is the type of the first record.
         // Bytes() computes the checksum later, over the changed table, so the type alone is
         // wrong.
         c.table[1] = 3;
       },
       false},
      {"trailing table bytes",
       [](Crafted& c) {
         c.Dir(0, 1);
         c.Put<uint8_t>(0);
       },
       false},
      {"offset beyond the data",
       [](Crafted& c) {
         c.data = {1, 2};
         // The length is 0, but the offset 3 lies past the two data bytes, so an empty entry must
         // have a valid place too.
         c.File(0, 1, 3, 0);
       },
       false},
      {"length beyond the data",
       [](Crafted& c) {
         c.data = {1, 2};
         c.File(0, 1, 1, 2);
       },
       false},
      {"huge length",
       [](Crafted& c) {
         c.data = {1, 2};
         // Offset plus length wraps round to 0 in 64 bits, which a plain comparison of the sum
         // with the data size would let pass.
         c.File(0, 1, 1, ~uint64_t(0));
       },
       false},
      {"overlapping bytes",
       [](Crafted& c) {
         c.data = {1, 2, 3};
         // The ranges are bytes 0 to 1 and bytes 1 to 2, so both entries claim byte 1. Each range
         // alone lies inside the data.
         c.File(0, 1, 0, 2);
         c.File(0, 2, 1, 2);
       },
       false},
      {"bytes out of order",
       [](Crafted& c) {
         c.data = {1, 2, 3};
         // The two ranges do not overlap, but the second entry lies before the first. Entries must
         // follow the order of their bytes.
         c.File(0, 1, 2, 1);
         c.File(0, 2, 0, 1);
       },
       false},
      {"wrong entry checksum opens (the entry is refused)",
       [](Crafted& c) {
         c.data = {1};
         c.File(0, 1, 0, 1, false);
       },
       true},
  };
  TempDir dir;
  std::string path = dir.File("crafted.cat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Crafted crafted;
    crafted.Put<uint8_t>(0); // the catalog's name: none
    c.make(crafted);
    std::vector<uint8_t> bytes = crafted.Bytes();
    ASSERT_TRUE(WriteBytes(path, bytes));
    {
      AllocWatch watch;
      EXPECT_EQ(OpenAndUse(path, catalogRead), c.opens);
      EXPECT_LT(watch.Largest(), 4096 + 64 * bytes.size());
    }
    // The writable opening comes second because it changes and rewrites the files that open. Only
    // the refused ones are compared with their original bytes below.
    EXPECT_EQ(OpenAndUse(path, catalogReadWrite), c.opens);
    if (!c.opens) {
      Catalog cat(path.c_str(), catalogRead);
      EXPECT_EQ(cat.State(), catalogBadFormat);
      EXPECT_EQ(cat.StreamError(), uint32_t(tapeBadFormat));
      EXPECT_EQ(cat.EntryCount(), 0u);
      EXPECT_EQ(ReadBytes(path), bytes); // the writable opening wrote nothing over it
    }
  }
}

// ---------------------------------------------------------------------------------------------

TEST(StreamFile, WrittenAndReadByFileName) {
  TempDir dir;
  std::string path = dir.File("plain.tape");
  {
    // The numbers 2 and 1 are the modes for writing and reading, and null stands for no catalog.
    // The cases below show that any other mode, or a catalog beside a file name, is refused with
    // tapeIoError.
    writer w(path.c_str(), 2, nullptr);
    EXPECT_TRUE(w.Good());
    EXPECT_EQ(w.GetCatalog(), nullptr);
    WriteContent(w, 3);
    EXPECT_TRUE(w.Close());
    w << int32_t(1);
    EXPECT_FALSE(w.Flush()); // after closing nothing more is stored
  }
  reader r(path.c_str(), 1, nullptr);
  EXPECT_EQ(r.Version(), TAPE_CURRENT_VERSION);
  EXPECT_TRUE(CheckContent(r, 3));
  EXPECT_TRUE(r.ErrorWord() & tapeEndOfData);
  FreeAll(r);
  Catalog cat(EntryName(1));
  struct Case {
    const char* what;
    // Builds the stream as a temporary and returns its error word, so each stream is destroyed
    // again before the check.
    std::function<uint32_t()> word;
  };
  const std::vector<Case> refused = {
      {"reader mode 2", [&] { return reader(path.c_str(), 2, nullptr).ErrorWord(); }},
      {"reader with a catalog", [&] { return reader(path.c_str(), 1, &cat).ErrorWord(); }},
      {"reader of a missing file", [&] { return reader(dir.File("none").c_str(), 1, nullptr).ErrorWord(); }},
      {"reader of no name", [&] { return reader(nullptr, 1, nullptr).ErrorWord(); }},
      {"writer mode 6", [&] { return writer(dir.File("w6").c_str(), 6, nullptr).ErrorWord(); }},
      {"writer mode 1", [&] { return writer(dir.File("w1").c_str(), 1, nullptr).ErrorWord(); }},
      {"writer with a catalog", [&] { return writer(dir.File("wc").c_str(), 2, &cat).ErrorWord(); }},
      {"writer into a missing directory",
       [&] { return writer(dir.File("no/such").c_str(), 2, nullptr).ErrorWord(); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.word() & tapeIoError);
  }
  // A writer refused for its mode or its catalog must not leave an empty file behind, so the
  // arguments are checked before the file is made.
  EXPECT_FALSE(Exists(dir.File("w6")) || Exists(dir.File("w1")) || Exists(dir.File("wc")));
}
