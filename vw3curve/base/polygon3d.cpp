/*
 * Applies maps to a list of points in place and tests whether the list is flat. Transform, Move
 * and Rotate change each point on its own; IsPlanar leaves the points alone and, on success, hands
 * back a placement in their plane.
 */
#include "vw3curve/base/polygon3d.h"

#include <cmath>

#include "core/numeric/thresholds.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"

namespace {
constexpr uint16_t kPolygonDelta = 25;
// Fixed threshold of the planarity tests, not normalised: it scales with the polygon's size.
constexpr double kPlanarEps = detail::kFixedAngleRegion;
} // namespace

MbPolygon3D::MbPolygon3D() : SArray<MbFloatPoint3D>(0, kPolygonDelta) {}

MbPolygon3D::MbPolygon3D(const MbPolygon3D& other) : SArray<MbFloatPoint3D>(other) {}

MbPolygon3D::~MbPolygon3D() {}

MbPolygon3D& MbPolygon3D::operator=(const MbPolygon3D& other) {
  SArray<MbFloatPoint3D>::operator=(other);
  return *this;
}

MbPolygon3D* MbPolygon3D::Duplicate() const { return new MbPolygon3D(*this); }

void MbPolygon3D::Transform(const MbMatrix3D& m) {
  for (unsigned i = 0; i < Count(); ++i) (*this)[i].Transform(m);
}

void MbPolygon3D::Move(const MbVector3D& v) {
  for (unsigned i = 0; i < Count(); ++i) {
    MbFloatPoint3D& p = (*this)[i];
    p = MbFloatPoint3D(p.x + v.x, p.y + v.y, p.z + v.z);
  }
}

void MbPolygon3D::Rotate(const MbAxis3D& axis, double angle) {
  for (unsigned i = 0; i < Count(); ++i) (*this)[i].Rotate(axis, angle);
}

// place is written only on success. Since the last point does not help to define the plane, three
// points give false: last is 2, i can only be 1, and k then starts at 2.
bool MbPolygon3D::IsPlanar(MbPlacement3D& place) const {
  const unsigned n = Count();
  if (n < 3) return false;
  const unsigned last = n - 1;
  const MbCartPoint3D p0 = (*this)[0].GetCartPoint();

  // The plane is defined by points before the last one; the last only takes the final check.
  unsigned i = 1;
  for (; i < last; ++i) {
    MbCartPoint3D p = (*this)[i].GetCartPoint();
    if (std::fabs(p.x - p0.x) >= Math3D::lengthEpsilon || std::fabs(p.y - p0.y) >= Math3D::lengthEpsilon ||
        std::fabs(p.z - p0.z) >= Math3D::lengthEpsilon)
      break;
  }
  if (i >= last) return false;
  const MbVector3D r = (*this)[i].GetCartPoint() - p0;

  MbVector3D nrm;
  unsigned k = i + 1;
  for (; k < last; ++k) {
    nrm = r | ((*this)[k].GetCartPoint() - p0);
    if (nrm.Length2() > kPlanarEps) break;
  }
  if (k >= last) return false;

  // nrm keeps its length, so the height allowed shrinks as it grows: |nrm| = 100 allows about
  // 1.26e-8. Points before k need no check, having been passed over as close to p0 or nearly in
  // line with r.
  for (unsigned j = k + 1; j <= last; ++j)
    if (std::fabs(((*this)[j].GetCartPoint() - p0) * nrm) > kPlanarEps) return false;

  place.Init(p0, nrm, r, false);
  return true;
}
