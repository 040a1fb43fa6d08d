/*
 * Runs the Io file functions on real files in a temporary directory and checks both the returned
 * code and what is left on disk. Failing calls matter as much as successful ones: they must leave
 * targets, contents and times as they were and return the code that fits the system error. The
 * small helpers look at the disk through plain POSIX calls, so that a result is not checked with
 * the functions under test. Null paths are expected to give fileInvalid.
 */
#include "odmagate/provider/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "odmagate/provider/file_error.h"
#include "odmagate/tests/provider/temp_directory.h"

using odmagate_test::InDirectory;
using odmagate_test::ReadWhole;
using odmagate_test::TempDirectory;

namespace {

// access() follows symbolic links, so a link to nothing counts as missing.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool IsDirectoryOnDisk(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a directory, "." and ".." left out.
int EntryCount(const std::string& directory) {
  // A directory that cannot be opened also gives 0, the same as an empty one.
  int n = 0;
  if (DIR* d = opendir(directory.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    closedir(d);
  }
  return n;
}

// Sets the access time as well as the write time. A failed ASSERT leaves only this helper; the
// calling test goes on.
void SetWriteTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

TEST(FileOperations, FileInfoGivesSizeAndWriteTime) {
  const TempDirectory dir;
  const std::string path = dir.Write("info.txt", "twelve bytes");
  SetWriteTime(path, 1234567890);
  IoFileInfo info{99, {1, 1}};
  EXPECT_EQ(IoGetFileInfo(path.c_str(), &info), fileOk);
  EXPECT_EQ(info.size, 12u);
  EXPECT_EQ(info.writeTime.tv_sec, 1234567890);
  EXPECT_EQ(info.writeTime.tv_nsec, 0);
  // The odd starting values show that a failed call does not write to the structure.
  IoFileInfo untouched{99, {1, 1}};
  EXPECT_EQ(IoGetFileInfo((dir / "none").c_str(), &untouched), fileNotFound);
  EXPECT_EQ(untouched.size, 99u);
  EXPECT_EQ(IoGetFileInfo(path.c_str(), nullptr), fileInvalid);
}

// A plain file gives fileNotFound, but the same path with a slash at its end gives fileInvalid,
// the code for ENOTDIR.
TEST(FileOperations, DirectoryTestTellsDirectoriesFromFiles) {
  const TempDirectory dir;
  const std::string file = dir.Write("plain.txt", "x");
  struct Case {
    std::string path;
    int32_t code;
  };
  const Case cases[] = {
      {dir.Path(), fileOk},
      {dir.Path() + "/", fileOk},
      {"/", fileOk},
      {file, fileNotFound},
      {dir / "missing", fileNotFound},
      {dir / "missing/", fileNotFound}, // a missing directory is not taken to exist
      {file + "/", fileInvalid},
  };
  for (const Case& c : cases) EXPECT_EQ(IoIsDirectory(c.path.c_str()), c.code) << c.path;
  EXPECT_EQ(IoIsDirectory(nullptr), fileInvalid);
}

TEST(FileOperations, CopyKeepsContentModeAndWriteTime) {
  const TempDirectory dir;
  const std::string content(200000, 'c');
  const std::string from = dir.Write("from.bin", content);
  ASSERT_EQ(chmod(from.c_str(), 0640), 0);
  SetWriteTime(from, 1111111111);
  const std::string to = dir / "to.bin";
  EXPECT_EQ(IoCopyFile(from.c_str(), to.c_str(), true), fileOk);
  EXPECT_TRUE(ReadWhole(to) == content);
  struct stat st;
  ASSERT_EQ(stat(to.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions. 0640 differs from the 0644 that a
  // new file commonly gets, so a copy that ignored the mode would show.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1111111111);

  dir.Write("other.bin", "other");
  // With true as the last argument an existing target is refused and keeps its content; with false
  // it is replaced.
  EXPECT_EQ(IoCopyFile((dir / "other.bin").c_str(), to.c_str(), true), fileSystemError);
  EXPECT_TRUE(ReadWhole(to) == content);
  EXPECT_EQ(IoCopyFile((dir / "other.bin").c_str(), to.c_str(), false), fileOk);
  EXPECT_EQ(ReadWhole(to), "other");

  // Opening the target for writing with truncation would empty the source here, so the content is
  // checked again afterwards.
  EXPECT_EQ(IoCopyFile(from.c_str(), from.c_str(), false), fileShared); // onto itself
  EXPECT_TRUE(ReadWhole(from) == content);
  EXPECT_EQ(IoCopyFile((dir / "none").c_str(), to.c_str(), false), fileNotFound);
  // A directory cannot be copied as a file, and the refusal must come without leaving an empty
  // target behind.
  EXPECT_EQ(IoCopyFile(dir.Path().c_str(), (dir / "d").c_str(), false), fileAccessDenied);
  EXPECT_FALSE(Exists(dir / "d"));
  EXPECT_EQ(IoCopyFile(from.c_str(), (dir / "no/such/dir").c_str(), false), fileNotFound);
  EXPECT_EQ(IoCopyFile(nullptr, to.c_str(), false), fileInvalid);
}

// Moving refuses an existing target, unlike POSIX rename(), which would replace the file without a
// word. Directories can be moved, but IoDeleteFile does not delete them.
TEST(FileOperations, DeleteAndMove) {
  const TempDirectory dir;
  const std::string a = dir.Write("a.txt", "a");
  const std::string b = dir.Write("b.txt", "b");
  EXPECT_EQ(IoMoveFile(a.c_str(), b.c_str()), fileSystemError); // never replaces
  EXPECT_EQ(ReadWhole(b), "b");
  EXPECT_EQ(IoMoveFile(a.c_str(), (dir / "c.txt").c_str()), fileOk);
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(ReadWhole(dir / "c.txt"), "a");
  EXPECT_EQ(IoMoveFile(a.c_str(), (dir / "d.txt").c_str()), fileNotFound);

  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  EXPECT_EQ(IoMoveFile((dir / "sub").c_str(), (dir / "moved").c_str()), fileOk);
  EXPECT_TRUE(IsDirectoryOnDisk(dir / "moved"));

  EXPECT_EQ(IoDeleteFile((dir / "c.txt").c_str()), fileOk);
  EXPECT_FALSE(Exists(dir / "c.txt"));
  EXPECT_EQ(IoDeleteFile((dir / "c.txt").c_str()), fileNotFound);
  EXPECT_EQ(IoDeleteFile((dir / "moved").c_str()), fileAccessDenied);
  EXPECT_TRUE(IsDirectoryOnDisk(dir / "moved"));
  EXPECT_EQ(IoDeleteFile(nullptr), fileInvalid);
  EXPECT_EQ(IoMoveFile(b.c_str(), nullptr), fileInvalid);
}

TEST(FileOperations, CreateDirectoriesMakesEveryMissingLevel) {
  const TempDirectory dir;
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  // Blanks around the path are dropped, so the directory is made without them in its name.
  EXPECT_EQ(IoCreateDirectories(("  " + (dir / "a/b/c") + " ").c_str()), fileOk);
  EXPECT_TRUE(IsDirectoryOnDisk(dir / "a/b/c"));
  EXPECT_EQ(IoCreateDirectories((dir / "a/b/c/").c_str()), fileOk); // exists already
  EXPECT_EQ(IoCreateDirectories((dir / "a/x//y/").c_str()), fileOk);
  EXPECT_TRUE(IsDirectoryOnDisk(dir / "a/x/y"));
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  // The levels must be made without moving the process to another directory, or relative paths
  // elsewhere would change their meaning.
  EXPECT_STREQ(before, after);

  const std::string file = dir.Write("file", "x");
  // A file in the middle of the path gives fileInvalid, while a file as the last level gives
  // fileSystemError. An existing directory there is a success.
  EXPECT_EQ(IoCreateDirectories((file + "/below/more").c_str()), fileInvalid);
  EXPECT_EQ(IoCreateDirectories(file.c_str()), fileSystemError);
  EXPECT_EQ(IoCreateDirectories("   "), fileInvalid);
  EXPECT_EQ(IoCreateDirectories(nullptr), fileInvalid);

  // The relative paths below are resolved against the current directory, so it has to be this one.
  const InDirectory in(dir.Path());
  ASSERT_TRUE(in.Ok());
  EXPECT_EQ(IoCreateDirectories("rel/one"), fileOk);
  EXPECT_TRUE(IsDirectoryOnDisk(dir / "rel/one"));
  EXPECT_EQ(IoCreateDirectories("single"), fileOk);
  EXPECT_TRUE(IsDirectoryOnDisk(dir / "single"));
}

TEST(FileOperations, RemoveDirectoryTakesEmptyOnesOnly) {
  const TempDirectory dir;
  ASSERT_EQ(mkdir((dir / "full").c_str(), 0700), 0);
  dir.Write("full/x", "x");
  EXPECT_EQ(IoRemoveDirectory((dir / "full").c_str()), fileSystemError);
  ASSERT_EQ(mkdir((dir / "empty").c_str(), 0700), 0);
  EXPECT_EQ(IoRemoveDirectory((dir / "empty").c_str()), fileOk);
  EXPECT_FALSE(Exists(dir / "empty"));
  EXPECT_EQ(IoRemoveDirectory((dir / "empty").c_str()), fileNotFound);
  EXPECT_EQ(IoRemoveDirectory(nullptr), fileInvalid);
}

TEST(FileOperations, CurrentDirectoryGoesBothWays) {
  const TempDirectory dir;
  char old[4096];
  // Fatal on failure: without the old directory the test could not go back at its end.
  ASSERT_EQ(IoGetCurrentDirectory(old, sizeof old), fileOk);
  EXPECT_EQ(IoSetCurrentDirectory(dir.Path().c_str()), fileOk);
  char now[4096];
  EXPECT_EQ(IoGetCurrentDirectory(now, sizeof now), fileOk);
  EXPECT_EQ(now, dir.Path());
  // Filled beforehand, so that the empty string below proves the function clears a buffer that is
  // too short.
  char small[4] = "xyz";
  EXPECT_EQ(IoGetCurrentDirectory(small, sizeof small), fileNoMemory);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(IoGetCurrentDirectory(nullptr, 10), fileNoBuffer);
  EXPECT_EQ(IoSetCurrentDirectory((dir / "none").c_str()), fileNotFound);
  EXPECT_EQ(IoSetCurrentDirectory(nullptr), fileInvalid);
  // The current directory belongs to the whole process; later tests would otherwise start in a
  // temporary one.
  EXPECT_EQ(IoSetCurrentDirectory(old), fileOk);
}

TEST(FileOperations, WritabilityTestRefusesReadOnlyFiles) {
  const TempDirectory dir;
  const std::string writable = dir.Write("rw.txt", "x");
  const std::string readOnly = dir.Write("ro.txt", "x");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  EXPECT_EQ(IoTestWritable(writable.c_str(), false), fileOk);
  EXPECT_EQ(IoTestWritable(readOnly.c_str(), false), fileAccessDenied);
  EXPECT_EQ(IoTestWritable(readOnly.c_str(), true), fileAccessDenied);
  EXPECT_EQ(IoTestWritable((dir / "new.txt").c_str(), false), fileOk); // may be created
  EXPECT_EQ(IoTestWritable(writable.c_str(), true), fileOk);
  // Still the two files written above: the call with false did not leave new.txt behind either.
  EXPECT_EQ(EntryCount(dir.Path()), 2); // the temporary file is gone again
  EXPECT_EQ(IoTestWritable((dir / "no/such.txt").c_str(), true), fileNotFound);
  EXPECT_EQ(IoTestWritable(nullptr, false), fileInvalid);
}

TEST(FileOperations, WritabilityTestTakesAFreeTemporaryName) {
  const TempDirectory dir;
  // Every name of the coming seconds is taken but one: the test must go on to it.
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Ticks are milliseconds within the minute, starting at the current second: at second 12 this is
  // 12000.
  const uint32_t start = static_cast<uint32_t>(now.tv_sec % 60) * 1000;
  for (uint32_t tick = start; tick < start + 3000; ++tick) {
    char name[32];
    // The name is the second and the millisecond in hex without padding: tick 12345 gives c and
    // 159, so "c159.tmp". The remainder by 60000 carries a start at second 59 over to second 0.
    snprintf(name, sizeof name, "%x%x.tmp", tick % 60000 / 1000, tick % 1000);
    dir.Write(name, "taken");
  }
  const int before = EntryCount(dir.Path());
  EXPECT_EQ(IoTestWritable((dir / "file.txt").c_str(), true), fileOk);
  // An unchanged count shows that the test file was removed and that none of the taken names was
  // deleted.
  EXPECT_EQ(EntryCount(dir.Path()), before);
}

TEST(FileOperations, TouchTestLeavesTheFileAsItWas) {
  const TempDirectory dir;
  const std::string file = dir.Write("touch.txt", "content");
  // An old time, so that any write or read that left its mark would show in the checks of both
  // times below.
  SetWriteTime(file, 1000000000);
  EXPECT_EQ(IoTouchTest(file.c_str()), fileOk);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 7);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000000);

  const std::string fresh = dir / "fresh.txt";
  EXPECT_EQ(IoTouchTest(fresh.c_str()), fileOk);
  EXPECT_FALSE(Exists(fresh)); // created by the test, deleted again
  EXPECT_EQ(IoTouchTest(dir.Path().c_str()), fileAccessDenied);
  EXPECT_EQ(IoTouchTest((dir / "no/such.txt").c_str()), fileNotFound);
  EXPECT_EQ(IoTouchTest(nullptr), fileInvalid);
}
