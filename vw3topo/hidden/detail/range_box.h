#pragma once
// The range boxes of the detach items: x minimum, x maximum, y minimum, y maximum, empty as
// (1e300, -1e300, 1e300, -1e300).

namespace detail {

struct RangeBox {
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;

  void SetEmpty() { *this = RangeBox(); }
  bool IsEmpty() const { return xmin > xmax || ymin > ymax; }
  // Raises the maximum when the value exceeds it and lowers the minimum when it is below it.
  void AddX(double x) {
    if (x > xmax) xmax = x;
    if (x < xmin) xmin = x;
  }
  void AddY(double y) {
    if (y > ymax) ymax = y;
    if (y < ymin) ymin = y;
  }
  void Add(double x, double y) {
    AddX(x);
    AddY(y);
  }
};

} // namespace detail
