// The off-screen renderer of page output: the model rendered through OpenGL into a memory bitmap,
// tile by tile when the page is larger than one raster block may be, each tile stretched onto the
// target page (or, without a target, put into its place in one picture of the page).
#pragma once

#include <cstdint>

#include "platform/gdi/device_context.h"
#include "platform/winui/window/geometry.h"
#include "vw3curve/base/cube.h"
#include "vw3scene/model/view_projection.h"

class GDC;

// Renders the model, shaded, onto the page rectangle (device units of the target). box and vp are
// the caller's working copies and are changed: vp is fitted to box (an empty box counts as the cube
// of edge 50 about the origin). The raster is reduced by the view options' raster factor (4 without
// options) in output mode 2. Unless noSplit, the page is split into columns and rows so that the
// largest tile (the last column and row take the remainder pixels) fits into GetMaxSizeBmpBlock
// bytes at `bits` per pixel. Each tile that overlaps clip is rendered: cleared to background, the
// list of builder(data) called (and deleted at the end); with a target a tile that is not wholly
// white is stretched onto the target at its place with SRCAND (in black and white output, its
// non-white pixels in black). Without a target, a page of several tiles or a reduced raster is put
// together in a picture of the page's size.
//
// The result is the bitmap first selected into the memory context handed out in memoryDC, which
// holds the rendered picture (its DIB section selected): the caller selects the result back,
// deletes the section and the context. Without a pixel format or context nothing is rendered, and
// the context and section are still handed out. Null, with memoryDC null and nothing made, for a
// page without area, a limit that no split into at most 65536 tiles of at least one pixel meets,
// or a bitmap that cannot be made.
HBITMAP DrawModelToMemoryDC(GDC* target, HDC& memoryDC, MbCube& box, ViewProjection& vp, const TRect& page,
                            const TRect& clip, unsigned char bits, uint32_t background, bool noSplit,
                            unsigned (*builder)(void*), void* data);

namespace detail {

// The columns and rows of a page of width x height pixels at `bits` per pixel for a largest block
// of `block` bytes (negative: no limit): one tile when the page fits; otherwise a row is added while
// the tile is at least as high as wide, else a column, until the largest tile fits. False, with
// columns and rows unchanged, when the tiles would fall below one pixel or exceed 65536.
bool SplitPage(int64_t width, int64_t height, int32_t bits, int64_t block, int32_t& columns, int32_t& rows);
// Tile `index` of `count` along a length: it starts at index x (length / count) and is length /
// count long, the last one taking the remainder.
void TileSpan(int64_t length, int32_t count, int32_t index, int64_t& start, int64_t& size);

// What the last DrawModelToMemoryDC did.
struct PageOutputReport {
  int32_t columns = 0;
  int32_t rows = 0;
  int32_t bitmapWidth = 0; // of the tile raster
  int32_t bitmapHeight = 0;
  int32_t rendered = 0; // tiles rendered
  int32_t copied = 0;   // tiles copied onto the target
  int32_t lists = 0;    // display lists built and deleted
};
const PageOutputReport& LastPageOutput();

} // namespace detail
