/*
 * Draws through a borrowed device context and keeps the process-wide drawing target and its
 * current pen. SwitchDrawTo has to name a context before WantPen can succeed, and the caller can
 * pass the returned context back to restore the earlier target.
 */
#include "platform/vw3doc/draw/gdc.h"

#include <cstring>

GDC::GDC(HDC dc) : dc_(dc), saved_(SaveDC(dc) != 0) {}

GDC::~GDC() {
  // -1 means the most recently saved state, so saves made on the context meanwhile must already be
  // undone.
  if (saved_) RestoreDC(dc_, -1);
}

void GDC::SetColor(uint32_t colour) { SetTextColor(dc_, colour); }

bool GDC::TextOut(int32_t x, int32_t y, const char* text, int32_t length) {
  if (text == nullptr) return false;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  return TextOutA(dc_, x, y, text, length);
}

bool GDC::MoveTo(int32_t x, int32_t y) { return MoveToEx(dc_, x, y, nullptr); }

bool GDC::LineTo(int32_t x, int32_t y) { return ::LineTo(dc_, x, y); }

namespace {

HDC drawTo = nullptr;
HPEN wantedPen = nullptr;

} // namespace

HDC SwitchDrawTo(HDC dc) {
  HDC previous = drawTo;
  drawTo = dc;
  return previous;
}

HDC GetDrawTo() { return drawTo; }

bool WantPen(const DrawPen& pen) {
  if (drawTo == nullptr || !IsVectorDC(drawTo)) return false;
  HPEN made = CreatePen(pen.style, pen.width, pen.color);
  // The old pen is deleted only after the new one is selected, so a failure leaves it in place.
  if (SelectObject(drawTo, made) == nullptr) {
    DeleteObject(made);
    return false;
  }
  // A selected pen stays in use by its context after its handle is deleted.
  if (wantedPen != nullptr) DeleteObject(wantedPen);
  wantedPen = made;
  return true;
}
