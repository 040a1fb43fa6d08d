/*
 * Keeps a DIB section selected into a memory context and swaps it for a new one when the size
 * changes. The context's original bitmap is remembered at the first swap and selected back before
 * teardown, because GDI does not delete a bitmap that is still selected.
 */
#include "vw3scene/view/detail/window_surface.h"

namespace detail {

WindowSurface::WindowSurface() {
  dc = CreateCompatibleDC(nullptr);
  if (dc != nullptr) Resize(1, 1);
}

WindowSurface::~WindowSurface() {
  if (dc == nullptr) return;
  if (stock != nullptr) SelectObject(dc, stock);
  if (bitmap != nullptr) DeleteObject(bitmap);
  DeleteDC(dc);
}

bool WindowSurface::Resize(int32_t w, int32_t h) {
  if (dc == nullptr || w < 1 || h < 1) return false;
  if (w == width && h == height) return true;
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* b = nullptr;
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &b, nullptr, 0);
  if (section == nullptr) return false;
  HGDIOBJ previous = SelectObject(dc, section);
  if (stock == nullptr) stock = previous;
  if (bitmap != nullptr) DeleteObject(bitmap);
  bitmap = section;
  bits = static_cast<const uint8_t*>(b);
  width = w;
  height = h;
  return true;
}

uint32_t WindowSurface::Pixel(int32_t x, int32_t yFromTop) const {
  if (bits == nullptr || x < 0 || yFromTop < 0 || x >= width || yFromTop >= height) return 0;
  // Rows are padded to 4 bytes and stored bottom first: at width 5, 15 bytes become 16, and the
  // top row is the last in memory.
  const int32_t rowBytes = (width * 3 + 3) / 4 * 4;
  const uint8_t* p = bits + static_cast<intptr_t>(height - 1 - yFromTop) * rowBytes + 3 * x;
  return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

} // namespace detail
