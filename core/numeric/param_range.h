#pragma once
// Bringing a parameter into a curve's range: the one rule of the 2D and the 3D curves.

#include <algorithm>
#include <cmath>

namespace detail {

// A parameter this many periods away is first brought near by an exact remainder; nearer ones
// take the period-by-period shifts, so ordinary input gives the very same bits as those shifts.
constexpr double kFarPeriods = 32.0;
// Upper bound of the period-by-period shifts after that: a period below the spacing of doubles at
// t would otherwise never move t.
constexpr int kPeriodShifts = 48;

inline bool IsPositivePeriod(double period) { return period > 0.0 && std::isfinite(period); }

// Brings a t more than kFarPeriods periods beyond base to within `slack` periods of it (same
// side), by an exact remainder; any other t is left alone.
inline void BringNear(double& t, double base, double period, double slack) {
  double d = t - base;
  if (!std::isfinite(d) || std::fabs(d) <= kFarPeriods * period) return;
  double r = std::fmod(std::fabs(d), period) + slack * period;
  t = d < 0.0 ? base - r : base + r;
}

// Snaps t to tmin or tmax when within eps of it. Then a t outside [tmin, tmax] is moved in: on a
// periodic range by whole periods tmax − tmin, else to the nearer end; and clamped to the range
// after the shift, whose rounding can leave it a few units outside. False, t only snapped, when t
// is not finite or the range is not wider than eps (NaN too); a periodic range of infinite
// width cannot be shifted and is clamped instead.
inline bool PutIntoRange(double& t, double tmin, double tmax, bool periodic, double eps) {
  if (std::fabs(t - tmin) < eps) t = tmin;
  if (std::fabs(t - tmax) < eps) t = tmax;
  const double d = tmax - tmin;
  if (!std::isfinite(t) || !(d > eps)) return false;
  const bool shift = periodic && std::isfinite(d);
  if (t < tmin) {
    if (shift) t += d * (std::floor((tmin - t) / d) + 1.0);
  } else if (t > tmax) {
    if (shift) t -= d * (std::floor((t - tmax) / d) + 1.0);
  }
  t = std::min(std::max(t, tmin), tmax);
  return true;
}

} // namespace detail
