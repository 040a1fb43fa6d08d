#pragma once
// Evaluation of NURBS curves: the basis functions of a span and their derivatives, the rational
// curve's point and derivatives from control points, weights and knots in one call (EvalDerivs), and
// the span-cached evaluation the curve classes run on their own work storage (SpanEvaluate). No
// function throws; invalid input gives a false result with the outputs untouched, and order 0 or
// empty input is never indexed.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/containers/sarray.h"
#include "core/nurbs/homogeneous.h"
#include "core/nurbs/knot_vector.h"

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

// Rational derivatives 0..nd of C = A / W from the homogeneous derivatives A[0..nd] (Leibniz:
// C(k) = (A(k) - sum_{i=1..k} binom(k, i) W(i) C(k-i)) / W), written to out[k][0..D-1]. A zero
// weight sum gives the raw coordinates (never a division by 0).
template <int D>
NURBS_ALG_INLINE void RationalDerivs(const Hom<D>* A, int nd, double out[][D]) {
  const double W = A[0].c[D];
  const double inv = (W != 0.0) ? 1.0 / W : 1.0;
  for (int d = 0; d < D; ++d) out[0][d] = A[0].c[d] * inv;
  if (nd < 1) return;
  // the first three written out (the binomials as constants); the terms in the order of the sum
  const double W1 = A[1].c[D];
  for (int d = 0; d < D; ++d) out[1][d] = (A[1].c[d] - W1 * out[0][d]) * inv;
  if (nd < 2) return;
  const double W2 = A[2].c[D];
  for (int d = 0; d < D; ++d) out[2][d] = (A[2].c[d] - (2.0 * W1) * out[1][d] - W2 * out[0][d]) * inv;
  if (nd < 3) return;
  const double W3 = A[3].c[D];
  for (int d = 0; d < D; ++d)
    out[3][d] = (A[3].c[d] - (3.0 * W1) * out[2][d] - (3.0 * W2) * out[1][d] - W3 * out[0][d]) * inv;
  if (nd < 4) return;
  double row[kMaxOrder + 1] = {1.0, 3.0, 3.0, 1.0}; // binom(k, i), i = 0..k: Pascal's triangle, row k
  for (int k = 4; k <= nd; ++k) {
    for (int i = k; i > 0; --i) row[i] += row[i - 1];
    double v[D];
    for (int d = 0; d < D; ++d) v[d] = A[k].c[d];
    for (int i = 1; i <= k; ++i) {
      double f = row[i] * A[i].c[D];
      for (int d = 0; d < D; ++d) v[d] -= f * out[k - i][d];
    }
    for (int d = 0; d < D; ++d) out[k][d] = v[d] * inv;
  }
}

// ---- span-cached evaluation -----------------------------------------------------------------------
//
// A curve keeps, for the span b of its last evaluation, the homogeneous control points of the span
// (weights multiplied in, the periodic wrap resolved once) and their derivative points level by level,
// with the reciprocals of the span's knot differences; and, for its last parameter, the curve's
// derivatives. An evaluation in the same span costs the basis triangle and one sum per derivative; at
// the same parameter it costs nothing. A span whose weights are all 1 is polynomial: its weights and
// the rational quotient are skipped.

// The curve's arrays as the span evaluation reads them: order p, the knots, n control points and
// their weights. Periodic curves (n + 2p - 1 knots) use their points cyclically; open ones (n + p).
template <class P>
struct CurveArrays {
  int order;
  const double* knots;
  int knotCount;
  const P* points;
  const double* weights;
  int n;
};

// What the work storage holds besides its tables; the value-initialised state holds nothing.
struct SpanState {
  int32_t levels = -1;     // derivative levels of the span's net built (-1: the span's points are not)
  int32_t held = -1;       // highest derivative held in points at the cached parameter (-1: none)
  int32_t capacity = 0;    // the order the tables are sized for
  bool polynomial = false; // the span's weights are all 1
  double guessScale = 0.0; // SpanGuessScale of the knots (0: not yet known)
};

// The derivatives one evaluation gives: up to the degree, and at least up to the third (a rational
// curve's derivatives beyond its degree do not vanish).
inline int SpanDerivCount(int p) { return std::max(p, 4); }
// Element counts of the tables for order p (the curve sizes its arrays with them, once per order).
inline int SpanTableSize(int p) { return p * p; }
inline int SpanDiffSize(int p) { return 2 * p; }
inline int SpanHomSize(int p) { return SpanDerivCount(p); }
template <int D>
int SpanPointSize(int p) {
  return SpanDerivCount(p) * D;
}

// The work storage, owned by the curve (mutable fields) and passed by reference:
// net[k * p + l]    derivative point k of the span's point l (level 0: the homogeneous points);
// recip[j * p + r]  1 / (knot(b+r+1) - knot(b+1-j+r)), the denominators of the basis triangle;
// basis[j * p + r]  the basis functions of degree j of the span at the parameter, and
// diff[j], diff[p + j]  t - knot(b+1-j) and knot(b+j) - t (orders above 6; smaller ones work in
//                   registers);
// derivs[0 .. held] the homogeneous derivatives at param (rational spans; zero beyond the degree);
// points[k * D + d] the curve's derivatives 0 .. held at param;
// span, param       the span of net and recip (kNoSpan: none) and the parameter of points.
template <int D>
struct SpanWork {
  Hom<D>* net;
  double* recip;
  double* basis;
  double* diff;
  Hom<D>* derivs;
  double* points;
  int32_t& span;
  double& param;
  SpanState& state;
};

// ---- the basis of one span from the reciprocals of its knot differences ----------------------------
//
// The fast path shared by the span evaluation of the curves and the tensor-product evaluation of the
// surfaces: the reciprocals of a span are formed once (when the span changes), the basis at a parameter
// then costs multiplications only. The order is a template argument P where it is small (the loops
// unroll) and the run-time value pr otherwise (P = 0). Tables are row-major with rows of p entries.

// recip[j * p + r] = 1 / (knot(b+r+1) - knot(b+1-j+r)), j = 1 .. p-1, r < j: at least knot(b+1) -
// knot(b), so finite on a span of positive length (the only kind FindSpan gives).
template <int P>
NURBS_ALG_INLINE void SpanReciprocals(const double* U, int pr, int b, double* recip) {
  const int p = (P > 0) ? P : pr, deg = p - 1;
#pragma GCC unroll 8
  for (int j = 1; j <= deg; ++j) {
    double* rj = recip + j * p;
#pragma GCC unroll 8
    for (int r = 0; r < j; ++r) rj[r] = 1.0 / (U[b + r + 1] - U[b + 1 - j + r]);
  }
}

// The basis triangle of span b at t: N[j * p + r] is basis function r of degree j (every degree kept,
// row 0 is 1). diff: 2p doubles of scratch, used for orders above the fixed ones (P = 0).
template <int P>
NURBS_ALG_INLINE void SpanBasis(const double* U, int pr, int b, double t, const double* recip, double* N,
                                double* diff) {
  const int p = (P > 0) ? P : pr, deg = p - 1;
  constexpr int L = (P > 0) ? P : 1;
  double leftFixed[L + 1], rightFixed[L + 1];
  double* left = (P > 0) ? leftFixed : diff;
  double* right = (P > 0) ? rightFixed : diff + p;
#pragma GCC unroll 8
  for (int j = 1; j <= deg; ++j) {
    left[j] = t - U[b + 1 - j];
    right[j] = U[b + j] - t;
  }
  N[0] = 1.0;
#pragma GCC unroll 8
  for (int j = 1; j <= deg; ++j) {
    const double* prev = N + (j - 1) * p;
    const double* rj = recip + j * p;
    double* cur = N + j * p;
    double saved = 0.0;
#pragma GCC unroll 8
    for (int r = 0; r < j; ++r) {
      double temp = prev[r] * rj[r];
      cur[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    cur[j] = saved;
  }
}

// out[r] = m (q(r-1) - q(r)), r = 0 .. m, with q(r) = M[r] rec[r] for r < m and 0 beyond: the
// derivatives of the functions of degree m from those of degree m - 1 (M) and the reciprocals of
// their knot spans (rec, a row of SpanReciprocals).
template <int P>
NURBS_ALG_INLINE void DifferenceRow(int pr, int m, const double* M, const double* rec, double* out) {
  const int p = (P > 0) ? P : pr;
  double left = 0.0;
#pragma GCC unroll 8
  for (int r = 0; r < p - 1; ++r) {
    if (r >= m) break;
    const double q = M[r] * rec[r];
    out[r] = m * (left - q);
    left = q;
  }
  out[m] = m * left;
}

// Row 2 of SpanBasisDerivs alone (the second derivatives, p of at least 3), the same values as it
// gives: for a caller that holds rows 0 and 1 already.
template <int P>
NURBS_ALG_INLINE void SpanBasisSecondRow(int pr, const double* recip, const double* N, double* ders) {
  const int p = (P > 0) ? P : pr, deg = p - 1;
  double lower[(P > 0) ? P : kMaxOrder];
  DifferenceRow<P>(pr, deg - 1, N + (deg - 2) * p, recip + (deg - 1) * p, lower);
  DifferenceRow<P>(pr, deg, lower, recip + deg * p, ders + 2 * p);
}

// Derivatives 0 .. nd of the p basis functions of the span from its triangle N and reciprocals:
// ders[k * p + r] is the k-th derivative of the basis function of control point b-p+1+r. Rows beyond
// the degree are zero. The coefficient recursion of BasisDerivs, its divisions by knot differences
// taken as products with the reciprocals.
template <int P>
NURBS_ALG_INLINE void SpanBasisDerivs(int pr, int nd, const double* recip, const double* N, double* ders) {
  const int p = (P > 0) ? P : pr, deg = p - 1;
  const int top = std::min(nd, deg);
#pragma GCC unroll 8
  for (int r = 0; r <= deg; ++r) ders[r] = N[deg * p + r];
  if (nd >= 1 && nd <= 2 && top == nd) {
    // the first derivatives straight from the degree below: deg (N(r-1) / (knot(i+deg) - knot(i)) -
    // N(r) / (knot(i+deg+1) - knot(i+1))), the missing ends taken as 0; the second ones by the
    // same rule from the first derivatives of the degree below, formed from the degree below that
    const double* rec = recip + deg * p;
    DifferenceRow<P>(pr, deg, N + (deg - 1) * p, rec, ders + p);
    if (nd == 2) SpanBasisSecondRow<P>(pr, recip, N, ders);
    return;
  }
  double a[2][kMaxOrder];
#pragma GCC unroll 8
  for (int r = 0; r <= deg; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= top; ++k) {
      double d = 0.0;
      const int rk = r - k, pk = deg - k;
      const double* rec = recip + (pk + 1) * p;
      const double* Nk = N + pk * p;
      if (r >= k) {
        a[s2][0] = a[s1][0] * rec[rk];
        d = a[s2][0] * Nk[rk];
      }
      const int j1 = (rk >= -1) ? 1 : -rk;
      const int j2 = (r - 1 <= pk) ? k - 1 : deg - r;
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = (a[s1][j] - a[s1][j - 1]) * rec[rk + j];
        d += a[s2][j] * Nk[rk + j];
      }
      if (r <= pk) {
        a[s2][k] = -a[s1][k - 1] * rec[r];
        d += a[s2][k] * Nk[r];
      }
      ders[k * p + r] = d;
      std::swap(s1, s2);
    }
  }
  double f = deg;
  for (int k = 1; k <= top; ++k) {
    for (int r = 0; r <= deg; ++r) ders[k * p + r] *= f;
    f *= (deg - k);
  }
  for (int k = top + 1; k <= nd; ++k)
    for (int r = 0; r <= deg; ++r) ders[k * p + r] = 0.0;
}

namespace detail {

// The kernels below take the order as a template argument P where it is small (the loops then unroll
// completely and the work of one evaluation stays in registers) and as the run-time value pr
// otherwise (P = 0).

// The span's homogeneous points and triangle reciprocals; the derivative levels follow on demand.
template <int P, class Pt, int D>
NURBS_ALG_INLINE void BuildSpan(const CurveArrays<Pt>& c, int pr, int b, SpanWork<D>& w) {
  const int p = (P > 0) ? P : pr, deg = p - 1, n = c.n;
  SpanReciprocals<P>(c.knots, pr, b, w.recip);
  int ones = 0;
  const int first = b - deg;
#pragma GCC unroll 8
  for (int l = 0; l < p; ++l) {
    int i = first + l;
    if (i >= n) i = (i - n < n) ? i - n : i % n; // the periodic wrap (never on an open curve)
    double wt = c.weights[i];
    ones += int(wt == 1.0);
    Hom<D>& h = w.net[l];
#pragma GCC unroll 4
    for (int d = 0; d < D; ++d) h.c[d] = Coord(c.points[i], d) * wt;
    h.c[D] = wt;
  }
  w.span = b;
  w.state.levels = 0;
  w.state.polynomial = (ones == p);
}

// Derivative points of levels state.levels + 1 .. upTo: point l of level k is
// (deg - k + 1) (point l+1 - point l of level k-1) / (knot(b+l+1) - knot(b-deg+k+l)). NC components
// (D on a polynomial span, whose weights stay 1 and 0).
template <int P, int NC, int D>
NURBS_ALG_INLINE void BuildLevels(int pr, int upTo, SpanWork<D>& w) {
  const int p = (P > 0) ? P : pr, deg = p - 1;
  const int from = w.state.levels + 1;
  if (upTo < from) return;
#pragma GCC unroll 8
  for (int k = 1; k <= deg; ++k) {
    if (k > upTo) break;
    if (k < from) continue;
    const Hom<D>* prev = w.net + (k - 1) * p;
    Hom<D>* cur = w.net + k * p;
    const double* r = w.recip + (deg + 1 - k) * p;
    const double f = double(deg - k + 1);
#pragma GCC unroll 8
    for (int l = 0; l <= deg - k; ++l) {
      double s = f * r[l];
#pragma GCC unroll 4
      for (int i = 0; i < NC; ++i) cur[l].c[i] = s * (prev[l + 1].c[i] - prev[l].c[i]);
#pragma GCC unroll 4
      for (int i = NC; i <= D; ++i) cur[l].c[i] = 0.0;
    }
  }
  w.state.levels = upTo;
}

// Derivatives 0..nd at t on the span of the net: the basis triangle (every degree kept), then
// derivative k = sum over l of basis(deg - k, l) * net point l of level k; a polynomial span (NC = D)
// writes them to points, a rational one to derivs (all D + 1 components).
template <int P, int NC, int D>
NURBS_ALG_INLINE void CombineLevels(const double* U, int pr, int b, double t, int nd, SpanWork<D>& w) {
  const int p = (P > 0) ? P : pr, deg = p - 1;
  constexpr int L = (P > 0) ? P : 1;
  double basisFixed[L * L];
  double* N = (P > 0) ? basisFixed : w.basis;
  SpanBasis<P>(U, pr, b, t, w.recip, N, w.diff);
#pragma GCC unroll 8
  for (int k = 0; k <= deg; ++k) {
    if (k > nd) break;
    const double* Nk = N + (deg - k) * p;
    const Hom<D>* Q = w.net + k * p;
    double acc[D + 1] = {};
#pragma GCC unroll 8
    for (int l = 0; l <= deg - k; ++l)
#pragma GCC unroll 4
      for (int i = 0; i < NC; ++i) acc[i] += Nk[l] * Q[l].c[i];
    if (NC == D) {
#pragma GCC unroll 4
      for (int i = 0; i < D; ++i) w.points[k * D + i] = acc[i];
    } else {
#pragma GCC unroll 4
      for (int i = 0; i <= D; ++i) w.derivs[k].c[i] = acc[i];
    }
  }
}

// One evaluation of an order: the span (rebuilt when it changed), its levels up to nd (cut to the
// degree), the derivatives at t and, on a rational span, their quotient, which does not vanish beyond
// the degree.
template <int P, class Pt, int D>
NURBS_ALG_INLINE void EvaluateAt(const CurveArrays<Pt>& c, int b, double t, int nd, SpanWork<D>& w) {
  const int deg = ((P > 0) ? P : c.order) - 1, top = std::min(nd, deg);
  if (b != w.span || w.state.levels < 0) BuildSpan<P>(c, c.order, b, w);
  if (w.state.polynomial) {
    BuildLevels<P, D, D>(c.order, top, w);
    CombineLevels<P, D, D>(c.knots, c.order, b, t, top, w);
    for (int k = top + 1; k <= nd; ++k)
      for (int d = 0; d < D; ++d) w.points[k * D + d] = 0.0;
  } else {
    BuildLevels<P, D + 1, D>(c.order, top, w);
    CombineLevels<P, D + 1, D>(c.knots, c.order, b, t, top, w);
    for (int k = top + 1; k <= nd; ++k) w.derivs[k] = Hom<D>();
    RationalDerivs<D>(w.derivs, nd, reinterpret_cast<double(*)[D]>(w.points));
  }
}

} // namespace detail

// The curve can be evaluated through this storage: an order in [2, kMaxOrder] within its capacity, the
// arrays present.
template <class P, int D>
NURBS_ALG_INLINE bool SpanUsable(const CurveArrays<P>& c, const SpanWork<D>& w) {
  return c.order >= 2 && c.order <= kMaxOrder && c.order <= w.state.capacity && c.n >= 1 &&
         c.points != nullptr && c.weights != nullptr && c.knots != nullptr;
}

// The curve's derivatives 0..nd (nd cut to SpanDerivCount - 1) at t, t taken as it is (the caller
// corrects it into the range), through the work storage: row k of D values at w.points + k * D, valid
// until the next evaluation or change; beyond the degree a polynomial span gives zero rows, a rational
// one the derivatives of its quotient. At least the first derivative is computed, so that a point and
// its derivative at one parameter cost one evaluation; nothing is recomputed when t is the cached
// parameter and the derivatives asked for are held; the span is found from the hint w.span and its
// net rebuilt only when it changes. Null (nothing changed) when the curve cannot be evaluated:
// SpanUsable fails, or the knots hold no span.
template <class P, int D = PointDim<P>::value>
NURBS_ALG_INLINE const double* SpanPointDerivs(const CurveArrays<P>& c, double t, int nd, SpanWork<D>& w) {
  if (!SpanUsable(c, w)) return nullptr;
  const int p = c.order;
  nd = std::clamp(nd, 1, SpanDerivCount(p) - 1);
  if (t == w.param && w.state.held >= nd) return w.points;
  if (w.state.guessScale == 0.0) w.state.guessScale = SpanGuessScale(c.knots, c.knotCount, p);
  int b = FindSpan(c.knots, c.knotCount, p, t, w.span, w.state.guessScale);
  if (b < 0) return nullptr;
  switch (p) {
  case 2:
    detail::EvaluateAt<2>(c, b, t, nd, w);
    break;
  case 3:
    detail::EvaluateAt<3>(c, b, t, nd, w);
    break;
  case 4:
    detail::EvaluateAt<4>(c, b, t, nd, w);
    break;
  case 5:
    detail::EvaluateAt<5>(c, b, t, nd, w);
    break;
  case 6:
    detail::EvaluateAt<6>(c, b, t, nd, w);
    break;
  default:
    detail::EvaluateAt<0>(c, b, t, nd, w);
    break;
  }
  w.param = t;
  w.state.held = nd;
  return w.points;
}

// Derivatives 0..nd (0 <= nd < kMaxOrder) of the curve at t copied into out[k][0..D-1]
// (SpanPointDerivs); rows it does not give are zero. False (out untouched) when the curve cannot be
// evaluated.
template <class P, int D = PointDim<P>::value>
bool SpanEvaluate(const CurveArrays<P>& c, double t, int nd, SpanWork<D>& w, double out[][D]) {
  nd = std::clamp(nd, 0, kMaxOrder - 1);
  const double* pts = SpanPointDerivs(c, t, nd, w);
  if (pts == nullptr) return false;
  int top = std::min(nd, SpanDerivCount(c.order) - 1);
  for (int k = 0; k <= top; ++k)
    for (int d = 0; d < D; ++d) out[k][d] = pts[k * D + d];
  for (int k = top + 1; k <= nd; ++k)
    for (int d = 0; d < D; ++d) out[k][d] = 0.0;
  return true;
}

// Drops the spans and the point of the work storage (after any change of the curve).
template <int D>
void SpanReset(SpanWork<D>& w) {
  w.span = kNoSpan;
  w.state.levels = -1;
  w.state.held = -1;
  w.state.guessScale = 0.0;
}

// The work storage of a curve that keeps it in SArrays, sized for order p: nothing changes (nothing is
// allocated) while the tables hold an order of at least p; otherwise they are resized (once per
// order) and the storage's state emptied.
template <int D>
void SizeSpanTables(int p, SArray<Hom<D>>& net, SArray<double>& recip, SArray<double>& basis,
                    SArray<double>& diff, SArray<Hom<D>>& derivs, SArray<double>& points, int32_t& span,
                    SpanState& state) {
  p = std::max(p, 0);
  const unsigned table = unsigned(SpanTableSize(p));
  if (state.capacity >= p && net.Count() >= table) return;
  net.SetCount(table);
  recip.SetCount(table);
  basis.SetCount(table);
  diff.SetCount(unsigned(SpanDiffSize(p)));
  derivs.SetCount(unsigned(SpanHomSize(p)));
  points.SetCount(unsigned(SpanPointSize<D>(p)));
  state.capacity = p;
  span = kNoSpan;
  state.levels = -1;
  state.held = -1;
  state.guessScale = 0.0;
}

} // namespace nurbs_alg
