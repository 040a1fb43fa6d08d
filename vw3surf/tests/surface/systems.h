#pragma once
// Equation systems with closed-form solutions for the tests of the Newton solvers. Each states its
// Jacobian the usual way round, jac[j][i] = derivative of equation j by unknown i; the solvers hold
// the transpose (df[i][j], one row per unknown), and ToSolverRows is the one place that turns it.
// Every Jacobian here is far from symmetric, so a solver that reads df the wrong way round takes
// other steps and lands elsewhere.

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>

namespace surface_test {

using Vec4 = std::array<double, 4>;
using Eval = std::function<void(const double* x, double* f, double (&jac)[4][4])>;

struct System {
  std::string name;
  int n;
  Eval eval;
};

// df[i][j] := jac[j][i] for i, j < n.
inline void ToSolverRows(const double (&jac)[4][4], int n, double (&df)[4][4]) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) df[i][j] = jac[j][i];
}

// f = A (x - root): one Newton step from anywhere lands on root.
inline System Linear(const std::string& name, int n, const double (&a)[4][4], const Vec4& root) {
  std::array<std::array<double, 4>, 4> m{};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) m[j][i] = a[j][i];
  return {name, n, [n, m, root](const double* x, double* f, double(&jac)[4][4]) {
            for (int j = 0; j < n; ++j) {
              f[j] = 0.0;
              for (int i = 0; i < n; ++i) {
                f[j] += m[j][i] * (x[i] - root[i]);
                jac[j][i] = m[j][i];
              }
            }
          }};
}

// A random n x n matrix with entries in [-1, 1] and a dominant, unequal diagonal: regular and far
// from symmetric.
inline void RandomMatrix(std::mt19937& rng, int n, double (&a)[4][4]) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) a[j][i] = i < n && j < n ? u(rng) : 0.0;
  for (int j = 0; j < n; ++j) a[j][j] += (a[j][j] < 0.0 ? -1.0 : 1.0) * (n + 1.0 + j);
}

// Sphere |X| = 3, plane z = 1 and cylinder (x - 1)^2 + y^2 = 4 about the z axis through (1, 0):
// the crossing points are (2.5, +-sqrt(1.75), 1).
constexpr double kSphereRadius = 3.0, kPlaneHeight = 1.0, kCylinderShift = 1.0, kCylinderRadius = 2.0;
inline System SpherePlaneCylinder() {
  return {"sphere, plane and cylinder", 3, [](const double* x, double* f, double(&jac)[4][4]) {
            f[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] - kSphereRadius * kSphereRadius;
            f[1] = x[2] - kPlaneHeight;
            f[2] = (x[0] - kCylinderShift) * (x[0] - kCylinderShift) + x[1] * x[1] -
                   kCylinderRadius * kCylinderRadius;
            jac[0][0] = 2 * x[0], jac[0][1] = 2 * x[1], jac[0][2] = 2 * x[2];
            jac[1][0] = 0.0, jac[1][1] = 0.0, jac[1][2] = 1.0;
            jac[2][0] = 2 * (x[0] - kCylinderShift), jac[2][1] = 2 * x[1], jac[2][2] = 0.0;
          }};
}
inline Vec4 SpherePlaneCylinderRoot(double sign) {
  const double r2 = kSphereRadius * kSphereRadius - kPlaneHeight * kPlaneHeight;
  const double x =
      (r2 + kCylinderShift * kCylinderShift - kCylinderRadius * kCylinderRadius) / (2 * kCylinderShift);
  return {x, sign * std::sqrt(r2 - x * x), kPlaneHeight, 0.0};
}

// Circle x^2 + y^2 = 25 and line y = 2x - 5: the crossings are (0, -5) and (4, 3).
inline System CircleLine() {
  return {"circle and line", 2, [](const double* x, double* f, double(&jac)[4][4]) {
            f[0] = x[0] * x[0] + x[1] * x[1] - 25.0;
            f[1] = x[1] - 2.0 * x[0] + 5.0;
            jac[0][0] = 2 * x[0], jac[0][1] = 2 * x[1];
            jac[1][0] = -2.0, jac[1][1] = 1.0;
          }};
}

// Two circles, A about the origin with radius 5 and B about (10, 0) with radius 3, and the two
// lines of a common tangent: unknowns (P, Q) with P on A, Q on B, and the line PQ perpendicular to
// both radii. With the unit normal n of the tangent, P = 5 n; an outer tangent has n = (0.2, +-s)
// and Q = B + 3 n, an inner one n = (0.8, +-s) and Q = B - 3 n.
constexpr double kRadiusA = 5.0, kRadiusB = 3.0, kCentreB = 10.0;
inline System CommonTangent() {
  return {"common tangent of two circles", 4, [](const double* x, double* f, double(&jac)[4][4]) {
            const double px = x[0], py = x[1], qx = x[2], qy = x[3];
            const double bx = qx - kCentreB, by = qy; // Q - B
            const double ex = qx - px, ey = qy - py;  // Q - P
            f[0] = px * px + py * py - kRadiusA * kRadiusA;
            f[1] = bx * bx + by * by - kRadiusB * kRadiusB;
            f[2] = ex * px + ey * py;
            f[3] = ex * bx + ey * by;
            jac[0][0] = 2 * px, jac[0][1] = 2 * py, jac[0][2] = 0.0, jac[0][3] = 0.0;
            jac[1][0] = 0.0, jac[1][1] = 0.0, jac[1][2] = 2 * bx, jac[1][3] = 2 * by;
            jac[2][0] = qx - 2 * px, jac[2][1] = qy - 2 * py, jac[2][2] = px, jac[2][3] = py;
            jac[3][0] = -bx, jac[3][1] = -by, jac[3][2] = bx + ex, jac[3][3] = by + ey;
          }};
}
inline Vec4 CommonTangentRoot(bool outer, double sign) {
  const double c = (outer ? kRadiusA - kRadiusB : kRadiusA + kRadiusB) / kCentreB;
  const double s = sign * std::sqrt(1.0 - c * c);
  const double q = outer ? kRadiusB : -kRadiusB;
  return {kRadiusA * c, kRadiusA * s, kCentreB + q * c, q * s};
}

// The solution of jac^T y = f when transposed is true, of jac y = f otherwise (Gaussian
// elimination with partial pivoting): what a Newton step is, and what it would be if a solver read
// df the wrong way round.
inline Vec4 Solve(const double (&jac)[4][4], const double* f, int n, bool transposed) {
  double a[4][5];
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) a[r][c] = transposed ? jac[c][r] : jac[r][c];
    a[r][n] = f[r];
  }
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(a[r][k]) > std::fabs(a[p][k])) p = r;
    for (int c = 0; c <= n; ++c) std::swap(a[k][c], a[p][c]);
    for (int r = k + 1; r < n; ++r) {
      const double m = a[r][k] / a[k][k];
      for (int c = k; c <= n; ++c) a[r][c] -= m * a[k][c];
    }
  }
  Vec4 y{};
  for (int k = n - 1; k >= 0; --k) {
    double s = a[k][n];
    for (int c = k + 1; c < n; ++c) s -= a[k][c] * y[c];
    y[k] = s / a[k][k];
  }
  return y;
}

} // namespace surface_test
