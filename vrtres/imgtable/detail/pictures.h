// The library's pictures, drawn by code: one design per picture group in four colour states, the
// document page, the overlay marks, the two strips of marks and the host's icons.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winui/image/bitmap.h"

namespace detail {

// The 16-colour palette of every picture; entry 7 (light grey 0xC0C0C0) is the mask colour.
const std::vector<COLORREF>& ImgPalette();

// Every bitmap of the library: 50 to 52, 54 to 56 and the groups 100 to 247 and 250 to 301.
std::vector<BitmapResource> DrawImgBitmaps();
// The icon groups 2 to 23, each 32 x 32 and 16 x 16.
std::vector<IconResource> DrawImgIcons();

} // namespace detail
