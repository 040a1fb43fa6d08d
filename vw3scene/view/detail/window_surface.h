// The pixels of an OpenGL window: a memory context with a 24-bit DIB section the size of the
// window's client area, which the window's rendering context draws into and tests read back.
#pragma once

#include <cstdint>

#include "platform/gdi/device_context.h"

namespace detail {

class WindowSurface {
public:
  // A memory context holding a 1 x 1 section; Handle() is null when the context could not be made.
  WindowSurface();
  // Deselects and deletes the section, then the context.
  ~WindowSurface();
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  HDC Handle() const { return dc; }
  // Replaces the section by one of width x height (both at least 1), black; false, the old one
  // kept, otherwise.
  bool Resize(int32_t width, int32_t height);
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  // The colour (0x00BBGGRR) of pixel (x, y counted from the top); 0 outside the surface.
  uint32_t Pixel(int32_t x, int32_t yFromTop) const;

private:
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ stock = nullptr;
  const uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

} // namespace detail
