// Oriented line: the axis of every rotation.
#pragma once

#include "vw3curve/base/vector3d.h"

// A point of the line and a unit direction, kept normalised by every operation that sets it
// (a zero direction stays zero). A plain value.
class MbAxis3D {
public:
  MbCartPoint3D origin;
  MbVector3D direction;

  // Origin (0, 0, 0), direction (1, 0, 0).
  MbAxis3D() : origin(), direction(1.0, 0.0, 0.0) {}
  MbAxis3D(const MbCartPoint3D& p, const MbVector3D& v) { Init(p, v); }
  MbAxis3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2) { Init(p1, p2); }
  MbAxis3D(const MbAxis3D&) = default;
  MbAxis3D& operator=(const MbAxis3D&) = default;

  // Origin p, direction v normalised.
  void Init(const MbCartPoint3D& p, const MbVector3D& v) {
    origin = p;
    direction = v;
    direction.Normalize();
  }
  // Origin p1, direction p2 - p1 normalised.
  void Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2) {
    origin = p1;
    direction.Init(p1, p2);
    direction.Normalize();
  }
  void Init(const MbAxis3D& a) { *this = a; }

  const MbCartPoint3D& GetOrigin() const { return origin; }
  const MbVector3D& GetAxisZ() const { return direction; }

  // Origin as a point, direction as a vector, reversed when m.IsInvert(), then normalised.
  void Transform(const MbMatrix3D& m);
  // Origin and direction multiplied coordinate by coordinate; direction normalised.
  void Scale(double sx, double sy, double sz);
  void Move(const MbVector3D& v) { origin += v; }
  // Origin rotated as a point, direction as a vector, direction normalised.
  void Rotate(const MbAxis3D& axis, double angle);

  // |(origin - p) x direction| / |direction|.
  double DistanceToPoint(const MbCartPoint3D& p) const;
  // t := direction . (p - origin), divided by |direction|^2 unless that is exactly 0;
  // foot := origin + t * direction. Returns t.
  double PointProjection(const MbCartPoint3D& p, MbCartPoint3D& foot) const;
  // The line lies in pl's plane: direction Ortogonal to pl's Z, and the (origin - pl.origin),
  // made unit when longer than 1, within pi * 1e-8 of orthogonal to pl's Z.
  bool Complanar(const MbPlacement3D& pl) const;
  // The lines coincide: directions Colinear, and the origins within Math3D::paramEpsilon per
  // coordinate or joined by a vector Colinear with the direction.
  bool Colinear(const MbAxis3D& a) const;
  // Projects the axis onto pl's plane: origin to its foot, direction to the foot of
  // origin + direction minus the new origin, normalised (zero for an axis across the plane).
  void SetOnPlacement(const MbPlacement3D& pl);
};

// Axis record: origin as a point record, then direction as a vector record.
reader& operator>>(reader& in, MbAxis3D& a);
writer& operator<<(writer& out, const MbAxis3D& a);
