// Cartesian point in space.
#pragma once

class MbVector3D;
class MbMatrix3D;
class MbAxis3D;
class MbPlacement3D;
class MbHomogeneous3D;
class MbCartPoint;
class reader;
class writer;

// A point of three doubles. A plain value: copied as bytes, no virtual table.
class MbCartPoint3D {
public:
  double x, y, z;

  MbCartPoint3D() : x(0.0), y(0.0), z(0.0) {}
  MbCartPoint3D(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  MbCartPoint3D(const MbCartPoint3D& p) = default;
  // Copy of p, then Transform(m).
  MbCartPoint3D(const MbCartPoint3D& p, const MbMatrix3D& m);
  // The point of pl's plane at local (p.x, p.y): origin + p.x * X + p.y * Y.
  MbCartPoint3D(const MbCartPoint& p, const MbPlacement3D& pl);

  MbCartPoint3D& operator=(const MbCartPoint3D& p) = default;
  // Takes h.x, h.y, h.z as stored (the weighted coordinates, no division by w).
  MbCartPoint3D& operator=(const MbHomogeneous3D& h);

  void Init(const MbCartPoint3D& p) { *this = p; }
  void Init(double xx, double yy, double zz) {
    x = xx;
    y = yy;
    z = zz;
  }
  void Init(const MbCartPoint& p, const MbPlacement3D& pl);

  // Euclidean distance to q.
  double DistanceToPoint(const MbCartPoint3D& q) const;
  // Row vector (x, y, z, 1) times m: offset row added, column 3 ignored (no division).
  void Transform(const MbMatrix3D& m);
  // Central projection for the viewing distance d: when |z| >= 1e-10, z := -z and x, y are
  // multiplied by d / z (the new z); otherwise unchanged.
  void Perspective(double d);
  void Move(const MbVector3D& v);
  // Right-handed rotation about the axis line (origin and unit direction of the axis).
  void Rotate(const MbAxis3D& axis, double angle);
  // Moves towards q by dist (may be negative or beyond q); unchanged when q is within
  // Math3D::lengthEpsilon of this point.
  void MoveAlongLine(const MbCartPoint3D& q, double dist);

  // True when every coordinate differs by less than Math3D::epsilon (a difference equal to it
  // makes the points different).
  bool operator==(const MbCartPoint3D& q) const;
  bool operator!=(const MbCartPoint3D& q) const { return !(*this == q); }
};

// Point record: below stream version 0x05700000 three single bytes come first and are dropped;
// then x, y, z as doubles. The writer always writes the current form (no leading bytes).
reader& operator>>(reader& in, MbCartPoint3D& p);
writer& operator<<(writer& out, const MbCartPoint3D& p);

// MbVector3D and the mixed point/vector arithmetic complete this header.
#include "vw3curve/base/vector3d.h"
