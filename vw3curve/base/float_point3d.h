// Single-precision point of display data.
#pragma once

#include "vw3curve/base/cart_point3d.h"

// Three floats: a point or a vector of output polygons and grids. No record in the stream.
class MbFloatPoint3D {
public:
  float x, y, z;

  MbFloatPoint3D() : x(0.0f), y(0.0f), z(0.0f) {}
  MbFloatPoint3D(const MbFloatPoint3D&) = default;
  // Coordinates rounded to float.
  explicit MbFloatPoint3D(const MbCartPoint3D& p)
      : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)) {}
  explicit MbFloatPoint3D(const MbVector3D& v)
      : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z)) {}
  MbFloatPoint3D(double xx, double yy, double zz)
      : x(static_cast<float>(xx)), y(static_cast<float>(yy)), z(static_cast<float>(zz)) {}
  MbFloatPoint3D& operator=(const MbFloatPoint3D&) = default;

  // The coordinates widened to double.
  MbCartPoint3D GetCartPoint() const { return MbCartPoint3D(x, y, z); }
  MbVector3D GetVector() const { return MbVector3D(x, y, z); }

  // As MbCartPoint3D::Transform (offset added), computed in double, stored as float.
  void Transform(const MbMatrix3D& m);
  // As MbVector3D::Transform (no offset), computed in double, stored as float.
  void TransformAsVector(const MbMatrix3D& m);
  // As MbCartPoint3D::Rotate in double, stored as float.
  void Rotate(const MbAxis3D& axis, double angle);
  // As MbVector3D::Rotate in double, stored as float.
  void RotateAsVector(const MbAxis3D& axis, double angle);
};
