/*
 * Fills in the creation attributes of controls made at run time and carries their reports to the
 * parent window. Derived controls call the two notify helpers from their own message handling;
 * both use SendMessage, so the parent's handler has finished by the time they return.
 */
#include "platform/winui/controls/control.h"

#include "platform/winui/classlib/dialog.h"

TControl::TControl(TWindow* parent, int32_t id, const char* title, int32_t x, int32_t y, int32_t w, int32_t h,
                   TModule* module)
    : TWindow(parent, title, module) {
  Attr.Id = id;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = w;
  Attr.H = h;
  Attr.Style = WS_CHILD | WS_VISIBLE;
}

TControl::TControl(TWindow* parent, int32_t resourceId, TModule* module)
    : TWindow(parent, resourceId, module) {}

TControl::TControl(TWindow* parent, int32_t resourceId, const char* className, TModule* module)
    : TWindow(parent, resourceId, module), className_(className ? className : "") {}

int32_t TControl::CompareItem(COMPAREITEMSTRUCT&) { return 0; }

void TControl::DeleteItem(DELETEITEMSTRUCT&) {}

void TControl::MeasureItem(MEASUREITEMSTRUCT&) {}

void TControl::DrawItem(DRAWITEMSTRUCT&) {}

void TControl::ODADrawEntire(DRAWITEMSTRUCT&) {}

void TControl::ODAFocus(DRAWITEMSTRUCT&) {}

void TControl::ODASelect(DRAWITEMSTRUCT&) {}

// Only the constructor taking a class name fills className_; after the other two, or with a null
// name, the answer is "Control".
const char* TControl::GetClassName() { return className_.empty() ? "Control" : className_.c_str(); }

void TControl::NotifyParent(uint32_t code) {
  const HWND parent = ::GetParent(GetHandle());
  if (parent)
    ::SendMessage(parent, WM_COMMAND, MakeWParam(static_cast<uint32_t>(GetId()), code),
                  reinterpret_cast<LPARAM>(GetHandle()));
}

LRESULT TControl::NotifyParentNm(int32_t code) {
  const HWND parent = ::GetParent(GetHandle());
  NMHDR header;
  header.hwndFrom = GetHandle();
  header.idFrom = static_cast<uintptr_t>(GetId());
  header.code = code;
  // Without a parent nothing is sent and the answer is 0. The header lives on the stack, so its
  // address is good only during the call.
  return parent ? ::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetId()),
                                reinterpret_cast<LPARAM>(&header))
                : 0;
}
