#include "vw3surf/project/base_prj.h"

#include <new>

#include "vw3curve/base/geometric_item.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/curve_prj.h"
#include "vw3surf/swept/offset_surface.h"

namespace {

// Offsets are folded into one at construction; a stored document may still nest them, so the
// walk to the innermost basis is bounded.
constexpr int kMaxOffsetDepth = 64;

// The closed form for the surface, or null when it has none (or its allocation failed).
AnBasePrj* AnalyticPrj(const MbSurface& surface) {
  switch (surface.IsA()) {
  case gt_Plane:
    return CreatePlanePrj(static_cast<const MbPlane&>(surface).GetPlacement());
  case gt_ConeSurface: {
    const MbConeSurface& cone = static_cast<const MbConeSurface&>(surface);
    if (cone.CheckType() != 'N') return nullptr;
    return CreateConePrj(cone.GetPlacement(), cone.GetHeight(), cone.GetRadius(), cone.GetHeightTan(),
                         (cone.GetVMin() + cone.GetVMax()) / 2.0);
  }
  case gt_CylinderSurface: {
    const MbCylinderSurface& cylinder = static_cast<const MbCylinderSurface&>(surface);
    if (cylinder.CheckType() != 'N') return nullptr;
    return CreateCylinderPrj(cylinder.GetPlacement(), cylinder.GetHeight(), cylinder.GetRadius());
  }
  case gt_SphereSurface: {
    const MbSphereSurface& sphere = static_cast<const MbSphereSurface&>(surface);
    if (sphere.CheckType() != 'N') return nullptr;
    return CreateSpherePrj(sphere);
  }
  case gt_TorusSurface: {
    const MbTorusSurface& torus = static_cast<const MbTorusSurface&>(surface);
    if (torus.CheckType() != 'N') return nullptr;
    return CreateTorusPrj(torus);
  }
  default:
    return nullptr;
  }
}

} // namespace

AnBasePrj* CreateSurfacePrj(const MbSurface* surface, double distance) {
  if (surface == nullptr) return nullptr;
  // The basis's projector answers for the offset: its points lie at the offset's own distance
  // from the basis, plus the distance asked.
  for (int depth = 0; depth < kMaxOffsetDepth && surface->IsA() == gt_OffsetSurface; ++depth) {
    const MbOffsetSurface& offset = static_cast<const MbOffsetSurface&>(*surface);
    distance += offset.GetDistance();
    surface = &offset.GetBasisSurface();
  }
  if (AnBasePrj* prj = AnalyticPrj(*surface)) return prj;
  if (surface->IsA() == gt_BlendedEdge) {
    const MbBlendedEdge& edge = static_cast<const MbBlendedEdge&>(*surface);
    if (AnBasePrj* prj = CreateBlendPrj(edge, false, distance)) return prj;
  }
  return CreateArbitraryPrj(*surface, false, distance);
}
