/*
 * Builds a one-colour copy by writing only the non-white pixels into a new picture and leaving the
 * white it starts with everywhere else.
 */
#include "platform/vwdraw/colored_image.h"

#include "platform/vw3doc/draw/dib.h"

ItDib* ColoredImage(uint32_t colour, const ItDib* dib, bool autoDelete) {
  if (dib == nullptr || !dib->IsValid()) return nullptr;
  ItDib* out = new ItDib(dib->GetWidth(), dib->GetHeight(), 24, autoDelete);
  // Blue sits in the highest of the three colour bytes: 0x00102030 gives b 0x10, g 0x20 and r
  // 0x30, stored in that order.
  const uint8_t b = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, r = colour & 0xFF;
  uint8_t* bits = out->GetBits();
  const int64_t rowBytes = out->GetRowBytes();
  for (int32_t y = 0; y < dib->GetHeight(); ++y) {
    // GetPixel counts rows from the top; the new picture's rows lie bottom-up.
    uint8_t* row = bits + (int64_t(dib->GetHeight()) - 1 - y) * rowBytes;
    for (int32_t x = 0; x < dib->GetWidth(); ++x) {
      if ((dib->GetPixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu) continue;
      uint8_t* p = row + 3 * int64_t(x);
      p[0] = b, p[1] = g, p[2] = r;
    }
  }
  return out;
}
