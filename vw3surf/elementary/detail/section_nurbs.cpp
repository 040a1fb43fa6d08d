/*
 * Builds exact rational spline surfaces from circles: a section circle becomes a NURBS curve, and
 * control nets are assembled from such curves. One path joins two ready sections by straight
 * lines; the other turns each control point of a meridian into a circle and stacks the converted
 * circles as rows. Rows run along v and columns along u in both nets, so the sections must agree
 * in point count. Failure at any stage comes back as false or null.
 */
#include "vw3surf/elementary/detail/section_nurbs.h"

#include <cmath>

#include "core/containers/array2.h"
#include "core/containers/sarray.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"

namespace detail {

bool SectionNurbs(const MbPlacement3D& place, double radius, double t1, double t2, bool flag,
                  MbNurbs3D& nurbs) {
  const MbCircle3D circle(place, radius);
  if (!circle.Nurbs(nurbs, t1, t2, 1, flag)) return false;
  nurbs.UnClamped(false); // already clamped when it comes open: then nothing changes
  // A spline of order k needs at least k control points, so a shorter result counts as a failed
  // conversion.
  return nurbs.order >= 2 && int(nurbs.pointList.Count()) >= nurbs.order;
}

MbSplineSurface* RuledSections(const MbNurbs3D& a, const MbNurbs3D& b, double va, double vb) {
  const int n = int(a.pointList.Count());
  // Only the point count of b is compared; its order, knots and weights must already match those
  // of a, because the surface takes these from a alone.
  if (n < 2 || int(b.pointList.Count()) != n || int(a.weights.Count()) != n) return nullptr;
  Array2<MbCartPoint3D> net(2, unsigned(n));
  Array2<double> wts(2, unsigned(n));
  for (int j = 0; j < n; ++j) {
    net(0, unsigned(j)) = a.pointList[size_t(j)];
    net(1, unsigned(j)) = b.pointList[size_t(j)];
    wts(0, unsigned(j)) = a.weights[size_t(j)];
    wts(1, unsigned(j)) = a.weights[size_t(j)];
  }
  SArray<double> vKnots;
  // Two rows at order 2 need 2 + 2 = 4 knots; doubling each end makes the surface start on row 0
  // at va and end on row 1 at vb.
  for (double v : {va, va, vb, vb}) vKnots.Add(v);
  MbSplineSurface* s = new MbSplineSurface(a.order, 2, false, false, net, wts, a.knots, vKnots);
  if (s->GetUDegree() == 0) { // refused: the surface stayed empty
    delete s;
    return nullptr;
  }
  return s;
}

MbSplineSurface* RevolvedSections(
    MbNurbs3D& meridian, double ua, double ub, double va, double vb, bool flag,
    const std::function<void(const MbCartPoint3D& point, MbPlacement3D& place, double& radius)>& parallel) {
  const int nv = int(meridian.pointList.Count());
  if (int(meridian.weights.Count()) != nv) return nullptr;
  Array2<MbCartPoint3D> net;
  Array2<double> wts;
  MbNurbs3D section;
  for (int i = 0; i < nv; ++i) {
    MbPlacement3D place;
    double radius = 0.0;
    parallel(meridian.pointList[size_t(i)], place, radius);
    if (!SectionNurbs(place, radius, ua, ub, flag, section)) return nullptr;
    const int nu = int(section.pointList.Count());
    if (i == 0) {
      net.SetSize(unsigned(nv), unsigned(nu));
      wts.SetSize(unsigned(nv), unsigned(nu));
    }
    if (nu != int(net.ColumnCount()) || int(section.weights.Count()) != nu) return nullptr;
    for (int j = 0; j < nu; ++j) {
      net(unsigned(i), unsigned(j)) = section.pointList[size_t(j)];
      // Tensor product weight: a meridian weight of 0.5 and a section weight of 0.5 give 0.25.
      wts(unsigned(i), unsigned(j)) = meridian.weights[size_t(i)] * section.weights[size_t(j)];
    }
  }
  // The section still holds the last circle, whose order and knots stand for every row. Both
  // rescalings must precede the constructor, which reads the knots; the caller's meridian stays
  // changed.
  section.SetLimitParam(ua, ub);
  meridian.SetLimitParam(va, vb);
  MbSplineSurface* s = new MbSplineSurface(section.order, meridian.order, false, false, net, wts,
                                           section.knots, meridian.knots);
  if (s->GetUDegree() == 0) { // refused: the surface stayed empty
    delete s;
    return nullptr;
  }
  return s;
}

} // namespace detail
