// The conversions of the curve interface that go through a temporary cubic spline (MbCurve3D::Nurbs
// and MbCurve3D::GetMap), defined here because the curve layer cannot see the spline class.
#include <memory>

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"

bool MbCurve3D::Nurbs(MbNurbs3D& nurbs, bool) const {
  MbCubicSpline3D spline(*this);
  return spline.Nurbs(nurbs, true);
}

bool MbCurve3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool) const {
  MbCubicSpline3D spline(*this);
  return spline.Nurbs(nurbs, t1, t2, sense, true);
}

MbCurve2D* MbCurve3D::GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const {
  if (range == nullptr) {
    MbCubicSpline3D spline(*this);
    return spline.GetMap(place, sag, nullptr);
  }
  std::unique_ptr<MbCurve3D> piece(Trimmed(range->x, range->y, 1));
  if (piece == nullptr) return nullptr;
  MbCubicSpline3D spline(*piece);
  return spline.GetMap(place, sag, nullptr);
}
