/*
 * Offers three fixed pixel formats and connects them to device contexts. Format numbers start at
 * 1, so 0 is free to mean failure or no format set. A caller can get a number from
 * ChoosePixelFormat, which changes nothing, and fix it with SetPixelFormat, which checks the
 * selected bitmap through FormatSuits. DescribePixelFormat reads the same table.
 */
#include "platform/wgl/pixel_format.h"

#include <cstdlib>

#include "platform/wgl/detail/formats.h"

namespace detail {

const PIXELFORMATDESCRIPTOR* OfferedFormat(int32_t format) {
  // In the 8-bit format red has 3 bits at shift 0, green 3 at shift 3 and blue 2 at shift 6, so
  // white is 7 | 56 | 192 = 255.
  static const PIXELFORMATDESCRIPTOR formats[offeredFormats] = {
      {40,
       1,
       PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
       PFD_TYPE_RGBA,
       32,
       8,
       16,
       8,
       8,
       8,
       0,
       8,
       24,
       0,
       0,
       0,
       0,
       0,
       32,
       0,
       0,
       PFD_MAIN_PLANE,
       0,
       0,
       0,
       0},
      {40,
       1,
       PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL,
       PFD_TYPE_RGBA,
       24,
       8,
       16,
       8,
       8,
       8,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       32,
       0,
       0,
       PFD_MAIN_PLANE,
       0,
       0,
       0,
       0},
      {40,
       1,
       PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL | PFD_NEED_PALETTE,
       PFD_TYPE_RGBA,
       8,
       3,
       0,
       3,
       3,
       2,
       6,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       32,
       0,
       0,
       PFD_MAIN_PLANE,
       0,
       0,
       0,
       0},
  };
  return format >= 1 && format <= offeredFormats ? &formats[format - 1] : nullptr;
}

bool FormatSuits(HDC dc, int32_t format) {
  const PIXELFORMATDESCRIPTOR* f = OfferedFormat(format);
  const int32_t type = GetObjectType(dc);
  if (f == nullptr || type == 0) return false;
  if ((f->dwFlags & PFD_DRAW_TO_BITMAP) == 0) return false; // windows come with the window layer
  if (type != OBJ_MEMDC) return false;
  BITMAP bm{};
  // A null bmBits means the bitmap is no DIB section and gives no pixel memory to write a picture
  // into.
  if (GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm) == 0 || bm.bmBits == nullptr) return false;
  return bm.bmBitsPixel == f->cColorBits;
}

} // namespace detail

int32_t ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  const int32_t type = GetObjectType(dc);
  if (pfd == nullptr || pfd->nSize != 40 || pfd->nVersion != 1 || (type != OBJ_DC && type != OBJ_MEMDC))
    return 0;
  // Only these flags are demands; others, such as PFD_NEED_PALETTE, do not rule a format out. No
  // format offers PFD_STEREO, so asking for it gives 0.
  uint32_t required = pfd->dwFlags & (PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI |
                                      PFD_SUPPORT_OPENGL | PFD_STEREO);
  if ((pfd->dwFlags & PFD_DOUBLEBUFFER_DONTCARE) == 0) required |= pfd->dwFlags & PFD_DOUBLEBUFFER;
  int32_t best = 0;
  int best_distance = 0;
  for (int32_t i = 1; i <= detail::offeredFormats; ++i) {
    const PIXELFORMATDESCRIPTOR* f = detail::OfferedFormat(i);
    if ((f->dwFlags & required) != required || f->iPixelType != pfd->iPixelType) continue;
    if (((f->dwFlags & PFD_DRAW_TO_BITMAP) != 0) != (type == OBJ_MEMDC)) continue;
    const int distance = std::abs(int(f->cColorBits) - int(pfd->cColorBits));
    // The strict comparison keeps the lower number on a tie: for 16 bits on a memory context,
    // formats 2 (24 bits) and 3 (8 bits) are both 8 away, and 2 wins.
    if (best == 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

bool SetPixelFormat(HDC dc, int32_t format, const PIXELFORMATDESCRIPTOR* /*pfd*/) {
  const int32_t current = GetPixelFormat(dc);
  // A format once set stays: asking for the same one succeeds, another fails.
  if (current != 0) return current == format;
  if (!detail::FormatSuits(dc, format)) return false;
  return detail::SetContextPixelFormat(dc, format);
}

int32_t DescribePixelFormat(HDC dc, int32_t format, uint32_t size, PIXELFORMATDESCRIPTOR* pfd) {
  const PIXELFORMATDESCRIPTOR* f = detail::OfferedFormat(format);
  if (GetObjectType(dc) == 0 || f == nullptr) return 0;
  // With a null or too small buffer nothing is copied, and the number of formats is still
  // returned.
  if (pfd != nullptr && size >= sizeof(PIXELFORMATDESCRIPTOR)) *pfd = *f;
  return detail::offeredFormats;
}
