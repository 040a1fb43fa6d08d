/*
 * Checks how an image list cuts bitmaps into images of one size and gives them back as 32-bit
 * pixels. Strip makes the input, with one red pixel per image whose place tells the image's index.
 * The constructors and Add split a bitmap by the list's image width, and pixels of the mask colour
 * come out as 0, the others opaque. A bitmap that doesn't fit is refused as a whole, with -1 and
 * the count unchanged. Overlays are a second numbering, from 1, that points at images already in
 * the list.
 */
#include "platform/winui/image/image_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/winui/base/module.h"

namespace {

const COLORREF mask = MakeColor(0xC0, 0xC0, 0xC0);
// The mask colour has index 0, so pixels that Strip leaves untouched are transparent under this
// mask.
const std::vector<COLORREF> palette = {mask, MakeColor(0xFF, 0, 0), MakeColor(0, 0, 0xFF)};

// A strip of `count` images of `width` × `height`; image k has pixel (k, 0) red, the rest mask.
TBitmap Strip(int32_t count, int32_t width, int32_t height) {
  TBitmap b(count * width, height, 4, palette);
  // k * width is the left edge of image k, and k % width keeps the red pixel inside it: with width
  // 8, image 2 gets x = 16 + 2 = 18.
  for (int32_t k = 0; k < count; ++k) b.SetIndex(k * width + k % width, 0, 1);
  return b;
}

} // namespace

TEST(ImageList, IsCutFromAStripWithTheMaskTransparent) {
  const TImageList list(Strip(3, 8, 16), 8, 1, mask);
  ASSERT_EQ(list.GetImageCount(), 3);
  EXPECT_EQ(list.GetImageWidth(), 8);
  EXPECT_EQ(list.GetImageHeight(), 16);
  for (int32_t k = 0; k < 3; ++k) {
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(list.GetImage(k, pixels));
    ASSERT_EQ(pixels.size(), 8u * 16u);
    // Pixels run row by row, so pixel (k, 0) is at index k. The result has alpha on top and red
    // below it, 0xFFFF0000, unlike a COLORREF, which keeps red in the low byte.
    for (int32_t i = 0; i < 8 * 16; ++i) EXPECT_EQ(pixels[i], i == k ? 0xFFFF0000u : 0u) << k << " " << i;
  }
  // The vector starts with three elements to show that a failed GetImage empties it.
  std::vector<uint32_t> pixels(3, 1);
  EXPECT_FALSE(list.GetImage(3, pixels));
  EXPECT_TRUE(pixels.empty());
  EXPECT_FALSE(list.GetImage(-1, pixels));
}

TEST(ImageList, AddGivesTheFirstNewIndexOrMinusOne) {
  TImageList list(Strip(1, 20, 20), 20, 4, mask);
  ASSERT_EQ(list.GetImageCount(), 1);
  EXPECT_EQ(list.Add(Strip(1, 20, 20), mask), 1);
  // Two images go in at 2 and 3, and the first of these is returned.
  EXPECT_EQ(list.Add(Strip(2, 20, 20), mask), 2);
  EXPECT_EQ(list.GetImageCount(), 4);
  struct Case {
    TBitmap bitmap;
    const char* why;
  };
  const Case refused[] = {
      {TBitmap(), "not valid"},
      {Strip(1, 21, 20), "width not a multiple"},
      {Strip(1, 20, 19), "other height"},
      {Strip(1, 10, 20), "narrower than one image"},
  };
  for (const Case& c : refused) EXPECT_EQ(list.Add(c.bitmap, mask), -1) << c.why;
  EXPECT_EQ(list.GetImageCount(), 4);
}

TEST(ImageList, ADifferentMaskKeepsThePixelsOpaque) {
  TImageList list(20, 4);
  // This mask matches no palette colour, so the grey background stays opaque.
  ASSERT_EQ(list.Add(Strip(1, 20, 20), MakeColor(1, 2, 3)), 0);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(list.GetImage(0, pixels));
  EXPECT_EQ(pixels[1], 0xFFC0C0C0u);
  EXPECT_EQ(pixels[0], 0xFFFF0000u);
}

TEST(ImageList, EightBitPicturesKeepTheirColours) {
  std::vector<COLORREF> colors(256);
  // Red rises while blue falls, so no two entries are alike and a mixed-up index shows.
  for (uint32_t i = 0; i < 256; ++i)
    colors[i] = MakeColor(static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i));
  TBitmap b(16, 16, 8, colors);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_TRUE(b.SetIndex(x, y, static_cast<uint8_t>(16 * y + x)));
  // Entry 200 is the mask, so one pixel of the 256 turns transparent. Pixel 1, for example, stays
  // 0xFF0100FE.
  const TImageList list(b, 16, 1, colors[200]);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(list.GetImage(0, pixels));
  for (uint32_t i = 0; i < 256; ++i)
    EXPECT_EQ(pixels[i], i == 200 ? 0u : 0xFF000000u | i << 16 | (255 - i)) << i;
}

TEST(ImageList, AnEmptyListTakesItsHeightFromTheFirstBitmap) {
  // A missing resource leaves an empty but usable list: the width is known, and the height is
  // fixed at 12 by the first bitmap added, after which one of height 20 is refused.
  TImageList list(ThisInstance(), 999, 20, 4, mask); // no such resource
  EXPECT_EQ(list.GetImageCount(), 0);
  EXPECT_EQ(list.GetImageHeight(), 0);
  EXPECT_EQ(list.Add(Strip(1, 20, 12), mask), 0);
  EXPECT_EQ(list.GetImageHeight(), 12);
  EXPECT_EQ(list.Add(Strip(1, 20, 20), mask), -1);
}

TEST(ImageList, IsMadeOverABitmapResource) {
  const ModuleImages table(ThisInstance(), {{54, Strip(3, 8, 16)}});
  const TImageList list(ThisInstance(), 54, 8, 1, mask);
  EXPECT_EQ(list.GetImageCount(), 3);
}

TEST(ImageList, RoomGrowsByTheStep) {
  struct Case {
    int32_t growBy, adds, capacity;
  };
  // Capacity grows in whole steps: with step 4 the fifth image raises it from 4 to 8. A step of
  // zero or less counts as 1, so two images with step 0 give 2.
  const Case cases[] = {{4, 1, 4}, {4, 4, 4}, {4, 5, 8}, {1, 3, 3}, {0, 2, 2}, {-3, 1, 1}};
  for (const Case& c : cases) {
    TImageList list(20, c.growBy);
    for (int32_t i = 0; i < c.adds; ++i) ASSERT_EQ(list.Add(Strip(1, 20, 20), mask), i);
    EXPECT_EQ(list.GetCapacity(), c.capacity) << c.growBy << " " << c.adds;
  }
}

TEST(ImageList, OverlaysNameImagesOfTheList) {
  TImageList list(Strip(3, 20, 20), 20, 4, mask);
  // The loop also asks for 0 and maxOverlay + 1, which are no overlays and give the same -1 as an
  // unset one.
  for (int32_t overlay = 0; overlay <= TImageList::maxOverlay + 1; ++overlay)
    EXPECT_EQ(list.GetOverlayImage(overlay), -1);
  EXPECT_TRUE(list.SetOverlayImage(2, 1));
  EXPECT_TRUE(list.SetOverlayImage(0, TImageList::maxOverlay));
  EXPECT_FALSE(list.SetOverlayImage(3, 2)); // no such image
  EXPECT_FALSE(list.SetOverlayImage(-1, 2));
  EXPECT_FALSE(list.SetOverlayImage(1, 0)); // overlays count from 1
  EXPECT_FALSE(list.SetOverlayImage(1, TImageList::maxOverlay + 1));
  // The refused calls left overlay 1 on image 2 and overlay 2 unset.
  EXPECT_EQ(list.GetOverlayImage(1), 2);
  EXPECT_EQ(list.GetOverlayImage(2), -1);
  EXPECT_EQ(list.GetOverlayImage(TImageList::maxOverlay), 0);
}
