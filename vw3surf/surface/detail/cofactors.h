#pragma once
// The cofactor arithmetic of the three- and four-unknown Newton steps of MbIntersector and
// MbMathCell. The matrix is the solvers' df, one row per unknown: m[i][j] is the derivative of
// equation j by unknown i, so the step dx solving sum_i m[i][j] dx[i] = f[j] is
// dx[i] = sum_j c(i, j) f[j] / det(m), with c(i, j) the cofactor of row i, column j.

namespace detail {

// Room for the cofactors of a 4 x 4 block; each solver object keeps its own.
constexpr int kCofactorCount = 16;

// c[i * n + j] := the cofactor of row i, column j of the leading n x n block of m, n = 3 or 4.
inline void Cofactors(const double (&m)[4][4], int n, double (&c)[kCofactorCount]) {
  if (n == 3) {
    // Cyclic indices give the signs (-1)^(i + j) of a 3 x 3 block by themselves.
    for (int i = 0; i < 3; ++i) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      for (int j = 0; j < 3; ++j) {
        const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        c[i * 3 + j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
      }
    }
    return;
  }
  for (int i = 0; i < 4; ++i) {
    int r[3], k = 0;
    for (int a = 0; a < 4; ++a)
      if (a != i) r[k++] = a;
    for (int j = 0; j < 4; ++j) {
      int s[3], l = 0;
      for (int b = 0; b < 4; ++b)
        if (b != j) s[l++] = b;
      const double minor = m[r[0]][s[0]] * (m[r[1]][s[1]] * m[r[2]][s[2]] - m[r[1]][s[2]] * m[r[2]][s[1]]) -
                           m[r[0]][s[1]] * (m[r[1]][s[0]] * m[r[2]][s[2]] - m[r[1]][s[2]] * m[r[2]][s[0]]) +
                           m[r[0]][s[2]] * (m[r[1]][s[0]] * m[r[2]][s[1]] - m[r[1]][s[1]] * m[r[2]][s[0]]);
      c[i * 4 + j] = ((i + j) % 2 == 0) ? minor : -minor;
    }
  }
}

// The determinant of the leading n x n block of m, expanded by its first column.
inline double CofactorDeterminant(const double (&m)[4][4], int n, const double (&c)[kCofactorCount]) {
  double d = 0.0;
  for (int i = 0; i < n; ++i) d += m[i][0] * c[i * n];
  return d;
}

// out[i] := sum_j c(i, j) f[j] for i < n: the step before its division by the determinant.
inline void CofactorProduct(const double (&c)[kCofactorCount], int n, const double (&f)[4],
                            double (&out)[4]) {
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += f[j] * c[i * n + j];
    out[i] = s;
  }
}

} // namespace detail
