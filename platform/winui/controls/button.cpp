/*
 * Runs push buttons, check boxes and radio buttons from one message handler that reads the kind
 * from the window style each time, while group boxes get a small class of their own. Mouse, Space
 * and BM_CLICK all end in Click, which updates the check state first and notifies the parent last,
 * so a handler of BN_CLICKED already reads the new state. BM_SETCHECK changes the state without
 * notifying, and radio buttons clear each other through it. Template controls get their object
 * from a factory that chooses by style.
 */
#include "platform/winui/controls/button.h"

#include "platform/winui/classlib/dialog.h"
#include "platform/winui/window/metrics.h"

TButton::TButton(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                 bool isDefault, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module) {
  Attr.Style |= WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

TButton::TButton(TWindow* parent, int32_t resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

void TButton::Click() {
  // Without a window there is no style to act on and no click to report; a group box never clicks.
  if (!GetHandle() || IsGroupBox()) return;
  const uint32_t kind = Kind();
  // Only the automatic kinds change here. A BS_CHECKBOX, BS_3STATE or BS_RADIOBUTTON control just
  // notifies, and its owner sets the check. An indeterminate box goes to checked.
  if (kind == BS_AUTOCHECKBOX) check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  // Cycles 0, 1, 2, 0: unchecked, checked, indeterminate and back, since (2 + 1) % 3 = 0.
  if (kind == BS_AUTO3STATE) check_ = (check_ + 1) % 3;
  if (kind == BS_AUTORADIOBUTTON) CheckInGroup();
  if (IsCheckKind() || IsRadioKind()) Invalidate();
  NotifyParent(BN_CLICKED);
}

bool TButton::IsDefault() const { return Kind() == BS_DEFPUSHBUTTON; }

const char* TButton::GetClassName() { return "Button"; }

bool TButton::IsCheckKind() const {
  const uint32_t k = Kind();
  return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

bool TButton::IsRadioKind() const {
  const uint32_t k = Kind();
  return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON;
}

LRESULT TButton::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_GETDLGCODE:
    if (IsGroupBox()) return DLGC_STATIC;
    if (IsRadioKind()) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (IsCheckKind()) return DLGC_BUTTON;
    // The answer follows the current style, so it changes as soon as BM_SETSTYLE makes the button
    // default or plain.
    return DLGC_BUTTON | (IsDefault() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
  case WM_NCHITTEST:
    // HTTRANSPARENT passes the mouse on to windows beneath, so a frame does not take clicks meant
    // for the controls it surrounds.
    return IsGroupBox() ? HTTRANSPARENT : HTCLIENT;
  case WM_LBUTTONDOWN:
  // The second press of a fast pair can arrive as a double click; counting it as a press lets both
  // releases click.
  case WM_LBUTTONDBLCLK:
    pressed_ = true;
    return 0;
  case WM_LBUTTONUP: {
    const bool wasPressed = pressed_;
    // Cleared before the tests below, so a release outside the button also ends the press and a
    // later release cannot click by itself.
    pressed_ = false;
    const TPoint at(PointXOf(lParam), PointYOf(lParam));
    if (wasPressed && ::GetFocus() == GetHandle() && GetClientRect().Contains(at)) Click();
    return 0;
  }
  case WM_KEYDOWN:
    if (wParam == VK_SPACE) pressed_ = true;
    return 0;
  case WM_KEYUP:
    // Space clicks on release, and only if its press was seen here: a key pressed in another
    // control and released after the focus moved does nothing.
    if (wParam == VK_SPACE && pressed_) {
      pressed_ = false;
      Click();
    }
    return 0;
  case WM_KILLFOCUS:
    // Losing the focus drops a press by mouse or Space that is still waiting for its release.
    pressed_ = false;
    return 0;
  case BM_CLICK:
    Click();
    return 0;
  case BM_GETCHECK:
    return check_;
  case BM_SETCHECK:
    // Push buttons ignore the check. Any nonzero value other than BST_INDETERMINATE counts as
    // checked, so 5 is stored as BST_CHECKED.
    if (IsCheckKind() || IsRadioKind()) {
      check_ = static_cast<int32_t>(wParam) == BST_INDETERMINATE ? BST_INDETERMINATE
               : wParam                                          ? BST_CHECKED
                                                                 : BST_UNCHECKED;
      Invalidate();
    }
    return 0;
  case BM_SETSTYLE:
    // Swaps only the type bits; the rest, such as WS_TABSTOP and WS_GROUP, must survive the
    // change.
    SetStyle((GetStyle() & ~static_cast<uint32_t>(BS_TYPEMASK)) |
             (static_cast<uint32_t>(wParam) & BS_TYPEMASK));
    Invalidate();
    return 0;
  default:
    return TControl::DefWindowProc(msg, wParam, lParam);
  }
}

void TButton::Paint(TDC& dc, bool, const TRect&) {
  const TRect r = GetClientRect();
  const std::string text = GetWindowText();
  const TFontMetrics font = GetDialogFontMetrics();
  if (IsCheckKind() || IsRadioKind()) {
    // A 13 pixel square centred vertically: in a client area 21 high it runs from (21 - 13) / 2 =
    // 4 to 17. The mark is inset by 3, and the text starts at 17, 4 pixels right of the box.
    const TRect box(0, (r.Height() - 13) / 2, 13, (r.Height() - 13) / 2 + 13);
    dc.FillRect(box, GetSysColor(COLOR_WINDOW));
    dc.FrameRect(box, GetSysColor(COLOR_WINDOWTEXT));
    if (check_ != BST_UNCHECKED)
      dc.FillRect(TRect(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3), 0);
    dc.TextOut(TPoint(17, (r.Height() - font.Height) / 2), text, GetSysColor(COLOR_BTNTEXT));
    return;
  }
  dc.FillRect(r, GetSysColor(COLOR_BTNFACE));
  dc.FrameRect(r, GetSysColor(COLOR_WINDOWTEXT));
  // The default button shows a second frame one pixel inside the first.
  if (IsDefault())
    dc.FrameRect(TRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), GetSysColor(COLOR_WINDOWTEXT));
  const TSize extent = GetTextExtent(font, text);
  dc.TextOut(TPoint((r.Width() - extent.cx) / 2, (r.Height() - extent.cy) / 2), text,
             IsWindowEnabled() ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
}

// Walks the sibling windows in their stacking order, which decides the group. The others are
// cleared by message, so they repaint but send no BN_CLICKED; the caller repaints and notifies for
// this button.
void TButton::CheckInGroup() {
  const HWND self = GetHandle();
  const HWND parent = ::GetParent(self);
  // The group: back to the nearest WS_GROUP window, forward up to the next one.
  HWND first = self;
  while (!(::GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
    const HWND prev = ::GetWindow(first, GW_HWNDPREV);
    // With no WS_GROUP window before this one, the group starts at the first sibling.
    if (!prev) break;
    first = prev;
  }
  for (HWND w = first; w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    // The starting window usually carries WS_GROUP itself, so it is exempt; the next window with
    // that style belongs to another group.
    if (w != first && (::GetWindowLong(w, GWL_STYLE) & WS_GROUP)) break;
    if (w == self) continue;
    // Asking for the dialog code finds radio buttons by behaviour, so check boxes, push buttons
    // and labels within the group are left alone.
    if (::SendMessage(w, WM_GETDLGCODE) & DLGC_RADIOBUTTON) ::SendMessage(w, BM_SETCHECK, BST_UNCHECKED);
  }
  (void)parent;
  check_ = BST_CHECKED;
}

TCheckBox::TCheckBox(TWindow* parent, int32_t id, const char* title, int32_t x, int32_t y, int32_t w,
                     int32_t h, TModule* module)
    : TButton(parent, id, title, x, y, w, h, false, module) {
  // The base constructor has put a push button type in these bits, so they are cleared before the
  // new type goes in.
  Attr.Style = (Attr.Style & ~static_cast<uint32_t>(BS_TYPEMASK)) | BS_AUTOCHECKBOX;
}

TCheckBox::TCheckBox(TWindow* parent, int32_t resourceId, TModule* module)
    : TButton(parent, resourceId, module) {}

// With a window the change goes through BM_SETCHECK, which also repaints; before creation the
// value is stored as given and shows at the first paint.
void TCheckBox::SetCheck(int32_t check) {
  if (GetHandle())
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
  else
    check_ = check;
}

void TCheckBox::Toggle() { SetCheck(GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); }

TRadioButton::TRadioButton(TWindow* parent, int32_t id, const char* title, int32_t x, int32_t y, int32_t w,
                           int32_t h, bool group, TModule* module)
    : TCheckBox(parent, id, title, x, y, w, h, module) {
  // Removes the check box type and the tab stop set by the base constructors. Only the button that
  // starts a group gets the tab stop back, so Tab enters the group at one place.
  Attr.Style = (Attr.Style & ~static_cast<uint32_t>(BS_TYPEMASK | WS_TABSTOP)) | BS_AUTORADIOBUTTON;
  if (group) Attr.Style |= WS_GROUP | WS_TABSTOP;
}

TRadioButton::TRadioButton(TWindow* parent, int32_t resourceId, TModule* module)
    : TCheckBox(parent, resourceId, module) {}

TGroupBox::TGroupBox(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w,
                     int32_t h, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module) {
  Attr.Style |= BS_GROUPBOX;
}

TGroupBox::TGroupBox(TWindow* parent, int32_t resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

// Shares the class name of the other buttons; the BS_GROUPBOX style tells it apart.
const char* TGroupBox::GetClassName() { return "Button"; }

LRESULT TGroupBox::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_STATIC;
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return TControl::DefWindowProc(msg, wParam, lParam);
}

void TGroupBox::Paint(TDC& dc, bool, const TRect&) {
  const TRect r = GetClientRect();
  const TFontMetrics font = GetDialogFontMetrics();
  // The top edge lies at half the font height, level with the middle of the title: for a font 16
  // high, at 8.
  dc.FrameRect(TRect(r.left, r.top + font.Height / 2, r.right, r.bottom), GetSysColor(COLOR_BTNSHADOW));
  dc.TextOut(TPoint(8, 0), GetWindowText(), GetSysColor(COLOR_BTNTEXT));
}

namespace {

// Picks the class by the type bits alone. Unlisted types become a TButton, which still acts by its
// own style.
TWindow* MakeButton(TWindow* parent, int32_t id, uint32_t style, TModule* module) {
  switch (style & BS_TYPEMASK) {
  case BS_GROUPBOX:
    return new TGroupBox(parent, id, module);
  case BS_CHECKBOX:
  case BS_AUTOCHECKBOX:
  case BS_3STATE:
  case BS_AUTO3STATE:
    return new TCheckBox(parent, id, module);
  case BS_RADIOBUTTON:
  case BS_AUTORADIOBUTTON:
    return new TRadioButton(parent, id, module);
  default:
    return new TButton(parent, id, module);
  }
}

const ControlClassRegistration buttons("Button", MakeButton);

} // namespace
