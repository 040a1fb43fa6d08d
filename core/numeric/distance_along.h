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

// The tolerances of the walk (Math's or Math3D's).
struct DistanceTolerances {
  double region;  // paramRegion: relative accuracy of the length walked
  double epsilon; // paramEpsilon: a step this short makes no progress
  double sag;     // deviateSag: the angle of the deviation steps
  // A walk that stalls leaves t as it was on entry instead of at the last parameter reached.
  bool keepOnStall = false;
};

// Moves t along the curve c by the arc length |len|, forward for sense >= 0, backward otherwise,
// beyond the ends of an open curve too; an overshoot is walked back. Speeds come from
// c._FirstDer (into a Vector), steps from c.DeviationStep(u, tol.sag), and length(a, b) gives the
// arc length over [a, b] for a <= b by the non-correcting forms. True at once, t unchanged, for
// len = 0. False, t unchanged, for a len or t that is not finite: such a walk cannot be made.
// False, t at the last parameter reached (t unchanged with tol.keepOnStall), when a step stops
// making progress (or is no longer finite) or the iterations run out; true with t at the end of the walk
// otherwise.
template <class Vector, class Curve, class Length>
bool DistanceAlongWalk(const Curve& c, double& t, double len, int sense, const DistanceTolerances& tol,
                       Length&& length) {
  if (len == 0.0) return true;
  // An infinite length satisfies the loop's test at once and a NaN fails every test: neither may
  // pass for a walk that was made.
  if (!std::isfinite(len) || !std::isfinite(t)) return false;
  const double L = std::fabs(len);
  const double tmin = c.GetTMin(), tmax = c.GetTMax();
  const bool closed = c.IsClosed();
  double s = 0.0, q = t, n = t;
  bool forward = sense >= 0;
  int it = 0;
  for (; std::fabs(s - L) > tol.region * L && it < kDistanceIterations; ++it) {
    const double probe = forward ? q + kDistanceProbe : q - kDistanceProbe;
    Vector d;
    c._FirstDer(probe, d);
    const double v = d.Length();
    double h = (v > tol.epsilon * L) ? std::fabs(L - s) / v : std::fabs(L - s);
    const double D = c.DeviationStep(probe, tol.sag);
    if (h > D) {
      if (closed || (probe >= tmin && probe <= tmax))
        h = D;
      else if (D < 2.0 * h)
        h = h / 2.0;
    }
    n = forward ? q + h : q - h;
    // A parameter that is no longer a number cannot be walked on: keep the last good one.
    if (!std::isfinite(n)) {
      if (!tol.keepOnStall) t = q;
      return false;
    }
    if (std::fabs(q - n) < tol.epsilon && std::fabs(s - L) / 2.0 > std::fabs(q - n) * v) {
      if (!tol.keepOnStall) t = n;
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
