// Display data of a surface: polylines along parameter lines, the border mesh, the parameter lines
// of a display grid and the regular quadrangle grid over the whole rectangle. Every walk is the
// guarded walk of core: a step that is not finite or does not advance ends it at its end value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/base/triangle.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/detail/grid_float.h"
#include "vw3surf/surface/detail/parameter_lines.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/surface.h"

namespace {

void AddPoint(const MbSurface& s, double u, double v, MbPolygon3D& polygon) {
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  polygon.Add(MbFloatPoint3D(p));
}

// The rule of a surface's polyline walk: ending within eps of its end, at most as many intervals
// as a direction of a lattice.
detail::WalkRule PolylineRule(double eps) {
  detail::WalkRule rule;
  rule.endEps = eps;
  rule.maxIntervals = detail::kMaxSampleCount;
  return rule;
}

// Growth in proportion to the count while a polyline is walked (a fixed growth step copies a long
// polyline over once per step), the polygon's own growth step restored after.
class ProportionalGrowth {
public:
  explicit ProportionalGrowth(MbPolygon3D& polygon) : polygon_(polygon), delta_(polygon.Delta()) {
    polygon_.SetDelta(0);
  }
  ~ProportionalGrowth() { polygon_.SetDelta(delta_); }
  ProportionalGrowth(const ProportionalGrowth&) = delete;
  ProportionalGrowth& operator=(const ProportionalGrowth&) = delete;

private:
  MbPolygon3D& polygon_;
  uint16_t delta_;
};

} // namespace

// ---- GeometricItem --------------------------------------------------------------------------

void MbSurface::CalculateHideMesh(double sag, MbMesh& mesh) {
  const double umin = GetUMin(), umax = GetUMax(), vmin = GetVMin(), vmax = GetVMax();
  mesh.polygons.ReserveLarge(8);
  // A closed direction has no border lines across it: they lie on the seam.
  if (!IsVClosed()) {
    if (MbPolygon3D* p = mesh.AddPolygon()) CalculatePolygon(umin, umax, vmin, 0, sag, *p);
    if (MbPolygon3D* p = mesh.AddPolygon()) CalculatePolygon(umin, umax, vmax, 0, sag, *p);
  }
  if (!IsUClosed()) {
    if (MbPolygon3D* p = mesh.AddPolygon()) CalculatePolygon(vmin, vmax, umin, 1, sag, *p);
    if (MbPolygon3D* p = mesh.AddPolygon()) CalculatePolygon(vmin, vmax, umax, 1, sag, *p);
  }
  mesh.item = this;
  mesh.itemType = mit_Surface;
}

// ---- the operations every surface adds -------------------------------------------------------

void MbSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                               SArray<double>& us, SArray<double>& vs) const {
  if (ub < ua) std::swap(ua, ub);
  if (vb < va) std::swap(va, vb);
  if (IsPlanar()) {
    us.Reserve(2);
    vs.Reserve(2);
    us.Add(ua);
    us.Add(ub);
    vs.Add(va);
    vs.Add(vb);
    return;
  }
  const bool angular = kind > 0;
  // Each line steps by the smallest step found across the rectangle at the sample points of the
  // other direction. The lines of both directions share one budget of points: each walk takes at
  // most as many steps as the budget has evaluations of its step for them, and the lines are then
  // thinned until the grid they make fits it.
  int n = GetUCount(), m = GetVCount();
  detail::FitLattice(n, m);
  const unsigned usStart = us.Count(), vsStart = vs.Count();
  const double du = (ub - ua) / n;
  detail::AddLines(
      va, vb, int(detail::kMaxSurfacePoints / (n + 1)),
      [&](double v) {
        double h = std::numeric_limits<double>::infinity();
        for (int i = 0; i <= n; ++i) {
          const double u = ua + i * du;
          h = std::fmin(h, angular ? DeviationStepV(u, v, sag) : StepV(u, v, sag));
        }
        return h;
      },
      vs);
  const double dv = (vb - va) / m;
  detail::AddLines(
      ua, ub, int(detail::kMaxSurfacePoints / (m + 1)),
      [&](double u) {
        double h = std::numeric_limits<double>::infinity();
        for (int j = 0; j <= m; ++j) {
          const double v = va + j * dv;
          h = std::fmin(h, angular ? DeviationStepU(u, v, sag) : StepU(u, v, sag));
        }
        return h;
      },
      us);
  detail::FitLines(us, usStart, vs, vsStart);
}

void MbSurface::CalculateGrid(double sag, MbeGridType type, MbGrid& grid, int sense) {
  int cu = GetUCount(), cv = GetVCount();
  detail::FitLattice(cu, cv);
  // Growth in proportion to the count: a fine grid's lines are not copied over once per ten.
  SArray<double> us(static_cast<unsigned>(cu) + 1, 0);
  SArray<double> vs(static_cast<unsigned>(cv) + 1, 0);
  GetTesselation(sag, type == grt_Params ? 1 : 0, GetUMin(), GetUMax(), GetVMin(), GetVMax(), us, vs);
  const unsigned nu = us.Count(), nv = vs.Count();
  if (nu == 0 || nv == 0) return;
  // The vertex indices count into the array the type names: the points, or the parameters of the
  // parameter grids.
  const bool params = type == grt_Params || type == grt_ParamsPoints;
  const uint32_t start = params ? grid.params.Count() : grid.points.Count();
  const uint64_t count = static_cast<uint64_t>(nu) * nv;
  if (count <= std::numeric_limits<uint32_t>::max()) {
    const unsigned c = static_cast<unsigned>(count);
    if (params) grid.params.Reserve(c);
    if (type != grt_Params) grid.points.Reserve(c);
    if (!params) grid.normals.Reserve(c);
    grid.quadrangles.Reserve((nu - 1) * (nv - 1));
  }
  for (unsigned j = 0; j < nv; ++j) {
    const double v = vs[j];
    for (unsigned i = 0; i < nu; ++i) {
      const double u = us[i];
      if (params) grid.params.Add(detail::GridParam(u, v));
      if (type == grt_Params) continue;
      MbCartPoint3D p;
      _PointOn(u, v, p);
      grid.points.Add(MbFloatPoint3D(p));
      if (params) continue;
      MbVector3D n;
      _Normal(u, v, n);
      if (sense < 0) n = -n;
      grid.normals.Add(MbFloatPoint3D(n));
    }
  }
  for (unsigned j = 0; j + 1 < nv; ++j) {
    for (unsigned i = 0; i + 1 < nu; ++i) {
      const uint32_t a = start + j * nu + i, b = a + nu;
      if (sense >= 0)
        grid.quadrangles.Add(MbQuadrangle(a, a + 1, b + 1, b, true));
      else
        grid.quadrangles.Add(MbQuadrangle(b, b + 1, a + 1, a, true));
    }
  }
}

// ---- helpers --------------------------------------------------------------------------------

void MbSurface::CalculatePolygon(double ua, double va, double ub, double vb, double sag,
                                 MbPolygon3D& polygon) const {
  if (!std::isfinite(ua) || !std::isfinite(va)) return;
  ub = std::min(ub, GetUMax());
  vb = std::min(vb, GetVMax());
  const double du = ub - ua, dv = vb - va, eps = Math3D::paramEpsilon;
  AddPoint(*this, ua, va, polygon);
  if (!(std::fabs(du) > eps || std::fabs(dv) > eps)) return;
  // The walk runs over the distance along the parameter that changes more.
  const bool alongV = std::fabs(dv) > std::fabs(du);
  const double d = alongV ? dv : du, sign = d < 0.0 ? -1.0 : 1.0, ratio = alongV ? du / dv : dv / du;
  auto at = [&](double w, double& u, double& v) {
    const double s = sign * w;
    u = alongV ? ua + s * ratio : ua + s;
    v = alongV ? va + s : va + s * ratio;
  };
  const double len = std::fabs(d);
  const ProportionalGrowth growth(polygon);
  detail::Walk(
      0.0, len, PolylineRule(eps),
      [&](double w) {
        double u, v;
        at(w, u, v);
        return alongV ? StepV(u, v, sag) : StepU(u, v, sag);
      },
      [&](double, double w) {
        double u = ub, v = vb;
        if (w < len) at(w, u, v);
        AddPoint(*this, u, v, polygon);
      });
}

void MbSurface::CalculatePolygon(double t1, double t2, double fixed, int direction, double sag,
                                 MbPolygon3D& polygon) const {
  if (!std::isfinite(t1) || !std::isfinite(fixed)) return;
  const bool alongU = direction == 0;
  t2 = std::min(t2, alongU ? GetUMax() : GetVMax());
  auto add = [&](double t) {
    alongU ? AddPoint(*this, t, fixed, polygon) : AddPoint(*this, fixed, t, polygon);
  };
  add(t1);
  const double eps = Math3D::paramEpsilon;
  if (!(t2 - eps > t1)) return;
  const ProportionalGrowth growth(polygon);
  detail::Walk(
      t1, t2, PolylineRule(eps),
      [&](double t) { return alongU ? StepU(t, fixed, sag) : StepV(fixed, t, sag); },
      [&](double, double t) { add(t); });
}

void MbSurface::AddTesselation(double sag, int uBoundsOnly, int kind, double ua, double ub, double va,
                               double vb, SArray<double>& us, SArray<double>& vs) const {
  if (ub < ua) std::swap(ua, ub);
  if (vb < va) std::swap(va, vb);
  const bool angular = kind > 0;
  if (uBoundsOnly != 0) {
    us.Reserve(2);
    us.Add(ua);
    us.Add(ub);
    detail::AddLines(
        va, vb, detail::kMaxWalkIntervals,
        [&](double v) { return angular ? DeviationStepV(ua, v, sag) : StepV(ua, v, sag); }, vs);
  } else {
    vs.Reserve(2);
    vs.Add(va);
    vs.Add(vb);
    detail::AddLines(
        ua, ub, detail::kMaxWalkIntervals,
        [&](double u) { return angular ? DeviationStepU(u, va, sag) : StepU(u, va, sag); }, us);
  }
}
