#pragma once
// MbMatrix: 3×3 matrix of the plane acting on row vectors (x, y, 1)·M. Rows 0 and 1 are the
// images of the unit axes, row 2 the shift; the third column stays (0, 0, 1) in the affine
// matrices made here. A·B applies A first, then B.

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/base/vector.h"

class MbMatrix {
public:
  double el[3][3];

  MbMatrix() { Init(); }
  // Identity.
  void Init();
  // Element of row i, column j (no range check: i, j in 0..2).
  double El(int i, int j) const { return el[i][j]; }
  double& El(int i, int j) { return el[i][j]; }
  double operator()(int i, int j) const { return el[i][j]; }
  double& operator()(int i, int j) { return el[i][j]; }
  void SetEl(int i, int j, double v) { el[i][j] = v; }

  // The matrix from a frame to the plane: rows ax, ay and the origin (local → global).
  void Set(const MbCartPoint& origin, const MbVector& ax, const MbVector& ay);
  void Set(const MbCartPoint& origin, const MbDirection& ax, const MbDirection& ay);
  // Writes the inverse into m and returns true; a singular matrix (determinant of the
  // linear part below 1e-300 in size) gives m = identity and false.
  bool Div(MbMatrix& m) const;
  // Inverts in place; a singular matrix becomes the identity (false).
  bool Invert();
  // Becomes the mirror in the line through p along dir (previous content discarded);
  // a zero dir gives the identity.
  void Symmetry(const MbCartPoint& p, const MbVector& dir);
  void Symmetry(const MbCartPoint& p, const MbDirection& dir) { Symmetry(p, dir.Vector()); }
  // The linear part reverses orientation (determinant < 0).
  bool IsLeft() const { return Determinant() < 0.0; }
  double Determinant() const { return el[0][0] * el[1][1] - el[0][1] * el[1][0]; }
  // Identity within eps.
  bool IsSingle(double eps = Math::FineEps) const;
  bool IsSame(const MbMatrix& m, double eps) const;

  // Composition with a further shift, rotation or scaling (applied after this matrix).
  void Move(double dx, double dy) {
    el[2][0] += dx;
    el[2][1] += dy;
  }
  void Move(const MbVector& v) { Move(v.x, v.y); }
  void Rotate(double angle);
  void Rotate(const MbCartPoint& centre, double angle);
  void Scale(double sx, double sy);

  MbMatrix operator*(const MbMatrix& m) const; // this first, then m
  MbMatrix& operator*=(const MbMatrix& m) {
    *this = *this * m;
    return *this;
  }

  MbCartPoint Apply(const MbCartPoint& p) const {
    return MbCartPoint(p.x * el[0][0] + p.y * el[1][0] + el[2][0],
                       p.x * el[0][1] + p.y * el[1][1] + el[2][1]);
  }
  MbVector Apply(const MbVector& v) const {
    return MbVector(v.x * el[0][0] + v.y * el[1][0], v.x * el[0][1] + v.y * el[1][1]);
  }
};
