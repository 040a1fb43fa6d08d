// The system of the interpolating cubic spline in second-derivative form, over any value type V
// (vectors, or vectors with a weight) with V + V, V - V, V * double and a zero value V(). The
// coefficients depend on the parameters only, so one elimination serves every component of V
// (internal to vw3curve/freeform).
#pragma once

#include <cmath>
#include <vector>

#include "vw3curve/base/math3d.h"

namespace detail {

// Second derivative at tau of the Lagrange polynomial through the values v[0..3] at the nodes
// s[0..3] (cubic), or v[0..2] at s[0..2] (quadratic, count 3).
template <class V>
V LagrangeSecondDer(const V* v, const double* s, int count, double tau) {
  V r = V();
  for (int j = 0; j < count; ++j) {
    double sum = 0.0, prod = 1.0;
    for (int k = 0; k < count; ++k) {
      if (k == j) continue;
      sum += tau - s[k];
      prod *= s[j] - s[k];
    }
    // the quadratic's second derivative is constant: 2 / prod of its two node differences
    double num = count == 3 ? 2.0 : 2.0 * sum;
    r = r + v[j] * (num / prod);
  }
  return r;
}

// Default end second derivatives of an open spline of n + 1 >= 3 values: the quadratic through three
// points (both ends alike), else the cubics through the first and the last four.
template <class V>
void SplineEndConditions(const std::vector<V>& p, const std::vector<double>& t, V& s0, V& sn) {
  const int n = int(p.size()) - 1;
  if (n < 2 || int(t.size()) < n + 1) return;
  if (n == 2) {
    s0 = sn = LagrangeSecondDer(p.data(), t.data(), 3, t[0]);
    return;
  }
  s0 = LagrangeSecondDer(p.data(), t.data(), 4, t[0]);
  sn = LagrangeSecondDer(p.data() + n - 3, t.data() + n - 3, 4, t[unsigned(n)]);
}

// What the not-a-knot ends removed: the value and parameter 1 (start) and the value n - 1 with the
// parameter m - 1 of the list shortened by the start (end).
struct NotAKnotRemoved {
  bool start = false;
  bool end = false;
};

// Solves for the second derivatives ders (one per value) of the spline through p at t (open: as many
// parameters as values; closed: one more), with the end second derivatives s0 and sn of an open
// spline, or the not-a-knot ends (open, more than four values), which remove values and parameters
// from p and t as `removed` reports. Needs at least three values. The system is eliminated without
// pivoting, the closed one with a bordering row that is reduced only while its coupling exceeds
// Math3D::lengthEpsilonByTwo. False when the parameters do not increase strictly (nothing solved).
template <class V>
bool SolveSplineSystem(std::vector<V>& p, std::vector<double>& t, bool closed, V s0, V sn, bool notAKnot,
                       std::vector<V>& ders, NotAKnotRemoved& removed) {
  removed = NotAKnotRemoved();
  int n = int(p.size()) - 1;
  int m = int(t.size()) - 1;
  if (n < 2 || m != n + (closed ? 1 : 0)) return false;
  for (int i = 1; i <= m; ++i)
    if (!(t[unsigned(i)] > t[unsigned(i - 1)]) || !std::isfinite(t[unsigned(i)])) return false;

  double g0 = 0.0, u0 = 0.0, snc = 0.0, cn = 1.0;
  V r0 = s0, rn = sn;
  if (closed) {
    const double h1 = t[1] - t[0], hn = t[unsigned(n)] - t[unsigned(n - 1)];
    const double hc = t[unsigned(m)] - t[unsigned(n)];
    g0 = h1 / (2.0 * (h1 + hc));
    u0 = hc / (2.0 * (h1 + hc));
    r0 = (p[1] * hc - p[0] * (hc + h1) + p[unsigned(n)] * h1) * (3.0 / (hc * h1 * (h1 + hc)));
    snc = hn / hc;
    cn = 2.0 * (hn + hc) / hc;
    rn = (p[0] * hn - p[unsigned(n)] * (hn + hc) + p[unsigned(n - 1)] * hc) * (6.0 / (hc * hc * hn));
  } else if (notAKnot && m > 3) {
    const double a = (t[1] - t[0]) / (t[2] - t[0]);
    if (a > Math3D::paramRegion && 1.0 - a > Math3D::paramRegion) {
      const double H = t[2] - t[0], q = (1.0 - a) * (1.0 - a) * (1.0 - a) - (1.0 - a);
      r0 = (p[1] - p[0] * (1.0 - a) - p[2] * a) * (6.0 / (H * H * q));
      g0 = (a * a * a - a) / q;
      p.erase(p.begin() + 1);
      t.erase(t.begin() + 1);
      --n;
      --m;
      removed.start = true;
    }
    const double b = (t[unsigned(m - 1)] - t[unsigned(m - 2)]) / (t[unsigned(m)] - t[unsigned(m - 2)]);
    if (b > Math3D::paramRegion && 1.0 - b > Math3D::paramRegion) {
      const double H = t[unsigned(m)] - t[unsigned(m - 2)], q = (1.0 - b) * (1.0 - b) * (1.0 - b) - (1.0 - b);
      rn = (p[unsigned(n - 1)] - p[unsigned(n - 2)] * (1.0 - b) - p[unsigned(n)] * b) * (6.0 / (H * H * q));
      cn = (b * b * b - b) / q;
      snc = 1.0;
      p.erase(p.begin() + (n - 1));
      t.erase(t.begin() + (m - 1));
      --n;
      --m;
      removed.end = true;
    }
  }

  // interior rows: M(i-1) + d[i] Mi + e[i] M(i+1) = r[i]
  std::vector<V> r(unsigned(n + 1));
  std::vector<double> g(unsigned(n + 1), 0.0);
  std::vector<double> u;
  r[0] = r0;
  g[0] = g0;
  auto h = [&](int i) { return t[unsigned(i)] - t[unsigned(i - 1)]; };
  auto diag = [&](int i) { return 2.0 * (h(i) + h(i + 1)) / h(i); };
  auto sup = [&](int i) { return h(i + 1) / h(i); };
  for (int i = 1; i <= n - 1; ++i) {
    const double hi = h(i), hi1 = h(i + 1);
    r[unsigned(i)] = (p[unsigned(i + 1)] * hi - p[unsigned(i)] * (hi + hi1) + p[unsigned(i - 1)] * hi1) *
                     (6.0 / (hi * hi * hi1));
  }
  if (closed) u.push_back(u0);
  bool coupling = closed;
  for (int i = 1; i <= n - 2; ++i) {
    const double den = 1.0 / (diag(i) - g[unsigned(i - 1)]);
    g[unsigned(i)] = sup(i) * den;
    r[unsigned(i)] = (r[unsigned(i)] - r[unsigned(i - 1)]) * den;
    if (coupling) {
      if (std::fabs(u.back()) > Math3D::lengthEpsilonByTwo) {
        const double k = -1.0 / g[unsigned(i - 1)];
        rn = (rn - r[unsigned(i - 1)]) * k;
        snc *= k;
        cn = (cn - u.back()) * k;
        const double ui = -den * u.back();
        if (std::fabs(ui) > Math3D::lengthEpsilonByTwo)
          u.push_back(ui);
        else
          coupling = false;
      } else {
        coupling = false;
      }
    }
  }
  {
    const int i = n - 1;
    const double den = 1.0 / (diag(i) - g[unsigned(i - 1)]);
    r[unsigned(i)] = (r[unsigned(i)] - r[unsigned(i - 1)]) * den;
    if (closed) {
      const double ulast = u.back();
      const double k = 1.0 / (snc - g[unsigned(i - 1)]);
      rn = (rn - r[unsigned(i - 1)]) * k;
      cn = (cn - ulast) * k;
      g[unsigned(i)] = (sup(i) - ulast) * den;
    } else {
      g[unsigned(i)] = sup(i) * den;
    }
  }
  ders.assign(unsigned(n + 1), V());
  V& Mn = ders[unsigned(n)];
  if (snc == 0.0 && cn == 1.0)
    Mn = rn;
  else if (snc == 0.0)
    Mn = rn * (1.0 / cn);
  else
    Mn = (rn - r[unsigned(n - 1)]) * (1.0 / (cn - g[unsigned(n - 1)]));
  ders[unsigned(n - 1)] = r[unsigned(n - 1)] - ders[unsigned(n)] * g[unsigned(n - 1)];
  for (int i = n - 2; i >= 1; --i) {
    V mi = r[unsigned(i)] - ders[unsigned(i + 1)] * g[unsigned(i)];
    if (closed && i < int(u.size())) mi = mi - ders[unsigned(n)] * u[unsigned(i)];
    ders[unsigned(i)] = mi;
  }
  if (g0 == 0.0 && !closed)
    ders[0] = r0;
  else if (!closed)
    ders[0] = r0 - ders[1] * g0;
  else
    ders[0] = r0 - ders[1] * g0 - ders[unsigned(n)] * u0;
  return true;
}

} // namespace detail
