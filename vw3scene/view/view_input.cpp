// The model view's response table, its mouse and timer handling through the viewer processes, and
// the records those processes send.
#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/mb_math.h"
#include "platform/winui/window/message_queue.h"
#include "vw3curve/base/axis3d.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3scene/view/projection.h"
#include "vw3scene/view/view_commands.h"

namespace {

// Takes the record of a record message: a copy of it, the record freed. False for a null lParam,
// which any host can send through HandleMessage.
template <class Record>
bool TakeRecord(LPARAM lParam, Record& out) {
  // The record must have been made with new as exactly this type, and each message can be taken
  // once. It is freed before the handler starts its work, so handlers may return early without
  // leaking it.
  Record* record = reinterpret_cast<Record*>(lParam);
  if (record == nullptr) return false;
  out = *record;
  delete record;
  return true;
}

TPoint PointOf(LPARAM lParam) { return TPoint(PointXOf(lParam), PointYOf(lParam)); }

} // namespace

// Ties WM_COMMAND with one identifier to EvCommand, which reads the identifier again from the low
// word of wParam.
#define VIEW_COMMAND(id)                                                                                     \
  TResponseTableEntry { WM_COMMAND, id, 0, EvMessage<D3OGLView, &D3OGLView::EvCommand>(WM_COMMAND).Dispatch }

// A command needs an entry here as well as its branch in RunCommand: without the entry, this table
// does not lead it to EvCommand. The empty entry ends the table and must stay last.
const TResponseTableEntry D3OGLView::table[] = {
    EvMessage<D3OGLView, &D3OGLView::EvSetCursor>(WM_SETCURSOR),
    EvMessage<D3OGLView, &D3OGLView::EvLButtonDown>(WM_LBUTTONDOWN),
    EvMessage<D3OGLView, &D3OGLView::EvButtonUp>(WM_LBUTTONUP),
    EvMessage<D3OGLView, &D3OGLView::EvMButtonDown>(WM_MBUTTONDOWN),
    EvMessage<D3OGLView, &D3OGLView::EvButtonUp>(WM_MBUTTONUP),
    EvMessage<D3OGLView, &D3OGLView::EvMouseMove>(WM_MOUSEMOVE),
    EvMessage<D3OGLView, &D3OGLView::EvTimer>(WM_TIMER),
    EvMessage<D3OGLView, &D3OGLView::EvZoomRecord>(WM_VIEW_ZOOM),
    EvMessage<D3OGLView, &D3OGLView::EvColoursChanged>(WM_VIEW_COLOURS_CHANGED),
    EvMessage<D3OGLView, &D3OGLView::EvMoveRecord>(WM_VIEW_MOVE),
    EvMessage<D3OGLView, &D3OGLView::EvTurnRecord>(WM_VIEW_TURN),
    EvMessage<D3OGLView, &D3OGLView::EvTurnRecord>(WM_VIEW_TURN_2),
    EvMessage<D3OGLView, &D3OGLView::EvWheelRecord>(WM_VIEW_WHEEL),
    EvMessage<D3OGLView, &D3OGLView::EvToParent700>(WM_VIEW_TO_PARENT_1),
    EvMessage<D3OGLView, &D3OGLView::EvToParent701>(WM_VIEW_TO_PARENT_2),
    VIEW_COMMAND(CM_VIEW_END_PROCESS),
    VIEW_COMMAND(CM_VIEW_PROCESS_MOVE),
    VIEW_COMMAND(CM_VIEW_PROCESS_ZOOM),
    VIEW_COMMAND(CM_VIEW_PROCESS_1541),
    VIEW_COMMAND(CM_VIEW_PROCESS_1542),
    VIEW_COMMAND(CM_VIEW_PROCESS_TURN),
    VIEW_COMMAND(CM_VIEW_REFRESH),
    VIEW_COMMAND(CM_VIEW_FIT),
    VIEW_COMMAND(CM_VIEW_ZOOM_IN),
    VIEW_COMMAND(CM_VIEW_ZOOM_OUT),
    VIEW_COMMAND(CM_VIEW_TURN_PLUS_10),
    VIEW_COMMAND(CM_VIEW_TURN_MINUS_10),
    VIEW_COMMAND(CM_VIEW_TURN_PLUS_90),
    VIEW_COMMAND(CM_VIEW_TURN_MINUS_90),
    VIEW_COMMAND(CM_VIEW_ROTATE_LEFT),
    VIEW_COMMAND(CM_VIEW_ROTATE_RIGHT),
    VIEW_COMMAND(6054),
    VIEW_COMMAND(6056),
    VIEW_COMMAND(6058),
    VIEW_COMMAND(6060),
    VIEW_COMMAND(6062),
    VIEW_COMMAND(6064),
    VIEW_COMMAND(6066),
    VIEW_COMMAND(CM_VIEW_MODE_WIRE),
    VIEW_COMMAND(CM_VIEW_MODE_BACKGROUND),
    VIEW_COMMAND(CM_VIEW_MODE_HIDDEN),
    VIEW_COMMAND(CM_VIEW_MODE_SHADED),
    VIEW_COMMAND(CM_VIEW_PERSPECTIVE),
    VIEW_COMMAND(CM_VIEW_EXPLODED),
    VIEW_COMMAND(CM_VIEW_PRINT),
    {}};

#undef VIEW_COMMAND

// This table is searched before that of the base class, so an entry here wins over one for the
// same message there.
bool D3OGLView::Find(TEventInfo& info) { return SearchEntries(table, info) || SimpleOGLView::Find(info); }

LRESULT D3OGLView::EvSetCursor(WPARAM wParam, LPARAM lParam) {
  const HWND window = reinterpret_cast<HWND>(wParam);
  // The process chooses the cursor only over this window's own client area. Borders, child windows
  // and a view without a process get the default handling.
  if (viewerProcess == nullptr || window == nullptr || window != GetHandle() ||
      static_cast<int16_t>(LoWord(static_cast<uintptr_t>(lParam))) != HTCLIENT)
    return DefaultProcessing();
  const HCURSOR cursor = viewerProcess->GetCursor();
  ::SetCursor(cursor != nullptr ? cursor : LoadCursor(nullptr, IDC_ARROW));
  // A nonzero answer tells the system that the cursor is set and stops further processing.
  return 1;
}

LRESULT D3OGLView::EvLButtonDown(WPARAM wParam, LPARAM lParam) {
  const TPoint point = PointOf(lParam);
  // With no process running, the left button starts turning; a running one keeps the button for
  // itself. The pointer is tested again below, as there may still be no process.
  if (viewerProcess == nullptr) SetViewerProcess(CreateViewerProcess(viewerTurn, this, point));
  if (viewerProcess != nullptr) viewerProcess->ButtonDown(static_cast<uint32_t>(wParam), point);
  return DefaultProcessing();
}

LRESULT D3OGLView::EvButtonUp(WPARAM wParam, LPARAM lParam) {
  if (viewerProcess != nullptr) {
    viewerProcess->ButtonUp(static_cast<uint32_t>(wParam), PointOf(lParam));
    // Tested again because the process may have been ended during its own ButtonUp. One that is
    // still active goes on after the release.
    if (viewerProcess != nullptr && !viewerProcess->IsActive()) EndViewerProcess();
  }
  return DefaultProcessing();
}

LRESULT D3OGLView::EvMButtonDown(WPARAM wParam, LPARAM lParam) {
  const TPoint point = PointOf(lParam);
  // The middle button starts moving with shift held and zooming without it, unless a process
  // already runs.
  if (viewerProcess == nullptr)
    SetViewerProcess(CreateViewerProcess((wParam & MK_SHIFT) != 0 ? viewerMove : viewerZoom, this, point));
  if (viewerProcess != nullptr) viewerProcess->ButtonDown(static_cast<uint32_t>(wParam), point);
  return DefaultProcessing();
}

LRESULT D3OGLView::EvMouseMove(WPARAM wParam, LPARAM lParam) {
  if (viewerProcess != nullptr) viewerProcess->MouseMove(static_cast<uint32_t>(wParam), PointOf(lParam));
  return DefaultProcessing();
}

LRESULT D3OGLView::EvTimer(WPARAM wParam, LPARAM) {
  if (viewerProcess != nullptr) viewerProcess->Timer(wParam);
  return 0;
}

LRESULT D3OGLView::EvZoomRecord(WPARAM, LPARAM lParam) {
  ViewZoomRecord r;
  if (!TakeRecord(lParam, r)) return 0;
  MbPlacement3D& place = viewProjection.placement;
  if (r.centre) {
    if (context != nullptr) {
      CurrentContextScope scope(deviceContext, context);
      if (scope.IsCurrent()) {
        const detail::GLCalls& gl = detail::Gl();
        // The matrices the next paint draws with.
        CalculateOpenGLModelMatrix(viewProjection);
        double model[16] = {}, projection[16] = {};
        int32_t viewport[4] = {};
        gl.GetDoublev(GL_MODELVIEW_MATRIX, model);
        gl.GetDoublev(GL_PROJECTION_MATRIX, projection);
        gl.GetIntegerv(GL_VIEWPORT, viewport);
        double wx = 0, wy = 0, wz = 0;
        MbCartPoint3D at;
        // The placement origin is projected first to get its window depth. The mouse point is then
        // taken back into the model at that depth, so the origin shifts without leaving its depth.
        // Mouse y counts downwards and OpenGL's upwards: in a viewport 400 high, y = 100 becomes
        // 300. If either step fails or gives a non-finite point, the origin stays.
        if (glu_Project(place.origin.x, place.origin.y, place.origin.z, model, projection, viewport, &wx, &wy,
                        &wz) &&
            glu_UnProject(r.x, viewport[3] - r.y, wz, model, projection, viewport, &at.x, &at.y, &at.z) &&
            std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))
          place.origin = at;
      }
    } else {
      // Without a context the shift is reckoned in pixels from the client centre: in 400 by 300,
      // the point (250, 100) moves the placement 50 pixels along X and 50 along Y, times
      // pixelSize.
      const TRect client = GetClientRect();
      const double cx = client.Width() / 2.0, cy = client.Height() / 2.0;
      place.Move((place.axisX * (r.x - cx) - place.axisY * (r.y - cy)) * pixelSize);
    }
  }
  // A relative factor multiplies the zoom; otherwise the value is the view scale to reach.
  if (r.relative)
    ZoomBy(r.factor);
  else
    ZoomToScale(r.factor);
  return 0;
}

LRESULT D3OGLView::EvColoursChanged(WPARAM, LPARAM) {
  if (context != nullptr) {
    // Both the list and the clear colour belong to the rendering context, so it must be current
    // for the two calls.
    CurrentContextScope scope(deviceContext, context);
    if (scope.IsCurrent()) {
      DeleteDisplayList(false);
      SetOGLClearColor(nullptr);
    }
  }
  Repaint();
  return 0;
}

LRESULT D3OGLView::EvMoveRecord(WPARAM, LPARAM lParam) {
  ViewMoveRecord r;
  if (!TakeRecord(lParam, r)) return 0;
  // Set before IsMoving is asked below: in perspective the list is kept during the drag and
  // dropped with the record that ends it.
  SetMoving(r.moving);
  MbPlacement3D& place = viewProjection.placement;
  // Same signs as in KeyPressed: the placement goes against the mouse in X, so the model follows
  // the mouse.
  place.Move((place.axisY * double(r.dy) - place.axisX * double(r.dx)) * pixelSize);
  viewProjection.orientation = -1;
  if (viewProjection.perspective && !IsMoving()) DropDisplayList(true);
  Repaint();
  return 0;
}

LRESULT D3OGLView::EvTurnRecord(WPARAM, LPARAM lParam) {
  ViewTurnRecord r;
  if (!TakeRecord(lParam, r)) return 0;
  MbCartPoint3D centre;
  if (!ModelCentre(centre)) return 0;
  const MbPlacement3D& place = viewProjection.placement;
  // With Alt held the model turns about the view's Z axis; otherwise it rolls about an axis in the
  // view plane.
  if (GetKeyState(VK_MENU) < 0) {
    // The angle swept about the client centre from where the mouse was to where it is.
    const TRect client = GetClientRect();
    const double cx = client.Width() / 2.0, cy = client.Height() / 2.0;
    const double bx = r.x - cx, by = r.y - cy;
    const double ax = bx - r.dx, ay = by - r.dy;
    // The cross product of the old and new arms, divided by both lengths, is the sine of the swept
    // angle. With the centre at (100, 100), a mouse that went from (150, 100) to (100, 150) has
    // the arms (50, 0) and (0, 50): 2500 / 50 / 50 = 1, a quarter turn. An arm of zero length
    // gives no turn.
    double s = ax * by - ay * bx;
    const double b = std::hypot(bx, by), a = std::hypot(ax, ay);
    s = b != 0.0 ? s / b : 0.0;
    s = a != 0.0 ? s / a : 0.0;
    // Rounding can carry the quotient just past 1, where asin would give a NaN.
    s = std::min(1.0, std::max(-1.0, s));
    TurnPlacement(centre, place.axisZ, std::asin(s));
  } else {
    // One pixel of drag is one degree: dx = 3 and dy = 4 turn by 5 degrees, about an axis across
    // the drag.
    TurnPlacement(centre, -(place.axisY * double(r.dx) + place.axisX * double(r.dy)),
                  std::hypot(double(r.dx), double(r.dy)) * Math::DEGRAD);
  }
  SetMoving(r.moving);
  viewProjection.orientation = -1;
  Repaint();
  return 0;
}

LRESULT D3OGLView::EvWheelRecord(WPARAM, LPARAM lParam) {
  ViewWheelRecord r;
  if (!TakeRecord(lParam, r)) return 0;
  SetMoving(r.moving);
  double z = viewProjection.zoom;
  // A delta of 20 multiplies the zoom by 0.8, one of -20 by 1.2. A delta of 0 keeps the zoom, yet
  // the record still passes on its moving flag. From 100 upwards the product is zero or negative,
  // and the range test below refuses it.
  if (std::fabs(double(r.delta)) > 0.1) z = viewProjection.zoom * (1.0 - 0.01 * r.delta);
  if (0.001 < z && z < 1000.0) {
    viewProjection.zoom = z;
    if (context != nullptr) {
      CurrentContextScope scope(deviceContext, context);
      // The projection is set up with the new zoom while the context is current; without a context
      // only the stored zoom changes.
      if (scope.IsCurrent()) SetProjection();
    }
    viewProjection.orientation = -1;
  }
  if (viewProjection.perspective && !IsMoving()) DropDisplayList(true);
  Repaint();
  return 0;
}

LRESULT D3OGLView::EvToParent700(WPARAM wParam, LPARAM lParam) {
  // Calls the parent object directly, so its answer goes back to whoever sent the message; without
  // a parent the answer is 0.
  return parent != nullptr ? parent->HandleMessage(parent->GetHandle(), WM_VIEW_TO_PARENT_1, wParam, lParam)
                           : 0;
}

LRESULT D3OGLView::EvToParent701(WPARAM wParam, LPARAM lParam) {
  return parent != nullptr ? parent->HandleMessage(parent->GetHandle(), WM_VIEW_TO_PARENT_2, wParam, lParam)
                           : 0;
}
