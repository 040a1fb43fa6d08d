#include "vw3surf/surface/param_point_list.h"

#include <cmath>

#include "core/numeric/param_range.h"
#include "core/numeric/thresholds.h"
#include "vw3curve/base/numeric.h"

namespace {

// How near a seam or a bound a list end counts as lying on it.
constexpr double kSeamNear = 1e-4;

// The shift by whole periods that brings t to at least lo (moving up) or to at most hi (moving
// down); 0 when t lies between. Counted at once, then corrected by one period for the rounding of
// k P, so that the result is the smallest such shift, as adding P one at a time would find it.
double WholePeriodShift(double t, double lo, double hi, double period) {
  if (t < lo) {
    double k = std::ceil((lo - t) / period);
    if (t + k * period < lo) k += 1.0;
    if (k > 1.0 && t + (k - 1.0) * period >= lo) k -= 1.0;
    return k * period;
  }
  if (t > hi) {
    double k = std::ceil((t - hi) / period);
    if (t - k * period > hi) k += 1.0;
    if (k > 1.0 && t - (k - 1.0) * period <= hi) k -= 1.0;
    return -k * period;
  }
  return 0.0;
}

// One closed direction of ShiftIntoPeriod: coordinate c (0 for u, 1 for v) of every point.
void ShiftDirection(double lo, double hi, int c, SArray<MbCartPoint>& points) {
  const double period = hi - lo;
  auto at = [c](MbCartPoint& p) -> double& { return c == 0 ? p.x : p.y; };
  const double first = at(points[0]);
  if (!detail::IsPositivePeriod(period) || !std::isfinite(first)) return;
  const double shift = WholePeriodShift(first, lo, hi, period);
  if (shift != 0.0)
    for (MbCartPoint& p : points) at(p) += shift;
  // A list that starts on a seam and runs out of the range belongs on the other side of it.
  const double t0 = at(points[0]), d = at(points[1]) - t0;
  double again = 0.0;
  if (std::fabs(t0 - lo) <= kSeamNear && d < -kSeamNear)
    again = period;
  else if (std::fabs(t0 - hi) <= kSeamNear && d > kSeamNear)
    again = -period;
  if (again != 0.0)
    for (MbCartPoint& p : points) at(p) += again;
}

void SnapToBounds(double lo, double hi, double& t) {
  if (std::fabs(t - lo) <= kSeamNear)
    t = lo;
  else if (std::fabs(t - hi) <= kSeamNear)
    t = hi;
}

} // namespace

void TrackPeriodShift(double tmin, double tmax, bool& inFirst, bool& inLast, double& shift, double t) {
  if (!std::isfinite(t) || !detail::IsPositivePeriod(tmax - tmin)) return;
  CorrectCycleParameter(tmin, tmax, inFirst, inLast, shift, t);
}

void ShiftIntoPeriod(double umin, double umax, double vmin, double vmax, bool uClosed, bool vClosed,
                     SArray<MbCartPoint>& points) {
  const unsigned n = points.Count();
  if (n < 2) return;
  if (uClosed) ShiftDirection(umin, umax, 0, points);
  if (vClosed) ShiftDirection(vmin, vmax, 1, points);
  for (unsigned i : {0u, n - 1}) {
    SnapToBounds(umin, umax, points[i].x);
    SnapToBounds(vmin, vmax, points[i].y);
  }
}

bool IsStraightPoints(SArray<MbCartPoint>& points, bool reduce) {
  const unsigned n = points.Count();
  if (n < 2) return false;
  for (unsigned i = 1; i + 1 < n; ++i) {
    const double ax = points[i].x - points[i - 1].x, ay = points[i].y - points[i - 1].y;
    const double bx = points[i + 1].x - points[i].x, by = points[i + 1].y - points[i].y;
    const double cross = std::fabs(ax * by - ay * bx);
    // Written so that a value that is not finite fails the test.
    if (!(cross <= detail::kFixedAngleRegion * std::hypot(ax, ay) * std::hypot(bx, by))) return false;
  }
  if (reduce && n > 2) {
    points[1] = points[n - 1];
    points.SetCount(2);
  }
  return true;
}
