/*
 * Finds the 2D curve an edge traces in a surface's parameter plane, and moves such curves by whole
 * periods so that consecutive ones join. EdgeImage prefers a curve stored with the edge and
 * projects only when there is none. FollowAcrossPeriods shifts the piece in place, so it must be
 * given a new curve, not one an edge still uses.
 */
#include "vw3topo/topology/detail/edge_image.h"

#include <cmath>

#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/curve_projection.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/topology/curve_edge.h"

namespace detail {

namespace {

// Type code of the surface intersection curve, and its build type of polyline images.
constexpr int kSurfaceIntersectionCurve = 37;
constexpr int kPolylineBuild = 1;

// The curve as a surface curve on the surface itself, or null.
const MbSurfaceCurve* OnSupport(const MbCurve3D& curve, const MbSurface& support) {
  if (curve.IsA() != gt_SurfaceCurve) return nullptr;
  const auto* c = dynamic_cast<const MbSurfaceCurve*>(&curve);
  // The surfaces are compared by address, so an equal surface held as another object does not
  // count and the edge is projected instead.
  return c != nullptr && &c->GetSurface() == &support ? c : nullptr;
}

} // namespace

MbCurve2D* EdgeImage(const MbCurveEdge& edge, const MbSurface& surface, bool faceSense, bool sameSense) {
  const MbCurve3D* curve = edge.GetCurve();
  if (curve == nullptr) return nullptr;
  const MbSurface& support = surface.GetSurface();
  if (curve->IsA() == kSurfaceIntersectionCurve)
    if (const auto* c = dynamic_cast<const MbSurfaceIntersectionCurve*>(curve))
      if (const MbCurve2D* image = c->ChooseCurve(surface, faceSense, sameSense)) {
        if (image->IsA() == mt_Polyline && c->GetBuildType() == kPolylineBuild)
          return static_cast<const MbPolyline*>(image)->CubicSpline();
        return image->Duplicate();
      }
  // A curve on the support itself is its own projection.
  if (const MbSurfaceCurve* own = OnSupport(*curve, support)) return own->GetCurve().Duplicate();
  return CurveProjection(support, *curve, curve->GetTMin(), curve->GetTMax(), Math3D::deviateSag, nullptr);
}

void FollowAcrossPeriods(const MbSurface& support, const MbCartPoint& end, MbCurve2D& piece, bool forward) {
  MbCartPoint start;
  piece.GetLimitPoint(forward ? 1 : 2, start);
  MbVector shift(0.0, 0.0);
  const double periods[2] = {support.IsUClosed() ? support.GetUPeriod() : 0.0,
                             support.IsVClosed() ? support.GetVPeriod() : 0.0};
  const double gaps[2] = {start.x - end.x, start.y - end.y};
  double* shifts[2] = {&shift.x, &shift.y};
  for (int k = 0; k < 2; ++k) {
    // A period of 0 stands for an open direction and must not reach the division below.
    if (!(periods[k] > 0.0) || !std::isfinite(gaps[k])) continue;
    // With period 6.28, end at 6.2 and start at 0.1 the gap is -6.1 and n is -1, so the piece
    // moves by +6.28 and starts at 6.38, only 0.18 from end.
    const double n = std::round(gaps[k] / periods[k]);
    if (n != 0.0 && std::fabs(n) < 1e6) *shifts[k] = -n * periods[k];
  }
  if (shift.x != 0.0 || shift.y != 0.0) piece.Move(shift);
}

} // namespace detail
