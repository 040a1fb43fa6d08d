// The viewer processes: what each kind sends its view for a drag, when it is done, the maker hook
// and the scripted process of the tests.
#include "platform/vw3doc/draw/viewer_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Feeds mouse events to viewer processes and checks the records that reach a real window. A
// process turns pointer steps into heap records, each carried in the lParam of a window message,
// and RecordSink copies the record into its list and deletes it. A process created with a start
// point is done at the release, while one created without it stays active. The later tests swap
// the maker function for one that builds scripted processes, which log their events and send
// queued records instead of computing them.
struct Got {
  // Tells which of the records below is filled; the others stay zeroed.
  uint32_t message;
  ViewZoomRecord zoom;
  ViewMoveRecord move;
  ViewTurnRecord turn;
  ViewWheelRecord wheel;
};

// A view that keeps the records it is sent and frees them, as a view does.
class RecordSink : public TWindow {
public:
  // The window is created at once, without a parent, so that there is a handle to send to before
  // the first process is made.
  RecordSink() : TWindow(nullptr) { Create(); }
  LRESULT HandleMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) override {
    Got g{};
    g.message = message;
    switch (message) {
    case WM_VIEW_ZOOM:
      // The receiver owns the record, so it is copied first and then deleted. lParam carries no
      // type: the message alone decides the cast, and each case must name the type its sender
      // allocated.
      g.zoom = *reinterpret_cast<ViewZoomRecord*>(lParam);
      delete reinterpret_cast<ViewZoomRecord*>(lParam);
      break;
    case WM_VIEW_MOVE:
      g.move = *reinterpret_cast<ViewMoveRecord*>(lParam);
      delete reinterpret_cast<ViewMoveRecord*>(lParam);
      break;
    case WM_VIEW_TURN:
    case WM_VIEW_TURN_2:
      g.turn = *reinterpret_cast<ViewTurnRecord*>(lParam);
      delete reinterpret_cast<ViewTurnRecord*>(lParam);
      break;
    case WM_VIEW_WHEEL:
      g.wheel = *reinterpret_cast<ViewWheelRecord*>(lParam);
      delete reinterpret_cast<ViewWheelRecord*>(lParam);
      break;
    default:
      // Other window messages go to the base class and are not kept, so the tests can count the
      // list exactly.
      return TWindow::HandleMessage(window, message, wParam, lParam);
    }
    got.push_back(g);
    return 0;
  }
  std::vector<Got> got;
};

// A drag from (10, 10) over (13, 14) to (13, 20), released there.
void Drag(ViewerProcess& p) {
  // The steps that follow are (3, 4), then nothing, then (0, 6), each measured from the point
  // before it.
  p.ButtonDown(MK_LBUTTON, TPoint(10, 10));
  p.MouseMove(MK_LBUTTON, TPoint(13, 14));
  p.MouseMove(MK_LBUTTON, TPoint(13, 14)); // no movement, nothing sent
  p.MouseMove(MK_LBUTTON, TPoint(13, 20));
  p.ButtonUp(0, TPoint(13, 20));
}

TEST(ViewerProcess, TurningSendsEachStepMovingAndALastOneStill) {
  // The view is declared before the process, so it is destroyed after it and outlives everything
  // sent to it.
  RecordSink view;
  std::unique_ptr<ViewerProcess> p(CreateViewerProcess(viewerTurn, &view, TPoint(10, 10)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind(), viewerTurn);
  EXPECT_EQ(p->GetCursor(), nullptr);
  p->MouseMove(0, TPoint(50, 50)); // before the press: nothing
  EXPECT_TRUE(view.got.empty());
  Drag(*p);
  ASSERT_EQ(view.got.size(), 3u);
  // Columns are dx, dy, x, y and moving. The last row is the release: no step, the final position,
  // and moving off.
  const int32_t want[3][5] = {{3, 4, 13, 14, 1}, {0, 6, 13, 20, 1}, {0, 0, 13, 20, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(view.got[i].message, uint32_t(WM_VIEW_TURN));
    const ViewTurnRecord& r = view.got[i].turn;
    EXPECT_EQ(r.dx, want[i][0]);
    EXPECT_EQ(r.dy, want[i][1]);
    EXPECT_EQ(r.x, want[i][2]);
    EXPECT_EQ(r.y, want[i][3]);
    EXPECT_EQ(r.moving, want[i][4] != 0);
  }
  // Started by the mouse, it is done at the release.
  EXPECT_FALSE(p->IsActive());
}

TEST(ViewerProcess, MovingAndZoomingSendTheirRecords) {
  RecordSink view;
  std::unique_ptr<ViewerProcess> move(CreateViewerProcess(viewerMove, &view, TPoint(10, 10)));
  Drag(*move);
  ASSERT_EQ(view.got.size(), 3u);
  EXPECT_EQ(view.got[0].message, uint32_t(WM_VIEW_MOVE));
  EXPECT_EQ(view.got[0].move.dx, 3);
  EXPECT_EQ(view.got[0].move.dy, 4);
  EXPECT_TRUE(view.got[1].move.moving);
  EXPECT_FALSE(view.got[2].move.moving);
  view.got.clear();
  std::unique_ptr<ViewerProcess> zoom(CreateViewerProcess(viewerZoom, &view, TPoint(10, 10)));
  Drag(*zoom);
  // Only vertical steps zoom: 1.01 for every pixel up, relative, without a centre.
  ASSERT_EQ(view.got.size(), 2u);
  EXPECT_EQ(view.got[0].message, uint32_t(WM_VIEW_ZOOM));
  // Window y grows downwards, so dragging down shrinks: the 4 pixel step gives about 0.961 and the
  // 6 pixel step about 0.942. The release adds no record here, hence two instead of the three that
  // turning and moving send.
  EXPECT_DOUBLE_EQ(view.got[0].zoom.factor, std::pow(1.01, -4));
  EXPECT_DOUBLE_EQ(view.got[1].zoom.factor, std::pow(1.01, -6));
  EXPECT_TRUE(view.got[1].zoom.relative);
  EXPECT_FALSE(view.got[1].zoom.centre);
  EXPECT_FALSE(zoom->IsActive());
}

TEST(ViewerProcess, StartedWithoutThePointerAProcessStaysForTheNextDrag) {
  RecordSink view;
  for (int32_t kind : {viewerTurn, viewerMove, viewerZoom, viewerKind1541, viewerKind1542}) {
    view.got.clear();
    std::unique_ptr<ViewerProcess> p(CreateViewerProcess(kind, &view));
    ASSERT_NE(p, nullptr) << kind;
    EXPECT_EQ(p->Kind(), kind);
    Drag(*p);
    EXPECT_TRUE(p->IsActive()) << kind;
    // The two remaining kinds take the whole drag and stay active but send the view nothing.
    const bool sends = kind == viewerTurn || kind == viewerMove || kind == viewerZoom;
    EXPECT_EQ(!view.got.empty(), sends) << kind;
  }
  // An unknown kind gives no process, and neither does a known kind without a window.
  EXPECT_EQ(CreateViewerProcess(1537, &view), nullptr);
  EXPECT_EQ(CreateViewerProcess(viewerTurn, nullptr), nullptr);
}

TEST(ViewerProcess, ARecordThatCannotBeDeliveredIsFreed) {
  HWND gone = nullptr;
  {
    RecordSink view;
    // The handle is copied out because the view is destroyed at the end of this scope, which
    // leaves a handle without a window.
    gone = view.GetHandle();
  }
  // LeakSanitizer watches the record.
  EXPECT_EQ(SendViewRecord(gone, WM_VIEW_MOVE, new ViewMoveRecord{1, 2, true}), 0);
  // With no record there is nothing to send or free, and the result is 0 as well.
  EXPECT_EQ(SendViewRecord(gone, WM_VIEW_MOVE, static_cast<ViewMoveRecord*>(nullptr)), 0);
}

// The maker hook is a plain function and cannot carry the log with it, so the log is passed
// through this variable. It must be set before a process is made.
std::vector<ScriptedViewerProcess::Event>* makerLog = nullptr;
ViewerProcess* MakeScripted(int32_t kind, TWindow* window, const TPoint*) {
  return new ScriptedViewerProcess(kind, window, makerLog);
}

TEST(ViewerProcess, TheMakerHookReplacesTheProcessesAndIsGivenBack) {
  RecordSink view;
  std::vector<ScriptedViewerProcess::Event> log;
  makerLog = &log;
  // The setter returns the maker that was in place, and null stands for the built-in processes.
  EXPECT_EQ(SetViewerProcessMaker(MakeScripted), nullptr);
  std::unique_ptr<ViewerProcess> p(CreateViewerProcess(4242, &view, TPoint(1, 2)));
  ASSERT_NE(p, nullptr);
  p->ButtonDown(MK_LBUTTON, TPoint(1, 2));
  EXPECT_EQ(SetViewerProcessMaker(nullptr), MakeScripted);
  // Kind 4242 has no built-in process, so getting one above proves the hook was asked, and getting
  // none here proves it is gone.
  EXPECT_EQ(CreateViewerProcess(4242, &view), nullptr);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].process, 4242);
  EXPECT_EQ(log[0].kind, ScriptedViewerProcess::Event::buttonDown);
  // The log is local to this test, so the pointer must not outlive it.
  makerLog = nullptr;
}

TEST(ScriptedViewerProcess, SendsOneQueuedRecordPerEventAndLogsThem) {
  RecordSink view;
  std::vector<ScriptedViewerProcess::Event> log;
  ScriptedViewerProcess p(viewerMove, &view, &log);
  // Queue returns the process, so calls can be chained. Records leave in the order queued whatever
  // the kind of the process: this one is viewerMove, yet it sends a wheel record first.
  p.Queue(WM_VIEW_WHEEL, ViewWheelRecord{0, 5, true})
      .Queue(WM_VIEW_TURN_2, ViewTurnRecord{1, 2, 3, 4, false})
      .Queue(WM_VIEW_MOVE, ViewMoveRecord{7, 8, false})
      .Queue(WM_VIEW_ZOOM, ViewZoomRecord{2.0, 1, 1, true, false});
  p.ButtonDown(MK_MBUTTON, TPoint(3, 4));
  p.Timer(9);
  // The two events above each took one of the four records.
  EXPECT_EQ(p.Queued(), 2u);
  p.SendAll();
  p.MouseMove(0, TPoint(5, 5)); // nothing left to send
  ASSERT_EQ(view.got.size(), 4u);
  EXPECT_EQ(view.got[0].wheel.delta, 5);
  EXPECT_EQ(view.got[1].message, uint32_t(WM_VIEW_TURN_2));
  EXPECT_EQ(view.got[1].turn.y, 4);
  EXPECT_EQ(view.got[2].move.dy, 8);
  EXPECT_DOUBLE_EQ(view.got[3].zoom.factor, 2.0);
  // The move with an empty queue is still logged, while SendAll adds no entry, which makes three.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].keys, uint32_t(MK_MBUTTON));
  EXPECT_EQ(log[1].kind, ScriptedViewerProcess::Event::timer);
  EXPECT_EQ(log[1].id, 9u);
  EXPECT_EQ(log[2].point, TPoint(5, 5));
  // Records still queued at the end are never made.
  ScriptedViewerProcess q(viewerTurn, &view);
  q.Queue(WM_VIEW_MOVE, ViewMoveRecord{});
  EXPECT_TRUE(q.IsActive());
  q.SetActive(false);
  EXPECT_FALSE(q.IsActive());
}

} // namespace
