#pragma once
// Evaluation of NURBS curves: the basis functions of a span and their derivatives, and the rational
// curve's point and derivatives from control points, weights and knots. No function throws; invalid
// input gives a false result with the outputs untouched, and order 0 or empty input is never indexed.

#include <algorithm>
#include <utility>

#include "core/nurbs/homogeneous.h"

namespace nurbs_alg {

// Largest order the evaluation supports (its work tables live on the stack).
constexpr int kMaxOrder = 32;

// Basis functions of span b at t and their derivatives up to nd: ders[k][j] is the k-th derivative of the
// basis function of control point b-p+1+j. nd is cut to p-1. Returns the number of derivative rows filled.
inline int BasisDerivs(const double* knots, int p, int b, double t, int nd, double ders[][kMaxOrder]) {
  const int deg = p - 1;
  nd = std::min(nd, deg);
  double ndu[kMaxOrder][kMaxOrder];
  double left[kMaxOrder], right[kMaxOrder];
  ndu[0][0] = 1.0;
  for (int j = 1; j <= deg; ++j) {
    left[j] = t - knots[b + 1 - j];
    right[j] = knots[b + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];
      double temp = (ndu[j][r] != 0.0) ? ndu[r][j - 1] / ndu[j][r] : 0.0;
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (int j = 0; j <= deg; ++j) ders[0][j] = ndu[j][deg];
  double a[2][kMaxOrder];
  for (int r = 0; r <= deg; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= nd; ++k) {
      double d = 0.0;
      int rk = r - k, pk = deg - k;
      if (r >= k) {
        a[s2][0] = (ndu[pk + 1][rk] != 0.0) ? a[s1][0] / ndu[pk + 1][rk] : 0.0;
        d = a[s2][0] * ndu[rk][pk];
      }
      int j1 = (rk >= -1) ? 1 : -rk;
      int j2 = (r - 1 <= pk) ? k - 1 : deg - r;
      for (int j = j1; j <= j2; ++j) {
        double den = ndu[pk + 1][rk + j];
        a[s2][j] = (den != 0.0) ? (a[s1][j] - a[s1][j - 1]) / den : 0.0;
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        double den = ndu[pk + 1][r];
        a[s2][k] = (den != 0.0) ? -a[s1][k - 1] / den : 0.0;
        d += a[s2][k] * ndu[r][pk];
      }
      ders[k][r] = d;
      std::swap(s1, s2);
    }
  }
  double f = deg;
  for (int k = 1; k <= nd; ++k) {
    for (int j = 0; j <= deg; ++j) ders[k][j] *= f;
    f *= (deg - k);
  }
  return nd + 1;
}

// Derivatives 0..nd (nd <= 3) of the rational curve at t on span b, written to out[k][0..D-1]
// (derivatives beyond the degree are zero). Points are taken cyclically (index mod n), so the same call
// serves the open and the periodic forms. False (out untouched) for invalid input.
template <class P>
bool EvalDerivs(int p, const double* knots, int knotCount, const P* pts, const double* w, int n, int b,
                double t, int nd, double out[][PointDim<P>::value]) {
  constexpr int D = PointDim<P>::value;
  if (p < 1 || p > kMaxOrder || n < 1 || pts == nullptr || w == nullptr || knots == nullptr) return false;
  if (b < p - 1 || b + 1 >= knotCount || b + p > knotCount - 1 + 1) return false;
  nd = std::clamp(nd, 0, 3);
  double ders[4][kMaxOrder];
  int rows = BasisDerivs(knots, p, b, t, nd, ders);
  Hom<D> A[4];
  for (int k = 0; k < rows; ++k) {
    Hom<D> s;
    for (int j = 0; j < p; ++j) {
      int idx = (b - p + 1 + j) % n;
      if (idx < 0) idx += n;
      double c = ders[k][j];
      if (c == 0.0) continue;
      double wj = w[idx];
      for (int i = 0; i < D; ++i) s.c[i] += c * wj * Coord(pts[idx], i);
      s.c[D] += c * wj;
    }
    A[k] = s;
  }
  for (int k = rows; k <= nd; ++k) A[k] = Hom<D>();
  double W = A[0].c[D];
  double inv = (W != 0.0) ? 1.0 / W : 1.0;
  // C(k) = (A(k) - sum_{i=1..k} binom(k,i) W(i) C(k-i)) / W
  static const double binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
  for (int k = 0; k <= nd; ++k) {
    for (int d = 0; d < D; ++d) {
      double v = A[k].c[d];
      for (int i = 1; i <= k; ++i) v -= binom[k][i] * A[i].c[D] * out[k - i][d];
      out[k][d] = v * inv;
    }
  }
  return true;
}

} // namespace nurbs_alg
