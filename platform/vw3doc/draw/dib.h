// The device-independent bitmap of the document library: a picture of width x height pixels of 8
// (with a colour table) or 24 bits, its rows bottom-up and padded to 4 bytes, as the raster layer
// (platform/gdi/raster_ops.h) draws it. A document's preview picture is stored as one.
//
// Stored form (all little-endian): int32 width, int32 height, uint16 bits per pixel, uint32 colour
// usage, uint32 count of colour entries (at most 256) and the entries (blue, green, red, reserved),
// then uint32 count of bytes and the rows. Sizes that are not positive, a depth of neither 8 nor 24
// bits, a colour count above 256 or a byte count that is not the rows' size or exceeds the bytes
// left are damage: the stream's error word gets tapeBadObject and the bitmap stays empty (IsValid
// false).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/device_context.h"

class reader;
class writer;

class ItDib {
public:
  // Reads the stored form from the stream. The flag is the bitmap's auto-delete flag: whether
  // whoever hands it on deletes it when done (IsAutoDelete); the bits always live in the object.
  ItDib(reader& in, bool autoDelete);
  // A copy of the bitmap selected into the memory context dc (8 or 24 bits, its colour table
  // included); empty when dc holds no such bitmap.
  ItDib(HDC dc, bool autoDelete);
  // A white picture of that size and depth (8 bits: a grey ramp as its colour table); empty for a
  // size that is not positive, above 16384 pixels a side, or another depth.
  ItDib(int32_t width, int32_t height, uint16_t bitsPixel, bool autoDelete);
  ItDib(const ItDib& other) = default;
  ItDib& operator=(const ItDib& other) = default;
  ~ItDib() = default;

  bool IsValid() const { return width_ > 0; }
  bool IsAutoDelete() const { return autoDelete_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  uint16_t GetBitsPixel() const { return bitsPixel_; }
  uint32_t GetColorUsage() const { return usage_; }
  int64_t GetRowBytes() const;
  // The header and colour table, ready for StretchDIBits; null when empty.
  const BITMAPINFO* GetInfo() const;
  const uint8_t* GetBits() const { return bits_.empty() ? nullptr : bits_.data(); }
  uint8_t* GetBits() { return bits_.empty() ? nullptr : bits_.data(); }
  // The colour (0x00BBGGRR) of the pixel at (x, y), y from the top; 0 outside the picture.
  uint32_t GetPixel(int32_t x, int32_t y) const;
  // Writes the stored form (of an empty bitmap: zero sizes, which read back as damage).
  void Write(writer& out) const;

private:
  void MakeInfo();

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint16_t bitsPixel_ = 0;
  uint32_t usage_ = DIB_RGB_COLORS;
  bool autoDelete_ = true;
  std::vector<RGBQUAD> colours_;
  std::vector<uint8_t> info_; // BITMAPINFO and the colour table
  std::vector<uint8_t> bits_;
};
