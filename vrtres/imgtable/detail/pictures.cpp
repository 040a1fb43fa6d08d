/*
 * Paints the library's bitmaps and icons in memory, as images whose pixels are indexes into one
 * 16-colour palette. Small primitives draw on a Blank image, the picture functions combine them,
 * and DrawImgBitmaps and DrawImgIcons collect the results under their resource numbers. The static
 * object at the end hands both collections over with the library's instance. Whatever a picture
 * does not paint keeps the mask colour that Blank laid down.
 */
#include "vrtres/imgtable/detail/pictures.h"

#include <cstdlib>

#include "platform/winui/base/module.h"
#include "vrtres/imgtable/img_table.h"

namespace detail {

namespace {

// Positions in ImgPalette, so the two must change together; silver also has to match the mask
// colour the image lists are given.
enum : uint8_t {
  black = 0,
  maroon = 1,
  green = 2,
  navy = 4,
  silver = 7, // the mask
  grey = 8,
  red = 9,
  lime = 10,
  yellow = 11,
  blue = 12,
  white = 15,
};

// The dark (outline) and light (fill) colours of the four states: blue, green, red, grey.
const uint8_t stateColors[4][2] = {{navy, blue}, {green, lime}, {maroon, red}, {grey, white}};

TBitmap Blank(int32_t width, int32_t height) {
  TBitmap b(width, height, 4, ImgPalette());
  b.Fill(0, 0, width, height, silver);
  return b;
}

void Frame(TBitmap& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t color) {
  b.Fill(x0, y0, x1, y0 + 1, color);
  b.Fill(x0, y1 - 1, x1, y1, color);
  b.Fill(x0, y0, x0 + 1, y1, color);
  b.Fill(x1 - 1, y0, x1, y1, color);
}

// Bresenham's algorithm for every direction, with both ends drawn. From (12, 1) to (15, 4) dx is
// 3, dy is -3 and err starts at 0, so each step passes both tests and moves diagonally.
void Line(TBitmap& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t color) {
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy;
  for (int32_t steps = 0; steps <= dx - dy; ++steps) {
    b.SetIndex(x0, y0, color);
    if (x0 == x1 && y0 == y1) break;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// The added r rounds the edge out: for r = 4 the limit is 20, so the offset (4, 2) is painted,
// while a limit of 16 would leave a single pixel at each tip.
void Disc(TBitmap& b, int32_t cx, int32_t cy, int32_t r, uint8_t color) {
  for (int32_t y = -r; y <= r; ++y)
    for (int32_t x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r + r) b.SetIndex(cx + x, cy + y, color);
}

// The design of a group: a framed square of 4 x 4 cells, the cells filled after a 16-bit code that
// differs for every group (multiplying by an odd number is one-to-one modulo 2^16).
uint16_t DesignCode(int32_t group) { return static_cast<uint16_t>((group / 4) * 40503u + 0x2D4Bu); }

TBitmap Design(uint16_t code, int32_t side, uint8_t dark, uint8_t light) {
  TBitmap b = Blank(side, side);
  // Side 20 gives cells of 4 from origin 2, side 32 cells of 6 from 4, and side 16 cells of 3 from
  // 2; the frame runs one pixel outside the cells.
  const int32_t cell = side / 5, origin = (side - 4 * cell) / 2;
  Frame(b, origin - 1, origin - 1, origin + 4 * cell + 1, origin + 4 * cell + 1, dark);
  for (int32_t i = 0; i < 16; ++i) {
    if (!(code >> i & 1)) continue;
    // Bit i is column i % 4 of row i / 4: bit 6 at side 20 lands at x = 10, y = 6.
    const int32_t x = origin + (i % 4) * cell, y = origin + (i / 4) * cell;
    b.Fill(x, y, x + cell, y + cell, light);
    Frame(b, x, y, x + cell, y + cell, dark);
  }
  return b;
}

TBitmap Page() {
  TBitmap b = Blank(20, 20);
  b.Fill(4, 1, 16, 19, white);
  Frame(b, 4, 1, 16, 19, black);
  // The cut follows the frame because it erases the frame's corner, and the lines follow the cut
  // because the diagonal runs over pixels it has cleared.
  for (int32_t k = 0; k < 4; ++k) b.Fill(12 + k, 1, 16, 2 + k, silver); // the folded corner
  Line(b, 12, 1, 12, 5, black);
  Line(b, 12, 5, 15, 5, black);
  Line(b, 12, 1, 15, 4, black);
  for (int32_t y = 8; y <= 16; y += 2) b.Fill(6, y, 14, y + 1, grey);
  return b;
}

void Exclamation(TBitmap& b) {
  Disc(b, 5, 14, 4, red);
  b.Fill(5, 11, 6, 15, white);
  b.SetIndex(5, 16, white);
}

void Check(TBitmap& b) {
  for (int32_t w = 0; w < 2; ++w) {
    Line(b, 10, 14 + w, 13, 17 + w, red);
    Line(b, 13, 17 + w, 19, 9 + w, red);
  }
}

// Three 8 x 16 images side by side: blank, `middle`, a cross.
TBitmap MarkStrip(bool padlock) {
  TBitmap b = Blank(24, 16);
  if (padlock) {
    Frame(b, 10, 3, 14, 9, black);
    b.Fill(9, 8, 15, 14, yellow);
    Frame(b, 9, 8, 15, 14, black);
    b.SetIndex(12, 10, black);
    b.SetIndex(12, 11, black);
  } else {
    b.Fill(9, 4, 15, 12, navy);
    Frame(b, 9, 4, 15, 12, black);
  }
  for (int32_t w = 0; w < 2; ++w) {
    Line(b, 17 + w, 4, 22 + w, 11, red);
    Line(b, 22 + w, 4, 17 + w, 11, red);
  }
  return b;
}

} // namespace

// A local static is built on the first call, so the palette is ready for pictures drawn while
// static objects are still being set up.
const std::vector<COLORREF>& ImgPalette() {
  static const std::vector<COLORREF> palette = {
      MakeColor(0, 0, 0),          MakeColor(0x80, 0, 0),       MakeColor(0, 0x80, 0),
      MakeColor(0x80, 0x80, 0),    MakeColor(0, 0, 0x80),       MakeColor(0x80, 0, 0x80),
      MakeColor(0, 0x80, 0x80),    MakeColor(0xC0, 0xC0, 0xC0), MakeColor(0x80, 0x80, 0x80),
      MakeColor(0xFF, 0, 0),       MakeColor(0, 0xFF, 0),       MakeColor(0xFF, 0xFF, 0),
      MakeColor(0, 0, 0xFF),       MakeColor(0xFF, 0, 0xFF),    MakeColor(0, 0xFF, 0xFF),
      MakeColor(0xFF, 0xFF, 0xFF),
  };
  return palette;
}

std::vector<BitmapResource> DrawImgBitmaps() {
  std::vector<BitmapResource> bitmaps;
  TBitmap error = Blank(20, 20), check = Blank(20, 20), both = Blank(20, 20);
  Exclamation(error);
  Check(check);
  Exclamation(both);
  Check(both);
  bitmaps.push_back({IDB_IMG_ERROR, error});
  bitmaps.push_back({IDB_IMG_CHECK, check});
  bitmaps.push_back({IDB_IMG_ERRCHECK, both});
  bitmaps.push_back({IDB_IMG_LOCK, MarkStrip(true)});
  bitmaps.push_back({IDB_IMG_BOX, MarkStrip(false)});
  bitmaps.push_back({IDB_IMG_DOCUMENT, Page()});
  for (int32_t id = IDB_IMG_FIRST; id <= IDB_IMG_LAST; ++id) {
    if (id == 248 || id == 249) continue;
    const int32_t state =
        (id - (id < 248 ? static_cast<int32_t>(IDB_IMG_FIRST) : 250)) % 4; // 250 starts a group as 100 does
    // id - state is the first number of the group, so its four states share one pattern: 256 has
    // state 2 and takes the code of 254, in red.
    bitmaps.push_back({static_cast<uint32_t>(id),
                       Design(DesignCode(id - state), 20, stateColors[state][0], stateColors[state][1])});
  }
  return bitmaps;
}

std::vector<IconResource> DrawImgIcons() {
  std::vector<IconResource> icons;
  for (int32_t id = IDI_IMG_FIRST; id <= IDI_IMG_LAST; ++id) {
    const uint16_t code = static_cast<uint16_t>(id * 9973u + 0x0F0Fu);
    icons.push_back(
        {static_cast<uint32_t>(id), {Design(code, 32, navy, blue), Design(code, 16, navy, blue)}});
  }
  return icons;
}

namespace {
// Registered when the library loads, gone when it unloads.
const ModuleImages pictures(ThisInstance(), DrawImgBitmaps(), DrawImgIcons());
} // namespace

} // namespace detail
