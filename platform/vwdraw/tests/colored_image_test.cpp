/*
 * Checks the recolouring on a 3 by 2 grey picture with three non-white pixels, then the null
 * results for a missing and an empty source.
 */
#include "platform/vwdraw/colored_image.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/vw3doc/draw/dib.h"

namespace {

TEST(ColoredImage, PaintsEveryPixelThatIsNotWhite) {
  ItDib grey(3, 2, 8, true);
  grey.GetBits()[0] = 0x00;                  // bottom left: black
  grey.GetBits()[1] = 0xFE;                  // almost white
  grey.GetBits()[grey.GetRowBytes()] = 0x80; // top left
  std::unique_ptr<ItDib> one(ColoredImage(0x00102030u, &grey, false));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetBitsPixel(), 24);
  EXPECT_FALSE(one->IsAutoDelete());
  // Buffer rows run bottom-up while GetPixel counts from the top, so buffer bytes 0 and 1 are read
  // at y 1 and the 0x80 one at y 0.
  EXPECT_EQ(one->GetPixel(0, 1), 0x00102030u);
  EXPECT_EQ(one->GetPixel(1, 1), 0x00102030u);
  EXPECT_EQ(one->GetPixel(0, 0), 0x00102030u);
  EXPECT_EQ(one->GetPixel(2, 1), 0x00FFFFFFu);
  EXPECT_EQ(one->GetPixel(1, 0), 0x00FFFFFFu);
  EXPECT_EQ(grey.GetPixel(0, 1), 0u); // the source is left alone
  EXPECT_EQ(ColoredImage(0, nullptr, true), nullptr);
  const ItDib empty(0, 0, 24, true);
  EXPECT_EQ(ColoredImage(0, &empty, true), nullptr);
}

} // namespace
