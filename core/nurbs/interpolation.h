#pragma once
// Interpolating cubic B-splines (order 4) through points at given parameters, for any point type of
// homogeneous.h (2D or 3D points, or homogeneous points for the rational forms): the not-a-knot form,
// the form with a first or second derivative at each end, and the local Hermite form with a tangent at
// every point. The knot vector depends on the parameters alone (they are copied, never recomputed),
// so equal parameter arrays give identical knots. The banded systems are solved by band_solvers.h
// without pivoting; parameters that do not increase strictly, and a zero pivot, give false. No
// function throws.

#include <array>
#include <cmath>
#include <vector>

#include "core/nurbs/band_solvers.h"
#include "core/nurbs/evaluation.h"
#include "core/nurbs/homogeneous.h"
#include "core/nurbs/knot_vector.h"

namespace nurbs_alg {

// The n values are finite and increase strictly.
inline bool StrictlyIncreasing(const double* t, int n) {
  if (t == nullptr || n < 1) return false;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(t[i])) return false;
    if (i > 0 && !(t[i] > t[i - 1])) return false;
  }
  return true;
}

// The four cubic basis values (der = 0) or their derivatives (der 1 or 2) at t on span b of the knots:
// out[j] belongs to control point b - 3 + j.
inline void CubicBasis(const std::vector<double>& kn, int b, double t, int der, double out[4]) {
  double ders[3][kMaxOrder];
  BasisDerivs(kn.data(), 4, b, t, der, ders);
  for (int j = 0; j < 4; ++j) out[j] = ders[der][j];
}

namespace detail {

// The span of t for a collocation row: an interior knot belongs to the span that ends there.
inline int RowSpan(const std::vector<double>& kn, double t) {
  return FindSpan(kn.data(), int(kn.size()), 4, t);
}

} // namespace detail

// Not-a-knot cubic through q[0 .. n-1] at t[0 .. n-1], n >= 4: knots t[0] four times, t[2] .. t[n-3],
// t[n-1] four times (n + 4); n control points into cp. False (outputs untouched) for n < 4, parameters
// that do not increase strictly, or a zero pivot.
template <class P>
bool InterpolateNotAKnot(const P* q, const double* t, int n, std::vector<P>& cp, std::vector<double>& knots) {
  if (q == nullptr || n < 4 || !StrictlyIncreasing(t, n)) return false;
  std::vector<double> kn;
  kn.reserve(size_t(n) + 4);
  for (int i = 0; i < 4; ++i) kn.push_back(t[0]);
  for (int i = 2; i <= n - 3; ++i) kn.push_back(t[i]);
  for (int i = 0; i < 4; ++i) kn.push_back(t[n - 1]);
  std::vector<std::array<double, 7>> rows(static_cast<size_t>(n));
  for (auto& r : rows) r.fill(0.0);
  std::vector<P> rhs(q, q + n);
  for (int i = 0; i < n; ++i) {
    const int b = detail::RowSpan(kn, t[i]);
    double a[4];
    CubicBasis(kn, b, t[i], 0, a);
    for (int j = 0; j < 4; ++j) {
      const int off = (b - 3 + j) - i + 3;
      if (off >= 0 && off <= 6) rows[size_t(i)][size_t(off)] = a[j];
    }
  }
  if (!SolveBand(n, rows, rhs)) return false;
  cp.swap(rhs);
  knots.swap(kn);
  return true;
}

// Cubic through q[0 .. n-1] at t[0 .. n-1] (n >= 2) with v1 the first (startFirst) or the second
// derivative at t[0] and v2 likewise at t[n-1] (zero second derivatives: the natural spline). Knots
// t[0] four times, t[1] .. t[n-2], t[n-1] four times (n + 6); n + 2 control points. False (outputs
// untouched) for n < 2, parameters that do not increase strictly, or a zero pivot.
template <class P, class V>
bool InterpolateEndConditions(const P* q, const double* t, int n, const V& v1, const V& v2, bool startFirst,
                              bool endFirst, std::vector<P>& cp, std::vector<double>& knots) {
  constexpr int D = PointDim<P>::value;
  if (q == nullptr || n < 2 || !StrictlyIncreasing(t, n)) return false;
  std::vector<double> kn;
  kn.reserve(size_t(n) + 6);
  for (int i = 0; i < 3; ++i) kn.push_back(t[0]);
  for (int i = 0; i < n; ++i) kn.push_back(t[i]);
  for (int i = 0; i < 3; ++i) kn.push_back(t[n - 1]);
  const int m = n + 2;
  std::vector<double> lo(static_cast<size_t>(m), 0.0), di(size_t(m), 0.0), up(size_t(m), 0.0);
  std::vector<P> rhs(static_cast<size_t>(m), P{});
  auto setRow = [&](int row, double x, int der, const double* value) {
    const int b = detail::RowSpan(kn, x);
    double a[4];
    CubicBasis(kn, b, x, der, a);
    for (int j = 0; j < 4; ++j) {
      const int col = b - 3 + j;
      if (col == row - 1) lo[size_t(row)] = a[j];
      if (col == row) di[size_t(row)] = a[j];
      if (col == row + 1) up[size_t(row)] = a[j];
    }
    for (int d = 0; d < D; ++d) SetCoord(rhs[size_t(row)], d, value[d]);
  };
  double val[D];
  auto coords = [&](const auto& p) {
    for (int d = 0; d < D; ++d) val[d] = Coord(p, d);
    return val;
  };
  setRow(0, t[0], 0, coords(q[0]));
  setRow(1, t[0], startFirst ? 1 : 2, coords(v1));
  for (int i = 1; i <= n - 2; ++i) setRow(i + 1, t[i], 0, coords(q[i]));
  setRow(m - 2, t[n - 1], endFirst ? 1 : 2, coords(v2));
  setRow(m - 1, t[n - 1], 0, coords(q[n - 1]));
  if (!SolveTridiagonal(lo, di, up, rhs)) return false;
  cp.swap(rhs);
  knots.swap(kn);
  return true;
}

// Cubic Hermite interpolation: q[i] with the first derivative v[i] at t[i] (n >= 2). Knots t[0] four
// times, every interior parameter twice, t[n-1] four times (2n + 4); 2n control points, each pair
// found locally. False (outputs untouched) for n < 2, parameters that do not increase strictly or a
// vanishing basis value.
template <class P, class V>
bool InterpolateTangents(const P* q, const V* v, const double* t, int n, std::vector<P>& cp,
                         std::vector<double>& knots) {
  constexpr int D = PointDim<P>::value;
  if (q == nullptr || v == nullptr || n < 2 || !StrictlyIncreasing(t, n)) return false;
  std::vector<double> kn;
  kn.reserve(2 * size_t(n) + 4);
  for (int i = 0; i < 2; ++i) kn.push_back(t[0]);
  for (int i = 0; i < n; ++i) {
    kn.push_back(t[i]);
    kn.push_back(t[i]);
  }
  for (int i = 0; i < 2; ++i) kn.push_back(t[n - 1]);
  std::vector<P> out(2 * size_t(n), P{});
  auto along = [&](P& dst, const P& base, const V& dir, double s) {
    for (int d = 0; d < D; ++d) SetCoord(dst, d, Coord(base, d) + s * Coord(dir, d));
  };
  out[0] = q[0];
  along(out[1], q[0], v[0], (t[1] - t[0]) / 3.0);
  for (int j = 1; j <= n - 2; ++j) {
    double a[4];
    CubicBasis(kn, 2 * j + 1, t[j], 0, a);
    const double a2 = a[2], a3 = a[3];
    if (!(std::fabs(a2) > kZeroPivot)) return false;
    const double r = a3 / a2, h = (t[j + 1] - t[j - 1]) / 3.0;
    P& lo = out[2 * size_t(j)];
    P& hi = out[2 * size_t(j) + 1];
    for (int d = 0; d < D; ++d) {
      const double H = Coord(q[j], d) / a2;
      const double x1 = (H + h * Coord(v[j], d)) / (1.0 + r);
      SetCoord(hi, d, x1);
      SetCoord(lo, d, H - r * x1);
    }
  }
  along(out[2 * size_t(n) - 2], q[n - 1], v[n - 1], -(t[n - 1] - t[n - 2]) / 3.0);
  out[2 * size_t(n) - 1] = q[n - 1];
  for (const P& p : out)
    for (int d = 0; d < D; ++d)
      if (!std::isfinite(Coord(p, d))) return false;
  cp.swap(out);
  knots.swap(kn);
  return true;
}

} // namespace nurbs_alg
