// The box, the projected rectangle, the iso-curves and the plane placement of any surface, from
// its evaluation alone: a lattice of samples refined by isoclinal searches where a cell may hide
// an extreme.
#include <vector>

#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/rect.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

constexpr int kIsoclineBudget = 16;

// The lattice of the whole rectangle: a count below 1 is taken as 1, and the counts are lowered
// to the budget of a surface's points.
struct Lattice {
  double umin, vmin, du, dv;
  int nu, nv;
  explicit Lattice(const MbSurface& s)
      : umin(s.GetUMin()), vmin(s.GetVMin()), du(0.0), dv(0.0), nu(s.GetUCount()), nv(s.GetVCount()) {
    detail::FitLattice(nu, nv);
    du = (s.GetUMax() - umin) / nu;
    dv = (s.GetVMax() - vmin) / nv;
  }
};

// The correcting forms on copies, so the running lattice parameters keep their sums.
MbCartPoint3D PointAt(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  return p;
}

struct Derivs {
  MbVector3D su, sv;
};

Derivs DerivsAt(const MbSurface& s, double u, double v) {
  Derivs d;
  double a = u, b = v;
  s.DeriveU(a, b, d.su);
  a = u, b = v;
  s.DeriveV(a, b, d.sv);
  return d;
}

double Component(const MbVector3D& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

double& Component(MbCartPoint3D& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// A component that changes sign or nearly vanishes along an edge of the cell.
bool CellMayHoldExtreme(const Derivs& a0, const Derivs& a1, const Derivs& b0, const Derivs& b1, int axis) {
  // a0, a1: column k - 1 at rows j - 1, j; b0, b1: column k at rows j - 1, j.
  const double t = detail::kFixedAngleRegion;
  return Component(a0.su, axis) * Component(b0.su, axis) < t ||
         Component(a1.su, axis) * Component(b1.su, axis) < t ||
         Component(a0.sv, axis) * Component(a1.sv, axis) < t ||
         Component(b0.sv, axis) * Component(b1.sv, axis) < t;
}

// The u (v) iso-curve as a cubic spline through a surface curve over the parameter segment.
MbCurve3D* IsoCurve(MbSurface& s, const MbCartPoint& from, const MbCartPoint& to) {
  MbLineSegment* segment = new MbLineSegment(from, to);
  // Held for the duration: the surface curve's release must delete neither the segment nor a
  // surface nobody else holds.
  segment->AddRef();
  ++s.useCount;
  MbCurve3D* result = nullptr;
  {
    MbSurfaceCurve curve(s, *segment, true);
    result = new MbCubicSpline3D(curve);
  }
  --s.useCount;
  if (segment->DecRef() <= 0) delete segment;
  return result;
}

} // namespace

MbCurve3D* MbSurface::CurveU(double v, MbCartPoint* range) {
  const double a = range != nullptr ? range->x : GetUMin(), b = range != nullptr ? range->y : GetUMax();
  return IsoCurve(*this, MbCartPoint(a, v), MbCartPoint(b, v));
}

MbCurve3D* MbSurface::CurveV(double u, MbCartPoint* range) {
  const double a = range != nullptr ? range->x : GetVMin(), b = range != nullptr ? range->y : GetVMax();
  return IsoCurve(*this, MbCartPoint(u, a), MbCartPoint(u, b));
}

void MbSurface::CalculateGabarit(MbCube& box) {
  const Lattice g(*this);
  const MbVector3D axes[3] = {MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0),
                              MbVector3D(0.0, 0.0, 1.0)};
  std::vector<Derivs> prev(size_t(g.nv) + 1);
  // The middles of the cells that may hold an extreme, with its axis.
  std::vector<detail::BoxCell> cells;
  MbCartPoint3D p = PointAt(*this, g.umin, g.vmin);
  MbCube b(p, p);
  double u = g.umin, v = g.vmin;
  for (int j = 0; j <= g.nv; ++j, v += g.dv) {
    b.IncludePoint(PointAt(*this, u, v));
    prev[size_t(j)] = DerivsAt(*this, u, v);
  }
  for (int k = 1; k <= g.nu; ++k) {
    const double uPrev = u;
    u += g.du;
    v = g.vmin;
    b.IncludePoint(PointAt(*this, u, v));
    Derivs cur0 = DerivsAt(*this, u, v);
    for (int j = 1; j <= g.nv; ++j) {
      const double vPrev = v;
      v += g.dv;
      b.IncludePoint(PointAt(*this, u, v));
      Derivs cur1 = DerivsAt(*this, u, v);
      for (int axis = 0; axis < 3; ++axis)
        if (CellMayHoldExtreme(prev[size_t(j - 1)], prev[size_t(j)], cur0, cur1, axis))
          cells.push_back({0.5 * (uPrev + u), 0.5 * (vPrev + v), axis});
      prev[size_t(j - 1)] = cur0;
      cur0 = cur1;
    }
    prev[size_t(g.nv)] = cur0;
  }
  // The box takes the least and greatest values whatever their order, so the searches may follow
  // the lattice.
  const size_t stride = detail::SearchStride(cells.size());
  for (size_t n = 0; n < cells.size(); n += stride) {
    double um = cells[n].u, vm = cells[n].v;
    const int axis = cells[n].axis;
    if (IsoclinalNewton(axes[axis], kIsoclineBudget, um, vm) != detail::newton_Found) continue;
    MbCartPoint3D e = PointAt(*this, um, vm);
    // An isoclinal point is an extreme of its own axis only.
    const double c = Component(e, axis);
    if (c < Component(b.pmin, axis)) Component(b.pmin, axis) = c;
    if (c > Component(b.pmax, axis)) Component(b.pmax, axis) = c;
  }
  box = b;
}

void MbSurface::CalculateRect(const MbPlacement3D& place, MbRect& rect) const {
  MbMatrix3D into;
  place.GetMatrixInto(into);
  auto local = [&](double u, double v) {
    MbCartPoint3D p = PointAt(*this, u, v);
    p.Transform(into);
    return p;
  };
  const Lattice g(*this);
  // Extremes in the order xmin, ymin, xmax, ymax with their parameters.
  MbCartPoint3D p0 = local(g.umin, g.vmin);
  double value[4] = {p0.x, p0.y, p0.x, p0.y};
  double pu[4] = {g.umin, g.umin, g.umin, g.umin}, pv[4] = {g.vmin, g.vmin, g.vmin, g.vmin};
  double u = g.umin;
  for (int i = 0; i <= g.nu; ++i, u += g.du) {
    double v = g.vmin;
    for (int j = 0; j <= g.nv; ++j, v += g.dv) {
      MbCartPoint3D p = local(u, v);
      const double c[4] = {p.x, p.y, p.x, p.y};
      for (int e = 0; e < 4; ++e) {
        // Among equal values a minimum takes the later sample, a maximum keeps the earlier one.
        if (e < 2 ? c[e] <= value[e] : c[e] > value[e]) {
          value[e] = c[e];
          pu[e] = u;
          pv[e] = v;
        }
      }
    }
  }
  rect.Init(value[0], value[1], value[2], value[3]);
  const MbVector3D dirs[4] = {-place.GetAxisX(), -place.GetAxisY(), place.GetAxisX(), place.GetAxisY()};
  for (int e = 0; e < 4; ++e) {
    double a = pu[e], b = pv[e];
    if (IsoclinalNewton(dirs[e], kIsoclineBudget, a, b) != detail::newton_Found) continue;
    MbCartPoint3D p = local(a, b);
    const double c = (e % 2 == 0) ? p.x : p.y;
    if (e < 2 ? c < value[e] : c > value[e]) value[e] = c;
    rect.Init(value[0], value[1], value[2], value[3]);
  }
}

bool MbSurface::GetPlacement(MbPlacement3D* place) const {
  if (IsA() == gt_Plane) {
    if (place != nullptr) GetPlanePlacement(*place);
    return true;
  }
  if (!IsPlanar()) return false;
  if (place == nullptr) return true;
  double u = 0.5 * (GetUMin() + GetUMax()), v = 0.5 * (GetVMin() + GetVMax());
  MbCartPoint3D origin = PointAt(*this, u, v);
  MbVector3D x, z;
  double a = u, b = v;
  DeriveU(a, b, x);
  a = u, b = v;
  Normal(a, b, z);
  place->Init(origin, z, x, false);
  return true;
}

bool MbSurface::GetPlanePlacement(MbPlacement3D& place) const {
  const MbSurface& s = GetSurface();
  if (s.IsA() != gt_Plane) return false;
  // On a plane the evaluation gives its origin and axes exactly.
  MbCartPoint3D origin;
  MbVector3D x, y;
  s._PointOn(0.0, 0.0, origin);
  s._DeriveU(0.0, 0.0, x);
  s._DeriveV(0.0, 0.0, y);
  place.InitXY(origin, x, y, true);
  return true;
}
