// Trimming curves on a surface by the contours of a bounded surface: each curve is cut at its
// crossings with the contour segments, and each crossing is told entering or leaving by the turn
// from the segment's direction to the curve's (the region lies left of its contours).
#include "vw3surf/outline/curves_classification.h"

#include <cmath>

#include "core/containers/rparray.h"
#include "core/containers/sarray.h"
#include "core/containers/ssarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/surface/surface_curve.h"

bool SortOutBreak::operator==(const SortOutBreak& other) const {
  return std::fabs(t - other.t) < Math3D::paramRegion;
}

bool SortOutBreak::operator<(const SortOutBreak& other) const { return t < other.t && !(*this == other); }

namespace {

// The turn of the curve against the segment at one crossing.
enum class Turn { None, Touch, Enter, Leave };

// Attempts to take the tangents of a crossing before it adds no break.
constexpr int kTangentPasses = 3;

// The tangent of c at t, unit, or false (t nudged for the next pass) when it is too short.
bool UsableTangent(const MbCurve2D& c, double& t, double nudge, double setback, MbVector& d) {
  double tt = t;
  c.FirstDer(tt, d);
  const double length = d.Length();
  if (length >= Math3D::lengthEpsilon) {
    d.Init(d.x / length, d.y / length);
    return true;
  }
  if (t + nudge <= c.GetTMax())
    t += nudge;
  else
    t = c.GetTMax() - setback;
  return false;
}

Turn Classify(const MbCurve2D& segment, double s, const MbCurve2D& curve, double t) {
  const bool polyline = curve.IsA() == mt_Polyline;
  const double nudge = Math3D::paramRegion, setback = Math3D::deltaMin;
  const double curveNudge = polyline ? nudge + 1.0 : nudge, curveSetback = polyline ? setback + 1.0 : setback;
  MbVector ds, dc;
  bool haveS = false, haveC = false;
  for (int pass = 0; pass < kTangentPasses && !(haveS && haveC); ++pass) {
    if (!haveS) haveS = UsableTangent(segment, s, nudge, setback, ds);
    if (!haveC) haveC = UsableTangent(curve, t, curveNudge, curveSetback, dc);
  }
  if (!(haveS && haveC)) return Turn::None;
  const double cross = ds.x * dc.y - ds.y * dc.x;
  if (std::fabs(cross) < Math3D::paramEpsilon) return Turn::Touch;
  return cross > 0.0 ? Turn::Enter : Turn::Leave;
}

// Inserts (t, kind); a break already within Math3D::paramRegion becomes touching when a touch
// comes or the kinds disagree, and keeps its kind otherwise.
void AddBreak(SSArray<SortOutBreak>& breaks, double t, int kind) {
  unsigned index = 0;
  if (breaks.Add(SortOutBreak{t, kind}, index) != nullptr) return;
  SortOutBreak& held = breaks[index];
  if (kind == 2 || (held.kind != 2 && held.kind != kind)) held.kind = 2;
}

bool Inside(const MbCurveBoundedSurface& surface, const MbCurve2D& curve, double t) {
  MbCartPoint p;
  curve.PointOn(t, p);
  return surface.PairsPointClassification(p) >= 0;
}

bool Overlap(const MbRect& a, const MbRect& b) {
  return std::fmax(a.left, b.left) < std::fmin(a.right, b.right) + Math::LengthEps &&
         std::fmax(a.bottom, b.bottom) < std::fmin(a.top, b.top) + Math::LengthEps;
}

void Append(RPArray<MbSurfaceCurve>& result, MbCurve3D* piece) {
  if (piece == nullptr) return;
  if (piece->IsA() != gt_SurfaceCurve) {
    delete piece; // a new object nobody holds
    return;
  }
  result.Add(static_cast<MbSurfaceCurve*>(piece));
}

} // namespace

void CurvesClassification(const MbCurveBoundedSurface& surface, const RPArray<MbSurfaceCurve>& curves,
                          RPArray<MbSurfaceCurve>& result) {
  const MbSurface& basis = surface.GetSurface();
  const double uEps = surface.GetUEpsilon(), vEps = surface.GetVEpsilon();
  SSArray<SortOutBreak> breaks(0, 4);
  SArray<double> onSegment(0, 10), onCurve(0, 10);
  for (unsigned i = 0, n = curves.Count(); i < n; ++i) {
    const MbSurfaceCurve* c = curves[i];
    if (c == nullptr || &c->GetSurface() != &basis) continue;
    const MbCurve2D& gamma = c->GetCurve();
    MbRect box;
    gamma.AddYourGabaritTo(box);
    for (int k = 0, nk = surface.GetCurvesCount(); k < nk; ++k) {
      for (int j = 0, nj = surface.GetSegmentsCount(k); j < nj; ++j) {
        const MbCurve2D* sigma = surface.GetSegment(k, j);
        if (sigma == nullptr) continue;
        MbRect sbox;
        sigma->AddYourGabaritTo(sbox);
        if (Overlap(sbox, box)) {
          CurveCurveIntersection(*sigma, gamma, onSegment, onCurve, uEps, vEps, false);
          for (unsigned p = 0, np = std::min(onSegment.Count(), onCurve.Count()); p < np; ++p) {
            const Turn turn = Classify(*sigma, onSegment[p], gamma, onCurve[p]);
            if (turn != Turn::None)
              AddBreak(breaks, onCurve[p], turn == Turn::Touch ? 2 : turn == Turn::Enter ? 4 : 3);
          }
        }
        onSegment.Flush();
        onCurve.Flush();
      }
    }
    const double tmin = gamma.GetTMin(), tmax = gamma.GetTMax();
    if (breaks.Count() == 0) {
      if (Inside(surface, gamma, 0.5 * (tmin + tmax)))
        result.Add(new MbSurfaceCurve(c->GetSurface(), gamma, true));
      continue;
    }
    unsigned index = 0;
    breaks.Add(SortOutBreak{tmin, 0}, index);
    breaks.Add(SortOutBreak{tmax, 1}, index);
    for (unsigned b = 0; b + 1 < breaks.Count(); ++b) {
      const SortOutBreak b1 = breaks[b], b2 = breaks[b + 1];
      bool take;
      if (b1.kind == 2 || b2.kind == 2)
        take = Inside(surface, gamma, 0.5 * (b1.t + b2.t));
      else
        take = (b1.kind == 4 && (b2.kind == 3 || b2.kind == 1)) || (b1.kind == 0 && b2.kind == 3);
      if (take) Append(result, c->Trimmed(b1.t, b2.t, 1));
    }
    breaks.Flush();
  }
}
