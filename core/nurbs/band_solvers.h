#pragma once
// Linear systems of the NURBS and spline interpolations: banded matrices of doubles with points as
// right-hand sides (any point type of homogeneous.h). Nothing is pivoted: the collocation and spline
// matrices these solve do not need it. No function throws; failures are false results.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/nurbs/homogeneous.h"

namespace nurbs_alg {

// A pivot of magnitude at most this is taken as zero: the system is refused rather than divided by it.
constexpr double kZeroPivot = 1e-300;

// a[i] y[i-1] + b[i] y[i] + c[i] y[i+1] = r[i] (a[0], c[n-1] unused); r receives y. False on a zero
// pivot or a non-finite result (r then undefined).
template <class P>
bool SolveTridiagonal(const std::vector<double>& a, std::vector<double> b, const std::vector<double>& c,
                      std::vector<P>& r) {
  constexpr int D = PointDim<P>::value;
  int n = int(b.size());
  if (n < 1 || int(a.size()) < n || int(c.size()) < n || int(r.size()) < n) return false;
  for (int i = 1; i < n; ++i) {
    if (!(std::fabs(b[i - 1]) > kZeroPivot)) return false;
    double m = a[i] / b[i - 1];
    b[i] -= m * c[i - 1];
    for (int d = 0; d < D; ++d) SetCoord(r[i], d, Coord(r[i], d) - m * Coord(r[i - 1], d));
  }
  if (!(std::fabs(b[n - 1]) > kZeroPivot)) return false;
  for (int d = 0; d < D; ++d) SetCoord(r[n - 1], d, Coord(r[n - 1], d) / b[n - 1]);
  for (int i = n - 2; i >= 0; --i)
    for (int d = 0; d < D; ++d) SetCoord(r[i], d, (Coord(r[i], d) - c[i] * Coord(r[i + 1], d)) / b[i]);
  for (int i = 0; i < n; ++i)
    for (int d = 0; d < D; ++d)
      if (!std::isfinite(Coord(r[i], d))) return false;
  return true;
}

// The cyclic form: row 0 also has a[0] at column n-1 and row n-1 c[n-1] at column 0 (n >= 3),
// solved by Sherman–Morrison over two tridiagonal solves.
template <class P>
bool SolveCyclicTridiagonal(const std::vector<double>& a, const std::vector<double>& b,
                            const std::vector<double>& c, std::vector<P>& r) {
  constexpr int D = PointDim<P>::value;
  int n = int(b.size());
  if (n < 3) return false;
  double gamma = (b[0] != 0.0) ? -b[0] : -1.0;
  std::vector<double> bb = b;
  bb[0] = b[0] - gamma;
  bb[n - 1] = b[n - 1] - c[n - 1] * a[0] / gamma;
  std::vector<P> u(n, P{});
  for (int d = 0; d < D; ++d) {
    SetCoord(u[0], d, gamma);
    SetCoord(u[n - 1], d, c[n - 1]);
  }
  if (!SolveTridiagonal(a, bb, c, r) || !SolveTridiagonal(a, bb, c, u)) return false;
  double v = a[0] / gamma; // v = (1, 0, ..., 0, a[0]/gamma)
  for (int d = 0; d < D; ++d) {
    double f = (Coord(r[0], d) + v * Coord(r[n - 1], d)) / (1.0 + Coord(u[0], d) + v * Coord(u[n - 1], d));
    for (int i = 0; i < n; ++i) SetCoord(r[i], d, Coord(r[i], d) - f * Coord(u[i], d));
  }
  for (int i = 0; i < n; ++i)
    for (int d = 0; d < D; ++d)
      if (!std::isfinite(Coord(r[i], d))) return false;
  return true;
}

// The band system of n rows whose row i holds the entries for columns i-3 .. i+3 in rows[i][0..6] (the
// collocation matrices of cubic B-splines), solved in place: rows are overwritten and rhs receives the
// solution. False on a zero pivot or a non-finite result (rhs then undefined).
template <class P>
bool SolveBand(int n, std::vector<std::array<double, 7>>& rows, std::vector<P>& rhs) {
  constexpr int D = PointDim<P>::value;
  const int kl = 3, ku = 3;
  if (n < 1 || int(rows.size()) < n || int(rhs.size()) < n) return false;
  auto at = [&](int i, int j) -> double& { return rows[i][j - i + kl]; };
  for (int k = 0; k < n; ++k) {
    double piv = at(k, k);
    if (!(std::fabs(piv) > kZeroPivot)) return false;
    for (int i = k + 1; i <= std::min(n - 1, k + kl); ++i) {
      double f = at(i, k) / piv;
      if (f == 0.0) continue;
      for (int j = k; j <= std::min(n - 1, k + ku); ++j)
        if (j - i + kl >= 0 && j - i + kl < 7) at(i, j) -= f * at(k, j);
      for (int d = 0; d < D; ++d) SetCoord(rhs[i], d, Coord(rhs[i], d) - f * Coord(rhs[k], d));
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    double s[D];
    for (int d = 0; d < D; ++d) s[d] = Coord(rhs[i], d);
    for (int j = i + 1; j <= std::min(n - 1, i + ku); ++j)
      for (int d = 0; d < D; ++d) s[d] -= at(i, j) * Coord(rhs[j], d);
    for (int d = 0; d < D; ++d) SetCoord(rhs[i], d, s[d] / at(i, i));
  }
  for (int i = 0; i < n; ++i)
    for (int d = 0; d < D; ++d)
      if (!std::isfinite(Coord(rhs[i], d))) return false;
  return true;
}

} // namespace nurbs_alg
