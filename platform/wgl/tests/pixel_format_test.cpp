/*
 * Checks how pixel formats are chosen, described and set. Request builds a valid descriptor that
 * the cases pass on or spoil in one field, and Section makes the bitmaps that a memory context
 * needs before it accepts a bitmap format. Choosing depends on the kind of context and needs no
 * section; setting does.
 */
#include "platform/wgl/pixel_format.h"

#include <gtest/gtest.h>

namespace {

// Made without a context and without asking for the pixel address, as only the depth matters to
// these tests.
HBITMAP Section(int32_t w, int32_t h, uint16_t bits) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, w, h, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

// Size 40 and version 1 are required: ChoosePixelFormat answers 0 for anything else.
PIXELFORMATDESCRIPTOR Request(uint32_t flags, uint8_t colorBits) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = 40;
  pfd.nVersion = 1;
  pfd.dwFlags = flags;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = colorBits;
  pfd.cDepthBits = 32;
  return pfd;
}

constexpr uint32_t bitmapFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
constexpr uint32_t windowFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;

// The bitmap flags add up as 0x08 + 0x10 + 0x20 = 0x38, the window flags as 0x04 + 0x20 + 0x01 =
// 0x25.
TEST(PixelFormat, FlagsOfTheTwoTargets) {
  EXPECT_EQ(bitmapFlags, 0x38u);
  EXPECT_EQ(windowFlags, 0x25u);
}

// A depth that is not offered goes to the nearest one for the target: on a memory context 32
// becomes 24 and 4 becomes 8.
TEST(PixelFormat, ChosenByTargetAndColourBits) {
  HDC memory = CreateCompatibleDC(nullptr);
  struct Case {
    HDC dc;
    uint32_t flags;
    uint8_t bits;
    uint8_t chosenBits;
    bool needsPalette;
  } cases[] = {
      {memory, bitmapFlags, 24, 24, false},         {memory, bitmapFlags, 8, 8, true},
      {memory, bitmapFlags, 32, 24, false},         {memory, bitmapFlags, 4, 8, true},
      {GetDC(nullptr), windowFlags, 32, 32, false},
  };
  for (const Case& c : cases) {
    const PIXELFORMATDESCRIPTOR request = Request(c.flags, c.bits);
    const int32_t format = ChoosePixelFormat(c.dc, &request);
    ASSERT_NE(format, 0) << int(c.bits);
    PIXELFORMATDESCRIPTOR d{};
    // The return value is the number of formats offered, not the index of the one described.
    EXPECT_EQ(DescribePixelFormat(c.dc, format, sizeof d, &d), 3);
    EXPECT_EQ(d.nSize, 40);
    EXPECT_EQ(d.cColorBits, c.chosenBits);
    EXPECT_EQ(d.cDepthBits, 32);
    // The format may carry flags beyond those asked for, such as PFD_NEED_PALETTE, so only the
    // requested ones are compared.
    EXPECT_EQ((d.dwFlags & c.flags), c.flags);
    EXPECT_EQ((d.dwFlags & PFD_NEED_PALETTE) != 0, c.needsPalette);
    // The channels' bits and shifts fill the colour bits without overlap.
    const uint32_t red = ((1u << d.cRedBits) - 1) << d.cRedShift,
                   green = ((1u << d.cGreenBits) - 1) << d.cGreenShift,
                   blue = ((1u << d.cBlueBits) - 1) << d.cBlueShift;
    // For the 3-3-2 format the masks are 0x07, 0x38 and 0xC0, which together fill the byte.
    EXPECT_EQ(red & green, 0u);
    EXPECT_EQ((red | green) & blue, 0u);
    EXPECT_EQ(d.cRedBits + d.cGreenBits + d.cBlueBits + d.cAlphaBits, d.cColorBits);
  }
  const PIXELFORMATDESCRIPTOR window = Request(windowFlags, 32);
  EXPECT_EQ(ChoosePixelFormat(memory, &window), 0) << "a memory context draws to no window";
  PIXELFORMATDESCRIPTOR wrong = Request(bitmapFlags, 24);
  wrong.nSize = 36;
  EXPECT_EQ(ChoosePixelFormat(memory, &wrong), 0);
  wrong = Request(bitmapFlags, 24);
  wrong.iPixelType = PFD_TYPE_COLORINDEX;
  EXPECT_EQ(ChoosePixelFormat(memory, &wrong), 0);
  // Formats count from 1 to 3, so 4 is out of range.
  EXPECT_EQ(DescribePixelFormat(memory, 4, sizeof wrong, &wrong), 0);
  DeleteDC(memory);
}

// The refused attempts leave the context without a format, so the valid one still succeeds
// afterwards. Setting the same format again is accepted, a different one is not.
TEST(PixelFormat, SetOnceAndOnlyOnASuitableSection) {
  HDC dc = CreateCompatibleDC(nullptr);
  const PIXELFORMATDESCRIPTOR request = Request(bitmapFlags, 24);
  const int32_t format = ChoosePixelFormat(dc, &request);
  EXPECT_FALSE(SetPixelFormat(dc, format, &request)) << "no section selected";
  HBITMAP eight = Section(4, 4, 8);
  HGDIOBJ stock = SelectObject(dc, eight);
  EXPECT_FALSE(SetPixelFormat(dc, format, &request)) << "wrong depth";
  HBITMAP deep = Section(4, 4, 24);
  SelectObject(dc, deep);
  EXPECT_FALSE(SetPixelFormat(dc, 1, &request)) << "window format";
  EXPECT_TRUE(SetPixelFormat(dc, format, &request));
  EXPECT_EQ(GetPixelFormat(dc), format);
  EXPECT_TRUE(SetPixelFormat(dc, format, &request));
  EXPECT_FALSE(SetPixelFormat(dc, 3, &request)) << "set once";
  // Putting the stock bitmap back frees the 24-bit section for deletion; the 8-bit one left when
  // the other was selected.
  SelectObject(dc, stock);
  DeleteDC(dc);
  DeleteObject(eight);
  DeleteObject(deep);
}

} // namespace
