#include "platform/vw2math/composite/detail/break_lookup.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/mb_math.h"

namespace {

bool Near(double w, double p, double period) {
  double d = w - p;
  if (period > 0.0) d -= std::round(d / period) * period;
  return std::fabs(d) <= Math::paramRegion;
}

int FirstByWalk(const double* params, unsigned n, double w, double period) {
  for (unsigned i = 0; i < n; ++i)
    if (Near(w, params[i], period)) return int(i);
  return -1;
}

} // namespace

namespace detail {

bool Ascending(const double* params, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    if (std::isnan(params[i]) || (i > 0 && params[i] < params[i - 1])) return false;
  return true;
}

int FirstBreakAt(const double* params, unsigned n, bool ordered, double w, double period) {
  if (!ordered || n == 0) return FirstByWalk(params, n, w, period);
  const double region = Math::paramRegion;
  const double* end = params + n;
  if (!(period > 0.0)) {
    // w - params[i] does not grow with i: the breaks within the region of w follow one another, the
    // first of them being the first whose difference is not above the region.
    const double* at = std::partition_point(params, end, [&](double p) { return w - p > region; });
    return at != end && w - *at >= -region ? int(at - params) : -1;
  }
  // A break within the region of w by whole periods lies near w - m period, for one of the few m
  // that reach from w to the span of the breaks. Each such window is searched (widened by the
  // rounding of the reduction), and the lowest index found in any is the walk's answer. Breaks that
  // spread over many periods, or a period hardly wider than the region, are walked.
  const double lo = params[0], hi = params[n - 1];
  const double mFirst = std::floor((w - hi) / period) - 1.0, mLast = std::ceil((w - lo) / period) + 1.0;
  if (!std::isfinite(period) || !(period > 4.0 * region) || !(mLast - mFirst <= 8.0))
    return FirstByWalk(params, n, w, period);
  const double slack = region + 1e-12 * (std::fabs(w) + std::fabs(lo) + std::fabs(hi) +
                                         period * (std::fabs(mFirst) + std::fabs(mLast) + 1.0));
  int best = -1;
  for (int k = 0; k <= int(mLast - mFirst); ++k) {
    const double c = w - (mFirst + k) * period;
    const double* at = std::lower_bound(params, end, c - region - slack);
    for (; at != end && *at <= c + region + slack; ++at)
      if (Near(w, *at, period)) {
        const int i = int(at - params);
        if (best < 0 || i < best) best = i;
        break;
      }
  }
  return best;
}

} // namespace detail
