/*
 * Checks that a TPalette accepts only a well-formed logical palette, and how its handle behaves
 * while selected and after its owner is gone. Logical lays out the bytes of such a palette,
 * including counts and versions that must be refused.
 */
#include "platform/gdi/palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> Logical(uint16_t version, uint16_t count) {
  // Four bytes hold the version and count, and four more each entry. Room for one entry stays even
  // when the count is 0.
  std::vector<uint8_t> bytes(4 + 4 * (count > 0 ? count : 1));
  auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
  lp->palVersion = version;
  lp->palNumEntries = count;
  for (uint16_t i = 0; i < count; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), 7, 0};
  return bytes;
}

TEST(Palette, MadeFromALogicalPalette) {
  struct Case {
    uint16_t version, count;
    uint16_t entries;
  } cases[] = {{0x300, 1, 1}, {0x300, 256, 256}, {0x300, 0, 0}, {0x300, 257, 0}, {0x200, 16, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Logical(c.version, c.count);
    TPalette p(reinterpret_cast<const LOGPALETTE*>(bytes.data()));
    EXPECT_EQ(p.GetNumEntries(), c.entries) << c.count;
    EXPECT_EQ(p.GetHandle() != nullptr, c.entries > 0);
    if (c.entries > 0) {
      EXPECT_EQ(GetObjectType(p.GetHandle()), OBJ_PAL);
      PALETTEENTRY e[2]{};
      // Two entries are asked for from the last index on, so only one can come back. With 256
      // entries its green is 2 * 255 = 510, cut to the byte 254.
      EXPECT_EQ(p.GetPaletteEntries(c.entries - 1, 2, e), 1u);
      EXPECT_EQ(e[0].peGreen, static_cast<uint8_t>(2 * (c.entries - 1)));
    }
  }
  TPalette none(nullptr);
  EXPECT_EQ(none.GetHandle(), nullptr);
}

TEST(Palette, SelectionAndRealisation) {
  std::vector<uint8_t> bytes = Logical(0x300, 8);
  HDC dc = CreateCompatibleDC(nullptr);
  HPALETTE handle = nullptr;
  {
    TPalette p(reinterpret_cast<const LOGPALETTE*>(bytes.data()));
    // Kept beyond the scope of p, to show afterwards that the handle died with its owner.
    handle = p;
    HPALETTE previous = SelectPalette(dc, p, false);
    EXPECT_EQ(previous, GetStockPalette());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), p.GetHandle());
    EXPECT_EQ(RealizePalette(dc), 8);
    EXPECT_TRUE(UpdateColors(dc));
    EXPECT_FALSE(DeleteObject(p.GetHandle())) << "selected";
    EXPECT_EQ(SelectObject(dc, p.GetHandle()), nullptr) << "palettes go through SelectPalette";
  }
  // The palette went with its TPalette; the context fell back to the default one.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockPalette());
  EXPECT_EQ(GetObjectType(handle), 0);
  // The context now realises the default palette, whose 20 entries replace the 8 of p.
  EXPECT_EQ(RealizePalette(dc), 20);
  EXPECT_EQ(SelectPalette(dc, handle, false), nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(RealizePalette(dc), -1);
  EXPECT_FALSE(UpdateColors(dc));
  EXPECT_FALSE(DeleteObject(GetStockPalette()));
}

} // namespace
