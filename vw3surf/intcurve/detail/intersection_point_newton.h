#pragma once
// What the intersection curve asks of the four-unknown solver of a point common to two surfaces,
// whose home is with the blended edges: the record it works on and the solver, declared here and
// defined in vw3surf/blend over IntersectionPointNewton (the same library).

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"

class MbSurface;

namespace detail {

// The work record: the caller fills the surfaces (not counted), the plane through planeOrigin
// with the normal planeDirection that fixes where along the curve the point lies, and the start
// parameters; the rest is zero. On success the parameters are refined and point1, point2 are the
// two surface points there.
struct IntersectionPointOn {
  const MbSurface* surface1 = nullptr;
  const MbSurface* surface2 = nullptr;
  MbCartPoint3D planeOrigin;
  MbVector3D planeDirection;
  double planeResidual = 0.0;
  MbVector3D planeOffset;
  double u1 = 0.0, v1 = 0.0;
  double u2 = 0.0, v2 = 0.0;
  MbCartPoint3D point1, point2;
  MbVector3D normal1, normal2;
  MbVector3D derU1, derV1;
  MbVector3D derU2, derV2;
};

// True when the four-unknown Newton of the blended edges converged (FineConstruct takes its plane
// Newton otherwise): the parameters refined, point1 and point2 the surface points of the last
// evaluation, normals and derivatives as that Newton leaves them.
bool IntersectionPointNewton(IntersectionPointOn& record);

} // namespace detail
