// Messages, focus, z-order, painting and the queue on the handle side.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"

namespace {

// A target that keeps the messages it gets, as "name:wParam-window".
class Recorder : public detail::WindowTarget {
public:
  // Null keeps no log. Tests share one log between targets to check the order across windows. Each
  // entry is the name, a colon and the message number, as Msg builds it: WM_USER + 2 is "a:1026".
  std::vector<std::string>* log = nullptr;
  std::string name;
  // Runs after the message is logged and before it is answered, so calls made here log their
  // messages behind the one being handled.
  std::function<void(uint32_t, WPARAM)> hook;
  bool consumePosted = false;
  std::vector<HWND> windows;
  // Test locals are destroyed before TearDown destroys the windows, so each window must let go of
  // its target here first.
  ~Recorder() { // the windows may outlive the test's targets
    for (HWND w : windows) detail::SetWindowTarget(w, nullptr);
  }

  LRESULT HandleMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) override {
    // These two queries are left out so that exact log comparisons do not depend on them.
    if (log && message != WM_GETDLGCODE && message != WM_NCHITTEST)
      log->push_back(name + ":" + std::to_string(message));
    if (hook) hook(message, wParam);
    // A reply that can be recognised: 21 gives 42, while a stale handle gives 0.
    if (message == WM_USER + 1) return static_cast<LRESULT>(wParam) * 2;
    return DefWindowProc(window, message, wParam, lParam);
  }
  bool PreProcessPosted(MSG&) override { return consumePosted; }
};

class HandleSide : public testing::Test {
protected:
  void TearDown() override {
    // Children go with their parents, so only top-level windows are listed.
    for (HWND w : made_) DestroyWindow(w);
    ResetSystemMetrics();
    // Drains what is still queued so that it does not run in the next test.
    PumpMessages();
  }
  // Registers the window with its target, which detaches itself on destruction. A window with a
  // parent gets WS_CHILD, and its rectangle is in the parent's client coordinates.
  HWND Make(HWND parent, Recorder* target, TRect rect, uint32_t style = WS_VISIBLE) {
    WindowCreateInfo info;
    info.parent = parent;
    info.rect = rect;
    info.style = style | (parent ? static_cast<uint32_t>(WS_CHILD) : 0u);
    info.target = target;
    HWND w = CreateWindowObject(info);
    if (target) target->windows.push_back(w);
    if (!parent) made_.push_back(w);
    return w;
  }
  std::vector<HWND> made_;
};

std::string Msg(const std::string& name, uint32_t message) { return name + ":" + std::to_string(message); }

} // namespace

TEST_F(HandleSide, SetFocusKillsTheOldThenSetsTheNew) {
  std::vector<std::string> log;
  Recorder a, b;
  a.log = b.log = &log;
  a.name = "a";
  b.name = "b";
  HWND wa = Make(nullptr, &a, TRect(0, 0, 10, 10));
  HWND wb = Make(nullptr, &b, TRect(0, 0, 10, 10));
  // WM_KILLFOCUS carries the window gaining the focus, WM_SETFOCUS the one losing it.
  WPARAM killedFor = 0, setFrom = 0;
  a.hook = [&](uint32_t m, WPARAM w) {
    if (m == WM_KILLFOCUS) killedFor = w;
  };
  b.hook = [&](uint32_t m, WPARAM w) {
    if (m == WM_SETFOCUS) setFrom = w;
  };
  SetFocus(wa);
  log.clear();
  EXPECT_EQ(SetFocus(wb), wa);
  EXPECT_EQ(log, (std::vector<std::string>{Msg("a", WM_KILLFOCUS), Msg("b", WM_SETFOCUS)}));
  EXPECT_EQ(killedFor, reinterpret_cast<WPARAM>(wb));
  EXPECT_EQ(setFrom, reinterpret_cast<WPARAM>(wa));
  EXPECT_EQ(GetFocus(), wb);
}

TEST_F(HandleSide, AKillFocusHandlerThatTakesTheFocusBackWins) {
  std::vector<std::string> log;
  Recorder a, b;
  a.log = b.log = &log;
  a.name = "a";
  b.name = "b";
  HWND wa = Make(nullptr, &a, TRect(0, 0, 10, 10));
  HWND wb = Make(nullptr, &b, TRect(0, 0, 10, 10));
  SetFocus(wa);
  // The nested SetFocus runs inside the outer one, which must notice on return that the focus has
  // moved and not go on to b.
  a.hook = [&](uint32_t m, WPARAM) {
    if (m == WM_KILLFOCUS) SetFocus(wa);
  };
  log.clear();
  SetFocus(wb);
  EXPECT_EQ(GetFocus(), wa);
  // b never had the focus, so it hears nothing; a hears it leave and come back.
  EXPECT_EQ(log, (std::vector<std::string>{Msg("a", WM_KILLFOCUS), Msg("a", WM_SETFOCUS)}));
}

TEST_F(HandleSide, StaleHandlesGetNothing) {
  Recorder a;
  HWND w = Make(nullptr, &a, TRect(0, 0, 10, 10));
  EXPECT_EQ(SendMessage(w, WM_USER + 1, 21), 42);
  DestroyWindow(w);
  EXPECT_EQ(SendMessage(w, WM_USER + 1, 21), 0);
  EXPECT_FALSE(PostMessage(w, WM_USER + 1));
  EXPECT_EQ(SetFocus(w), nullptr);
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  // Filled beforehand to show that a refused call leaves the rectangle as it was.
  TRect r(1, 2, 3, 4);
  EXPECT_FALSE(GetWindowRect(w, r));
  EXPECT_EQ(r, TRect(1, 2, 3, 4));
  EXPECT_EQ(SendMessage(nullptr, WM_USER + 1, 21), 0);
}

TEST_F(HandleSide, PostedMessagesRunInOrderAndThoseOfDestroyedWindowsAreDropped) {
  std::vector<std::string> log;
  Recorder a, b;
  a.log = b.log = &log;
  a.name = "a";
  b.name = "b";
  // Without WS_VISIBLE the windows are not painted, so no WM_PAINT enters the log.
  HWND wa = Make(nullptr, &a, TRect(0, 0, 10, 10), 0);
  HWND wb = Make(nullptr, &b, TRect(0, 0, 10, 10), 0);
  PostMessage(wa, WM_USER + 2);
  PostMessage(wb, WM_USER + 3);
  PostThreadTask([&] { log.push_back("task"); });
  PostMessage(wa, WM_USER + 4);
  EXPECT_EQ(PostedCount(), 4u);
  // The WM_USER + 3 still waiting for wb must not arrive; the others keep their order around the
  // task.
  DestroyWindow(wb);
  log.clear();
  PumpMessages();
  EXPECT_EQ(log, (std::vector<std::string>{Msg("a", WM_USER + 2), "task", Msg("a", WM_USER + 4)}));
}

TEST_F(HandleSide, APreProcessorConsumesPostedMessagesButNotSentOnes) {
  std::vector<std::string> log;
  Recorder a;
  a.log = &log;
  a.name = "a";
  a.consumePosted = true;
  HWND wa = Make(nullptr, &a, TRect(0, 0, 10, 10), 0);
  PostMessage(wa, WM_USER + 2);
  PumpMessages();
  EXPECT_TRUE(log.empty());
  // SendMessage goes straight to HandleMessage, past PreProcessPosted.
  EXPECT_EQ(SendMessage(wa, WM_USER + 1, 3), 6);
}

TEST_F(HandleSide, InvalidWindowsArePaintedOnceWhenTheQueueIsIdle) {
  std::vector<std::string> log;
  Recorder a;
  a.log = &log;
  a.name = "a";
  HWND wa = Make(nullptr, &a, TRect(0, 0, 40, 30));
  PumpMessages(); // the first paint of a new window
  log.clear();
  const TRect part(5, 5, 10, 10);
  InvalidateRect(wa, &part, false);
  TRect update;
  ASSERT_TRUE(GetUpdateRect(wa, update));
  EXPECT_EQ(update, part);
  PostMessage(wa, WM_USER + 2);
  PumpMessages();
  // The posted message comes first although the window was invalidated before it was posted:
  // painting waits for an empty queue.
  EXPECT_EQ(log, (std::vector<std::string>{Msg("a", WM_USER + 2), Msg("a", WM_PAINT)}));
  EXPECT_FALSE(GetUpdateRect(wa, update));
  ShowWindow(wa, SW_HIDE);
  InvalidateRect(wa, nullptr, true);
  log.clear();
  PumpMessages();
  EXPECT_TRUE(log.empty()); // hidden windows are not painted
}

TEST_F(HandleSide, ZOrderDecidesWhichSiblingTakesAPoint) {
  Recorder p, a, b;
  HWND parent = Make(nullptr, &p, TRect(100, 100, 300, 300));
  HWND wa = Make(parent, &a, TRect(10, 10, 60, 60));
  HWND wb = Make(parent, &b, TRect(40, 40, 90, 90));
  // On screen the children cover 110 to 160 and 140 to 190 on both axes, so 150 lies in both.
  const TPoint shared(100 + 50, 100 + 50);
  EXPECT_EQ(WindowFromPoint(shared), wa); // the first child is on top
  EXPECT_TRUE(BringWindowToTop(wb));
  EXPECT_EQ(WindowFromPoint(shared), wb);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), wb);
  // Puts wb directly below wa; the two flags make the zero position and size ignored.
  EXPECT_TRUE(SetWindowPos(wb, wa, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(WindowFromPoint(shared), wa);
  // 180 is inside wb only; 250 is inside neither child but still in the parent.
  EXPECT_EQ(WindowFromPoint(TPoint(100 + 80, 100 + 80)), wb);
  EXPECT_EQ(WindowFromPoint(TPoint(100 + 150, 100 + 150)), parent);
  ShowWindow(wa, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(shared), wb);
  EXPECT_EQ(WindowFromPoint(TPoint(5, 5)), nullptr);
}

TEST_F(HandleSide, ClientAreasLieInsideCaptionAndFrame) {
  Recorder p, c;
  const uint32_t style = WS_VISIBLE | WS_CAPTION | DS_MODALFRAME;
  HWND parent = Make(nullptr, &p, TRect(100, 50, 300, 250), style);
  HWND child = Make(parent, &c, TRect(10, 20, 30, 40));
  const int32_t frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  TRect client;
  GetClientRect(parent, client);
  // The 200 by 200 window loses the frame on all four sides and the caption only at the top.
  EXPECT_EQ(client, TRect(0, 0, 200 - 2 * frame, 200 - 2 * frame - caption));
  TRect r;
  GetWindowRect(child, r);
  // The child's rectangle counts from the parent's client origin, which lies frame to the right of
  // the parent's corner and frame + caption below it.
  EXPECT_EQ(r,
            TRect(100 + frame + 10, 50 + frame + caption + 20, 100 + frame + 30, 50 + frame + caption + 40));
  TPoint p0(0, 0);
  ClientToScreen(child, p0);
  EXPECT_EQ(p0, r.TopLeft());
  ScreenToClient(child, p0);
  EXPECT_EQ(p0, TPoint(0, 0));
  TRect adjusted(0, 0, 10, 10);
  AdjustWindowRect(adjusted, style);
  EXPECT_EQ(adjusted, TRect(-frame, -frame - caption, 10 + frame, 10 + frame));
}

TEST_F(HandleSide, EnableWindowAnswersTheEarlierStateAndTakesTheFocus) {
  Recorder a;
  HWND wa = Make(nullptr, &a, TRect(0, 0, 10, 10));
  // The answer is whether the window was disabled before the call, not whether the call succeeded.
  EXPECT_FALSE(EnableWindow(wa, true));
  SetFocus(wa);
  EXPECT_FALSE(EnableWindow(wa, false)); // was enabled
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(EnableWindow(wa, false)); // was disabled
  EXPECT_TRUE(EnableWindow(wa, true));
  EXPECT_TRUE(IsWindowEnabled(wa));
}

TEST_F(HandleSide, KeyStateAnswersTheModifiersDown) {
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  // Returns the modifiers it replaces; they are restored below since they outlive the test.
  const uint32_t before = SetKeyModifiers(modShift | modAlt);
  // A key that is down has the high bit set, which makes the signed state negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetKeyState(VK_MENU), 0);
  EXPECT_EQ(GetKeyState('A'), 0);
  SetKeyModifiers(before);
  EXPECT_EQ(GetKeyState(VK_MENU), 0);
}

TEST_F(HandleSide, TextGoesThroughTheTarget) {
  std::vector<std::string> log;
  Recorder a;
  a.log = &log;
  a.name = "a";
  HWND wa = Make(nullptr, &a, TRect(0, 0, 10, 10), 0);
  EXPECT_TRUE(SetWindowText(wa, "Окно"));
  EXPECT_EQ(log, (std::vector<std::string>{Msg("a", WM_SETTEXT)}));
  EXPECT_EQ(GetWindowText(wa), "Окно");
  char buf[16];
  // Four letters of two bytes; the size passed counts the terminating zero, the reply does not.
  EXPECT_EQ(SendMessage(wa, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 8);
  EXPECT_STREQ(buf, "Окно");
}

TEST(Metrics, FixedValuesUntilSet) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 16);
  EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
  EXPECT_EQ(GetSystemMetrics(9999), 0);
  EXPECT_FALSE(IsPlatformNT());
  // The top bit of the version is set off the NT platform and clear on it.
  EXPECT_NE(GetVersion() & 0x80000000u, 0u);
  EXPECT_TRUE(SetSystemMetric(SM_CXSCREEN, 800));
  EXPECT_FALSE(SetSystemMetric(SM_CXSCREEN, -1));
  EXPECT_FALSE(SetSystemMetric(9999, 1));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  SetPlatformNT(true);
  EXPECT_EQ(GetVersion() & 0x80000000u, 0u);
  EXPECT_FALSE(SetDialogFontMetrics(TFontMetrics{0, 6}));
  // No fixture cleans up here, and the metrics are shared by the process.
  ResetSystemMetrics();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_FALSE(IsPlatformNT());
}

TEST(Metrics, TextExtentAndDialogUnits) {
  const TFontMetrics font = GetDialogFontMetrics();
  EXPECT_EQ(font.Height, 13);
  EXPECT_EQ(font.AveWidth, 6);
  EXPECT_EQ(GetTextExtent(font, "Отмена"), TSize(6 * 6, 13)); // code points, not bytes
  EXPECT_EQ(GetTextExtent(font, ""), TSize(0, 13));
  // A horizontal unit is a quarter of the average width, a vertical one an eighth of the height:
  // 320 × 6 / 4 = 480.
  EXPECT_EQ(DialogUnitsToPixelsX(320, font), 480);
  EXPECT_EQ(DialogUnitsToPixelsY(273, font), 443); // 273 × 13 / 8 = 443.6, rounded down
}
