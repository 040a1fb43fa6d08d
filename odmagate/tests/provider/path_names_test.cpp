/*
 * Runs the path functions on fixed tables of text and compares what they write into the caller's
 * buffer. Three small helpers hide the buffer and expect success, so the tables hold only input
 * and expected text. Refusals, short buffers and overlapping arguments are called directly,
 * because there the return code is the point. The two tests that use a temporary directory depend
 * on the disk or the current directory; the other cases are decided by the text alone.
 */
#include "odmagate/provider/path_names.h"

#include <gtest/gtest.h>

#include <string>

#include "odmagate/provider/file_error.h"
#include "odmagate/tests/provider/temp_directory.h"

using odmagate_test::InDirectory;
using odmagate_test::TempDirectory;

namespace {

using PieceFunction = int32_t (*)(const char*, char*, int32_t);

// A path, a base directory and what the two give.
struct TwoPaths {
  // The target when a table feeds Relative, the relative path when it feeds Absolute.
  const char* path;
  const char* base;
  const char* result;
};

// Runs one of the functions that share the path, buffer, size signature. The return type copies
// the text into a std::string before the local buffer goes, and it makes EXPECT_EQ compare
// characters instead of pointers.
std::string Piece(PieceFunction f, const char* path) {
  char buffer[256];
  EXPECT_EQ(f(path, buffer, sizeof buffer), fileOk) << path;
  return buffer;
}

std::string Relative(const char* target, const char* base) {
  char buffer[256];
  EXPECT_EQ(IoRelativePath(target, base, buffer, sizeof buffer), fileOk) << target << " from " << base;
  return buffer;
}

// Takes the path first and the base second, as Relative does, so one TwoPaths table layout serves
// both.
std::string Absolute(const char* path, const char* base) {
  char buffer[256];
  EXPECT_EQ(IoAbsolutePath(path, base, buffer, sizeof buffer), fileOk) << path << " on " << base;
  return buffer;
}

} // namespace

// The pieces fit together without loss: directory plus file name gives the path again, and base
// name plus extension gives the file name. That is why the directory keeps its trailing slash and
// the extension its dot.
TEST(PathNames, SplitsAPathIntoItsPieces) {
  struct Case {
    const char* path;
    const char* directory;
    const char* root;
    const char* fileName;
    const char* baseName;
    const char* extension;
  };
  // The last dot of the file name starts the extension, so "c.tar.gz" splits into "c.tar" and
  // ".gz". A dot that opens the name does not count, ".." has no extension, and a dot in a
  // directory such as "dir.d" is ignored.
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b/", "/", "c.txt", "c", ".txt"},
      {"/a/b/c.tar.gz", "/a/b/", "/", "c.tar.gz", "c.tar", ".gz"},
      {"c.txt", "", "", "c.txt", "c", ".txt"},
      {"/c", "/", "/", "c", "c", ""},
      {"a/b/", "a/b/", "", "", "", ""},
      {"/home/.profile", "/home/", "/", ".profile", ".profile", ""},
      {"/home/.profile.bak", "/home/", "/", ".profile.bak", ".profile", ".bak"},
      {"dir.d/name", "dir.d/", "", "name", "name", ""},
      {"x/..", "x/", "", "..", "..", ""},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Piece(IoDirectoryOf, c.path), c.directory) << c.path;
    EXPECT_EQ(Piece(IoRootOf, c.path), c.root) << c.path;
    EXPECT_EQ(Piece(IoFileNameOf, c.path), c.fileName) << c.path;
    EXPECT_EQ(Piece(IoBaseNameOf, c.path), c.baseName) << c.path;
    EXPECT_EQ(Piece(IoExtensionOf, c.path), c.extension) << c.path;
  }
}

TEST(PathNames, EveryFunctionRefusesMissingArgumentsAndShortBuffers) {
  const PieceFunction pieces[] = {IoFullPath,   IoDirectoryOf, IoRootOf,        IoFileNameOf,
                                  IoBaseNameOf, IoExtensionOf, IoUniversalName, IoLongPathName};
  for (PieceFunction f : pieces) {
    // Starts non-empty, so the empty string expected below must have been written by one of the
    // calls.
    char buffer[8] = "x";
    EXPECT_EQ(f(nullptr, buffer, sizeof buffer), fileInvalid);
    EXPECT_EQ(f("/a", nullptr, 8), fileInvalid);
    // Each piece of this path is non-empty, down to the root "/", which needs two bytes. A path
    // without an extension would let IoExtensionOf succeed here, since an empty result fits in one
    // byte.
    EXPECT_EQ(f("/abcdefgh/ijklmnop.txt", buffer, 1), fileNoMemory); // not even the root and its NUL
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(lastFileError, fileNoMemory);
  }
  char buffer[8];
  // The functions with two paths or a macro refuse a null in these places too; an empty string is
  // a different matter and is accepted by several of them.
  EXPECT_EQ(IoRelativePath(nullptr, "/a", buffer, 8), fileInvalid);
  EXPECT_EQ(IoRelativePath("/a", nullptr, buffer, 8), fileInvalid);
  EXPECT_EQ(IoAbsolutePath("a", nullptr, buffer, 8), fileInvalid);
  EXPECT_EQ(IoPrefixToMacro("/a", nullptr, "M", buffer, 8), fileInvalid);
  EXPECT_EQ(IoMacroToPath("<M>", "M", nullptr, buffer, 8), fileInvalid);
  EXPECT_EQ(IoSameShortName("a", nullptr, nullptr), fileInvalid);
  EXPECT_EQ(IoExists(nullptr), fileInvalid);
  // A result and its NUL fit exactly.
  EXPECT_EQ(IoFileNameOf("/d/abcdefg", buffer, 8), fileOk);
  EXPECT_STREQ(buffer, "abcdefg");
  // Eight characters and the NUL need nine bytes, one more than the buffer has. The text is
  // refused, not cut.
  EXPECT_EQ(IoFileNameOf("/d/abcdefgh", buffer, 8), fileNoMemory);
}

TEST(PathNames, TheBufferMayHoldTheArgument) {
  char buffer[64] = "/a/b/c.txt";
  // Source and result share one array: the name starts at offset 5 and moves to offset 0.
  EXPECT_EQ(IoFileNameOf(buffer, buffer, sizeof buffer), fileOk);
  EXPECT_STREQ(buffer, "c.txt");
  // The result begins with the base, so "c.txt" has to be read before "/x/y/" is written over it.
  EXPECT_EQ(IoAbsolutePath(buffer, "/x/y", buffer, sizeof buffer), fileOk);
  EXPECT_STREQ(buffer, "/x/y/c.txt");
}

TEST(PathNames, FullPathResolvesAgainstTheCurrentDirectory) {
  const TempDirectory dir;
  // Declared after the directory, so it is destroyed first, while the directory still exists.
  const InDirectory in(dir.Path());
  ASSERT_TRUE(in.Ok());
  EXPECT_EQ(Piece(IoFullPath, "x.txt"), dir / "x.txt"); // need not exist
  // Resolved as text: "." drops out, ".." cancels "a" although no such directory was made, and the
  // double slash becomes one.
  EXPECT_EQ(Piece(IoFullPath, "./a/../b//c"), dir / "b/c");
  // A trailing slash survives the normalising.
  EXPECT_EQ(Piece(IoFullPath, "/u/./v/../w/"), "/u/w/");
  EXPECT_EQ(Piece(IoFullPath, "/../.."), "/");
  char buffer[16];
  // An empty path is refused here, while IoUniversalName and IoAbsolutePath take one.
  EXPECT_EQ(IoFullPath("", buffer, sizeof buffer), fileInvalid);
}

TEST(PathNames, ExistsLooksAtTheDisk) {
  const TempDirectory dir;
  const std::string file = dir.Write("here.txt", "x");
  EXPECT_EQ(IoExists(file.c_str()), fileOk);
  EXPECT_EQ(IoExists(dir.Path().c_str()), fileOk);
  EXPECT_EQ(IoExists((dir / "gone.txt").c_str()), fileNotFound);
  EXPECT_EQ(IoExists((file + "/below").c_str()), fileInvalid); // a file where a directory should be
}

// The base counts as a directory. Whole components shared from the start are dropped, each one
// left in the base becomes "..", and the rest of the target follows. For "/a/b/c/f.txt" from
// "/a/b/x/y" the shared part is "/a/b", x and y give "../..", and "c/f.txt" is added.
TEST(PathNames, RelativePathClimbsOutOfTheBase) {
  const TwoPaths cases[] = {
      {"/a/b/c/f.txt", "/a/b", "c/f.txt"},
      {"/a/b/c/f.txt", "/a/b/", "c/f.txt"},
      {"/a/b/c/f.txt", "/a/b/x/y", "../../c/f.txt"},
      {"/a/f.txt", "/a/b/c", "../../f.txt"},
      {"/f.txt", "/a/b", "../../f.txt"},
      {"/a/b", "/a/b", "."},
      {"/a/./b/../c.txt", "/a/x/..", "c.txt"}, // both normalised first
      {"p/q.txt", "p/r", "../q.txt"},
      {"p/q.txt", "/p", "p/q.txt"}, // another root: the target as it stands
      {"/p/q.txt", "p", "/p/q.txt"},
      {"x.txt", "../up", "x.txt"}, // no way back out of a leading ".."
  };
  for (const TwoPaths& c : cases) EXPECT_EQ(Relative(c.path, c.base), c.result) << c.path << " " << c.base;
}

TEST(PathNames, AbsolutePathIsTheInverseOfRelativePath) {
  // Each ".." takes one component off the base: "../../f.txt" on "/a/b/c" loses c and b and gives
  // "/a/f.txt". When the base is used up, a relative one leaves no slash, so "../x" on "p" is "x".
  const TwoPaths cases[] = {
      {"c/f.txt", "/a/b", "/a/b/c/f.txt"},
      {"../../f.txt", "/a/b/c", "/a/f.txt"},
      {"../../../../f.txt", "/a/b", "/f.txt"}, // never above the root
      {"/x/../y.txt", "/a/b", "/y.txt"},       // taken from the base's root
      {".", "/a/b/", "/a/b"},
      {"", "/a/b", "/a/b"},
      {"../x", "p", "x"},
  };
  for (const TwoPaths& c : cases) EXPECT_EQ(Absolute(c.path, c.base), c.result) << c.path << " " << c.base;

  // The targets are absolute and already normalised; only then can the round trip give back the
  // same text. "/q/r/s" from "/a/b" becomes "../../q/r/s" and resolves to "/q/r/s" again.
  const char* targets[] = {"/a/b/c/f.txt", "/a/f.txt", "/f.txt", "/a/b/g", "/q/r/s"};
  const char* bases[] = {"/a/b", "/a/b/x/y", "/", "/q", "/a/b/c/d/e"};
  for (const char* target : targets)
    for (const char* base : bases) {
      const std::string relative = Relative(target, base);
      EXPECT_EQ(Absolute(relative.c_str(), base), target) << target << " from " << base;
    }
}

TEST(PathNames, UniversalAndLongNamesAreThePathsThemselves) {
  // Case stays, a relative path is not made absolute, and the empty path is accepted.
  for (const char* path : {"/srv/share/doc.txt", "relative/x", "", "/MiXeD/Case"}) {
    EXPECT_EQ(Piece(IoUniversalName, path), path);
    EXPECT_EQ(Piece(IoLongPathName, path), path);
  }
}

TEST(PathNames, MacrosStandForLeadingDirectories) {
  // Both tables use this layout, although the two functions take directory and macro in opposite
  // order.
  struct Case {
    const char* path;
    const char* directory;
    const char* macro;
    const char* result;
  };
  // A trailing slash on the directory makes no difference, and the slash after the replaced part
  // stays in the result. An empty directory matches nothing.
  const Case toMacro[] = {
      {"/opt/cad/lib/x.so", "/opt/cad", "CAD", "<CAD>/lib/x.so"},
      {"/opt/cad/lib/x.so", "/opt/cad/", "CAD", "<CAD>/lib/x.so"},
      {"/opt/cad", "/opt/cad", "CAD", "<CAD>"},
      {"/opt/cadmium/x", "/opt/cad", "CAD", "/opt/cadmium/x"}, // not at a component boundary
      {"/usr/x", "/opt/cad", "CAD", "/usr/x"},
      {"/x", "/", "ROOT", "<ROOT>/x"},
      {"x", "", "E", "x"},
  };
  for (const Case& c : toMacro) {
    char buffer[64];
    EXPECT_EQ(IoPrefixToMacro(c.path, c.directory, c.macro, buffer, sizeof buffer), fileOk);
    EXPECT_STREQ(buffer, c.result) << c.path;
  }
  // One slash stands between directory and rest, whether the text after the macro brings it, the
  // directory does, or neither. An unknown or unclosed macro leaves the path unchanged.
  const Case toPath[] = {
      {"<CAD>/lib/x.so", "/opt/cad", "CAD", "/opt/cad/lib/x.so"},
      {"<cad>lib/x.so", "/opt/cad/", "CAD", "/opt/cad/lib/x.so"}, // the macro in any case
      {"<CAD>", "/opt/cad", "CAD", "/opt/cad"},
      {"<CADX>/y", "/opt/cad", "CAD", "<CADX>/y"},
      {"/plain/path", "/opt/cad", "CAD", "/plain/path"},
      {"<CAD", "/opt/cad", "CAD", "<CAD"},
  };
  for (const Case& c : toPath) {
    char buffer[64];
    EXPECT_EQ(IoMacroToPath(c.path, c.macro, c.directory, buffer, sizeof buffer), fileOk);
    EXPECT_STREQ(buffer, c.result) << c.path;
  }
  // The first call leaves "<CAD>/a/b.txt" in macro, which the second call reads; hence ASSERT and
  // not EXPECT.
  char macro[64], back[64];
  ASSERT_EQ(IoPrefixToMacro("/opt/cad/a/b.txt", "/opt/cad", "CAD", macro, sizeof macro), fileOk);
  ASSERT_EQ(IoMacroToPath(macro, "CAD", "/opt/cad", back, sizeof back), fileOk);
  EXPECT_STREQ(back, "/opt/cad/a/b.txt");
}

TEST(PathNames, ShortNameComparisonIgnoresCase) {
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"/Doc/File.TXT", "/doc/file.txt", true},
      {"/doc/file.txt", "/doc/file.txt", true},
      {"/doc/file.txt", "/doc/file.txt2", false},
      {"/doc/a", "/doc/b", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    // Starts as the wrong answer, so a call that reports success without writing the result fails
    // the next check.
    bool same = !c.same;
    EXPECT_EQ(IoSameShortName(c.first, c.second, &same), fileOk);
    EXPECT_EQ(same, c.same) << c.first << " " << c.second;
  }
}
