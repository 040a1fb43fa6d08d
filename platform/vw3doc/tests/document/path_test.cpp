// Lexical path helpers: pieces of a path and its normal spelling.
#include "platform/vw3doc/document/detail/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// Table-driven checks of purely textual path handling; no row needs a file to exist. One test cuts
// each path into directory, last component and bare name and joins pieces again. The other
// normalises spellings against an explicit base, and only its end depends on the current
// directory.
TEST(Path, Pieces) {
  struct Case {
    const char* path;
    const char* directory;
    const char* last;
    const char* bare;
  };
  // Only the last dot of the last component starts an extension, so x.tar.gz gives x.tar. A dot
  // that opens the name or stands in the directory cuts nothing.
  const Case cases[] = {
      {"/a/b/c.qla", "/a/b", "c.qla", "c"},
      {"/c.qla", "/", "c.qla", "c"},
      {"c.qla", "", "c.qla", "c"},
      {"/a/b.old/c", "/a/b.old", "c", "c"},
      {"/a/.profile", "/a", ".profile", ".profile"},
      {"/a/x.tar.gz", "/a", "x.tar.gz", "x.tar"},
      {"/a/b/", "/a/b", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::DirectoryPart(c.path), c.directory) << c.path;
    EXPECT_EQ(detail::LastComponent(c.path), c.last) << c.path;
    EXPECT_EQ(detail::BareName(c.path), c.bare) << c.path;
  }
  EXPECT_EQ(detail::JoinPath("/a/b", "c"), "/a/b/c");
  EXPECT_EQ(detail::JoinPath("/a/b/", "c"), "/a/b/c");
  EXPECT_EQ(detail::JoinPath("/", "c"), "/c");
  EXPECT_EQ(detail::JoinPath("", "c"), "c");
}

TEST(Path, NormalSpelling) {
  struct Case {
    const char* path;
    const char* base;
    const char* normal;
  };
  // Surplus ".." steps stop at the root, and an empty path stays empty instead of becoming the
  // base.
  const Case cases[] = {
      {"/a/./b//c/", "", "/a/b/c"},   {"/a/b/../c", "", "/a/c"},        {"/../..", "", "/"}, {"/", "", "/"},
      {"x/../y", "/base", "/base/y"}, {"../y", "/base/dir", "/base/y"}, {"", "/base", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::NormalisedPath(c.path, c.base), c.normal) << c.path;
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(detail::NormalisedPath("f"), detail::NormalisedPath(std::string(cwd) + "/f"));
  // A relative base is itself taken from the current directory.
  EXPECT_EQ(detail::NormalisedPath("f", "rel"), detail::NormalisedPath(std::string(cwd) + "/rel/f"));
}
