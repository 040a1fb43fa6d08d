/*
 * Covers reading whole documents, the names they answer to and their bounding box. Test parts are
 * written to temporary files or built as catalogs in memory, then read back through
 * CREATEREADER3D, the registry-aware GetOrReadD3Document or the library reader. The main file name
 * and the registry are shared by the process, so tests restore the name and delete the documents
 * they receive.
 */
#include "vw3scene/model/document.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/vw3doc/document/smart_file_name.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/scene/part_document.h"
#include "vw3scene/model/document_registration.h"
#include "vw3scene/model/part.h"
#include "vw3topo/topology/solid.h"

namespace {

// The box is built once on first use and kept until the process ends, so the contents made from it
// may refer to it without owning it.
MbSolid& Box() {
  static MbSolid* box = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 4, 5, 6, testkit::BrepForm::Bare);
  return *box;
}

// A stream object that notes the main file name while it is read, standing where the face shell
// belongs (so that the document fails to read).
std::string seenMainFile;
class MainFileProbe : public TapeBase {
public:
  MainFileProbe() = default;
  explicit MainFileProbe(TapeInit) {}
  // Reading consumes nothing from the stream and just stores the main file name of that moment,
  // which the test can't observe from outside the read.
  static void Read(reader&, MainFileProbe*) { seenMainFile = OpSmartFileName::GetMainFileName(); }
  static void Write(writer&, const MainFileProbe*) {}
};
TAPE_REGISTER(MainFileProbe);

// A file of the tests' own, removed afterwards.
class TempFile {
public:
  explicit TempFile(const char* name) : path_(std::string(::testing::TempDir()) + name) {}
  // Removal in the destructor also happens when a failed ASSERT leaves the test early.
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// Returns an owned document, or an empty pointer when the reader gives none. The catalog is
// borrowed and stays with the caller.
std::unique_ptr<D3Document> Read(Catalog& catalog) {
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, catalog));
  return std::unique_ptr<D3Document>(static_cast<D3Document*>(reader->ReadDocument()));
}

} // namespace

TEST(CREATEREADER3D, FullFlagGivesAReaderOfTheWholeDocument) {
  std::unique_ptr<Catalog> catalog =
      testkit::MakeCatalog(testkit::MakePartImage(testkit::PartContent(Box())));
  std::unique_ptr<VertalDocReader> full(CREATEREADER3D(true, *catalog));
  EXPECT_NE(dynamic_cast<D3DocumentReader*>(full.get()), nullptr);
  std::unique_ptr<D3Document> document(static_cast<D3Document*>(full->ReadDocument()));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetDocType(), docTypePart);
}

// A part's entries named as an assembly (type 6) hold no directory 170 and give no document; other
// types give none either (assemblies themselves are read in assembly_test.cpp).
TEST(CREATEREADER3D, CatalogsOfOtherTypesGiveNoDocument) {
  for (int type : {6, 1, 5}) {
    testkit::PartDocumentContent content = testkit::PartContent(Box());
    content.catalogName = EntryName(type);
    std::unique_ptr<Catalog> catalog = testkit::MakeCatalog(testkit::MakePartImage(content));
    EXPECT_EQ(Read(*catalog), nullptr) << type;
  }
}

TEST(D3DocumentReader, MainFileNameIsTheDocumentsWhileItReadsAndRestoredAfterwards) {
  TempFile good("scene_main_good.d3d"), bad("scene_main_bad.d3d");
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(Box())), good.Path()));
  MainFileProbe probe;
  testkit::PartDocumentContent content = testkit::PartContent(Box());
  content.shell = &probe;
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakePartImage(content), bad.Path()));

  // A host's name is put in place first, so that restoring it can be told apart from merely
  // clearing it.
  OpSmartFileName::SetMainFileName("/somewhere/host.cdw");
  {
    Catalog catalog(good.Path().c_str(), catalogRead);
    std::unique_ptr<D3Document> document = Read(catalog);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetFileName(), good.Path());
  }
  EXPECT_EQ(OpSmartFileName::GetMainFileName(), "/somewhere/host.cdw");
  // Cleared so that the name found below can come from the failing read alone.
  seenMainFile.clear();
  {
    Catalog catalog(bad.Path().c_str(), catalogRead);
    // The read breaks off at the probe, after the main file name was switched, so the name must be
    // restored on the failure path too.
    EXPECT_EQ(Read(catalog), nullptr);
  }
  EXPECT_EQ(seenMainFile, bad.Path());
  EXPECT_EQ(OpSmartFileName::GetMainFileName(), "/somewhere/host.cdw");
  OpSmartFileName::SetMainFileName(nullptr);
}

TEST(D3Document, NameIsTheFileOrTheLibraryFragment) {
  D3Part part;
  const MdFileOrLibFragmentName file("/data/parts/bolt.m3d");
  const MdFileOrLibFragmentName fragment("/data/lib.l3d", "Bolts|M6");
  EXPECT_FALSE(part.IsYourName(file)); // no file name yet
  // An empty name must not match a part that has no name yet, although both are empty.
  EXPECT_FALSE(part.IsYourName(MdFileOrLibFragmentName()));
  part.ChangeFileName("/data/parts/bolt.m3d");
  EXPECT_TRUE(part.IsYourName(file));
  EXPECT_FALSE(part.IsYourName(MdFileOrLibFragmentName("/data/parts/nut.m3d")));
  // A fragment is compared with the source name and a file with the file name, so having one
  // doesn't make the part answer to the other.
  EXPECT_FALSE(part.IsYourName(fragment)); // no source name
  part.SetSourceName(fragment);
  ASSERT_NE(part.GetSourceName(), nullptr);
  const MdFileOrLibFragmentName* kept = part.GetSourceName();
  EXPECT_TRUE(part.IsYourName(fragment));
  EXPECT_FALSE(part.IsYourName(MdFileOrLibFragmentName("/data/lib.l3d", "Bolts|M8")));
  part.SetSourceName(MdFileOrLibFragmentName("/data/lib.l3d", "Bolts|M8"));
  // The second call overwrites the existing object, so pointers obtained from GetSourceName stay
  // valid but show the new fragment.
  EXPECT_EQ(part.GetSourceName(), kept); // assigned in place
  EXPECT_EQ(part.GetSourceName()->GetFragment(), "Bolts|M8");
  EXPECT_FALSE(part.IsYourName(fragment));
}

TEST(D3Document, GabaritIsThePrintersBoxOrTheEmptyBox) {
  D3Part part;
  const MbCube& empty = part.GetDocumentGabarit();
  EXPECT_TRUE(empty.IsEmpty());
  // The empty box has its limits reversed, with the minimum at 1e300 and the maximum at -1e300, so
  // it can't be confused with a box of zero size at the origin.
  EXPECT_EQ(empty.pmin.x, 1e300);
  EXPECT_EQ(empty.pmax.z, -1e300);
  D3Part other;
  EXPECT_EQ(&other.GetDocumentGabarit(), &empty); // one box for the process
  const MbCube box(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3));
  part.SetPrinterBox(&box);
  // The part keeps the pointer and makes no copy, so the box must live until it is replaced. Null
  // brings back the shared empty box.
  EXPECT_EQ(&part.GetDocumentGabarit(), &box);
  part.SetPrinterBox(nullptr);
  EXPECT_EQ(&part.GetDocumentGabarit(), &empty);
}

TEST(GetOrReadD3Document, TakesTheRegisteredDocumentOrReadsTheFile) {
  TempFile file("scene_get_or_read.d3d");
  ASSERT_TRUE(testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(Box())), file.Path()));
  const GrReadControlData control;
  // The document is listed on construction with count 0, which is enough for the next call to find
  // it by name and return the same object. No user was registered, so deleting it is left to the
  // test.
  D3Document* first = GetOrReadD3Document(file.Path().c_str(), docTypeAny, nullptr, control);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetFileName(), file.Path());
  EXPECT_EQ(GetOrReadD3Document(file.Path().c_str(), docTypeAny, nullptr, control), first);
  // A forced read goes to the file even though a document of that name is listed, giving two
  // separate objects that both have to be deleted.
  D3Document* again = ForceRereadD3Document(file.Path().c_str(), docTypePart, nullptr, control);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, first);
  delete again;
  delete first;
  EXPECT_EQ(GetOrReadD3Document((file.Path() + ".missing").c_str(), docTypeAny, nullptr, control), nullptr);
  {
    Catalog catalog(file.Path().c_str(), catalogRead);
    std::unique_ptr<D3Document> byCatalog(GetOrReadD3Document(catalog, docTypePart));
    EXPECT_NE(byCatalog, nullptr);
  }
  {
    Catalog catalog(file.Path().c_str(), catalogRead);
    EXPECT_EQ(GetOrReadD3Document(catalog, docTypeAssembly), nullptr); // a part is no assembly
  }
}

TEST(ReadD3DocumentFromLibrary, ReadsAFragmentAndTakesItsName) {
  testkit::CatalogImage image = testkit::MakePartImage(testkit::PartContent(Box()));
  image.libraryDirectory = "Bolts";
  std::unique_ptr<Catalog> library = testkit::MakeCatalog(image);
  // The library has to be positioned on the fragment before the read.
  ASSERT_NE(library->SetCatalogPointer("Bolts"), nullptr);
  const MdFileOrLibFragmentName name("/data/lib.l3d", "Bolts");
  MdDocumentOwnerNames owners;
  // One owner is in the chain beforehand, so a count of 1 after the read means that the fragment's
  // own name was taken off again and the caller's was left alone.
  owners.Add("/data/assembly.a3d", nullptr);
  std::unique_ptr<D3Document> document(ReadD3DocumentFromLibrary(*library, docTypePart, &owners, &name));
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->IsYourName(name));
  EXPECT_EQ(owners.Count(), 1u); // the fragment was in the chain only while it was read
  IfComponent* top = document->GetTopComponent();
  ASSERT_NE(top, nullptr);
  SArray<MbLump> lumps;
  top->GetLumps(lumps, false);
  EXPECT_EQ(lumps.Count(), 1u);
  // The component came with a reference; it is given back while the document still exists.
  top->Release();
}

// Hosts find the factory by its plain name.
TEST(CREATEREADER3D, IsExportedUnderItsPlainName) {
  using Factory = VertalDocReader* (*)(bool, Catalog&);
  // dlsym looks for the exact string among the symbols visible in the process, so a mangled C++
  // name would not be found. The lookup checks no types either: a host must cast to this very
  // signature, and changing the factory's parameters would break hosts without an error at link
  // time.
  void* symbol = dlsym(RTLD_DEFAULT, "CREATEREADER3D");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(reinterpret_cast<Factory>(symbol), &CREATEREADER3D);
}
