/*
 * Checks bitmaps that store palette indexes, and the tables that serve them as resources. A bitmap
 * is made from a size, a bit depth and a palette, changed by index, and read back as an index or a
 * colour. A ModuleImages object registers bitmaps and icon images under an instance handle for as
 * long as it lives; the loading constructor of TBitmap and LoadIconImage look them up by handle
 * and id. What a lookup finds therefore depends on which tables are alive, which the tests steer
 * with nested scopes.
 */
#include "platform/winui/image/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/winui/base/module.h"

namespace {

const std::vector<COLORREF> twoColors = {MakeColor(0xC0, 0xC0, 0xC0), MakeColor(0xFF, 0, 0)};

// The side doubles as a label: the width of a loaded bitmap tells which square was found.
TBitmap Square(int32_t side, uint8_t index) {
  TBitmap b(side, side, 4, twoColors);
  b.Fill(0, 0, side, side, index);
  return b;
}

} // namespace

TEST(Bitmap, ColorsPackRedInTheLowByte) {
  const COLORREF c = MakeColor(0x12, 0x34, 0x56);
  EXPECT_EQ(c, 0x00563412u);
  EXPECT_EQ(RedOf(c), 0x12);
  EXPECT_EQ(GreenOf(c), 0x34);
  EXPECT_EQ(BlueOf(c), 0x56);
}

TEST(Bitmap, RefusesBadShapesAndPalettes) {
  struct Case {
    int32_t width, height, bits;
    size_t colors;
    bool valid;
  };
  // Four bits can number 16 colours and eight bits 256, so 17 and 257 are refused, and so is an
  // empty palette. One bit per pixel isn't supported.
  const Case cases[] = {
      {20, 20, 4, 16, true},
      {1, 1, 8, 256, true},
      {0, 20, 4, 2, false},
      {20, -1, 4, 2, false},
      {TBitmap::maxSide + 1, 1, 4, 2, false},
      {20, 20, 1, 2, false},
      {20, 20, 4, 17, false},
      {20, 20, 8, 257, false},
      {20, 20, 4, 0, false},
  };
  for (const Case& c : cases) {
    const TBitmap b(c.width, c.height, c.bits, std::vector<COLORREF>(c.colors, 0));
    EXPECT_EQ(b.IsValid(), c.valid) << c.width << "x" << c.height << " " << c.bits << " " << c.colors;
    if (!c.valid) {
      EXPECT_EQ(b.Width(), 0);
    }
  }
}

TEST(Bitmap, PixelsAreSetWithinTheBitmapAndThePalette) {
  TBitmap b(4, 3, 4, twoColors);
  EXPECT_TRUE(b.SetIndex(3, 2, 1));
  EXPECT_EQ(b.GetPixel(3, 2), twoColors[1]);
  EXPECT_EQ(b.GetPixel(0, 0), twoColors[0]);
  EXPECT_FALSE(b.SetIndex(4, 0, 1));
  EXPECT_FALSE(b.SetIndex(0, -1, 1));
  EXPECT_FALSE(b.SetIndex(0, 0, 2)); // beyond the palette
  EXPECT_EQ(b.GetIndex(0, 0), 0);
  // Reading outside the bitmap gives 0, the same as a pixel of index 0, so the result doesn't tell
  // whether the pixel exists.
  EXPECT_EQ(b.GetIndex(-5, 100), 0);
  // The last two numbers are the right and bottom edges, not a size, and are themselves left out:
  // x from -10 to 2 is cut to columns 0 and 1, y from 1 to 100 to rows 1 and 2. Pixel (3, 2) still
  // holds the 1 set above.
  EXPECT_TRUE(b.Fill(-10, 1, 2, 100, 1)); // cut to the bitmap
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(b.GetIndex(x, y), (x < 2 && y >= 1) ? 1 : (x == 3 && y == 2 ? 1 : 0));
  EXPECT_FALSE(b.Fill(0, 0, 4, 3, 7));
}

TEST(Bitmap, ResourcesAreFoundByInstanceAndIdWhileRegistered) {
  const HINSTANCE self = ThisInstance();
  {
    const ModuleImages first(self, {{7, Square(2, 0)}, {8, Square(3, 1)}},
                             {{2, {Square(32, 1), Square(16, 0)}}});
    EXPECT_EQ(TBitmap(self, 7).Width(), 2);
    EXPECT_EQ(TBitmap(self, 8).GetIndex(1, 1), 1);
    EXPECT_FALSE(TBitmap(self, 9).IsValid());
    EXPECT_FALSE(TBitmap(nullptr, 7).IsValid());
    EXPECT_EQ(LoadIconImage(self, 2, 16).Width(), 16);
    EXPECT_EQ(LoadIconImage(self, 2, 32).GetIndex(0, 0), 1);
    // An icon image must match the size asked for; 24 isn't scaled from 16 or 32.
    EXPECT_FALSE(LoadIconImage(self, 2, 24).IsValid());
    EXPECT_FALSE(LoadIconImage(self, 3, 16).IsValid());
    {
      const ModuleImages later(self, {{7, Square(5, 0)}});
      EXPECT_EQ(TBitmap(self, 7).Width(), 5); // the table registered last answers
      // The later table has no 8, so the search goes on to the earlier one.
      EXPECT_EQ(TBitmap(self, 8).Width(), 3);
    }
    EXPECT_EQ(TBitmap(self, 7).Width(), 2);
  }
  EXPECT_FALSE(TBitmap(self, 7).IsValid());
  EXPECT_FALSE(LoadIconImage(self, 2, 16).IsValid());
}

TEST(Bitmap, ALoadedCopyOutlivesItsTable) {
  TBitmap copy;
  {
    const ModuleImages table(ThisInstance(), {{11, Square(4, 1)}});
    copy = TBitmap(ThisInstance(), 11);
  }
  ASSERT_TRUE(copy.IsValid());
  EXPECT_EQ(copy.GetPixel(3, 3), twoColors[1]);
}
