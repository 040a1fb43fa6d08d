// Raster device contexts and the bitmaps drawn into them: the screen context, memory contexts,
// device-independent bitmaps (DIB sections) with their bits and colour tables, and the selection
// of objects into contexts.
//
// Handles are checked: an operation given a handle this layer did not hand out, or one already
// deleted, fails (null, 0 or false) and touches nothing.
//
// A DIB section is bottom-up (row 0 of its bits is the bottom row of the picture), one plane, 8 or
// 24 bits per pixel, uncompressed; each row is padded to a multiple of 4 bytes. 24-bit pixels are
// stored blue, green, red; an 8-bit pixel is an index into the bitmap's colour table of 256 entries.
#pragma once

#include <cstdint>

#include "platform/winui/base/handles.h"

// Objects that can be selected into a device context (bitmaps, palettes); what they hold is the
// layer's own.
class GdiObject {
public:
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  int32_t Kind() const { return kind; }

protected:
  explicit GdiObject(int32_t k) : kind(k) {}
  virtual ~GdiObject() = default;

private:
  int32_t kind;
};

// Object kinds (GetObjectType).
enum : int32_t {
  OBJ_PEN = 1,
  OBJ_BRUSH = 2,
  OBJ_PAL = 5,
  OBJ_BITMAP = 7,
  OBJ_REGION = 8,
  OBJ_MEMDC = 10,
  OBJ_DC = 3
};

class GdiBitmap : public GdiObject {
protected:
  GdiBitmap() : GdiObject(OBJ_BITMAP) {}
};
class GdiPalette : public GdiObject {
protected:
  GdiPalette() : GdiObject(OBJ_PAL) {}
};
struct HDC__;

using HGDIOBJ = GdiObject*;
using HBITMAP = GdiBitmap*;
using HPALETTE = GdiPalette*;
using HDC = HDC__*;

enum : uint32_t { BI_RGB = 0 };
enum : uint32_t { DIB_RGB_COLORS = 0 };

// Device capabilities (GetDeviceCaps).
enum : int32_t { TECHNOLOGY = 2, BITSPIXEL = 12, PLANES = 14, SIZEPALETTE = 104, RASTERCAPS = 38 };
enum : int32_t { RC_PALETTE = 0x0100 };

#pragma pack(push, 1)
struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header is 40 bytes");

// A header followed by the colour table (biClrUsed entries; the caller allocates them beyond the
// one declared here).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// What GetObject tells of a bitmap.
struct BITMAP {
  int32_t bmType; // 0
  int32_t bmWidth;
  int32_t bmHeight;
  int32_t bmWidthBytes; // bytes per row, padding included
  uint16_t bmPlanes;
  uint16_t bmBitsPixel;
  void* bmBits;
};

// The screen's context (window null; the contexts of windows come with the window layer): 24 bits per pixel.
// ReleaseDC gives it back.
HDC GetDC(HWND window);
int32_t ReleaseDC(HWND window, HDC dc);
// A memory context compatible with dc (null: the screen). It starts with a stock 1 x 1 bitmap of one
// bit selected and the default palette; null for a bad dc.
HDC CreateCompatibleDC(HDC dc);
// Deletes a memory context; the objects selected into it are deselected (not deleted). False for
// a context that is no memory context of this layer.
bool DeleteDC(HDC dc);

// OBJ_DC, OBJ_MEMDC, OBJ_BITMAP or OBJ_PAL; 0 for a handle not held.
int32_t GetObjectType(const void* handle);
// BITSPIXEL (of the selected bitmap for a memory context), PLANES (1), SIZEPALETTE (0),
// RASTERCAPS (0: no palette device), TECHNOLOGY (a raster display, or what a vector context is
// drawn on: vector_context.h); 0 otherwise.
int32_t GetDeviceCaps(HDC dc, int32_t index);

// A DIB section of the header's size and depth (header 40 bytes, one plane, 8 or 24 bits, BI_RGB,
// positive width and height, at most 16384 pixels a side), bits zeroed. An 8-bit section takes the
// first biClrUsed (at most 256) entries of info's colour table, the rest black. *bits (when bits is
// not null) is set to its pixels, or null on failure. The section handle and offset must be 0: the
// bits belong to the bitmap. Null on failure. dc is not used beyond being checked when not null.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, void* section,
                         uint32_t offset);
// Fills out with what the object is: for a bitmap, a BITMAP when size is at least its size. The
// bytes written, 0 on failure.
int32_t GetObject(HGDIOBJ object, int32_t size, void* out);
// Selects a bitmap into a memory context, or a pen into a vector context (vector_context.h); the
// one selected before. A bitmap is selected into one
// context at a time; null (nothing changed) for a bitmap held by another context, a palette (use
// SelectPalette), or a bad handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The bitmap selected into dc (kind OBJ_BITMAP), or its palette (OBJ_PAL); null otherwise.
HGDIOBJ GetCurrentObject(HDC dc, int32_t kind);
// Deletes a bitmap, palette, pen or region (a pen still selected stays in use by its context until
// another is selected); false (nothing deleted) while it is selected into a context, for a
// stock object or a bad handle.
bool DeleteObject(HGDIOBJ object);

// Copies count entries from colours into the colour table of the 8-bit DIB section selected into
// dc, from index start; the number copied (clipped to the table), 0 when dc holds no 8-bit section.
uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const RGBQUAD* colours);
uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* colours);

// The pixel format set for a context (1-based), 0 when none.
int32_t GetPixelFormat(HDC dc);

namespace detail {
// The pixel format slot that the OpenGL layer sets once per context.
bool SetContextPixelFormat(HDC dc, int32_t format);
} // namespace detail
