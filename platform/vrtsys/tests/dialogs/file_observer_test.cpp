// The file observer: one report per change (rewrite, rename over, touch), nothing while stopped,
// after Unregister or after the window went.
#include "platform/vrtsys/dialogs/file_observer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/vrtsys/tests/scratch_dir.h"
#include "platform/winui/classlib/window.h"

namespace {

// A window that keeps the notices it is sent.
class NoticeWindow : public TWindow {
public:
  NoticeWindow() : TWindow(nullptr, "observer") { Create(); }
  // The class's own table is searched first, so WM_SYFILECHANGED reaches EvChanged; a message the
  // table lacks goes on to TWindow::Find.
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || TWindow::Find(info); }
  LRESULT EvChanged(WPARAM, LPARAM lParam) {
    const auto* notice = reinterpret_cast<const SyFileNotice*>(lParam);
    // The kind is read as raw byte 1 of the notice, which pins its offset in memory as well as its
    // value. The path is copied into a string, so the record does not depend on the notice's
    // storage once the handler returns.
    const auto* bytes = reinterpret_cast<const uint8_t*>(lParam);
    kinds.push_back(bytes[1]);
    paths.emplace_back(notice->path);
    return 0;
  }
  std::vector<uint8_t> kinds;
  std::vector<std::string> paths;
  static const TResponseTableEntry table[];
};
const TResponseTableEntry NoticeWindow::table[] = {
    EvMessage<NoticeWindow, &NoticeWindow::EvChanged>(WM_SYFILECHANGED), {}};

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Sets the file's modification time to `seconds` since the epoch, its content untouched.
void Touch(const std::string& path, time_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = seconds;
  times[0].tv_nsec = 0;
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class FileObserverTest : public testing::Test {
protected:
  void SetUp() override {
    // The observer is driven through static calls, so its state outlives a test. Resetting it here
    // and in TearDown keeps one test's registrations out of the next.
    SyFileObserver::Reset();
    file = dir.File("types.qla");
    other = dir.File("other.qla");
    Write(file, "one");
    Write(other, "two");
    // A fixed time well in the past makes a later Write, stamped with the current clock, differ
    // even where the file system stores coarse times.
    Touch(file, 1000000000);
    Touch(other, 1000000000);
  }
  void TearDown() override { SyFileObserver::Reset(); }

  vrtsys_test::ScratchDir dir;
  std::string file;
  std::string other;
};

TEST_F(FileObserverTest, ReportsARewrittenFileOnce) {
  NoticeWindow window;
  ASSERT_TRUE(SyFileObserver::Register(window, {file, other}));
  // Zero straight after Register shows that registering records the files' present state; the
  // writes made in SetUp are not changes.
  EXPECT_EQ(SyFileObserver::Check(), 0);
  Write(file, "changed");
  // The result is the number of reports sent. The same call takes the new state as the baseline,
  // which is why the next one returns 0.
  EXPECT_EQ(SyFileObserver::Check(), 1);
  EXPECT_EQ(SyFileObserver::Check(), 0); // once
  ASSERT_EQ(window.paths.size(), 1u);
  EXPECT_EQ(window.paths[0], file);
  EXPECT_EQ(window.kinds[0], syFileChanged);
}

TEST_F(FileObserverTest, FindsEveryKindOfChange) {
  NoticeWindow window;
  ASSERT_TRUE(SyFileObserver::Register(window, {file}));
  // Replaced by rename: same size and time, a new inode.
  const std::string fresh = dir.File("fresh.qla");
  // The new file is made while the old one still exists, so the two cannot share an inode number.
  // With three bytes in both and the same time, the inode is the only thing left to tell them
  // apart.
  Write(fresh, "one");
  Touch(fresh, 1000000000);
  ASSERT_EQ(std::rename(fresh.c_str(), file.c_str()), 0);
  EXPECT_EQ(SyFileObserver::Check(), 1);
  // Only the time changed.
  Touch(file, 1000000500);
  EXPECT_EQ(SyFileObserver::Check(), 1);
  // Removed, then back.
  ASSERT_EQ(std::remove(file.c_str()), 0);
  // Disappearing counts as a change, and so does coming back, even with the earlier text.
  EXPECT_EQ(SyFileObserver::Check(), 1);
  Write(file, "one");
  EXPECT_EQ(SyFileObserver::Check(), 1);
  // One notice for each of the four checks: rename, new time, removal, return.
  EXPECT_EQ(window.paths.size(), 4u);
}

TEST_F(FileObserverTest, WritesWhileStoppedAreNotReported) {
  NoticeWindow window;
  ASSERT_TRUE(SyFileObserver::Register(window, {file}));
  // Stops nest: after two of them the first RestartObserve still leaves observing off, and only
  // the second turns it on.
  SyFileObserver::StopObserve();
  SyFileObserver::StopObserve(); // nested
  Write(file, "pasted");
  EXPECT_EQ(SyFileObserver::Check(), 0);
  SyFileObserver::RestartObserve();
  EXPECT_FALSE(SyFileObserver::IsObserving());
  EXPECT_EQ(SyFileObserver::Check(), 0);
  // Observing resumes from the files as they are now, so the "pasted" write is dropped for good
  // instead of being reported late.
  SyFileObserver::RestartObserve(); // the new baseline
  EXPECT_TRUE(SyFileObserver::IsObserving());
  EXPECT_EQ(SyFileObserver::Check(), 0);
  SyFileObserver::RestartObserve(); // without a stop: nothing
  EXPECT_TRUE(SyFileObserver::IsObserving());
  Write(file, "later, by someone else");
  EXPECT_EQ(SyFileObserver::Check(), 1);
  EXPECT_EQ(window.paths.size(), 1u);
}

TEST_F(FileObserverTest, NothingAfterUnregisterOrWithTheWindowGone) {
  NoticeWindow first;
  // On the heap, so that this window can be destroyed in the middle of the test while the first
  // one lives on.
  auto* second = new NoticeWindow;
  ASSERT_TRUE(SyFileObserver::Register(first, {file, other}));
  ASSERT_TRUE(SyFileObserver::Register(*second, {file}));
  ASSERT_TRUE(SyFileObserver::Register(first, {file})); // already there: kept once
  EXPECT_EQ(SyFileObserver::Files(first), (std::vector<std::string>{file, other}));
  // With a path only that file is dropped; with nullptr, as below, all of the window's files are.
  SyFileObserver::Unregister(first, 0, other.c_str());
  EXPECT_EQ(SyFileObserver::Files(first), (std::vector<std::string>{file}));
  SyFileObserver::Unregister(first, 0, nullptr);
  EXPECT_TRUE(SyFileObserver::Files(first).empty());
  // The handle is taken while the object is alive, since the conversion cannot be used after the
  // delete.
  const HWND gone = *second;
  delete second;
  Write(file, "changed");
  Write(other, "changed");
  // Both files changed, yet nobody is left to tell: the first window unregistered and the second
  // is destroyed.
  EXPECT_EQ(SyFileObserver::Check(), 0);
  EXPECT_TRUE(SyFileObserver::Files(gone).empty());
  EXPECT_TRUE(first.paths.empty());
  // A handle whose window is gone is refused at registration.
  EXPECT_FALSE(SyFileObserver::Register(gone, {file}));
}

TEST_F(FileObserverTest, NoticePathIsBoundedAndTerminated) {
  NoticeWindow window;
  // A long path of two-byte characters: cut to fit, never inside a character.
  std::string name;
  while (name.size() < 200) name += "ф";
  // Two bytes a character make the name exactly 200 bytes, and the 100-byte piece below holds 50
  // whole characters. The length is split over a directory and a file because one name is usually
  // limited to 255 bytes.
  const std::string sub = dir.File(name);
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  const std::string deep = sub + "/" + name.substr(0, 100) + ".qla";
  Write(deep, "x");
  ASSERT_TRUE(SyFileObserver::Register(window, {deep}));
  Write(deep, "xy");
  EXPECT_EQ(SyFileObserver::Check(), 1);
  ASSERT_EQ(window.paths.size(), 1u);
  const std::string& got = window.paths[0];
  // Strictly less, which leaves room for the terminating zero.
  EXPECT_LT(got.size(), SyFileNotice::pathSize);
  EXPECT_EQ(deep.compare(0, got.size(), got), 0);
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 for them. The
  // first byte left out must not be one of those, or the cut would have split a character.
  EXPECT_NE(static_cast<unsigned char>(deep[got.size()]) & 0xC0, 0x80u); // a character boundary
}

} // namespace
