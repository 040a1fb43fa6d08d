#include "platform/winui/base/detail/text_buffer.h"

#include <cstring>

namespace detail {

int32_t CopyToBuffer(std::string_view text, char* buffer, int32_t size, bool utf8) {
  if (!buffer || size <= 0) return 0;
  size_t n = text.size();
  if (n > static_cast<size_t>(size) - 1) {
    n = static_cast<size_t>(size) - 1;
    // Back off over continuation bytes to the start of the character that does not fit whole.
    if (utf8)
      while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n > 0) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

} // namespace detail
