/*
 * Builds a bitmap from a stream, a device context or a plain size, and hands out its pixels and a
 * ready BITMAPINFO. Each constructor checks its input first, then fills the members and calls
 * MakeInfo last, because the header is derived from the size, depth, colours and bits. A
 * constructor that gives up leaves the width at 0, which is what marks the bitmap as empty.
 */
#include "platform/vw3doc/draw/dib.h"

#include <cstring>

#include "platform/gdi/raster_ops.h"
#include "platform/vw3doc/tape.h"

namespace {

// Keeps the byte count within 32 bits: 16384 pixels of 24 bits make rows of 49152 bytes, and 16384
// such rows make 805306368 bytes.
constexpr int32_t maxSide = 16384;

bool DepthFits(uint16_t bits) { return bits == 8 || bits == 24; }

} // namespace

ItDib::ItDib(reader& in, bool autoDelete) : autoDelete_(autoDelete) {
  int32_t width = 0, height = 0;
  uint16_t bits = 0;
  uint32_t usage = 0, colourCount = 0;
  in >> width >> height >> bits >> usage >> colourCount;
  if (!in.Good()) return;
  // The sizes are checked before anything is allocated from them; the 64-bit product keeps the
  // colour table's size from wrapping.
  if (width < 1 || height < 1 || width > maxSide || height > maxSide || !DepthFits(bits) ||
      colourCount > 256 || colourCount * 4ull > in.BytesLeft()) {
    in.SetError(tapeBadObject);
    return;
  }
  std::vector<RGBQUAD> colours(colourCount);
  if (colourCount != 0 && !in.getln(colours.data(), colours.size() * sizeof(RGBQUAD))) return;
  uint32_t byteCount = 0;
  in >> byteCount;
  if (!in.Good()) return;
  const int64_t size = DibRowBytes(width, bits) * height;
  // The count has to equal the size computed from width, height and depth, since GetPixel indexes
  // the rows by those values alone.
  if (int64_t(byteCount) != size || byteCount > in.BytesLeft()) {
    in.SetError(tapeBadObject);
    return;
  }
  std::vector<uint8_t> data(byteCount);
  if (!in.getln(data.data(), data.size()) || !in.Good()) return;
  // Members are set only once everything has been read, so an early return leaves no half-filled
  // bitmap.
  width_ = width;
  height_ = height;
  bitsPixel_ = bits;
  usage_ = usage;
  colours_ = std::move(colours);
  bits_ = std::move(data);
  MakeInfo();
}

ItDib::ItDib(HDC dc, bool autoDelete) : autoDelete_(autoDelete) {
  BITMAP bm{};
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  // A bitmap without directly addressable bits reports null bmBits, and there would be nothing to
  // copy.
  if (bitmap == nullptr || GetObject(bitmap, sizeof bm, &bm) == 0 || bm.bmBits == nullptr ||
      !DepthFits(bm.bmBitsPixel) || bm.bmWidth < 1 || bm.bmHeight < 1)
    return;
  width_ = bm.bmWidth;
  height_ = bm.bmHeight;
  bitsPixel_ = bm.bmBitsPixel;
  const size_t size = static_cast<size_t>(GetRowBytes() * height_);
  const uint8_t* from = static_cast<const uint8_t*>(bm.bmBits);
  bits_.assign(from, from + size);
  if (bitsPixel_ == 8) {
    colours_.resize(256);
    // The table is cut to the number of entries actually returned, which may be fewer than 256.
    colours_.resize(GetDIBColorTable(dc, 0, 256, colours_.data()));
  }
  MakeInfo();
}

ItDib::ItDib(int32_t width, int32_t height, uint16_t bitsPixel, bool autoDelete) : autoDelete_(autoDelete) {
  if (width < 1 || height < 1 || width > maxSide || height > maxSide || !DepthFits(bitsPixel)) return;
  width_ = width;
  height_ = height;
  bitsPixel_ = bitsPixel;
  // 0xFF bytes are white at both depths: full blue, green and red at 24 bits, and at 8 bits index
  // 255, the last entry of the grey ramp.
  bits_.assign(static_cast<size_t>(GetRowBytes() * height), 0xFF);
  if (bitsPixel == 8) {
    colours_.resize(256);
    for (int i = 0; i < 256; ++i)
      colours_[static_cast<size_t>(i)] =
          RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
  }
  MakeInfo();
}

int64_t ItDib::GetRowBytes() const { return DibRowBytes(width_, bitsPixel_); }

const BITMAPINFO* ItDib::GetInfo() const {
  return info_.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(info_.data());
}

uint32_t ItDib::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // Rows are stored from the bottom up: with a height of 3, y = 0 is stored row 2 and y = 2 is row
  // 0.
  const uint8_t* row = bits_.data() + (int64_t(height_) - 1 - y) * GetRowBytes();
  if (bitsPixel_ == 24) {
    const uint8_t* p = row + 3 * int64_t(x);
    // Stored order is blue, green, red: bytes 0x10, 0x20, 0x30 give 0x00102030.
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
  }
  const uint8_t index = row[x];
  // The table may hold fewer than 256 entries, so a pixel can name a colour that is not there; it
  // reads as 0.
  if (index >= colours_.size()) return 0;
  const RGBQUAD& q = colours_[index];
  return uint32_t(q.rgbRed) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbBlue) << 16;
}

void ItDib::Write(writer& out) const {
  out << width_ << height_ << bitsPixel_ << usage_ << static_cast<uint32_t>(colours_.size());
  if (!colours_.empty()) out.putln(colours_.data(), colours_.size() * sizeof(RGBQUAD));
  out << static_cast<uint32_t>(bits_.size());
  if (!bits_.empty()) out.putln(bits_.data(), bits_.size());
}

void ItDib::MakeInfo() {
  // The buffer holds a copy of the colour table, so a change to the colours, size or depth needs
  // another call. Changing pixel values in place does not.
  info_.assign(sizeof(BITMAPINFO) + colours_.size() * sizeof(RGBQUAD), 0);
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(info_.data());
  info->bmiHeader = BITMAPINFOHEADER{40,
                                     width_,
                                     height_,
                                     1,
                                     bitsPixel_,
                                     BI_RGB,
                                     static_cast<uint32_t>(bits_.size()),
                                     0,
                                     0,
                                     static_cast<uint32_t>(colours_.size()),
                                     0};
  if (!colours_.empty()) std::memcpy(info->bmiColors, colours_.data(), colours_.size() * sizeof(RGBQUAD));
}
