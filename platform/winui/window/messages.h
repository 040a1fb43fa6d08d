// Messages of the window system: the parameter types, the message record, message numbers, window
// styles, dialog codes, virtual keys and the notification codes of the standard controls. The
// numbers are the window system's own; private messages of the system start at WM_USER.
#pragma once

#include <cstdint>

#include "platform/winui/base/handles.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// One posted message, as the queue holds it.
struct MSG {
  HWND hwnd = nullptr;
  uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

constexpr uint16_t LoWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HiWord(uintptr_t v) { return static_cast<uint16_t>(v >> 16 & 0xFFFF); }
constexpr WPARAM MakeWParam(uint32_t lo, uint32_t hi) {
  return static_cast<WPARAM>((lo & 0xFFFF) | (hi & 0xFFFF) << 16);
}
// A point in the low and high words of an lParam, as mouse messages carry it.
constexpr LPARAM MakePointLParam(int32_t x, int32_t y) {
  return static_cast<LPARAM>(static_cast<uint32_t>(x & 0xFFFF) | static_cast<uint32_t>(y & 0xFFFF) << 16);
}
constexpr int32_t PointXOf(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
constexpr int32_t PointYOf(LPARAM l) { return static_cast<int16_t>(l >> 16 & 0xFFFF); }

enum : uint32_t {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A,
  WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D,
  WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_ERASEBKGND = 0x0014, // wParam: the device context; nonzero when erased
  WM_QUIT = 0x0012,
  WM_SHOWWINDOW = 0x0018,
  WM_SETCURSOR = 0x0020, // wParam: the window under the mouse; lParam: hit-test code (low), message (high)
  WM_NOTIFY = 0x004E,
  WM_NCDESTROY = 0x0082,
  WM_NCHITTEST = 0x0084, // lParam: the screen point; HTTRANSPARENT lets the point through
  WM_GETDLGCODE = 0x0087,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113, // wParam: the timer's id
  WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_CUT = 0x0300,
  WM_COPY = 0x0301,
  WM_PASTE = 0x0302,
  WM_CLEAR = 0x0303,
  WM_QUERYNEWPALETTE = 0x030F, // nonzero when the window realized a palette of its own
  WM_PALETTECHANGED = 0x0311,  // wParam: the window that changed the system palette
  WM_USER = 0x0400,
  WM_APP = 0x8000,
  // A scripted choice of an item (wParam 0, lParam a ScriptChoice*), answered nonzero when done.
  // Controls with items answer it; see classlib/user_script.h. High in the application's range,
  // clear of every private message of the system.
  WM_SCRIPTCHOICE = 0xBF00,
};

// Answers of WM_NCHITTEST.
enum : int32_t { HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1 };

// Dialog messages.
enum : uint32_t { DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1 };
// DM_GETDEFID's answer carries this in its high word when a default id is set.
constexpr uint32_t DC_HASDEFID = 0x534B;

// System commands.
enum : uint32_t { SC_CLOSE = 0xF060 };

// Scroll codes of WM_HSCROLL and WM_VSCROLL (low word of wParam; the position in the high word).
enum : uint32_t {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

// Window styles.
enum : uint32_t {
  WS_OVERLAPPED = 0x00000000,
  WS_TABSTOP = 0x00010000,
  WS_GROUP = 0x00020000,
  WS_THICKFRAME = 0x00040000,
  WS_SYSMENU = 0x00080000,
  WS_HSCROLL = 0x00100000,
  WS_VSCROLL = 0x00200000,
  WS_DLGFRAME = 0x00400000,
  WS_BORDER = 0x00800000,
  WS_CAPTION = 0x00C00000,
  WS_CLIPCHILDREN = 0x02000000,
  WS_CLIPSIBLINGS = 0x04000000,
  WS_DISABLED = 0x08000000,
  WS_VISIBLE = 0x10000000,
  WS_CHILD = 0x40000000,
  WS_POPUP = 0x80000000,
  DS_SETFONT = 0x00000040,
  DS_MODALFRAME = 0x00000080,
  DS_CENTER = 0x00000800,
};

// Window class styles.
enum : uint32_t { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_OWNDC = 0x0020 };

// Answers of WM_GETDLGCODE: what a control wants of the keys a dialog would otherwise take.
enum : uint32_t {
  DLGC_WANTARROWS = 0x0001,
  DLGC_WANTTAB = 0x0002,
  DLGC_WANTALLKEYS = 0x0004,
  DLGC_WANTMESSAGE = 0x0004,
  DLGC_HASSETSEL = 0x0008,
  DLGC_DEFPUSHBUTTON = 0x0010,
  DLGC_UNDEFPUSHBUTTON = 0x0020,
  DLGC_RADIOBUTTON = 0x0040,
  DLGC_WANTCHARS = 0x0080,
  DLGC_STATIC = 0x0100,
  DLGC_BUTTON = 0x2000,
};

// Virtual keys.
enum : uint32_t {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,
  VK_F2 = 0x71,
  VK_F3 = 0x72,
  VK_F4 = 0x73,
};

// Mouse-message key flags (wParam of the button messages and WM_MOUSEMOVE).
enum : uint32_t { MK_LBUTTON = 0x0001, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };

// Notifications in WM_COMMAND (high word of wParam) of buttons, edits, combo and list boxes.
enum : uint32_t {
  BN_CLICKED = 0,
  BN_DOUBLECLICKED = 5,
  EN_SETFOCUS = 0x0100,
  EN_KILLFOCUS = 0x0200,
  EN_CHANGE = 0x0300,
  EN_UPDATE = 0x0400,
  EN_MAXTEXT = 0x0501,
  CBN_SELCHANGE = 1,
  CBN_DBLCLK = 2,
  CBN_SETFOCUS = 3,
  CBN_KILLFOCUS = 4,
  CBN_EDITCHANGE = 5,
  CBN_DROPDOWN = 7,
  CBN_CLOSEUP = 8,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
  LBN_SETFOCUS = 4,
  LBN_KILLFOCUS = 5,
};

// The header of a WM_NOTIFY message (lParam points to it; wParam is the control id).
struct NMHDR {
  HWND hwndFrom = nullptr;
  uintptr_t idFrom = 0;
  int32_t code = 0;
};
