// Checks on the placement of the curves that hold one (spirals, plane curves): finiteness of a
// stored placement and sameness of two (internal to vw3curve/curve).
#pragma once

#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/detail/finite3d.h"

namespace detail {

// The origin and the three axes are finite.
inline bool IsFinite(const MbPlacement3D& pl) {
  return IsFinite(pl.origin) && IsFinite(pl.axisX) && IsFinite(pl.axisY) && IsFinite(pl.axisZ);
}

// Equal origins (point equality) and the x, y and z axes equal coordinate by coordinate within
// Math3D::epsilon.
inline bool SamePlacement(const MbPlacement3D& a, const MbPlacement3D& b) {
  auto agree = [](const MbVector3D& u, const MbVector3D& v) {
    return std::fabs(u.x - v.x) < Math3D::epsilon && std::fabs(u.y - v.y) < Math3D::epsilon &&
           std::fabs(u.z - v.z) < Math3D::epsilon;
  };
  return a.origin == b.origin && agree(a.axisX, b.axisX) && agree(a.axisY, b.axisY) &&
         agree(a.axisZ, b.axisZ);
}

} // namespace detail
