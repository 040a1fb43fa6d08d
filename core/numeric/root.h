#pragma once
// Roots of one function of one parameter: bracketed (Newton guarded by bisection) and confined
// (Newton clamped to an interval). gd(t, g, dg) fills the value and the derivative at t.

#include <algorithm>
#include <cmath>
#include <utility>

namespace detail {

// Iterations of BracketedRoot: more than the 53 halvings that bring a bracket as wide as its
// ends down to their rounding, so bisection alone always converges within them.
constexpr int kBracketedRootIterations = 100;
// BracketedRoot stops once a step moves t by at most this much relative to 1 + |t|: a few
// rounding units, as exact as the arithmetic allows.
constexpr double kBracketedRootTolerance = 1e-15;

// A root of g in [lo, hi], where glo = g(lo) and ghi = g(hi) differ in sign or one is zero (an end
// with g zero is returned at once). Newton steps from the middle, replaced by bisection whenever a
// step would leave the bracket, which shrinks on every evaluation; a NaN value or derivative
// falls back to bisection too. The result always lies in [lo, hi].
template <class G>
double BracketedRoot(G&& gd, double lo, double hi, double glo, double ghi) {
  if (glo == 0.0) return lo;
  if (ghi == 0.0) return hi;
  if (glo > 0.0) std::swap(lo, hi); // keep g(lo) < 0 < g(hi)
  double t = 0.5 * (lo + hi);
  for (int it = 0; it < kBracketedRootIterations; ++it) {
    double g, dg;
    gd(t, g, dg);
    if (g == 0.0) return t;
    if (g < 0.0)
      lo = t;
    else
      hi = t;
    double next = (dg != 0.0) ? t - g / dg : 0.5 * (lo + hi);
    double a = std::min(lo, hi), b = std::max(lo, hi);
    if (!(next > a && next < b)) next = 0.5 * (lo + hi);
    if (std::fabs(next - t) <= kBracketedRootTolerance * (1.0 + std::fabs(t))) return next;
    t = next;
  }
  return t;
}

// Newton on g from t, every iterate clamped into [lo, hi], for at most `budget` steps. True when a
// step moved t by at most tol·(1 + |t|) (t then the last iterate); false on a zero derivative, a
// value, derivative or step that is not finite, or when the budget ran out, t at the last iterate
// (never one that is not finite, unless t came in so).
template <class G>
bool ConfinedNewton(G&& gd, double& t, double lo, double hi, int budget, double tol) {
  for (int it = 0; it < budget; ++it) {
    double g, dg;
    gd(t, g, dg);
    if (dg == 0.0 || !std::isfinite(dg) || !std::isfinite(g)) return false;
    double next = std::min(std::max(t - g / dg, lo), hi);
    if (!std::isfinite(next)) return false;
    if (std::fabs(next - t) <= tol * (1.0 + std::fabs(t))) {
      t = next;
      return true;
    }
    t = next;
  }
  return false;
}

} // namespace detail
