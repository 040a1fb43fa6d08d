// Raster operations between bitmaps and contexts: a device-independent bitmap stretched onto a
// context, a memory context's picture copied onto another context, and rectangles filled with a
// brush.
//
// Destinations are vector contexts (vector_context.h) and memory contexts with a 24-bit bitmap
// selected. On an image context and a memory context the operation works on the pixels' bytes: a
// copy replaces them, SRCAND keeps the bitwise AND of the page and the picture, so that white
// leaves the page unchanged and black makes it black. Cairo has no AND of its own: on a PDF page
// and a recording SRCAND multiplies the colours, which is the same for black and white and for
// white with any colour. Stretching takes the nearest source pixel of each destination pixel's
// centre. The clip of a vector context is kept.
#pragma once

#include <cstdint>

#include "platform/gdi/device_context.h"
#include "platform/gdi/vector_context.h"

// Raster operations.
enum : uint32_t {
  SRCCOPY = 0x00CC0020,
  SRCAND = 0x008800C6,
};

// The bytes of the rows of a DIB of the header's width and bits per pixel (8 or 24): padded to a
// multiple of 4; 0 for a width that is not positive or another depth. In 64 bits, so that no page
// overflows.
int64_t DibRowBytes(int32_t width, int32_t bitsPixel);

// Stretches the source rectangle (xSrc, ySrc, srcWidth, srcHeight) of a bottom-up DIB (the
// rectangle's corner counted from the picture's bottom left, as its rows lie) onto the destination
// rectangle of dc with the raster operation SRCCOPY or SRCAND. info describes the bits: header size
// 40, one plane, 8 bits (with its colour table of biClrUsed entries, 256 when 0) or 24 bits,
// BI_RGB, positive width and height; usage DIB_RGB_COLORS. The rows drawn (the source height), or
// 0, nothing drawn, for a bad context, header, usage or operation, sizes that are not positive or a
// source rectangle outside the bitmap.
int32_t StretchDIBits(HDC dc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight,
                      int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight, const void* bits,
                      const BITMAPINFO* info, uint32_t usage, uint32_t rop);
// Copies the rectangle (xSrc, ySrc, width, height) of the picture of the memory context src (y from
// the top; an 8- or 24-bit bitmap selected) onto dc at (x, y), unstretched, with SRCCOPY or SRCAND.
// False, nothing drawn, for bad contexts, operation or sizes, or a rectangle outside the picture.
bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t xSrc, int32_t ySrc,
            uint32_t rop);

class GdiBrush : public GdiObject {
protected:
  GdiBrush() : GdiObject(OBJ_BRUSH) {}
};
using HBRUSH = GdiBrush*;

// A brush of one colour, deleted with DeleteObject.
HBRUSH CreateSolidBrush(COLORREF colour);
// Fills the rectangle (right and bottom edges excluded) of dc with the brush's colour; false for a
// bad context or brush or a null rectangle. An empty rectangle fills nothing and is true.
bool FillRect(HDC dc, const RECT* rect, HBRUSH brush);
