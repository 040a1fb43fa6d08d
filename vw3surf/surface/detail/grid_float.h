#pragma once
// The one narrowing of a grid parameter to float, used by every grid producer: beyond the largest
// float it becomes that float (with its sign); within the float epsilon (1.1920929e-7) it becomes
// exactly 0; otherwise it is the value rounded to float.

#include <cmath>
#include <limits>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/float_point.h"

namespace detail {

inline float GridFloat(double x) {
  const double big = std::numeric_limits<float>::max();
  if (x > big) return std::numeric_limits<float>::max();
  if (x < -big) return -std::numeric_limits<float>::max();
  if (std::fabs(x) <= std::numeric_limits<float>::epsilon()) return 0.0f;
  return static_cast<float>(x);
}

// Both coordinates of a parameter point by GridFloat.
inline MbFloatPoint GridParam(double u, double v) { return MbFloatPoint(GridFloat(u), GridFloat(v)); }
inline MbFloatPoint GridParam(const MbCartPoint& p) { return GridParam(p.x, p.y); }

} // namespace detail
