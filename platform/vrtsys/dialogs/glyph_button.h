// The system library's bitmap button: a push button that shows a bitmap resource of a module in
// place of its text, centred in the button (the text stays the window's text, for the records).
// A click sends BN_CLICKED as a push button's does.
#pragma once

#include <cstdint>

#include "platform/winui/controls/button.h"
#include "platform/winui/image/bitmap.h"

class ItGlyphButton : public TButton {
public:
  // A button of the parent dialog's template showing bitmap `bitmapId` of `bitmapModule`.
  ItGlyphButton(TWindow* parent, int32_t resourceId, uint32_t bitmapId, HINSTANCE bitmapModule,
                TModule* module = nullptr);
  // A button made at run time.
  ItGlyphButton(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                uint32_t bitmapId, HINSTANCE bitmapModule, TModule* module = nullptr);

  // Replaces the picture by bitmap `bitmapId` of `bitmapModule` and repaints; false (the picture
  // kept) when the module has no such bitmap.
  bool SetGlyph(uint32_t bitmapId, HINSTANCE bitmapModule);
  // The picture shown; empty (not valid) when the module had no such bitmap, and then the button
  // shows its text as a push button does.
  const TBitmap& GetGlyph() const { return glyph_; }
  uint32_t GetGlyphId() const { return glyphId_; }

  void Paint(TDC& dc, bool erase, const TRect& rect) override;

private:
  TBitmap glyph_;
  uint32_t glyphId_;
};
