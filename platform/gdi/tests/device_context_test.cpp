/*
 * Exercises DIB sections, memory contexts and the PNG writer through their public calls, checking
 * return values as well as the bytes in memory. Header builds a valid description that a test may
 * spoil or extend with colours, and Section turns it into a bitmap whose bits can be inspected.
 * The context tests follow handles through selection, deselection and deletion, where the order of
 * calls decides whether a deletion succeeds. The PNG test writes a file, reads it back through
 * cairo and compares single pixels.
 */
#include "platform/gdi/device_context.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/png_dump.h"

namespace {

// A header with room for a full colour table.
struct Info {
  // The header comes first and the colours follow it directly, because Section passes a pointer to
  // this struct off as a BITMAPINFO.
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

// Everything starts at zero, so biClrUsed is 0 and the colour table is black until a test fills
// it.
Info Header(int32_t w, int32_t h, uint16_t bits) {
  Info info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The cast relies on Info starting with the layout of BITMAPINFO. A caller that leaves out bits
// gets the handle alone.
HBITMAP Section(const Info& info, void** bits = nullptr) {
  return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr,
                          0);
}

TEST(DIBSection, RowsArePaddedToFourBytes) {
  // Five pixels at 24 bits need 15 bytes and take 16; 64 pixels need 192, already a multiple of 4,
  // and gain no padding.
  struct Case {
    int32_t w, h;
    uint16_t bits;
    int32_t rowBytes;
  } cases[] = {{1, 1, 24, 4}, {5, 3, 24, 16}, {64, 64, 24, 192}, {3, 2, 8, 4}, {9, 1, 8, 12}};
  for (const Case& c : cases) {
    void* bits = nullptr;
    HBITMAP b = Section(Header(c.w, c.h, c.bits), &bits);
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObject(b, sizeof bm, &bm), static_cast<int32_t>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, c.w);
    EXPECT_EQ(bm.bmHeight, c.h);
    EXPECT_EQ(bm.bmBitsPixel, c.bits);
    EXPECT_EQ(bm.bmWidthBytes, c.rowBytes);
    EXPECT_EQ(bm.bmBits, bits);
    const auto* bytes = static_cast<const uint8_t*>(bits);
    // rowBytes counts the padding, so the padding bytes must be zero in a new section too.
    for (int32_t i = 0; i < c.rowBytes * c.h; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_TRUE(DeleteObject(b));
  }
}

TEST(DIBSection, RefusesWhatItDoesNotDraw) {
  struct Case {
    const char* what;
    void (*spoil)(Info&);
  } cases[] = {
      {"header size", [](Info& i) { i.bmiHeader.biSize = 12; }},
      {"planes", [](Info& i) { i.bmiHeader.biPlanes = 2; }},
      {"16 bits", [](Info& i) { i.bmiHeader.biBitCount = 16; }},
      {"32 bits", [](Info& i) { i.bmiHeader.biBitCount = 32; }},
      {"compression", [](Info& i) { i.bmiHeader.biCompression = 1; }},
      {"top-down", [](Info& i) { i.bmiHeader.biHeight = -4; }},
      {"zero width", [](Info& i) { i.bmiHeader.biWidth = 0; }},
      {"huge", [](Info& i) { i.bmiHeader.biWidth = 1 << 20; }},
      {"colour count", [](Info& i) { i.bmiHeader.biClrUsed = 257; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a good header and spoils one field, so a refusal can be put down to
    // that field.
    Info info = Header(4, 4, 24);
    c.spoil(info);
    // Starts as a non-null pointer, so that the check below proves that a refusal writes null here
    // instead of leaving the variable alone.
    void* bits = &info;
    EXPECT_EQ(Section(info, &bits), nullptr) << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
  }
}

TEST(DeviceContext, ABitmapIsSelectedIntoOneContextAtATime) {
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(GetDC(nullptr));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetObjectType(a), OBJ_MEMDC);
  EXPECT_EQ(GetObjectType(GetDC(nullptr)), OBJ_DC);
  HBITMAP bmp = Section(Header(8, 8, 24));
  // The bitmap the context started with comes back here and has to be kept: selecting it again is
  // what releases bmp.
  HGDIOBJ stock = SelectObject(a, bmp);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), bmp);
  EXPECT_EQ(GetDeviceCaps(a, BITSPIXEL), 24);
  // bmp is still selected into a, so b refuses it, and deleting it fails for the same reason until
  // stock takes its place.
  EXPECT_EQ(SelectObject(b, bmp), nullptr);
  EXPECT_FALSE(DeleteObject(bmp)) << "selected";
  EXPECT_FALSE(DeleteObject(stock)) << "stock";
  EXPECT_EQ(SelectObject(a, stock), bmp);
  EXPECT_NE(SelectObject(b, bmp), nullptr);
  EXPECT_TRUE(DeleteDC(b)); // deselects, does not delete
  EXPECT_EQ(GetObjectType(bmp), OBJ_BITMAP);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_FALSE(DeleteDC(GetDC(nullptr)));
}

TEST(DeviceContext, StaleAndForeignHandlesFail) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = Section(Header(2, 2, 8));
  // The variables keep their old addresses after deletion, so the calls on them below must
  // recognise a stale handle by other means than null.
  ASSERT_TRUE(DeleteObject(bmp));
  ASSERT_TRUE(DeleteDC(dc));
  // The address of a plain integer, which no create call returned, stands for a handle from
  // elsewhere.
  int32_t foreign = 7;
  BITMAP bm{};
  RGBQUAD q{};
  EXPECT_EQ(GetObjectType(bmp), 0);
  EXPECT_EQ(GetObject(bmp, sizeof bm, &bm), 0);
  EXPECT_FALSE(DeleteObject(bmp));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(SelectObject(dc, bmp), nullptr);
  EXPECT_EQ(SetDIBColorTable(dc, 0, 1, &q), 0u);
  EXPECT_EQ(GetPixelFormat(dc), 0);
  EXPECT_EQ(GetObjectType(&foreign), 0);
  EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(&foreign)), nullptr);
}

TEST(DIBSection, ColourTableOfAnEightBitSection) {
  Info info = Header(4, 4, 8);
  info.bmiHeader.biClrUsed = 2;
  info.bmiColors[0] = {1, 2, 3, 0};
  info.bmiColors[1] = {4, 5, 6, 0};
  info.bmiColors[2] = {7, 8, 9, 0}; // beyond biClrUsed: not taken
  HBITMAP bmp = Section(info);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bmp);
  std::vector<RGBQUAD> table(256);
  ASSERT_EQ(GetDIBColorTable(dc, 0, 256, table.data()), 256u);
  EXPECT_EQ(table[1].rgbRed, 6);
  EXPECT_EQ(table[2].rgbBlue, 0);
  const RGBQUAD three[3] = {{10, 20, 30, 0}, {11, 21, 31, 0}, {12, 22, 32, 0}};
  // Entries 254 and 255 exist and 256 does not, so two of the three colours are stored.
  EXPECT_EQ(SetDIBColorTable(dc, 254, 3, three), 2u) << "clipped to the table";
  ASSERT_EQ(GetDIBColorTable(dc, 254, 2, table.data()), 2u);
  // Entry 254 was read into index 0, so index 1 is entry 255, which took the second colour.
  EXPECT_EQ(table[1].rgbGreen, 21);
  EXPECT_EQ(SetDIBColorTable(dc, 256, 1, three), 0u);
  HBITMAP deep = Section(Header(4, 4, 24));
  SelectObject(dc, deep);
  EXPECT_EQ(SetDIBColorTable(dc, 0, 1, three), 0u) << "a 24-bit section has no table";
  // The context goes first, because deep is still selected into it and a selected bitmap cannot be
  // deleted.
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(deep);
}

// Reads a PNG file back through cairo: (r, g, b) at (x, y) from the top.
uint32_t PixelOf(cairo_surface_t* s, int x, int y) {
  // The stride counts bytes, so the row is found before the pointer becomes one to 32-bit words.
  // The mask drops the top byte, leaving 0xRRGGBB.
  const unsigned char* data = cairo_image_surface_get_data(s);
  const auto* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s));
  return row[x] & 0xFFFFFF;
}

TEST(PngDump, TopRowOfThePictureIsTheLastRowOfTheBits) {
  // The process id keeps test runs at the same time from writing the same file.
  const std::string path = "/tmp/gdi_png_dump_" + std::to_string(getpid()) + ".png";
  struct Case {
    uint16_t bits;
  } cases[] = {{24}, {8}};
  for (const Case& c : cases) {
    Info info = Header(3, 2, c.bits);
    info.bmiHeader.biClrUsed = 2;
    info.bmiColors[1] = {0x30, 0x20, 0x10, 0}; // blue, green, red
    void* bits = nullptr;
    HBITMAP bmp = Section(info, &bits);
    auto* bytes = static_cast<uint8_t*>(bits);
    // Three pixels take 9 bytes padded to 12 at 24 bits, and 3 bytes padded to 4 at 8 bits.
    const int32_t rowBytes = c.bits == 24 ? 12 : 4;
    // The pixel (2, top row) is the last pixel of the second stored row.
    if (c.bits == 24) {
      // Offset 12 + 6 skips the bottom row and two pixels of three bytes each.
      bytes[rowBytes + 6] = 0x30;
      bytes[rowBytes + 7] = 0x20;
      bytes[rowBytes + 8] = 0x10;
    } else {
      bytes[rowBytes + 2] = 1;
    }
    ASSERT_TRUE(SaveBitmapPng(bmp, path.c_str()));
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 3);
    EXPECT_EQ(cairo_image_surface_get_height(png), 2);
    EXPECT_EQ(PixelOf(png, 2, 0), 0x102030u) << c.bits;
    // The bottom row was left at zero, so a picture written upside down would show its colour here
    // and fail.
    EXPECT_EQ(PixelOf(png, 2, 1), 0u) << c.bits;
    EXPECT_EQ(PixelOf(png, 0, 0), 0u) << c.bits;
    cairo_surface_destroy(png);
    std::remove(path.c_str());
    DeleteObject(bmp);
  }
  EXPECT_FALSE(SaveBitmapPng(nullptr, path.c_str()));
  HBITMAP bmp = Section(Header(1, 1, 24));
  EXPECT_FALSE(SaveBitmapPng(bmp, "/nonexistent-folder/x.png"));
  DeleteObject(bmp);
}

} // namespace
