// Class-library windows: response tables, creation and destruction, the application object and the
// recording device context.
#include "platform/winui/classlib/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/classlib/application.h"
#include "platform/winui/classlib/dc.h"
#include "platform/winui/window/message_queue.h"

namespace {

// The handlers below append to this log in call order. It lasts for the whole run, so a test that
// compares it has to clear it first.
std::vector<std::string> heard;

class Level1 : public TWindow {
public:
  using TWindow::TWindow;
  // The level's own table is searched first, and || goes on to the base only when nothing matched.
  // This order lets a derived entry hide a base entry for the same message.
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || TWindow::Find(info); }
  LRESULT OnA(WPARAM, LPARAM) {
    heard.push_back("level1 A");
    return 1;
  }
  LRESULT OnB(WPARAM, LPARAM) {
    heard.push_back("level1 B");
    return 1;
  }
  void CmSave() { heard.push_back("level1 save"); }
  static const TResponseTableEntry table[];
};
// SearchEntries gets the table before its bound is declared, so no length goes with it and the
// empty last entry has to mark the end. New entries go before it.
const TResponseTableEntry Level1::table[] = {
    EvMessage<Level1, &Level1::OnA>(WM_USER + 1),
    EvMessage<Level1, &Level1::OnB>(WM_USER + 2),
    EvCommand<Level1, &Level1::CmSave>(100),
    {},
};

class Level2 : public Level1 {
public:
  using Level1::Level1;
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || Level1::Find(info); }
  LRESULT OnB2(WPARAM, LPARAM) {
    heard.push_back("level2 B");
    return 2;
  }
  void OnChange() { heard.push_back("level2 change of 7"); }
  static const TResponseTableEntry table[];
};
// The notify entry needs both the control id and the code to match: id 7 with 0x300 reaches
// OnChange, id 7 with 0x400 does not.
const TResponseTableEntry Level2::table[] = {
    EvMessage<Level2, &Level2::OnB2>(WM_USER + 2),
    EvNotify<Level2, &Level2::OnChange>(7, 0x300),
    {},
};

class Level3 : public Level2 {
public:
  using Level2::Level2;
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || Level2::Find(info); }
  LRESULT OnC(WPARAM w, LPARAM) {
    heard.push_back("level3 C");
    // DefaultProcessing hands the current message to the virtual DefWindowProc, which answers 100
    // for it, so w = 5 gives 5 + 100 = 105.
    return static_cast<LRESULT>(w) + DefaultProcessing();
  }
  // Gets the messages that no table level answered, and also those a handler passes on through
  // DefaultProcessing.
  LRESULT DefWindowProc(uint32_t msg, WPARAM w, LPARAM l) override {
    if (msg == WM_USER + 3) return 100;
    if (msg == WM_USER + 9) heard.push_back("level3 default");
    return Level2::DefWindowProc(msg, w, l);
  }
  static const TResponseTableEntry table[];
};
const TResponseTableEntry Level3::table[] = {
    EvMessage<Level3, &Level3::OnC>(WM_USER + 3),
    {},
};

// A window that paints a little of everything.
class Painter : public TWindow {
public:
  using TWindow::TWindow;
  void Paint(TDC& dc, bool, const TRect& rect) override {
    // The clip must come before the fill. The recorded fill keeps its uncut rect, 40 by 30 in the
    // test, with the 20 by 20 clip beside it.
    dc.IntersectClip(TRect(0, 0, 20, 20));
    dc.FillDotPattern(rect, 0);
    dc.TextOut(TPoint(1, 2), "Имя", 0);
    dc.RestoreClip();
  }
};

} // namespace

TEST(ResponseTable, FindChainsOverThreeLevels) {
  Level3 w(nullptr, "three");
  ASSERT_TRUE(w.Create());
  heard.clear();
  EXPECT_EQ(w.SendMessage(WM_USER + 1), 1);      // only the first level has it
  EXPECT_EQ(w.SendMessage(WM_USER + 2), 2);      // the second level's answer hides the first's
  EXPECT_EQ(w.SendMessage(WM_USER + 3, 5), 105); // the third, with its default processing
  // The id travels in the low word and the code in the high word. Id 100 is found two levels down,
  // in Level1's table.
  w.SendMessage(WM_COMMAND, MakeWParam(100, 0));
  w.SendMessage(WM_COMMAND, MakeWParam(7, 0x300));
  w.SendMessage(WM_COMMAND, MakeWParam(7, 0x400)); // another code: no entry
  w.SendMessage(WM_USER + 9);                      // no entry: the virtual default
  EXPECT_EQ(heard, (std::vector<std::string>{"level1 A", "level2 B", "level3 C", "level1 save",
                                             "level2 change of 7", "level3 default"}));
}

TEST(ClassLibWindow, CreatesChildrenAndOutlivesItsHandle) {
  TWindow parent(nullptr, "parent");
  parent.Attr.W = 100;
  parent.Attr.H = 100;
  // The constructor enters the child in the parent's list, which is how parent.Create() can later
  // make the child's handle too.
  auto* child = new TWindow(&parent, "child");
  child->Attr.Id = 5;
  EXPECT_FALSE(child->Create()); // the parent has no handle yet
  ASSERT_TRUE(parent.Create());
  ASSERT_NE(child->GetHandle(), nullptr); // set-up created it
  EXPECT_EQ(GetParent(child->GetHandle()), parent.GetHandle());
  EXPECT_EQ(parent.GetDlgItem(5), child->GetHandle());
  EXPECT_EQ(TWindow::GetWindowPtr(child->GetHandle()), child);
  // One id serves two lookups: GetDlgItem gives the handle, ChildWithId the object.
  EXPECT_EQ(parent.ChildWithId(5), child);
  EXPECT_EQ(GetWindowText(parent.GetHandle()), "parent");
  // Copied first, because Destroy sets the object's own handle to null and IsWindow would have
  // nothing to ask about.
  const HWND handle = parent.GetHandle();
  parent.Destroy();
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(parent.GetHandle(), nullptr);
  EXPECT_EQ(child->GetHandle(), nullptr); // the object stays, without a handle
  ASSERT_TRUE(parent.Create());           // and can be made again
  EXPECT_NE(child->GetHandle(), nullptr);
}

TEST(ClassLibWindow, DeletingAnObjectDestroysItsHandle) {
  TWindow parent(nullptr, "parent");
  ASSERT_TRUE(parent.Create());
  auto* child = new TWindow(&parent, "child");
  // The parent already has its handle when this child is added, so the child needs its own Create
  // call.
  ASSERT_TRUE(child->Create());
  const HWND h = child->GetHandle();
  delete child;
  EXPECT_FALSE(IsWindow(h));
  // Deleting the child also takes it off the parent's list, where its pointer would otherwise
  // dangle.
  EXPECT_TRUE(parent.GetChildren().empty());
}

TEST(ClassLibWindow, EnableWindowAnswersWhetherItWasDisabled) {
  TWindow w(nullptr, "w");
  ASSERT_TRUE(w.Create());
  // The answer describes the state before the call: false for a window that was enabled, then true
  // for the one just disabled.
  EXPECT_FALSE(w.EnableWindow(false));
  EXPECT_TRUE(w.EnableWindow(true));
  EXPECT_TRUE(w.IsWindowEnabled());
}

TEST(ClassLibWindow, PaintsIntoARecordingContextWhenIdle) {
  Painter w(nullptr, "p");
  w.Attr.W = 40;
  w.Attr.H = 30;
  ASSERT_TRUE(w.Create());
  // Nothing here sends WM_PAINT. Creation leaves the client area invalid, and the pump turns that
  // into painting.
  PumpMessages();
  const std::vector<TDcOp>& ops = w.LastPaint();
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, TDcOp::clipOp);
  EXPECT_EQ(ops[1].kind, TDcOp::dotsOp);
  EXPECT_EQ(ops[1].rect, TRect(0, 0, 40, 30));     // the whole client area was invalid
  EXPECT_EQ(ops[1].clipRect, TRect(0, 0, 20, 20)); // under the clip
  EXPECT_EQ(ops[2].text, "Имя");
  EXPECT_EQ(ops[3].kind, TDcOp::restoreClipOp);
  TRect update;
  EXPECT_FALSE(GetUpdateRect(w.GetHandle(), update));
}

TEST(Application, KeepsItsMainWindowAndState) {
  TApplication* app = GetApplicationObject();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->GetState(), 0);
  app->SetState(0x6DA);
  EXPECT_EQ(app->GetState(), 0x6DA);
  // The application object was not made by this test, so its state is put back for whoever uses it
  // next.
  app->SetState(0);
  {
    // The inner scope ends the window's life before the last checks. Its destruction has to clear
    // both the application's pointer and the main handle.
    TWindow main(nullptr, "main");
    ASSERT_TRUE(main.Create());
    app->SetMainWindow(&main);
    EXPECT_EQ(app->GetMainWindow(), &main);
    EXPECT_EQ(GetAppMainWindow(), main.GetHandle());
  }
  EXPECT_EQ(app->GetMainWindow(), nullptr); // the object went
  EXPECT_EQ(GetAppMainWindow(), nullptr);
}

TEST(ClassLibWindow, APreProcessorConsumesPostedMessagesOnly) {
  class Channel : public TWindow {
  public:
    using TWindow::TWindow;
    int handled = 0;
    // True means consumed: the pump then drops the message before it gets to the window procedure.
    bool PreProcessMsg(MSG&) override { return true; }
    LRESULT DefWindowProc(uint32_t msg, WPARAM w, LPARAM l) override {
      if (msg == WM_USER + 5) ++handled;
      return TWindow::DefWindowProc(msg, w, l);
    }
  };
  Channel w(nullptr, "ChannelWindow");
  // Cleared before Create, since the handle is made with the style that stands in Attr at that
  // moment.
  w.Attr.Style &= ~static_cast<uint32_t>(WS_VISIBLE);
  ASSERT_TRUE(w.Create());
  EXPECT_FALSE(w.IsWindowVisible());
  w.PostMessage(WM_USER + 5);
  PumpMessages();
  EXPECT_EQ(w.handled, 0);
  // A sent message goes straight to the window procedure without the queue, so PreProcessMsg is
  // not asked and the count becomes 1.
  w.SendMessage(WM_USER + 5);
  EXPECT_EQ(w.handled, 1);
}
