#include "vw3curve/curve2d/curve2d_intersection_param.h"

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_projection.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"
#include "vw3curve/curve2d/detail/intersection_roots.h"

#include <algorithm>
#include <cmath>

namespace {

// Two roots of a straight line with a conic closer than this in angle are tested as one touch.
constexpr double kMergeAngle = 0.005;
// IsSpaceSame: the walk steps by this many default deviation angles; the tolerance is this share
// of the two speeds, at least the metric tolerance times this factor times curve2's length.
constexpr double kSpaceSameSag = 5.0;
constexpr double kSpaceSameSpeedShare = 0.005;
constexpr double kSpaceSameLengthFactor = 10.0;
// BegEndCross between two polylines: their vertices are drawn data, matched within this distance.
constexpr double kPolylineEndDistance = 0.005;
// FilterTouchPoints: the polyline's tangents are taken this far before and after the parameter
// (just past the nearest vertex); a tangent cross product above kTouchCrossMin counts as crossing;
// a vertex nearer than kTouchVertexDistance to the other curve lies on it.
constexpr double kTouchHalfPiece = 0.5001;
constexpr double kTouchCrossMin = 1e-4;
constexpr double kTouchVertexDistance = 0.005;

// Polar angle of v in [0, 2π), 0 for the zero vector.
double PolarAngle(double x, double y) {
  if (x == 0.0 && y == 0.0) return 0.0;
  double a = std::atan2(y, x);
  if (a < 0.0) a += Math::PI2;
  return a;
}

double MaxAbs(const MbVector& v) { return std::max(std::fabs(v.x), std::fabs(v.y)); }

// Two angle roots closer than kMergeAngle, measured around the circle (a root just above 0 and one
// just below 2π are neighbours); am gets their mean in [0, 2π).
bool CloseAngles(double a0, double a1, double& am) {
  double d = std::fabs(a0 - a1);
  const bool across = d > Math::PI;
  if (across) d = Math::PI2 - d;
  if (!(d < kMergeAngle)) return false;
  am = 0.5 * (a0 + a1) + (across ? Math::PI : 0.0);
  NormalizeAngle(am);
  return true;
}

// Merges the two roots of a line with a conic into one touch when they lie close and the mean
// points agree within the tolerances: the count 1, both entries the means.
template <class ConicPoint>
int MergeTouch(const MbCartPoint& p1, const MbCartPoint& p2, double xEpsilon, double yEpsilon, double* s,
               double* a, ConicPoint&& conicPoint) {
  double am = 0.0;
  if (!CloseAngles(a[0], a[1], am)) return 2;
  const double sm = 0.5 * (s[0] + s[1]);
  const MbCartPoint ps((1.0 - sm) * p1.x + sm * p2.x, (1.0 - sm) * p1.y + sm * p2.y);
  const MbCartPoint pc = conicPoint(am);
  if (!(std::fabs(ps.x - pc.x) < xEpsilon && std::fabs(ps.y - pc.y) < yEpsilon)) return 2;
  s[0] = s[1] = sm;
  a[0] = a[1] = am;
  return 1;
}

// The foot of p on curve (extension allowed); t at the curve's start when no foot is found.
double FootOn(const MbCurve2D& curve, const MbCartPoint& p, double xEpsilon, double yEpsilon) {
  double t = curve.GetTMin();
  NearPointProjection(curve, p, xEpsilon, yEpsilon, t, true);
  return t;
}

} // namespace

bool LineLineIntersect(const MbCartPoint& p1, const MbVector& u1, const MbCartPoint& p2, const MbVector& u2,
                       double& t1, double& t2) {
  return detail::LineCrossing(p1, u1, p2, u2, Math3D::angleEpsilon, t1, t2);
}

int SegmentCircleParam(const MbCartPoint& p1, const MbCartPoint& p2, const MbCartPoint& centre, double radius,
                       double xEpsilon, double yEpsilon, double* s, double* a) {
  const double e = std::min(xEpsilon, yEpsilon);
  if (!(std::fabs(radius) >= e)) return 0;
  if (std::fabs(p2.x - p1.x) < xEpsilon && std::fabs(p2.y - p1.y) < yEpsilon) return 0;
  const MbVector w(centre, p1), v(p1, p2), w2(centre, p2);
  const int n = QuadraticEquation(v * v, 2.0 * (v * w), w * w - radius * radius, s[0], s[1], e);
  for (int k = 0; k < n; ++k) {
    const double x = (1.0 - s[k]) * w.x + s[k] * w2.x, y = (1.0 - s[k]) * w.y + s[k] * w2.y;
    a[k] = PolarAngle(x, y);
    CorrectParameter(false, true, 0.0, Math::PI2, a[k], Math3D::paramEpsilon);
    CorrectParameter(false, false, 0.0, 1.0, s[k], Math3D::paramEpsilon);
  }
  if (n < 2) return n;
  return MergeTouch(p1, p2, xEpsilon, yEpsilon, s, a, [&](double am) {
    return MbCartPoint(centre.x + radius * std::cos(am), centre.y + radius * std::sin(am));
  });
}

int SegmentEllipseParam(const MbCartPoint& p1, const MbCartPoint& p2, const MbEllipse& ellipse,
                        double xEpsilon, double yEpsilon, double* s, double* a) {
  const double e = std::min(xEpsilon, yEpsilon);
  const double ra = ellipse.GetRadiusA(), rb = ellipse.GetRadiusB();
  if (!(ra >= e) || !(rb >= e)) return 0;
  const MbCartPoint q1 = ellipse.GetPlacement().PointInto(p1), q2 = ellipse.GetPlacement().PointInto(p2);
  if (std::fabs(q2.x - q1.x) < xEpsilon && std::fabs(q2.y - q1.y) < yEpsilon) return 0;
  const double tau = GetTEpsilon(ellipse, xEpsilon, yEpsilon);
  const double ka = 1.0 / (ra * ra), kb = 1.0 / (rb * rb);
  const MbVector v(q1, q2);
  const int n = QuadraticEquation(kb * v.y * v.y + ka * v.x * v.x, 2.0 * (kb * q1.y * v.y + ka * q1.x * v.x),
                                  kb * q1.y * q1.y + ka * q1.x * q1.x - 1.0, s[0], s[1],
                                  std::min(Math3D::paramEpsilon, tau));
  for (int k = 0; k < n; ++k) {
    const double x = (1.0 - s[k]) * q1.x + s[k] * q2.x, y = (1.0 - s[k]) * q1.y + s[k] * q2.y;
    a[k] = PolarAngle(x / ra, y / rb);
    CorrectParameter(false, true, 0.0, Math::PI2, a[k], tau);
    CorrectParameter(false, false, 0.0, 1.0, s[k], Math3D::paramEpsilon);
  }
  if (n < 2) return n;
  return MergeTouch(p1, p2, xEpsilon, yEpsilon, s, a, [&](double am) {
    MbCartPoint p;
    ellipse.PointOn(am, p);
    return p;
  });
}

int CircleCircleParam(const MbCartPoint& c1, double r1, double a1, bool left1, const MbCartPoint& c2,
                      double r2, double a2, bool left2, double xEpsilon, double yEpsilon, double* par1,
                      double* par2) {
  const double e = std::min(xEpsilon, yEpsilon);
  if (!(std::fabs(r1) >= e && std::fabs(r2) >= e)) return 0;
  const MbVector d(c1, c2);
  if ((std::fabs(d.x) < xEpsilon && std::fabs(d.y) < yEpsilon) || (d.x == 0.0 && d.y == 0.0))
    return (std::fabs(r1) + std::fabs(r2)) * e > std::fabs(r1 - r2) ? -2 : -1;
  // The common chord x·d = k (x relative to c1), solved along the larger coordinate of d.
  const double k = 0.5 * (r1 * r1 - r2 * r2 + d.x * d.x + d.y * d.y);
  const bool alongX = std::fabs(d.y) >= std::fabs(d.x);
  const double dm = alongX ? d.y : d.x, dn = alongX ? d.x : d.y;
  double r[2] = {0.0, 0.0};
  const int n = QuadraticEquation(1.0 + dn * dn / (dm * dm), -2.0 * k * dn / (dm * dm),
                                  k * k / (dm * dm) - r1 * r1, r[0], r[1], std::min(e, Math3D::paramEpsilon));
  for (int i = 0; i < n; ++i) {
    const double other = (k - r[i] * dn) / dm;
    const double x = alongX ? r[i] : other, y = alongX ? other : r[i];
    double ang1 = PolarAngle(x, y), ang2 = PolarAngle(x - d.x, y - d.y);
    CorrectParameter(false, true, 0.0, Math::PI2, ang1, Math3D::paramEpsilon);
    CorrectParameter(false, true, 0.0, Math::PI2, ang2, Math3D::paramEpsilon);
    par1[i] = left1 ? Math::PI2 - (ang1 - a1) : ang1 - a1;
    par2[i] = left2 ? Math::PI2 - (ang2 - a2) : ang2 - a2;
    NormalizeAngle(par1[i]);
    NormalizeAngle(par2[i]);
  }
  return n;
}

bool IsSpaceSame(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon) {
  const double lambda = std::max(xEpsilon, yEpsilon) * kSpaceSameLengthFactor * GetLengthEvaluation(curve2);
  auto onCurve2 = [&](double t) {
    MbCartPoint p, q;
    MbVector d, e;
    curve1.PointOn(t, p);
    curve1.FirstDer(t, d);
    const double u = curve2.PointProjection(p);
    curve2._PointOn(u, q);
    curve2._FirstDer(u, e);
    const double tau = std::max(lambda, kSpaceSameSpeedShare * (MaxAbs(d) + MaxAbs(e)));
    return std::fabs(p.x - q.x) < std::max(tau, xEpsilon) && std::fabs(p.y - q.y) < std::max(tau, yEpsilon);
  };
  detail::WalkRule rule;
  rule.endEps = Math3D::paramRegion;
  bool same = true;
  const detail::WalkEnd end = detail::Walk(
      curve1.GetTMin(), curve1.GetTMax(), rule,
      [&](double t) { return curve1.DeviationStep(t, kSpaceSameSag * Math3D::deviateSag); },
      [&](double t, double) { return same = onCurve2(t); });
  if (end == detail::WalkEnd::BadRange) return false;
  return same && onCurve2(curve1.GetTMax());
}

void BegEndCross(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                 SArray<double>& params2, double xEpsilon, double yEpsilon, bool noDistanceCheck) {
  BegEndCross(curve1, curve2, params1, params2, xEpsilon, yEpsilon, noDistanceCheck, params1.Count());
}

void BegEndCross(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                 SArray<double>& params2, double xEpsilon, double yEpsilon, bool noDistanceCheck,
                 unsigned from) {
  const double tmin1 = curve1.GetTMin(), tmax1 = curve1.GetTMax();
  const double tmin2 = curve2.GetTMin(), tmax2 = curve2.GetTMax();
  const double reg1 = GetTRegion(curve1, xEpsilon, yEpsilon), reg2 = GetTRegion(curve2, xEpsilon, yEpsilon);
  double lambda = std::max(curve1.GetMetricLength(), curve2.GetMetricLength()) * Math3D::paramRegion;
  if (curve1.IsA() == mt_Polyline && curve2.IsA() == mt_Polyline) lambda = kPolylineEndDistance;
  const double lx = std::max(xEpsilon, lambda), ly = std::max(yEpsilon, lambda);
  // The foot on `on` of the end e of `of`, or false when it lies outside `on` or off the end.
  auto foot = [&](const MbCurve2D& of, double e, const MbCurve2D& on, double tmin, double tmax, double reg,
                  double& t) {
    MbCartPoint p, q;
    of.PointOn(e, p);
    t = FootOn(on, p, xEpsilon, yEpsilon);
    if (!(tmin - reg <= t && t <= tmax + reg)) return false;
    on.PointOn(t, q);
    return noDistanceCheck || (std::fabs(q.x - p.x) < lx && std::fabs(q.y - p.y) < ly);
  };
  double t = 0.0;
  if (!curve2.IsClosed()) {
    for (double e : {tmin2, tmax2})
      if (foot(curve2, e, curve1, tmin1, tmax1, reg1, t))
        detail::AppendNewPair(params1, params2, from, t, reg1, e, reg2);
  }
  if (!curve1.IsClosed()) {
    for (double e : {tmin1, tmax1})
      if (foot(curve1, e, curve2, tmin2, tmax2, reg2, t))
        detail::AppendNewPair(params1, params2, from, e, reg1, t, reg2);
  }
}

void FilterTouchPoints(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                       SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude,
                       unsigned from) {
  if (detail::PairCount(params1, params2) <= from) return;
  const unsigned m = detail::PairCount(params1, params2) - from;
  const detail::CurveRange r1(curve1, xEpsilon, yEpsilon), r2(curve2, xEpsilon, yEpsilon);
  auto away = [&](unsigned i) { return !r1.NearEnd(params1[i]) && !r2.NearEnd(params2[i]); };
  // A touch at the vertex of the polyline `poly` nearest tp: the pieces before and after it do not
  // cross `other` in one sense, and the vertex lies on `other`.
  auto touches = [](const MbCurve2D& poly, double tp, const MbCurve2D& other, double to) {
    const MbVector t2 = detail::UnitTangent(other, to);
    const double ca = t2.Cross(detail::UnitTangent(poly, tp - kTouchHalfPiece));
    const double cb = t2.Cross(detail::UnitTangent(poly, tp + kTouchHalfPiece));
    if (std::fabs(cb) > kTouchCrossMin && std::fabs(ca) > kTouchCrossMin &&
        cb * ca >= detail::kFixedAngleRegion)
      return false;
    MbCartPoint vertex;
    poly._PointOn(std::floor(tp + 0.5), vertex);
    return other.DistanceToPoint(vertex) < kTouchVertexDistance;
  };
  bool touchSeen = false;
  for (unsigned i = detail::PairCount(params1, params2); i-- > from;) {
    if (!away(i)) continue;
    bool touch = touches(curve1, params1[i], curve2, params2[i]);
    if (!touch && curve2.IsA() == mt_Polyline) touch = touches(curve2, params2[i], curve1, params1[i]);
    if (!touch) continue;
    touchSeen = true;
    if (!touchInclude) detail::RemovePair(params1, params2, i);
  }
  if (!touchSeen) return;
  const unsigned remaining = detail::PairCount(params1, params2) - from;
  if (IsSpaceSame(curve1, curve2, xEpsilon, yEpsilon) || (m > 3 && 2 * remaining < m)) {
    for (unsigned i = detail::PairCount(params1, params2); i-- > from;)
      if (away(i)) detail::RemovePair(params1, params2, i);
  }
  BegEndCross(curve1, curve2, params1, params2, xEpsilon, yEpsilon, false, from);
}
