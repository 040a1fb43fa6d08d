// Finiteness of the 3D values a stream record holds, and their bound (internal to vw3curve).
#pragma once

#include <cmath>

#include "core/numeric/thresholds.h"
#include "vw3curve/base/vector3d.h"

namespace detail {

// Every coordinate is finite (no NaN, no infinity).
inline bool IsFinite(const MbCartPoint3D& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
inline bool IsFinite(const MbVector3D& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every coordinate is within the magnitude a stored document may give a curve
// (kMaxStoredMagnitude; false for a value that is not a number).
inline bool IsStored(const MbCartPoint3D& p) {
  return WithinStoredMagnitude(p.x) && WithinStoredMagnitude(p.y) && WithinStoredMagnitude(p.z);
}
inline bool IsStored(const MbVector3D& v) {
  return WithinStoredMagnitude(v.x) && WithinStoredMagnitude(v.y) && WithinStoredMagnitude(v.z);
}

} // namespace detail
