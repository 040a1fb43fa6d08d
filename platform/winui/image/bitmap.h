// Bitmaps and icons as resources of a module.
//
// A bitmap is a palette picture of 4 or 8 bits per pixel: each pixel is an index into a palette of
// at most 16 or 256 colours. A library registers its pictures as it registers its strings: a static
// `ModuleImages` object made over `ThisInstance()` adds its bitmaps and icon groups at load and
// removes them at unload. Loading a resource gives a copy, which outlives the module.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winui/base/handles.h"

// A colour as the window system packs it: 0x00BBGGRR.
using COLORREF = uint32_t;

constexpr COLORREF MakeColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<COLORREF>(red) | static_cast<COLORREF>(green) << 8 | static_cast<COLORREF>(blue) << 16;
}
constexpr uint8_t RedOf(COLORREF color) { return static_cast<uint8_t>(color & 0xFF); }
constexpr uint8_t GreenOf(COLORREF color) { return static_cast<uint8_t>(color >> 8 & 0xFF); }
constexpr uint8_t BlueOf(COLORREF color) { return static_cast<uint8_t>(color >> 16 & 0xFF); }

class TBitmap {
public:
  // The largest width and height a bitmap may have.
  static constexpr int32_t maxSide = 4096;

  // An empty bitmap: not valid, no pixels.
  TBitmap() = default;
  // A `width` × `height` bitmap of `bitsPerPixel` 4 or 8 over `palette` (1 to 16 or 256 colours),
  // every pixel index 0. Empty (not valid) when a side is outside 1 to maxSide, the depth is
  // neither 4 nor 8 or the palette does not fit it.
  TBitmap(int32_t width, int32_t height, int32_t bitsPerPixel, std::vector<COLORREF> palette);
  // A copy of bitmap resource `id` of `instance`; empty when the module has none.
  TBitmap(HINSTANCE instance, uint32_t id);

  bool IsValid() const { return width_ > 0; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitsPerPixel() const { return bitsPerPixel_; }
  const std::vector<COLORREF>& Palette() const { return palette_; }

  // The palette index of pixel (x, y), row 0 at the top; 0 outside the bitmap.
  uint8_t GetIndex(int32_t x, int32_t y) const;
  // The colour of pixel (x, y); 0 (black) outside the bitmap.
  COLORREF GetPixel(int32_t x, int32_t y) const;
  // Sets pixel (x, y) to palette entry `index`; false (nothing changed) outside the bitmap or for
  // an index beyond the palette.
  bool SetIndex(int32_t x, int32_t y, uint8_t index);
  // Sets the pixels of the rectangle [x0, x1) × [y0, y1), cut to the bitmap, to `index`; false
  // (nothing changed) for an index beyond the palette.
  bool Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index);

private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bitsPerPixel_ = 0;
  std::vector<COLORREF> palette_;
  std::vector<uint8_t> pixels_; // one index a pixel, row by row
};

struct BitmapResource {
  uint32_t id;
  TBitmap bitmap;
};

// An icon group: one picture in each of several square sizes.
struct IconResource {
  uint32_t id;
  std::vector<TBitmap> images;
};

// One table of pictures of a module, registered from construction to destruction. For an id in
// more than one table of an instance, the table registered last answers.
class ModuleImages {
public:
  ModuleImages(HINSTANCE instance, std::vector<BitmapResource> bitmaps, std::vector<IconResource> icons = {});
  ~ModuleImages();
  ModuleImages(const ModuleImages&) = delete;
  ModuleImages& operator=(const ModuleImages&) = delete;

  HINSTANCE Instance() const { return instance_; }
  // Bitmap `id` of this table, or null.
  const TBitmap* FindBitmap(uint32_t id) const;
  // Icon group `id` of this table, or null.
  const IconResource* FindIcon(uint32_t id) const;

private:
  HINSTANCE instance_;
  std::vector<BitmapResource> bitmaps_;
  std::vector<IconResource> icons_;
};

// A copy of the `size` × `size` image of icon group `id` of `instance`; empty when the module has
// no such group or the group no image of that size.
TBitmap LoadIconImage(HINSTANCE instance, uint32_t id, int32_t size);
