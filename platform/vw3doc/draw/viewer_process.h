// Viewer processes: mouse-driven operations that run in a 3D view window while the user turns,
// moves or zooms it. The view owns the process it runs, passes it the mouse and timer events it
// gets and ends it when it reports itself inactive; the process answers by sending the view
// records of what to change.
//
// Records. Messages 0x600 and 0x603 to 0x606 carry in lParam a record made with `new` in this
// process; the view reads it, frees it and answers 0. SendViewRecord frees a record that could not
// be delivered, so a record never outlives its message. Records never leave the process.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/winui/classlib/window.h"
#include "platform/winui/window/cursor.h"

// The messages of the records.
enum : uint32_t {
  WM_VIEW_ZOOM = 0x600,   // ViewZoomRecord
  WM_VIEW_MOVE = 0x603,   // ViewMoveRecord
  WM_VIEW_TURN = 0x604,   // ViewTurnRecord
  WM_VIEW_TURN_2 = 0x605, // ViewTurnRecord
  WM_VIEW_WHEEL = 0x606,  // ViewWheelRecord
};

// Zoom by `factor` (relative) or to the view scale `factor`, about the window point (x, y) when
// `centre` is set.
struct ViewZoomRecord {
  double factor = 1.0;
  int32_t x = 0;
  int32_t y = 0;
  bool centre = false;
  bool relative = true;
};

// Move the view by a pixel offset.
struct ViewMoveRecord {
  int32_t dx = 0;
  int32_t dy = 0;
  bool moving = false;
};

// Turn the view by a mouse movement (dx, dy) ending at the window point (x, y).
struct ViewTurnRecord {
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t x = 0;
  int32_t y = 0;
  bool moving = false;
};

// Zoom by wheel steps.
struct ViewWheelRecord {
  int32_t unused = 0;
  int32_t delta = 0;
  bool moving = false;
};

// Sends `record` (made with new) to `view` as `message`; the view frees it. A record that cannot
// be delivered (no such window) is freed here. Gives the view's answer, 0 when not delivered.
template <class Record>
LRESULT SendViewRecord(HWND view, uint32_t message, Record* record) {
  if (record == nullptr) return 0;
  if (!IsWindow(view)) {
    delete record;
    return 0;
  }
  return SendMessage(view, message, 0, reinterpret_cast<LPARAM>(record));
}

// The kinds of process.
enum : int32_t {
  viewerTurn = 1536, // turns the view while the button is held
  viewerMove = 1539, // moves the view while the button is held
  viewerZoom = 1540, // zooms the view while the button is held
  viewerKind1541 = 1541,
  viewerKind1542 = 1542,
};

class ViewerProcess {
public:
  // A process of `kind` for `window` (not owned; it must outlive the process).
  ViewerProcess(int32_t kind, TWindow* window) : kind_(kind), window_(window) {}
  virtual ~ViewerProcess();
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  int32_t Kind() const { return kind_; }
  TWindow* GetWindow() const { return window_; }

  // The cursor the view shows while the process runs; null for none (the view shows the arrow).
  virtual HCURSOR GetCursor() const;
  // A mouse button went down or up, or the mouse moved: the key flags of the message (MK_*) and
  // the point in the window's client area.
  virtual void ButtonDown(uint32_t keys, TPoint point);
  virtual void ButtonUp(uint32_t keys, TPoint point);
  virtual void MouseMove(uint32_t keys, TPoint point);
  // A timer of the view window fired.
  virtual void Timer(uintptr_t id);
  // False once the process is done: the view then ends it.
  virtual bool IsActive() const;

private:
  int32_t kind_;
  TWindow* window_;
};

// Makes a process for CreateViewerProcess: kind, window, the point the mouse started at (null for
// a process started without the mouse). Null: no process.
using ViewerProcessMaker = ViewerProcess* (*)(int32_t kind, TWindow* window, const TPoint* point);

// A new process of `kind` for `window`, the caller's; null for a null window or an unknown kind.
// Started with a point (a button went down there), a dragging process is done at the button's
// release; started without one (a command), it stays until it is ended, one drag after another.
//   viewerTurn: ViewTurnRecord (0x604) for each move with the button down, moving set, and one at
//               the release with moving clear;
//   viewerMove: the same with ViewMoveRecord (0x603);
//   viewerZoom: a relative ViewZoomRecord (0x600) for each move with the button down, the factor
//               1.01 to the power of the upward pixels;
//   viewerKind1541, viewerKind1542: start and send nothing.
ViewerProcess* CreateViewerProcess(int32_t kind, TWindow* window);
ViewerProcess* CreateViewerProcess(int32_t kind, TWindow* window, TPoint point);
// Replaces the maker CreateViewerProcess uses (null: the processes above) and gives the one before
// (null when it was those).
ViewerProcessMaker SetViewerProcessMaker(ViewerProcessMaker maker);

// For tests: a process that sends the records it is given. Every event it gets is logged, and
// each button-down, move, button-up and timer sends the next record queued (SendAll sends them
// all at once). Records still queued when it ends are not made at all.
class ScriptedViewerProcess : public ViewerProcess {
public:
  struct Event {
    enum Kind : uint8_t { buttonDown, buttonUp, mouseMove, timer };
    int32_t process = 0; // the kind of the process that got it
    Kind kind = buttonDown;
    uint32_t keys = 0;
    TPoint point;
    uintptr_t id = 0;
  };

  // `log` (not owned, may be null) receives the events; it must outlive the process.
  ScriptedViewerProcess(int32_t kind, TWindow* window, std::vector<Event>* log = nullptr)
      : ViewerProcess(kind, window), log_(log) {}

  // Queues a copy of `record` as `message`: the copy is made with new when it is sent.
  template <class Record>
  ScriptedViewerProcess& Queue(uint32_t message, const Record& record) {
    queue_.push_back([message, record](HWND view) { SendViewRecord(view, message, new Record(record)); });
    return *this;
  }
  // Sends every queued record now, in order.
  void SendAll();
  size_t Queued() const { return queue_.size() - next_; }
  void SetActive(bool active) { active_ = active; }
  void SetCursor(HCURSOR cursor) { cursor_ = cursor; }

  HCURSOR GetCursor() const override { return cursor_; }
  void ButtonDown(uint32_t keys, TPoint point) override;
  void ButtonUp(uint32_t keys, TPoint point) override;
  void MouseMove(uint32_t keys, TPoint point) override;
  void Timer(uintptr_t id) override;
  bool IsActive() const override { return active_; }

private:
  void Log(Event::Kind kind, uint32_t keys, TPoint point, uintptr_t id);
  void SendNext();

  std::vector<Event>* log_;
  std::vector<std::function<void(HWND)>> queue_;
  size_t next_ = 0;
  HCURSOR cursor_ = nullptr;
  bool active_ = true;
};
