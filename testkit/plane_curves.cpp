/*
 * Makes a circle and a rational half circle as 2D curves about the origin and wraps each in a new
 * plane curve, so the placement alone decides where it lies in space.
 */
#include "testkit/plane_curves.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/pointdef/nurbs.h"

namespace testkit {

MbPlaneCurve* PlaneCircle(const MbPlacement3D& place, double r) {
  MbCircle* c = new MbCircle(MbCartPoint(0.0, 0.0), r);
  return new MbPlaneCurve(place, *c, true);
}

MbPlaneCurve* PlaneNurbsArc(const MbPlacement3D& place, double r) {
  SArray<MbCartPoint> points;
  SArray<double> weights, knots;
  // The corner weight cos 45° makes each quadratic piece an exact quarter circle: for r = 1 its
  // middle has x = (0.25 + 0.5h) / (0.5 + 0.5h) = 0.7071.
  const double h = std::sqrt(0.5);
  const MbCartPoint poles[] = {{r, 0.0}, {r, r}, {0.0, r}, {-r, r}, {-r, 0.0}};
  const double w[] = {1.0, h, 1.0, h, 1.0};
  for (int i = 0; i < 5; ++i) {
    points.Add(poles[i]);
    weights.Add(w[i]);
  }
  // Order 3 with 5 poles needs 8 knots; the double knot 0.5 makes the curve pass through (0, r),
  // where the quarters join.
  for (double k : {0.0, 0.0, 0.0, 0.5, 0.5, 1.0, 1.0, 1.0}) knots.Add(k);
  MbNurbs* c = new MbNurbs();
  c->Init(3, false, points, weights, knots, 0);
  return new MbPlaneCurve(place, *c, true);
}

} // namespace testkit
