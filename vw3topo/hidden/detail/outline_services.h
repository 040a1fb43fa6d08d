#pragma once
// What the projection functions take of the surfaces' outline code: the view normal of a surface
// (its z component and the whole vector), the u-derivative of a fillet surface and the exact
// outline point near an outline curve's point. The outline code registers its functions here when
// it is loaded; until then (or for an entry left null) the projection functions answer without it:
// a view normal of zero, a fillet's u-derivative by _DeriveU, no exact outline point.

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/surface.h"

namespace detail {

struct OutlineServices {
  // The view z component of the surface normal at (u, v): negated when sense is false.
  double (*normalZ)(double u, double v, const MbSurface& surface, const MbMatrix3D& matrix, double distance,
                    bool central, bool sense) = nullptr;
  // The surface normal at (u, v), reversed when sense is false, in view space (PspNormal when central).
  void (*normal)(double u, double v, const MbSurface& surface, const MbMatrix3D& matrix, double distance,
                 bool central, bool sense, MbVector3D& n) = nullptr;
  // The u-derivative of a fillet surface (type code 78).
  void (*filletDeriveU)(const MbSurface& surface, double u, double v, MbVector3D& d) = nullptr;
  // The exact outline point near the outline curve's point at t, with its parameters; true on success.
  bool (*exPointOn)(const MbSurface& surface, const MbCurve2D& outline, const MbMatrix3D& matrix,
                    bool central, double distance, double& t, MbCartPoint3D& p, MbCartPoint& uv) = nullptr;
};

// The registered functions; null entries when nothing is registered.
const OutlineServices& GetOutlineServices();
// Registers the functions (copied); a default-made record takes them all back.
void SetOutlineServices(const OutlineServices& services);

} // namespace detail
