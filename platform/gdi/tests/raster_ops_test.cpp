/*
 * Draws small pictures, rectangles and memory bitmaps onto contexts a few pixels wide and reads
 * single pixels back, so that each expected colour can be worked out by hand. Dib supplies the
 * source pictures in stored row order from a list written as one sees it. Refused calls are
 * checked for their return value and for leaving the page white. The PDF test can look only at the
 * finished file, so it deletes the context before reading.
 */
#include "platform/gdi/raster_ops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;

// A bottom-up 24-bit DIB of the pixels given top row first (0x00BBGGRR).
struct Dib {
  BITMAPINFO info{};
  std::vector<uint8_t> bits;
  Dib(int32_t w, int32_t h, const std::vector<COLORREF>& topFirst) {
    info.bmiHeader = BITMAPINFOHEADER{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const int64_t row = DibRowBytes(w, 24);
    bits.assign(static_cast<size_t>(row * h), 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const COLORREF c = topFirst[static_cast<size_t>(y * w + x)];
        // The first row given goes last in memory: with h = 2, y = 0 starts at offset row and y =
        // 1 at 0. Bytes are stored blue, green, red, while a COLORREF has red lowest.
        uint8_t* p = bits.data() + (h - 1 - y) * row + 3 * x;
        p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF;
      }
  }
};

TEST(DibRowBytes, PadsToFourBytesInSixtyFourBits) {
  EXPECT_EQ(DibRowBytes(1, 24), 4);
  EXPECT_EQ(DibRowBytes(5, 8), 8);
  EXPECT_EQ(DibRowBytes(16384, 24), 49152);
  // Three bytes for each of 2000000000 pixels make 6000000000, already a multiple of 4 and beyond
  // 32 bits.
  EXPECT_EQ(DibRowBytes(2000000000, 24), 6000000000LL);
  EXPECT_EQ(DibRowBytes(0, 24), 0);
  EXPECT_EQ(DibRowBytes(4, 16), 0);
}

TEST(StretchDIBits, CopiesStretchedByNearestPixel) {
  HDC page = CreateImageDC(8, 8);
  // Red and green on top, blue and black below.
  const Dib dib(2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0x000000});
  // Each source pixel covers two by two on the page, so red fills (2, 2) to (3, 3) and green
  // starts at x = 4. The result is the source height 2, not the 4 rows covered.
  EXPECT_EQ(StretchDIBits(page, 2, 2, 4, 4, 0, 0, 2, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY),
            2);
  EXPECT_EQ(GetPixel(page, 1, 1), kWhite);
  EXPECT_EQ(GetPixel(page, 2, 2), 0x0000FFu);
  EXPECT_EQ(GetPixel(page, 3, 3), 0x0000FFu);
  EXPECT_EQ(GetPixel(page, 4, 2), 0x00FF00u);
  EXPECT_EQ(GetPixel(page, 2, 4), 0xFF0000u);
  EXPECT_EQ(GetPixel(page, 5, 5), 0x000000u);
  EXPECT_EQ(GetPixel(page, 6, 6), kWhite);
  DeleteDC(page);
}

TEST(StretchDIBits, AndKeepsThePageUnderWhite) {
  HDC page = CreateImageDC(4, 1);
  HBRUSH grey = CreateSolidBrush(0x00808080);
  const RECT all{0, 0, 4, 1};
  ASSERT_TRUE(FillRect(page, &all, grey));
  // The last pixel tells AND from multiplying: 0x80 & 0xF0 stays 0x80, while a product of the two
  // would be about 0x78.
  const Dib dib(4, 1, {kWhite, 0x000000, 0x0000FF, 0x00F0F0F0});
  EXPECT_EQ(StretchDIBits(page, 0, 0, 4, 1, 0, 0, 4, 1, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCAND),
            1);
  EXPECT_EQ(GetPixel(page, 0, 0), 0x808080u);
  EXPECT_EQ(GetPixel(page, 1, 0), 0x000000u);
  EXPECT_EQ(GetPixel(page, 2, 0), 0x000080u);
  EXPECT_EQ(GetPixel(page, 3, 0), 0x808080u & 0xF0F0F0u);
  DeleteObject(grey);
  DeleteDC(page);
}

TEST(StretchDIBits, KeepsTheClip) {
  HDC page = CreateImageDC(4, 4);
  HRGN clip = CreateRectRgn(0, 0, 2, 4);
  SelectClipRgn(page, clip);
  DeleteObject(clip);
  const Dib dib(1, 1, {0x000000});
  // One black pixel is stretched over the whole page, but only columns 0 and 1 lie inside the
  // clip.
  StretchDIBits(page, 0, 0, 4, 4, 0, 0, 1, 1, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(GetPixel(page, 1, 3), 0u);
  EXPECT_EQ(GetPixel(page, 2, 0), kWhite);
  DeleteDC(page);
}

TEST(StretchDIBits, ReadsEightBitColourTables) {
  // Room for two colours is added to the struct's own size, so that writing bmiColors[1] stays
  // inside the buffer.
  std::vector<uint8_t> header(sizeof(BITMAPINFO) + 2 * sizeof(RGBQUAD));
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(header.data());
  info->bmiHeader = BITMAPINFOHEADER{40, 2, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  info->bmiColors[0] = RGBQUAD{0, 0, 255, 0};
  info->bmiColors[1] = RGBQUAD{255, 0, 0, 0};
  // Index 1, index 0 and two bytes of padding: the left pixel takes the second colour, blue.
  const uint8_t bits[4] = {1, 0, 0, 0};
  HDC page = CreateImageDC(2, 1);
  EXPECT_EQ(StretchDIBits(page, 0, 0, 2, 1, 0, 0, 2, 1, bits, info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(GetPixel(page, 0, 0), 0xFF0000u);
  EXPECT_EQ(GetPixel(page, 1, 0), 0x0000FFu);
  DeleteDC(page);
}

TEST(StretchDIBits, RefusesWhatItCannotDraw) {
  HDC page = CreateImageDC(4, 4);
  Dib dib(2, 2, {0, 0, 0, 0});
  const void* bits = dib.bits.data();
  struct Case {
    int32_t dw, dh, xs, ys, sw, sh;
    // In turn: no destination width, a source reaching column 3 of 2, a source taller than the
    // bitmap, an unsupported operation and a negative height.
    uint32_t rop;
  } cases[] = {{0, 4, 0, 0, 2, 2, SRCCOPY},
               {4, 4, 1, 0, 2, 2, SRCCOPY},
               {4, 4, 0, 0, 2, 3, SRCCOPY},
               {4, 4, 0, 0, 2, 2, 0x00EE0086},
               {4, -1, 0, 0, 2, 2, SRCAND}};
  for (const Case& c : cases)
    EXPECT_EQ(
        StretchDIBits(page, 0, 0, c.dw, c.dh, c.xs, c.ys, c.sw, c.sh, bits, &dib.info, DIB_RGB_COLORS, c.rop),
        0);
  dib.info.bmiHeader.biBitCount = 16;
  EXPECT_EQ(StretchDIBits(page, 0, 0, 4, 4, 0, 0, 2, 2, bits, &dib.info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 4, 4, 0, 0, 2, 2, bits, &dib.info, DIB_RGB_COLORS, SRCCOPY), 0);
  // No refused call may have touched the page.
  EXPECT_EQ(GetPixel(page, 0, 0), kWhite);
  DeleteDC(page);
}

TEST(StretchDIBits, DrawsOnPdfPages) {
  const std::string path = ::testing::TempDir() + "stretch.pdf";
  HDC page = CreatePdfDC(path.c_str(), 100, 100);
  const Dib dib(1, 1, {0});
  EXPECT_EQ(
      StretchDIBits(page, 10, 10, 20, 20, 0, 0, 1, 1, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCAND), 1);
  EXPECT_TRUE(NextPdfPage(page));
  EXPECT_FALSE(NextPdfPage(nullptr));
  // The file is complete only after the context is deleted, so it is read after this.
  EXPECT_TRUE(DeleteDC(page));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  // With position 0, rfind can match only at the start of the text.
  EXPECT_EQ(text.rfind("%PDF", 0), 0u);
  std::remove(path.c_str());
}

TEST(BitBlt, CopiesAMemoryContextsPicture) {
  HDC memory = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ stock = SelectObject(memory, section);
  HBRUSH red = CreateSolidBrush(0x000000FF);
  const RECT topLeft{0, 0, 1, 1};
  ASSERT_TRUE(FillRect(memory, &topLeft, red));
  // Row 1 of the bottom-up bits is the top row.
  const uint8_t* top = static_cast<uint8_t*>(bits) + DibRowBytes(3, 24);
  // Red is the lowest byte of the brush colour but the last of a pixel's three bytes, hence index
  // 2.
  EXPECT_EQ(top[2], 255);
  EXPECT_EQ(top[0], 0);
  HDC page = CreateImageDC(5, 5);
  EXPECT_TRUE(BitBlt(page, 1, 1, 3, 2, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(page, 1, 1), 0x0000FFu);
  EXPECT_EQ(GetPixel(page, 2, 1), 0u);
  EXPECT_EQ(GetPixel(page, 3, 2), 0u);
  EXPECT_EQ(GetPixel(page, 0, 0), kWhite);
  // Four columns do not fit the picture's three, and below, an image context is refused as a
  // source because it is no memory context.
  EXPECT_FALSE(BitBlt(page, 0, 0, 4, 2, memory, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(page, 0, 0, 1, 1, page, 0, 0, SRCCOPY));
  DeleteObject(red);
  DeleteDC(page);
  // The section has to leave the context before it can be deleted.
  SelectObject(memory, stock);
  DeleteObject(section);
  DeleteDC(memory);
}

TEST(FillRect, FillsWithTheBrushColour) {
  HDC page = CreateImageDC(4, 4);
  HBRUSH blue = CreateSolidBrush(0x00FF0000);
  // Covers the pixels 1 and 2 in each direction; 3 is excluded.
  const RECT r{1, 1, 3, 3};
  EXPECT_TRUE(FillRect(page, &r, blue));
  EXPECT_EQ(GetPixel(page, 1, 1), 0xFF0000u);
  EXPECT_EQ(GetPixel(page, 2, 2), 0xFF0000u);
  EXPECT_EQ(GetPixel(page, 3, 3), kWhite);
  EXPECT_EQ(GetObjectType(blue), OBJ_BRUSH);
  EXPECT_FALSE(FillRect(page, nullptr, blue));
  EXPECT_TRUE(DeleteObject(blue));
  EXPECT_FALSE(FillRect(page, &r, blue));
  DeleteDC(page);
}

} // namespace
