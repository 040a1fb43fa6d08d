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
// endIntervals[j - 1] (a missing or non-positive interval counts as 1), then the first and last p-1
// knots become periodic copies of the intervals at the other end (a copy of a range end is that end
// exactly, so runs across the seam stay runs). The range becomes [knot p-1, knot n+p-1]. False
// (nothing changed) for other counts or n < 3.
inline bool CloseKnotsVector(std::vector<double>& knots, int n, int p,
                             const std::vector<double>& endIntervals) {
  if (p < 2 || n < 3 || int(knots.size()) != n + p) return false;
  const int deg = p - 1;
  std::vector<double> k(knots);
  k.resize(n + 2 * p - 1);
  double base = k[n];
  for (int j = 1; j <= deg; ++j) {
    double e = (size_t(j - 1) < endIntervals.size()) ? endIntervals[j - 1] : 1.0;
    base += (e > 0.0 ? e : 1.0);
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

// Number of knots equal to knots[i] (its whole run); 0 for an index outside.
inline int KnotMultiplicity(const double* knots, int count, int i) {
  if (knots == nullptr || i < 0 || i >= count) return 0;
  double v = knots[i];
  int a = i, b = i;
  while (a > 0 && knots[a - 1] == v) --a;
  while (b + 1 < count && knots[b + 1] == v) ++b;
  return b - a + 1;
}

// Span b (knot b <= t <= knot b+1, non-empty) for evaluation. An interior knot gets the span on its left;
// the result is clamped into [p-1, count-p-1]; -1 when the knot vector cannot hold a span.
inline int FindSpan(const double* knots, int count, int p, double t, int hint = -1) {
  int lo = p - 1, hi = count - p - 1;
  if (knots == nullptr || p < 1 || hi < lo) return -1;
  int b;
  if (hint >= lo && hint <= hi && knots[hint] < t && t <= knots[hint + 1]) {
    b = hint;
  } else {
    // first index with knot >= t, minus one
    const double* it = std::lower_bound(knots, knots + count, t);
    b = int(it - knots) - 1;
    b = std::clamp(b, lo, hi);
  }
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
