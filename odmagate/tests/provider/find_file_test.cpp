/*
 * Checks FindFileByLocations, which looks for a bare name in the places that a string of digits
 * lists, in that order, and takes a name with a slash as a path. The files sought are planted in
 * temporary directories and beside the host program, or belong to the system. Results depend on
 * the current directory and PATH, which belong to the whole process, so tests that rely on them
 * set them first through scoped objects.
 */
#include "odmagate/provider/find_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "odmagate/provider/file_error.h"
#include "odmagate/tests/provider/temp_directory.h"
#include "platform/dynload/library.h"

using odmagate_test::InDirectory;
using odmagate_test::TempDirectory;

namespace {

// Gives the path up to its last slash, without the slash: /a/b/prog becomes /a/b.
std::string HostDirectory() {
  const std::string host = GetHostProgramPath();
  return host.substr(0, host.rfind('/'));
}

// A name that no directory of the machine holds but the ones a test puts it in.
std::string UniqueName(const char* stem) {
  // The process id keeps test programs that run at the same time from using the same name.
  return std::string(stem) + "_" + std::to_string(getpid()) + ".dll";
}

// Sets PATH for its lifetime.
class PathVariable {
public:
  explicit PathVariable(const std::string& value) {
    const char* old = std::getenv("PATH");
    had_ = old != nullptr;
    // The value is copied before setenv runs, because setenv may invalidate the pointer that
    // getenv returned.
    if (had_) old_ = old;
    setenv("PATH", value.c_str(), 1);
  }
  ~PathVariable() {
    if (had_)
      setenv("PATH", old_.c_str(), 1);
    else
      unsetenv("PATH");
  }

private:
  // Tells an unset PATH from an empty one, so that the destructor removes the variable instead of
  // leaving it empty.
  bool had_;
  std::string old_;
};

struct Found {
  int32_t code;
  std::string path;
};

// The size must not exceed 4096, the length of the local buffer.
Found Find(const std::string& name, const char* codes, int32_t size = 4096) {
  char buffer[4096];
  const int32_t code = FindFileByLocations(name.c_str(), buffer, size, codes);
  return {code, buffer};
}

} // namespace

TEST(FindFileByLocations, FindsAFileOfTheHostDirectoryAtItsCode) {
  const TempDirectory elsewhere;
  const InDirectory in(elsewhere.Path()); // not the program's directory, which ctest runs in
  ASSERT_TRUE(in.Ok());
  const PathVariable path(elsewhere.Path());
  const std::string name = UniqueName("odmagate_find");
  const std::string hostFile = HostDirectory() + "/" + name;
  if (std::FILE* f = std::fopen(hostFile.c_str(), "wb")) std::fclose(f);
  ASSERT_EQ(access(hostFile.c_str(), F_OK), 0);

  // 5: current directory and PATH, 4: /usr/lib, 1: the host program's directory.
  EXPECT_EQ(Find(name, "54").code, fileNotFound);
  const Found third = Find(name, "541");
  EXPECT_EQ(third.code, fileOk);
  EXPECT_EQ(third.path, hostFile);
  // The search goes on past the misses at 5 and 4 and settles at 1, with 6 and 3 still to come.
  const Found all = Find(name, "54163");
  EXPECT_EQ(all.code, fileOk);
  EXPECT_EQ(all.path, hostFile);
  EXPECT_EQ(lastFileError, fileOk);
  std::remove(hostFile.c_str());
}

TEST(FindFileByLocations, SearchesTheCurrentDirectoryAndPath) {
  const TempDirectory current, onPath, other;
  const std::string name = UniqueName("odmagate_search");
  current.Write(name, "here");
  onPath.Write("only_on_path.dll", "there");
  const InDirectory in(current.Path());
  ASSERT_TRUE(in.Ok());
  // The two colons leave an empty entry in the middle, and the search must carry on past it to
  // reach onPath.
  const PathVariable path(other.Path() + "::" + onPath.Path());

  EXPECT_EQ(Find(name, "2").path, current / name);
  EXPECT_EQ(Find(name, "6").path, current / name); // the current directory comes first
  EXPECT_EQ(Find(name, "5").path, current / name);
  EXPECT_EQ(Find("only_on_path.dll", "2").code, fileNotFound);
  const Found onSearchPath = Find("only_on_path.dll", "6");
  EXPECT_EQ(onSearchPath.code, fileOk);
  EXPECT_EQ(onSearchPath.path, onPath / "only_on_path.dll");
  EXPECT_EQ(Find(name, "x9z2").path, current / name); // other characters are skipped
  EXPECT_EQ(Find(name, "").code, fileNotFound);
  EXPECT_EQ(Find(name, nullptr).code, fileNotFound);
}

TEST(FindFileByLocations, LooksInTheSystemDirectories) {
  ASSERT_EQ(access("/etc/passwd", F_OK), 0);
  ASSERT_EQ(access("/usr/lib/os-release", F_OK), 0);
  EXPECT_EQ(Find("passwd", "3").path, "/etc/passwd");
  EXPECT_EQ(Find("os-release", "4").path, "/usr/lib/os-release");
  // A file that exists in /etc is not found when only /usr/lib is listed.
  EXPECT_EQ(Find("passwd", "4").code, fileNotFound);
}

TEST(FindFileByLocations, TakesANameWithASlashAsAPath) {
  const TempDirectory dir;
  dir.Write("there.dic", "x");
  // The directory must exist, because the path below passes through sub/.. before it is reduced to
  // there.dic.
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);

  const Found existing = Find(dir / "sub/../there.dic", "123456");
  EXPECT_EQ(existing.code, fileOk);
  EXPECT_EQ(existing.path, dir / "there.dic");

  const Found missing = Find(dir / "missing.dic", "123456");
  // A missing path has a code of its own, while a bare name that is found nowhere gives
  // fileNotFound.
  EXPECT_EQ(missing.code, filePathMissing);
  EXPECT_EQ(missing.path, dir / "missing.dic"); // filled in all the same
  EXPECT_EQ(lastFileError, filePathMissing);

  const InDirectory in(dir.Path());
  ASSERT_TRUE(in.Ok());
  const Found relative = Find("./there.dic", "");
  EXPECT_EQ(relative.code, fileOk);
  EXPECT_EQ(relative.path, dir / "there.dic");
  EXPECT_EQ(Find("sub/", "").code, filePathMissing); // a directory is no file
}

TEST(FindFileByLocations, RefusesMissingArgumentsAndShortBuffers) {
  char buffer[16] = "untouched";
  EXPECT_EQ(FindFileByLocations(nullptr, buffer, sizeof buffer, "2"), fileInvalid);
  EXPECT_EQ(FindFileByLocations("", buffer, sizeof buffer, "2"), fileInvalid);
  EXPECT_EQ(FindFileByLocations("passwd", nullptr, 16, "3"), fileInvalid);
  EXPECT_EQ(lastFileError, fileInvalid);

  // The path has 11 characters and needs 12 bytes with its NUL, so 11 is one too few and the
  // buffer is emptied.
  EXPECT_EQ(FindFileByLocations("passwd", buffer, 11, "3"), fileNoMemory); // "/etc/passwd" and its NUL
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(FindFileByLocations("passwd", buffer, 12, "3"), fileOk);
  EXPECT_STREQ(buffer, "/etc/passwd");
  // The path needs 18 bytes. The short buffer is reported even though the file is missing as well.
  EXPECT_EQ(FindFileByLocations("/no/such/dir/file", buffer, 8, ""), fileNoMemory);
  EXPECT_STREQ(buffer, "");
}

TEST(FindFileByLocations, TakesTheNameFromTheResultBuffer) {
  char buffer[64] = "passwd";
  // Name and result share one buffer, so the name must be used up or copied before the result is
  // written.
  EXPECT_EQ(FindFileByLocations(buffer, buffer, sizeof buffer, "3"), fileOk);
  EXPECT_STREQ(buffer, "/etc/passwd");
}
