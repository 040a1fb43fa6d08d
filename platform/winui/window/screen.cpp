/*
 * Holds one process-wide character height, which stays positive because the setter refuses
 * anything else.
 */
#include "platform/winui/window/screen.h"

namespace {

int32_t& CharHeight() {
  static int32_t height = 16;
  return height;
}

} // namespace

int32_t GetScreenCharHeight() { return CharHeight(); }

bool SetScreenCharHeight(int32_t height) {
  if (height <= 0) // callers divide by it
    return false;
  CharHeight() = height;
  return true;
}
