// NURBS algorithms shared by the 2D NURBS curve of vw2math and the 3D NURBS curve of vw3curve.
//
// Everything here is a template over the point type of the caller (MbCartPoint, MbCartPoint3D, or any
// struct with public double members x, y and optionally z). Control points are handled in homogeneous
// form (w*x, w*y[, w*z], w) through the small value type Hom<D>; a curve under modification is held as a
// Rep<D> (order, form, homogeneous control points, knots), which the curve classes fill from their own
// arrays and read back after the operation.
//
// Knot-vector forms:
// - open (clamped or not): N points, N + p knots, range [knot p-1, knot N];
// - periodic: N points used cyclically, N + 2p - 1 knots, range [knot p-1, knot N+p-1] of one period T;
//   the first and last p-1 knots are periodic copies (knot j+N = knot j + T where both exist).
// p is the order (degree + 1). No function throws; invalid input gives a false/zero result and leaves
// the representation unchanged, and order 0 or empty input is never indexed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace nurbs_alg {

// Largest order the evaluation supports (its work tables live on the stack).
constexpr int kMaxOrder = 32;

// ---------------------------------------------------------------------------------------------
// Point access

template <class P, class = void>
struct PointDim {
  static constexpr int value = 2;
};
template <class P>
struct PointDim<P, std::void_t<decltype(std::declval<P&>().z)>> {
  static constexpr int value = 3;
};

template <class P>
inline double Coord(const P& p, int i) {
  if constexpr (PointDim<P>::value == 3) {
    return i == 0 ? p.x : (i == 1 ? p.y : p.z);
  } else {
    return i == 0 ? p.x : p.y;
  }
}
template <class P>
inline void SetCoord(P& p, int i, double v) {
  if constexpr (PointDim<P>::value == 3) {
    (i == 0 ? p.x : (i == 1 ? p.y : p.z)) = v;
  } else {
    (i == 0 ? p.x : p.y) = v;
  }
}

// Homogeneous point: c[0..D-1] = w * coordinates, c[D] = w.
template <int D>
struct Hom {
  double c[D + 1] = {};
  double W() const { return c[D]; }
  Hom& operator+=(const Hom& o) {
    for (int i = 0; i <= D; ++i) c[i] += o.c[i];
    return *this;
  }
  Hom& operator-=(const Hom& o) {
    for (int i = 0; i <= D; ++i) c[i] -= o.c[i];
    return *this;
  }
  Hom& operator*=(double s) {
    for (int i = 0; i <= D; ++i) c[i] *= s;
    return *this;
  }
  friend Hom operator+(Hom a, const Hom& b) { return a += b; }
  friend Hom operator-(Hom a, const Hom& b) { return a -= b; }
  friend Hom operator*(Hom a, double s) { return a *= s; }
  friend Hom operator*(double s, Hom a) { return a *= s; }
};

template <class P>
inline Hom<PointDim<P>::value> ToHom(const P& p, double w) {
  Hom<PointDim<P>::value> h;
  for (int i = 0; i < PointDim<P>::value; ++i) h.c[i] = Coord(p, i) * w;
  h.c[PointDim<P>::value] = w;
  return h;
}

// The point of a homogeneous value; a zero weight gives the raw coordinates (never a division by 0).
template <class P, int D>
inline P PointOf(const Hom<D>& h) {
  P p{};
  double w = h.c[D];
  double s = (w != 0.0) ? 1.0 / w : 1.0;
  for (int i = 0; i < D; ++i) SetCoord(p, i, h.c[i] * s);
  return p;
}

// ---------------------------------------------------------------------------------------------
// Knot vectors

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
inline bool CloseKnotsVector(std::vector<double>& knots, int n, int p, const std::vector<double>& endIntervals) {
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

// ---------------------------------------------------------------------------------------------
// Evaluation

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

// ---------------------------------------------------------------------------------------------
// Representation under modification

template <int D>
struct Rep {
  int order = 0;
  bool periodic = false;
  std::vector<Hom<D>> cp;
  std::vector<double> knots;

  int Deg() const { return order - 1; }
  int N() const { return int(cp.size()); }
  int K() const { return int(knots.size()); }
  // Counts consistent with the form, order >= 2, knots non-decreasing.
  bool Valid() const {
    if (order < 2 || order > kMaxOrder || cp.empty()) return false;
    int need = periodic ? N() + 2 * order - 1 : N() + order;
    if (K() != need) return false;
    if (!periodic && N() < order) return false;
    for (int i = 1; i < K(); ++i)
      if (knots[i] < knots[i - 1]) return false;
    return TMax() > TMin();
  }
  double TMin() const { return knots[order - 1]; }
  double TMax() const { return knots[K() - order]; }
  double Period() const { return TMax() - TMin(); }
};

template <class P>
Rep<PointDim<P>::value> MakeRep(int order, bool periodic, const P* pts, const double* w, int n,
                                const double* knots, int knotCount) {
  Rep<PointDim<P>::value> r;
  r.order = order;
  r.periodic = periodic;
  if (n > 0 && pts != nullptr) {
    r.cp.resize(n);
    for (int i = 0; i < n; ++i) r.cp[i] = ToHom(pts[i], w != nullptr ? w[i] : 1.0);
  }
  if (knotCount > 0 && knots != nullptr) r.knots.assign(knots, knots + knotCount);
  return r;
}

inline int FloorDiv(int a, int b) { return (a >= 0) ? a / b : -((-a + b - 1) / b); }
inline int Mod(int a, int b) { return a - FloorDiv(a, b) * b; }

// Knot i of the infinite periodic sequence of a periodic representation.
template <int D>
double PeriodicKnot(const Rep<D>& r, int i) {
  if (i >= 0 && i < r.K()) return r.knots[i];  // stored copies are exact
  int n = r.N(), deg = r.Deg();
  int q = FloorDiv(i - deg, n);
  return r.knots[deg + (i - deg - q * n)] + q * r.Period();
}

// Rebuilds the first and last p-1 knots of a periodic vector from its range knots.
template <int D>
void RenewPeriodicCopies(Rep<D>& r) {
  int n = r.N(), deg = r.Deg();
  double a = r.knots[deg], b = r.knots[n + deg], T = b - a;
  // values equal to an end of the range copy that end exactly, so runs across the seam stay runs
  for (int j = 1; j <= deg; ++j) {
    double lo = r.knots[n + deg - j], hi = r.knots[deg + j];
    r.knots[deg - j] = (lo == b) ? a : lo - T;
    r.knots[n + deg + j] = (hi == a) ? b : hi + T;
  }
}

// The periodic representation rotated so that its stored sequence starts at infinite index s.
template <int D>
Rep<D> RotatePeriodic(const Rep<D>& r, int s) {
  Rep<D> o;
  o.order = r.order;
  o.periodic = true;
  int n = r.N();
  o.cp.resize(n);
  for (int j = 0; j < n; ++j) o.cp[j] = r.cp[Mod(s + j, n)];
  o.knots.resize(r.knots.size());
  for (int j = 0; j < r.K(); ++j) o.knots[j] = PeriodicKnot(r, s + j);
  return o;
}

// Rotates a periodic representation so that its range starts at the knot value t0 (or a whole period
// away from it), the last knot of t0's run sitting at index p-1. False when t0 is not a knot.
template <int D>
bool StartPeriodicAt(Rep<D>& r, double t0, double eps) {
  if (!r.periodic || !r.Valid()) return false;
  int n = r.N(), deg = r.Deg();
  double T = r.Period();
  for (int i = deg; i < deg + n; ++i) {
    double v = r.knots[i];
    double shift = std::round((t0 - v) / T);
    if (std::fabs(v + shift * T - t0) > eps) continue;
    // last of the run
    int e = i;
    while (PeriodicKnot(r, e + 1) == PeriodicKnot(r, i)) ++e;
    Rep<D> o = RotatePeriodic(r, e - deg);
    for (double& k : o.knots) k += shift * T;
    r = std::move(o);
    return true;
  }
  return false;
}

// Inserts t once (Boehm). Open form: t must lie in [tMin, tMax]; periodic: t is brought into the range
// by whole periods. Refused (false) when t would get a multiplicity above the order.
template <int D>
bool InsertKnotOnce(Rep<D>& r, double t) {
  if (!r.Valid()) return false;
  const int deg = r.Deg(), p = r.order, n = r.N();
  double tmin = r.TMin(), tmax = r.TMax();
  if (r.periodic) {
    double T = tmax - tmin;
    if (t < tmin || t > tmax) t -= std::floor((t - tmin) / T) * T;
    if (t > tmax) t = tmax;
    if (t >= tmax) t = tmin;  // the seam: one point of the period
  } else if (t < tmin || t > tmax) {
    return false;
  }
  const double* K = r.knots.data();
  int kc = r.K();
  int k;
  if (t >= tmax) {
    k = kc - p - 1;
    while (k > deg && !(K[k] < K[k + 1])) --k;
  } else {
    k = int(std::upper_bound(K, K + kc, t) - K) - 1;
    k = std::clamp(k, deg, kc - p - 1);
  }
  int mult = 0;
  for (int i = 0; i < kc; ++i)
    if (K[i] == t) ++mult;
  if (mult >= p) return false;
  std::vector<Hom<D>> q(n + 1);
  auto P = [&](int i) -> const Hom<D>& { return r.cp[Mod(i, n)]; };
  auto modified = [&](int i) {
    double den = K[i + deg] - K[i];
    double a = (den > 0.0) ? (t - K[i]) / den : 0.0;
    return a * P(i) + (1.0 - a) * P(i - 1);
  };
  for (int i = 0; i <= n; ++i) {
    if (i >= k - deg + 1 && i <= k) {
      q[i] = modified(i);
    } else if (r.periodic && i + n + 1 >= k - deg + 1 && i + n + 1 <= k) {
      q[i] = modified(i + n + 1);
    } else if (i <= k - deg) {
      q[i] = P(i);
    } else {
      q[i] = P(i - 1);
    }
  }
  r.cp = std::move(q);
  r.knots.insert(r.knots.begin() + (k + 1), t);
  if (r.periodic) RenewPeriodicCopies(r);
  return true;
}

// Raises the multiplicity of t to mult (at most the order). A t within eps of a knot is moved onto it;
// t receives the value used. Returns the number of insertions made.
template <int D>
int InsertKnots(Rep<D>& r, double& t, int mult, double eps) {
  if (!r.Valid()) return 0;
  mult = std::min(mult, r.order);
  for (double v : r.knots)
    if (std::fabs(v - t) < eps) {
      t = v;
      break;
    }
  int have = 0;
  for (double v : r.knots)
    if (v == t) ++have;
  if (r.periodic) {
    // a value on the seam counts once per period
    have = 0;
    int n = r.N(), deg = r.Deg();
    double T = r.Period();
    for (int i = deg; i < deg + n; ++i)
      if (std::fabs(std::remainder(r.knots[i] - t, T)) <= 1e-13 * (1.0 + std::fabs(t) + T)) ++have;
  }
  int made = 0;
  while (have + made < mult) {
    if (!InsertKnotOnce(r, t)) break;
    ++made;
  }
  return made;
}

// Knot removal after Tiller on the open form: removes the value at knot index idx up to num times while
// the curve stays within max(relTol * local scale, absTol) in homogeneous coordinates. Only interior
// indices (order <= idx <= knotCount - order - 1) are accepted. Returns the number of copies removed.
template <int D>
int RemoveKnotOpen(Rep<D>& r, int idx, int num, double relTol, double absTol) {
  if (!r.Valid() || r.periodic) return 0;
  const int p = r.order, deg = p - 1;
  int kc = r.K();
  if (idx < p || idx > kc - p - 1 || num < 1) return 0;
  std::vector<double>& U = r.knots;
  std::vector<Hom<D>>& Pw = r.cp;
  double u = U[idx];
  int a = idx, rr = idx;
  while (a - 1 >= p && U[a - 1] == u) --a;
  while (rr + 1 <= kc - p - 1 && U[rr + 1] == u) ++rr;
  int s = rr - a + 1;
  if (s > p) return 0;
  auto close = [&](const Hom<D>& A, const Hom<D>& B, double tol) {
    for (int i = 0; i <= D; ++i)
      if (!(std::fabs(A.c[i] - B.c[i]) < tol)) return false;
    return std::fabs(A.c[D]) > 0.01;
  };
  int removed = 0;
  if (s == p) {
    // a break: the two points either side must coincide
    Hom<D> A = Pw[rr - deg], B = Pw[rr - deg - 1];
    for (int i = 0; i <= D; ++i)
      if (!(std::fabs(A.c[i] - B.c[i]) <= absTol)) return 0;
    U.erase(U.begin() + rr);
    Pw.erase(Pw.begin() + (rr - deg));
    --rr;
    --s;
    removed = 1;
    --num;
  }
  num = std::min(num, s);
  int n = int(Pw.size()) - 1;
  int first = rr - deg, last = rr - s;
  std::vector<Hom<D>> temp(2 * p + 2);
  int t = 0;
  for (; t < num; ++t) {
    int off = first - 1;
    if (off < 0 || last + 1 > n || last + 1 - off >= int(temp.size())) break;
    temp[0] = Pw[off];
    temp[last + 1 - off] = Pw[last + 1];
    int i = first, j = last, ii = 1, jj = last - off;
    bool bad = false;
    while (j - i > t) {
      double di = U[i + p + t] - U[i], dj = U[j + p] - U[j - t];
      double ai = di > 0 ? (u - U[i]) / di : 0.0;
      double aj = dj > 0 ? (u - U[j - t]) / dj : 0.0;
      if (ai == 0.0 || aj == 1.0) {
        bad = true;
        break;
      }
      temp[ii] = (Pw[i] - (1.0 - ai) * temp[ii - 1]) * (1.0 / ai);
      temp[jj] = (Pw[j] - aj * temp[jj + 1]) * (1.0 / (1.0 - aj));
      ++i;
      ++ii;
      --j;
      --jj;
    }
    if (bad) break;
    Hom<D> A, B;
    double scale = 0.0;
    if (j - i < t) {
      A = temp[jj + 1];
      B = temp[ii - 1];
      for (int c = 0; c <= D; ++c) {
        if (jj + 2 < int(temp.size())) scale += std::fabs(temp[jj + 2].c[c] - temp[jj + 1].c[c]);
        if (ii - 2 >= 0) scale += std::fabs(temp[ii - 1].c[c] - temp[ii - 2].c[c]);
      }
    } else {
      double di = U[i + p + t] - U[i];
      double ai = di > 0 ? (u - U[i]) / di : 0.0;
      A = ai * temp[ii + t + 1] + (1.0 - ai) * temp[ii - 1];
      B = Pw[i];
      for (int c = 0; c <= D; ++c) scale += std::fabs(temp[ii + t + 1].c[c] - temp[ii - 1].c[c]);
    }
    double tol = std::max(relTol * scale, absTol);
    if (!close(A, B, tol)) break;
    i = first;
    j = last;
    while (j - i > t) {
      Pw[i] = temp[i - off];
      Pw[j] = temp[j - off];
      ++i;
      --j;
    }
    --first;
    ++last;
  }
  if (t > 0) {
    U.erase(U.begin() + (rr - t + 1), U.begin() + (rr + 1));
    int fout = (2 * rr - s - deg) / 2;
    int lo = fout, hi = fout;
    for (int k = 1; k < t; ++k) {
      if (k % 2 == 1)
        ++hi;
      else
        --lo;
    }
    Pw.erase(Pw.begin() + lo, Pw.begin() + hi + 1);
  }
  return removed + t;
}

// Clamps an open representation onto [a, b] (tMin <= a < b <= tMax): both ends get multiplicity p and the
// points and knots outside are dropped; the curve on [a, b] is unchanged. False (unchanged) otherwise.
template <int D>
bool ClampOpen(Rep<D>& r, double a, double b) {
  if (!r.Valid() || r.periodic || !(a < b) || a < r.TMin() || b > r.TMax()) return false;
  Rep<D> w = r;
  const int p = w.order, deg = p - 1;
  auto count = [&](double v) {
    int c = 0;
    for (double k : w.knots) c += (k == v);
    return c;
  };
  double ta = a, tb = b;
  while (count(ta) < deg)
    if (!InsertKnotOnce(w, ta)) return false;
  while (count(tb) < deg)
    if (!InsertKnotOnce(w, tb)) return false;
  int kc = w.K();
  int ia = int(std::upper_bound(w.knots.begin(), w.knots.end(), ta) - w.knots.begin()) - 1;
  int d0 = ia - deg;
  int ib = int(std::lower_bound(w.knots.begin(), w.knots.end(), tb) - w.knots.begin());
  if (d0 < 0 || ib - 1 < d0 || ib + deg > kc) return false;
  Rep<D> o;
  o.order = p;
  o.cp.assign(w.cp.begin() + d0, w.cp.begin() + ib);
  o.knots.assign(w.knots.begin() + d0, w.knots.begin() + ib + deg);
  o.knots.push_back(tb);
  o.knots[0] = ta;
  for (int i = 0; i < p; ++i) o.knots[i] = ta;
  for (int i = o.K() - p; i < o.K(); ++i) o.knots[i] = tb;
  if (!o.Valid()) return false;
  r = std::move(o);
  return true;
}

// Periodic to open: the same curve over [tMin, tMax] in clamped form (closed in shape).
template <int D>
bool PeriodicToClamped(Rep<D>& r) {
  if (!r.periodic || !r.Valid()) return false;
  Rep<D> w;
  w.order = r.order;
  int n = r.N(), deg = r.Deg();
  w.cp.resize(n + deg);
  for (int i = 0; i < n + deg; ++i) w.cp[i] = r.cp[i % n];
  w.knots = r.knots;
  double a = r.TMin(), b = r.TMax();
  if (!ClampOpen(w, a, b)) return false;
  r = std::move(w);
  return true;
}

template <int D>
int RemoveKnotPeriodic(Rep<D>& r, double u, int num, double relTol, double absTol);

// Open clamped to periodic: needs the first and last control points equal within eps. The seam gets a
// knot of multiplicity p-1 and is then thinned as far as the curve allows (seamTol). False unchanged.
template <int D>
bool ClampedToPeriodic(Rep<D>& r, double eps, double seamRelTol, double seamAbsTol) {
  if (r.periodic || !r.Valid()) return false;
  const int p = r.order, deg = p - 1, n = r.N();
  const std::vector<double>& K = r.knots;
  for (int i = 0; i < deg; ++i)
    if (K[i] != K[deg] || K[K.size() - 1 - i] != K[K.size() - p]) return false;  // not clamped
  const Hom<D>& A = r.cp.front();
  const Hom<D>& B = r.cp.back();
  for (int i = 0; i < D; ++i)
    if (std::fabs(A.c[i] / A.W() - B.c[i] / B.W()) > eps) return false;
  if (std::fabs(A.W() - B.W()) > eps) return false;
  int m = n - 1;
  if (m < 1) return false;
  double T = r.TMax() - r.TMin();
  auto u = [&](int i) { return K[1 + Mod(i - 1, m)] + FloorDiv(i - 1, m) * T; };
  Rep<D> o;
  o.order = p;
  o.periodic = true;
  o.cp.assign(r.cp.begin(), r.cp.begin() + m);
  o.knots.resize(m + 2 * p - 1);
  for (int j = 0; j < int(o.knots.size()); ++j) o.knots[j] = u(j);
  if (!o.Valid()) return false;
  double seam = o.TMin();
  r = std::move(o);
  if (deg > 1) RemoveKnotPeriodic(r, seam, deg - 1, seamRelTol, seamAbsTol);
  return true;
}

// Knot removal on the periodic form: the value u (taken modulo the period) loses up to num copies while
// the curve stays within tolerance; the range start keeps at least one knot. Works on a rotated open
// window of one period, so it refuses (0) on curves too short for the window.
template <int D>
int RemoveKnotPeriodic(Rep<D>& r, double u, int num, double relTol, double absTol) {
  if (!r.periodic || !r.Valid() || num < 1) return 0;
  const int p = r.order, deg = p - 1, n = r.N();
  double tmin = r.TMin(), T = r.Period();
  // the knot's run in the base period
  int idx = -1;
  double tolU = 1e-13 * (1.0 + std::fabs(u) + T);
  for (int i = deg; i < deg + n; ++i)
    if (std::fabs(std::remainder(r.knots[i] - u, T)) <= tolU) {
      idx = i;
      break;
    }
  if (idx < 0) return 0;
  double val = r.knots[idx];
  int a = idx;
  while (PeriodicKnot(r, a - 1) == val) --a;
  int e = a;
  while (PeriodicKnot(r, e + 1) == val) ++e;
  int s = e - a + 1;
  bool isStart = std::fabs(std::remainder(val - tmin, T)) <= tolU;
  if (isStart) num = std::min(num, s - 1);
  if (num < 1 || s > p) return 0;
  // Window: one period of points (plus the p-1 copies) with the run's last copy at index mid, chosen so
  // that every point the removal writes lies clear of the copies at both ends of the window.
  int mid = -1;
  for (; num >= 1; --num) {
    int lo = std::max({2 * deg + num - 1, p + s - 1, 2 * deg + s}), hi = std::min(n - 1 + s - num, n + deg - 1);
    if (lo <= hi) {
      mid = lo;
      break;
    }
  }
  if (mid < 0) return 0;
  int sw = e - mid;
  Rep<D> w;
  w.order = p;
  w.cp.resize(n + deg);
  for (int j = 0; j < n + deg; ++j) w.cp[j] = r.cp[Mod(sw + j, n)];
  w.knots.resize(n + 2 * p - 1);
  for (int j = 0; j < int(w.knots.size()); ++j) w.knots[j] = PeriodicKnot(r, sw + j);
  int got = RemoveKnotOpen(w, mid, num, relTol, absTol);
  if (got < 1) return 0;
  Rep<D> o;
  o.order = p;
  o.periodic = true;
  int m = n - got;
  o.cp.assign(w.cp.begin(), w.cp.begin() + m);
  o.knots = w.knots;
  if (!o.Valid()) return 0;
  if (!StartPeriodicAt(o, tmin, 1e-13 * (1.0 + std::fabs(tmin) + T))) return 0;
  r = std::move(o);
  return got;
}

// Removes every removable interior knot of an open representation (each value up to p times).
template <int D>
void RemoveAllKnotsOpen(Rep<D>& r, double relTol, double absTol) {
  if (!r.Valid() || r.periodic) return;
  int i = r.order;
  int end = r.K() - r.order - 1;
  while (i <= end) {
    double u = r.knots[i];
    end -= RemoveKnotOpen(r, i, r.order, relTol, absTol);
    while (i <= end && r.knots[i] == u) ++i;
  }
}

// Reverses the direction of the curve keeping its range (both forms).
template <int D>
void Reverse(Rep<D>& r) {
  if (r.cp.empty() || r.knots.empty()) return;
  double s = r.knots[r.order - 1] + r.knots[r.K() - r.order];
  std::reverse(r.knots.begin(), r.knots.end());
  for (double& k : r.knots) k = s - k;
  int n = r.N();
  if (!r.periodic) {
    std::reverse(r.cp.begin(), r.cp.end());
  } else {
    std::vector<Hom<D>> q(n);
    for (int j = 0; j < n; ++j) q[j] = r.cp[Mod(r.Deg() - 1 - j, n)];
    r.cp = std::move(q);
  }
}

// Maps the knots linearly onto [t1, t2] (equal knots stay equal). False when t2 - t1 <= minLen.
template <int D>
bool Reparametrize(Rep<D>& r, double t1, double t2, double minLen) {
  if (r.knots.empty() || r.order < 1 || !(t2 - t1 > minLen)) return false;
  double a = r.TMin(), b = r.TMax();
  if (!(b > a)) return false;
  double s = (t2 - t1) / (b - a);
  for (double& k : r.knots) k = t1 + s * (k - a);
  return true;
}

// Interior knots raised to multiplicity p-1 (Bezier segments); full-multiplicity knots whose neighbouring
// points coincide (within eps) are merged down to p-1. Open form only.
template <int D>
bool Decompose(Rep<D>& r, double eps) {
  if (!r.Valid() || r.periodic) return false;
  const int p = r.order, deg = p - 1;
  int b = p;
  while (b <= r.K() - p - 1) {
    int m = KnotMultiplicity(r.knots.data(), r.K(), b);
    double v = r.knots[b];
    if (m > p) return false;
    if (m == p) {
      const Hom<D>& A = r.cp[b - 1];
      const Hom<D>& B = r.cp[b];
      for (int i = 0; i <= D; ++i)
        if (std::fabs(A.c[i] - B.c[i]) > eps) return false;
      r.knots.erase(r.knots.begin() + b);
      r.cp.erase(r.cp.begin() + b);
    } else if (m < deg) {
      double t = v;
      for (int k = m; k < deg; ++k)
        if (!InsertKnotOnce(r, t)) return false;
    }
    // skip the run
    while (b < r.K() && r.knots[b] == v) ++b;
  }
  return true;
}

inline double Binomial(int n, int k) {
  if (k < 0 || k > n) return 0.0;
  double c = 1.0;
  for (int i = 1; i <= k; ++i) c = c * double(n - k + i) / double(i);
  return c;
}

// Raises the order to newOrder keeping the shape (open form): Bezier decomposition, elevation of each
// segment, then removal of the knots the elevation made redundant (within tol). False unchanged.
template <int D>
bool RaiseDegree(Rep<D>& r, int newOrder, double tol) {
  if (!r.Valid() || r.periodic || newOrder <= r.order || newOrder > kMaxOrder) return false;
  Rep<D> w = r;
  const int p = w.order, deg = p - 1, T = newOrder - p, q = newOrder - 1;
  // original interior multiplicities
  std::vector<std::pair<double, int>> interior;
  for (int i = p; i <= w.K() - p - 1;) {
    int m = KnotMultiplicity(w.knots.data(), w.K(), i);
    interior.push_back({w.knots[i], m});
    i += m;
  }
  if (!Decompose(w, tol)) return false;
  // segments: deg points each beyond the first
  int segs = (w.N() - 1) / deg;
  if (segs * deg + 1 != w.N()) return false;
  Rep<D> o;
  o.order = newOrder;
  o.cp.reserve(segs * q + 1);
  std::vector<double> bps;  // breakpoints
  bps.push_back(w.knots[deg]);
  for (int i = p; i < w.K(); ++i)
    if (w.knots[i] != bps.back()) bps.push_back(w.knots[i]);
  if (int(bps.size()) != segs + 1) return false;
  for (int sgi = 0; sgi < segs; ++sgi) {
    const Hom<D>* P = &w.cp[sgi * deg];
    for (int i = (sgi == 0 ? 0 : 1); i <= q; ++i) {
      Hom<D> Q;
      double den = Binomial(q, i);
      for (int j = std::max(0, i - T); j <= std::min(deg, i); ++j)
        Q += (Binomial(deg, j) * Binomial(T, i - j) / den) * P[j];
      o.cp.push_back(Q);
    }
  }
  for (int i = 0; i < newOrder; ++i) o.knots.push_back(bps.front());
  for (int sgi = 1; sgi < segs; ++sgi)
    for (int i = 0; i < q; ++i) o.knots.push_back(bps[sgi]);
  for (int i = 0; i < newOrder; ++i) o.knots.push_back(bps.back());
  if (!o.Valid()) return false;
  // thin the joints back to their old continuity: multiplicity m + T
  for (const auto& km : interior) {
    int target = km.second + T;
    int idx = int(std::lower_bound(o.knots.begin(), o.knots.end(), km.first) - o.knots.begin());
    int have = KnotMultiplicity(o.knots.data(), o.K(), idx);
    if (have > target) RemoveKnotOpen(o, idx, have - target, tol, tol);
  }
  r = std::move(o);
  return true;
}

// Appends other (open form) to r (open form): the lower order is raised first; other's first point is
// taken as r's last; other's parameters continue r's. other's weights are scaled (the same curve) so
// that its first weight is r's last one, which keeps a rational curve's shape across the joint. With
// smooth the joint is thinned within tol.
template <int D>
bool Join(Rep<D>& r, Rep<D> other, bool smooth, double tol) {
  if (!r.Valid() || !other.Valid() || r.periodic || other.periodic) return false;
  if (r.order < other.order) {
    if (!RaiseDegree(r, other.order, tol)) return false;
  } else if (other.order < r.order) {
    if (!RaiseDegree(other, r.order, tol)) return false;
  }
  const int p = r.order;
  double wr = r.cp.back().W(), wo = other.cp.front().W();
  if (wr != 0.0 && wo != 0.0 && wr != wo)
    for (Hom<D>& h : other.cp) h *= wr / wo;
  int joinIdx = r.K() - 1;  // index of the join value's last copy after the append
  r.knots.pop_back();
  double shift = r.knots.back() - other.knots.front();
  for (int i = p; i < other.K(); ++i) r.knots.push_back(other.knots[i] + shift);
  r.cp.insert(r.cp.end(), other.cp.begin() + 1, other.cp.end());
  if (smooth) RemoveKnotOpen(r, joinIdx - 1, p, tol, tol);
  return true;
}

// Parameter values of the interior knots of an open representation with multiplicity >= p-1 (where the
// curve may have a corner), ascending.
template <int D>
std::vector<double> C0Knots(const Rep<D>& r) {
  std::vector<double> out;
  if (!r.Valid() || r.periodic) return out;
  const int p = r.order;
  for (int i = p; i <= r.K() - p - 1;) {
    int m = KnotMultiplicity(r.knots.data(), r.K(), i);
    if (m >= p - 1) out.push_back(r.knots[i]);
    i += m;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Linear systems of the interpolations (right-hand sides are points; nothing is pivoted)

// a[i] y[i-1] + b[i] y[i] + c[i] y[i+1] = r[i] (a[0], c[n-1] unused); r receives y. False on a zero
// pivot or a non-finite result (r then undefined).
template <class P>
bool SolveTridiagonal(const std::vector<double>& a, std::vector<double> b, const std::vector<double>& c,
                      std::vector<P>& r) {
  constexpr int D = PointDim<P>::value;
  int n = int(b.size());
  if (n < 1 || int(a.size()) < n || int(c.size()) < n || int(r.size()) < n) return false;
  for (int i = 1; i < n; ++i) {
    if (!(std::fabs(b[i - 1]) > 1e-300)) return false;
    double m = a[i] / b[i - 1];
    b[i] -= m * c[i - 1];
    for (int d = 0; d < D; ++d) SetCoord(r[i], d, Coord(r[i], d) - m * Coord(r[i - 1], d));
  }
  if (!(std::fabs(b[n - 1]) > 1e-300)) return false;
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
  double v = a[0] / gamma;  // v = (1, 0, ..., 0, a[0]/gamma)
  for (int d = 0; d < D; ++d) {
    double f = (Coord(r[0], d) + v * Coord(r[n - 1], d)) / (1.0 + Coord(u[0], d) + v * Coord(u[n - 1], d));
    for (int i = 0; i < n; ++i) SetCoord(r[i], d, Coord(r[i], d) - f * Coord(u[i], d));
  }
  for (int i = 0; i < n; ++i)
    for (int d = 0; d < D; ++d)
      if (!std::isfinite(Coord(r[i], d))) return false;
  return true;
}

}  // namespace nurbs_alg
