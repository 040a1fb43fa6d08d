// The document base: its containers, its information record, and the base reading and writing.
#include "platform/vw3doc/document/document.h"

#include <gtest/gtest.h>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/tests/catalog/catalog_check.h"

using catalog_check::TempDir;

namespace {

// Overrides nothing but the type, so the tests below exercise the base class's own behaviour.
class PlainDocument : public VertalDocument {
public:
  SysDocumentType GetDocType() const override { return docTypePartsList; }
};

// Containers that count their live objects.
class TypesBox : public AbstracAttrTypesContainer {
public:
  TypesBox() { ++live; }
  ~TypesBox() override { --live; }
  static int live;
};
int TypesBox::live = 0;

class ValuesBox : public AbstractDocAttrContainer {
public:
  ValuesBox() { ++live; }
  ~ValuesBox() override { --live; }
  static int live;
};
int ValuesBox::live = 0;

} // namespace

TEST(Document, OwnsItsContainersAndDeletesThoseReplaced) {
  {
    PlainDocument doc;
    EXPECT_EQ(doc.GetAttrTypesContainer(), nullptr);
    EXPECT_EQ(doc.GetDocAttrContainer(), nullptr);
    TypesBox* first = new TypesBox;
    doc.SetAttrTypesContainer(first);
    // Deleting the old container without comparing pointers would destroy the very object being
    // set; the count of one on the next line guards against that.
    doc.SetAttrTypesContainer(first); // the one it holds: kept
    EXPECT_EQ(TypesBox::live, 1);
    TypesBox* second = new TypesBox;
    doc.SetAttrTypesContainer(second);
    EXPECT_EQ(TypesBox::live, 1);
    EXPECT_EQ(doc.GetAttrTypesContainer(), second);
    doc.SetAttrTypesContainer(nullptr);
    EXPECT_EQ(TypesBox::live, 0);

    doc.SetDocAttrContainer(new ValuesBox);
    doc.SetDocAttrContainer(new ValuesBox);
    EXPECT_EQ(ValuesBox::live, 1);
    // Refilled after being cleared, so that the document holds one container of each sort when the
    // block ends and its destructor has both to delete.
    doc.SetAttrTypesContainer(new TypesBox);
  }
  EXPECT_EQ(TypesBox::live, 0);
  EXPECT_EQ(ValuesBox::live, 0);
}

TEST(Document, InformationAndNames) {
  PlainDocument doc;
  EXPECT_EQ(doc.GetFileName(), "");
  EXPECT_EQ(doc.GetChangeStamp(), 0u);
  doc.ChangeFileName("/p/spec.s2d");
  doc.SetChangeStamp(0xCAFE0001u);
  VertalDocInfo info;
  // The record gathers the name, the type from the virtual GetDocType and the change stamp; a
  // document that says nothing about pages reports one.
  doc.FillInformation(info);
  EXPECT_EQ(info.fileName, "/p/spec.s2d");
  EXPECT_EQ(info.docType, docTypePartsList);
  EXPECT_EQ(info.changeStamp, 0xCAFE0001u);
  EXPECT_EQ(info.pageCount, 1);
  // A null name is accepted and clears the stored one.
  doc.ChangeFileName(nullptr);
  EXPECT_EQ(doc.GetFileName(), "");
  SPArray<VrtDocExternalFileUse> list;
  doc.GetExternalFilesNames(list);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(Document, BaseReadAndWriteAskASoundCatalog) {
  PlainDocument doc;
  Catalog memory(EntryName(5));
  EXPECT_TRUE(doc.Read(memory));
  EXPECT_TRUE(doc.Write(memory));
  // The same catalog that passed a moment ago is refused once closed, for reading and for writing
  // alike.
  memory.Close();
  EXPECT_FALSE(doc.Read(memory));
  EXPECT_FALSE(doc.Write(memory));

  TempDir dir;
  const std::string path = dir.File("spec.s2d");
  {
    // The block creates the file and destroys the catalog, so the file is complete before it is
    // opened again for reading.
    Catalog made(path.c_str(), catalogNewReadWrite, EntryName(5));
    ASSERT_FALSE(made.IsError());
  }
  Catalog readOnly(path.c_str(), catalogRead);
  EXPECT_TRUE(doc.Read(readOnly));
  EXPECT_FALSE(doc.Write(readOnly));
  // The base Read looks at the stream's state as well as the open mode: this catalog was readable
  // two steps earlier, and the failed opening alone makes it refuse.
  FileEntry* missing = nullptr;
  EXPECT_FALSE(readOnly.Open(missing, entryRead)); // a failed opening leaves the stream in error
  EXPECT_FALSE(doc.Read(readOnly));

  // Constructing a catalog on a file that does not exist does not stop the test; the failure shows
  // when the document is asked to read from it.
  Catalog absent(dir.File("absent.s2d").c_str(), catalogRead);
  EXPECT_FALSE(doc.Read(absent));
}
