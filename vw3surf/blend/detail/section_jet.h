#pragma once
// The higher derivatives of a section along the spine from the derivatives of its two contact
// directions, for the solvers that have those in closed form.

#include "vw3curve/base/vector3d.h"

class MbPlane;

namespace detail {

// The contact direction of a plane for a ball at the signed distance radius: the placement's Z,
// reversed when exactly one of radius > 0 and a left-handed placement holds.
MbVector3D PlaneContactDir(const MbPlane& plane, double radius);

// With cos(angle) = x(t): fills phi[1 .. order] (order at most 3) from phi[0] = angle, x[0 .. order]
// and invSin = 1 / sin(angle):
//   angle'   = -x' / S,
//   angle''  = -(x'' + C angle'^2) / S,
//   angle''' = (S angle'^3 - 3 C angle' angle'' - x''') / S.
// An invSin of 0 (a section without a plane of its own) gives zero derivatives.
inline void AngleDerivatives(const double* x, int order, double invSin, double* phi) {
  const double c = x[0];
  const double s = invSin != 0.0 ? 1.0 / invSin : 0.0;
  if (order >= 1) phi[1] = -x[1] * invSin;
  if (order >= 2) phi[2] = -(x[2] + c * phi[1] * phi[1]) * invSin;
  if (order >= 3) phi[3] = (s * phi[1] * phi[1] * phi[1] - 3.0 * c * phi[1] * phi[2] - x[3]) * invSin;
}

// The second and third derivatives of DirBDerivative (Leibniz on (e2 - x e1) / sin(angle)).
MbVector3D DirBHigherDerivative(int order, const MbVector3D* e1, const MbVector3D* e2, const double* x,
                                const double* phi, double invSin);

// The order-th derivative (0 .. 3) of b = (e2 - x e1) / sin(angle), from e1, e2, x and the angle
// (phi) with their derivatives up to order, and invSin = 1 / sin(angle); the zero vector for an
// invSin of 0. The two orders asked most often are inline.
inline MbVector3D DirBDerivative(int order, const MbVector3D* e1, const MbVector3D* e2, const double* x,
                                 const double* phi, double invSin) {
  if (invSin == 0.0 || order < 0 || order > 3) return MbVector3D();
  if (order == 0) return (e2[0] - e1[0] * x[0]) * invSin;
  if (order == 1) {
    const MbVector3D u0 = e2[0] - e1[0] * x[0];
    const MbVector3D u1 = e2[1] - e1[1] * x[0] - e1[0] * x[1];
    return u1 * invSin - u0 * (x[0] * phi[1] * invSin * invSin);
  }
  return DirBHigherDerivative(order, e1, e2, x, phi, invSin);
}

} // namespace detail
