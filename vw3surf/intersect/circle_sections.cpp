// The circle intersections of the cylinder and the sphere by the section of the circle's plane:
// the plane pair builders give the section in the plane's parameters, paired with its image on
// the surface, and the circle is cut with it there.
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intersect/curve_pair_tools.h"
#include "vw3surf/intersect/plane_pairs.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// The plane of the circle, wide enough to hold it.
MbPlane CirclePlane(const MbCircle3D& circle) {
  MbPlane plane(circle.GetPlacement());
  const double r = 2.0 * std::fabs(circle.GetRadius()) + 1.0;
  plane.SetLimit(-r, -r, r, r);
  return plane;
}

// A crossing already recorded (its circle angle within Math3D::angleRegion, by whole turns).
bool Known(const SArray<double>& tt, unsigned start, double t) {
  for (unsigned j = start; j < tt.Count(); ++j) {
    const double gap = std::fabs(std::remainder(t - tt[j], kTwoPi));
    if (gap <= Math3D::angleRegion) return true;
  }
  return false;
}

// The circle of radius rc about the plane's origin cut with each section pair: the circle's angle
// to tt, the surface point of the pair at the same parameter to uv (given to keep for the range
// test). False when a section piece lies on the circle (no finite set of points).
bool CutCircle(double rc, const PArray<MbCurve2D>& inPlane, const PArray<MbCurve2D>& onSurface, double eps,
               const std::function<bool(MbCartPoint&)>& keep, SArray<MbCartPoint>& uv, SArray<double>& tt) {
  MbCircle circle(MbCartPoint(0, 0), rc);
  const unsigned start = tt.Count();
  SArray<MbCartPoint> points;
  SArray<double> angles;
  // Last pair first, and each pair's crossings last first.
  for (unsigned k = inPlane.Count(); k-- > 0;) {
    // A piece on the circle: the same circle about the same centre.
    bool onCircle = true;
    for (double f : {0.0, 0.3, 0.7}) {
      MbCartPoint p;
      inPlane[k]->_PointOn(inPlane[k]->GetTMin() + f * (inPlane[k]->GetTMax() - inPlane[k]->GetTMin()), p);
      onCircle = onCircle && std::fabs(std::hypot(p.x, p.y) - rc) <= eps;
    }
    if (onCircle) return false;
    SArray<double> params1, params2;
    CurveCurveIntersection(circle, *inPlane[k], params1, params2, eps, eps, true);
    for (unsigned i = std::min(params1.Count(), params2.Count()); i-- > 0;) {
      MbCartPoint q;
      onSurface[k]->_PointOn(params2[i], q);
      double t = params1[i];
      if (!std::isfinite(t) || !std::isfinite(q.x) || !std::isfinite(q.y) || !keep(q)) continue;
      SetInParamRgn(t, 0.0, kTwoPi, kTwoPi, 1e-8);
      angles.Add(t);
      points.Add(q);
    }
  }
  for (unsigned i = 0; i < angles.Count(); ++i) {
    if (Known(tt, start, angles[i])) continue;
    tt.Add(angles[i]);
    uv.Add(points[i]);
  }
  return true;
}

} // namespace

namespace detail {

bool CylinderSectionCircleIntersection(const MbCylinderSurface& cylinder, const MbCircle3D& circle,
                                       SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext) {
  const MbPlane plane = CirclePlane(circle);
  const MbPlacement3D& place = cylinder.GetPlacement();
  const MbVector3D& n = circle.GetPlacement().GetAxisZ();
  const double radius = cylinder.GetRadius();
  PArray<MbCurve2D> inPlane, onSurface;
  if (place.GetAxisZ().Colinear(n)) {
    double u = 0, v = 0;
    cylinder.NearPointProjection(plane.GetPlacement().GetOrigin(), u, v, true);
    if (!std::isfinite(v)) return false;
    if (!ext &&
        !(v >= cylinder.GetVMin() - cylinder.GetVRegion() && v <= cylinder.GetVMax() + cylinder.GetVRegion()))
      return true;
    if (!AddTurnedParallelPair(plane, true, inPlane, cylinder, true, std::fabs(radius),
                               radius < 0.0 ? kPi : 0.0, onSurface, 1, v, ext))
      return false;
  } else if (!place.GetAxisZ().Ortogonal(n)) {
    if (!PlaneCylinderSection(plane, inPlane, cylinder, onSurface)) return false;
    // The whole ellipse, cut to the pieces inside both v ranges (the plane's holds the circle).
    if (!ext) TrimCurvePairsByV(plane, inPlane, cylinder, onSurface);
  } else {
    return false;
  }
  const double umin = cylinder.GetUMin(), umax = cylinder.GetUMax();
  const double vmin = cylinder.GetVMin(), vmax = cylinder.GetVMax();
  auto keep = [&](MbCartPoint& q) {
    if (cylinder.IsUClosed())
      CorrectParameter(false, true, umin, umax, q.x, cylinder.GetURegion());
    else
      CorrectNearParameter(false, false, umin, umax, kTwoPi, q.x, cylinder.GetURegion());
    CorrectParameter(true, false, vmin, vmax, q.y, cylinder.GetVRegion());
    return ext || (q.x >= umin && q.x <= umax && q.y >= vmin && q.y <= vmax);
  };
  const double eps = std::max(cylinder.GetUEpsilon(), Math3D::metricEpsilon);
  return CutCircle(std::fabs(circle.GetRadius()), inPlane, onSurface, eps, keep, uv, tt);
}

bool SphereSectionCircleIntersection(const MbSphereSurface& sphere, const MbCircle3D& circle,
                                     SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext) {
  const MbPlane plane = CirclePlane(circle);
  MbCartPoint centre;
  double rs = 0.0;
  if (!SpherePlaneCircle(sphere, plane, centre, rs)) return false;
  const double rc = std::fabs(circle.GetRadius());
  const double d = std::hypot(centre.x, centre.y);
  const double tol = Math3D::metricEpsilon;
  // The circles meet where |rc - rs| <= d <= rc + rs; one circle about the other's centre (the
  // circle lying on the sphere when the radii agree) has no finite answer here.
  if (d <= tol) return std::fabs(rc - rs) > tol;
  if (d > rc + rs + tol || d < std::fabs(rc - rs) - tol) return true;
  // Along the line of centres at x, across it at +-y.
  const double x = (d * d + rc * rc - rs * rs) / (2.0 * d);
  const double y2 = rc * rc - x * x;
  const double y = y2 > 0.0 ? std::sqrt(y2) : 0.0;
  const double base = std::atan2(centre.y, centre.x);
  const double half = std::atan2(y, x);
  const unsigned start = tt.Count();
  for (double t : {base - half, base + half}) {
    if (!std::isfinite(t)) return false;
    SetInParamRgn(t, 0.0, kTwoPi, kTwoPi, 1e-8);
    if (Known(tt, start, t)) continue;
    MbCartPoint3D p;
    circle._PointOn(t, p);
    double u = 0, v = 0;
    if (!sphere.NearPointProjection(p, u, v, ext) && !ext) continue;
    tt.Add(t);
    uv.Add(MbCartPoint(u, v));
  }
  return true;
}

} // namespace detail
