#include "vw3surf/surface/curve_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/containers/parray.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/surface/detail/intersection_curve_parts.h"
#include "vw3surf/surface/param_point_list.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/surface/surface_projection.h"

namespace {

// The seam bookkeeping of one closed direction while the feet are collected.
struct Seam {
  bool closed = false;
  double lo = 0.0, hi = 0.0;
  bool nearLow = false, nearHigh = false;
  double shift = 0.0;

  void Start(bool isClosed, double min, double max, double t) {
    closed = isClosed;
    lo = min;
    hi = max;
    const double third = (max - min) / 3.0;
    nearLow = t < min + third;
    nearHigh = t > max - third;
    shift = 0.0;
  }
  // A new foot t, already wrapped into the period: the continuous value to store.
  double Follow(double t) {
    if (!closed) return t;
    TrackPeriodShift(lo, hi, nearLow, nearHigh, shift, t);
    return t + shift;
  }
};

// The part of v perpendicular to the unit vector d.
MbVector3D Across(const MbVector3D& v, const MbVector3D& d) { return v - d * (v * d); }

} // namespace

bool CurveProjectionPoints(const MbSurface& s, const MbCurve3D& c, MbVector3D* d, double t1, double t2,
                           double sag, SArray<MbCartPoint>& points) {
  points.Flush();
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  const bool uclosed = s.IsUClosed(), vclosed = s.IsVClosed();
  const double ru = s.GetURegion(), rv = s.GetVRegion();
  if (d != nullptr && d->Length() != 0.0) d->Normalize();
  if (!std::isfinite(t1) || !std::isfinite(t2)) return false;

  MbCartPoint3D p;
  c._PointOn(t1, p);
  double u = umin, v = vmin;
  const bool found =
      d != nullptr ? s.NearDirectPointProjection(p, *d, u, v, true) : s.NearPointProjection(p, u, v, true);
  if (!found) return false;
  CorrectParameter(true, uclosed, umin, umax, u, ru);
  CorrectParameter(true, vclosed, vmin, vmax, v, rv);
  Seam su, sv;
  su.Start(uclosed, umin, umax, u);
  sv.Start(vclosed, vmin, vmax, v);
  points.Add(MbCartPoint(u, v));

  if (t1 < t2 - Math3D::paramRegion) {
    // The walk is core's: its cap bounds the feet, and a curve step that is not finite and
    // positive (flagged here, answered as NaN) ends it without a last foot at t2.
    bool badStep = false;
    detail::WalkRule rule;
    rule.endEps = Math3D::paramRegion;
    auto step = [&](double t) {
      const double h = c.DeviationStep(t, sag);
      if (!(std::isfinite(h) && h > 0.0)) {
        badStep = true;
        return std::numeric_limits<double>::quiet_NaN();
      }
      MbVector3D T, tu, tv;
      c._Tangent(t, T);
      s._TangentU(u, v, tu);
      s._TangentV(u, v, tv);
      if (d != nullptr) {
        tu = Across(tu, *d);
        tv = Across(tv, *d);
      }
      const double a = tu * T, b = tv * T;
      const double k = h * std::sqrt(a * a + b * b);
      // A surface whose tangents are not finite here still moves on by the smallest step.
      return k >= Math3D::paramDeltaMin ? k : Math3D::paramDeltaMin;
    };
    auto visit = [&](double, double t) {
      if (badStep) return false;
      MbCartPoint3D q;
      c._PointOn(t, q);
      double nu = u, nv = v, w = 0.0;
      const int r = d != nullptr
                        ? s.DirectPointProjectionNewton(q, *d, detail::kProjectionIterations, nu, nv, w, true)
                        : s.PointProjectionNewton(q, detail::kProjectionIterations, nu, nv, true);
      if (r != 1) return false;
      CorrectParameter(false, uclosed, umin, umax, nu, ru);
      CorrectParameter(false, vclosed, vmin, vmax, nv, rv);
      u = su.Follow(nu);
      v = sv.Follow(nv);
      points.Add(MbCartPoint(u, v));
      return true;
    };
    detail::Walk(t1, t2, rule, step, visit);
  }

  if (points.Count() < 2) {
    points.Flush();
    return false;
  }
  if (uclosed || vclosed) ShiftIntoPeriod(umin, umax, vmin, vmax, uclosed, vclosed, points);
  IsStraightPoints(points, true);
  return true;
}

MbCurve2D* CurveProjection(const MbSurface& s, const MbCurve3D& c, double t1, double t2, double sag,
                           MbVector3D* d) {
  // An intersection curve already knows its image on either of its surfaces.
  detail::IntersectionCurveParts parts;
  if (detail::GetIntersectionCurveParts(c, parts)) {
    const MbCurve2D* half = nullptr;
    if (parts.surface1 != nullptr && parts.surface1->IsSame(s))
      half = parts.curve1;
    else if (parts.surface2 != nullptr && parts.surface2->IsSame(s))
      half = parts.curve2;
    if (half != nullptr) return CreateCurveSegment(*half, t1, t2, 1);
  }
  const MbSurface& basis = s.GetSurface();
  if (basis.IsA() != gt_Plane || d != nullptr) {
    SArray<MbCartPoint> points;
    if (!CurveProjectionPoints(s, c, d, t1, t2, sag, points)) return nullptr;
    return CreatePolyCurve(points, points.Count() == 2 ? mt_LineSegment : mt_Polyline);
  }
  // The plane's own coordinates, so that the map's points are the plane's parameters whatever the
  // length and angle of its axes.
  MbCartPoint3D origin;
  MbVector3D x, y;
  basis._PointOn(0.0, 0.0, origin);
  basis._DeriveU(0.0, 0.0, x);
  basis._DeriveV(0.0, 0.0, y);
  MbPlacement3D place;
  place.InitXY(origin, x, y, false);
  MbCurve2D* map = c.GetMap(place, sag, nullptr);
  if (map == nullptr) return nullptr;
  // The map need not keep the curve's parameters (a surface curve maps to an arc over its angle):
  // where its range differs, [t1, t2] is found on it by the feet of the curve's points there.
  double a = t1, b = t2;
  const double ct0 = c.GetTMin(), ct1 = c.GetTMax(), mt0 = map->GetTMin(), mt1 = map->GetTMax();
  const double eps = Math3D::paramEpsilon * std::max(1.0, std::fabs(ct1 - ct0));
  if (std::fabs(mt0 - ct0) > eps || std::fabs(mt1 - ct1) > eps) {
    auto onMap = [&](double t, double guess) {
      MbCartPoint3D p;
      c._PointOn(t, p);
      place.PointInto(p);
      double u = guess;
      if (!map->NearPointProjection(MbCartPoint(p.x, p.y), u, false)) u = guess;
      return u;
    };
    a = std::fabs(t1 - ct0) <= eps ? mt0 : onMap(t1, mt0);
    b = std::fabs(t2 - ct1) <= eps ? mt1 : onMap(t2, mt1);
    // A closed map's foot of the far end may come back at its start.
    if (!(b > a) && map->IsClosed()) b += mt1 - mt0;
  }
  MbCurve2D* image = CreateCurveSegment(*map, a, b, 1);
  delete map;
  return image;
}

void ProjectCurveOnSurface(const MbSurface& s, const MbCurve3D& c, double sag, PArray<MbSurfaceCurve>& result,
                           MbVector3D* d) {
  MbCurve2D* image = CurveProjection(s, c, c.GetTMin(), c.GetTMax(), sag, d);
  if (image == nullptr) return;
  SArray<double> params;
  SArray<MbVector> shifts;
  s.CurveClassification(*image, params, shifts);
  for (unsigned i = 0; i + 1 < params.Count(); i += 2) {
    MbCurve2D* piece = CreateCurveSegment(*image, params[i], params[i + 1], 1);
    if (piece == nullptr) continue;
    const MbVector shift = i < shifts.Count() ? shifts[i] : MbVector(0.0, 0.0);
    if (std::fabs(shift.x) > Math3D::paramEpsilon || std::fabs(shift.y) > Math3D::paramEpsilon)
      piece->Move(shift);
    result.Add(new MbSurfaceCurve(s, *piece, true));
  }
  delete image;
}
