/*
 * Turns mouse events into view records sent to the window of the process. CreateViewerProcess goes
 * through MakeProcess, which uses an installed maker if there is one and the built-in kinds
 * otherwise. A drag process keeps the last mouse point and sends the difference at each step,
 * while the scripted process ignores the movement and sends queued records in order. Records go
 * out synchronously, so the view handles each one before the event method returns.
 */
#include "platform/vw3doc/draw/viewer_process.h"

#include <cmath>

namespace {

ViewerProcessMaker& Maker() {
  static ViewerProcessMaker maker = nullptr;
  return maker;
}

// A process that follows one button from its press to its release and reports each step.
class DragProcess : public ViewerProcess {
public:
  // Without a start point the process is sticky: a release ends the drag but leaves the process
  // active for the next one.
  DragProcess(int32_t kind, TWindow* window, const TPoint* start)
      : ViewerProcess(kind, window), sticky_(start == nullptr), last_(start != nullptr ? *start : TPoint()) {}

  void ButtonDown(uint32_t, TPoint point) override {
    down_ = true;
    last_ = point;
  }
  void MouseMove(uint32_t, TPoint point) override {
    // Moves count only after ButtonDown, even when the process was given a start point.
    if (!down_) return;
    const int32_t dx = point.x - last_.x, dy = point.y - last_.y;
    if (dx == 0 && dy == 0) return;
    // The point is stored before sending, so each record carries only the new step: moves to x =
    // 10, 14, 15 after a press at 10 send 4, then 1.
    last_ = point;
    Send(dx, dy, point, true);
  }
  void ButtonUp(uint32_t, TPoint point) override {
    if (!down_) return;
    down_ = false;
    const int32_t dx = point.x - last_.x, dy = point.y - last_.y;
    last_ = point;
    // The last record ends the interaction: the view draws fully again.
    Send(dx, dy, point, false);
    if (!sticky_) active_ = false;
  }
  bool IsActive() const override { return active_; }

private:
  void Send(int32_t dx, int32_t dy, TPoint at, bool moving) {
    const HWND view = GetWindow()->GetHandle();
    switch (Kind()) {
    case viewerTurn:
      SendViewRecord(view, WM_VIEW_TURN, new ViewTurnRecord{dx, dy, at.x, at.y, moving});
      break;
    case viewerMove:
      SendViewRecord(view, WM_VIEW_MOVE, new ViewMoveRecord{dx, dy, moving});
      break;
    default:
      // Window y grows downward, so an upward drag of 10 pixels has dy = -10 and gives 1.01 to the
      // power 10, about 1.105. Without vertical movement the factor would be 1, so nothing is
      // sent, not even at the release.
      if (dy != 0)
        SendViewRecord(view, WM_VIEW_ZOOM, new ViewZoomRecord{std::pow(1.01, -dy), at.x, at.y, false, true});
      break;
    }
  }

  bool sticky_;
  bool down_ = false;
  bool active_ = true;
  TPoint last_;
};

ViewerProcess* MakeProcess(int32_t kind, TWindow* window, const TPoint* point) {
  if (window == nullptr) return nullptr;
  // An installed maker replaces the built-in kinds entirely: it also gets kinds unknown here, and
  // its null result is final.
  if (Maker() != nullptr) return Maker()(kind, window, point);
  switch (kind) {
  case viewerTurn:
  case viewerMove:
  case viewerZoom:
    return new DragProcess(kind, window, point);
  case viewerKind1541:
  case viewerKind1542:
    return new ViewerProcess(kind, window);
  default:
    return nullptr;
  }
}

} // namespace

ViewerProcess::~ViewerProcess() = default;

HCURSOR ViewerProcess::GetCursor() const { return nullptr; }

void ViewerProcess::ButtonDown(uint32_t, TPoint) {}

void ViewerProcess::ButtonUp(uint32_t, TPoint) {}

void ViewerProcess::MouseMove(uint32_t, TPoint) {}

void ViewerProcess::Timer(uintptr_t) {}

bool ViewerProcess::IsActive() const { return true; }

ViewerProcess* CreateViewerProcess(int32_t kind, TWindow* window) {
  return MakeProcess(kind, window, nullptr);
}

ViewerProcess* CreateViewerProcess(int32_t kind, TWindow* window, TPoint point) {
  return MakeProcess(kind, window, &point);
}

ViewerProcessMaker SetViewerProcessMaker(ViewerProcessMaker maker) {
  const ViewerProcessMaker before = Maker();
  Maker() = maker;
  return before;
}

// The position is read again after each send, so the process must stay alive until the last record
// has been handled.
void ScriptedViewerProcess::SendAll() {
  while (next_ < queue_.size()) SendNext();
}

void ScriptedViewerProcess::ButtonDown(uint32_t keys, TPoint point) {
  // The event is logged before the record goes out, so it comes ahead of events that the view
  // causes while handling that record.
  Log(Event::buttonDown, keys, point, 0);
  SendNext();
}

void ScriptedViewerProcess::ButtonUp(uint32_t keys, TPoint point) {
  Log(Event::buttonUp, keys, point, 0);
  SendNext();
}

void ScriptedViewerProcess::MouseMove(uint32_t keys, TPoint point) {
  Log(Event::mouseMove, keys, point, 0);
  SendNext();
}

void ScriptedViewerProcess::Timer(uintptr_t id) {
  Log(Event::timer, 0, TPoint(), id);
  SendNext();
}

void ScriptedViewerProcess::Log(Event::Kind kind, uint32_t keys, TPoint point, uintptr_t id) {
  if (log_ == nullptr) return;
  Event e;
  e.process = Kind();
  e.kind = kind;
  e.keys = keys;
  e.point = point;
  e.id = id;
  log_->push_back(e);
}

void ScriptedViewerProcess::SendNext() {
  if (next_ >= queue_.size()) return;
  // The view may end this process while it handles the record: take the sender out first.
  const std::function<void(HWND)> send = queue_[next_++];
  send(GetWindow()->GetHandle());
}
