// The outline operations of the surfaces that answer on their own: the generators of cylinders,
// cones and extrusions, and the trimmed outline of a curve-bounded surface. The fillet surface
// answers false (its outline is traced by the caller).
#include <cmath>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/outline/curves_classification.h"
#include "vw3surf/outline/out_data.h"
#include "vw3surf/outline/out_sell.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/fillet_surface.h"

namespace {

// Appends both families of found generators.
void AddBoth(const MbSurface& surface, const MbOutData& data, double u1, double u2) {
  // A parameter still holding Math3D::determinantMax is skipped by AddOutGenerators, so callers
  // need not test which of the two was found.
  detail::AddOutGenerators(surface, data, u1);
  detail::AddOutGenerators(surface, data, u2);
}

// The eps of the perspective closed forms: a rounding unit of the origin's size.
double OriginEpsilon(const MbCartPoint3D& o) {
  // The added 1.0 keeps the tolerance above zero when the origin falls on the eye.
  return (std::fabs(o.x) + std::fabs(o.y) + std::fabs(o.z) + 1.0) * 2.220446049250313e-16;
}

} // namespace

bool MbCylinderSurface::GetOut(MbOutData& data) const {
  if (data.curves == nullptr || !detail::OutRequestUsable(data) || !(data.vmax > data.vmin)) return true;
  const char type = CheckType();
  const MbMatrix3D& m = *data.matrix;
  double u1 = Math3D::determinantMax, u2 = Math3D::determinantMax;
  if (!data.perspective) {
    MbVector3D z = position.axisZ;
    z.Transform(m);
    // Length of a generator as seen in the view plane. Looking along the axis makes z.x and z.y
    // zero, so the generators shrink to points and nothing is appended.
    const double length = std::hypot(z.x, z.y) * (data.vmax - data.vmin) * std::fabs(height);
    if (length > Math3D::absEpsilon &&
        CylinderOutGenerators(position.axisX, position.axisY, position.axisZ, m, data.umin, u1, u2))
      AddBoth(*this, data, u1, u2);
  } else if (type == 'N') {
    MbCartPoint3D o = position.origin;
    o.Transform(m);
    MbVector3D x = position.axisX, y = position.axisY, oo(o.x, o.y, o.z);
    x.Transform(m);
    y.Transform(m);
    // On the outline the radial direction X cos u + Y sin u is perpendicular to the ray from the
    // eye; the Z part drops out, leaving (X . o) cos u + (Y . o) sin u = -radius. With X . o = -5,
    // Y . o = 0 and radius 3, cos u = 0.6; with X . o = -2 the eye is inside and there is no root.
    if (CosSinRoots(x * oo, y * oo, -radius, OriginEpsilon(o), data.umin, u1, u2))
      AddBoth(*this, data, u1, u2);
  } else if (OutGeneratorsNewton(*this, data, 0.5 * (data.vmin + data.vmax), u1, u2)) {
    AddBoth(*this, data, u1, u2);
  }
  return true;
}

bool MbConeSurface::GetOut(MbOutData& data) const {
  if (data.curves == nullptr || !detail::OutRequestUsable(data) || !(data.vmax > data.vmin)) return true;
  CheckType();
  double u1 = Math3D::determinantMax, u2 = Math3D::determinantMax;
  if (ConeOutGenerators(*this, data, u1, u2)) AddBoth(*this, data, u1, u2);
  return true;
}

bool MbExtrusionSurface::GetOut(MbOutData& data) const {
  if (data.curves == nullptr) return true;
  if (!detail::OutRequestUsable(data) || !(data.vmax > data.vmin)) return true;
  SArray<double> roots(2, 2);
  // One v line in mid-window is enough, as a root there stands for a generator over the whole v
  // window.
  ScanOutParamsU(*this, data, 0.5 * (data.vmin + data.vmax), roots);
  for (unsigned i = 0, n = roots.Count(); i < n; ++i)
    data.curves->Add(detail::NewOutGenerator(*this, data, roots[i]));
  return true;
}

bool MbCurveBoundedSurface::GetOut(MbOutData& data) const {
  if (curves.Count() == 0) return basisSurface->GetOut(data);
  PArray<MbSurfaceCurve> local(0, 5, true);
  RPArray<MbSurfaceCurve>* own = data.curves;
  // The basis surface appends to the local list, so curves the caller already holds stay out of
  // the classification. The record must get its own pointer back before local goes out of scope.
  data.curves = &local;
  const bool result = basisSurface->GetOut(data);
  data.curves = own;
  if (result && own != nullptr && local.Count() > 0) CurvesClassification(*this, local, *own);
  return result;
}

bool MbFilletSurface::GetOut(MbOutData&) const { return false; }
