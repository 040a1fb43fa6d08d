#pragma once
// MbDirection: a unit vector of the plane (ax, ay); (1, 0) by default. Every constructor and
// setter normalises; a zero input (or one that is not finite) stays the zero direction (0, 0),
// which the callers test.

#include <cmath>

#include "platform/vw2math/base/vector.h"

class MbMatrix;

class MbDirection {
public:
  double ax;
  double ay;

  // How far from 1 the length of a direction may be for Normalize to leave it alone: four ulps
  // of 1 (the rounding of a normalisation and of the length taken again).
  static constexpr double kUnitSlack = 4.0 * 2.220446049250313e-16;

  MbDirection() : ax(1.0), ay(0.0) {}
  MbDirection(double x, double y) : ax(x), ay(y) { Normalize(); }
  explicit MbDirection(const MbVector& v) : ax(v.x), ay(v.y) { Normalize(); }
  // The direction of angle a from the x axis: (cos a, sin a).
  explicit MbDirection(double a) : ax(std::cos(a)), ay(std::sin(a)) {}
  // The direction from p1 towards p2 (zero when they coincide).
  MbDirection(const MbCartPoint& p1, const MbCartPoint& p2) { Calculate(p1, p2); }

  void Init(double x, double y) {
    ax = x;
    ay = y;
    Normalize();
  }
  void Init(const MbVector& v) { Init(v.x, v.y); }
  // The unit vector from a to b; the zero direction when |b − a| < Math::FineEps.
  void Calculate(const MbCartPoint& a, const MbCartPoint& b) {
    ax = b.x - a.x;
    ay = b.y - a.y;
    Normalize();
  }

  // Scales to unit length; a vector shorter than Math::FineEps, or with a component that is not
  // finite, becomes (0, 0) (false). A vector within a few ulps of unit length is left as it is, so
  // that normalising twice changes nothing.
  bool Normalize() {
    if (!std::isfinite(ax) || !std::isfinite(ay)) {
      ax = 0.0;
      ay = 0.0;
      return false;
    }
    double l = std::hypot(ax, ay);
    if (!std::isfinite(l)) {
      // Longer than the doubles reach: scaled down first (exactly, by a power of two).
      ax = std::ldexp(ax, -2);
      ay = std::ldexp(ay, -2);
      l = std::hypot(ax, ay);
    }
    if (!(l >= Math::FineEps)) {
      ax = 0.0;
      ay = 0.0;
      return false;
    }
    if (std::fabs(l - 1.0) <= kUnitSlack) return true;
    ax /= l;
    ay /= l;
    return true;
  }
  bool IsZero() const { return ax == 0.0 && ay == 0.0; }

  // Angle of the direction from the x axis, in [0, 2π); 0 for the zero direction.
  double DirectionAngle() const;
  // Turns by the angle whose cosine and sine are r.ax and r.ay.
  void Rotate(const MbDirection& r) {
    double x = ax * r.ax - ay * r.ay;
    ay = ax * r.ay + ay * r.ax;
    ax = x;
  }
  // Turns by angle (counter-clockwise for positive).
  void Rotate(double angle) { Rotate(MbDirection(angle)); }
  // Linear part of the matrix applied, then normalised.
  void Transform(const MbMatrix& m);

  MbDirection operator-() const {
    MbDirection d;
    d.ax = -ax;
    d.ay = -ay;
    return d;
  }
  MbVector operator*(double k) const { return MbVector(ax * k, ay * k); }
  double operator*(const MbDirection& d) const { return ax * d.ax + ay * d.ay; }
  double operator*(const MbVector& v) const { return ax * v.x + ay * v.y; }
  // Equal when both components differ by less than Math::AngleEps.
  bool operator==(const MbDirection& d) const {
    return std::fabs(ax - d.ax) < Math::AngleEps && std::fabs(ay - d.ay) < Math::AngleEps;
  }
  bool operator!=(const MbDirection& d) const { return !(*this == d); }
  // The direction turned by +90°.
  MbDirection Perpendicular() const {
    MbDirection d;
    d.ax = -ay;
    d.ay = ax;
    return d;
  }
  void Invert() {
    ax = -ax;
    ay = -ay;
  }
  MbVector Vector() const { return MbVector(ax, ay); }
};

reader& operator>>(reader& in, MbDirection& d); // ax then ay as doubles (taken as stored)
writer& operator<<(writer& out, const MbDirection& d);
