// The correction of a parameter of a swept surface into its limits, shared by the correcting
// forms of every swept surface.
#pragma once

#include <cmath>

#include "core/numeric/param_range.h"

namespace detail {

// t brought into [tmin, tmax]. A closed direction adds (subtracts) the period tmax - tmin until t
// is not below tmin (not above tmax): a value far away comes near by an exact remainder first, so
// that at most kPeriodShifts single shifts follow and give the bits the plain loop gives; a t that
// is not finite, or a period that is not a positive finite number, leaves t as it is. An open
// direction clamps t to the nearer limit (a NaN stays NaN).
inline void CorrectSweptParam(double& t, double tmin, double tmax, bool closed) {
  if (!closed) {
    if (t < tmin)
      t = tmin;
    else if (t > tmax)
      t = tmax;
    return;
  }
  const double period = tmax - tmin;
  if (!std::isfinite(t) || !IsPositivePeriod(period)) return;
  if (t < tmin) {
    BringNear(t, tmin, period, 0.0);
    for (int i = 0; t < tmin && i < kPeriodShifts; ++i) t += period;
  } else if (t > tmax) {
    BringNear(t, tmax, period, 0.0);
    for (int i = 0; t > tmax && i < kPeriodShifts; ++i) t -= period;
  }
}

} // namespace detail
