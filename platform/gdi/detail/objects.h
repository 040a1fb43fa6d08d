// The objects behind the handles of the raster layer, and the registry that tells live handles
// from others. Used by this layer's sources only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/palette.h"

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

} // namespace detail

struct HDC__ {
  bool memory = false;
  detail::Bitmap* bitmap = nullptr;
  detail::Palette* palette = nullptr;
  int32_t pixelFormat = 0;
};

namespace detail {

// The live object (of that kind) or context of this layer behind a handle; null for any other.
Bitmap* AsBitmap(const void* handle);
Palette* AsPalette(const void* handle);
bool IsContext(const void* handle);
Palette* StockPalette();
void AddObject(GdiObject* object);
void RemoveObject(GdiObject* object);
// Takes palette out of every context that has it selected (the stock palette goes in instead).
void DeselectPalette(Palette* palette);
// Removes dc from the contexts that have palette selected.
void ForgetSelection(Palette* palette, HDC dc);
// Deletes a palette object that no context holds any more.
void DestroyPalette(Palette* palette);

} // namespace detail
