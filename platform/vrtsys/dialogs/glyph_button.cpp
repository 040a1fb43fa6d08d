/*
 * Draws a bitmap centred on a flat framed face, or leaves painting to the base button when the
 * bitmap did not load. The constructors and SetGlyph fill the same picture and id, which Paint and
 * the getters read.
 */
#include "platform/vrtsys/dialogs/glyph_button.h"

ItGlyphButton::ItGlyphButton(TWindow* parent, int32_t resourceId, uint32_t bitmapId, HINSTANCE bitmapModule,
                             TModule* module)
    : TButton(parent, resourceId, module), glyph_(bitmapModule, bitmapId), glyphId_(bitmapId) {}

ItGlyphButton::ItGlyphButton(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w,
                             int32_t h, uint32_t bitmapId, HINSTANCE bitmapModule, TModule* module)
    : TButton(parent, id, text, x, y, w, h, false, module), glyph_(bitmapModule, bitmapId),
      glyphId_(bitmapId) {}

bool ItGlyphButton::SetGlyph(uint32_t bitmapId, HINSTANCE bitmapModule) {
  // Loading into a local first leaves the old picture and its id in place when the bitmap is
  // missing.
  TBitmap glyph(bitmapModule, bitmapId);
  if (!glyph.IsValid()) return false;
  glyph_ = std::move(glyph);
  glyphId_ = bitmapId;
  if (GetHandle()) Invalidate();
  return true;
}

void ItGlyphButton::Paint(TDC& dc, bool erase, const TRect& rect) {
  if (!glyph_.IsValid()) {
    TButton::Paint(dc, erase, rect);
    return;
  }
  const TRect r = GetClientRect();
  dc.FillRect(r, GetSysColor(COLOR_BTNFACE));
  dc.FrameRect(r, GetSysColor(COLOR_BTNSHADOW));
  // A 16-pixel picture in a 40-pixel client starts at (40 - 16) / 2 = 12; a larger picture gets a
  // negative origin and stays centred.
  dc.DrawBitmap(TPoint((r.Width() - glyph_.Width()) / 2, (r.Height() - glyph_.Height()) / 2), glyph_);
}
