// The class library's window: the object behind a window handle (platform/winui/window/window.h).
//
// A `TWindow` is made with its parent object, title and module, and gets its handle from `Create`
// (PerformCreate makes the handle from `Attr`; SetupWindow then creates the child objects that
// have no handle yet). A parent owns its child objects (made with new) and deletes them with
// itself; a child deleted first leaves its parent. The handle goes with its object, and an object
// outlives its handle (after DestroyWindow it has none).
//
// Messages reach `HandleMessage`, which looks them up in the response tables through `Find`: a
// class answers from its own table and else asks its base's, so tables chain down to TWindow's.
// A message that no table handles goes to the virtual `DefWindowProc`. A handler may call
// `DefaultProcessing` for the normal handling of the message it is handling.
//
//   class TMyDialog : public TDialog {
//     bool Find(TEventInfo& info) override { return SearchEntries(table, info) || TDialog::Find(info); }
//     void CmApply();
//     static const TResponseTableEntry table[];
//   };
//   const TResponseTableEntry TMyDialog::table[] = {EvCommand<TMyDialog, &TMyDialog::CmApply>(101), {}};
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winui/base/module.h"
#include "platform/winui/classlib/dc.h"
#include "platform/winui/window/geometry.h"
#include "platform/winui/window/messages.h"
#include "platform/winui/window/window.h"

class TWindow;

// Calls a handler on `window` with the message's parameters.
using TResponseDispatch = LRESULT (*)(TWindow& window, WPARAM wParam, LPARAM lParam);

// One entry of a response table; a table ends with an entry without dispatch ({}).
struct TResponseTableEntry {
  uint32_t Msg = 0;
  uint32_t Id = 0;     // WM_COMMAND and WM_NOTIFY: the command or control id
  uint32_t Notify = 0; // WM_COMMAND: the notification code; WM_NOTIFY: the header's code
  TResponseDispatch Dispatch = nullptr;
};

// What is looked up: a message and, for commands and notifications, the id and code.
struct TEventInfo {
  TEventInfo(uint32_t msg, uint32_t id = 0, uint32_t notify = 0) : Msg(msg), Id(id), Notify(notify) {}
  uint32_t Msg;
  uint32_t Id;
  uint32_t Notify;
  const TResponseTableEntry* Entry = nullptr; // set by a successful lookup
};

// Looks `info` up in `table`; true, with info.Entry set, when an entry matches.
bool SearchEntries(const TResponseTableEntry* table, TEventInfo& info);

// A command (WM_COMMAND with id `id` and code 0, as a menu, an accelerator or a button's
// BN_CLICKED sends it) handled by `void T::Method()`.
template <class T, void (T::*Method)()>
TResponseTableEntry EvCommand(uint32_t id) {
  return TResponseTableEntry{WM_COMMAND, id, 0, [](TWindow& w, WPARAM, LPARAM) -> LRESULT {
                               (static_cast<T&>(w).*Method)();
                               return 0;
                             }};
}

// A control's notification `code` (WM_COMMAND from control `id`) handled by `void T::Method()`.
template <class T, void (T::*Method)()>
TResponseTableEntry EvNotify(uint32_t id, uint32_t code) {
  return TResponseTableEntry{WM_COMMAND, id, code, [](TWindow& w, WPARAM, LPARAM) -> LRESULT {
                               (static_cast<T&>(w).*Method)();
                               return 0;
                             }};
}

// A WM_NOTIFY of control `id` with header code `code`, handled by `LRESULT T::Method(NMHDR&)`.
template <class T, LRESULT (T::*Method)(NMHDR&)>
TResponseTableEntry EvNmNotify(uint32_t id, int32_t code) {
  return TResponseTableEntry{WM_NOTIFY, id, static_cast<uint32_t>(code), [](TWindow& w, WPARAM, LPARAM l) {
                               return (static_cast<T&>(w).*Method)(*reinterpret_cast<NMHDR*>(l));
                             }};
}

// Any message `msg` handled by `LRESULT T::Method(WPARAM, LPARAM)`.
template <class T, LRESULT (T::*Method)(WPARAM, LPARAM)>
TResponseTableEntry EvMessage(uint32_t msg) {
  return TResponseTableEntry{
      msg, 0, 0, [](TWindow& w, WPARAM wp, LPARAM lp) { return (static_cast<T&>(w).*Method)(wp, lp); }};
}

// The attributes a window is created with: position and size relative to the parent's client
// area, style, extended style and control id.
struct TWindowAttr {
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t W = 0;
  int32_t H = 0;
  int32_t Id = 0;
};

class TWindow : public detail::WindowTarget {
public:
  // A window object without handle. A child (with a parent) starts with WS_CHILD | WS_VISIBLE,
  // a top-level window with WS_VISIBLE. The parent takes the object among its children.
  TWindow(TWindow* parent, const char* title = nullptr, TModule* module = nullptr);
  // Deletes the child objects, then destroys the handle (without calling CleanupWindow).
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // The object behind a handle; null for a handle that is not a class-library window's.
  static TWindow* GetWindowPtr(HWND window);

  TWindowAttr Attr;

  HWND GetHandle() const { return handle_; }
  operator HWND() const { return handle_; }
  TWindow* GetParentO() const { return parent_; }
  TModule* GetModule() const { return module_; }
  const std::string& GetTitle() const { return title_; }
  // Sets the title and, with a handle, the window's text.
  void SetCaption(std::string_view title);
  const std::vector<TWindow*>& GetChildren() const { return children_; }
  // The first child object with control id `id`, or null.
  TWindow* ChildWithId(int32_t id) const;
  int32_t GetId() const { return Attr.Id; }

  // Makes the handle (PerformCreate) and sets the window up (SetupWindow); true when the handle is
  // there afterwards (also when it was there before).
  virtual bool Create();
  // Runs CleanupWindow and destroys the handle; `retVal` is for dialogs, which end with it.
  virtual void Destroy(int32_t retVal = 0);
  // Creates the child objects that have no handle and sets up those made with one.
  virtual void SetupWindow();
  // Called as the handle is destroyed (WM_DESTROY), before its children go.
  virtual void CleanupWindow();
  // Sees a message posted to the window before it is dispatched; true consumes it. False here.
  virtual bool PreProcessMsg(MSG& msg);
  // Enables or disables the window; true when it was disabled before.
  virtual bool EnableWindow(bool enable);
  // True when every child object can close (each asked in turn, stopping at the first that cannot).
  virtual bool CanClose();
  // The handling of messages that no response table handles: painting (Paint into a recording
  // context), then the handle side's default.
  virtual LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam);
  // The window class name the handle is made with.
  virtual const char* GetClassName();
  // Makes the handle from Attr and the title; false when the parent has no handle.
  virtual bool PerformCreate();
  // Looks up the response tables; TWindow's own table is empty.
  virtual bool Find(TEventInfo& info);
  // Paints the part `rect` of the client area (erasing first when `erase`). Nothing here.
  virtual void Paint(TDC& dc, bool erase, const TRect& rect);
  // True when the window's text must never be shown (a masked edit's).
  virtual bool HidesText() const;

  // What the last WM_PAINT drew, in a recording context.
  const std::vector<TDcOp>& LastPaint() const { return lastPaint_; }

  LRESULT SendMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  HWND GetDlgItem(int32_t id) const;
  LRESULT SendDlgItemMessage(int32_t id, uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // The normal handling of the message being handled now (DefWindowProc with its parameters).
  LRESULT DefaultProcessing();

  bool Show(int32_t command);
  bool IsWindowVisible() const;
  bool IsWindowEnabled() const;
  void Invalidate(bool erase = true);
  void InvalidateRect(const TRect& rect, bool erase = true);
  void ValidateRect(const TRect* rect = nullptr);
  bool SetWindowPos(HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
  bool MoveWindow(int32_t x, int32_t y, int32_t cx, int32_t cy);
  bool BringWindowToTop();
  HWND SetFocus();
  std::string GetWindowText() const;
  bool SetWindowText(std::string_view text);
  TRect GetClientRect() const;
  TRect GetWindowRect() const;
  uint32_t GetStyle() const;
  void SetStyle(uint32_t style);

  // detail::WindowTarget
  LRESULT HandleMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) override;
  bool PreProcessPosted(MSG& msg) override;

protected:
  // A child object standing for control `resourceId` of its parent dialog's template: the dialog
  // creates its handle from the template.
  TWindow(TWindow* parent, int32_t resourceId, TModule* module);

  // Makes the handle from Attr, the title and the class name under parent handle `parent`.
  bool CreateHandle(HWND parent);
  bool IsFromResource() const { return fromResource_; }
  bool IsSetUp() const { return setUp_; }

private:
  friend class TDialog;

  void Adopt(TWindow* child);
  void Forget(TWindow* child);

  TWindow* parent_;
  std::string title_;
  TModule* module_;
  HWND handle_ = nullptr;
  std::vector<TWindow*> children_;
  bool fromResource_ = false;
  bool setUp_ = false;
  std::vector<TDcOp> lastPaint_;
  MSG current_; // the message being handled
};
