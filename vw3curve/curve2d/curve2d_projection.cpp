#include "vw3curve/curve2d/curve2d_projection.h"

#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_step.h"

#include "core/numeric/newton.h"

#include <algorithm>
#include <cmath>

namespace {

// The 2D foot refinement breaks off when |f| reaches |f'| times this, over i + 1, times the range
// share: ten times sooner than the 3D one.
constexpr double kFootBreakRatio = 1000.0;
// Newton steps of the search from the foot the curve's own projection gave.
constexpr int kFootNewtonBudget = 8;
// Near an end, the search on the extension starts this far out when the point there is nearer
// (an absolute parameter offset, the same on every curve).
constexpr double kExtensionNudge = 0.005;

// The parameter of the end of the curve nearer to point; tmax on a tie.
double NearerEnd(const MbCurve2D& curve, const MbCartPoint& point) {
  const double d1 = point.DistanceToPoint(curve.GetLimitPoint(1));
  const double d2 = point.DistanceToPoint(curve.GetLimitPoint(2));
  return d1 < d2 ? curve.GetTMin() : curve.GetTMax();
}

} // namespace

int CurvePointProjectionNewton(const MbCurve2D& curve, const MbCartPoint& point, double xEpsilon,
                               double yEpsilon, int iterations, double& t, bool ext) {
  const int kind = curve.IsA();
  if (kind == mt_PointCurve) {
    if (!ext) {
      MbCartPoint p;
      curve.PointOn(t, p);
    }
    return detail::newton_Found;
  }
  const bool curved = kind != mt_Line && kind != mt_LineSeg;
  const double region = detail::kNewtonRangeShare * (curve.GetTMax() - curve.GetTMin());
  const double tEps = GetTEpsilon(curve, t, xEpsilon, yEpsilon);
  const detail::FootRule rule{tEps, region, curved, kFootBreakRatio, iterations};
  auto eval = [&](double& u, double& f, double& fd, double& speed, double& dist) {
    MbCartPoint p;
    MbVector v, w;
    detail::Evaluate2(curve, ext, u, p, v, w);
    const MbVector d(point, p);
    f = d * v;
    fd = d * w + v * v;
    speed = v.Length();
    dist = p.DistanceToPoint(point);
  };
  return detail::ProjectionNewton(eval, t, rule);
}

bool NearPointProjection(const MbCurve2D& curve, const MbCartPoint& point, double xEpsilon, double yEpsilon,
                         double& t, bool ext) {
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  const bool closed = curve.IsClosed();
  const double region = GetTRegion(curve, xEpsilon, yEpsilon);
  auto within = [&]() { return tmin - t < region && t - tmax < region; };
  // The kinds with ends: a foot that is not accepted gives the nearer end and false.
  auto footOrEnd = [&](bool accepted) {
    if (accepted) return true;
    t = NearerEnd(curve, point);
    return false;
  };
  switch (curve.IsA()) {
  case mt_Line:
    t = curve.PointProjection(point);
    return true;
  case mt_LineSeg:
    if (const MbTrimmedCurve* tc = dynamic_cast<const MbTrimmedCurve*>(&curve)) {
      double tb = tc->GetBasisCurve().PointProjection(point);
      tc->ParameterInto(tb);
      t = tb;
      return footOrEnd(ext || within());
    }
    break;
  case mt_LineSegment:
    if (const MbLineSegment* s = dynamic_cast<const MbLineSegment*>(&curve)) {
      const bool on = s->PointProjection(point, t);
      CorrectParameter(ext, closed, tmin, tmax, t, region);
      return footOrEnd(on || ext);
    }
    break;
  case mt_Circle:
  case mt_Ellipse:
    t = curve.PointProjection(point);
    CorrectParameter(ext, closed, tmin, tmax, t, region);
    return true;
  case mt_Arc:
  case mt_EllipseArc:
  case mt_TrimmedCurve:
    if (const MbTrimmedCurve* tc = dynamic_cast<const MbTrimmedCurve*>(&curve)) {
      const MbCurve2D& basis = tc->GetBasisCurve();
      double tb = t;
      tc->ParameterFrom(tb);
      NearPointProjection(basis, point, xEpsilon, yEpsilon, tb, ext);
      tc->ParameterInto(tb);
      t = tb;
      if (basis.IsClosed())
        CorrectNearParameter(ext, closed, tmin, tmax, basis.GetTMax() - basis.GetTMin(), t, region);
      else
        CorrectParameter(ext, closed, tmin, tmax, t, region);
      return footOrEnd(ext || within());
    }
    break;
  case mt_ReparamCurve:
    if (const MbReparamCurve* r = dynamic_cast<const MbReparamCurve*>(&curve)) {
      double tb = r->BasisParameter(t);
      const bool found = NearPointProjection(r->GetBasisCurve(), point, xEpsilon, yEpsilon, tb, ext);
      t = r->OwnParameter(tb);
      CorrectParameter(ext, closed, tmin, tmax, t, region);
      return found;
    }
    break;
  case mt_PointCurve:
    t = tmin;
    return true;
  default:
    break;
  }
  t = curve.PointProjection(point);
  CorrectParameter(false, closed, tmin, tmax, t, region);
  if (closed) return true;
  MbCartPoint q;
  MbVector v;
  curve._PointOn(t, q);
  curve._FirstDer(t, v);
  const double dist = q.DistanceToPoint(point);
  if (std::max(v.Length(), 1.0) * Math3D::paramRegion > dist) return true;
  const double nearest = t;
  if (ext) {
    // Near an end the foot may lie on the extension: start the search from there.
    MbCartPoint r;
    if (t < tmin + Math3D::paramRegion) {
      curve._PointOn(t - kExtensionNudge, r);
      if (r.DistanceToPoint(point) < dist) t -= kExtensionNudge;
    }
    if (t > tmax - Math3D::paramRegion) {
      curve._PointOn(t + kExtensionNudge, r);
      if (r.DistanceToPoint(point) < dist) t += kExtensionNudge;
    }
  }
  double tn = t;
  const int found = CurvePointProjectionNewton(curve, point, xEpsilon, yEpsilon, kFootNewtonBudget, tn, ext);
  if (found != detail::newton_Found) return false;
  CorrectParameter(ext, closed, tmin, tmax, tn, region);
  // From a nearest point that is no foot (an end of the curve) Newton runs to another foot, which
  // lies farther: the nearest point stays, and it is no foot.
  MbCartPoint qn;
  curve._PointOn(tn, qn);
  if (qn.DistanceToPoint(point) > (1.0 + Math3D::paramRegion) * dist) {
    t = nearest;
    return false;
  }
  t = tn;
  return true;
}
