#pragma once
// MbCartPoint: a point of the plane (x, y). Plain value, trivially copyable (held in SArray).
// The operations that mix points and vectors are defined in vector.h, which this header
// pulls in at its end, so that including either header gives both types complete.

#include <cmath>

#include "platform/vw2math/base/mb_math.h"

class MbVector;
class MbMatrix;
class reader;
class writer;

class MbCartPoint {
public:
  double x;
  double y;

  MbCartPoint() : x(0.0), y(0.0) {}
  MbCartPoint(double xx, double yy) : x(xx), y(yy) {}

  void Init(double xx, double yy) {
    x = xx;
    y = yy;
  }
  // this = p + v·t.
  inline void Set(const MbCartPoint& p, const MbVector& v, double t);

  // Point moved by a vector; difference of two points is a vector (vector.h).
  inline MbCartPoint operator+(const MbVector& v) const;
  inline MbCartPoint operator-(const MbVector& v) const;
  inline MbVector operator-(const MbCartPoint& p) const;
  inline MbCartPoint& operator+=(const MbVector& v);
  inline MbCartPoint& operator-=(const MbVector& v);
  // Sums and multiples of points, for weighted means (barycentres, Bézier points).
  MbCartPoint operator+(const MbCartPoint& p) const { return MbCartPoint(x + p.x, y + p.y); }
  MbCartPoint& operator+=(const MbCartPoint& p) {
    x += p.x;
    y += p.y;
    return *this;
  }
  MbCartPoint operator*(double k) const { return MbCartPoint(x * k, y * k); }
  MbCartPoint operator/(double k) const { return MbCartPoint(x / k, y / k); }
  MbCartPoint& operator*=(double k) {
    x *= k;
    y *= k;
    return *this;
  }

  // Equal when both coordinates differ by less than Math::LengthEps.
  bool operator==(const MbCartPoint& p) const { return IsSame(p, Math::LengthEps); }
  bool operator!=(const MbCartPoint& p) const { return !IsSame(p, Math::LengthEps); }
  // Both coordinates differ by less than eps.
  bool IsSame(const MbCartPoint& p, double eps) const {
    return std::fabs(x - p.x) < eps && std::fabs(y - p.y) < eps;
  }

  double DistanceToPoint(const MbCartPoint& p) const { return std::hypot(x - p.x, y - p.y); }
  double DistanceToPoint2(const MbCartPoint& p) const { // squared distance
    return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y);
  }
  // Distance to the segment p1–p2 (to p1 when the segment is degenerate).
  double DistanceToLineSeg(const MbCartPoint& p1, const MbCartPoint& p2) const;

  // Row-vector transform (x, y, 1)·m: the point takes the shift row.
  void Transform(const MbMatrix& m);
  void Move(double dx, double dy) {
    x += dx;
    y += dy;
  }
  inline void Move(const MbVector& v);
  // Rotation by angle about centre (counter-clockwise for a positive angle).
  void Rotate(const MbCartPoint& centre, double angle);
  void Scale(double sx, double sy) {
    x *= sx;
    y *= sy;
  }
};

// Point record of the object stream: x then y as doubles.
reader& operator>>(reader& in, MbCartPoint& p);
writer& operator<<(writer& out, const MbCartPoint& p);

#include "platform/vw2math/base/vector.h"
