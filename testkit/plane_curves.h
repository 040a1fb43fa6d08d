#pragma once
// Plane curves shared by the tests of the surfaces swept from a profile, and the benchmarks.
//
// PlaneCircle: the circle of radius r about the placement's origin in its x-y plane, counter-
//   clockwise seen from z, over [0, 2 pi], closed: C(t) = O + r (cos t X + sin t Y).
// PlaneNurbsArc: the exact rational quadratic of the half circle of radius r about the origin
//   from (r, 0) through (0, r) to (-r, 0), open over [0, 1]: poles (r, 0), (r, r), (0, r), (-r, r),
//   (-r, 0), weights 1, sqrt(2) / 2, 1, sqrt(2) / 2, 1, knots 0, 0, 0, 0.5, 0.5, 1, 1, 1; every point
//   lies at distance r from O, and C(0.5) = O + r Y.

#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/plane_curve.h"

namespace testkit {

// New plane curves (use count 0, the caller's), each holding its own 2D curve.
MbPlaneCurve* PlaneCircle(const MbPlacement3D& place, double r);
MbPlaneCurve* PlaneNurbsArc(const MbPlacement3D& place, double r);

} // namespace testkit
