// Finiteness of the 3D values a stream record holds (internal to vw3curve/curve).
#pragma once

#include <cmath>

#include "vw3curve/base/vector3d.h"

namespace detail {

// Every coordinate is finite (no NaN, no infinity).
inline bool IsFinite(const MbCartPoint3D& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
inline bool IsFinite(const MbVector3D& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace detail
