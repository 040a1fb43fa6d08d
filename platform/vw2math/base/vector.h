#pragma once
// MbVector: a free vector of the plane (x, y). Plain value, trivially copyable.
// Also defines the MbCartPoint members that take vectors.

#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"

class MbDirection;
class MbMatrix;
class reader;
class writer;

class MbVector {
public:
  double x;
  double y;

  MbVector() : x(0.0), y(0.0) {}
  MbVector(double xx, double yy) : x(xx), y(yy) {}
  // The vector from p1 to p2.
  MbVector(const MbCartPoint& p1, const MbCartPoint& p2) : x(p2.x - p1.x), y(p2.y - p1.y) {}
  explicit MbVector(const MbCartPoint& p) : x(p.x), y(p.y) {}
  MbVector(const MbDirection& d); // NOLINT: a direction is a unit vector

  void Init(double xx, double yy) {
    x = xx;
    y = yy;
  }
  void Init(const MbCartPoint& p1, const MbCartPoint& p2) {
    x = p2.x - p1.x;
    y = p2.y - p1.y;
  }

  MbVector operator+(const MbVector& v) const { return MbVector(x + v.x, y + v.y); }
  MbVector operator-(const MbVector& v) const { return MbVector(x - v.x, y - v.y); }
  MbVector operator-() const { return MbVector(-x, -y); }
  MbVector operator*(double k) const { return MbVector(x * k, y * k); }
  MbVector operator/(double k) const { return MbVector(x / k, y / k); }
  MbVector& operator+=(const MbVector& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  MbVector& operator-=(const MbVector& v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }
  MbVector& operator*=(double k) {
    x *= k;
    y *= k;
    return *this;
  }
  MbVector& operator/=(double k) {
    x /= k;
    y /= k;
    return *this;
  }
  // Scalar (dot) product.
  double operator*(const MbVector& v) const { return x * v.x + y * v.y; }
  double Dot(const MbVector& v) const { return x * v.x + y * v.y; }
  // z component of the cross product this × v (positive when v lies to the left).
  double Cross(const MbVector& v) const { return x * v.y - y * v.x; }

  // Equal when both components differ by less than Math::LengthEps.
  bool operator==(const MbVector& v) const { return IsSame(v, Math::LengthEps); }
  bool operator!=(const MbVector& v) const { return !IsSame(v, Math::LengthEps); }
  bool IsSame(const MbVector& v, double eps) const {
    return std::fabs(x - v.x) < eps && std::fabs(y - v.y) < eps;
  }

  double Length() const { return std::hypot(x, y); }
  double Length2() const { return x * x + y * y; }
  // Both components at most eps in size.
  bool IsZero(double eps = Math::LengthEps) const { return std::fabs(x) <= eps && std::fabs(y) <= eps; }
  // Makes the vector unit; a vector shorter than Math::LengthEps stays as it is (false).
  bool Normalize() {
    double l = Length();
    if (!(l >= Math::LengthEps)) return false;
    x /= l;
    y /= l;
    return true;
  }
  MbVector Normalized() const {
    MbVector v(*this);
    v.Normalize();
    return v;
  }
  // The vector turned by +90° (to the left).
  MbVector Perpendicular() const { return MbVector(-y, x); }
  void Invert() {
    x = -x;
    y = -y;
  }

  // Parallel (either sense) within the angle tolerance; false when either is zero.
  bool Colinear(const MbVector& v, double angleEps = Math::AngleEps) const;
  // Orthogonal within the angle tolerance; false when either is zero.
  bool Orthogonal(const MbVector& v, double angleEps = Math::AngleEps) const;
  // Angle from this vector to v, in (−π, π]; 0 when either is zero.
  double Angle(const MbVector& v) const { return std::atan2(Cross(v), Dot(v)); }

  // Row-vector transform (x, y, 0)·m: the shift row is ignored.
  void Transform(const MbMatrix& m);
  // Rotation by angle (counter-clockwise for a positive angle).
  void Rotate(double angle);
  void Scale(double sx, double sy) {
    x *= sx;
    y *= sy;
  }
};

inline MbVector operator*(double k, const MbVector& v) { return MbVector(v.x * k, v.y * k); }

// Vector record of the object stream: x then y as doubles.
reader& operator>>(reader& in, MbVector& v);
writer& operator<<(writer& out, const MbVector& v);

inline void MbCartPoint::Set(const MbCartPoint& p, const MbVector& v, double t) {
  x = p.x + v.x * t;
  y = p.y + v.y * t;
}
inline MbCartPoint MbCartPoint::operator+(const MbVector& v) const { return MbCartPoint(x + v.x, y + v.y); }
inline MbCartPoint MbCartPoint::operator-(const MbVector& v) const { return MbCartPoint(x - v.x, y - v.y); }
inline MbVector MbCartPoint::operator-(const MbCartPoint& p) const { return MbVector(x - p.x, y - p.y); }
inline MbCartPoint& MbCartPoint::operator+=(const MbVector& v) {
  x += v.x;
  y += v.y;
  return *this;
}
inline MbCartPoint& MbCartPoint::operator-=(const MbVector& v) {
  x -= v.x;
  y -= v.y;
  return *this;
}
inline void MbCartPoint::Move(const MbVector& v) {
  x += v.x;
  y += v.y;
}
