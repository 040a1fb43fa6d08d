/*
 * Converts a DIB section into a temporary cairo image, flipping the rows and turning 24-bit or
 * indexed pixels into RGB24 words, and has cairo write that image as a PNG.
 */
#include "platform/gdi/png_dump.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "platform/gdi/detail/objects.h"

bool SaveBitmapPng(HBITMAP bitmap, const char* path) {
  const detail::Bitmap* section = detail::AsBitmap(bitmap);
  if (path == nullptr || section == nullptr || !section->dibSection) return false;
  const detail::Bitmap& b = *section;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b.width, b.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // Cairo returns a surface object even on failure, so it is destroyed on this path too.
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < b.height; ++y) {
    // Cairo's rows run top-down, the section's bottom-up.
    const uint8_t* src =
        b.bits.data() + static_cast<size_t>(b.height - 1 - y) * static_cast<size_t>(b.rowBytes);
    uint32_t* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (int32_t x = 0; x < b.width; ++x) {
      uint32_t red, green, blue;
      if (b.bitsPixel == 24) {
        blue = src[3 * x];
        green = src[3 * x + 1];
        red = src[3 * x + 2];
      } else {
        // The table has 256 entries, so an index of one byte cannot run past it.
        const RGBQUAD& c = b.colours[src[x]];
        red = c.rgbRed;
        green = c.rgbGreen;
        blue = c.rgbBlue;
      }
      dst[x] = (red << 16) | (green << 8) | blue;
    }
  }
  // Cairo must be told that the pixels were written directly, before it uses the surface again.
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}
