// Presses, moves and releases of scripted user actions played outside modal loops, the timers and
// the keys held while a message is handled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/classlib/user_script.h"
#include "platform/winui/classlib/window.h"
#include "platform/winui/window/message_queue.h"

namespace {

// One message as it arrived; modifiers are read from the key state during handling, apart from the
// key flags that wParam carries.
struct Heard {
  HWND window;
  uint32_t message;
  WPARAM wParam;
  LPARAM lParam;
  uint32_t modifiers;
};

// A window that keeps the mouse and timer messages it gets, with the modifiers down meanwhile.
class Recorder : public TWindow {
public:
  // The place must be in Attr before Create is called. Several recorders can share one log, which
  // then shows the order of messages across windows.
  Recorder(TWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, std::vector<Heard>& log)
      : TWindow(parent), log_(log) {
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
  }
  LRESULT HandleMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) override {
    // The range takes in moves and the presses, releases and double clicks of the left, right and
    // middle buttons, but not the wheel.
    if ((message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) || message == WM_TIMER) {
      log_.push_back({window, message, wParam, lParam, GetKeyModifiers()});
      // Killing a timer from inside a handler lets a test check that one still waiting for its
      // turn in the same round is dropped; an id of 0 turns this off.
      if (message == WM_TIMER && killOnTimer != 0) KillTimer(killWindow, killOnTimer);
    }
    return TWindow::HandleMessage(window, message, wParam, lParam);
  }
  HWND killWindow = nullptr;
  uintptr_t killOnTimer = 0;

private:
  std::vector<Heard>& log_;
};

class PointerScript : public ::testing::Test {
protected:
  void SetUp() override {
    top.Attr.W = 300;
    top.Attr.H = 200;
    ASSERT_TRUE(top.Create());
  }
  // The screen point of client point (x, y) of `w`.
  static TPoint Screen(const TWindow& w, int32_t x, int32_t y) {
    TPoint p(x, y);
    ClientToScreen(w.GetHandle(), p);
    return p;
  }
  // Declared before top, and so destroyed after it, because the recorders under top keep a
  // reference to this log.
  std::vector<Heard> log;
  TWindow top{nullptr};
};

TEST_F(PointerScript, ADragGoesToThePressedWindowWithItsButtonAndKeys) {
  Recorder* left = new Recorder(&top, 0, 0, 100, 100, log);
  Recorder* right = new Recorder(&top, 150, 0, 100, 100, log);
  ASSERT_TRUE(left->Create());
  ASSERT_TRUE(right->Create());
  UserScript script;
  script.Press(Screen(*left, 10, 20), UserScript::middleButton, modShift)
      .MoveTo(Screen(*right, 5, 6), modShift)
      .Release(Screen(*right, 7, 8), UserScript::middleButton, modShift)
      .MoveTo(Screen(*right, 9, 9));
  // Play returns the number of steps carried out; refused ones are not counted.
  EXPECT_EQ(script.Play(), 4);
  EXPECT_TRUE(script.Record().Refused.empty());
  struct Want {
    HWND window;
    uint32_t message;
    WPARAM keys;
    int32_t x, y;
    uint32_t modifiers;
  };
  // The drag stays with the window pressed, in its client coordinates; the later move is the
  // other window's.
  const Want want[] = {
      {left->GetHandle(), WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT, 10, 20, modShift},
      {left->GetHandle(), WM_MOUSEMOVE, MK_MBUTTON | MK_SHIFT, 155, 6, modShift},
      {left->GetHandle(), WM_MBUTTONUP, MK_SHIFT, 157, 8, modShift},
      {right->GetHandle(), WM_MOUSEMOVE, 0, 9, 9, modNone},
  };
  ASSERT_EQ(log.size(), 4u);
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].window, want[i].window) << i;
    EXPECT_EQ(log[i].message, want[i].message) << i;
    EXPECT_EQ(log[i].wParam, want[i].keys) << i;
    EXPECT_EQ(PointXOf(log[i].lParam), want[i].x) << i;
    EXPECT_EQ(PointYOf(log[i].lParam), want[i].y) << i;
    EXPECT_EQ(log[i].modifiers, want[i].modifiers) << i;
  }
  // Keys held for a step do not stay down once the script has been played.
  EXPECT_EQ(GetKeyModifiers(), uint32_t(modNone));
}

TEST_F(PointerScript, PlayRefusesStepsThatNeedADialogAndPointsWithoutAWindow) {
  Recorder* w = new Recorder(&top, 0, 0, 100, 100, log);
  ASSERT_TRUE(w->Create());
  TRect screen;
  GetWindowRect(top.GetHandle(), screen);
  UserScript script;
  script.Press(Screen(*w, 1, 1)).Key(VK_RETURN).Release(TPoint(screen.right + 500, screen.bottom + 500));
  // The release still reaches the pressed window, wherever it is.
  EXPECT_EQ(script.Play(), 2);
  ASSERT_EQ(script.Record().Refused.size(), 1u);
  // VK_RETURN is 13, and a key step needs a dialog to go to.
  EXPECT_EQ(script.Record().Refused[0].Step, "Key(13)");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].message, uint32_t(WM_LBUTTONUP));
  // The button is up again, so no window holds the mouse and a point outside every window has no
  // taker. The record keeps growing over both plays, hence two refusals.
  script.Press(TPoint(screen.right + 500, screen.bottom + 500));
  EXPECT_EQ(script.Play(), 0);
  EXPECT_EQ(script.Record().Refused.size(), 2u);
}

TEST_F(PointerScript, APressOnADisabledWindowIsRefused) {
  Recorder* w = new Recorder(&top, 0, 0, 100, 100, log);
  ASSERT_TRUE(w->Create());
  w->EnableWindow(false);
  UserScript script;
  script.Press(Screen(*w, 1, 1));
  EXPECT_EQ(script.Play(), 0);
  EXPECT_EQ(script.Record().Refused.size(), 1u);
  // The refusal comes before anything is sent: the window hears nothing at all.
  EXPECT_TRUE(log.empty());
}

TEST(Timers, FireOnlyWhenElapsedInTheOrderSet) {
  std::vector<Heard> log;
  TWindow top(nullptr);
  ASSERT_TRUE(top.Create());
  Recorder* a = new Recorder(&top, 0, 0, 10, 10, log);
  Recorder* b = new Recorder(&top, 0, 0, 10, 10, log);
  ASSERT_TRUE(a->Create());
  ASSERT_TRUE(b->Create());
  EXPECT_EQ(SetTimer(b->GetHandle(), 7, 100), 7u);
  EXPECT_EQ(SetTimer(a->GetHandle(), 3, 50), 3u);
  EXPECT_EQ(SetTimer(b->GetHandle(), 7, 10), 7u); // reset, not a second timer
  // Id 0 and a null window are both turned down with 0, and no timer is added.
  EXPECT_EQ(SetTimer(a->GetHandle(), 0, 10), 0u);
  EXPECT_EQ(SetTimer(nullptr, 1, 10), 0u);
  EXPECT_TRUE(log.empty());
  // Time passes only through this call, which fires every timer once whatever its interval. The
  // reset timer 7 keeps its place, so b comes before a although a was set before the reset.
  EXPECT_EQ(ElapseTimers(), 2);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].window, b->GetHandle());
  EXPECT_EQ(log[0].wParam, 7u);
  EXPECT_EQ(log[1].window, a->GetHandle());
  EXPECT_EQ(log[1].wParam, 3u);
  // A timer killed by a handler before its turn does not fire; a window gone loses its timers.
  log.clear();
  b->killWindow = a->GetHandle();
  b->killOnTimer = 3;
  // b fires first and kills timer 3 of a, so only one timer fires and the KillTimer below finds
  // nothing left to kill.
  EXPECT_EQ(ElapseTimers(), 1);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(KillTimer(a->GetHandle(), 3));
  EXPECT_EQ(SetTimer(a->GetHandle(), 4, 10), 4u);
  b->Destroy();
  log.clear();
  // Timer 7 went with the window of b, which leaves only the new timer 4.
  EXPECT_EQ(ElapseTimers(), 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].wParam, 4u);
  EXPECT_TRUE(KillTimer(a->GetHandle(), 4));
  EXPECT_EQ(ElapseTimers(), 0);
}

TEST(KeysHeld, TheSpaceBarIsHeldLikeAModifier) {
  // The key state is shared by the whole program, so the old one is kept and put back at the end
  // for the tests that follow.
  const uint32_t saved = SetKeyModifiers(modSpace | modCtrl);
  // A key that is down has the top bit of its state set, which makes the value negative.
  EXPECT_LT(GetKeyState(VK_SPACE), 0);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_RETURN), 0);
  SetKeyModifiers(modNone);
  EXPECT_EQ(GetKeyState(VK_SPACE), 0);
  SetKeyModifiers(saved);
}

} // namespace
