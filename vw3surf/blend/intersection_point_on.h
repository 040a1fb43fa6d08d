// The refinement of a point common to two surfaces, fixed along their intersection curve by a
// plane: Newton on the four parameters (u1, v1) and (u2, v2).
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"

class MbSurface;

// The work record of IntersectionPointNewton: the caller fills the surfaces, the plane and the
// start parameters, and reads back the parameters and the values of the last evaluation. The
// surfaces are not counted; the record owns nothing.
struct MbIntersectionPointOn {
  MbSurface* surface1;
  MbSurface* surface2;
  // A point of the plane and its normal vector, of any length: the length scales the plane
  // tolerance.
  MbCartPoint3D planeOrigin;
  MbVector3D planeDirection;
  // (point1 - planeOrigin) . planeDirection and point1 - planeOrigin, of the last evaluation.
  double planeResidual;
  MbVector3D planeOffset;
  // Start values in, refined values out.
  double u1;
  double v1;
  double u2;
  double v2;
  // The surface points of the last evaluation.
  MbCartPoint3D point1;
  MbCartPoint3D point2;
  // The unit normal of an offset surface's basis (the bare cross product where it has no length);
  // written only for offset surfaces.
  MbVector3D normal1;
  MbVector3D normal2;
  // The first derivatives of the last evaluation.
  MbVector3D derU1;
  MbVector3D derV1;
  MbVector3D derU2;
  MbVector3D derV2;

  // Both surfaces; every point, vector and number zero.
  MbIntersectionPointOn(MbSurface& s1, MbSurface& s2);
};

// Newton on P1(u1, v1) = P2(u2, v2) and (P1 - planeOrigin) . T = 0, T = planeDirection, on the
// extending forms (an offset surface through its basis: B + d N with the basis's normal
// derivatives). Each iteration solves the linear system of the four steps by elimination with
// partial pivoting, so that a plane row without a u1 term (T orthogonal to the u1 derivative) is
// no obstacle; a system whose determinant is below 2^-52 of the product of its columns' sizes (or
// below Math3D::determinantMin) is singular and ends the run at once. A step is clamped to the
// surface's deviation step for the angle 0.3 once it is above Math3D::constParamRegion (never
// on a plane, nor in v on a cone, cylinder or extrusion, nor where that step is not a positive
// number, as on an offset plane); each clamp allows one more iteration
// beyond the 30, never more than 100. Converged when all four steps are below
// Math3D::constParamEpsilon, every coordinate of P2 - P1 below dTol = 0.1 Math3D::absEpsilon and
// |f| below pTol = |T|_1 dTol (at least Math3D::constDoubleRegion), P2 - P1 and f being those of
// the iteration's evaluation.
// True when it converged. The parameters hold the last iterate either way; the points, derivatives,
// planeOffset and planeResidual the evaluation at the start of the last iteration. False for a
// singular system, a step beyond Math3D::lengthMax, more than 100 iterations, no convergence, a
// null surface, and a point, derivative or step that is not finite (damage).
bool IntersectionPointNewton(MbIntersectionPointOn& record);
