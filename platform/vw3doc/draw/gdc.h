// The drawing services of the document library: the device-context wrapper that drawing tools draw
// on, the device that drawing goes to, and the pen wanted for the lines drawn there.
#pragma once

#include <cstdint>

#include "platform/gdi/vector_context.h"

// Wraps a device context for the lifetime of the wrapper: it saves the context's drawing state
// (pen, text colour, clip, current point) when made and restores it when destroyed, and never
// deletes the context.
class GDC {
public:
  explicit GDC(HDC dc);
  ~GDC();
  GDC(const GDC&) = delete;
  GDC& operator=(const GDC&) = delete;

  HDC GetHDC() const { return dc_; }
  // The colour of the text written after (0x00BBGGRR).
  void SetColor(uint32_t colour);
  // Writes length bytes of text (-1: the whole text) with its top left corner at (x, y); false for
  // null text or a context that takes no text.
  bool TextOut(int32_t x, int32_t y, const char* text, int32_t length = -1);
  bool MoveTo(int32_t x, int32_t y);
  bool LineTo(int32_t x, int32_t y);

private:
  HDC dc_;
  bool saved_;
};

// The pen record: a colour (0x00BBGGRR) and two settings, the width in device units and the style
// (0 solid, 1 dashed, 2 dotted, 3 dash-dot).
struct DrawPen {
  uint32_t color;
  uint8_t width;
  uint8_t style;
};

// Drawing goes to dc from now on (null: nowhere); the context it went to before.
HDC SwitchDrawTo(HDC dc);
HDC GetDrawTo();
// Selects a pen of the record into the context drawing goes to; false (nothing selected) when it
// goes nowhere or the context takes no pens. The pen made for the previous call is deleted.
bool WantPen(const DrawPen& pen);
