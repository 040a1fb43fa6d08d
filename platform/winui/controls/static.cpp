/*
 * Paints a text, a frame or an etched line, chosen by the type bits of the window style, and
 * answers two messages itself so that the control stays out of keyboard and mouse input. Other
 * messages go on to TControl. The registration at the end ties the class name "Static" to a
 * function that makes the control from its id.
 */
#include "platform/winui/controls/static.h"

#include "platform/winui/classlib/dialog.h"

TStatic::TStatic(TWindow* parent, int32_t id, const char* title, int32_t x, int32_t y, int32_t w, int32_t h,
                 uint32_t textLimit, TModule* module)
    : TControl(parent, id, title, x, y, w, h, module), limit_(textLimit) {}

TStatic::TStatic(TWindow* parent, int32_t resourceId, uint32_t textLimit, TModule* module)
    : TControl(parent, resourceId, module), limit_(textLimit) {}

const char* TStatic::GetClassName() { return "Static"; }

LRESULT TStatic::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_STATIC;
  // HTTRANSPARENT sends the hit test on to the window beneath, so a click on a label reaches what
  // lies under it.
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return TControl::DefWindowProc(msg, wParam, lParam);
}

void TStatic::Paint(TDC& dc, bool, const TRect&) {
  const TRect r = GetClientRect();
  // The type is a number within the style, not a set of flags, so it is masked out and compared
  // whole.
  switch (GetStyle() & SS_TYPEMASK) {
  case SS_BLACKFRAME:
    dc.FrameRect(r, GetSysColor(COLOR_WINDOWTEXT));
    return;
  case SS_ETCHEDHORZ:
    dc.Line(TPoint(r.left, r.top), TPoint(r.right, r.top), GetSysColor(COLOR_BTNSHADOW));
    dc.Line(TPoint(r.left, r.top + 1), TPoint(r.right, r.top + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    return;
  case SS_ETCHEDVERT:
    dc.Line(TPoint(r.left, r.top), TPoint(r.left, r.bottom), GetSysColor(COLOR_BTNSHADOW));
    dc.Line(TPoint(r.left + 1, r.top), TPoint(r.left + 1, r.bottom), GetSysColor(COLOR_BTNHIGHLIGHT));
    return;
  case SS_ETCHEDFRAME:
    dc.FrameRect(r, GetSysColor(COLOR_BTNSHADOW));
    // This frame shares its right and bottom edges with the shadow frame, so it has to be drawn
    // second to show there.
    dc.FrameRect(TRect(r.left + 1, r.top + 1, r.right, r.bottom), GetSysColor(COLOR_BTNHIGHLIGHT));
    return;
  default:
    dc.TextOut(TPoint(0, 0), GetWindowText(), GetSysColor(COLOR_WINDOWTEXT));
  }
}

namespace {

TWindow* MakeStatic(TWindow* parent, int32_t id, uint32_t, TModule* module) {
  return new TStatic(parent, id, 0, module);
}

const ControlClassRegistration statics("Static", MakeStatic);

} // namespace
