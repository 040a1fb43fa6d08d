// Polyline of float points approximating a curve within a sag.
#pragma once

#include "core/containers/sarray.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/placement3d.h"

// An ordered polyline; a closed curve's polygon repeats its first point at the end.
// Created with growth delta 25.
class MbPolygon3D : public SArray<MbFloatPoint3D> {
public:
  MbPolygon3D();
  // Takes the source's capacity, growth delta, count and points.
  MbPolygon3D(const MbPolygon3D& other);
  ~MbPolygon3D() override;
  MbPolygon3D& operator=(const MbPolygon3D& other);

  // A new copy, owned by the caller.
  MbPolygon3D* Duplicate() const;

  // Every point transformed as a point.
  void Transform(const MbMatrix3D& m);
  // v added to every point (sum formed in double).
  void Move(const MbVector3D& v);
  // Every point rotated about the axis.
  void Rotate(const MbAxis3D& axis, double angle);

  // True when the points lie in one plane that they define (the last point only takes part in
  // the final check); then place := Init(p0, n, r, false). place is written only on success.
  bool IsPlanar(MbPlacement3D& place) const;
  // When IsPlanar(place): appends each point's ((p - p0) . X, (p - p0) . Y) in that placement to
  // out through out.AddPoint(double, double) (out not emptied first) and returns true; false
  // otherwise. Written for the 2D library's MbPolygon; any type with that AddPoint fits.
  template <class Polygon2D>
  bool GetPlanePolygon(MbPlacement3D& place, Polygon2D& out) const {
    if (!IsPlanar(place)) return false;
    for (unsigned i = 0; i < Count(); ++i) {
      MbVector3D w = (*this)[i].GetCartPoint() - place.origin;
      out.AddPoint(w * place.axisX, w * place.axisY);
    }
    return true;
  }
};
