// Independent space curves of curves lying on surfaces.
#include "vw3surf/intcurve/space_curve_of_surface_curve.h"

#include <algorithm>
#include <cstdint>

#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/poly_curve.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

// The approximation of carried points: its tolerance and order.
constexpr double kApproxTolerance = 1e-05;
constexpr int kApproxOrder = 4;

} // namespace

MbCurve3D* SpaceCurveOfIntersection(const MbSurfaceIntersectionCurve& curve) {
  const bool plane1 = curve.GetOneSurfacePnt()->IsA() == gt_Plane;
  const bool plane2 = curve.GetTwoSurfacePnt()->IsA() == gt_Plane;
  if (plane1 && plane2) {
    MbCartPoint3D p0, p1;
    // PointOn takes the parameter by reference and may move it, so each end gets a freshly loaded
    // variable instead of a constant or a shared value.
    double t = curve.GetTMin();
    curve.PointOn(t, p0);
    t = curve.GetTMax();
    curve.PointOn(t, p1);
    return new MbLineSegment3D(p0, p1);
  }
  return SpaceCurveOfSurfaceCurve(plane1 || !plane2 ? curve.GetCurveOne() : curve.GetCurveTwo());
}

MbCurve3D* SpaceCurveOfSurfaceCurve(const MbSurfaceCurve& curve) {
  const MbCurve2D& c = curve.GetCurve();
  const MbSurface& s = curve.GetSurface();
  const int type = c.IsA();
  if (type == mt_Polyline || type == mt_Bezier || type == mt_Hermit) {
    SArray<MbCartPoint3D> points;
    const unsigned first = type == mt_Bezier ? 1 : 0;
    // A Bezier of 9 defining points gives those at 1, 4 and 7; a Hermite curve of 6 gives 0, 2 and
    // 4. The points in between are left out because the joining curve finds its own shape between
    // the carried ones.
    const unsigned step = type == mt_Bezier ? 3 : type == mt_Hermit ? 2 : 1;
    MapPointsOntoSurface(c, s, first, step, points);
    return CurveThroughPoints(points, c.IsClosed(), true);
  }
  if (type == mt_Nurbs) {
    const MbNurbs& flat = static_cast<const MbNurbs&>(c);
    SArray<MbCartPoint3D> points;
    MapPointsOntoSurface(c, s, 0, 1, points);
    MbNurbs3D* nurbs = new MbNurbs3D();
    // Nothing else holds the new NURBS yet, so a refused Init must delete it here before the
    // general conversion takes over.
    if (!nurbs->Init(flat.order, c.IsClosed(), points, flat.weights, flat.knots, ncf_FreeForm)) {
      delete nurbs;
      return curve.MakeCurve(true);
    }
    return nurbs;
  }
  if (type == mt_TrimmedCurve || type == mt_ReparamCurve) {
    MbCurve3D* r = nullptr;
    {
      // The recursion takes off one wrapper per call: a trimmed curve over a NURBS reaches the
      // NURBS branch, and the space curve built there is trimmed on the way back. The inner scope
      // ends the temporary surface curve before its result is wrapped.
      const MbSurfaceCurve basis(s, c.GetBasisCurve(), true);
      r = SpaceCurveOfSurfaceCurve(basis);
    }
    if (r == nullptr) return nullptr;
    if (type == mt_TrimmedCurve) {
      const MbTrimmedCurve& trimmed = static_cast<const MbTrimmedCurve&>(c);
      const double t1 = trimmed.GetTrim1(), t2 = trimmed.GetTrim2();
      return new MbTrimmedCurve3D(*r, t1, t2, t2 > t1 ? 1 : -1, true);
    }
    return new MbReparamCurve3D(*r, c.GetTMin(), c.GetTMax());
  }
  return curve.MakeCurve(true);
}

MbCurve3D* CurveThroughPoints(SArray<MbCartPoint3D>& points, bool closed, bool approximate) {
  const unsigned n = points.Count();
  if (n <= 1) return nullptr;
  // Two points give a segment whatever closed and approximate say.
  if (n == 2) return new MbNurbs3D(2, points, false);
  if (!approximate) return new MbBezier3D(points, closed, 0);
  MbNurbs3D* nurbs = new MbNurbs3D();
  bool appended = false;
  // The approximation is not told that the curve is closed, so the closing point has to stand in
  // the array itself; an array that already ends on its first point is left alone.
  if (closed && !(points[0] == points[n - 1])) {
    points.Add(points[0]);
    appended = true;
  }
  if (CreateApproximateNurbs3D(points, kApproxTolerance, kApproxOrder, *nurbs)) return nurbs;
  delete nurbs;
  // The Bezier receives the closed flag instead, so the repeated point would count twice; removing
  // it also hands the caller's array back as it came.
  if (appended) points.RemoveInd(points.Count() - 1);
  return new MbBezier3D(points, closed, 0);
}

void MapPointsOntoSurface(const MbCurve2D& curve, const MbSurface& surface, unsigned first, unsigned step,
                          SArray<MbCartPoint3D>& out) {
  const MbPolyCurve* poly = dynamic_cast<const MbPolyCurve*>(&curve);
  if (poly == nullptr || step == 0) return;
  const unsigned n = poly->pointList.Count();
  if (first >= n) return;
  // The growth step is 16 bits wide: a longer list grows by its widest step.
  const unsigned coming = (n - first) / step;
  out.SetDelta(static_cast<uint16_t>(std::min<unsigned>(std::max(coming, 1u), UINT16_MAX)));
  for (unsigned i = first; i < n; i += step) {
    MbCartPoint3D p;
    surface._PointOn(poly->pointList[i].x, poly->pointList[i].y, p);
    out.Add(p);
    // Leaving before the increment keeps i + step from wrapping round in unsigned arithmetic when
    // step is very large.
    if (n - i <= step) break;
  }
}
