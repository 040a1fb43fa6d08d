/*
 * Runs a thread's work one item at a time: PumpMessages takes posted entries through
 * DispatchNextMessage and paints a window only when no entry is waiting. A posted message ends in
 * SendMessage, while a task is simply called. Entries and the quit request belong to the thread;
 * timers and modifiers are single process-wide values. The pump looks at neither quit requests nor
 * timers, so its caller has to use TakeQuitMessage and ElapseTimers for those.
 */
#include "platform/winui/window/message_queue.h"

#include <deque>
#include <utility>
#include <vector>

#include "platform/winui/window/window.h"

namespace {

struct Entry {
  MSG msg;
  std::function<void()> task; // set for a task, empty for a message
};

struct Queue {
  std::deque<Entry> entries;
  bool quit = false;
  int32_t exitCode = 0;
};

thread_local Queue queue;

struct Timer {
  HWND window;
  uintptr_t id;
  uint32_t elapse;
};

std::vector<Timer>& Timers() {
  static std::vector<Timer> timers;
  return timers;
}

uint32_t& Modifiers() {
  static uint32_t modifiers = modNone;
  return modifiers;
}

// Gives a window with something to repaint its WM_PAINT; false when none has.
bool PaintOne() {
  const HWND window = detail::NextWindowToPaint();
  if (!window) return false;
  SendMessage(window, WM_PAINT);
  ValidateRect(window, nullptr); // whatever the handler did, the window is painted now
  return true;
}

} // namespace

bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window)) return false;
  Entry e;
  e.msg = MSG{window, message, wParam, lParam};
  queue.entries.push_back(std::move(e));
  return true;
}

void PostThreadTask(std::function<void()> task) {
  if (!task) return;
  Entry e;
  e.task = std::move(task);
  queue.entries.push_back(std::move(e));
}

// The request is kept beside the entries, not among them, so entries already posted can still be
// dispatched after it.
void PostQuitMessage(int32_t exitCode) {
  queue.quit = true;
  queue.exitCode = exitCode;
}

bool IsQuitPosted(int32_t* exitCode) {
  // The code is written only while a quit waits; otherwise the caller's variable keeps its value.
  if (queue.quit && exitCode) *exitCode = queue.exitCode;
  return queue.quit;
}

bool TakeQuitMessage(int32_t* exitCode) {
  if (!queue.quit) return false;
  queue.quit = false;
  if (exitCode) *exitCode = queue.exitCode;
  return true;
}

size_t PostedCount() { return queue.entries.size(); }

bool DispatchNextMessage() {
  if (queue.entries.empty()) return false;
  // The entry leaves the queue before it runs, because its task or handler may post more or pump
  // the queue itself and must not meet this entry again.
  Entry e = std::move(queue.entries.front());
  queue.entries.pop_front();
  if (e.task) {
    e.task();
    return true;
  }
  if (!IsWindow(e.msg.hwnd)) return true; // destroyed since it was posted
  detail::WindowTarget* target = detail::GetWindowTarget(e.msg.hwnd);
  // True means the target consumed the message, so it is not sent to the window.
  if (target && target->PreProcessPosted(e.msg)) return true;
  SendMessage(e.msg.hwnd, e.msg.message, e.msg.wParam, e.msg.lParam);
  return true;
}

int32_t PumpMessages(int32_t limit) {
  int32_t handled = 0;
  while (handled < limit) {
    // PaintOne is tried only when the queue is empty. It validates the window it painted;
    // otherwise the same window would be found again until the limit.
    if (DispatchNextMessage() || PaintOne())
      ++handled;
    else
      break;
  }
  return handled;
}

int16_t GetKeyState(int32_t virtualKey) {
  const uint32_t m = Modifiers();
  const bool down = (virtualKey == static_cast<int32_t>(VK_SHIFT) && (m & modShift)) ||
                    (virtualKey == static_cast<int32_t>(VK_CONTROL) && (m & modCtrl)) ||
                    (virtualKey == static_cast<int32_t>(VK_MENU) && (m & modAlt)) ||
                    (virtualKey == static_cast<int32_t>(VK_SPACE) && (m & modSpace));
  // -0x8000 sets just the top one of the 16 bits, which makes the answer negative.
  return down ? static_cast<int16_t>(-0x8000) : 0;
}

uint32_t GetKeyModifiers() { return Modifiers(); }

uint32_t SetKeyModifiers(uint32_t modifiers) {
  const uint32_t previous = Modifiers();
  Modifiers() = modifiers;
  return previous;
}

uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t elapse) {
  // 0 is the failure answer, so it cannot also be an id.
  if (!IsWindow(window) || id == 0) return 0;
  for (Timer& t : Timers())
    if (t.window == window && t.id == id) {
      // A timer set again keeps its place in the sending order.
      t.elapse = elapse;
      return id;
    }
  Timers().push_back({window, id, elapse});
  return id;
}

bool KillTimer(HWND window, uintptr_t id) {
  std::vector<Timer>& timers = Timers();
  for (size_t i = 0; i < timers.size(); ++i)
    if (timers[i].window == window && timers[i].id == id) {
      timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

int32_t ElapseTimers() {
  std::vector<Timer>& timers = Timers();
  std::vector<Timer> live;
  for (const Timer& t : timers)
    if (IsWindow(t.window)) live.push_back(t);
  // The loop below walks the copy, since handlers may change the shared list meanwhile; a new
  // timer has no turn in this round.
  timers = live;
  int32_t sent = 0;
  for (const Timer& t : live) {
    // A handler may kill a timer that has not had its turn yet.
    bool still = false;
    for (const Timer& now : Timers()) still = still || (now.window == t.window && now.id == t.id);
    if (!still) continue;
    SendMessage(t.window, WM_TIMER, t.id, 0);
    ++sent;
  }
  return sent;
}
