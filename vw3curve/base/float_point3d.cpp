/*
 * Each operation widens the three floats to a double-precision point or vector, lets that class do
 * the work, and rounds the result back, so rounding to float happens once per call.
 */
#include "vw3curve/base/float_point3d.h"

#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"

void MbFloatPoint3D::Transform(const MbMatrix3D& m) {
  MbCartPoint3D p(x, y, z);
  p.Transform(m);
  *this = MbFloatPoint3D(p);
}

void MbFloatPoint3D::TransformAsVector(const MbMatrix3D& m) {
  MbVector3D v(x, y, z);
  v.Transform(m);
  *this = MbFloatPoint3D(v);
}

void MbFloatPoint3D::Rotate(const MbAxis3D& axis, double angle) {
  MbCartPoint3D p(x, y, z);
  p.Rotate(axis, angle);
  *this = MbFloatPoint3D(p);
}

void MbFloatPoint3D::RotateAsVector(const MbAxis3D& axis, double angle) {
  MbVector3D v(x, y, z);
  v.Rotate(axis, angle);
  *this = MbFloatPoint3D(v);
}
