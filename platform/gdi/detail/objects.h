// The objects behind the handles of the raster layer, and the registry that tells live handles
// from others. Used by this layer's sources only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/vector_context.h"

namespace detail {

class Bitmap : public GdiBitmap {
public:
  Bitmap() = default;
  ~Bitmap() override = default;

  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPixel = 1;
  int32_t rowBytes = 0;
  std::vector<uint8_t> bits;
  std::vector<RGBQUAD> colours; // 256 entries for an 8-bit section, none otherwise
  bool dibSection = false;
  bool stock = false;
  HDC selectedIn = nullptr;
};

class Palette : public GdiPalette {
public:
  Palette() = default;
  ~Palette() override = default;

  std::vector<PALETTEENTRY> entries;
  bool stock = false;
  std::vector<HDC> selectedIn; // once per selection into a context
};

class Brush : public GdiBrush {
public:
  explicit Brush(COLORREF c) : colour(c) {}
  ~Brush() override = default;
  COLORREF colour;
};

} // namespace detail

namespace detail {
struct VectorState;
}

struct HDC__ {
  bool memory = false;
  detail::VectorState* vector = nullptr; // the cairo surface and drawing state of a vector context
  detail::Bitmap* bitmap = nullptr;
  detail::Palette* palette = nullptr;
  int32_t pixelFormat = 0;
};

namespace detail {

// The live object (of that kind) or context of this layer behind a handle; null for any other.
Bitmap* AsBitmap(const void* handle);
Palette* AsPalette(const void* handle);
bool IsContext(const void* handle);
void AddContext(HDC dc);
// Whether the handle is an object of this layer that has not been deleted.
bool IsLiveObject(const void* handle);
// Vector contexts, pens and regions (vector_context.cpp): whether the handle is one, and their
// part of SelectObject, DeleteObject, DeleteDC and GetDeviceCaps.
bool IsVectorObject(const void* handle);
HGDIOBJ SelectVectorObject(HDC dc, HGDIOBJ object);
bool DeleteVectorObject(HGDIOBJ object);
void DestroyVectorContext(HDC dc);
int32_t VectorTechnology(HDC dc);
HGDIOBJ CurrentPen(HDC dc);
Palette* StockPalette();
void AddObject(GdiObject* object);
void RemoveObject(GdiObject* object);
// Takes palette out of every context that has it selected (the stock palette goes in instead).
void DeselectPalette(Palette* palette);
// Removes dc from the contexts that have palette selected.
void ForgetSelection(Palette* palette, HDC dc);
// Deletes a palette object that no context holds any more.
void DestroyPalette(Palette* palette);

// The pixels of an image context (cairo's RGB24 words, 0x00RRGGBB, rows `stride` bytes apart) and
// the box drawing is clipped to, the path being drawn finished first; false for any other context.
// PixelsChanged tells cairo that they were written.
bool VectorPixels(HDC dc, uint8_t*& data, int32_t& stride, int32_t& width, int32_t& height, RECT& clip);
void PixelsChanged(HDC dc);
// Paints a picture of width x height words (0x00RRGGBB, top row first) stretched onto the
// destination rectangle of a vector context, replacing what is there or, with `multiply`,
// multiplying it; false for a context that is no vector context.
bool PaintOnVector(HDC dc, const uint32_t* pixels, int32_t width, int32_t height, const RECT& dest,
                   bool multiply);
// Fills a rectangle of a vector context with a colour.
bool FillOnVector(HDC dc, const RECT& rect, COLORREF colour);

} // namespace detail
