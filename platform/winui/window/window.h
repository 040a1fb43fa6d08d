// Windows: objects with a handle, a text, a parent and ordered children. Nothing is drawn. Texts
// are UTF-8. Top-level windows (without parent) are siblings of one another in creation order.
//
// Siblings stand in z-order: the first is the topmost, and a new window goes to the bottom. A
// window's rectangle is relative to its parent's client area (to the screen for a top-level
// window); its client area is the rectangle less the caption and frames its style asks for.
//
// A window may have a target, the object behind it (a class-library window); every message sent
// to the window goes to the target, and to DefWindowProc when there is none. Every call checks its
// handle: a handle that is not (or no longer) a window gets 0, false or null, and no message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/winui/base/handles.h"
#include "platform/winui/window/geometry.h"
#include "platform/winui/window/messages.h"

namespace detail {

// The object behind a window, as the handle side sees it.
class WindowTarget {
public:
  // Handles one message sent (or dispatched) to `window` and gives its result.
  virtual LRESULT HandleMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
  // Sees a posted message before it is dispatched; true consumes it.
  virtual bool PreProcessPosted(MSG& msg) = 0;

protected:
  ~WindowTarget() = default;
};

// Sets the target of `window` (null: none); false when it is not a window.
bool SetWindowTarget(HWND window, WindowTarget* target);
WindowTarget* GetWindowTarget(HWND window);
// The first visible window, parents before children and siblings top first, that has something
// to repaint; null when none has.
HWND NextWindowToPaint();

} // namespace detail

// Commands of GetWindow.
enum : uint32_t {
  GW_HWNDFIRST = 0, // the first sibling
  GW_HWNDLAST = 1,  // the last sibling
  GW_HWNDNEXT = 2,  // the next sibling
  GW_HWNDPREV = 3,  // the previous sibling
  GW_CHILD = 5,     // the first child
};

// Makes a window with `text` as the last child of `parent` (null: a new top-level window). Null
// when `parent` is not a window. It has no style, class, rectangle or target.
HWND CreateWindowObject(HWND parent, std::string_view text);

struct WindowCreateInfo {
  HWND parent = nullptr;
  std::string_view className;
  std::string_view text;
  uint32_t style = 0;
  TRect rect;     // relative to the parent's client area
  int32_t id = 0; // the control id of a child
  detail::WindowTarget* target = nullptr;
};
// Makes a window as `info` says, at the bottom of its siblings; null when the parent is not a
// window. No message is sent.
HWND CreateWindowObject(const WindowCreateInfo& info);
// Destroys the window and its children: WM_DESTROY to the window, its children destroyed, then
// WM_NCDESTROY, then the handle is gone. False when it is not a window or is being destroyed. A
// destroyed main window leaves the application without one, a destroyed focus no focus; messages
// posted to it are dropped.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);

// The parent, or null for a top-level window or a handle that is not a window.
HWND GetParent(HWND window);
// The window in relation `command` to `window` (GW_*), or null when there is none.
HWND GetWindow(HWND window, uint32_t command);

// The length of the window's text in bytes; 0 when it is not a window.
int32_t GetWindowTextLength(HWND window);
// Copies the text into `buffer` of `size` bytes, cut to size - 1 bytes without splitting a
// character and NUL-terminated; returns the bytes copied (0 when it is not a window).
int32_t GetWindowText(HWND window, char* buffer, int32_t size);
// The whole text; empty when it is not a window.
std::string GetWindowText(HWND window);
// Replaces the text (null is empty) through WM_SETTEXT, so that a control hears of it; false when
// it is not a window.
bool SetWindowText(HWND window, const char* text);
bool SetWindowText(HWND window, std::string_view text);

// The application's main window: null until one is set, and again after it is destroyed.
HWND GetAppMainWindow();
// Sets the main window (null for none); false, and nothing changed, when it is not a window.
bool SetAppMainWindow(HWND window);

// The class name given at creation; empty when it is not a window.
std::string GetClassName(HWND window);

enum : int32_t { GWL_STYLE = -16, GWL_ID = -12 };
// The style or the control id; 0 when it is not a window (or for another index).
int32_t GetWindowLong(HWND window, int32_t index);
// Replaces the style or the control id and gives the one before; 0, nothing changed, when it is
// not a window. A style change does not move the focus or send messages.
int32_t SetWindowLong(HWND window, int32_t index, int32_t value);
int32_t GetDlgCtrlID(HWND window);
// The first child of `parent` with control id `id`; null when there is none.
HWND GetDlgItem(HWND parent, int32_t id);

enum : int32_t { SW_HIDE = 0, SW_SHOW = 5 };
// True when the window and every parent of it have the visible style.
bool IsWindowVisible(HWND window);
// Shows or hides the window (SW_SHOW, SW_HIDE); gives whether it was visible before. What it
// covered is repainted.
bool ShowWindow(HWND window, int32_t command);
bool IsWindowEnabled(HWND window);
// Enables or disables the window, sending WM_ENABLE when that changes; gives true when it was
// disabled before. A window disabled while it has the focus loses it.
bool EnableWindow(HWND window, bool enable);

// The rectangle on the screen; false (rect unchanged) when it is not a window.
bool GetWindowRect(HWND window, TRect& rect);
// The client area, at (0, 0); false (rect unchanged) when it is not a window.
bool GetClientRect(HWND window, TRect& rect);
// Widens a client rectangle to the window rectangle that a window of `style` needs around it.
void AdjustWindowRect(TRect& rect, uint32_t style);
// Converts between the window's client coordinates and the screen's.
bool ClientToScreen(HWND window, TPoint& point);
bool ScreenToClient(HWND window, TPoint& point);

enum : uint32_t {
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
  SWP_NOACTIVATE = 0x0010,
  SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080,
};
// Places of SetWindowPos's `insertAfter` besides a sibling.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
// Moves and sizes the window (relative to its parent's client area) and, unless SWP_NOZORDER,
// puts it after sibling `insertAfter` (or at the top or bottom). A size below 0 is 0. False when
// it is not a window, or `insertAfter` is neither a place nor one of its siblings.
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t flags);
bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t cx, int32_t cy);
// Puts the window at the top of its siblings.
bool BringWindowToTop(HWND window);
// The deepest visible window whose rectangle holds the screen point, topmost first at every level
// (disabled windows included), passing over windows that answer WM_NCHITTEST with HTTRANSPARENT;
// null when none does.
HWND WindowFromPoint(TPoint point);

// The mouse position on the screen: (0, 0) until set; scripted clicks set it.
bool GetCursorPos(TPoint& point);
bool SetCursorPos(int32_t x, int32_t y);

// Adds a part of the client area (null: all of it) to what the window must repaint.
bool InvalidateRect(HWND window, const TRect* rect, bool erase);
// Removes a part of the client area (null: all of it) from what must be repainted; a part that
// leaves a rest keeps the whole bounding rectangle.
bool ValidateRect(HWND window, const TRect* rect);
// The bounding rectangle of what must be repainted, with whether the background is to be erased;
// false when there is nothing (or it is not a window).
bool GetUpdateRect(HWND window, TRect& rect, bool* erase = nullptr);

// Gives the focus to `window` (null: none), sending WM_KILLFOCUS (the new window in wParam) to the
// window that had it and then WM_SETFOCUS (the old one in wParam) to the new one. A handler that
// moves the focus again wins: the call ends there. Gives the window that had the focus; null, and
// nothing changed, when `window` is not a window.
HWND SetFocus(HWND window);
HWND GetFocus();
// True when `window` is `ancestor` or lies below it.
bool IsChildOrSelf(HWND ancestor, HWND window);

// Sends a message to the window's target (DefWindowProc without one) and gives its result at once;
// 0 when it is not a window.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
// The default handling: WM_SETTEXT (1), WM_GETTEXT (lParam a buffer of wParam bytes),
// WM_GETTEXTLENGTH, WM_CLOSE (destroys the window), WM_PAINT (validates), WM_NCHITTEST
// (HTCLIENT); 0 for the rest.
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Sets the text without a message, as the default handling of WM_SETTEXT does.
bool SetWindowTextDirect(HWND window, std::string_view text);
