/*
 * Solves small dense linear systems in place: elimination with row exchanges brings the matrix to
 * upper triangular form, then back substitution turns the right-hand side into the solution.
 * Sizing the matrix zeroes it, so the coefficients are filled in afterwards.
 */
#include "platform/vw2math/base/matrix_nn.h"

#include <cmath>
#include <utility>

void MatrixNN::SetSize(size_t n) {
  n_ = n;
  el_.assign(n * n, 0.0);
}

void MatrixNN::SetZero() {
  for (double& v : el_) v = 0.0;
}

int GaussEquation(MatrixNN& m, double* rhs, double eps) {
  size_t n = m.GetSize();
  if (n == 0 || rhs == nullptr) return 0;
  double bound = std::fabs(eps);
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    double best = std::fabs(m(k, k));
    for (size_t i = k + 1; i < n; ++i) {
      double v = std::fabs(m(i, k));
      if (v > best) {
        best = v;
        p = i;
      }
    }
    // Written so that a NaN pivot counts as singular too.
    if (!(best > bound) || !std::isfinite(best)) return 0;
    if (p != k) {
      // Columns left of k are finished and not read again, so the exchange starts at k.
      for (size_t j = k; j < n; ++j) std::swap(m(k, j), m(p, j));
      std::swap(rhs[k], rhs[p]);
    }
    double pivot = m(k, k);
    for (size_t i = k + 1; i < n; ++i) {
      double f = m(i, k) / pivot;
      if (f == 0.0) continue;
      m(i, k) = 0.0;
      for (size_t j = k + 1; j < n; ++j) m(i, j) -= f * m(k, j);
      rhs[i] -= f * rhs[k];
    }
  }
  for (size_t k = n; k-- > 0;) {
    double s = rhs[k];
    // The unknowns after k are already solved in rhs, hence the descending loop.
    for (size_t j = k + 1; j < n; ++j) s -= m(k, j) * rhs[j];
    rhs[k] = s / m(k, k);
    if (!std::isfinite(rhs[k])) return 0;
  }
  return 1;
}
