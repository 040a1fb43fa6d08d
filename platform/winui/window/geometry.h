// Points, sizes and rectangles of the window system, in whole pixels. A rectangle holds the points
// with left <= x < right and top <= y < bottom; it is empty when either side is not positive.
#pragma once

#include <algorithm>
#include <cstdint>

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
  TPoint() = default;
  TPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const TPoint& o) const { return !(*this == o); }
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  TSize() = default;
  TSize(int32_t cx_, int32_t cy_) : cx(cx_), cy(cy_) {}
  bool operator==(const TSize& o) const { return cx == o.cx && cy == o.cy; }
};

struct TRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  TRect() = default;
  TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  TRect(TPoint origin, TSize size) : TRect(origin.x, origin.y, origin.x + size.cx, origin.y + size.cy) {}

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  TSize Size() const { return TSize(Width(), Height()); }
  TPoint TopLeft() const { return TPoint(left, top); }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(TPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  // The centre, rounded towards the top left.
  TPoint Center() const { return TPoint(left + Width() / 2, top + Height() / 2); }
  // The rectangle moved by (dx, dy).
  TRect Offset(int32_t dx, int32_t dy) const { return TRect(left + dx, top + dy, right + dx, bottom + dy); }
  // The smallest rectangle holding both; an empty side gives the other.
  TRect Union(const TRect& o) const {
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return TRect(std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                 std::max(bottom, o.bottom));
  }
  // The common part; empty (all zero) when there is none.
  TRect Intersect(const TRect& o) const {
    TRect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom));
    return r.IsEmpty() ? TRect() : r;
  }
  bool operator==(const TRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const TRect& o) const { return !(*this == o); }
};
