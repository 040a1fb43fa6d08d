/*
 * Tests the library layer against the real dynamic loader, with a small test library whose path
 * comes from a macro. Loaded modules, the handle table and the current directory belong to the
 * whole process, so the tests free the references they take and put the directory back. Error
 * codes are read right after the call that set them, since the next call may replace them.
 */
#include "platform/dynload/library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string testLibrary = DYNLOAD_TEST_LIBRARY;

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A file in a fresh directory of its own, removed with it.
class TempFile {
public:
  explicit TempFile(const std::string& content) {
    char dir[] = "/tmp/dynload_testXXXXXX";
    dir_ = mkdtemp(dir) ? dir : "";
    path_ = dir_ + "/libnot_a_library.so";
    if (std::FILE* f = std::fopen(path_.c_str(), "wb")) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
  }
  // rmdir removes only an empty directory, so a test that puts something else there, such as a
  // symbolic link, has to unlink it before this runs.
  ~TempFile() {
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  const std::string& Path() const { return path_; }
  const std::string& Dir() const { return dir_; }

private:
  std::string dir_;
  std::string path_;
};

// Runs `body` with the current directory set to `dir`.
template <class Body>
void InDirectory(const std::string& dir, Body body) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  body();
  // The current directory is shared by the whole process, so it is restored for later tests. A
  // failed ASSERT inside a lambda body returns only from that lambda, so this line is still
  // reached.
  ASSERT_EQ(chdir(old), 0);
}

} // namespace

TEST(Library, LoadsByAbsolutePathAndUnloadsWithTheLastReference) {
  const std::string name = FileNameOf(testLibrary);
  // Holds only while nothing else in the process has the library loaded: the program must not link
  // it, and tests that load it must free it.
  ASSERT_FALSE(IsModuleLoaded(name));
  EXPECT_EQ(GetLoadedLibrary(testLibrary), nullptr);
  EXPECT_EQ(GetLastLoadError(), loadNotLoaded);
  EXPECT_FALSE(IsModuleLoaded(name)); // asking did not load it

  HMODULE lib = LoadLibrary(testLibrary);
  ASSERT_NE(lib, nullptr) << GetLastLoadErrorText();
  EXPECT_EQ(GetLastLoadError(), loadOk);
  EXPECT_EQ(GetLastLoadErrorText(), "");
  EXPECT_TRUE(IsModuleLoaded(name));
  EXPECT_EQ(GetLibraryPath(lib), testLibrary);

  auto answer = reinterpret_cast<int32_t (*)()>(GetProcAddress(lib, "dynload_test_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  // A second reference to the loaded library: the same handle, and the library stays until both go.
  HMODULE again = GetLoadedLibrary(testLibrary);
  EXPECT_EQ(again, lib);
  // Both references share one handle value: the count goes from 2 to 1 here and to 0 at the second
  // free, which is when the library leaves the process.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(IsModuleLoaded(name));
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_FALSE(IsModuleLoaded(name));
  EXPECT_EQ(GetLoadedLibrary(testLibrary), nullptr);
}

TEST(Library, ALoadedLibraryIsFoundUnderAnotherPathToTheSameFile) {
  TempFile dir("");
  const std::string link = dir.Dir() + "/libdynload_link.so";
  ASSERT_EQ(symlink(testLibrary.c_str(), link.c_str()), 0);
  EXPECT_EQ(GetLoadedLibrary(link), nullptr);
  HMODULE lib = LoadLibrary(testLibrary);
  ASSERT_NE(lib, nullptr);
  // The loader recognises an open library by its file as well as by its path, so the link gives
  // the handle already in use, with one more reference to free.
  HMODULE same = GetLoadedLibrary(link);
  EXPECT_EQ(same, lib);
  EXPECT_TRUE(FreeLibrary(same));
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(testLibrary)));
  unlink(link.c_str());
}

TEST(Library, BareAndRelativeNamesAreRefusedWithoutSearching) {
  const std::string name = FileNameOf(testLibrary);
  const std::string dir = testLibrary.substr(0, testLibrary.size() - name.size() - 1);
  // From the library's own directory, a relative name would find it; it must not.
  InDirectory(dir, [&] {
    for (const std::string& path : {name, "./" + name, std::string(""), std::string("libc.so.6")}) {
      // The C library is in the list because the loader could find it by its bare name; the path
      // check has to refuse it before dlopen is asked.
      EXPECT_EQ(LoadLibrary(path), nullptr) << path;
      EXPECT_EQ(GetLastLoadError(), loadRelativePath) << path;
      EXPECT_NE(GetLastLoadErrorText().find("absolute path"), std::string::npos);
      EXPECT_EQ(GetLoadedLibrary(path), nullptr) << path;
      EXPECT_EQ(GetLastLoadError(), loadRelativePath) << path;
    }
  });
  EXPECT_FALSE(IsModuleLoaded(name));
}

TEST(Library, FailuresGiveACodeAndAText) {
  EXPECT_EQ(LoadLibrary("/nonexistent/dir/libnothing.so"), nullptr);
  EXPECT_EQ(GetLastLoadError(), loadFileMissing);
  EXPECT_NE(GetLastLoadErrorText().find("/nonexistent/dir/libnothing.so"), std::string::npos);

  TempFile junk("this is not a shared object");
  EXPECT_EQ(LoadLibrary(junk.Path()), nullptr);
  EXPECT_EQ(GetLastLoadError(), loadNotLoadable);
  EXPECT_FALSE(GetLastLoadErrorText().empty());

  HMODULE lib = LoadLibrary(testLibrary);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(GetProcAddress(lib, "no_such_symbol_here"), nullptr);
  EXPECT_EQ(GetLastLoadError(), loadNoSymbol);
  EXPECT_FALSE(GetLastLoadErrorText().empty());
  EXPECT_EQ(GetProcAddress(lib, nullptr), nullptr);
  EXPECT_EQ(GetLastLoadError(), loadNoSymbol);
  EXPECT_TRUE(FreeLibrary(lib));

  // Handles not held: a freed one, a made-up one, null.
  for (HMODULE bad : {lib, reinterpret_cast<HMODULE>(0x1000), static_cast<HMODULE>(nullptr)}) {
    // Bad handles are only compared as keys of the table and never dereferenced, so a made-up
    // address such as 0x1000 can be passed here.
    EXPECT_FALSE(FreeLibrary(bad));
    EXPECT_EQ(GetLastLoadError(), loadBadHandle);
    EXPECT_EQ(GetProcAddress(bad, "dynload_test_answer"), nullptr);
    EXPECT_EQ(GetLastLoadError(), loadBadHandle);
    EXPECT_EQ(GetLibraryPath(bad), "");
    EXPECT_EQ(GetLibraryBase(bad), nullptr);
  }
}

TEST(Library, ModulesOfAddresses) {
  const std::string host = GetHostProgramPath();
  ASSERT_FALSE(host.empty());
  EXPECT_EQ(host[0], '/');
  EXPECT_EQ(access(host.c_str(), X_OK), 0);
  EXPECT_TRUE(IsModuleLoaded(FileNameOf(host)));
  EXPECT_TRUE(IsModuleLoaded(host));

  // Code of the test program, and of the loader library it links.
  static const int local = 0;
  EXPECT_EQ(GetModulePathOfAddress(&local), host);
  const std::string own = GetModulePathOfAddress(reinterpret_cast<const void*>(&GetHostProgramPath));
  // The loader opens a linked library by its versioned name.
  const std::string soname = DYNLOAD_SONAME;
  EXPECT_EQ(FileNameOf(own), soname);
  EXPECT_TRUE(IsModuleLoaded(soname));
  EXPECT_FALSE(IsModuleLoaded(soname.substr(3))); // a whole file name, not any ending
  EXPECT_FALSE(IsModuleLoaded(""));

  HMODULE lib = LoadLibrary(testLibrary);
  ASSERT_NE(lib, nullptr);
  auto address = reinterpret_cast<const void* (*)()>(GetProcAddress(lib, "dynload_test_address"));
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(GetModulePathOfAddress(address()), testLibrary);
  ASSERT_NE(GetLibraryBase(lib), nullptr);
  // A data address here and a function address in the next check are different places in one
  // library, yet both must give the base found through the handle.
  EXPECT_EQ(GetModuleBaseOfAddress(address()), GetLibraryBase(lib));
  EXPECT_EQ(GetModuleBaseOfAddress(reinterpret_cast<const void*>(address)), GetLibraryBase(lib));
  EXPECT_NE(GetModuleBaseOfAddress(&local), GetLibraryBase(lib));
  EXPECT_TRUE(FreeLibrary(lib));

  EXPECT_EQ(GetModulePathOfAddress(nullptr), "");
  EXPECT_EQ(GetModuleBaseOfAddress(nullptr), nullptr);
  int onTheStack = 0;
  // The stack belongs to no loaded module, so the lookup fails and the path is empty.
  EXPECT_EQ(GetModulePathOfAddress(&onTheStack), "");
}
