#pragma once
// MbPlacement: a 2D frame: origin and unit axes X and Y. Y is X turned by +90° for a right
// frame and by −90° for a left (mirrored) one; `left` tells which. A point of the frame
// (x, y) is origin + x·X + y·Y in the plane.

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/vector.h"

class MbPlacement {
public:
  MbCartPoint origin;
  MbDirection axisX;
  MbDirection axisY;
  bool left;

  // The global frame.
  MbPlacement() : origin(), axisX(1.0, 0.0), axisY(0.0, 1.0), left(false) {}
  explicit MbPlacement(const MbCartPoint& o) : origin(o), axisX(1.0, 0.0), axisY(0.0, 1.0), left(false) {}
  // X along u (normalised; (1, 0) when u is zero); Y perpendicular to X on the side of v
  // (left frame when u × v < 0; right when v is zero or parallel to u).
  MbPlacement(const MbCartPoint& o, const MbVector& u, const MbVector& v) { Init(o, u, v); }
  // Right frame with X at angle a from the global x axis.
  MbPlacement(const MbCartPoint& o, double a) { Init(o, a); }

  void Init(const MbCartPoint& o, const MbVector& u, const MbVector& v);
  void Init(const MbCartPoint& o, double a);
  void Init(const MbCartPoint& o, const MbDirection& x, bool isLeft);

  bool IsLeft() const { return left; }
  // Rebuilds axisY from axisX and left (after axisX or left was edited directly).
  void CalculateAxisY();
  // Mirrors the frame: Y turns over and left toggles.
  void InvertY() {
    axisY.Invert();
    left = !left;
  }

  // Local → global: rows X, Y, origin.
  void GetMatrixFrom(MbMatrix& m) const { m.Set(origin, axisX, axisY); }
  // Global → local: the inverse of GetMatrixFrom.
  void GetMatrixInto(MbMatrix& m) const;
  // Local point (x, y) in the plane, and a plane point in local coordinates.
  MbCartPoint PointFrom(const MbCartPoint& local) const {
    return MbCartPoint(origin.x + local.x * axisX.ax + local.y * axisY.ax,
                       origin.y + local.x * axisX.ay + local.y * axisY.ay);
  }
  MbCartPoint PointInto(const MbCartPoint& p) const {
    MbVector d(origin, p);
    return MbCartPoint(d * axisX.Vector(), d * axisY.Vector());
  }
  MbVector VectorFrom(const MbVector& local) const {
    return MbVector(local.x * axisX.ax + local.y * axisY.ax, local.x * axisX.ay + local.y * axisY.ay);
  }
  MbVector VectorInto(const MbVector& v) const { return MbVector(v * axisX.Vector(), v * axisY.Vector()); }

  void Move(const MbVector& v) { origin.Move(v); }
  void Rotate(const MbCartPoint& centre, double angle);
  // The origin and the axes transformed; the axes renormalised, left recomputed from them.
  void Transform(const MbMatrix& m);
  bool IsSame(const MbPlacement& p, double eps) const;
};
