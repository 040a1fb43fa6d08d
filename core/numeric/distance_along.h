#pragma once
// Moving a parameter along a curve by an arc length: the walk of DistanceAlong, shared by the 2D
// and the 3D curves.

#include <algorithm>
#include <cmath>

namespace detail {

// The speed and the deviation step are read this far ahead of the current parameter in the
// direction of travel (an absolute parameter offset, the same on every curve), so that a start on
// a corner or an end reads the side it moves into.
constexpr double kDistanceProbe = 0.005;
// Iterations of the walk: it steps by at most a deviation step, so a length this many steps long
// is beyond any curve it is meant for.
constexpr int kDistanceIterations = 1000;

// The curve's range, closure and tolerances, as DistanceAlongWalk needs them.
struct DistanceCurve {
  double tmin, tmax;
  bool closed;
  double region;  // paramRegion: relative accuracy of the length walked
  double epsilon; // paramEpsilon: a step this short makes no progress
};

// Moves t by the arc length |len|, forward for sense >= 0, backward otherwise, beyond the ends of
// an open curve too; an overshoot is walked back. The curve comes in as speed(u) = |_FirstDer(u)|,
// step(u) = DeviationStep(u, deviateSag) and length(a, b), the arc length over [a, b] for a <= b,
// all by the non-correcting forms. True at once, t unchanged, for len = 0. False, t
// unchanged, for a len or t that is not finite: such a walk cannot be made. False, t at the last
// parameter reached, when a step stops making progress (or is no longer finite) or the
// iterations run out; true with t at the end of the walk otherwise.
template <class Speed, class Step, class Length>
bool DistanceAlongWalk(double& t, double len, int sense, const DistanceCurve& c, Speed&& speed, Step&& step,
                       Length&& length) {
  if (len == 0.0) return true;
  // An infinite length satisfies the loop's test at once and a NaN fails every test: neither may
  // pass for a walk that was made.
  if (!std::isfinite(len) || !std::isfinite(t)) return false;
  const double L = std::fabs(len);
  double s = 0.0, q = t, n = t;
  bool forward = sense >= 0;
  int it = 0;
  for (; std::fabs(s - L) > c.region * L && it < kDistanceIterations; ++it) {
    const double probe = forward ? q + kDistanceProbe : q - kDistanceProbe;
    const double v = speed(probe);
    double h = (v > c.epsilon * L) ? std::fabs(L - s) / v : std::fabs(L - s);
    const double D = step(probe);
    if (h > D) {
      if (c.closed || (probe >= c.tmin && probe <= c.tmax))
        h = D;
      else if (D < 2.0 * h)
        h = h / 2.0;
    }
    n = forward ? q + h : q - h;
    // A parameter that is no longer a number cannot be walked on: keep the last good one.
    if (!std::isfinite(n)) {
      t = q;
      return false;
    }
    if (std::fabs(q - n) < c.epsilon && std::fabs(s - L) / 2.0 > std::fabs(q - n) * v) {
      t = n;
      return false;
    }
    const double g = length(std::min(q, n), std::max(q, n));
    s = (s < L) ? s + g : s - g;
    q = n;
    forward = (sense >= 0) ? (s < L) : (s >= L);
  }
  t = n;
  return it < kDistanceIterations;
}

} // namespace detail
