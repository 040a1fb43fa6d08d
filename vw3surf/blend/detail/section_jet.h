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
void AngleDerivatives(const double* x, int order, double invSin, double* phi);

// The order-th derivative (0 .. 3) of b = (e2 - x e1) / sin(angle), from e1, e2, x and the angle
// (phi) with their derivatives up to order, and invSin = 1 / sin(angle); the zero vector for an
// invSin of 0.
MbVector3D DirBDerivative(int order, const MbVector3D* e1, const MbVector3D* e2, const double* x,
                          const double* phi, double invSin);

} // namespace detail
