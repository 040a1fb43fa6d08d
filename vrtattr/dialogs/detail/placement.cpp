/*
 * Places a dialog by its window rectangle, treating the two axes separately, so it may flip to the
 * left, upwards or both.
 */
#include "vrtattr/dialogs/detail/placement.h"

#include "platform/winui/classlib/window.h"
#include "platform/winui/window/metrics.h"

namespace detail {

void PlaceAtPoint(TWindow& dialog, int32_t x, int32_t y) {
  const TRect rect = dialog.GetWindowRect();
  const int32_t width = rect.right - rect.left;
  const int32_t height = rect.bottom - rect.top;
  int32_t left = x;
  int32_t top = y;
  // With x 900, width 300 and a screen 1024 wide, 1200 is too far and left becomes 600.
  if (x + width >= GetSystemMetrics(SM_CXSCREEN)) left = x - width;
  if (y + height >= GetSystemMetrics(SM_CYSCREEN)) top = y - height;
  MoveCornerTo(dialog, left, top);
}

void MoveCornerTo(TWindow& dialog, int32_t x, int32_t y) {
  dialog.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

} // namespace detail
