#pragma once
// Whether a surface's rectangle is a single point (the empty spline surface a refused record
// leaves): all of it is one place, so its steps say nothing about a curve on it, and the curve
// steps by its parameter curve alone.

#include "vw3surf/surface/surface.h"

namespace detail {

inline bool PointSurface(const MbSurface& s) {
  return s.GetUMin() == s.GetUMax() && s.GetVMin() == s.GetVMax();
}

} // namespace detail
