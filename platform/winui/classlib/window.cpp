/*
 * Binds C++ window objects to window handles: an object is built first, may be positioned and
 * titled while it has no handle, and gets its handle in Create. A parent owns its children; set-up
 * creates those that have no handle yet, and the destructor deletes them. Messages arrive in
 * HandleMessage, which asks Find for a response table entry and otherwise falls back to
 * DefWindowProc. The handle goes away with WM_NCDESTROY while the object stays, so Create can be
 * called again.
 */
#include "platform/winui/classlib/window.h"

#include <algorithm>

#include "platform/winui/classlib/application.h"
#include "platform/winui/window/message_queue.h"

// The first match wins, and the table must end with an entry whose Dispatch is null. On success
// info.Entry is set, which HandleMessage relies on when Find returns true.
bool SearchEntries(const TResponseTableEntry* table, TEventInfo& info) {
  if (!table) return false;
  for (const TResponseTableEntry* e = table; e->Dispatch; ++e) {
    if (e->Msg != info.Msg) continue;
    // Only these two messages are told apart by id and notification code; for others the message
    // number alone decides.
    if ((info.Msg == WM_COMMAND || info.Msg == WM_NOTIFY) && (e->Id != info.Id || e->Notify != info.Notify))
      continue;
    info.Entry = e;
    return true;
  }
  return false;
}

TWindow::TWindow(TWindow* parent, const char* title, TModule* module)
    : parent_(parent), title_(title ? title : ""), module_(module) {
  Attr.Style = parent ? WS_CHILD | WS_VISIBLE : WS_VISIBLE;
  if (parent_) parent_->Adopt(this);
}

TWindow::TWindow(TWindow* parent, int32_t resourceId, TModule* module) : TWindow(parent, nullptr, module) {
  Attr.Id = resourceId;
  fromResource_ = true;
}

TWindow::~TWindow() {
  if (handle_) detail::SetWindowTarget(handle_, nullptr); // no message reaches a half-destroyed object
  while (!children_.empty()) delete children_.back();     // each child leaves the list as it goes
  if (handle_) {
    const HWND h = handle_;
    handle_ = nullptr;
    ::DestroyWindow(h);
  }
  // Leaving the parent's list is also what lets the deletion loop in the parent's destructor come
  // to an end.
  if (parent_) parent_->Forget(this);
  if (TApplication* app = GetApplicationObject(); app && app->GetMainWindow() == this)
    app->SetMainWindow(nullptr);
}

TWindow* TWindow::GetWindowPtr(HWND window) {
  // Every target of a handle is a TWindow: the handle side's targets are made only here.
  return static_cast<TWindow*>(detail::GetWindowTarget(window));
}

void TWindow::SetCaption(std::string_view title) {
  title_ = std::string(title);
  if (handle_) ::SetWindowText(handle_, title_);
}

TWindow* TWindow::ChildWithId(int32_t id) const {
  for (TWindow* c : children_)
    if (c->Attr.Id == id) return c;
  return nullptr;
}

bool TWindow::Create() {
  if (handle_) return true;
  if (!PerformCreate()) return false;
  // Marked before SetupWindow runs, so that a parent's set-up reached meanwhile does not set this
  // window up a second time.
  setUp_ = true;
  SetupWindow();
  // Set-up may itself destroy the window, so the handle is tested again.
  return handle_ != nullptr;
}

void TWindow::Destroy(int32_t) {
  if (handle_) ::DestroyWindow(handle_); // WM_DESTROY runs CleanupWindow
}

void TWindow::SetupWindow() {
  const std::vector<TWindow*> children = children_; // set-up may add children
  for (TWindow* c : children) {
    // An earlier child's set-up may have deleted this one; the pointer is looked up in the live
    // list before it is dereferenced.
    if (std::find(children_.begin(), children_.end(), c) == children_.end()) continue;
    if (!c->handle_) {
      c->Create();
    } else if (!c->setUp_) {
      // This child has a handle that did not come through Create, so only its set-up is still due.
      c->setUp_ = true;
      c->SetupWindow();
    }
  }
}

void TWindow::CleanupWindow() {}

bool TWindow::PreProcessMsg(MSG&) { return false; }

bool TWindow::EnableWindow(bool enable) { return ::EnableWindow(handle_, enable); }

// Asks the children recursively and stops at the first refusal; a child without a handle has no
// say.
bool TWindow::CanClose() {
  for (TWindow* c : children_)
    if (c->handle_ && !c->CanClose()) return false;
  return true;
}

LRESULT TWindow::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    TRect update;
    bool erase = false;
    // With no update region pending, the whole client area is painted.
    if (!::GetUpdateRect(handle_, update, &erase)) update = GetClientRect();
    TRecordingDC dc(update);
    Paint(dc, erase, update);
    // Keeps the recorded drawing operations of the latest paint; validating afterwards stops the
    // same area from asking for WM_PAINT again.
    lastPaint_ = dc.Ops();
    ::ValidateRect(handle_, nullptr);
    return 0;
  }
  return ::DefWindowProc(handle_, msg, wParam, lParam);
}

const char* TWindow::GetClassName() { return "Window"; }

bool TWindow::PerformCreate() {
  // A child window cannot be made before its parent has a handle.
  if (parent_ && !parent_->handle_) return false;
  return CreateHandle(parent_ ? parent_->handle_ : nullptr);
}

bool TWindow::Find(TEventInfo&) { return false; }

void TWindow::Paint(TDC&, bool, const TRect&) {}

bool TWindow::HidesText() const { return false; }

LRESULT TWindow::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(handle_, msg, wParam, lParam);
}

bool TWindow::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(handle_, msg, wParam, lParam);
}

HWND TWindow::GetDlgItem(int32_t id) const { return ::GetDlgItem(handle_, id); }

LRESULT TWindow::SendDlgItemMessage(int32_t id, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(GetDlgItem(id), msg, wParam, lParam);
}

// Meant to be called from within a handler: it passes on the message that HandleMessage stored in
// current_, with its original parameters.
LRESULT TWindow::DefaultProcessing() {
  return DefWindowProc(current_.message, current_.wParam, current_.lParam);
}

bool TWindow::Show(int32_t command) { return ::ShowWindow(handle_, command); }

bool TWindow::IsWindowVisible() const { return ::IsWindowVisible(handle_); }

bool TWindow::IsWindowEnabled() const { return ::IsWindowEnabled(handle_); }

void TWindow::Invalidate(bool erase) { ::InvalidateRect(handle_, nullptr, erase); }

void TWindow::InvalidateRect(const TRect& rect, bool erase) { ::InvalidateRect(handle_, &rect, erase); }

void TWindow::ValidateRect(const TRect* rect) { ::ValidateRect(handle_, rect); }

bool TWindow::SetWindowPos(HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
  // Before creation the position and size are only kept in Attr, where CreateHandle picks them up;
  // insertAfter has no effect then.
  if (!handle_) {
    if (!(flags & SWP_NOMOVE)) {
      Attr.X = x;
      Attr.Y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      Attr.W = cx;
      Attr.H = cy;
    }
    return true;
  }
  return ::SetWindowPos(handle_, insertAfter, x, y, cx, cy, flags);
}

bool TWindow::MoveWindow(int32_t x, int32_t y, int32_t cx, int32_t cy) {
  return SetWindowPos(HWND_TOP, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TWindow::BringWindowToTop() { return ::BringWindowToTop(handle_); }

HWND TWindow::SetFocus() { return ::SetFocus(handle_); }

std::string TWindow::GetWindowText() const { return handle_ ? ::GetWindowText(handle_) : title_; }

bool TWindow::SetWindowText(std::string_view text) {
  if (!handle_) {
    title_ = std::string(text);
    return true;
  }
  // title_ is left as it was here, unlike in SetCaption, so a later Create starts from the older
  // title.
  return ::SetWindowText(handle_, text);
}

TRect TWindow::GetClientRect() const {
  TRect r;
  ::GetClientRect(handle_, r);
  return r;
}

TRect TWindow::GetWindowRect() const {
  TRect r;
  ::GetWindowRect(handle_, r);
  return r;
}

uint32_t TWindow::GetStyle() const {
  return handle_ ? static_cast<uint32_t>(::GetWindowLong(handle_, GWL_STYLE)) : Attr.Style;
}

void TWindow::SetStyle(uint32_t style) {
  // Kept in Attr as well, so that a window created again gets the same style.
  Attr.Style = style;
  if (handle_) ::SetWindowLong(handle_, GWL_STYLE, static_cast<int32_t>(style));
}

LRESULT TWindow::HandleMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Handlers can send further messages to this window, so the outer message is saved and put back
  // at the end for DefaultProcessing.
  const MSG saved = current_;
  current_ = MSG{window, message, wParam, lParam};
  // Cleanup runs ahead of any table handler, while handle_ is still valid.
  if (message == WM_DESTROY) CleanupWindow();
  TEventInfo info(message);
  if (message == WM_COMMAND) {
    // A wParam of 0x00010065 gives id 101 and notification code 1.
    info.Id = LoWord(wParam);
    info.Notify = HiWord(wParam);
  } else if (message == WM_NOTIFY && lParam) {
    info.Id = static_cast<uint32_t>(wParam);
    info.Notify = static_cast<uint32_t>(reinterpret_cast<const NMHDR*>(lParam)->code);
  }
  LRESULT result = 0;
  if (Find(info))
    result = info.Entry->Dispatch(*this, wParam, lParam);
  else
    result = DefWindowProc(message, wParam, lParam);
  // Done after dispatch, so handlers of this last message can still use handle_. Clearing setUp_
  // lets a new window be set up again.
  if (message == WM_NCDESTROY && window == handle_) {
    handle_ = nullptr;
    setUp_ = false;
  }
  current_ = saved;
  return result;
}

bool TWindow::PreProcessPosted(MSG& msg) { return PreProcessMsg(msg); }

bool TWindow::CreateHandle(HWND parent) {
  if (handle_) return true;
  WindowCreateInfo info;
  info.parent = parent;
  const std::string className = GetClassName();
  info.className = className;
  info.text = title_;
  info.style = Attr.Style;
  // The rectangle takes edges, not a size: X 10, Y 20, W 100, H 50 become (10, 20, 110, 70).
  info.rect = TRect(Attr.X, Attr.Y, Attr.X + Attr.W, Attr.Y + Attr.H);
  info.id = Attr.Id;
  info.target = this;
  handle_ = CreateWindowObject(info);
  return handle_ != nullptr;
}

void TWindow::Adopt(TWindow* child) { children_.push_back(child); }

void TWindow::Forget(TWindow* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}
