// The model view's mouse, cursor and timer handling: which process each button starts, a running
// process getting every event, the process toggles, and drags through the view's own processes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_queue.h"
#include "vw3curve/base/math3d.h"
#include "vw3scene/tests/view/view_fixture.h"

namespace {

using namespace viewtest;
using Event = ScriptedViewerProcess::Event;

// One log at file scope, because the maker is a plain function and has no fixture to reach it
// through. Each logging process gets its address, and SetUp empties it for each test.
std::vector<Event> events;

// A process that logs its events and, started by a button, is done at the release.
class LoggingProcess : public ScriptedViewerProcess {
public:
  LoggingProcess(int32_t kind, TWindow* window, bool byButton)
      : ScriptedViewerProcess(kind, window, &events), byButton_(byButton) {}
  // The base logs the release first, then a process started by a button goes inactive, which is
  // what lets the view end it. One started by a command stays active and gets the next press too.
  void ButtonUp(uint32_t keys, TPoint point) override {
    ScriptedViewerProcess::ButtonUp(keys, point);
    if (byButton_) SetActive(false);
  }

private:
  bool byButton_;
};

// A non-null point marks a start by a mouse button, a null one a start by a command. Only that
// difference reaches the process, as byButton; the position itself is not used.
ViewerProcess* MakeLogging(int32_t kind, TWindow* window, const TPoint* point) {
  return new LoggingProcess(kind, window, point != nullptr);
}

class ViewInput : public ViewTest {
public:
  void SetUp() override {
    events.clear();
    // Must be in place before a test starts a process, or the view would make its own kind and
    // nothing would reach the log.
    before = SetViewerProcessMaker(MakeLogging);
  }
  void TearDown() override {
    ViewTest::TearDown();
    // The base deletes the view but leaves the pointer set, so it is cleared here.
    view = nullptr;
    SetViewerProcessMaker(before);
  }
  // The screen point of the view's client point (x, y).
  TPoint At(int32_t x, int32_t y) const {
    // The script takes screen points while the logged events carry client points, so At(30, 40) is
    // expected back as TPoint(30, 40).
    TPoint p(x, y);
    ClientToScreen(view->GetHandle(), p);
    return p;
  }
  // Zero stands for no process, which works as long as no kind used here is 0.
  int32_t Running() const {
    return view->GetViewerProcess() != nullptr ? view->GetViewerProcess()->Kind() : 0;
  }

  ViewerProcessMaker before = nullptr;
};

TEST_F(ViewInput, EachButtonStartsItsProcessWhenNoneRuns) {
  Open();
  struct Case {
    UserScript::Button button;
    uint32_t modifiers;
    int32_t kind;
    WPARAM keys;
  };
  // Shift changes what the middle button starts but not the left one, and Ctrl leaves the middle
  // button zooming. The keys are what the press must report: the button's flag with the
  // modifier's.
  const Case cases[] = {
      {UserScript::leftButton, modNone, viewerTurn, MK_LBUTTON},
      {UserScript::leftButton, modShift, viewerTurn, MK_LBUTTON | MK_SHIFT},
      {UserScript::middleButton, modShift, viewerMove, MK_MBUTTON | MK_SHIFT},
      {UserScript::middleButton, modNone, viewerZoom, MK_MBUTTON},
      {UserScript::middleButton, modCtrl, viewerZoom, MK_MBUTTON | MK_CONTROL},
  };
  for (const Case& c : cases) {
    events.clear();
    UserScript script;
    // The release is at another point than the press, so an event carrying the wrong one of the
    // two would show.
    script.Press(At(30, 40), c.button, c.modifiers).Release(At(31, 42), c.button, c.modifiers);
    ASSERT_EQ(script.Play(), 2);
    ASSERT_EQ(events.size(), 2u) << c.kind;
    EXPECT_EQ(events[0].process, c.kind);
    EXPECT_EQ(events[0].kind, Event::buttonDown);
    EXPECT_EQ(events[0].keys, c.keys);
    EXPECT_EQ(events[0].point, TPoint(30, 40));
    EXPECT_EQ(events[1].kind, Event::buttonUp);
    EXPECT_EQ(events[1].point, TPoint(31, 42));
    // Done at the release: ended.
    EXPECT_EQ(Running(), 0) << c.kind;
  }
}

TEST_F(ViewInput, ARunningProcessOfAnyKindTakesEveryButtonAndMove) {
  Open();
  for (uint32_t toggle : {CM_VIEW_PROCESS_ZOOM, CM_VIEW_PROCESS_1541, CM_VIEW_PROCESS_MOVE}) {
    Command(toggle);
    const int32_t kind = Running();
    ASSERT_NE(kind, 0);
    events.clear();
    UserScript script;
    script.Press(At(10, 10)).MoveTo(At(12, 15)).Release(At(12, 15));
    // With nothing running, Shift and the middle button would start viewerMove. Here the press
    // must go to the running process instead, whatever its kind.
    script.Press(At(5, 5), UserScript::middleButton, modShift).Release(At(5, 5), UserScript::middleButton);
    script.MoveTo(At(50, 50));
    // Three actions from the left drag, two from the middle click and one free move make 6, each
    // giving one event.
    ASSERT_EQ(script.Play(), 6);
    ASSERT_EQ(events.size(), 6u);
    const Event::Kind order[] = {Event::buttonDown, Event::mouseMove, Event::buttonUp,
                                 Event::buttonDown, Event::buttonUp,  Event::mouseMove};
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].process, kind) << i;
      EXPECT_EQ(events[i].kind, order[i]) << i;
    }
    EXPECT_EQ(events[1].keys, WPARAM(MK_LBUTTON));
    // Started by a command it stays, and the same command ends it.
    EXPECT_EQ(Running(), kind);
    Command(toggle);
    EXPECT_EQ(Running(), 0);
  }
}

TEST_F(ViewInput, ProcessCommandsToggleAndNeedAnEnabledWindow) {
  D3OGLView& v = Open();
  Command(CM_VIEW_PROCESS_MOVE);
  EXPECT_EQ(Running(), viewerMove);
  Command(CM_VIEW_PROCESS_MOVE);
  EXPECT_EQ(Running(), 0);
  struct Case {
    uint32_t command;
    int32_t kind;
  };
  const Case cases[] = {{CM_VIEW_PROCESS_MOVE, viewerMove},
                        {CM_VIEW_PROCESS_ZOOM, viewerZoom},
                        {CM_VIEW_PROCESS_1541, viewerKind1541},
                        {CM_VIEW_PROCESS_1542, viewerKind1542},
                        {CM_VIEW_PROCESS_TURN, viewerTurn}};
  // Another toggle replaces the running process.
  for (const Case& c : cases) {
    // Each command differs from the one before, so it replaces rather than toggles off. The last
    // leaves viewerTurn running, which the checks on the disabled window start from.
    Command(c.command);
    EXPECT_EQ(Running(), c.kind);
  }
  v.EnableWindow(false);
  // While the window is disabled a toggle neither replaces the running process nor, with its own
  // command below, ends it.
  Command(CM_VIEW_PROCESS_MOVE);
  EXPECT_EQ(Running(), viewerTurn);
  Command(CM_VIEW_PROCESS_TURN);
  EXPECT_EQ(Running(), viewerTurn);
  // A direct call still ends the process in a disabled window. The zoom command after it then
  // shows that none can be started either.
  v.EndViewerProcess();
  Command(CM_VIEW_PROCESS_ZOOM);
  EXPECT_EQ(Running(), 0);
  v.EnableWindow(true);
}

TEST_F(ViewInput, CommandsThatChangeTheViewEndTheProcess) {
  Open();
  struct Case {
    uint32_t command;
    bool ends;
  };
  const Case cases[] = {
      {CM_VIEW_END_PROCESS, true},    {CM_VIEW_REFRESH, true},      {CM_VIEW_FIT, true},
      {CM_VIEW_ZOOM_IN, true},        {CM_VIEW_ZOOM_OUT, true},     {CM_VIEW_ROTATE_LEFT, true},
      {CM_VIEW_ROTATE_RIGHT, true},   {CM_VIEW_PRINT, true},        {CM_VIEW_TURN_PLUS_10, false},
      {CM_VIEW_ORIENTATION_1, false}, {CM_VIEW_PERSPECTIVE, false}, {CM_VIEW_MODE_SHADED, false}};
  for (const Case& c : cases) {
    // Clears what a case with ends false left behind. Without this, after CM_VIEW_TURN_PLUS_10 the
    // 1542 toggle would switch the leftover process off, and the next false case would find 0.
    view->EndViewerProcess();
    Command(CM_VIEW_PROCESS_1542);
    Command(c.command);
    EXPECT_EQ(Running(), c.ends ? 0 : viewerKind1542) << c.command;
  }
}

TEST_F(ViewInput, TheCursorIsTheProcessesInTheClientArea) {
  D3OGLView& v = Open();
  // WM_SETCURSOR carries the hit-test code in the low word and the mouse message in the high word.
  const LPARAM client = MakeWParam(HTCLIENT, WM_MOUSEMOVE);
  const HWND self = v.GetHandle();
  // Without a process: the default handling.
  SetCursor(nullptr);
  EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(self), client), 0);
  EXPECT_EQ(GetCursor(), nullptr);
  Command(CM_VIEW_PROCESS_1541);
  EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(self), client), 1);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  // The cast holds because the installed maker returns LoggingProcess objects, which derive from
  // ScriptedViewerProcess.
  static_cast<ScriptedViewerProcess*>(v.GetViewerProcess())->SetCursor(LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(self), client), 1);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
  // Another window, or outside the client area: the default handling.
  SetCursor(nullptr);
  EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(host.GetHandle()), client), 0);
  EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(self), MakeWParam(HTNOWHERE, WM_MOUSEMOVE)), 0);
  EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(ViewInput, TimersReachTheRunningProcess) {
  D3OGLView& v = Open();
  ASSERT_EQ(SetTimer(v.GetHandle(), 5, 10), 5u);
  // The 1 counts the timer that fired, whether or not a process was there to hear it.
  EXPECT_EQ(ElapseTimers(), 1); // no process: nothing
  EXPECT_TRUE(events.empty());
  Command(CM_VIEW_PROCESS_MOVE);
  EXPECT_EQ(ElapseTimers(), 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Event::timer);
  EXPECT_EQ(events[0].id, 5u);
  EXPECT_TRUE(KillTimer(v.GetHandle(), 5));
}

// The records a scripted process sends reach the view as the mouse moves.
TEST_F(ViewInput, AScriptedProcessDrivesTheViewThroughItsRecords) {
  D3OGLView& v = Open();
  Paint();
  // Made directly, not by the maker, so it does not go inactive at the release and is still the
  // view's process at the end.
  ScriptedViewerProcess* p = new ScriptedViewerProcess(viewerMove, &v, &events);
  // One record for each of the press, the move and the release.
  p->Queue(WM_VIEW_MOVE, ViewMoveRecord{0, 0, true})
      .Queue(WM_VIEW_MOVE, ViewMoveRecord{10, 0, true})
      .Queue(WM_VIEW_MOVE, ViewMoveRecord{0, 0, false});
  v.SetViewerProcess(p);
  const MbPlacement3D place = v.GetProjection().placement;
  UserScript script;
  // Played in two parts so that the moving state can be checked in mid-drag. The total of 3 events
  // shows the second Play ran just the release.
  script.Press(At(10, 10)).MoveTo(At(20, 10));
  script.Play();
  EXPECT_TRUE(v.IsMoving());
  script.Release(At(20, 10)).Play();
  EXPECT_FALSE(v.IsMoving());
  EXPECT_EQ(events.size(), 3u);
  // The records shift by 0, 10 and 0 pixels, so the origin ends 10 pixel sizes back along axisX.
  EXPECT_TRUE(Near(v.GetProjection().placement.origin, place.origin - place.axisX * (10 * v.GetPixelSize()),
                   Math3D::metricEpsilon));
  EXPECT_EQ(v.GetViewerProcess(), p);
}

// The view's own processes, dragged with the mouse.
class OwnProcesses : public ViewTest {};

TEST_F(OwnProcesses, DragsTurnMoveAndZoomTheView) {
  D3OGLView& v = Open(renderBackgroundFaces);
  const auto at = [&v](int32_t x, int32_t y) {
    TPoint p(x, y);
    ClientToScreen(v.GetHandle(), p);
    return p;
  };
  // Turning: the list kept all along, the view still at the end.
  v.SetMoving(true);
  Paint();
  // Taken after a paint in the moving state, so the list already exists and a rebuild during the
  // turn would raise the count.
  const unsigned builds = v.GetListBuildCount();
  MbPlacement3D place = v.GetProjection().placement;
  UserScript turn;
  turn.Press(at(60, 40)).MoveTo(at(63, 44)).MoveTo(at(70, 44)).Release(at(70, 44));
  ASSERT_EQ(turn.Play(), 4);
  Paint();
  EXPECT_EQ(v.GetListBuildCount(), builds);
  EXPECT_FALSE(v.IsMoving());
  EXPECT_EQ(v.GetViewerProcess(), nullptr);
  EXPECT_EQ(v.GetProjection().orientation, -1);
  EXPECT_FALSE(Near(v.GetProjection().placement.axisZ, place.axisZ, 1e-3));

  // Moving with Shift and the middle button: the origin against the mouse, in pixel sizes.
  place = v.GetProjection().placement;
  const double pixel = v.GetPixelSize();
  UserScript move;
  move.Press(at(60, 40), UserScript::middleButton, modShift)
      .MoveTo(at(65, 38), modShift)
      .Release(at(65, 38), UserScript::middleButton, modShift);
  ASSERT_EQ(move.Play(), 3);
  // The mouse goes from (60, 40) to (65, 38), 5 right and 2 up. The origin goes the opposite way,
  // 5 back along axisX and 2 down along axisY, since window y grows downwards and axisY points up.
  EXPECT_TRUE(Near(v.GetProjection().placement.origin,
                   place.origin + (place.axisY * -2.0 - place.axisX * 5.0) * pixel, 1e-9));
  EXPECT_EQ(v.GetViewerProcess(), nullptr);

  // Zooming with the middle button: up enlarges.
  const double zoom = v.GetProjection().zoom;
  UserScript zoomIn;
  // Going from y 40 to y 30 is upwards. The check below is on the direction of the change, not its
  // size.
  zoomIn.Press(at(60, 40), UserScript::middleButton)
      .MoveTo(at(60, 30))
      .Release(at(60, 30), UserScript::middleButton);
  ASSERT_EQ(zoomIn.Play(), 3);
  EXPECT_GT(v.GetProjection().zoom, zoom);
  EXPECT_EQ(v.GetViewerProcess(), nullptr);
}

} // namespace
