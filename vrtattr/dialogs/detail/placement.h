// Placing a small dialog at the point of the cell or window that opened it.
#pragma once

#include <cstdint>

class TWindow;

namespace detail {

// Moves `dialog` (keeping its size) so that its top-left corner lies at (x, y); when its right edge
// would reach the screen's width its right edge lies at x instead, and when its bottom edge would
// reach the screen's height its bottom edge lies at y instead.
void PlaceAtPoint(TWindow& dialog, int32_t x, int32_t y);

// Moves `dialog` (keeping its size) so that its top-left corner lies at (x, y).
void MoveCornerTo(TWindow& dialog, int32_t x, int32_t y);

} // namespace detail
