// Free vector in space, and the arithmetic that mixes points and vectors.
#pragma once

#include "vw3curve/base/cart_point3d.h"

#include <cmath>

class MbVector;

// A vector of three doubles; need not be unit. A plain value, no virtual table.
class MbVector3D {
public:
  double x, y, z;

  MbVector3D() : x(0.0), y(0.0), z(0.0) {}
  MbVector3D(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  MbVector3D(const MbVector3D& v) = default;
  // From p1 to p2: p2 - p1.
  MbVector3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2)
      : x(p2.x - p1.x), y(p2.y - p1.y), z(p2.z - p1.z) {}
  // The coordinates of p.
  explicit MbVector3D(const MbCartPoint3D& p) : x(p.x), y(p.y), z(p.z) {}

  MbVector3D& operator=(const MbVector3D& v) = default;
  // The coordinates of p.
  MbVector3D& operator=(const MbCartPoint3D& p) {
    x = p.x;
    y = p.y;
    z = p.z;
    return *this;
  }

  void Init(double xx, double yy, double zz) {
    x = xx;
    y = yy;
    z = zz;
  }
  void Init(const MbVector3D& v) { *this = v; }
  // p2 - p1 (from the first point to the second).
  void Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2) {
    x = p2.x - p1.x;
    y = p2.y - p1.y;
    z = p2.z - p1.z;
  }
  void Init(const MbCartPoint3D& p) {
    x = p.x;
    y = p.y;
    z = p.z;
  }
  // v.x * X + v.y * Y of the placement.
  void Init(const MbVector& v, const MbPlacement3D& pl);

  // this := sum of pi * ai over the terms given (point coordinates taken as vectors). Returns *this.
  MbVector3D& Set(const MbCartPoint3D& p1, double a1);
  MbVector3D& Set(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2);
  MbVector3D& Set(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2,
                  const MbCartPoint3D& p3, double a3);
  MbVector3D& Set(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2,
                  const MbCartPoint3D& p3, double a3, const MbCartPoint3D& p4, double a4);
  // this += sum of pi * ai over the terms given. Returns *this.
  MbVector3D& Add(const MbCartPoint3D& p1, double a1);
  MbVector3D& Add(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2);
  MbVector3D& Add(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2,
                  const MbCartPoint3D& p3, double a3);
  MbVector3D& Add(const MbCartPoint3D& p1, double a1, const MbCartPoint3D& p2, double a2,
                  const MbCartPoint3D& p3, double a3, const MbCartPoint3D& p4, double a4);

  // The point (x + p.x, y + p.y, z + p.z), and (x - p.x, ...).
  MbCartPoint3D operator+(const MbCartPoint3D& p) const { return MbCartPoint3D(x + p.x, y + p.y, z + p.z); }
  MbCartPoint3D operator-(const MbCartPoint3D& p) const { return MbCartPoint3D(x - p.x, y - p.y, z - p.z); }

  MbVector3D operator+(const MbVector3D& v) const { return MbVector3D(x + v.x, y + v.y, z + v.z); }
  MbVector3D operator-(const MbVector3D& v) const { return MbVector3D(x - v.x, y - v.y, z - v.z); }
  MbVector3D operator-() const { return MbVector3D(-x, -y, -z); }
  MbVector3D operator*(double s) const { return MbVector3D(x * s, y * s, z * s); }
  MbVector3D operator/(double s) const { return MbVector3D(x / s, y / s, z / s); }
  MbVector3D& operator+=(const MbVector3D& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  MbVector3D& operator-=(const MbVector3D& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  MbVector3D& operator*=(double s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  MbVector3D& operator/=(double s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }

  // Dot product.
  double operator*(const MbVector3D& v) const { return x * v.x + y * v.y + z * v.z; }
  // Cross product: (y*b.z - z*b.y, z*b.x - x*b.z, x*b.y - y*b.x).
  MbVector3D operator|(const MbVector3D& b) const {
    return MbVector3D(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  }
  double Dot(const MbVector3D& v) const { return *this * v; }
  MbVector3D Cross(const MbVector3D& b) const { return *this | b; }
  // Outer product: the unit matrix with its upper 3 x 3 block m[i][j] = this_i * b_j.
  MbMatrix3D operator&(const MbVector3D& b) const;

  // True when every coordinate differs by less than Math3D::epsilon.
  bool operator==(const MbVector3D& v) const;
  bool operator!=(const MbVector3D& v) const { return !(*this == v); }

  double Length() const { return std::sqrt(x * x + y * y + z * z); }
  double Length2() const { return x * x + y * y + z * z; }
  // Divides by the length unless it is exactly 0 (a zero vector stays zero). Returns *this.
  MbVector3D& Normalize() {
    double len = Length();
    if (len != 0.0) {
      double k = 1.0 / len;
      x *= k;
      y *= k;
      z *= k;
    }
    return *this;
  }

  // Row vector times the upper 3 x 3 block of m (no offset).
  void Transform(const MbMatrix3D& m);
  // Right-handed rotation about the axis direction; the axis origin does not matter.
  void Rotate(const MbAxis3D& axis, double angle);
  // Rotation about the world axis Y for k = 1, Z for k = 2, X for k = 0 and any other k.
  void RotateXYZ(int k, double angle);

  // Direction tests with fixed thresholds (not the settable Math3D angles):
  // parallel in either sense: true when either length <= Math3D::lengthRegion, or
  // |a x b| / (|a| |b|) <= pi * 4e-7.
  bool Colinear(const MbVector3D& b) const;
  // Coarse parallel test: degenerate as Colinear; true when |1 - |a.b| / (|a| |b|)| < pi * 1e-5.
  bool RoundColinear(const MbVector3D& b) const;
  // True when either length is exactly 0, or |a.b| / (|a| |b|) <= pi * 4e-7.
  bool Ortogonal(const MbVector3D& b) const;
  // atan2(|a x b|, a.b) in [0, pi]; -2 pi when both are exactly 0 (a zero vector).
  double Angle(const MbVector3D& b) const;

  // Perspective derivatives (view along -z, distance d, P the unprojected point). This vector
  // holds a derivative of P on entry and that derivative of the projected point (d x/w, d y/w, w),
  // w = -P.z, on exit. Each does nothing when |P.z| < 1e-10.
  void PspDerivative(double d, const MbCartPoint3D& P);
  void PspDerivative2(double d, const MbCartPoint3D& P, const MbVector3D& D1);
  void PspDerivative2Mix(double d, const MbCartPoint3D& P, const MbVector3D& Du, const MbVector3D& Dv);
  void PspDerivative3(double d, const MbCartPoint3D& P, const MbVector3D& D1, const MbVector3D& D2);
  void PspDerivative3Mix(double d, const MbCartPoint3D& P, const MbVector3D& Du, const MbVector3D& Dv,
                         const MbVector3D& Duv, const MbVector3D& Duu);
  // This vector is a surface normal N at P: when |P.z| >= 1e-10, N.z := -d (N.P) / P.z^2, then
  // normalised; otherwise unchanged.
  void PspNormal(double d, const MbCartPoint3D& P);
  // This vector is dN, the derivative of the normal N along a parameter (dP that of P): it
  // becomes the derivative of the normalised PspNormal image of N. Nothing when |P.z| < 1e-10.
  void PspNormalDerivative(double d, const MbCartPoint3D& P, const MbVector3D& N, const MbVector3D& dP);
};

inline MbVector3D operator*(double s, const MbVector3D& v) { return MbVector3D(v.x * s, v.y * s, v.z * s); }

// Vector record: x, y, z as doubles (no version gate).
reader& operator>>(reader& in, MbVector3D& v);
writer& operator<<(writer& out, const MbVector3D& v);

// Point and vector arithmetic used throughout the kernel.
inline MbCartPoint3D operator+(const MbCartPoint3D& p, const MbVector3D& v) {
  return MbCartPoint3D(p.x + v.x, p.y + v.y, p.z + v.z);
}
inline MbCartPoint3D operator-(const MbCartPoint3D& p, const MbVector3D& v) {
  return MbCartPoint3D(p.x - v.x, p.y - v.y, p.z - v.z);
}
// The vector from q to p.
inline MbVector3D operator-(const MbCartPoint3D& p, const MbCartPoint3D& q) {
  return MbVector3D(p.x - q.x, p.y - q.y, p.z - q.z);
}
inline MbCartPoint3D& operator+=(MbCartPoint3D& p, const MbVector3D& v) {
  p.x += v.x;
  p.y += v.y;
  p.z += v.z;
  return p;
}
inline MbCartPoint3D& operator-=(MbCartPoint3D& p, const MbVector3D& v) {
  p.x -= v.x;
  p.y -= v.y;
  p.z -= v.z;
  return p;
}
// Affine combinations of points (weights summing to 1 are the caller's business).
inline MbCartPoint3D operator+(const MbCartPoint3D& p, const MbCartPoint3D& q) {
  return MbCartPoint3D(p.x + q.x, p.y + q.y, p.z + q.z);
}
inline MbCartPoint3D operator*(const MbCartPoint3D& p, double s) {
  return MbCartPoint3D(p.x * s, p.y * s, p.z * s);
}
inline MbCartPoint3D operator*(double s, const MbCartPoint3D& p) {
  return MbCartPoint3D(p.x * s, p.y * s, p.z * s);
}
inline MbCartPoint3D operator/(const MbCartPoint3D& p, double s) {
  return MbCartPoint3D(p.x / s, p.y / s, p.z / s);
}
