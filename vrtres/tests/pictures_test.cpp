/*
 * Loads bitmaps and icons by resource number through the fixture's instance_ and checks their
 * size, colour depth and content. Shape reduces a picture to its mask outline while Colors keeps
 * the exact pixels, so the first tells designs apart and the second tells colour states of one
 * design apart. GroupStarts gives both bitmap tests the first number of each run of four.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/winui/image/bitmap.h"
#include "vrtres/tests/host.h"

namespace {

const COLORREF maskColor = MakeColor(0xC0, 0xC0, 0xC0);

// Where a bitmap is the mask colour: the outline of its design.
std::vector<bool> Shape(const TBitmap& b) {
  // Pixels go in row by row without the width, so two results compare meaningfully only for
  // pictures of equal size; a 20 x 20 picture gives 400 entries.
  std::vector<bool> shape;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) shape.push_back(b.GetPixel(x, y) == maskColor);
  return shape;
}

std::vector<COLORREF> Colors(const TBitmap& b) {
  std::vector<COLORREF> colors;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) colors.push_back(b.GetPixel(x, y));
  return colors;
}

std::vector<uint32_t> GroupStarts() {
  std::vector<uint32_t> starts;
  // The numbering has a gap: 248 and 249 hold no picture, so the second run starts afresh at 250
  // instead of continuing in steps of four.
  for (uint32_t n = IDB_IMG_FIRST; n < 248; n += 4) starts.push_back(n);
  for (uint32_t n = 250; n <= IDB_IMG_LAST; n += 4) starts.push_back(n);
  return starts;
}

} // namespace

TEST_F(VrtresHost, EveryBitmapIsA16ColourPicture) {
  struct Case {
    uint32_t id;
    int32_t width, height;
  };
  std::vector<Case> cases = {{IDB_IMG_ERROR, 20, 20}, {IDB_IMG_CHECK, 20, 20}, {IDB_IMG_ERRCHECK, 20, 20},
                             {IDB_IMG_LOCK, 24, 16},  {IDB_IMG_BOX, 24, 16},   {IDB_IMG_DOCUMENT, 20, 20}};
  for (uint32_t n : GroupStarts())
    for (uint32_t k = 0; k < 4; ++k) cases.push_back({n + k, 20, 20});
  for (const Case& c : cases) {
    const TBitmap b(instance_, c.id);
    // An assertion, not an expectation: the checks below read pixels and palette, which mean
    // nothing for a bitmap that failed to load.
    ASSERT_TRUE(b.IsValid()) << c.id;
    EXPECT_EQ(b.Width(), c.width) << c.id;
    EXPECT_EQ(b.Height(), c.height) << c.id;
    EXPECT_EQ(b.BitsPerPixel(), 4) << c.id;
    EXPECT_LE(b.Palette().size(), 16u);
    const std::vector<bool> shape = Shape(b);
    EXPECT_NE(std::count(shape.begin(), shape.end(), false), 0) << c.id << " draws something";
  }
  for (uint32_t id : {0u, 1u, 53u, 57u, 99u, 248u, 249u, 302u})
    EXPECT_FALSE(TBitmap(instance_, id).IsValid()) << id;
}

TEST_F(VrtresHost, AGroupIsOneDesignInFourColours) {
  std::set<std::vector<bool>> designs;
  for (uint32_t n : GroupStarts()) {
    const TBitmap blue(instance_, n);
    // The insertion reports false when an earlier group already had the same outline.
    EXPECT_TRUE(designs.insert(Shape(blue)).second) << "group " << n << " repeats a design";
    std::set<std::vector<COLORREF>> states;
    for (uint32_t k = 0; k < 4; ++k) {
      const TBitmap b(instance_, n + k);
      EXPECT_EQ(Shape(b), Shape(blue)) << n + k;
      states.insert(Colors(b));
    }
    // The set drops equal pictures, so a size of 4 proves that no two states share all their
    // pixels.
    EXPECT_EQ(states.size(), 4u) << "group " << n;
    // The blue state is drawn in blues.
    const std::vector<COLORREF> colors = Colors(blue);
    EXPECT_NE(std::find(colors.begin(), colors.end(), MakeColor(0, 0, 0xFF)), colors.end()) << n;
  }
  EXPECT_EQ(designs.size(), 50u);
}

TEST_F(VrtresHost, IconsComeInTwoSizes) {
  for (uint32_t id = IDI_IMG_FIRST; id <= IDI_IMG_LAST; ++id) {
    for (int32_t size : {32, 16}) {
      const TBitmap icon = LoadIconImage(instance_, id, size);
      ASSERT_TRUE(icon.IsValid()) << id << " " << size;
      EXPECT_EQ(icon.BitsPerPixel(), 4);
    }
    // A size that is not stored must fail rather than yield the nearest one.
    EXPECT_FALSE(LoadIconImage(instance_, id, 20).IsValid());
  }
  EXPECT_FALSE(LoadIconImage(instance_, 1, 32).IsValid());
  EXPECT_FALSE(LoadIconImage(instance_, 24, 32).IsValid());
}
