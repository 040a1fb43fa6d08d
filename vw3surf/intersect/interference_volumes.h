// The bounding volumes of a surface patch used by the interference detection of two surfaces: an
// oriented parallelepiped that follows the patch along its two parameter directions and its
// normal, the patch's axis-aligned box, and the overlap test of two parallelepipeds. The volumes
// are heuristics for an early rejection, not enclosures: the top of an elementary patch's solid
// can fall outside its box, and a general patch's tangent predictions can miss a strongly bent
// patch. Both functions keep their work points on the stack and may run on several threads.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"

class MbCube;
class MbSurface;

// The solid O + a A + b B + c C for a, b, c in [0, 1]: A along the patch's u direction, B along
// its v direction, C along its normal (the thickness). A new record is all zero. Plain data.
struct MbIntfParallelEpiped {
  MbCartPoint3D origin;
  MbVector3D A;
  MbVector3D B;
  MbVector3D C;

  MbIntfParallelEpiped() : origin(0.0, 0.0, 0.0), A(0.0, 0.0, 0.0), B(0.0, 0.0, 0.0), C(0.0, 0.0, 0.0) {}
};

// Every side of box moved out by t (no test for an empty box).
void WidenBox(MbCube& box, double t);

// The parallelepiped and the box of the patch [umin, umax] x [vmin, vmax] of surface, whose corner
// points P00 = S(umin, vmin), P01 = S(umin, vmax), P10 = S(umax, vmin), P11 = S(umax, vmax) the
// caller evaluated with _PointOn.
//
// From the chord derivatives Du, Dv of the corners and the centre point Pm:
// * The elementary branch, chosen by IsA of surface itself (a plane, cone, cylinder, sphere or
//   torus; a bounded or offset surface over one takes the general branch): nine heights along the
//   unit normal estimate (corners, centre, edge midpoints), T = max(height range,
//   Math3D::lengthRegion), height margins 0.05 T, side margins 1.05 w (w the largest bulge of an
//   edge midpoint across its edge in the tangent plane); the box of origin, origin + A, origin + B,
//   origin + A + B and the nine samples widened by T (the samples keep the corners of a pole patch
//   or of a widening cone in it); accumulated (when given) by the five solid points unwidened.
//   deviation is not written.
// * The general branch: 13 points (the corners, the centre and eight tangent predictions from the
//   centre by the edge midpoints' derivatives), their ranges along n, X1 = unit(Dv x N) and
//   X2 = unit(N x Du) widened by the margin m = max(|Du(umin, vm)|, |Dv(um, vmin)|) paramRegion +
//   lengthRegion (at least lengthEpsilon + 1e-8); the solid is exactly the intersection of the
//   three slabs; the box of the 13 points, accumulated (when given and not empty) before it is
//   widened by deviation = 0.05 |C| + m.
// * A patch with |Du x Dv| <= Math3D::lengthEpsilon (coincident or collinear corners: a patch
//   over a whole period, or from pole to pole): the box of its nine samples (corners, centre, edge
//   midpoints) widened by T = max(Math3D::lengthRegion, half the largest extent of that box), so
//   that the turn between samples a whole period apart stays inside, and as parallelepiped that
//   box as an axis-aligned solid; accumulated by the widened box; deviation not written. A patch
//   whose nine samples all coincide (within Math3D::lengthEpsilon) or are not finite, or an empty
//   or non-finite range, leaves every output as the caller gave it.
void PatchParallelEpiped(const MbSurface& surface, double umin, double umax, double vmin, double vmax,
                         const MbCartPoint3D& p00, const MbCartPoint3D& p01, const MbCartPoint3D& p10,
                         const MbCartPoint3D& p11, MbIntfParallelEpiped& solid, MbCube& box,
                         double& deviation, MbCube* accumulated);

// False when one of the six face normals of the two solids (A x B, B x C', C' x A of each, with
// C' = unit(A x B) Math3D::lengthRegion in place of a C whose three coordinates are all below
// Math3D::lengthRegion) separates them; true otherwise, touching intervals included. Edge-edge
// axes are not tested, so two skew thin solids apart only along the cross product of their long
// edges are reported as overlapping: a conservative filter.
bool PatchesOverlap(const MbIntfParallelEpiped& p, const MbIntfParallelEpiped& q);
