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
  return nurbs.order >= 2 && int(nurbs.pointList.Count()) >= nurbs.order;
}

MbSplineSurface* RuledSections(const MbNurbs3D& a, const MbNurbs3D& b, double va, double vb) {
  const int n = int(a.pointList.Count());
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
  for (double v : {va, va, vb, vb}) vKnots.Add(v);
  MbSplineSurface* s = new MbSplineSurface(a.order, 2, false, false, net, wts, a.knots, vKnots);
  if (s->GetUDegree() == 0) { // refused: the surface stayed empty
    delete s;
    return nullptr;
  }
  return s;
}

} // namespace detail
