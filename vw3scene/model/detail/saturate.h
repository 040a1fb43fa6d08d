// Device sizes made from doubles: a scale that is huge or not finite must not turn into an int
// out of range.
#pragma once

#include <cmath>
#include <cstdint>

namespace detail {

// v truncated towards zero, clamped to the ints; NaN gives 0.
inline int32_t SaturatedInt(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// v clamped to the ints.
inline int32_t SaturatedInt(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// v rounded half away from zero, clamped to the ints.
inline int32_t RoundedInt(double v) { return SaturatedInt(std::round(v)); }

} // namespace detail
