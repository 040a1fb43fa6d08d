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

// The symmetric band system of n rows and half bandwidth k (row i holds columns i-k .. i+k), given as
// its lower part low[i * (k + 1) + (i - j)] = A[i][j] for j = i-k .. i, factorised as L D L^T in
// place. A pivot not above minPivot (2^-52 by default) zeroes its column and the unknown it governs,
// and the factorisation goes on; rhs (n points) receives the solution. False for counts that do not
// fit or a non-finite result.
template <class P>
bool SolveSymmetricBand(int n, int k, std::vector<double>& low, std::vector<P>& rhs,
                        double minPivot = 2.220446049250313e-16) {
  constexpr int D = PointDim<P>::value;
  if (n < 1 || k < 0 || int(low.size()) < n * (k + 1) || int(rhs.size()) < n) return false;
  auto L = [&](int i, int j) -> double& { return low[size_t(i) * size_t(k + 1) + size_t(i - j)]; };
  std::vector<double> d(size_t(n), 0.0);
  for (int j = 0; j < n; ++j) {
    double dj = L(j, j);
    for (int m = std::max(0, j - k); m < j; ++m) dj -= L(j, m) * L(j, m) * d[size_t(m)];
    if (!(dj > minPivot)) {
      d[size_t(j)] = 0.0;
      for (int i = j + 1; i <= std::min(n - 1, j + k); ++i) L(i, j) = 0.0;
      continue;
    }
    d[size_t(j)] = dj;
    for (int i = j + 1; i <= std::min(n - 1, j + k); ++i) {
      double s = L(i, j);
      for (int m = std::max(0, i - k); m < j; ++m) s -= L(i, m) * L(j, m) * d[size_t(m)];
      L(i, j) = s / dj;
    }
  }
  for (int i = 0; i < n; ++i)
    for (int m = std::max(0, i - k); m < i; ++m)
      for (int c = 0; c < D; ++c)
        SetCoord(rhs[size_t(i)], c, Coord(rhs[size_t(i)], c) - L(i, m) * Coord(rhs[size_t(m)], c));
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < D; ++c)
      SetCoord(rhs[size_t(i)], c, d[size_t(i)] > 0.0 ? Coord(rhs[size_t(i)], c) / d[size_t(i)] : 0.0);
  for (int i = n - 1; i >= 0; --i)
    for (int m = i + 1; m <= std::min(n - 1, i + k); ++m)
      for (int c = 0; c < D; ++c)
        SetCoord(rhs[size_t(i)], c, Coord(rhs[size_t(i)], c) - L(m, i) * Coord(rhs[size_t(m)], c));
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < D; ++c)
      if (!std::isfinite(Coord(rhs[size_t(i)], c))) return false;
  return true;
}

// A cyclic band matrix of n rows and half bandwidth k: entries only where the cyclic distance of
// row and column is at most k, stored as the band, a right border of the last k columns and the last
// k rows in full, so that Gaussian elimination without pivoting fills nothing outside it: memory and
// time linear in n. With n <= 2k every row is held in full.
class CyclicBandMatrix {
public:
  CyclicBandMatrix(int n, int k)
      : n_(n), k_(k), b_(n > 2 * k ? n - k : 0), band_(size_t(n) * size_t(2 * k + 1), 0.0),
        right_(size_t(n) * size_t(k), 0.0), bottom_(size_t(n - b_) * size_t(n), 0.0) {}
  int Size() const { return n_; }
  int HalfBand() const { return k_; }
  // The entry (i, j); any pair may be read (zero outside the pattern), only pattern entries written.
  double Get(int i, int j) const {
    const double* p = const_cast<CyclicBandMatrix*>(this)->Slot(i, j);
    return p != nullptr ? *p : 0.0;
  }
  // Adds v to the entry (i, j) (indices taken modulo n); false outside the pattern.
  bool Add(int i, int j, double v) {
    double* p = Slot(Wrap(i), Wrap(j));
    if (p == nullptr) return false;
    *p += v;
    return true;
  }
  // The storage of entry (i, j) of the pattern (null outside it).
  double* Slot(int i, int j) {
    if (i < 0 || j < 0 || i >= n_ || j >= n_) return nullptr;
    if (i >= b_) return &bottom_[size_t(i - b_) * size_t(n_) + size_t(j)];
    if (j - i >= -k_ && j - i <= k_) return &band_[size_t(i) * size_t(2 * k_ + 1) + size_t(j - i + k_)];
    if (j >= b_) return &right_[size_t(i) * size_t(k_) + size_t(j - b_)];
    return nullptr;
  }
  int Border() const { return b_; }

private:
  int Wrap(int i) const { return ((i % n_) + n_) % n_; }
  int n_, k_, b_;
  std::vector<double> band_, right_, bottom_;
};

// Gaussian elimination without pivoting and back substitution on a cyclic band matrix (destroyed).
// A pivot of magnitude not above tiny leaves its column uneliminated; in the back substitution its
// unknown becomes 0 when the remaining value is below tiny too, and otherwise the substitution stops.
// Unknowns not solved are 0. x receives the n solutions (three or two coordinates). False when the
// substitution stopped or a result is not finite.
template <class P>
bool SolveCyclicBand(CyclicBandMatrix& a, const std::vector<P>& rhs, std::vector<P>& x,
                     double tiny = 1.1920928955078125e-07) {
  constexpr int D = PointDim<P>::value;
  const int n = a.Size(), k = a.HalfBand(), b = a.Border();
  if (n < 1 || int(rhs.size()) < n) return false;
  std::vector<P> r(rhs.begin(), rhs.begin() + n);
  // columns a row holds: its band, and the right border
  auto rowEnd = [&](int c) { return std::min(n - 1, c + k); };
  for (int c = 0; c < n; ++c) {
    const double piv = a.Get(c, c);
    if (!(std::fabs(piv) > tiny)) continue;
    const int last = rowEnd(c);
    auto eliminate = [&](int i) {
      double* ic = a.Slot(i, c);
      if (ic == nullptr || *ic == 0.0) return;
      const double f = *ic / piv;
      *ic = 0.0;
      for (int j = c + 1; j <= last; ++j)
        if (double* ij = a.Slot(i, j)) *ij -= f * a.Get(c, j);
      for (int j = std::max(last + 1, b); j < n; ++j)
        if (double* ij = a.Slot(i, j)) *ij -= f * a.Get(c, j);
      for (int d = 0; d < D; ++d)
        SetCoord(r[size_t(i)], d, Coord(r[size_t(i)], d) - f * Coord(r[size_t(c)], d));
    };
    for (int i = c + 1; i <= std::min(n - 1, c + k); ++i) eliminate(i);
    for (int i = std::max(c + k + 1, b); i < n; ++i) eliminate(i);
  }
  x.assign(size_t(n), P{});
  for (int d = 0; d < D; ++d)
    for (int i = 0; i < n; ++i) SetCoord(x[size_t(i)], d, 0.0);
  for (int i = n - 1; i >= 0; --i) {
    double s[D];
    for (int d = 0; d < D; ++d) s[d] = Coord(r[size_t(i)], d);
    const int last = rowEnd(i);
    auto sub = [&](int j) {
      const double aij = a.Get(i, j);
      if (aij != 0.0)
        for (int d = 0; d < D; ++d) s[d] -= aij * Coord(x[size_t(j)], d);
    };
    for (int j = i + 1; j <= last; ++j) sub(j);
    for (int j = std::max(last + 1, b); j < n; ++j) sub(j);
    const double piv = a.Get(i, i);
    if (!(std::fabs(piv) > tiny)) {
      for (int d = 0; d < D; ++d)
        if (!(std::fabs(s[d]) < tiny)) return false;
      continue; // the unknown stays 0
    }
    for (int d = 0; d < D; ++d) SetCoord(x[size_t(i)], d, s[d] / piv);
  }
  for (int i = 0; i < n; ++i)
    for (int d = 0; d < D; ++d)
      if (!std::isfinite(Coord(x[size_t(i)], d))) return false;
  return true;
}

} // namespace nurbs_alg
