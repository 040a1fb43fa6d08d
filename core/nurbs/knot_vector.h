#pragma once
// Knot vectors of the NURBS curves: uniform vectors, the open and periodic forms and the change between
// them, node parameters, multiplicities and the span search.
//
// Knot-vector forms (p is the order, degree + 1):
// - open (clamped or not): N points, N + p knots, range [knot p-1, knot N];
// - periodic: N points used cyclically, N + 2p - 1 knots, range [knot p-1, knot N+p-1] of one period T;
//   the first and last p-1 knots are periodic copies (knot j+N = knot j + T where both exist).
// No function throws; invalid input gives an empty, false or -1 result and leaves its arguments unchanged.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/nurbs/homogeneous.h"

namespace nurbs_alg {

// The span hint of a curve that holds none: never a span index, so a search never takes it.
constexpr int kNoSpan = -999;

// Uniform knots for n points: periodic: knot i = i - p + 1 (range [0, n]); open: p zeros, 1 .. n-p, and
// n-p+1 repeated p times (range [0, n-p+1]). Empty when p < 1 or n < 1 (and when n < p for open).
inline std::vector<double> DefineKnots(int n, int p, bool periodic) {
  std::vector<double> k;
  if (p < 1 || n < 1) return k;
  if (periodic) {
    int cnt = n + 2 * p - 1;
    k.resize(cnt);
    for (int i = 0; i < cnt; ++i) k[i] = double(i - p + 1);
  } else {
    if (n < p) return k;
    int cnt = n + p;
    k.resize(cnt);
    for (int i = 0; i < cnt; ++i) k[i] = double(std::clamp(i - p + 1, 0, n - p + 1));
  }
  return k;
}

// Periodic knot vector of n points and order p (n + 2p - 1 knots) to the clamped one (n + p knots) over
// the same range [knot p-1, knot n]: endIntervals receives the p-1 intervals after knot n, the first p
// knots become knot p-1 and knots n .. n+p-1 become knot n; the closing spans are dropped, the points
// stay. False (nothing changed) for other counts.
inline bool OpenKnotsVector(std::vector<double>& knots, int n, int p, std::vector<double>& endIntervals) {
  if (p < 2 || n < 1 || int(knots.size()) != n + 2 * p - 1) return false;
  const int deg = p - 1;
  endIntervals.clear();
  for (int j = 0; j < deg; ++j) endIntervals.push_back(knots[n + j + 1] - knots[n + j]);
  for (int i = 0; i < p; ++i) knots[i] = knots[deg];
  knots.resize(n + p);
  for (int i = n; i < n + p; ++i) knots[i] = knots[n];
  return true;
}

// Clamped knot vector (n + p knots) to the periodic one (n + 2p - 1): knot n + j = knot n + j - 1 +
// endIntervals[j - 1] (a missing or non-positive interval counts as 1, or as 0 with keepRuns, so that
// the end knots stay a run), then the first and last p-1 knots become periodic copies of the
// intervals at the other end (a copy of a range end is that end exactly, so runs across the seam stay
// runs). The range becomes [knot p-1, knot n+p-1]. False (nothing changed) for other counts or n < 3.
inline bool CloseKnotsVector(std::vector<double>& knots, int n, int p,
                             const std::vector<double>& endIntervals, bool keepRuns = false) {
  if (p < 2 || n < 3 || int(knots.size()) != n + p) return false;
  const int deg = p - 1;
  std::vector<double> k(knots);
  k.resize(n + 2 * p - 1);
  double base = k[n];
  for (int j = 1; j <= deg; ++j) {
    double e = (size_t(j - 1) < endIntervals.size()) ? endIntervals[j - 1] : 1.0;
    base += (e > 0.0 ? e : (keepRuns ? 0.0 : 1.0));
    k[n + j] = base;
  }
  double a = k[deg], b = k[n + deg], T = b - a;
  for (int j = 1; j <= deg; ++j) {
    double lo = k[n + deg - j], hi = k[deg + j];
    k[deg - j] = (lo == b) ? a : lo - T;
    k[n + deg + j] = (hi == a) ? b : hi + T;
  }
  for (int i = 1; i < int(k.size()); ++i)
    if (k[i] < k[i - 1]) return false;
  knots = std::move(k);
  return true;
}

// Node parameter of each of the n control points (order p): node i is the mean of the p-1 knots from
// index i + s, s = 1 in the open form and ceil(p/2) in the periodic one (indices beyond the vector
// are clamped). Empty for invalid input.
inline std::vector<double> EvaluateNodes(const double* knots, int count, int n, int p, bool periodic) {
  std::vector<double> nodes;
  if (knots == nullptr || p < 2 || n < 1 || count < 1) return nodes;
  int s = periodic ? (p + 1) / 2 : 1;
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j < p - 1; ++j) sum += knots[std::min(i + s + j, count - 1)];
    nodes.push_back(sum / (p - 1));
  }
  return nodes;
}

// Maps the knots linearly from [a, b] onto [t1, t2]: every knot of a run of equal values receives one
// value (multiplicities survive), a knot equal to a or b becomes t1 or t2 exactly. Returns the scale
// (t2 - t1) / (b - a); 0, nothing changed, when b - a is not positive or the input is missing.
inline double MapKnots(double* knots, int count, double a, double b, double t1, double t2) {
  if (knots == nullptr || count < 1 || !(b > a)) return 0.0;
  double s = (t2 - t1) / (b - a);
  int i = 0;
  while (i < count) {
    double v = knots[i];
    double nv = (v == a) ? t1 : (v == b) ? t2 : t1 + s * (v - a);
    int j = i;
    // The run of v; at least knot i, so that a NaN knot (equal to nothing) cannot hold the loop.
    do knots[j++] = nv;
    while (j < count && knots[j] == v);
    i = j;
  }
  return s;
}

// Number of knots equal to knots[i] (its whole run); 0 for an index outside.
inline int KnotMultiplicity(const double* knots, int count, int i) {
  if (knots == nullptr || i < 0 || i >= count) return 0;
  double v = knots[i];
  int a = i, b = i;
  while (a > 0 && knots[a - 1] == v) --a;
  while (b + 1 < count && knots[b + 1] == v) ++b;
  return b - a + 1;
}

// The first of the n ascending values at first that is not below t (first + n when there is none):
// std::lower_bound without a branch per step, so that random parameters cost no mispredictions.
NURBS_ALG_LOCAL inline const double* LowerBoundFlat(const double* first, int n, double t) {
  if (n <= 0) return first;
  while (n > 1) {
    int half = n / 2;
    first = (first[half] < t) ? first + half : first;
    n -= half;
  }
  return first + (*first < t ? 1 : 0);
}

// The factor that turns t - k[lo] into a place of [lo, end - 1] for LowerBoundGuess: (end - 1 - lo) /
// (k[end - 1] - k[lo]); 0 when the values hold no interval.
NURBS_ALG_LOCAL inline double GuessScale(const double* k, int lo, int end) {
  if (k == nullptr || end - 1 <= lo || !(k[end - 1] > k[lo])) return 0.0;
  return double(end - 1 - lo) / (k[end - 1] - k[lo]);
}

// The index of the first of the ascending values k[lo .. end-1] that is not below t (end when there is
// none), as std::lower_bound gives it: a guess by linear interpolation between the first and the last
// value (scale from GuessScale), checked and moved a few places (on knots that are about uniform it is
// the answer or next to it), then a search of what is left.
NURBS_ALG_INLINE int LowerBoundGuess(const double* k, int lo, int end, double t, double scale) {
  constexpr int kSteps = 4;
  if (end <= lo) return lo;
  const double a = k[lo], z = k[end - 1];
  if (!(t > a)) return lo; // also a parameter that is not a number
  if (t > z) return end;
  // a < t <= z: the answer lies in [lo + 1, end - 1]
  double place = (t - a) * scale;
  int g = (place < double(end - 1 - lo)) ? lo + int(place) : end - 1;
  if (k[g] < t) {
    for (int s = 0; s < kSteps; ++s)
      if (!(k[++g] < t)) return g; // k[end - 1] >= t stops it in range
    return int(LowerBoundFlat(k + g + 1, end - g - 1, t) - k);
  }
  for (int s = 0; s < kSteps; ++s) {
    if (k[g - 1] < t) return g; // k[lo] < t stops it in range
    --g;
  }
  return int(LowerBoundFlat(k + lo, g - lo, t) - k);
}

// The scale of the span search of FindSpan over these knots (GuessScale of the range knots).
NURBS_ALG_LOCAL inline double SpanGuessScale(const double* knots, int count, int p) {
  return GuessScale(knots, p - 1, count - p + 1);
}

// Span b (knot b <= t <= knot b+1, non-empty) for evaluation. An interior knot gets the span on its left;
// the result is clamped into [p-1, count-p-1]; -1 when the knot vector cannot hold a span. hint: a span
// tried first; scale: SpanGuessScale of the knots when the caller keeps it (0: computed here).
NURBS_ALG_INLINE int FindSpan(const double* knots, int count, int p, double t, int hint = -1,
                              double scale = 0.0) {
  int lo = p - 1, hi = count - p - 1;
  if (knots == nullptr || p < 1 || hi < lo) return -1;
  // the hint's span or a neighbour holds t (the one span of positive length that can: the test
  // fails on an empty span, at or below the range start, past its end and for NaN)
  if (hint >= lo && hint <= hi) {
    if (knots[hint] < t) {
      if (t <= knots[hint + 1]) return hint;
      if (hint < hi && t <= knots[hint + 2]) return hint + 1; // knot hint+1 < t here
    } else if (hint > lo && knots[hint - 1] < t && t <= knots[hint]) {
      return hint - 1;
    }
  }
  // first index with knot >= t, minus one; knots outside [lo, hi + 1] only move b past the clamp
  if (scale == 0.0) scale = GuessScale(knots, lo, hi + 2);
  int b = LowerBoundGuess(knots, lo, hi + 2, t, scale) - 1;
  // inside: knot b < t <= knot b+1, a span of positive length; clamped: the nearest such span
  if (b >= lo && b <= hi) return b;
  b = std::clamp(b, lo, hi);
  while (b < hi && !(knots[b] < knots[b + 1])) ++b;
  while (b > lo && !(knots[b] < knots[b + 1])) --b;
  return b;
}

// The same with a parameter on an interior knot taken by the span on its right.
inline int FindSpanRight(const double* knots, int count, int p, double t) {
  int lo = p - 1, hi = count - p - 1;
  if (knots == nullptr || p < 1 || hi < lo) return -1;
  const double* it = std::upper_bound(knots, knots + count, t);
  int b = std::clamp(int(it - knots) - 1, lo, hi);
  while (b < hi && !(knots[b] < knots[b + 1])) ++b;
  while (b > lo && !(knots[b] < knots[b + 1])) --b;
  return b;
}

} // namespace nurbs_alg
