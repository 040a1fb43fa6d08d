// Pixel formats of device contexts for OpenGL rendering: the descriptor, the formats this layer
// offers, and choosing, setting and describing them.
//
// Offered (1-based):
//   1  window: draw to window, OpenGL, double buffer; RGBA 32 bits (red 8 at 16, green 8 at 8,
//      blue 8 at 0, alpha 8 at 24); 32 depth bits.
//   2  bitmap: draw to bitmap, GDI, OpenGL; 24 bits (red 8 at 16, green 8 at 8, blue 8 at 0);
//      32 depth bits.
//   3  bitmap with a palette: as 2 with 8 bits, 3-3-2 (red 3 at 0, green 3 at 3, blue 2 at 6) and
//      PFD_NEED_PALETTE. Rendering is RGB, quantised to the 3-3-2 ramp.
// A bitmap format is set on a memory context only, and only while a DIB section of the same
// depth is selected into it; window formats wait for the window layer.
#pragma once

#include <cstdint>

#include "platform/gdi/device_context.h"

enum : uint32_t {
  PFD_DOUBLEBUFFER = 0x00000001,
  PFD_STEREO = 0x00000002,
  PFD_DRAW_TO_WINDOW = 0x00000004,
  PFD_DRAW_TO_BITMAP = 0x00000008,
  PFD_SUPPORT_GDI = 0x00000010,
  PFD_SUPPORT_OPENGL = 0x00000020,
  PFD_GENERIC_FORMAT = 0x00000040,
  PFD_NEED_PALETTE = 0x00000080,
  PFD_DOUBLEBUFFER_DONTCARE = 0x40000000,
};
enum : uint8_t { PFD_TYPE_RGBA = 0, PFD_TYPE_COLORINDEX = 1 };
enum : uint8_t { PFD_MAIN_PLANE = 0 };

struct PIXELFORMATDESCRIPTOR {
  uint16_t nSize;
  uint16_t nVersion;
  uint32_t dwFlags;
  uint8_t iPixelType;
  uint8_t cColorBits;
  uint8_t cRedBits;
  uint8_t cRedShift;
  uint8_t cGreenBits;
  uint8_t cGreenShift;
  uint8_t cBlueBits;
  uint8_t cBlueShift;
  uint8_t cAlphaBits;
  uint8_t cAlphaShift;
  uint8_t cAccumBits;
  uint8_t cAccumRedBits;
  uint8_t cAccumGreenBits;
  uint8_t cAccumBlueBits;
  uint8_t cAccumAlphaBits;
  uint8_t cDepthBits;
  uint8_t cStencilBits;
  uint8_t cAuxBuffers;
  uint8_t iLayerType;
  uint8_t bReserved;
  uint32_t dwLayerMask;
  uint32_t dwVisibleMask;
  uint32_t dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor is 40 bytes");

// The offered format that has every requested target, support and buffering flag and the pixel
// type asked for, suited to dc (bitmap formats for memory contexts, window formats otherwise), with
// the requested colour bits or else the nearest; 0 when none fits, for a descriptor that is not of
// size 40 and version 1, or a bad dc.
int32_t ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
// Sets format on dc, once: true when set (or already set to the same format); false, nothing
// changed, for a format that is not offered, does not suit dc or its selected bitmap, or when dc has
// another format already.
bool SetPixelFormat(HDC dc, int32_t format, const PIXELFORMATDESCRIPTOR* pfd);
// The number of formats offered (0 for a bad dc or a format out of range); pfd (when not null and
// size is at least 40) receives the description of format.
int32_t DescribePixelFormat(HDC dc, int32_t format, uint32_t size, PIXELFORMATDESCRIPTOR* pfd);
