// Abstract closed conic in space: a curve in the x-y plane of its own local system.
#pragma once

#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"

// The base of the circle and the ellipse. `position` is the local system: origin = centre, the x
// and y axes span the plane of the curve (taken as they stand, not normalised), z is the axis.
// The derived classes normalise `position` lazily inside const operations (their CheckType), so
// the field is a cache as well as the shape and is mutable.
class MbConic3D : public MbCurve3D {
public:
  mutable MbPlacement3D position;

  ~MbConic3D() override;

  // The matrix applied to `position` (origin as a point, axes as vectors).
  void Transform(const MbMatrix3D& m) override;
  // `position` moved; the derived classes keep their shape mark.
  void Move(const MbVector3D& v) override;
  // `position` rotated about the axis by the angle.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // MbPlacement3D::Scale of `position` only; factor untouched; false. The derived classes
  // override it.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  // True: a conic lies in the plane of its system.
  bool IsPlanar() const override;

  const MbPlacement3D& GetPlacement() const { return position; }

  // The record after the empty MbCurve3D part: `position` (placement record). Read repairs a
  // placement that spans no plane (a non-finite value, an x or y axis of no length, x and y
  // parallel, a z axis of no length) into a valid one and sets tapeBadObject.
  static void Read(reader& in, MbConic3D* obj);
  static void Write(writer& out, const MbConic3D* obj);

protected:
  explicit MbConic3D(const MbPlacement3D& place) : MbCurve3D(), position(place) {}
  explicit MbConic3D(TapeInit tag) : MbCurve3D(tag), position() {}
  MbConic3D(const MbConic3D&) = default;
  MbConic3D& operator=(const MbConic3D&) = default;
};
