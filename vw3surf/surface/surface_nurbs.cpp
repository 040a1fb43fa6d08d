// The conversion of any surface into a bicubic spline surface: parameters chosen from the shape
// of its iso-lines, rows interpolated along u with the surface's end derivatives, and the rows'
// control points interpolated along v.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/containers/array2.h"
#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

constexpr int kOrder = 4;
constexpr int kRefinementRounds = 3;

// The interpolation parameters of the straight parameter line from a to b on the surface, run
// over [t1, t2] (its own coordinate along the line).
bool LineParams(const MbSurface& s, const MbCartPoint& a, const MbCartPoint& b, double t1, double t2,
                SArray<double>& params) {
  MbLineSegment* line = new MbLineSegment(a, b);
  MbReparamCurve* run = new MbReparamCurve(*line, t1, t2);
  // The surface curve holds the reparametrised line, which holds the segment: both go with it.
  MbSurfaceCurve curve(s, *run, true);
  SArray<MbCartPoint3D> points;
  bool closed = false;
  CrtIntrpltnPr(kRefinementRounds, Math::LengthEps, curve, points, params, closed);
  return params.Count() > 1;
}

// The merged parameters along one direction from count + 1 sampling lines spaced by the whole
// span: uDirection lines run along u at v = fixed0 + i span / count.
bool DirectionParams(const MbSurface& s, bool uDirection, double t1, double t2, double fixed0, double span,
                     int count, SArray<double>& result) {
  PArray<SArray<double>> lists(size_t(count) + 1, 1, true);
  double f = fixed0;
  for (int i = 0; i <= count; ++i, f += span / count) {
    std::unique_ptr<SArray<double>> list(new SArray<double>(0, 16));
    const MbCartPoint a = uDirection ? MbCartPoint(t1, f) : MbCartPoint(f, t1);
    const MbCartPoint b = uDirection ? MbCartPoint(t2, f) : MbCartPoint(f, t2);
    LineParams(s, a, b, t1, t2, *list);
    lists.Add(list.release());
  }
  return CreateStepParams(lists, result) && result.Count() > 1;
}

} // namespace

MbSplineSurface* MbSurface::Nurbs(double ua, double ub, double va, double vb, bool) {
  const double umin = GetUMin(), umax = GetUMax(), vmin = GetVMin(), vmax = GetVMax();
  if (!CheckExParamRgn(umin, umax, IsUClosed(), ua, ub) || !CheckExParamRgn(vmin, vmax, IsVClosed(), va, vb))
    return nullptr;
  // Held for the duration, so that the sampling lines' surface curves cannot delete a surface
  // nobody else holds; the count is given back as it was.
  ++useCount;
  MbSplineSurface* result = nullptr;
  SArray<double> U(0, 16), V(0, 16);
  if (DirectionParams(*this, true, ua, ub, va, vmax - vmin, std::max(GetVCount(), 3), U) &&
      DirectionParams(*this, false, va, vb, ua, umax - umin, std::max(GetUCount(), 3), V)) {
    // Rows along u: all share U and the end conditions, so they share one knot vector.
    const unsigned rows = V.Count();
    std::vector<SArray<MbCartPoint3D>> columns;
    SArray<double> uKnots, vKnots;
    bool ok = true;
    SArray<MbCartPoint3D> q(U.Count(), 1);
    for (unsigned r = 0; r < rows && ok; ++r) {
      q.Flush();
      for (unsigned k = 0; k < U.Count(); ++k) {
        MbCartPoint3D p;
        _PointOn(U[k], V[r], p);
        q.Add(p);
      }
      MbVector3D d0, d1;
      _DeriveU(ua, V[r], d0);
      _DeriveU(ub, V[r], d1);
      MbNurbs3D row;
      ok = row.CreateNURBS4(q, U, d0, d1, false, true, true);
      if (!ok) break;
      if (r == 0) columns.assign(row.pointList.Count(), SArray<MbCartPoint3D>(rows, 1));
      ok = row.pointList.Count() == columns.size();
      for (unsigned c = 0; c < columns.size() && ok; ++c) columns[c].Add(row.pointList[c]);
      uKnots = row.knots;
    }
    Array2<MbCartPoint3D> net;
    Array2<double> weights;
    for (unsigned c = 0; c < columns.size() && ok; ++c) {
      MbNurbs3D column;
      ok = column.CreateNURBS4(columns[c], V, false);
      if (!ok) break;
      if (c == 0) {
        net.SetSize(column.pointList.Count(), unsigned(columns.size()));
        weights.SetSize(column.pointList.Count(), unsigned(columns.size()));
      }
      ok = column.pointList.Count() == net.RowCount();
      for (unsigned r = 0; r < net.RowCount() && ok; ++r) {
        net(r, c) = column.pointList[r];
        weights(r, c) = 1.0;
      }
      vKnots = column.knots;
    }
    if (ok && !columns.empty())
      result = new MbSplineSurface(kOrder, kOrder, false, false, net, weights, uKnots, vKnots);
  }
  --useCount;
  return result;
}

MbSplineSurface* MbSurface::Nurbs(bool flag) {
  return Nurbs(GetUMin(), GetUMax(), GetVMin(), GetVMax(), flag);
}
