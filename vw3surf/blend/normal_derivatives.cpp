/*
 * Gives the u and v derivatives of a surface's unit normal, from the surface's own closed forms or
 * by the quotient rule on the cross product of the first derivatives. The caller must pass n, inv,
 * su and sv of the same (u, v), with n of non-zero length.
 */
#include "vw3surf/blend/normal_derivatives.h"

#include "vw3curve/base/vector3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/surface/surface.h"

namespace {

// The surface's own normal derivatives are exact for these.
bool OwnNormalDerivatives(const MbSurface& s) {
  switch (s.IsA()) {
  case gt_ConeSurface:
    return static_cast<const MbConeSurface&>(s).CheckType() == 'N';
  case gt_CylinderSurface:
    return static_cast<const MbCylinderSurface&>(s).CheckType() == 'N';
  case gt_SphereSurface:
    return static_cast<const MbSphereSurface&>(s).CheckType() == 'N';
  case gt_TorusSurface:
    return static_cast<const MbTorusSurface&>(s).CheckType() == 'N';
  case gt_BlendedEdge:
    return true;
  default:
    return false;
  }
}

// The second term removes the part of nx along n: n = (0, 0, 2), nx = (1, 0, 3), inv = 0.5 give
// (0.5, 0, 1.5) - (0, 0, 1.5) = (0.5, 0, 0).
MbVector3D UnitDerivative(const MbVector3D& n, const MbVector3D& nx, double inv) {
  return nx * inv - n * ((n * nx) * inv * inv * inv);
}

} // namespace

void NormalDerivatives(const MbSurface& surface, double u, double v, const MbVector3D& n, double inv,
                       const MbVector3D& su, const MbVector3D& sv, MbVector3D& nu, MbVector3D& nv) {
  if (OwnNormalDerivatives(surface)) {
    surface._NormalU(u, v, nu);
    surface._NormalV(u, v, nv);
    return;
  }
  MbVector3D suu, suv, svv;
  surface._DeriveUU(u, v, suu);
  const int kind = surface.IsA();
  if (kind == gt_CylinderSurface || kind == gt_ExtrusionSurface) {
    nu = UnitDerivative(n, suu | sv, inv);
    // Sv does not change on these surfaces, so Suv and Svv vanish and with them both terms of nv.
    nv = MbVector3D();
    return;
  }
  surface._DeriveUV(u, v, suv);
  surface._DeriveVV(u, v, svv);
  nu = UnitDerivative(n, (suu | sv) + (su | suv), inv);
  nv = UnitDerivative(n, (suv | sv) + (su | svv), inv);
}
