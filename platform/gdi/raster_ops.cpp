/*
 * Copies, stretches and fills pixels in memory and vector contexts. StretchDIBits validates its
 * input, ReadSource turns the source into top-down 0x00RRGGBB words, and Draw either blends them
 * straight into memory that PixelTarget can reach or hands them to the vector layer. BitBlt wraps
 * its source bitmap in a temporary header and goes through StretchDIBits, while FillRect on a
 * memory context stretches a single pixel. Bounds are checked before ReadSource runs, which trusts
 * its rectangle.
 */
#include "platform/gdi/raster_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/detail/objects.h"

namespace {

// The source rectangle as words 0x00RRGGBB, top row first.
bool ReadSource(const void* bits, const BITMAPINFO* info, int32_t xSrc, int32_t ySrc, int32_t width,
                int32_t height, std::vector<uint32_t>& out) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int64_t rowBytes = DibRowBytes(h.biWidth, h.biBitCount);
  if (rowBytes == 0 || h.biHeight < 1) return false;
  const uint8_t* base = static_cast<const uint8_t*>(bits);
  // A count of 0 stands for the full 256 entries; an index at or past the count reads as black
  // below.
  const uint32_t colours = h.biClrUsed == 0 ? 256u : std::min<uint32_t>(h.biClrUsed, 256u);
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t r = 0; r < height; ++r) {
    // Row r from the top of the rectangle is DIB row ySrc + height - 1 - r from the bottom.
    const uint8_t* row = base + (static_cast<int64_t>(ySrc) + height - 1 - r) * rowBytes;
    uint32_t* to = out.data() + static_cast<size_t>(r) * static_cast<size_t>(width);
    for (int32_t c = 0; c < width; ++c) {
      if (h.biBitCount == 24) {
        const uint8_t* p = row + 3 * static_cast<int64_t>(xSrc + c);
        to[c] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      } else {
        const uint8_t index = row[xSrc + c];
        const RGBQUAD q = index < colours ? info->bmiColors[index] : RGBQUAD{0, 0, 0, 0};
        to[c] = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
      }
    }
  }
  return true;
}

// The source column (or row) of a destination one: the one under the destination pixel's centre.
int32_t Nearest(int64_t offset, int64_t destSize, int64_t srcSize) {
  // Shrinking 4 to 2 picks 1 and 3; growing 2 to 4 picks 0, 0, 1, 1. For an offset from 0 to
  // destSize - 1 the result stays below srcSize.
  return static_cast<int32_t>(((2 * offset + 1) * srcSize) / (2 * destSize));
}

struct Target {
  uint8_t* data = nullptr;
  int64_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  RECT clip{0, 0, 0, 0};
  bool memory = false; // a 24-bit bottom-up bitmap; else cairo's RGB24 words, top row first
};

// False means there are no pixels to write directly: a bad handle, a memory context whose bitmap
// is not 24-bit, or a context for which VectorPixels declines.
bool PixelTarget(HDC dc, Target& t) {
  if (!detail::IsContext(dc)) return false;
  if (dc->memory) {
    detail::Bitmap* b = dc->bitmap;
    if (b == nullptr || b->bitsPixel != 24 || b->bits.empty()) return false;
    t.data = b->bits.data();
    t.stride = b->rowBytes;
    t.width = b->width;
    t.height = b->height;
    t.clip = RECT{0, 0, b->width, b->height};
    t.memory = true;
    return true;
  }
  int32_t stride = 0;
  if (!detail::VectorPixels(dc, t.data, stride, t.width, t.height, t.clip)) return false;
  t.stride = stride;
  return true;
}

// Draws src stretched over dest, with right and bottom exclusive. Clipping limits only the loops;
// source positions are still computed from the full dest, so a partly hidden picture keeps its
// scale and alignment.
void Blend(Target& t, const std::vector<uint32_t>& src, int32_t srcWidth, int32_t srcHeight, const RECT& dest,
           bool andOp) {
  const int32_t x0 = std::max(dest.left, t.clip.left), x1 = std::min(dest.right, t.clip.right);
  const int32_t y0 = std::max(dest.top, t.clip.top), y1 = std::min(dest.bottom, t.clip.bottom);
  const int64_t dw = int64_t(dest.right) - dest.left, dh = int64_t(dest.bottom) - dest.top;
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* row = src.data() + static_cast<size_t>(Nearest(y - dest.top, dh, srcHeight)) * srcWidth;
    if (t.memory) {
      // A memory bitmap is bottom-up, so y = 0 lands on the last row of its bits.
      uint8_t* to = t.data + (int64_t(t.height) - 1 - y) * t.stride;
      for (int32_t x = x0; x < x1; ++x) {
        const uint32_t s = row[Nearest(x - dest.left, dw, srcWidth)];
        uint8_t* p = to + 3 * int64_t(x);
        const uint8_t b = s & 0xFF, g = (s >> 8) & 0xFF, r = (s >> 16) & 0xFF;
        p[0] = andOp ? p[0] & b : b;
        p[1] = andOp ? p[1] & g : g;
        p[2] = andOp ? p[2] & r : r;
      }
    } else {
      uint8_t* to = t.data + int64_t(y) * t.stride;
      for (int32_t x = x0; x < x1; ++x) {
        const uint32_t s = row[Nearest(x - dest.left, dw, srcWidth)];
        uint32_t word;
        std::memcpy(&word, to + 4 * int64_t(x), 4);
        // Both forms keep the top byte of the destination word: AND uses ones there, and copying
        // takes that byte from the old word.
        word = andOp ? (word & (s | 0xFF000000u)) : (s | (word & 0xFF000000u));
        std::memcpy(to + 4 * int64_t(x), &word, 4);
      }
    }
  }
}

bool Draw(HDC dc, const std::vector<uint32_t>& src, int32_t srcWidth, int32_t srcHeight, const RECT& dest,
          bool andOp) {
  Target t;
  if (PixelTarget(dc, t)) {
    Blend(t, src, srcWidth, srcHeight, dest, andOp);
    // Direct writes bypass cairo, so it has to be told; a memory bitmap needs no such notice.
    if (!t.memory) detail::PixelsChanged(dc);
    return true;
  }
  return detail::PaintOnVector(dc, src.data(), srcWidth, srcHeight, dest, andOp);
}

bool HeaderFits(const BITMAPINFO* info, uint32_t usage) {
  if (info == nullptr || usage != DIB_RGB_COLORS) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  return h.biSize == 40 && h.biPlanes == 1 && (h.biBitCount == 8 || h.biBitCount == 24) &&
         h.biCompression == BI_RGB && h.biWidth > 0 && h.biHeight > 0;
}

} // namespace

// The result 0 marks an unsupported width or depth, which ReadSource treats as failure. The 64-bit
// product keeps large widths from overflowing.
int64_t DibRowBytes(int32_t width, int32_t bitsPixel) {
  if (width < 1 || (bitsPixel != 8 && bitsPixel != 24)) return 0;
  return (int64_t(width) * bitsPixel / 8 + 3) / 4 * 4;
}

int32_t StretchDIBits(HDC dc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight,
                      int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight, const void* bits,
                      const BITMAPINFO* info, uint32_t usage, uint32_t rop) {
  if (!detail::IsContext(dc) || bits == nullptr || !HeaderFits(info, usage) ||
      (rop != SRCCOPY && rop != SRCAND))
    return 0;
  // ReadSource indexes the bits without further checks, so the source rectangle must lie inside
  // the picture here. The sums are widened because xSrc + srcWidth could overflow int32_t.
  if (destWidth < 1 || destHeight < 1 || srcWidth < 1 || srcHeight < 1 || xSrc < 0 || ySrc < 0 ||
      int64_t(xSrc) + srcWidth > info->bmiHeader.biWidth ||
      int64_t(ySrc) + srcHeight > info->bmiHeader.biHeight)
    return 0;
  std::vector<uint32_t> src;
  if (!ReadSource(bits, info, xSrc, ySrc, srcWidth, srcHeight, src)) return 0;
  const int64_t right = int64_t(xDest) + destWidth, bottom = int64_t(yDest) + destHeight;
  if (right > INT32_MAX || bottom > INT32_MAX) return 0;
  const RECT dest{xDest, yDest, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
  // Success returns the source height, even when clipping leaves nothing to draw.
  return Draw(dc, src, srcWidth, srcHeight, dest, rop == SRCAND) ? srcHeight : 0;
}

bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t xSrc, int32_t ySrc,
            uint32_t rop) {
  if (!detail::IsContext(src) || !src->memory || src->bitmap == nullptr) return false;
  const detail::Bitmap& b = *src->bitmap;
  if ((b.bitsPixel != 8 && b.bitsPixel != 24) || b.bits.empty() || width < 1 || height < 1 || xSrc < 0 ||
      ySrc < 0 || int64_t(xSrc) + width > b.width || int64_t(ySrc) + height > b.height)
    return false;
  // A byte buffer gives room for the header and a 256-entry table, which BITMAPINFO alone declares
  // with one entry.
  std::vector<uint8_t> header(sizeof(BITMAPINFO) + 256 * sizeof(RGBQUAD));
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(header.data());
  info->bmiHeader = BITMAPINFOHEADER{40, b.width, b.height, 1, static_cast<uint16_t>(b.bitsPixel),     BI_RGB,
                                     0,  0,       0,        0, static_cast<uint32_t>(b.colours.size())};
  if (!b.colours.empty()) std::memcpy(info->bmiColors, b.colours.data(), b.colours.size() * sizeof(RGBQUAD));
  // The source's rows are copied out before anything is drawn, so a context may copy onto itself.
  return StretchDIBits(dc, x, y, width, height, xSrc, b.height - ySrc - height, width, height, b.bits.data(),
                       info, DIB_RGB_COLORS, rop) != 0;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  // The mask drops the top byte, leaving only the three colour bytes.
  detail::Brush* b = new detail::Brush(colour & 0x00FFFFFFu);
  detail::AddObject(b);
  return b;
}

bool FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!detail::IsContext(dc) || rect == nullptr || !detail::IsLiveObject(brush) || brush->Kind() != OBJ_BRUSH)
    return false;
  const COLORREF c = static_cast<const detail::Brush*>(brush)->colour;
  // An empty or inverted rectangle succeeds without drawing, but only after the handles have been
  // checked.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return true;
  Target t;
  if (dc->memory) {
    if (!PixelTarget(dc, t)) return false;
    // COLORREF holds red in its low byte, so red and blue swap places: 0x00332211 becomes
    // 0x00112233. Stretching this one pixel works because Nearest gives 0 for a source size of 1.
    const std::vector<uint32_t> one{(c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF)};
    Blend(t, one, 1, 1, *rect, false);
    return true;
  }
  return detail::FillOnVector(dc, *rect, c);
}
