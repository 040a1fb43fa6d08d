/*
 * Turns the loops of a face into contours in the surface's parameter plane and tests points
 * against them. The constructor keeps either a contour for every loop or none, and an empty list
 * makes Contains accept every finite point. Contains tries the point as given, then its
 * period-shifted images, each through ContainsImage, which wants an outer contour around the point
 * and no hole.
 */
#include "vw3topo/hidden/detail/loop_region.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/composite/contour.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_area.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/loop.h"

namespace detail {

namespace {

// Every joint of the contour, the closing one included, meets within the tolerance, every end
// finite.
bool Joined(const MbContour& contour, double tolerance) {
  const size_t n = contour.GetSegmentsCount();
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    MbCartPoint end, start;
    contour.GetSegment(i)->GetLimitPoint(2, end);
    // The index wraps, so of three segments the pairs are 0-1, 1-2 and 2-0, and a single segment
    // must close on itself.
    contour.GetSegment((i + 1) % n)->GetLimitPoint(1, start);
    const double gap = end.DistanceToPoint(start);
    // Negated so that a NaN gap, which fails every ordered comparison, counts as open.
    if (!(gap <= tolerance)) return false;
  }
  return true;
}

bool InRect(const MbRect& r, const MbCartPoint& p, double margin) {
  return p.x >= r.left - margin && p.x <= r.right + margin && p.y >= r.bottom - margin &&
         p.y <= r.top + margin;
}

} // namespace

LoopRegion::LoopRegion(const MbFace& face) {
  const MbSurface* surface = face.GetSurface();
  if (surface == nullptr || surface->IsA() == gt_CurveBoundedSurface || face.GetLoopsCount() == 0) return;
  const MbSurface& support = surface->GetSurface();
  tolerance = std::max(support.GetURegion(), support.GetVRegion());
  periodU = support.IsUClosed() ? support.GetUPeriod() : 0.0;
  periodV = support.IsVClosed() ? support.GetVPeriod() : 0.0;
  // Zero means no shifting in this direction; Contains skips those images.
  if (!std::isfinite(periodU) || !(periodU > 0.0)) periodU = 0.0;
  if (!std::isfinite(periodV) || !(periodV > 0.0)) periodV = 0.0;
  bool usable = true;
  for (unsigned i = 0; i < face.GetLoopsCount() && usable; ++i) {
    const MbLoop* loop = face.GetLoop(static_cast<int>(i));
    MbContour* contour = loop != nullptr ? loop->MakeContour(*surface, face.IsSameSense()) : nullptr;
    if (contour == nullptr) {
      usable = false;
      break;
    }
    contour->AddRef();
    const double area = AreaSign(*contour, Math3D::deviateSag, true);
    Contour c{contour, MbRect(), area < 0.0};
    contour->AddYourGabaritTo(c.rect);
    // Stored before it is checked, so that a rejected contour is released with the others below.
    contours.push_back(c);
    usable = Joined(*contour, Math3D::paramAccuracy) && std::isfinite(area) && area != 0.0;
  }
  if (!usable) {
    for (Contour& c : contours) c.contour->Release();
    contours.clear();
  }
}

LoopRegion::~LoopRegion() {
  for (Contour& c : contours) c.contour->Release();
}

bool LoopRegion::Contains(const MbCartPoint& uv) const {
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return false;
  if (contours.empty()) return true;
  if (ContainsImage(uv)) return true;
  // A closed support: the loops may lie a period away from the point.
  for (int kv = -1; kv <= 1; ++kv) {
    if (kv != 0 && periodV == 0.0) continue;
    for (int ku = -1; ku <= 1; ++ku) {
      // The unshifted image was already tested above. With a U period of 6 and a loop spanning 5
      // to 7, u = 0.5 is found at ku = 1 as 6.5.
      if ((ku == 0 && kv == 0) || (ku != 0 && periodU == 0.0)) continue;
      if (ContainsImage(MbCartPoint(uv.x + ku * periodU, uv.y + kv * periodV))) return true;
    }
  }
  return false;
}

bool LoopRegion::ContainsImage(const MbCartPoint& uv) const {
  const double margin = Math3D::paramAccuracy;
  bool inOuter = false;
  for (const Contour& c : contours) {
    if (c.hole) continue;
    if (!InRect(c.rect, uv, margin)) continue;
    if (c.contour->IsPointInside(uv, tolerance) >= 0) {
      inOuter = true;
      break;
    }
  }
  if (!inOuter) return false;
  for (const Contour& c : contours) {
    if (!c.hole || !InRect(c.rect, uv, margin)) continue;
    // Strictly inside only: a point on a hole's edge still belongs to the face, just as one on an
    // outer edge does.
    if (c.contour->IsPointInside(uv, tolerance) > 0) return false;
  }
  return true;
}

} // namespace detail
