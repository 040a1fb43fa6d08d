// The bounded surface's whole-surface queries restricted to its region: the box, the loops for a
// triangulation, the mesh, the border pieces, curve intersections and distances.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/check_poly.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/curve/detail/pair_budget.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/detail/bounded_grid_loops.h"
#include "vw3surf/surface/detail/sample_budget.h"

namespace {

constexpr int kIsoclineBudget = 16;

// The index brought into 0 ... n - 1 for any sign of i; n > 0. Callers shift by k - 1 only
// after reducing, so that no sum can overflow.
int Cyclic(int i, int n) {
  const int r = i % n;
  return r < 0 ? r + n : r;
}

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

// Both derivatives must turn near the cell: the u-derivative along its lower or upper edge and
// the v-derivative along its left or right edge. a0, a1: column k - 1 at rows j - 1, j; b0, b1:
// column k at rows j - 1, j.
bool BothTurn(const Derivs& a0, const Derivs& a1, const Derivs& b0, const Derivs& b1, int axis) {
  const double t = detail::kFixedAngleRegion;
  const bool alongU = Component(a0.su, axis) * Component(b0.su, axis) < t ||
                      Component(a1.su, axis) * Component(b1.su, axis) < t;
  const bool alongV = Component(a0.sv, axis) * Component(a1.sv, axis) < t ||
                      Component(b0.sv, axis) * Component(b1.sv, axis) < t;
  return alongU && alongV;
}

bool CountsFromBasisV(int code) {
  return code == gt_ConeSurface || code == gt_CylinderSurface || code == gt_RuledSurface ||
         code == gt_ExtrusionSurface;
}

} // namespace

// ---- box, mesh, border pieces, curve intersections and distances of the region ----------------

void MbCurveBoundedSurface::CalculateHideMesh(double sag, MbMesh& mesh) {
  if (curves.Count() == 0)
    basisSurface->CalculateHideMesh(sag, mesh);
  else
    for (MbContourOnSurface* c : curves) c->CalculateMesh(sag, mesh);
  mesh.item = this;
  mesh.itemType = mit_Surface;
}

void MbCurveBoundedSurface::GetLimitPoint(int k, MbCartPoint3D& p) const {
  const int n = curves.Count() == 0 ? 0 : curves[0]->GetSegmentsCount();
  if (n <= 0) {
    MbSurface::GetLimitPoint(k, p);
    return;
  }
  curves[0]->FindCorner(Cyclic(Cyclic(k, n) + n - 1, n), p);
}

void MbCurveBoundedSurface::GetLimitPoint(int k, MbCartPoint& uv) const {
  const int n = curves.Count() == 0 ? 0 : curves[0]->GetSegmentsCount();
  if (n <= 0) {
    MbSurface::GetLimitPoint(k, uv);
    return;
  }
  curves[0]->FindCorner(Cyclic(Cyclic(k, n) + n - 1, n), uv);
}

void MbCurveBoundedSurface::CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv,
                                              SArray<double>& tt, bool ext, bool curveExt) const {
  if (curves.Count() == 0) {
    MbSurface::CurveIntersection(curve, uv, tt, ext, curveExt);
    return;
  }
  const unsigned uvStart = uv.Count(), tStart = tt.Count();
  if (basisSurface->IsA() == gt_Plane)
    basisSurface->CurveIntersection(curve, uv, tt, true, curveExt);
  else
    MbSurface::CurveIntersection(curve, uv, tt, ext, curveExt);
  if (ext) return;
  if (uv.Count() < uvStart || tt.Count() < tStart) return;
  // Only this call's pairs are filtered: what the caller held stays.
  const unsigned added = std::min(uv.Count() - uvStart, tt.Count() - tStart);
  for (unsigned i = added; i-- > 0;) {
    if (PointClassification(uv[uvStart + i]) != -1) continue;
    uv.RemoveInd(uvStart + i);
    tt.RemoveInd(tStart + i);
  }
}

double MbCurveBoundedSurface::DistanceToCurve(MbCurve3D& curve, double& u, double& v, double& t) {
  // The base's search and the contours' searches with curve are one pair search: they share its
  // budget and walk curve once. A contour left no budget has no pair (infinitely far).
  detail::PairScope scope(&curve);
  double d = MbSurface::DistanceToCurve(curve, u, v, t);
  bool ok = PointClassification(MbCartPoint(u, v)) >= 0;
  for (MbContourOnSurface* c : curves) {
    double tc = c->GetTMin(), tcurve = curve.GetTMin();
    const double dc = c->DistanceToCurve(curve, tc, tcurve);
    if (!std::isfinite(dc) || !(dc < detail::kInfinitelyFar)) continue;
    if (dc < d || !ok) {
      MbCartPoint p;
      c->GetContour().PointOn(tc, p);
      // The correcting form keeps the parameter on the curve whatever an override of the
      // curve search hands back (the library's own search answers within the range).
      MbCartPoint3D q;
      curve.PointOn(tcurve, q);
      u = p.x, v = p.y, t = tcurve, d = dc, ok = true;
    }
  }
  return d;
}

double MbCurveBoundedSurface::DistanceToSurface(MbSurface& other, double& ua, double& va, double& ub,
                                                double& vb) {
  double d = MbSurface::DistanceToSurface(other, ua, va, ub, vb);
  bool ok =
      PointClassification(MbCartPoint(ua, va)) >= 0 && other.PointClassification(MbCartPoint(ub, vb)) >= 0;
  // The searches of other with the contours are one pair search: they share its budget.
  detail::PairScope scope;
  for (MbContourOnSurface* c : curves) {
    double u = ub, v = vb, tc = c->GetTMin();
    const double dc = other.DistanceToCurve(*c, u, v, tc);
    if (!std::isfinite(dc) || !(dc < detail::kInfinitelyFar)) continue;
    if (dc < d || !ok) {
      MbCartPoint p;
      c->GetContour().PointOn(tc, p);
      ua = p.x, va = p.y, ub = u, vb = v, d = dc, ok = true;
    }
  }
  return d;
}

void MbCurveBoundedSurface::CalculateGabarit(MbCube& box) {
  box.SetEmpty();
  if (curves.Count() == 0) {
    MbSurface::CalculateGabarit(box);
    return;
  }
  if (basisSurface->IsA() == gt_Plane) {
    curves[0]->AddYourGabaritTo(box);
    return;
  }
  for (MbContourOnSurface* c : curves) c->AddYourGabaritTo(box);
  const double ureg = GetURegion(), vreg = GetVRegion();
  const MbSurface& b = *basisSurface;
  if (std::fabs(umin - b.GetUMin()) < ureg && std::fabs(umax - b.GetUMax()) < ureg &&
      std::fabs(vmin - b.GetVMin()) < vreg && std::fabs(vmax - b.GetVMax()) < vreg) {
    if (basisSurface->gabarit.IsEmpty()) {
      MbCube whole;
      basisSurface->CalculateGabarit(whole);
      basisSurface->gabarit = whole;
    }
    if (!basisSurface->gabarit.IsEmpty()) box |= basisSurface->gabarit;
    return;
  }
  int nu = std::max(GetUCount(), 1);
  int nv = std::max(CountsFromBasisV(b.IsA()) ? b.GetVCount() : GetVCount(), 1);
  detail::FitLattice(nu, nv);
  const double du = (umax - umin) / nu, dv = (vmax - vmin) / nv;
  const MbVector3D axes[3] = {MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0),
                              MbVector3D(0.0, 0.0, 1.0)};
  // Only two columns of derivatives are kept: the previous one and the running one.
  std::vector<Derivs> prev(size_t(nv) + 1);
  // The middles of the cells that may hold an extreme, with its axis.
  std::vector<detail::BoxCell> cells;
  double u = umin, v = vmin;
  for (int j = 0; j <= nv; ++j, v += dv) {
    box.IncludePoint(PointAt(*this, u, v));
    prev[size_t(j)] = DerivsAt(*this, u, v);
  }
  for (int k = 1; k <= nu; ++k) {
    const double uPrev = u;
    u += du;
    v = vmin;
    box.IncludePoint(PointAt(*this, u, v));
    Derivs cur0 = DerivsAt(*this, u, v);
    for (int j = 1; j <= nv; ++j) {
      const double vPrev = v;
      v += dv;
      box.IncludePoint(PointAt(*this, u, v));
      Derivs cur1 = DerivsAt(*this, u, v);
      for (int axis = 0; axis < 3; ++axis)
        if (BothTurn(prev[size_t(j - 1)], prev[size_t(j)], cur0, cur1, axis))
          cells.push_back({0.5 * (uPrev + u), 0.5 * (vPrev + v), axis});
      prev[size_t(j - 1)] = cur0;
      cur0 = cur1;
    }
    prev[size_t(nv)] = cur0;
  }
  // The box takes the least and greatest values whatever their order, so the searches may follow
  // the lattice.
  const size_t stride = detail::SearchStride(cells.size());
  for (size_t n = 0; n < cells.size(); n += stride) {
    double um = cells[n].u, vm = cells[n].v;
    const int axis = cells[n].axis;
    if (IsoclinalNewton(axes[axis], kIsoclineBudget, um, vm) != detail::newton_Found) continue;
    // An extreme of the basis that the region cuts away does not count.
    if (PointClassification(MbCartPoint(um, vm)) < 0) continue;
    MbCartPoint3D e = PointAt(*this, um, vm);
    const double c = Component(e, axis);
    if (c < Component(box.pmin, axis)) Component(box.pmin, axis) = c;
    if (c > Component(box.pmax, axis)) Component(box.pmax, axis) = c;
  }
}

MbContour* MbCurveBoundedSurface::MakeContour(bool sense) const {
  if (curves.Count() != 0 && curves[0]->GetSegmentsCount() > 0) {
    if (MbContour* copy = dynamic_cast<MbContour*>(curves[0]->GetContour().Duplicate())) {
      if (!sense) copy->Inverse();
      return copy;
    }
  }
  return MbSurface::MakeContour(sense);
}

MbLineSegment* MbCurveBoundedSurface::MakeSegment(int k, bool sense) const {
  if (curves.Count() == 0 || curves[0]->GetSegmentsCount() <= 0) return MbSurface::MakeSegment(k, sense);
  const MbCurve2D* segment = GetSegment(0, k);
  const MbLineSegment* line = dynamic_cast<const MbLineSegment*>(segment);
  if (line == nullptr) return nullptr;
  MbLineSegment* copy = dynamic_cast<MbLineSegment*>(line->Duplicate());
  if (copy != nullptr && !sense) copy->Inverse();
  return copy;
}

MbCurve2D* MbCurveBoundedSurface::MakeSegment(int i, int k, bool sense) const {
  const MbContourOnSurface* c = GetCurve(i);
  if (c == nullptr || c->GetSegmentsCount() <= 0) return MbSurface::MakeSegment(k, sense);
  MbCurve2D* copy = c->GetContour().GetSegment(size_t(Cyclic(k, c->GetSegmentsCount())))->Duplicate();
  if (copy != nullptr && !sense) copy->Inverse();
  return copy;
}

MbCurve2D* MbCurveBoundedSurface::GetSegment(int i, int k) const {
  const int count = GetCurvesCount();
  if (count == 0) return nullptr;
  const MbContourOnSurface* c = curves[size_t(Cyclic(i, count))];
  const int n = c->GetSegmentsCount();
  if (n <= 0) return nullptr;
  return c->GetContour().GetSegment(size_t(Cyclic(k, n)));
}

// ---- the loops of the region for a triangulation ---------------------------------------------

double detail::BoundedGridTolerance(MbCurveBoundedSurface& s) {
  if (s.gabarit.IsEmpty()) {
    MbCube box;
    s.CalculateGabarit(box);
    s.gabarit = box;
  }
  double diag = s.gabarit.GetDiagonal();
  if (diag < 1.0) diag = 1.0;
  const double tol =
      Math3D::metricAccuracy * ((s.GetUMax() - s.GetUMin()) + (s.GetVMax() - s.GetVMin())) / diag;
  return std::max(tol, 1e-7);
}

int detail::BoundedGridLoops(MbCurveBoundedSurface& s, double sag, MbeGridType type,
                             PArray<SArray<MbCartPoint>>& loops) {
  const int count = s.GetCurvesCount();
  if (count == 0) return 0;
  const double tol = BoundedGridTolerance(s);
  std::vector<SArray<MbCartPoint>*> made;
  made.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    // The automatic step: a contour's polygon may take as many points as its walk allows (100,000),
    // and a fixed step of places would copy the whole list again every few of them.
    auto* poly = new SArray<MbCartPoint>(0, 1);
    const double area = s.GetCurve(i)->CreatePoly(sag, type == grt_Params ? 1 : 0, *poly);
    CheckPoly(*poly, nullptr, tol);
    if (poly->Count() <= 2) {
      delete poly;
      // Without its outer border the region has no inside: a hole must not become the region.
      if (i == 0) return 0;
      continue;
    }
    if ((i == 0 && area < 0.0) || (i > 0 && area >= 0.0)) InvertPoly(*poly, nullptr);
    made.push_back(poly);
  }
  for (SArray<MbCartPoint>* poly : made) loops.Add(poly);
  return static_cast<int>(made.size());
}
