#pragma once
// The checks the stream readers of the 2D kinds make before they take a stored value: a value that
// is not a finite number (NaN, ±inf) is damage, never a curve.

#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"

namespace detail {

// Every value is a finite number.
template <class... T>
bool Finite(T... values) {
  return (std::isfinite(values) && ...);
}
inline bool Finite(const MbCartPoint& p) { return Finite(p.x, p.y); }
inline bool Finite(const MbVector& v) { return Finite(v.x, v.y); }
// Every item of the array is finite.
template <class T>
bool AllFinite(const SArray<T>& items) {
  for (const T& v : items)
    if (!Finite(v)) return false;
  return true;
}
// The range [tmin, tmax] of a stored curve: both ends finite, in order, and a finite width (so that
// the walks and steps over it stay finite).
inline bool FiniteRange(double tmin, double tmax) { return Finite(tmin, tmax, tmax - tmin) && tmin <= tmax; }

// Every value is within the magnitude a stored document may give a point, a derivative or a
// parameter (kMaxStoredMagnitude, beyond which a product of three is no longer a number); false
// for a value that is not a number.
template <class... T>
bool Stored(T... values) {
  return (WithinStoredMagnitude(values) && ...);
}
inline bool Stored(const MbCartPoint& p) { return Stored(p.x, p.y); }
inline bool Stored(const MbVector& v) { return Stored(v.x, v.y); }
// Every item of the array is within that magnitude.
template <class T>
bool AllStored(const SArray<T>& items) {
  for (const T& v : items)
    if (!Stored(v)) return false;
  return true;
}

} // namespace detail
