// The device-context wrapper, the device drawing goes to and the wanted pen.
#include "platform/vw3doc/draw/gdc.h"

#include <gtest/gtest.h>

namespace {

// Checks that a GDC undoes clip region and text colour changes when its scope ends but leaves the
// context itself alive for its owner. The second test checks that WantPen selects a matching pen
// on the context last given to SwitchDrawTo, and fails when there is none.
TEST(GDC, GivesTheDrawingStateBackAndKeepsTheContext) {
  HDC dc = CreateMetafileDC();
  HRGN clip = CreateRectRgn(0, 0, 8, 8);
  {
    GDC gdc(dc);
    EXPECT_EQ(gdc.GetHDC(), dc);
    SelectClipRgn(dc, clip);
    gdc.SetColor(0x00123456u);
    EXPECT_EQ(GetTextColor(dc), 0x00123456u);
    EXPECT_FALSE(gdc.TextOut(1, 2, nullptr));
  }
  // GetClipRgn returns 0 when the context has no clip region, so the region selected inside the
  // scope is gone.
  EXPECT_EQ(GetClipRgn(dc, clip), 0);
  EXPECT_EQ(GetTextColor(dc), 0u);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_METAFILE); // still alive
  DeleteObject(clip);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(WantPen, SelectsOnTheContextDrawingGoesTo) {
  SwitchDrawTo(nullptr);
  EXPECT_FALSE(WantPen(DrawPen{0, 1, 0}));
  HDC dc = CreateImageDC(4, 4);
  EXPECT_EQ(SwitchDrawTo(dc), nullptr);
  EXPECT_EQ(GetDrawTo(), dc);
  struct Case {
    DrawPen pen;
    int32_t style, width;
  } cases[] = {
      {{0x000000FFu, 1, 0}, PS_SOLID, 1}, {{0x00FF0000u, 2, 1}, PS_DASH, 2}, {{0, 0, 3}, PS_DASHDOT, 1}};
  // A width of 0 comes out as 1, as the last case shows.
  for (const Case& c : cases) {
    ASSERT_TRUE(WantPen(c.pen));
    int32_t style = -1, width = -1;
    COLORREF colour = 1;
    ASSERT_TRUE(GetPenInfo(static_cast<HPEN>(GetCurrentObject(dc, OBJ_PEN)), style, width, colour));
    EXPECT_EQ(style, c.style);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(colour, c.pen.color);
  }
  // Drawing is taken off the context before it is deleted, so no dead handle stays behind as the
  // target.
  EXPECT_EQ(SwitchDrawTo(nullptr), dc);
  DeleteDC(dc);
}

} // namespace
