#pragma once
// A NURBS curve under modification and the edits on it. The curve classes fill a Rep<D> (order, form,
// homogeneous control points, knots) from their own arrays, run an edit and read the result back:
// knot insertion and removal, clamping, the change between the open and the periodic forms,
// reversal, reparametrisation, Bezier decomposition, degree raising, joining and the C0 knots.
// Knot forms as in knot_vector.h. No function throws; invalid input gives a false or zero result and
// leaves the representation unchanged, and order 0 or empty input is never indexed.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/homogeneous.h"
#include "core/nurbs/knot_vector.h"

namespace nurbs_alg {

// Relative tolerance (of 1 + |value| + period) within which a parameter is taken for a knot of the
// periodic form: a few ulps above the rounding of the period arithmetic, far below any real span.
constexpr double kPeriodicKnotRel = 1e-13;
// Smallest weight the removal accepts for a recomputed homogeneous point: a removal that leaves a
// weight this close to zero would move the curve far even within tolerance.
constexpr double kRemovalMinWeight = 0.01;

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
  if (i >= 0 && i < r.K()) return r.knots[i]; // stored copies are exact
  int n = r.N(), deg = r.Deg();
  int q = FloorDiv(i - deg, n);
  return r.knots[deg + (i - deg - q * n)] + q * r.Period();
}

// Rebuilds the first and last p-1 knots of a periodic vector of order p (n + 2p - 1 knots) from its
// range knots.
inline void RenewPeriodicCopies(std::vector<double>& knots, int p) {
  const int deg = p - 1, n = int(knots.size()) - 2 * p + 1;
  double a = knots[deg], b = knots[n + deg], T = b - a;
  // values equal to an end of the range copy that end exactly, so runs across the seam stay runs
  for (int j = 1; j <= deg; ++j) {
    double lo = knots[n + deg - j], hi = knots[deg + j];
    knots[deg - j] = (lo == b) ? a : lo - T;
    knots[n + deg + j] = (hi == a) ? b : hi + T;
  }
}

template <int D>
void RenewPeriodicCopies(Rep<D>& r) {
  RenewPeriodicCopies(r.knots, r.order);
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

// Moves the knots of a periodic representation by -knot p-1, so that its range starts at 0 (the
// copies of the range ends renewed from it).
template <int D>
void RebasePeriodic(Rep<D>& r) {
  double base = r.knots[r.Deg()];
  for (double& k : r.knots) k -= base;
  RenewPeriodicCopies(r);
}

// Makes control point k (0 < k < n) of a periodic representation the first one: the same curve,
// its range starting at 0 with the same period. False (unchanged) for other k or an open one.
template <int D>
bool CyclicShift(Rep<D>& r, int k) {
  if (!r.periodic || !r.Valid() || k <= 0 || k >= r.N()) return false;
  Rep<D> o = RotatePeriodic(r, k);
  RebasePeriodic(o);
  if (!o.Valid()) return false;
  r = std::move(o);
  return true;
}

template <int D>
int InsertKnots(Rep<D>& r, double& t, int mult, double eps);

// Makes the periodic representation start at the point of parameter t (brought into the range by
// whole periods): t becomes a knot (inserted once unless a knot lies within eps), the curve is
// rotated to start there and its range starts at 0. False (unchanged) for an open representation.
template <int D>
bool CyclicShift(Rep<D>& r, double t, double eps) {
  if (!r.periodic || !r.Valid()) return false;
  Rep<D> o = r;
  InsertKnots(o, t, 1, eps);
  double T = o.Period();
  if (!StartPeriodicAt(o, t, kPeriodicKnotRel * (1.0 + std::fabs(t) + T))) return false;
  RebasePeriodic(o);
  if (!o.Valid()) return false;
  r = std::move(o);
  return true;
}

// One Boehm insertion planned from the knots alone, so that one plan serves every row of points that
// shares the knots (the curve's points, or each row or column of a surface's net):
// k      the span: the new knot goes after index k;
// t      the value inserted (brought into the range);
// alpha  a_i = (t - knot i) / (knot i+deg - knot i) for i = k-deg+1 .. k (index i - (k-deg+1)).
struct InsertionStep {
  int k = -1;
  double t = 0.0;
  double alpha[kMaxOrder] = {};
};

// The plan of inserting t once into the knots of n points of order p (the open form n + p knots, the
// periodic one n + 2p - 1). Open form: t must lie in [tMin, tMax]; periodic: t is brought into the
// range by whole periods (the range end is the seam: the range start). False (step unwritten) for
// knots that do not fit the form, t outside the open range, or t that would get a multiplicity above
// the order.
inline bool PlanInsertion(const double* K, int kc, int p, int n, bool periodic, double t,
                          InsertionStep& step) {
  if (K == nullptr || p < 2 || p > kMaxOrder || n < 1 || kc != (periodic ? n + 2 * p - 1 : n + p))
    return false;
  const int deg = p - 1;
  double tmin = K[deg], tmax = K[kc - p];
  if (!(tmax > tmin)) return false;
  if (periodic) {
    double T = tmax - tmin;
    if (t < tmin || t > tmax) t -= std::floor((t - tmin) / T) * T;
    if (t > tmax) t = tmax;
    if (t >= tmax) t = tmin; // the seam: one point of the period
  } else if (!(t >= tmin && t <= tmax)) {
    return false;
  }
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
  step.k = k;
  step.t = t;
  for (int i = k - deg + 1; i <= k; ++i) {
    double den = K[i + deg] - K[i];
    step.alpha[i - (k - deg + 1)] = (den > 0.0) ? (t - K[i]) / den : 0.0;
  }
  return true;
}

// The point i (0 .. n) of the plan applied to n homogeneous points P(j) (P is given any index and
// takes it cyclically): point i of the n + 1 points of the representation with the new knot. It reads
// at most the points i - 1, i and i + 1 (cyclically).
template <int D, class Points>
Hom<D> InsertedPoint(const InsertionStep& step, int p, int n, bool periodic, const Points& P, int i) {
  const int deg = p - 1, k = step.k;
  auto modified = [&](int j) {
    double a = step.alpha[j - (k - deg + 1)];
    return a * P(j) + (1.0 - a) * P(j - 1);
  };
  if (i >= k - deg + 1 && i <= k) return modified(i);
  if (periodic && i + n + 1 >= k - deg + 1 && i + n + 1 <= k) return modified(i + n + 1);
  if (i <= k - deg) return P(i);
  return P(i - 1);
}

// The plan applied to n homogeneous points in[i * inStride] (used cyclically when periodic): the n + 1
// points of the representation with the new knot, written to out[i * outStride] (out must not overlap
// in).
template <int D>
void ApplyInsertion(const InsertionStep& step, int p, int n, bool periodic, const Hom<D>* in, int inStride,
                    Hom<D>* out, int outStride) {
  auto P = [&](int i) -> const Hom<D>& { return in[size_t(Mod(i, n)) * size_t(inStride)]; };
  for (int i = 0; i <= n; ++i)
    out[size_t(i) * size_t(outStride)] = InsertedPoint<D>(step, p, n, periodic, P, i);
}

// The point index of n homogeneous points P(j) (j in 0 .. n - 1) after the plans plan[0 .. count - 1]
// applied one after another (plan j to the n + j points left by the ones before it), as ApplyInsertion
// would apply them, with the same arithmetic and so the same bits; it reads only the at most
// 2 count + 1 points around index. One rule serves every line of points that shares the plans (each
// row or column of a surface's net).
template <int D>
class PlannedPoint {
public:
  // False (the rule unusable) for a count outside 0 .. kMaxOrder, n below 1 or an index outside
  // 0 .. n + count - 1.
  bool Init(const InsertionStep* plan, int count, int p, int n, bool periodic, int index) {
    plan_ = plan;
    count_ = 0;
    if (plan == nullptr || count < 0 || count > kMaxOrder || n < 1 || index < 0 || index >= n + count)
      return false;
    count_ = count;
    p_ = p;
    n_ = n;
    periodic_ = periodic;
    // The indices needed at each level (level j: the n + j points before plan j), reduced cyclically:
    // point i of a level reads at most i - 1, i and i + 1 of the level below.
    first_.assign(size_t(count) + 2, 0);
    index_.clear();
    std::vector<std::vector<int>> need(size_t(count) + 1);
    need[size_t(count)].push_back(index);
    for (int j = count - 1; j >= 0; --j)
      for (int i : need[size_t(j) + 1])
        for (int d = -1; d <= 1; ++d) {
          const int r = Mod(i + d, n + j);
          if (std::find(need[size_t(j)].begin(), need[size_t(j)].end(), r) == need[size_t(j)].end())
            need[size_t(j)].push_back(r);
        }
    for (int j = 0; j <= count; ++j) {
      first_[size_t(j)] = int(index_.size());
      index_.insert(index_.end(), need[size_t(j)].begin(), need[size_t(j)].end());
    }
    first_[size_t(count) + 1] = int(index_.size());
    point_.assign(index_.size(), Hom<D>());
    return true;
  }

  // The point for the line P (P(j) for j in 0 .. n - 1).
  template <class Points>
  Hom<D> Of(const Points& P) {
    if (point_.empty()) return Hom<D>();
    for (int a = first_[0]; a < first_[1]; ++a) point_[size_t(a)] = P(index_[size_t(a)]);
    for (int j = 0; j < count_; ++j) {
      const int m = n_ + j, from = first_[size_t(j)], to = first_[size_t(j) + 1];
      auto below = [&](int i) -> const Hom<D>& {
        const int r = Mod(i, m);
        int b = from;
        while (b + 1 < to && index_[size_t(b)] != r) ++b;
        return point_[size_t(b)];
      };
      for (int a = to; a < first_[size_t(j) + 2]; ++a)
        point_[size_t(a)] = InsertedPoint<D>(plan_[j], p_, m, periodic_, below, index_[size_t(a)]);
    }
    return point_.back();
  }

private:
  const InsertionStep* plan_ = nullptr;
  int count_ = 0, p_ = 0, n_ = 0;
  bool periodic_ = false;
  std::vector<int> first_, index_;
  std::vector<Hom<D>> point_;
};

// The knots of the plan: t inserted after index k, the periodic copies renewed.
inline void InsertPlannedKnot(const InsertionStep& step, int p, bool periodic, std::vector<double>& knots) {
  knots.insert(knots.begin() + (step.k + 1), step.t);
  if (periodic) RenewPeriodicCopies(knots, p);
}

// Inserts t once (Boehm): the plan of PlanInsertion applied to the representation's points. False
// (unchanged) when the plan is refused or the representation is not valid.
template <int D>
bool InsertKnotOnce(Rep<D>& r, double t) {
  if (!r.Valid()) return false;
  InsertionStep step;
  if (!PlanInsertion(r.knots.data(), r.K(), r.order, r.N(), r.periodic, t, step)) return false;
  const int n = r.N();
  std::vector<Hom<D>> q(n + 1);
  ApplyInsertion<D>(step, r.order, n, r.periodic, r.cp.data(), 1, q.data(), 1);
  r.cp = std::move(q);
  InsertPlannedKnot(step, r.order, r.periodic, r.knots);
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
      if (std::fabs(std::remainder(r.knots[i] - t, T)) <= kPeriodicKnotRel * (1.0 + std::fabs(t) + T)) ++have;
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
    return std::fabs(A.c[D]) > kRemovalMinWeight;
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
    if (K[i] != K[deg] || K[K.size() - 1 - i] != K[K.size() - p]) return false; // not clamped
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
  double tolU = kPeriodicKnotRel * (1.0 + std::fabs(u) + T);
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
    int lo = std::max({2 * deg + num - 1, p + s - 1, 2 * deg + s}),
        hi = std::min(n - 1 + s - num, n + deg - 1);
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
  if (!StartPeriodicAt(o, tmin, kPeriodicKnotRel * (1.0 + std::fabs(tmin) + T))) return 0;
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
    int removed = RemoveKnotOpen(r, i, r.order, relTol, absTol);
    end -= removed;
    int from = i;
    while (i <= end && r.knots[i] == u) ++i;
    // A knot unequal to itself (NaN) would hold the loop where it is.
    if (i == from && removed == 0) ++i;
  }
}

// Knot removal on either form: the value at index idx loses up to num copies within tolerance (on a
// periodic representation the value is taken modulo the period, RemoveKnotPeriodic). The copies
// removed.
template <int D>
int RemoveKnot(Rep<D>& r, int idx, int num, double relTol, double absTol) {
  if (!r.Valid()) return 0;
  if (!r.periodic) return RemoveKnotOpen(r, idx, num, relTol, absTol);
  if (idx < 0 || idx >= r.K()) return 0;
  return RemoveKnotPeriodic(r, r.knots[idx], num, relTol, absTol);
}

// Every removable interior knot removed, on either form (a periodic representation keeps its form:
// each distinct value of the period is tried once, the range start staying a knot).
template <int D>
void RemoveAllKnots(Rep<D>& r, double relTol, double absTol) {
  if (!r.Valid()) return;
  if (!r.periodic) {
    RemoveAllKnotsOpen(r, relTol, absTol);
    return;
  }
  std::vector<double> vals;
  int n = r.N(), deg = r.Deg();
  for (int i = deg; i < deg + n; ++i)
    if (vals.empty() || r.knots[i] != vals.back()) vals.push_back(r.knots[i]);
  for (double v : vals) RemoveKnotPeriodic(r, v, r.order, relTol, absTol);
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

// Maps the knots linearly from the range onto [t1, t2] (MapKnots: runs stay runs, the range ends become
// t1 and t2 exactly). False (unchanged) when t2 - t1 <= minLen or the range is empty.
template <int D>
bool Reparametrize(Rep<D>& r, double t1, double t2, double minLen) {
  if (r.knots.empty() || r.order < 1 || r.K() < 2 * r.order || !(t2 - t1 > minLen)) return false;
  return MapKnots(r.knots.data(), r.K(), r.TMin(), r.TMax(), t1, t2) != 0.0;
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
    // skip the run (at least the knot at b, so that a NaN knot cannot hold the loop)
    do ++b;
    while (b < r.K() && r.knots[b] == v);
  }
  return true;
}

inline double Binomial(int n, int k) {
  if (k < 0 || k > n) return 0.0;
  double c = 1.0;
  for (int i = 1; i <= k; ++i) c = c * double(n - k + i) / double(i);
  return c;
}

// Bezier degree elevation from order p to order newOrder (increase T = newOrder - p, new degree
// q = newOrder - 1): the q + 1 rows of p coefficients, rows[i * p + j] = C(p-1, j) C(T, i-j) / C(q, i),
// zero where i - j lies outside [0, T]; the elevated point i is the sum over j of row i times point
// j. False (rows untouched) unless 1 <= p < newOrder <= kMaxOrder.
inline bool ElevationRows(int p, int newOrder, std::vector<double>& rows) {
  if (p < 1 || newOrder <= p || newOrder > kMaxOrder) return false;
  const int deg = p - 1, T = newOrder - p, q = newOrder - 1;
  rows.assign(size_t(q + 1) * size_t(p), 0.0);
  for (int i = 0; i <= q; ++i) {
    double den = Binomial(q, i);
    for (int j = std::max(0, i - T); j <= std::min(deg, i); ++j)
      rows[size_t(i) * p + j] = Binomial(deg, j) * Binomial(T, i - j) / den;
  }
  return true;
}

// Raises the order to newOrder keeping the shape (open form): the exact elevation, every interior
// knot of multiplicity m at m + T (T = newOrder - order; a full-multiplicity knot whose neighbouring
// points agree within tol counts as m = order - 1, see Decompose). Each new pole is the elevated
// curve's blossom at its knots, the symmetrised blossom of the old curve, so that no tolerance
// decides the knot vector and no recurrence divides by a short span. False unchanged.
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
  // the Bezier form: its checks are the operation's, and its poles are what the blossoms start from
  if (!Decompose(w, tol)) return false;
  Rep<D> o;
  o.order = newOrder;
  o.knots.assign(size_t(newOrder), w.TMin());
  for (const auto& km : interior)
    o.knots.insert(o.knots.end(), size_t(std::min(km.second, deg) + T), km.first);
  o.knots.insert(o.knots.end(), size_t(newOrder), w.TMax());
  const int n = o.K() - newOrder;
  if (n < newOrder) return false;
  o.cp.resize(size_t(n));
  // level[r] holds the sum, over the r-element subsets of the arguments taken so far, of the de
  // Boor points of level r (deg + 1 - r of them): adding argument v adds level r − 1 advanced by v
  // to level r. After all q arguments level deg holds C(q, deg) blossom values.
  std::vector<Hom<D>> level(size_t(p) * size_t(p));
  const double count = Binomial(q, deg);
  for (int i = 0; i < n; ++i) {
    // the longest span among the pole's: every argument lies within the window of knots around it,
    // and the ratios the de Boor steps take stay bounded by the window over that span
    int j = -1;
    double longest = 0.0;
    for (int s = i; s <= i + q && s + 1 < o.K(); ++s)
      if (o.knots[s + 1] - o.knots[s] > longest) longest = o.knots[s + 1] - o.knots[s], j = s;
    if (j < 0) return false;
    const double at = o.knots[j];
    int k = int(std::upper_bound(w.knots.begin(), w.knots.end(), at) - w.knots.begin()) - 1;
    k = std::min(std::max(k, deg), w.N() - 1);
    if (!(w.knots[k + 1] > w.knots[k])) return false;
    for (int l = 0; l <= deg; ++l) level[size_t(l)] = w.cp[size_t(k - deg + l)];
    for (int rr = 1; rr <= deg; ++rr)
      for (int l = 0; l + rr <= deg; ++l) level[size_t(rr) * p + l] = Hom<D>();
    for (int m = 1; m <= q; ++m) {
      const double v = o.knots[size_t(i + m)];
      for (int rr = std::min(m, deg); rr >= 1; --rr) {
        Hom<D>* to = &level[size_t(rr) * p];
        const Hom<D>* from = &level[size_t(rr - 1) * p];
        // point l of level rr stands for knot index k - deg + rr + l
        for (int l = 0; l + rr <= deg; ++l) {
          const int u = k - deg + rr + l;
          const double a =
              (v - w.knots[size_t(u)]) / (w.knots[size_t(u + deg + 1 - rr)] - w.knots[size_t(u)]);
          to[l] += (1.0 - a) * from[l] + a * from[l + 1];
        }
      }
    }
    o.cp[size_t(i)] = (1.0 / count) * level[size_t(deg) * p];
    for (int c = 0; c <= D; ++c)
      if (!std::isfinite(o.cp[size_t(i)].c[c])) return false;
  }
  if (!o.Valid()) return false;
  r = std::move(o);
  return true;
}

// Appends other (open form) to r (open form): the lower order is raised first (within relTol); other's
// first point is taken as r's last; other's parameters continue r's. other's weights are scaled (the
// same curve) so that its first weight is r's last one, which keeps a rational curve's shape across
// the joint. With smooth the joint is thinned within relTol and absTol.
template <int D>
bool Join(Rep<D>& r, Rep<D> other, bool smooth, double relTol, double absTol) {
  if (!r.Valid() || !other.Valid() || r.periodic || other.periodic) return false;
  if (r.order < other.order) {
    if (!RaiseDegree(r, other.order, relTol)) return false;
  } else if (other.order < r.order) {
    if (!RaiseDegree(other, r.order, relTol)) return false;
  }
  const int p = r.order;
  double wr = r.cp.back().W(), wo = other.cp.front().W();
  if (wr != 0.0 && wo != 0.0 && wr != wo)
    for (Hom<D>& h : other.cp) h *= wr / wo;
  int joinIdx = r.K() - 1; // index of the join value's last copy after the append
  r.knots.pop_back();
  double shift = r.knots.back() - other.knots.front();
  for (int i = p; i < other.K(); ++i) r.knots.push_back(other.knots[i] + shift);
  r.cp.insert(r.cp.end(), other.cp.begin() + 1, other.cp.end());
  if (smooth) RemoveKnotOpen(r, joinIdx - 1, p, relTol, absTol);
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

} // namespace nurbs_alg
