// File-name functions: existence, the writability test, path pieces, document types of files.
#include "platform/vrtsys/files/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/vrtsys/tests/scratch_dir.h"
#include "platform/vw3doc/catalog/catalog.h"

using vrtsys_test::ScratchDir;

namespace {

// The temporary stream closes at once, leaving a one-byte file.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

} // namespace

TEST(FileNames, IsFileExist) {
  ScratchDir dir;
  Touch(dir.File("a.qla"));
  // Links are followed: one that leads to a file counts as existing, one whose target is gone does
  // not.
  ASSERT_EQ(::symlink(dir.File("a.qla").c_str(), dir.File("link.qla").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("gone.qla").c_str(), dir.File("dangling.qla").c_str()), 0);
  EXPECT_TRUE(IsFileExist(dir.File("a.qla").c_str()));
  EXPECT_TRUE(IsFileExist(dir.File("link.qla").c_str()));
  EXPECT_FALSE(IsFileExist(dir.File("dangling.qla").c_str()));
  EXPECT_FALSE(IsFileExist(dir.File("missing.qla").c_str()));
  EXPECT_FALSE(IsFileExist(dir.Path().c_str())); // a directory
  EXPECT_FALSE(IsFileExist(""));
  EXPECT_FALSE(IsFileExist(nullptr));
}

TEST(FileNames, WritableFiles) {
  ScratchDir dir;
  Touch(dir.File("a.qla"));
  struct Case {
    std::string path;
    bool mustExist;
    int32_t result;
  };
  // "new.qla" is tried first without mustExist and then with it; the second answer, iosMissing,
  // shows that the first call left no file behind. A missing parent directory is iosMissing even
  // when the file itself need not exist.
  const Case cases[] = {
      {dir.File("a.qla"), true, iosOk},
      {dir.File("a.qla"), false, iosOk},
      {dir.File("new.qla"), false, iosOk},
      {dir.File("new.qla"), true, iosMissing},
      {dir.File("no/such/new.qla"), false, iosMissing},
      {dir.Path(), true, iosDenied}, // a directory is no file to write
      {"", false, iosBadName},
  };
  for (const Case& c : cases) EXPECT_EQ(IOSCheckWritableFile(c.path, c.mustExist), c.result) << c.path;
  // Root passes permission bits, so the cases below would fail for it. The table above does not
  // depend on them and has already run.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ASSERT_EQ(::chmod(dir.File("a.qla").c_str(), 0444), 0);
  EXPECT_EQ(IOSCheckWritableFile(dir.File("a.qla"), true), iosDenied);
  ASSERT_EQ(::chmod(dir.File("a.qla").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0); // the file could be written, not replaced
  EXPECT_EQ(IOSCheckWritableFile(dir.File("a.qla"), true), iosDenied);
  // Write permission comes back so that the directory's contents can be removed again.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
}

TEST(FileNames, PathPieces) {
  struct Case {
    const char* path;
    int32_t result;
    const char* directory;
    const char* bare;
  };
  // Only a dot in the last piece starts an extension, so "b.d" stays whole, and a leading dot
  // belongs to the name, as in ".hidden". A bare name gives "." as its directory. A path ending in
  // a slash has no file name and is refused.
  const Case cases[] = {
      {"/a/b/c.qla", iosOk, "/a/b", "c"},
      {"/a/b/Типы атрибутов.qla", iosOk, "/a/b", "Типы атрибутов"},
      {"/c.qla", iosOk, "/", "c"},
      {"c.qla", iosOk, ".", "c"},
      {"/a/b.d/c", iosOk, "/a/b.d", "c"},
      {"/a/.hidden", iosOk, "/a", ".hidden"},
      {"/a/b/", iosBadName, "unchanged", "unchanged"},
      {"", iosBadName, "unchanged", "unchanged"},
  };
  for (const Case& c : cases) {
    // Both outputs start with a marker, which the refused paths must leave in place.
    std::string directory = "unchanged";
    std::string bare = "unchanged";
    EXPECT_EQ(IOSDirExtract(c.path, directory), c.result) << c.path;
    EXPECT_EQ(IOSPureFileExtract(c.path, bare), c.result) << c.path;
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(bare, c.bare) << c.path;
  }
}

TEST(FileNames, DocumentTypeFromTheCatalogsName) {
  ScratchDir dir;
  struct Case {
    const char* file;
    EntryName name;
    SysDocumentType type;
  };
  // The type comes from the name stored in the catalog, not from the file's extension. "types.qla"
  // is a valid catalog too, but its name belongs to no document type, so it gives docTypeAny.
  const Case cases[] = {
      {"drawing.d2d", EntryName(docTypeDrawing), docTypeDrawing},
      {"spec.s2d", EntryName(docTypePartsList), docTypePartsList},
      {"part.m3d", EntryName(docTypePart), docTypePart},
      {"types.qla", EntryName("types attributes library"), docTypeAny},
  };
  for (const Case& c : cases) {
    {
      // The inner scope destroys the catalog, and so lets go of the file, before GetDocType opens
      // it.
      Catalog made(dir.File(c.file).c_str(), catalogNewReadWrite, c.name);
      ASSERT_FALSE(made.IsError());
    }
    EXPECT_EQ(GetDocType(dir.File(c.file).c_str(), true), c.type) << c.file;
    EXPECT_EQ(GetDocType(dir.File(c.file).c_str(), false), c.type) << c.file;
  }
  Touch(dir.File("text.txt"));
  // A file that is no catalog, a missing file and a null name give the same docTypeAny as an
  // unrecognised catalog, so the result does not tell a failure from an unknown type.
  EXPECT_EQ(GetDocType(dir.File("text.txt").c_str(), true), docTypeAny);
  EXPECT_EQ(GetDocType(dir.File("missing.d2d").c_str(), true), docTypeAny);
  EXPECT_EQ(GetDocType(nullptr, true), docTypeAny);
}
