// Unique temporary files: made in the user's own directory with the right modes, released,
// refused in a directory that is not the user's, and deleted at unload.
#include "platform/vrtsys/files/unique_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/vrtsys/tests/scratch_dir.h"

using vrtsys_test::ScratchDir;

namespace {

// Sets TMPDIR for one test and puts the earlier value back.
class UniqueFiles : public testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    // A null result means unset, which differs from set but empty, so TearDown needs this flag
    // besides the text.
    hadOld_ = old != nullptr;
    // Copied into a string before setenv runs, because setenv may invalidate the pointer that
    // getenv returned.
    if (hadOld_) old_ = old;
    ::setenv("TMPDIR", base_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_)
      ::setenv("TMPDIR", old_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  // The expected place is TMPDIR, then "vertal-" and the effective user id, so user 1000 gets
  // "<base>/vertal-1000".
  std::string OwnDirectory() const { return base_.Path() + "/vertal-" + std::to_string(::geteuid()); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list, the same as an empty directory.
    if (DIR* d = ::opendir(OwnDirectory().c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    return names;
  }
  static mode_t Mode(const std::string& path) {
    struct stat st;
    // lstat describes a link itself, not its target. Zero means the path is missing, since an
    // existing file has type bits in its mode.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  }

  ScratchDir base_;
  bool hadOld_ = false;
  std::string old_;
};

} // namespace

TEST_F(UniqueFiles, MadeEmptyWithTheirModesInTheUsersDirectory) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    // The flag alternates, so ten names are made with each value and both must meet the same
    // checks.
    const std::string name = GetUniqueSystemFileName(i % 2 == 0);
    ASSERT_FALSE(name.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind(OwnDirectory() + "/", 0), 0u) << name;
    const mode_t mode = Mode(name);
    EXPECT_TRUE(S_ISREG(mode)) << name;
    EXPECT_EQ(mode & 07777, 0600u) << name;
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    names.insert(name);
  }
  // The set drops duplicates, so 20 entries mean that no name came twice.
  EXPECT_EQ(names.size(), 20u);
  const mode_t dir = Mode(OwnDirectory());
  EXPECT_TRUE(S_ISDIR(dir));
  EXPECT_EQ(dir & 07777, 0700u);
  for (const std::string& name : names) {
    EXPECT_TRUE(ReleaseUniqueFileName(name));
    EXPECT_EQ(Mode(name), 0u) << name; // deleted
    // A name is given up by its first release; releasing it again fails.
    EXPECT_FALSE(ReleaseUniqueFileName(name));
  }
  EXPECT_TRUE(Files().empty());
}

TEST_F(UniqueFiles, ModesHoldWhateverTheUmask) {
  // This mask takes the owner's write bit and all bits of the others: 0600 would become 0400 and
  // 0700 would become 0500. The modes therefore hold only if they do not depend on the mask.
  const mode_t old = ::umask(0277);
  const std::string name = GetUniqueSystemFileName(true);
  ::umask(old);
  // The mask is already restored here, because a failed ASSERT leaves the test at once and would
  // pass the mask on to later tests.
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(Mode(name) & 07777, 0600u);
  EXPECT_EQ(Mode(OwnDirectory()) & 07777, 0700u);
  EXPECT_TRUE(ReleaseUniqueFileName(name));
}

TEST_F(UniqueFiles, OnlyItsOwnNamesAreReleased) {
  const std::string foreign = base_.File("foreign.tmp");
  {
    std::FILE* f = std::fopen(foreign.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // The file exists and lies under TMPDIR, but was not handed out by GetUniqueSystemFileName, so
  // it must survive the call.
  EXPECT_FALSE(ReleaseUniqueFileName(foreign));
  EXPECT_NE(Mode(foreign), 0u);
  EXPECT_FALSE(ReleaseUniqueFileName(""));
}

TEST_F(UniqueFiles, ADirectoryNotTheUsersOwnIsRefused) {
  // A link in its place, to a directory anybody could have made.
  ASSERT_EQ(::mkdir(base_.File("elsewhere").c_str(), 0777), 0);
  ASSERT_EQ(::symlink(base_.File("elsewhere").c_str(), OwnDirectory().c_str()), 0);
  EXPECT_EQ(GetUniqueSystemFileName(true), "");
  // Removes the link alone and frees the name for the next case.
  ASSERT_EQ(::unlink(OwnDirectory().c_str()), 0);
  // A file in its place.
  {
    std::FILE* f = std::fopen(OwnDirectory().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  EXPECT_EQ(GetUniqueSystemFileName(true), "");
  ASSERT_EQ(::unlink(OwnDirectory().c_str()), 0);
  // The user's own directory, opened to others, is closed again.
  ASSERT_EQ(::mkdir(OwnDirectory().c_str(), 0700), 0);
  // A separate chmod is needed because the mode given to mkdir is cut by the umask.
  ASSERT_EQ(::chmod(OwnDirectory().c_str(), 0777), 0);
  const std::string name = GetUniqueSystemFileName(true);
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(Mode(OwnDirectory()) & 07777, 0700u);
  EXPECT_TRUE(ReleaseUniqueFileName(name));
}

TEST_F(UniqueFiles, ATmpdirThatIsNotAbsoluteMeansTmp) {
  ::setenv("TMPDIR", "relative/dir", 1);
  const std::string name = GetUniqueSystemFileName(true);
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.rfind("/tmp/vertal-" + std::to_string(::geteuid()) + "/", 0), 0u) << name;
  // This file lies outside the scratch directory, whose cleanup would not reach it.
  EXPECT_TRUE(ReleaseUniqueFileName(name));
}

TEST_F(UniqueFiles, NamesStillHeldAreDeletedAtUnload) {
  // A process that takes two names and ends normally: its libraries unload and take the files.
  EXPECT_EXIT(
      {
        const bool made = !GetUniqueSystemFileName(true).empty() && !GetUniqueSystemFileName(false).empty();
        std::exit(made && Files().size() == 2 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(Files().empty());
}
