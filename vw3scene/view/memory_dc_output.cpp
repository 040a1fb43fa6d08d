/*
 * Renders a model page into a memory bitmap, in tiles when the block limit asks for it.
 * DrawModelToMemoryDC chooses the reduction and the split, makes one raster for the largest tile,
 * creates a GL context on it and lets RenderTiles fit the view and draw tile after tile through
 * that raster. With several tiles, each is copied out, onto the target or into an assembled
 * picture, before the next one overwrites it. Counters go into one static report, reset at the
 * start of each run.
 */
#include "vw3scene/view/memory_dc_output.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/gdi/raster_ops.h"
#include "platform/vw3doc/draw/dib.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/vwdraw/colored_image.h"
#include "platform/vwprint/view_opt.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3scene/view/projection.h"

namespace detail {

namespace {

constexpr int64_t maxTiles = 65536;
constexpr int32_t maxSide = 16384;

PageOutputReport& Report() {
  static PageOutputReport report;
  return report;
}

// Whether w x h pixels at `bits` exceed `block` bytes, without overflow.
bool Exceeds(int64_t w, int64_t h, int32_t bits, int64_t block) {
  const unsigned __int128 bytes = static_cast<unsigned __int128>(w) * static_cast<unsigned __int128>(h) *
                                  static_cast<unsigned __int128>(bits) / 8u;
  return bytes > static_cast<unsigned __int128>(block);
}

// The step is length / count rounded down and the last tile gets the rest: length 10 in 3 tiles
// gives 3, 3 and 4, so the last is the largest.
int64_t LastSpan(int64_t length, int32_t count) { return length - (count - 1) * (length / count); }

} // namespace

// Grows the grid by one row or column at a time and measures the last tile after each step.
// Example: 1000 x 1000 at 24 bits is 3,000,000 bytes; for a block of 1,000,000 a second row gives
// 1000 x 500 (1,500,000), then a second column 500 x 500 (750,000), so the result is 2 x 2.
bool SplitPage(int64_t width, int64_t height, int32_t bits, int64_t block, int32_t& columns, int32_t& rows) {
  if (width < 1 || height < 1 || bits < 1) return false;
  int64_t c = 1, r = 1;
  if (block >= 0) {
    int64_t w = width, h = height;
    while (Exceeds(w, h, bits, block)) {
      if (h < w)
        ++c;
      else
        ++r;
      // Tested before LastSpan: a count not above the length keeps length / count at least 1, and
      // the tile limit ends the loop and keeps both counts within int32_t.
      if (c > width || r > height || c * r > maxTiles) return false;
      w = LastSpan(width, static_cast<int32_t>(c));
      h = LastSpan(height, static_cast<int32_t>(r));
    }
  }
  columns = static_cast<int32_t>(c);
  rows = static_cast<int32_t>(r);
  return true;
}

void TileSpan(int64_t length, int32_t count, int32_t index, int64_t& start, int64_t& size) {
  const int64_t step = length / count;
  start = index * step;
  size = index == count - 1 ? length - start : step;
}

const PageOutputReport& LastPageOutput() { return Report(); }

namespace {

// A DIB section of the size and depth selected into a new memory context.
struct Raster {
  // There is no destructor: the owner calls Delete, or passes dc and first on to its caller as
  // DrawModelToMemoryDC does with its result.
  HDC dc = nullptr;
  HBITMAP section = nullptr;
  HGDIOBJ first = nullptr;
  int32_t bitsPixel = 0;

  bool Make(int32_t width, int32_t height, unsigned char bits) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, width, height, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
    section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    if (section == nullptr) {
      DeleteDC(dc);
      dc = nullptr;
      return false;
    }
    first = SelectObject(dc, section);
    BITMAP bm{};
    GetObject(section, sizeof bm, &bm);
    bitsPixel = bm.bmBitsPixel;
    return true;
  }
  // Selecting first back releases the section so that it can be deleted; the null dc makes a
  // second call, or one after a failed Make, do nothing.
  void Delete() {
    if (dc == nullptr) return;
    SelectObject(dc, first);
    DeleteObject(section);
    DeleteDC(dc);
    dc = nullptr;
  }
};

// Stretches the part (width x height from the bottom left) of the tile raster onto the tile's place
// with SRCAND, unless that part is wholly white; whether it was copied.
bool CopyTileOut(HDC target, HDC raster, const TRect& tile, int32_t width, int32_t height) {
  const ItDib dib(raster, false);
  if (!dib.IsValid()) return false;
  std::unique_ptr<ItDib> black;
  const ItDib* picture = &dib;
  if (SyVars::colorType == 0) {
    black.reset(ColoredImage(0, &dib, true));
    if (black == nullptr) return false;
    picture = black.get();
  }
  // Only the pixels' bytes count: a row's padding is not part of the picture.
  const int64_t used = int64_t(width) * picture->GetBitsPixel() / 8;
  const uint8_t* bits = picture->GetBits();
  bool white = true;
  for (int32_t row = 0; row < height && white; ++row) {
    const uint8_t* p = bits + row * picture->GetRowBytes();
    white = std::all_of(p, p + used, [](uint8_t b) { return b == 0xFF; });
  }
  // ANDing with white leaves the target's pixels unchanged, so skipping loses nothing; returning
  // false also keeps the tile out of report.copied.
  if (white) return false;
  StretchDIBits(target, tile.left, tile.top, tile.Width(), tile.Height(), 0, 0, width, height, bits,
                picture->GetInfo(), DIB_RGB_COLORS, SRCAND);
  return true;
}

bool Overlaps(const TRect& a, const TRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct Tiling {
  int64_t width, height;
  int32_t columns, rows, k;
};

void RenderTiles(const Tiling& t, HDC target, Raster& raster, Raster* picture, MbCube& box,
                 ViewProjection& vp, const TRect& page, const TRect& clip, uint32_t background,
                 unsigned (*builder)(void*), void* data) {
  const GLCalls& gl = Gl();
  PageOutputReport& report = Report();
  ::SetOGLSettings();
  if (box.IsEmpty()) box = MbCube(MbCartPoint3D(-25, -25, -25), MbCartPoint3D(25, 25, 25));
  // The centre is taken before the box is transformed, because it becomes the origin of the
  // placement used for that transformation; the extents measured afterwards are along the view's
  // axes.
  box.GetCentre(vp.placement.origin);
  box.Transform(vp.placement.GetMatrixInto());
  double hw = (box.pmax.x - box.pmin.x) / 2, hh = (box.pmax.y - box.pmin.y) / 2;
  // A page of other proportions than the model's extents shows them whole and undistorted, centred:
  // the shorter side of the extents widens to the page's shape.
  const double aspect = double(t.width) / double(t.height);
  // Example: a 200 x 100 page has aspect 2, so half extents of 10 x 10 become 20 x 10.
  if (hw > 0 && hh > 0 && std::isfinite(aspect) && aspect > 0) {
    if (hw < hh * aspect)
      hw = hh * aspect;
    else
      hh = hw / aspect;
  }
  vp.halfSize = std::max(hw, hh);
  // Half the diagonal is the distance from the box's centre to a corner, so the depth range of 2 *
  // depth used below covers the whole box.
  vp.depth = box.GetDiagonal() / 2;
  gl.ClearColor((background & 0xFF) / 255.0f, ((background >> 8) & 0xFF) / 255.0f,
                ((background >> 16) & 0xFF) / 255.0f, 1.0f);
  CalculateOpenGLModelMatrix(vp);
  std::vector<unsigned> lists;
  for (int32_t c = 0; c < t.columns; ++c)
    for (int32_t r = 0; r < t.rows; ++r) {
      int64_t x = 0, w = 0, y = 0, h = 0;
      TileSpan(t.width, t.columns, c, x, w);
      TileSpan(t.height, t.rows, r, y, h); // row 0 is the bottom of the page
      const TRect tile(static_cast<int32_t>(page.left + x), static_cast<int32_t>(page.bottom - y - h),
                       static_cast<int32_t>(page.left + x + w), static_cast<int32_t>(page.bottom - y));
      // A tile that lies only partly inside clip is still rendered and copied whole; merely
      // touching edges do not count as overlap.
      if (!Overlaps(tile, clip)) continue;
      // The lower bound of 1 keeps a tile narrower than k from an empty viewport. Tiles smaller
      // than the last one use only the lower left part of the raster, which is why vw and vh go
      // along to the copying below.
      const int32_t vw = static_cast<int32_t>(std::max<int64_t>(1, w / t.k));
      const int32_t vh = static_cast<int32_t>(std::max<int64_t>(1, h / t.k));
      gl.Viewport(0, 0, vw, vh);
      gl.MatrixMode(GL_PROJECTION);
      gl.LoadIdentity();
      // The tile's share of the model extents, in proportion to its pixels: neighbours meet exactly.
      const double x0 = -hw + 2 * hw * double(x) / double(t.width);
      const double x1 = -hw + 2 * hw * double(x + w) / double(t.width);
      const double y0 = -hh + 2 * hh * double(y) / double(t.height);
      const double y1 = -hh + 2 * hh * double(y + h) / double(t.height);
      if (vp.perspective) {
        const double n = vp.distanceFactor * vp.halfSize;
        gl.Frustum(x0, x1, y0, y1, n, 2 * vp.depth + n);
      } else {
        gl.Ortho(x0, x1, y0, y1, -vp.depth, vp.depth);
      }
      gl.MatrixMode(GL_MODELVIEW);
      gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      gl.Enable(GL_BLEND);
      gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      if (builder != nullptr) {
        // Called once for each rendered tile, with the tile's projection loaded and the model-view
        // matrix selected; 0 is not a valid list name in OpenGL and counts as nothing to draw.
        const unsigned list = builder(data);
        if (list != 0) {
          gl.CallList(list);
          lists.push_back(list);
        }
      }
      gl.Disable(GL_BLEND);
      ++report.rendered;
      if (target == nullptr && picture == nullptr) continue;
      SwapBuffers(raster.dc); // the tile's picture into the section
      if (target != nullptr && CopyTileOut(target, raster.dc, tile, vw, vh)) ++report.copied;
      if (picture != nullptr) {
        const ItDib dib(raster.dc, false);
        // The picture's origin is the page's top left corner, hence the subtraction; SRCCOPY
        // replaces the background fill instead of combining with it.
        StretchDIBits(picture->dc, tile.left - page.left, tile.top - page.top, tile.Width(), tile.Height(), 0,
                      0, vw, vh, dib.GetBits(), dib.GetInfo(), DIB_RGB_COLORS, SRCCOPY);
      }
    }
  // Deleting lists needs their context current, so it happens here, before the caller's scope
  // ends.
  for (unsigned list : lists) gl.DeleteLists(list, 1);
  report.lists = static_cast<int32_t>(lists.size());
}

} // namespace

} // namespace detail

HBITMAP DrawModelToMemoryDC(GDC* target, HDC& memoryDC, MbCube& box, ViewProjection& vp, const TRect& page,
                            const TRect& clip, unsigned char bits, uint32_t background, bool noSplit,
                            unsigned (*builder)(void*), void* data) {
  detail::PageOutputReport& report = detail::Report();
  report = detail::PageOutputReport();
  // Set before the first return, so that each failure below leaves it null.
  memoryDC = nullptr;
  int32_t k = 1;
  if (SyVars::mode == 2) {
    const ViewOpt* options = ViewOpt::GetOpt(0);
    // With a factor of 4 a tile 1000 pixels wide is rendered 250 wide and stretched back when
    // copied; the bound of 1 below protects the divisions by k.
    k = options != nullptr ? options->GetRasterDiskrete() : 4;
    if (k < 1) k = 1;
  }
  const int64_t width = int64_t(page.right) - page.left, height = int64_t(page.bottom) - page.top;
  int32_t columns = 1, rows = 1;
  if (width < 1 || height < 1) return nullptr;
  if (!noSplit && !detail::SplitPage(width, height, bits, GetMaxSizeBmpBlock(), columns, rows))
    return nullptr;
  report.columns = columns;
  report.rows = rows;
  // The raster holds the largest tile: the last column's and row's.
  const int64_t rasterW = std::max<int64_t>(1, detail::LastSpan(width, columns) / k);
  const int64_t rasterH = std::max<int64_t>(1, detail::LastSpan(height, rows) / k);
  if (rasterW > detail::maxSide || rasterH > detail::maxSide) return nullptr;
  report.bitmapWidth = static_cast<int32_t>(rasterW);
  report.bitmapHeight = static_cast<int32_t>(rasterH);
  detail::Raster raster;
  if (!raster.Make(static_cast<int32_t>(rasterW), static_cast<int32_t>(rasterH), bits)) return nullptr;
  // Without a target the caller copies the picture unstretched: a page of several tiles or of a
  // reduced raster is put together at the page's size.
  detail::Raster picture;
  const bool assemble = target == nullptr && (columns * rows > 1 || k > 1);
  if (assemble) {
    if (width > detail::maxSide || height > detail::maxSide ||
        !picture.Make(static_cast<int32_t>(width), static_cast<int32_t>(height), 24)) {
      raster.Delete();
      return nullptr;
    }
    // Tiles outside clip are not rendered, so their places in the picture keep this fill.
    HBRUSH brush = CreateSolidBrush(background);
    const RECT all{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    FillRect(picture.dc, &all, brush);
    DeleteObject(brush);
  }
  TPalette* palette = nullptr;
  HGLRC context = InitializeOpenGL(raster.dc, static_cast<unsigned char>(raster.bitsPixel), false, palette);
  if (context != nullptr) {
    SetPalette(raster.dc, palette);
    {
      CurrentContextScope scope(raster.dc, context);
      if (scope.IsCurrent())
        detail::RenderTiles(detail::Tiling{width, height, columns, rows, k},
                            target != nullptr ? target->GetHDC() : nullptr, raster,
                            assemble ? &picture : nullptr, box, vp, page, clip, background, builder, data);
    }
    wglDeleteContext(context);
  }
  delete palette;
  if (assemble) {
    // The assembled picture is the result here: the tile raster is freed, while the picture's
    // context and section stay alive for the caller to release.
    raster.Delete();
    memoryDC = picture.dc;
    return static_cast<HBITMAP>(picture.first);
  }
  memoryDC = raster.dc;
  return static_cast<HBITMAP>(raster.first);
}
