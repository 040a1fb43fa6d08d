// The document reader through a reader of test documents: by file name and by catalog, the type
// from the catalog's name, the main file name during the read, failures and their messages.
#include "platform/vw3doc/document/doc_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vw3doc/document/smart_file_name.h"
#include "platform/vw3doc/system/messages.h"
#include "platform/vw3doc/tests/catalog/catalog_check.h"
#include "platform/winui/window/message_box.h"

using catalog_check::TempDir;

namespace {

// Entry 7 holds a title, entry 8 a stored file name, which may be relative to the document.
class TestDocument : public VertalDocument {
public:
  explicit TestDocument(SysDocumentType type) : type_(type) { ++live; }
  ~TestDocument() override { --live; }
  SysDocumentType GetDocType() const override { return type_; }
  // The base check runs first and stops the read on a catalog it rejects. The title is required
  // and its absence fails the read; the stored file name is optional. An error left in the catalog
  // by either extraction turns the result into false.
  bool Read(Catalog& catalog) override {
    if (!VertalDocument::Read(catalog)) return false;
    // Copied at this moment because the name set for the read is gone by the time a test can look
    // at the document.
    mainDuringRead = OpSmartFileName::GetMainFileName();
    FileEntry* title = catalog.FindFile(7);
    if (title == nullptr || !catalog.Open(title, entryRead)) return false;
    catalog.In() >> this->title;
    FileEntry* name = catalog.FindFile(8);
    if (name != nullptr && catalog.Open(name, entryRead)) catalog.In() >> reference;
    return !catalog.IsError();
  }

  std::string title;
  OpSmartFileName reference;
  std::string mainDuringRead;
  static int live;

private:
  SysDocumentType type_;
};
int TestDocument::live = 0;

// Makes parts (4) and assemblies (6), as the viewer's reader does.
class TestReader : public VertalDocReader {
public:
  using VertalDocReader::VertalDocReader;
  // The type is recorded before it is checked, so a refused type still shows up in the list of
  // calls. A document that fails to read is deleted here and document_ is null; one that succeeds
  // gets the file name and stays with the reader until it is handed out.
  bool CreateAndRead(SysDocumentType type) override {
    asked.push_back(type);
    if (type != docTypePart && type != docTypeAssembly) return false;
    TestDocument* doc = new TestDocument(type);
    // Has to stand before Read, since the stored relative name is resolved against the main file
    // name. The scope lasts until the function returns, on the failing path as well, and the tests
    // then find the former name in place.
    MainFileNameScope scope(fileName_);
    if (!doc->Read(*catalog_)) {
      delete doc;
      document_ = nullptr;
      return false;
    }
    doc->ChangeFileName(fileName_.c_str());
    document_ = doc;
    return true;
  }
  std::vector<SysDocumentType> asked;
};

// Writes a document's two entries into the catalog's current directory.
void WriteContent(Catalog& catalog, const std::string& title, const std::string& reference) {
  // ASSERT_ macros return from the enclosing function, which must therefore return void. A failure
  // here ends only this helper, and the calling test goes on.
  ASSERT_TRUE(catalog.Open(catalog.create(7, 0, iobuf::defaultVersion()), entryWrite));
  catalog.Out() << title;
  ASSERT_TRUE(catalog.Open(catalog.create(8, 0, iobuf::defaultVersion()), entryWrite));
  catalog.Out() << OpSmartFileName(reference);
  catalog.CloseStream();
}

// The name becomes the root name of the catalog, from which a reader takes the document type:
// EntryName(4) makes a part and EntryName(6) an assembly.
std::string WriteDocumentFile(const TempDir& dir, const char* file, const EntryName& name,
                              const std::string& title = "title",
                              const std::string& reference = "lib/parts.l3d") {
  const std::string path = dir.File(file);
  Catalog catalog(path.c_str(), catalogNewReadWrite, name);
  WriteContent(catalog, title, reference);
  // Closed by hand so that a failed close is noticed. EXPECT is used because ASSERT_ cannot stand
  // in a function that returns a value.
  EXPECT_TRUE(catalog.Close());
  return path;
}

class DocReader : public testing::Test {
protected:
  // A known main file name is set beforehand so that each test can tell a restored name from one
  // that was merely cleared.
  void SetUp() override {
    OpSmartFileName::SetMainFileName("/before/main.a3d");
    TheMessageBoxRecorder().Clear();
  }
  void TearDown() override {
    // Locals of the test body are destroyed before TearDown runs, so a nonzero count means that a
    // document leaked. As the counter is static, a leak would also disturb the tests that follow.
    EXPECT_EQ(TestDocument::live, 0);
    OpSmartFileName::SetMainFileName(nullptr);
    TheMessageBoxRecorder().Clear();
  }
  const std::vector<MessageBoxRecord>& Boxes() { return TheMessageBoxRecorder().Boxes(); }
  TempDir dir;
};

} // namespace

TEST_F(DocReader, ByFileNameWithTheMainFileNameSetDuringTheRead) {
  const std::string path = WriteDocumentFile(dir, "part.m3d", EntryName(4), "Вал");
  TestReader reader(path.c_str(), docTypeAny, true);
  // ReadDocument passes ownership to the caller, hence the unique_ptr; the reader then holds no
  // document, and the two do not delete the same object.
  std::unique_ptr<VertalDocument> doc(reader.ReadDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(reader.GetDocument(), nullptr); // handed out
  auto* part = static_cast<TestDocument*>(doc.get());
  EXPECT_EQ(part->GetDocType(), docTypePart);
  EXPECT_EQ(part->title, "Вал");
  EXPECT_EQ(part->GetFileName(), path);
  EXPECT_EQ(part->mainDuringRead, path);
  // The stored "lib/parts.l3d" is joined to the directory of the file being read, not to /before,
  // which was the main file's directory until the read began.
  EXPECT_EQ(part->reference.GetName(), dir.File("lib/parts.l3d")); // relative to the document
  EXPECT_EQ(OpSmartFileName::GetMainFileName(), "/before/main.a3d");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DocReader, ByCatalogOpenedByTheCaller) {
  const std::string path = WriteDocumentFile(dir, "assembly.a3d", EntryName(6));
  Catalog catalog(path.c_str(), catalogRead);
  {
    // The reader takes its file name from the catalog it is given. The inner block destroys the
    // reader before the catalog is examined, which shows that its destructor leaves the caller's
    // catalog open.
    TestReader reader(true, catalog, docTypeAny, true);
    EXPECT_EQ(reader.GetFileName(), path);
    std::unique_ptr<VertalDocument> doc(reader.ReadDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocType(), docTypeAssembly);
    EXPECT_EQ(static_cast<TestDocument*>(doc.get())->mainDuringRead, path);
  }
  EXPECT_FALSE(catalog.IsError()); // still open, the caller's
  EXPECT_NE(catalog.Flags() & catalogCanRead, 0u);

  // A catalog in memory has no file name: the main file name stays as it was.
  Catalog memory(EntryName(4));
  WriteContent(memory, "in memory", "lib/parts.l3d");
  TestReader reader(true, memory, docTypePart, false);
  std::unique_ptr<VertalDocument> doc(reader.ReadDocument());
  ASSERT_NE(doc, nullptr);
  auto* part = static_cast<TestDocument*>(doc.get());
  EXPECT_EQ(part->mainDuringRead, "/before/main.a3d");
  // With no file name of its own, the document's "lib/parts.l3d" is resolved against
  // /before/main.a3d, the name left from SetUp.
  EXPECT_EQ(part->reference.GetName(), "/before/lib/parts.l3d");
  EXPECT_EQ(part->GetFileName(), "");
}

TEST_F(DocReader, TypeFromTheCatalogsName) {
  // An empty list of created types means that the reader gave up before calling CreateAndRead; a
  // type in the list together with a failed read means that CreateAndRead itself refused it.
  struct Case {
    EntryName name;
    SysDocumentType asked;
    std::vector<SysDocumentType> created; // the CreateAndRead calls
    bool read;
  };
  // A number in the catalog's name gives the type and must agree with the type asked for, unless
  // that is docTypeAny. A text name or an empty one gives no type, so the type asked for is used:
  // "parts" asked as an assembly calls for 6, while "parts" with docTypeAny leaves nothing to
  // create.
  const Case cases[] = {
      {EntryName(4), docTypeAny, {4}, true},
      {EntryName(4), docTypePart, {4}, true},
      {EntryName(6), docTypePart, {}, false}, // another type than asked for
      {EntryName("parts"), docTypeAssembly, {6}, true},
      {EntryName("parts"), docTypeAny, {}, false},
      {EntryName(), docTypePart, {4}, true},
      {EntryName(5), docTypeAny, {5}, false}, // this reader makes no parts lists
      {EntryName(0), docTypeAny, {}, false},
  };
  for (const Case& c : cases) {
    Catalog catalog(c.name);
    WriteContent(catalog, "t", "");
    TestReader reader(true, catalog, c.asked, false);
    std::unique_ptr<VertalDocument> doc(reader.ReadDocument());
    EXPECT_EQ(doc != nullptr, c.read) << c.name.Number() << " " << c.name.Text() << " " << c.asked;
    EXPECT_EQ(reader.asked, c.created) << c.name.Number() << " " << c.name.Text() << " " << c.asked;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DocReader, FromTheCurrentDirectoryOfALibrary) {
  Catalog library(EntryName("Fragments"));
  WriteContent(library, "root", "");
  // Moves the current directory down to the bolt, so the next WriteContent puts entries 7 and 8
  // there and leaves those of the root alone.
  ASSERT_NE(library.SetCatalogPointer("Крепёж|Болт", true), nullptr);
  WriteContent(library, "bolt", "");
  {
    // With false as the first argument the reader starts from the catalog's current directory,
    // here the bolt. The type has to be asked for, because the names in this library are texts.
    TestReader fragment(false, library, docTypePart, true);
    std::unique_ptr<VertalDocument> doc(fragment.ReadDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(static_cast<TestDocument*>(doc.get())->title, "bolt");
  }
  // With true the reader goes by the root, although the current directory was moved to the bolt
  // above.
  TestReader whole(true, library, docTypePart, true);
  std::unique_ptr<VertalDocument> doc(whole.ReadDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(static_cast<TestDocument*>(doc.get())->title, "root");
}

TEST_F(DocReader, FailuresReportedWhenAsked) {
  const std::string missing = dir.File("missing.m3d");
  const std::string foreign = dir.File("foreign.m3d");
  // One hundred equal bytes make a file that exists but is no catalog, so the failure is one of
  // format and not of reading.
  ASSERT_TRUE(catalog_check::WriteBytes(foreign, std::vector<uint8_t>(100, 0x5A)));
  const std::string empty = WriteDocumentFile(dir, "empty.m3d", EntryName(4));
  {
    // Creating the catalog anew over the written file drops its entries. The file still opens and
    // its name gives a part, but TestDocument finds no entry 7 and its Read returns false.
    Catalog emptied(empty.c_str(), catalogNewReadWrite, EntryName(4)); // no entries at all
  }
  struct Case {
    std::string path;
    int32_t message;
  };
  const Case cases[] = {
      {missing, fileErrorRead},
      {foreign, fileErrorFormat},
      {empty, fileErrorRead}, // a document whose own reading fails
  };
  for (const Case& c : cases) {
    for (bool report : {false, true}) {
      TheMessageBoxRecorder().Clear();
      TestReader reader(c.path.c_str(), docTypeAny, report);
      EXPECT_EQ(reader.ReadDocument(), nullptr) << c.path;
      // The main file name must be back after a failed read too, whether or not the failure is
      // reported.
      EXPECT_EQ(OpSmartFileName::GetMainFileName(), "/before/main.a3d");
      if (!report) {
        EXPECT_TRUE(Boxes().empty()) << c.path;
        continue;
      }
      ASSERT_EQ(Boxes().size(), 1u) << c.path;
      // The expected text is produced by the message function itself, so the test does not depend
      // on its wording. That call records a box in the same recorder, which is why the recorder is
      // cleared before and after it and a second reader repeats the failure for the comparison.
      TheMessageBoxRecorder().Clear();
      FileErrorStrMessage(c.message, c.path.c_str());
      const std::string expected = TheMessageBoxRecorder().Boxes().at(0).text;
      TheMessageBoxRecorder().Clear();
      TestReader again(c.path.c_str(), docTypeAny, true);
      EXPECT_EQ(again.ReadDocument(), nullptr);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].text, expected) << c.path;
    }
  }
}

TEST_F(DocReader, ADocumentNotHandedOutIsDeletedWithTheReader) {
  Catalog catalog(EntryName(4));
  WriteContent(catalog, "t", "");
  {
    TestReader reader(true, catalog, docTypeAny, false);
    // Read leaves the document with the reader, whereas ReadDocument hands it out. The reader's
    // destructor must then delete it, which the count after the block confirms.
    ASSERT_TRUE(reader.Read());
    EXPECT_NE(reader.GetDocument(), nullptr);
    EXPECT_EQ(TestDocument::live, 1);
  }
  EXPECT_EQ(TestDocument::live, 0);
}
