// Copying a text into a caller's fixed buffer, as the window system's C-style calls do.
#pragma once

#include <cstdint>
#include <string_view>

namespace detail {

// Copies `text` into `buffer` of `size` bytes, cut to size - 1 bytes and terminated by a NUL, and
// returns the bytes copied. With `utf8`, a cut never splits a character. Nothing is written, and
// 0 returned, when `buffer` is null or `size` is not positive.
int32_t CopyToBuffer(std::string_view text, char* buffer, int32_t size, bool utf8);

} // namespace detail
