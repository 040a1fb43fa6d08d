/*
 * Keeps a tree of windows in memory and carries out the window calls on it. Handles resolve
 * through one table to WindowObjects; each object names its parent and lists its children, and
 * top-level windows stand in a list of their own. SendMessage calls the window's target directly,
 * or DefWindowProc when it has none. Changes to place, visibility or text only mark update areas,
 * which NextWindowToPaint later finds for the message pump. Handlers run in the middle of several
 * operations and may call back in, so the order of steps in DestroyWindow and SetFocus matters.
 */
#include "platform/winui/window/window.h"

#include <algorithm>
#include <vector>

#include "platform/winui/base/detail/handle_table.h"
#include "platform/winui/base/detail/text_buffer.h"
#include "platform/winui/window/metrics.h"

namespace {

// One window's state. The style word is also the live record of visibility and enabling:
// ShowWindow and EnableWindow flip WS_VISIBLE and WS_DISABLED in it, and the queries read those
// bits.
struct WindowObject {
  std::string text;
  std::string className;
  HWND parent = nullptr;
  std::vector<HWND> children; // top first
  uint32_t style = 0;
  int32_t id = 0;
  TRect rect; // relative to the parent's client area
  // In client coordinates; empty means there is nothing to repaint.
  TRect update;
  bool erase = false;
  // Set once DestroyWindow has begun, so that a handler calling it again for the same window gets
  // false instead of a second teardown.
  bool destroying = false;
  // A plain pointer that is not deleted here; null leaves messages to DefWindowProc.
  detail::WindowTarget* target = nullptr;
};

struct Windows {
  detail::HandleTable<WindowObject, HWND> table;
  std::vector<HWND> topLevel; // top first
  HWND mainWindow = nullptr;
  HWND focus = nullptr;
  bool focusAnnounced = false; // the focus window has had its WM_SETFOCUS
  // Goes up with each change made by SetFocus, which lets an outer call notice that a handler
  // moved the focus again.
  uint64_t focusChanges = 0;
  TPoint cursor;
};

Windows& TheWindows() {
  static Windows windows;
  return windows;
}

WindowObject* Find(HWND window) { return TheWindows().table.Find(window); }

// The list a window stands in: its parent's children, or the top-level windows.
std::vector<HWND>* SiblingsOf(const WindowObject& object) {
  if (!object.parent) return &TheWindows().topLevel;
  // A parent that no longer resolves gives null, so callers test the list before they use it.
  WindowObject* parent = Find(object.parent);
  return parent ? &parent->children : nullptr;
}

void Unlink(std::vector<HWND>& list, HWND window) {
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

// The insets of caption and frames that the style asks for: left, top, right, bottom.
TRect NonClient(uint32_t style) {
  int32_t frameX = 0, frameY = 0, caption = 0;
  // The first matching frame wins and widths do not add up. WS_CAPTION is WS_DLGFRAME and
  // WS_BORDER together, so a caption needs both bits, and without WS_THICKFRAME it comes with the
  // dialog frame. By default such a window has insets 3, 3 + 18 = 21, 3, 3.
  if (style & (WS_THICKFRAME)) {
    frameX = GetSystemMetrics(SM_CXFRAME);
    frameY = GetSystemMetrics(SM_CYFRAME);
  } else if ((style & WS_DLGFRAME) || (style & DS_MODALFRAME)) {
    frameX = GetSystemMetrics(SM_CXDLGFRAME);
    frameY = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    frameX = GetSystemMetrics(SM_CXBORDER);
    frameY = GetSystemMetrics(SM_CYBORDER);
  }
  if ((style & WS_CAPTION) == WS_CAPTION) caption = GetSystemMetrics(SM_CYCAPTION);
  return TRect(frameX, frameY + caption, frameX, frameY);
}

// The screen position of the client area's origin.
TPoint ClientOrigin(const WindowObject& object) {
  // Adds up positions and insets from the window to its root. A captioned top-level window at
  // (100, 50) has its client origin at (103, 71); a frameless child at (10, 10) in it gets (113,
  // 81).
  TPoint origin = object.rect.TopLeft();
  if (const WindowObject* parent = object.parent ? Find(object.parent) : nullptr) {
    const TPoint p = ClientOrigin(*parent);
    origin.x += p.x;
    origin.y += p.y;
  }
  const TRect nc = NonClient(object.style);
  return TPoint(origin.x + nc.left, origin.y + nc.top);
}

// The client area starts at (0, 0), and its size is clamped at 0 when the frame is larger than the
// window. With default measures, a captioned 200 × 100 window has 194 × 76.
TRect ClientArea(const WindowObject& object) {
  const TRect nc = NonClient(object.style);
  return TRect(0, 0, std::max(0, object.rect.Width() - nc.left - nc.right),
               std::max(0, object.rect.Height() - nc.top - nc.bottom));
}

// One hidden ancestor is enough to hide a window. The last line is needed because the loop does
// not run at all for a handle that is not a window.
bool Visible(HWND window) {
  for (const WindowObject* o = Find(window); o; o = o->parent ? Find(o->parent) : nullptr)
    if (!(o->style & WS_VISIBLE)) return false;
  return window != nullptr && Find(window) != nullptr;
}

// Marks what `object` covered in its parent for repainting.
void InvalidateCovered(const WindowObject& object) {
  // The rectangle is already in the parent's client coordinates, so it needs no conversion. A
  // top-level window has no parent to repaint.
  if (object.parent) InvalidateRect(object.parent, &object.rect, true);
}

// Lists are top first, so the first window to accept the point wins. Children are searched only
// when the point lies inside their parent, which clips them to it.
HWND DeepestAt(const std::vector<HWND>& windows, TPoint point) {
  for (HWND w : windows) {
    const WindowObject* o = Find(w);
    if (!o || !(o->style & WS_VISIBLE)) continue;
    TRect r;
    GetWindowRect(w, r);
    if (!r.Contains(point)) continue;
    if (HWND inner = DeepestAt(o->children, point)) return inner;
    // Asked only after no child took the point. HTTRANSPARENT passes the point on to the siblings
    // below.
    if (SendMessage(w, WM_NCHITTEST, 0, MakePointLParam(point.x, point.y)) == HTTRANSPARENT) continue;
    return w;
  }
  return nullptr;
}

// A window comes before its own children. A hidden window is skipped with its whole subtree but
// keeps its update area until it is shown.
HWND PaintableIn(const std::vector<HWND>& windows) {
  for (HWND w : windows) {
    const WindowObject* o = Find(w);
    if (!o || !(o->style & WS_VISIBLE)) continue;
    if (!o->update.IsEmpty()) return w;
    if (HWND inner = PaintableIn(o->children)) return inner;
  }
  return nullptr;
}

} // namespace

namespace detail {

bool SetWindowTarget(HWND window, WindowTarget* target) {
  WindowObject* object = Find(window);
  if (!object) return false;
  object->target = target;
  return true;
}

WindowTarget* GetWindowTarget(HWND window) {
  const WindowObject* object = Find(window);
  return object ? object->target : nullptr;
}

HWND NextWindowToPaint() { return PaintableIn(TheWindows().topLevel); }

} // namespace detail

HWND CreateWindowObject(HWND parent, std::string_view text) {
  WindowCreateInfo info;
  info.parent = parent;
  info.text = text;
  return CreateWindowObject(info);
}

// Builds the object, then links it at the bottom of its sibling list. No message is sent, so a
// target hears nothing of the creation.
HWND CreateWindowObject(const WindowCreateInfo& info) {
  Windows& w = TheWindows();
  WindowObject* parentObject = nullptr;
  // An unknown parent is refused before anything is made.
  if (info.parent && !(parentObject = Find(info.parent))) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->text = std::string(info.text);
  object->className = std::string(info.className);
  object->parent = info.parent;
  object->style = info.style;
  object->id = info.id;
  object->rect = info.rect;
  // Right and bottom are raised to left and top, so the size is never negative: left 10 with right
  // 5 becomes width 0.
  object->rect.right = std::max(object->rect.right, object->rect.left);
  object->rect.bottom = std::max(object->rect.bottom, object->rect.top);
  object->target = info.target;
  // Needs rect and style set first, as ClientArea reads both. The whole client area starts out
  // invalid, so a visible window gets a first WM_PAINT.
  object->update = ClientArea(*object);
  object->erase = true;
  const HWND window = w.table.Add(std::move(object));
  (parentObject ? parentObject->children : w.topLevel).push_back(window);
  return window;
}

// Tears down from the top and releases from the bottom: WM_DESTROY reaches the window while its
// children still exist, WM_NCDESTROY after the listed children are destroyed. The handle stays
// valid during both.
bool DestroyWindow(HWND window) {
  WindowObject* object = Find(window);
  if (!object || object->destroying) return false;
  object->destroying = true;
  Windows& w = TheWindows();
  if (w.focus && IsChildOrSelf(window, w.focus)) { // the focus goes without messages
    w.focus = nullptr;
    w.focusAnnounced = false;
  }
  SendMessage(window, WM_DESTROY);
  const std::vector<HWND> children = object->children; // handlers may change the list
  for (HWND child : children) DestroyWindow(child);
  SendMessage(window, WM_NCDESTROY);
  if (std::vector<HWND>* siblings = SiblingsOf(*object)) Unlink(*siblings, window);
  if (object->style & WS_VISIBLE) InvalidateCovered(*object);
  if (w.mainWindow == window) w.mainWindow = nullptr;
  // A handler may have set the focus back into this window during the teardown; it must not keep a
  // handle that is about to go.
  if (w.focus && IsChildOrSelf(window, w.focus)) w.focus = nullptr;
  // Comes last, because SendMessage and the parent lookups above work only while the table holds
  // the window.
  w.table.Remove(window);
  return true;
}

bool IsWindow(HWND window) { return Find(window) != nullptr; }

HWND GetParent(HWND window) {
  const WindowObject* object = Find(window);
  return object ? object->parent : nullptr;
}

// Siblings are kept top first, so GW_HWNDNEXT gives the window just below and GW_HWNDPREV the one
// just above. Null at either end.
HWND GetWindow(HWND window, uint32_t command) {
  const WindowObject* object = Find(window);
  if (!object) return nullptr;
  if (command == GW_CHILD) return object->children.empty() ? nullptr : object->children.front();
  const std::vector<HWND>* siblings = SiblingsOf(*object);
  if (!siblings || siblings->empty()) return nullptr;
  auto at = std::find(siblings->begin(), siblings->end(), window);
  switch (command) {
  case GW_HWNDFIRST:
    return siblings->front();
  case GW_HWNDLAST:
    return siblings->back();
  case GW_HWNDNEXT:
    return at == siblings->end() || at + 1 == siblings->end() ? nullptr : *(at + 1);
  case GW_HWNDPREV:
    return at == siblings->end() || at == siblings->begin() ? nullptr : *(at - 1);
  default:
    return nullptr;
  }
}

int32_t GetWindowTextLength(HWND window) {
  const WindowObject* object = Find(window);
  // Bytes of UTF-8, without a terminator.
  return object ? static_cast<int32_t>(object->text.size()) : 0;
}

// Reads the stored text directly and sends no WM_GETTEXT, so a target that answers that message
// itself is not asked.
int32_t GetWindowText(HWND window, char* buffer, int32_t size) {
  const WindowObject* object = Find(window);
  if (!object) {
    detail::CopyToBuffer(std::string_view(), buffer, size, true);
    return 0;
  }
  return detail::CopyToBuffer(object->text, buffer, size, true);
}

std::string GetWindowText(HWND window) {
  const WindowObject* object = Find(window);
  return object ? object->text : std::string();
}

bool SetWindowText(HWND window, const char* text) {
  // A string_view must not be built from a null pointer, hence the empty text.
  return SetWindowText(window, std::string_view(text ? text : ""));
}

// The text changes only through WM_SETTEXT: a target that handles it decides what is stored. True
// means the message was sent, whatever its answer.
bool SetWindowText(HWND window, std::string_view text) {
  if (!IsWindow(window)) return false;
  const std::string copy(text); // the message carries a terminated text
  SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()));
  return true;
}

HWND GetAppMainWindow() { return TheWindows().mainWindow; }

bool SetAppMainWindow(HWND window) {
  if (window && !IsWindow(window)) return false;
  TheWindows().mainWindow = window;
  return true;
}

std::string GetClassName(HWND window) {
  const WindowObject* object = Find(window);
  return object ? object->className : std::string();
}

// 0 stands for an unknown window or index as well as for a real value of 0. A style with WS_POPUP,
// the top bit, comes out negative.
int32_t GetWindowLong(HWND window, int32_t index) {
  const WindowObject* object = Find(window);
  if (!object) return 0;
  if (index == GWL_STYLE) return static_cast<int32_t>(object->style);
  if (index == GWL_ID) return object->id;
  return 0;
}

// Writes the bare value: unlike ShowWindow and EnableWindow, changing the style here sends no
// message, moves no focus and marks nothing for repainting.
int32_t SetWindowLong(HWND window, int32_t index, int32_t value) {
  WindowObject* object = Find(window);
  if (!object) return 0;
  int32_t previous = 0;
  if (index == GWL_STYLE) {
    previous = static_cast<int32_t>(object->style);
    object->style = static_cast<uint32_t>(value);
  } else if (index == GWL_ID) {
    previous = object->id;
    object->id = value;
  }
  return previous;
}

int32_t GetDlgCtrlID(HWND window) { return GetWindowLong(window, GWL_ID); }

// Looks at direct children only; of several with the same id, the topmost is given.
HWND GetDlgItem(HWND parent, int32_t id) {
  const WindowObject* object = Find(parent);
  if (!object) return nullptr;
  for (HWND child : object->children)
    if (const WindowObject* c = Find(child); c && c->id == id) return child;
  return nullptr;
}

bool IsWindowVisible(HWND window) { return Visible(window); }

// Gives the window's own earlier WS_VISIBLE bit, not whether its ancestors were visible too. A
// command other than SW_HIDE shows it.
bool ShowWindow(HWND window, int32_t command) {
  WindowObject* object = Find(window);
  if (!object) return false;
  const bool was = (object->style & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  if (show == was) return was;
  if (show) {
    object->style |= WS_VISIBLE;
    InvalidateRect(window, nullptr, true);
  } else {
    object->style &= ~static_cast<uint32_t>(WS_VISIBLE);
    Windows& w = TheWindows();
    // The focus may sit in a descendant that is hidden along with this window. It is dropped, not
    // handed to another window.
    if (w.focus && IsChildOrSelf(window, w.focus)) SetFocus(nullptr);
  }
  InvalidateCovered(*object);
  return was;
}

bool IsWindowEnabled(HWND window) {
  const WindowObject* object = Find(window);
  return object && !(object->style & WS_DISABLED);
}

bool EnableWindow(HWND window, bool enable) {
  WindowObject* object = Find(window);
  if (!object) return false;
  const bool wasDisabled = (object->style & WS_DISABLED) != 0;
  // The two differ when nothing would change: an enabled window (false) asked to enable (true)
  // returns here without a message.
  if (wasDisabled != enable) return wasDisabled;
  if (enable)
    object->style &= ~static_cast<uint32_t>(WS_DISABLED);
  else
    object->style |= WS_DISABLED;
  // The style is already changed, so a WM_KILLFOCUS handler sees the window as disabled. WM_ENABLE
  // follows afterwards.
  if (!enable && TheWindows().focus && IsChildOrSelf(window, TheWindows().focus)) SetFocus(nullptr);
  SendMessage(window, WM_ENABLE, enable ? 1 : 0);
  InvalidateRect(window, nullptr, true);
  return wasDisabled;
}

bool GetWindowRect(HWND window, TRect& rect) {
  const WindowObject* object = Find(window);
  if (!object) return false;
  TPoint origin(0, 0);
  if (const WindowObject* parent = object->parent ? Find(object->parent) : nullptr)
    origin = ClientOrigin(*parent);
  // The stored rectangle is relative to the parent's client area, so the parent's client origin is
  // added; for a top-level window that is (0, 0).
  rect = object->rect.Offset(origin.x, origin.y);
  return true;
}

bool GetClientRect(HWND window, TRect& rect) {
  const WindowObject* object = Find(window);
  if (!object) return false;
  rect = ClientArea(*object);
  return true;
}

// Goes the opposite way to ClientArea: a client rectangle (0, 0, 194, 76) with WS_CAPTION grows to
// (-3, -21, 197, 79), which is 200 × 100.
void AdjustWindowRect(TRect& rect, uint32_t style) {
  const TRect nc = NonClient(style);
  rect = TRect(rect.left - nc.left, rect.top - nc.top, rect.right + nc.right, rect.bottom + nc.bottom);
}

bool ClientToScreen(HWND window, TPoint& point) {
  const WindowObject* object = Find(window);
  if (!object) return false;
  const TPoint origin = ClientOrigin(*object);
  point = TPoint(point.x + origin.x, point.y + origin.y);
  return true;
}

bool ScreenToClient(HWND window, TPoint& point) {
  const WindowObject* object = Find(window);
  if (!object) return false;
  const TPoint origin = ClientOrigin(*object);
  point = TPoint(point.x - origin.x, point.y - origin.y);
  return true;
}

// Checks first, then changes place, size, order and visibility in that sequence. The move itself
// sends no message.
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t flags) {
  WindowObject* object = Find(window);
  if (!object) return false;
  std::vector<HWND>* siblings = SiblingsOf(*object);
  if (!(flags & SWP_NOZORDER) && insertAfter != HWND_TOP && insertAfter != HWND_BOTTOM) {
    const WindowObject* after = Find(insertAfter);
    // The reference must be another window under the same parent. The window itself would be
    // unlinked below, leaving no position to insert after.
    if (!after || after->parent != object->parent || insertAfter == window) return false;
  }
  // Must run while the rectangle is still the old one, so that the parent repaints the area being
  // left.
  if (object->style & WS_VISIBLE) InvalidateCovered(*object);
  TRect r = object->rect;
  // A move keeps the size and a resize keeps the top left corner; negative sizes become 0.
  if (!(flags & SWP_NOMOVE)) r = r.Offset(x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) r = TRect(r.left, r.top, r.left + std::max(0, cx), r.top + std::max(0, cy));
  object->rect = r;
  if (!(flags & SWP_NOZORDER) && siblings) {
    // Unlinked first so that it is not listed twice. In A, B, C, placing A after B gives B, C and
    // then B, A, C.
    Unlink(*siblings, window);
    if (insertAfter == HWND_TOP)
      siblings->insert(siblings->begin(), window);
    else if (insertAfter == HWND_BOTTOM)
      siblings->push_back(window);
    else
      siblings->insert(std::find(siblings->begin(), siblings->end(), insertAfter) + 1, window);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
  InvalidateRect(window, nullptr, true);
  return true;
}

bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  // SWP_NOZORDER makes HWND_TOP irrelevant here, so the window keeps its place among its siblings.
  return SetWindowPos(window, HWND_TOP, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool BringWindowToTop(HWND window) {
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND WindowFromPoint(TPoint point) { return DeepestAt(TheWindows().topLevel, point); }

bool GetCursorPos(TPoint& point) {
  point = TheWindows().cursor;
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  // Only stored for GetCursorPos; no mouse message follows.
  TheWindows().cursor = TPoint(x, y);
  return true;
}

bool InvalidateRect(HWND window, const TRect* rect, bool erase) {
  WindowObject* object = Find(window);
  if (!object) return false;
  const TRect client = ClientArea(*object);
  // The part is clipped to the client area and merged into the single rectangle kept per window.
  // An erase request sticks until that area is validated.
  const TRect part = rect ? rect->Intersect(client) : client;
  object->update = object->update.Union(part);
  object->erase = object->erase || erase;
  return true;
}

// All or nothing: with (0, 0, 60, 60) invalid, validating (0, 0, 30, 60) changes nothing, since a
// remainder is not tracked. It still returns true.
bool ValidateRect(HWND window, const TRect* rect) {
  WindowObject* object = Find(window);
  if (!object) return false;
  const TRect& u = object->update;
  const bool covers = !rect || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right &&
                                rect->bottom >= u.bottom);
  if (covers) {
    object->update = TRect();
    object->erase = false;
  }
  return true;
}

bool GetUpdateRect(HWND window, TRect& rect, bool* erase) {
  const WindowObject* object = Find(window);
  // With nothing to repaint, both outputs keep their values.
  if (!object || object->update.IsEmpty()) return false;
  rect = object->update;
  if (erase) *erase = object->erase;
  return true;
}

// Gives the previous focus window. Null can mean that there was none or that `window` is not a
// window, in which case the focus stays where it was.
HWND SetFocus(HWND window) {
  Windows& w = TheWindows();
  if (window && !IsWindow(window)) return nullptr;
  const HWND old = w.focus;
  if (window == old) return old;
  // Set before any message goes out, so GetFocus in the WM_KILLFOCUS handler already gives the new
  // window.
  w.focus = window;
  const uint64_t mine = ++w.focusChanges;
  // WM_KILLFOCUS goes only to a window that had its WM_SETFOCUS. If the focus moves from A to B
  // and A's handler sets C, B was never announced and gets neither message.
  const bool announced = w.focusAnnounced;
  w.focusAnnounced = false;
  if (old && announced && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window));
  if (w.focusChanges != mine) // the kill-focus handler moved the focus itself: its call won
    return old;
  // The handler may have destroyed the window, which leaves the change counter as it was.
  if (window && IsWindow(window)) {
    w.focusAnnounced = true;
    SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
  }
  return old;
}

HWND GetFocus() { return TheWindows().focus; }

// Walks up the parents from `window`; a null ancestor matches nothing.
bool IsChildOrSelf(HWND ancestor, HWND window) {
  if (!ancestor) return false;
  for (HWND w = window; w; w = GetParent(w))
    if (w == ancestor) return true;
  return false;
}

// Calls the handler at once, without the queue. A target receives every message and must call
// DefWindowProc itself for default behavior. 0 is also the answer for a handle that is not a
// window.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  const WindowObject* object = Find(window);
  if (!object) return 0;
  if (object->target) return object->target->HandleMessage(window, message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  WindowObject* object = Find(window);
  if (!object) return 0;
  switch (message) {
  case WM_SETTEXT:
    // lParam is read as a NUL-terminated text and copied; null clears the text.
    object->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    InvalidateRect(window, nullptr, true);
    return 1;
  case WM_GETTEXT:
    return detail::CopyToBuffer(object->text, reinterpret_cast<char*>(lParam), static_cast<int32_t>(wParam),
                                true);
  case WM_GETTEXTLENGTH:
    return static_cast<LRESULT>(object->text.size());
  case WM_CLOSE:
    // This is the default only: a target that wants to stay open handles WM_CLOSE without passing
    // it on here.
    DestroyWindow(window);
    return 0;
  case WM_PAINT:
    ValidateRect(window, nullptr);
    return 0;
  case WM_NCHITTEST:
    return HTCLIENT;
  default:
    return 0;
  }
}

// Stores the text without a message or repaint. A WM_SETTEXT handler can use it, where
// SetWindowText would send the same message again.
bool SetWindowTextDirect(HWND window, std::string_view text) {
  WindowObject* object = Find(window);
  if (!object) return false;
  object->text = std::string(text);
  return true;
}
