// The formats this layer offers, shared by the pixel-format and context sources.
#pragma once

#include "platform/wgl/pixel_format.h"

namespace detail {

constexpr int32_t offeredFormats = 3;
// The descriptor of an offered format, null out of range.
const PIXELFORMATDESCRIPTOR* OfferedFormat(int32_t format);
// True when format is offered, is a bitmap format and dc is a memory context with a DIB section of
// the format's depth selected.
bool FormatSuits(HDC dc, int32_t format);

} // namespace detail
