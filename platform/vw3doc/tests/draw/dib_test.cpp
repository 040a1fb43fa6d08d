// The device-independent bitmap: its stored form, its damage and the pictures it copies.
#include "platform/vw3doc/draw/dib.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/gdi/raster_ops.h"
#include "platform/vw3doc/tape.h"

namespace {

// Puts bitmaps, or fields written by hand, on an in-memory tape through Stored and builds an ItDib
// from the bytes. Sound data must come back pixel for pixel, while wrong sizes, wrong counts or
// missing bytes must leave the bitmap invalid and the reader failed. The last test uses no tape
// and copies the bitmap selected into a memory device context.
std::vector<uint8_t> Stored(const std::function<void(writer&)>& write) {
  writer out(TAPE_CURRENT_VERSION);
  write(out);
  return out.Bytes();
}

TEST(ItDib, StoredFormReadsBack) {
  ItDib dib(3, 2, 24, true);
  dib.GetBits()[0] = 0x00; // bottom left pixel: blue channel
  ItDib grey(2, 1, 8, false);
  // In an 8-bit bitmap this byte is an index into the colour table. Entry 0x40 reads as 0x00404040
  // below, so the table made by default is a grey ramp there.
  grey.GetBits()[1] = 0x40;
  for (const ItDib* original : {&dib, &grey}) {
    const std::vector<uint8_t> bytes = Stored([&](writer& out) { original->Write(out); });
    reader in(bytes.data(), bytes.size());
    ItDib back(in, true);
    ASSERT_TRUE(in.Good());
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetWidth(), original->GetWidth());
    EXPECT_EQ(back.GetHeight(), original->GetHeight());
    EXPECT_EQ(back.GetBitsPixel(), original->GetBitsPixel());
    for (int32_t y = 0; y < back.GetHeight(); ++y)
      for (int32_t x = 0; x < back.GetWidth(); ++x) EXPECT_EQ(back.GetPixel(x, y), original->GetPixel(x, y));
    EXPECT_EQ(back.GetInfo()->bmiHeader.biClrUsed, original->GetBitsPixel() == 8 ? 256u : 0u);
  }
  // Rows are stored bottom up, so byte 0 belongs to y = 1 in this bitmap of height 2. A COLORREF
  // keeps blue in its third byte, which is the one that drops to zero.
  EXPECT_EQ(dib.GetPixel(0, 1), 0x0000FFFFu); // white without blue
  EXPECT_EQ(grey.GetPixel(1, 0), 0x00404040u);
}

TEST(ItDib, DamagedSizesAndBytesAreRefused) {
  struct Case {
    int32_t width, height;
    uint16_t bits;
    uint32_t colours;
    int64_t byteDelta; // added to the rows' true size in the byte count
  } cases[] = {{0, 2, 24, 0, 0}, {2, -1, 24, 0, 0}, {2, 2, 16, 0, 0},     {2, 2, 8, 300, 0},
               {2, 2, 24, 0, 4}, {2, 2, 24, 0, -4}, {20000, 1, 24, 0, 0}, {2, 2, 8, 1000000, 0}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Stored([&](writer& out) {
      out << c.width << c.height << c.bits << uint32_t(DIB_RGB_COLORS) << c.colours;
      // The case of a million colours gets only 300 entries, so its count claims far more than the
      // stream holds.
      for (uint32_t i = 0; i < c.colours && i < 300; ++i) out << uint32_t(0);
      const int64_t rows = DibRowBytes(c.width > 0 ? c.width : 1, c.bits == 16 ? 24 : c.bits) * 2;
      out << static_cast<uint32_t>(rows + c.byteDelta);
      for (int64_t i = 0; i < rows; ++i) out << uint8_t(0);
    });
    reader in(bytes.data(), bytes.size());
    ItDib dib(in, true);
    EXPECT_FALSE(dib.IsValid()) << c.width << " " << c.height << " " << c.bits;
    EXPECT_FALSE(in.Good());
  }
}

TEST(ItDib, TruncatedBitsAreRefused) {
  ItDib dib(4, 4, 24, true);
  std::vector<uint8_t> bytes = Stored([&](writer& out) { dib.Write(out); });
  // The pixels take 4 rows of 12 bytes, 48 in all. The first two cuts therefore end inside the
  // pixels, and the cut at 12 bytes ends before them.
  for (size_t cut : {bytes.size() - 1, bytes.size() - 40, size_t(12)}) {
    reader in(bytes.data(), cut);
    ItDib back(in, true);
    EXPECT_FALSE(back.IsValid());
    EXPECT_FALSE(in.Good());
  }
}

TEST(ItDib, CopiesTheBitmapOfAMemoryContext) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(ItDib(dc, false).IsValid()); // the stock bitmap has one bit
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, 5, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HGDIOBJ stock = SelectObject(dc, section);
  HBRUSH red = CreateSolidBrush(0x0000FF);
  // FillRect leaves out the right and bottom edges, so this rectangle covers the single pixel (4,
  // 0).
  const RECT pixel{4, 0, 5, 1};
  FillRect(dc, &pixel, red);
  const ItDib dib(dc, false);
  ASSERT_TRUE(dib.IsValid());
  EXPECT_FALSE(dib.IsAutoDelete());
  EXPECT_EQ(dib.GetWidth(), 5);
  EXPECT_EQ(dib.GetHeight(), 3);
  EXPECT_EQ(dib.GetPixel(4, 0), 0x0000FFu);
  EXPECT_EQ(dib.GetPixel(0, 0), 0u);
  DeleteObject(red);
  // The section must be out of the context before it is deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(dc, stock);
  DeleteObject(section);
  DeleteDC(dc);
}

} // namespace
