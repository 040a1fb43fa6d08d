/*
 * Tells windows when files they registered have changed, by comparing each file's stat data with
 * what was last seen. Nothing runs by itself: changes are found only when Check is called, and the
 * notices are sent from inside that call. Registrations and the stop count live in one shared
 * object. Stops nest, and the last restart takes the present state of the files as the new
 * starting point.
 */
#include "platform/vrtsys/dialogs/file_observer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/winui/window/window.h"

namespace {

// An absent file keeps the zero defaults, so a file that appears or disappears compares as
// changed.
struct FileState {
  bool exists = false;
  uint64_t size = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  uint64_t inode = 0;
  uint64_t device = 0;

  // Inode and device reveal a file replaced by another of equal size and time; nanoseconds
  // separate writes within the same second.
  bool operator==(const FileState& o) const {
    return exists == o.exists && size == o.size && seconds == o.seconds && nanoseconds == o.nanoseconds &&
           inode == o.inode && device == o.device;
  }
  bool operator!=(const FileState& o) const { return !(*this == o); }
};

// One window and one file; a file watched by two windows has two entries, each with its own last
// seen state.
struct Registration {
  HWND window = nullptr;
  std::string file;
  FileState seen;
};

struct Observer {
  std::vector<Registration> registrations;
  int32_t stops = 0;
};

Observer& TheObserver() {
  static Observer observer;
  return observer;
}

FileState StateOf(const std::string& file) {
  FileState state;
  struct stat st;
  // Any failure of stat counts as absence, not just a missing file.
  if (::stat(file.c_str(), &st) != 0) return state;
  state.exists = true;
  state.size = static_cast<uint64_t>(st.st_size);
  state.seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  state.nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  state.inode = static_cast<uint64_t>(st.st_ino);
  state.device = static_cast<uint64_t>(st.st_dev);
  return state;
}

void FillPath(SyFileNotice& notice, const std::string& path) {
  // One byte is kept for the terminator. path[n] is the first byte left out, so if it continues a
  // character, that character is dropped whole: cutting "abя" at 3 backs up to 2.
  size_t n = std::min(path.size(), SyFileNotice::pathSize - 1);
  // Never cut inside a character: back up over continuation bytes.
  if (n < path.size())
    while (n > 0 && (static_cast<unsigned char>(path[n]) & 0xC0) == 0x80) --n;
  std::memcpy(notice.path, path.data(), n);
  notice.path[n] = '\0';
}

} // namespace

bool SyFileObserver::Register(HWND window, const std::vector<std::string>& files) {
  if (!IsWindow(window)) return false;
  std::vector<Registration>& regs = TheObserver().registrations;
  for (const std::string& file : files) {
    // A pair already registered keeps its old state, so registering again does not hide a change
    // that is still to be reported. Repeats within the same list are caught too, as regs grows
    // during the loop.
    const bool known = std::any_of(regs.begin(), regs.end(), [&](const Registration& r) {
      return r.window == window && r.file == file;
    });
    // The state is taken now, so only later changes are reported.
    if (!known && !file.empty()) regs.push_back(Registration{window, file, StateOf(file)});
  }
  return true;
}

// A null file removes all entries of the window; the middle argument is not used.
void SyFileObserver::Unregister(HWND window, uint32_t, const char* file) {
  std::vector<Registration>& regs = TheObserver().registrations;
  regs.erase(
      std::remove_if(regs.begin(), regs.end(),
                     [&](const Registration& r) { return r.window == window && (!file || r.file == file); }),
      regs.end());
}

void SyFileObserver::StopObserve() { ++TheObserver().stops; }

void SyFileObserver::RestartObserve() {
  Observer& observer = TheObserver();
  // A restart without a stop is ignored, which keeps the count from going below zero.
  if (observer.stops == 0) return;
  // Two stops need two restarts before observing resumes.
  if (--observer.stops > 0) return;
  // Changes made while observing was stopped are taken as seen and never reported.
  for (Registration& r : observer.registrations) r.seen = StateOf(r.file);
}

bool SyFileObserver::IsObserving() { return TheObserver().stops == 0; }

int32_t SyFileObserver::Check() {
  Observer& observer = TheObserver();
  if (observer.stops > 0) return 0;
  std::vector<Registration>& regs = observer.registrations;
  // Entries of destroyed windows go first, so their files are not examined.
  regs.erase(
      std::remove_if(regs.begin(), regs.end(), [](const Registration& r) { return !IsWindow(r.window); }),
      regs.end());
  // The windows told may register, unregister or stop observing while they are told: collect the
  // changes first, then report each one that is still registered.
  std::vector<std::pair<HWND, std::string>> changes;
  for (Registration& r : regs) {
    const FileState now = StateOf(r.file);
    if (now == r.seen) continue;
    // Updated before any message is sent, so a Check called from a handler does not report the
    // same change again.
    r.seen = now;
    changes.emplace_back(r.window, r.file);
  }
  int32_t reported = 0;
  for (const auto& [window, file] : changes) {
    // Tested for each change, because an earlier receiver may have destroyed this window or
    // stopped observing.
    if (!IsWindow(window) || TheObserver().stops > 0) continue;
    // Searched afresh by value, since a handler may have changed the vector and made iterators
    // into it invalid.
    const bool still =
        std::any_of(regs.begin(), regs.end(), [&, w = window, f = &file](const Registration& r) {
          return r.window == w && r.file == *f;
        });
    if (!still) continue;
    // The notice lives only for the duration of the send; a receiver that needs the path later
    // must copy it.
    SyFileNotice notice;
    FillPath(notice, file);
    ::SendMessage(window, WM_SYFILECHANGED, 0, reinterpret_cast<LPARAM>(&notice));
    ++reported;
  }
  return reported;
}

std::vector<std::string> SyFileObserver::Files(HWND window) {
  std::vector<std::string> files;
  for (const Registration& r : TheObserver().registrations)
    if (r.window == window) files.push_back(r.file);
  return files;
}

// Also forgets outstanding stops, so observing is on afterwards without matching restarts.
void SyFileObserver::Reset() {
  TheObserver().registrations.clear();
  TheObserver().stops = 0;
}
