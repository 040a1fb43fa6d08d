// The plane's projections and its intersections with curves and with the iso-lines of other
// surfaces: closed forms where they exist, Newton on one unknown otherwise.
#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3surf/elementary/plane.h"

namespace {

// A direction whose cosine with the normal is not above this runs parallel to the plane.
constexpr double kParallelCosine = 3.141592653589793e-08; // pi 1e-8
// A Newton step is refused when the residual is this many times the derivative along the normal,
// or when that derivative is below this share of the derivative's length.
constexpr double kStepRatioMax = 1000.0;
constexpr double kParallelShare = 1e-10;
// Residual (in parameter tolerances) under which a refused or exhausted step still counts.
constexpr double kAcceptFactor = 10.0;
// Iterations grow while the step is below this many parameter tolerances.
constexpr double kGrowFactor = 10000.0;
// The share of the parameter range that bounds one step.
constexpr double kRangeShare = 0.1;
// How far outside its range the ends of a 2D curve are searched from.
constexpr double kEndReach = 0.005;
// Iterations of the end search of a 2D curve.
constexpr int kEndIterations = 32;
// A tangent at a 2D end whose sine with the common line is not above this is a touch.
constexpr double kTouchSine = 1.2566370614359173e-06; // 4 pi 1e-7
// Iterations of the refinement of a curve sample.
constexpr int kSampleIterations = 8;
// No curve is sampled more often than this (a step that stops growing ends the walk).
constexpr int kMaxSamples = 1 << 20;

// The components (u, v) of w along the axes of pl: the 2 x 2 system of the axes' Gram matrix,
// exact for axes of any length and angle. The placement's own projection is exact only for unit
// or orthogonal axes (where both agree); it serves axes that are (nearly) parallel.
void Components(const MbPlacement3D& pl, const MbVector3D& w, double& u, double& v) {
  const double a = pl.axisX * pl.axisX, b = pl.axisY * pl.axisY, c = pl.axisX * pl.axisY;
  const double det = a * b - c * c;
  if (!(det > Math3D::lengthEpsilon * a * b) || !std::isfinite(det)) {
    pl.VectorProjection(w, u, v);
    return;
  }
  const double wx = pl.axisX * w, wy = pl.axisY * w;
  u = (b * wx - c * wy) / det;
  v = (a * wy - c * wx) / det;
}

// The outcome of the one-unknown Newton iteration.
enum NewtonOutcome { kFound = 1, kExhausted = 0, kParallel = -1 };

// Newton on the parameter s of a space curve C(s) for N . (C(s) - O) = 0. eval(C, T) evaluates at
// the current parameter, step(dt) moves it by -dt. (u, v) receive the foot of the common point.
template <class Eval, class Step>
int PlaneNewton(const MbPlane& plane, Eval eval, Step step, double metricEps, int n, bool limit, double range,
                double eu, double ev, double et, double& u, double& v) {
  const MbPlacement3D& pl = plane.GetPlacement();
  MbVector3D normal;
  plane._Normal(0.0, 0.0, normal);
  const double etBig = kGrowFactor * et;
  const int nMax = 4 * n;
  double prevDt = 0.0, dt = 0.0;
  bool corrected = false;
  MbCartPoint3D c;
  MbVector3D t, w;
  int i = 0;
  do {
    eval(c, t);
    w = c - pl.origin;
    const double den = normal * t, num = normal * w;
    if (!std::isfinite(num) || !std::isfinite(den)) return kExhausted;
    if (std::fabs(num) >= kStepRatioMax * std::fabs(den) || t.Length() * kParallelShare >= std::fabs(den)) {
      if (std::fabs(num) < kAcceptFactor * et) {
        Components(pl, w, u, v);
        return kFound;
      }
      return kParallel;
    }
    dt = num / den;
    if (CorrectNewtonParameter(dt, prevDt, range, i, limit, 1.0)) corrected = true;
    step(dt);
    t = t * dt;
    if (std::fabs(dt) < et && std::fabs(pl.axisX * t) < eu && std::fabs(pl.axisY * t) < ev) {
      Components(pl, w, u, v);
      MbCartPoint3D p;
      plane._PointOn(u, v, p);
      if (c.DistanceToPoint(p) < metricEps) return kFound;
    }
    if (i + 2 >= n && n < nMax && (corrected || std::fabs(dt) < etBig)) n *= 2;
  } while (i++ < n);
  if (std::fabs(dt) < kAcceptFactor * et && std::fabs(pl.axisX * t) < eu && std::fabs(pl.axisY * t) < ev) {
    Components(pl, w, u, v);
    return kFound;
  }
  return kExhausted;
}

// The point and the derivative of the other surface along its free parameter.
void IsoLine(const MbSurface& s, int free, bool ext, double& u, double& v, MbCartPoint3D& c, MbVector3D& t) {
  if (ext) {
    s._PointOn(u, v, c);
    if (free != 0)
      s._DeriveV(u, v, t);
    else
      s._DeriveU(u, v, t);
  } else {
    s.PointOn(u, v, c);
    if (free != 0)
      s.DeriveV(u, v, t);
    else
      s.DeriveU(u, v, t);
  }
}

} // namespace

double MbPlane::DistanceToPoint(const MbCartPoint3D& p) const {
  MbVector3D n = position.axisX | position.axisY;
  n.Normalize();
  return std::fabs((p - position.origin) * n);
}

void MbPlane::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& uv, bool) const {
  double u = 0.0, v = 0.0;
  Components(position, p - position.origin, u, v);
  uv.Add(MbCartPoint(u, v));
}

bool MbPlane::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool) const {
  Components(position, p - position.origin, u, v);
  return true;
}

void MbPlane::DirectPointProjection(const MbCartPoint3D& p, MbVector3D& dir, SArray<MbCartPoint>& uv,
                                    bool ext) const {
  double u = 0.0, v = 0.0;
  if (NearDirectPointProjection(p, dir, u, v, ext)) uv.Add(MbCartPoint(u, v));
}

bool MbPlane::NearDirectPointProjection(const MbCartPoint3D& p, MbVector3D& dir, double& u, double& v,
                                        bool) const {
  MbVector3D d = dir;
  MbCartPoint3D q;
  double t = 0.0;
  if (!position.LineIntersectionPoint(p, d, q, t)) return false;
  Components(position, q - position.origin, u, v);
  return true;
}

int MbPlane::CurveIntersectNewton(const MbCurve3D& curve, double metricEps, int iterations, double& u,
                                  double& v, double& t, bool, bool curveExt) const {
  const bool notLine = curve.IsA() != gt_Line3D;
  const double range = kRangeShare * (curve.GetTMax() - curve.GetTMin());
  const double eu = GetUEpsilon(u, v), ev = GetVEpsilon(u, v), et = curve.GetTEpsilon(t);
  auto eval = [&](MbCartPoint3D& c, MbVector3D& d) {
    if (curveExt) {
      curve._PointOn(t, c);
      curve._FirstDer(t, d);
    } else {
      curve.PointOn(t, c);
      curve.FirstDer(t, d);
    }
  };
  auto step = [&](double dt) { t -= dt; };
  const int r = PlaneNewton(*this, eval, step, metricEps, iterations, notLine, range, eu, ev, et, u, v);
  return r == kFound ? 1 : 0;
}

void MbPlane::CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext,
                                bool curveExt) const {
  if (curve.IsA() == gt_PlaneCurve) {
    const MbPlaneCurve& pc = static_cast<const MbPlaneCurve&>(curve);
    PlaneCurveIntersection(pc.GetPlacement(), pc.GetCurve(), uv, tt, ext, curveExt);
    return;
  }
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  const bool closed = curve.IsClosed();
  const double uReg = GetURegion(), vReg = GetVRegion(), treg = curve.GetTRegion();
  MbVector3D normal;
  _Normal(0.0, 0.0, normal);

  auto sample = [&](double ti, double stepi, bool end) {
    double tc = ti;
    MbCartPoint3D c;
    MbVector3D d;
    curve.PointOn(tc, c);
    tc = ti;
    curve.FirstDer(tc, d);
    const double len = d.Length();
    if (!(len > Math3D::lengthEpsilon)) return;
    const MbVector3D e = d / len, w = c - position.origin;
    const double dist = normal * w, cs = normal * e;
    MbVector3D q;
    double s;
    if (std::fabs(cs) > kParallelCosine) {
      q = w - e * (dist / cs);
      s = std::fabs(dist / (cs * len));
    } else {
      q = w - normal * dist;
      s = stepi;
    }
    if (!(curveExt && end) && !(s <= 2.0 * stepi)) return;
    double u0 = q * position.axisX, v0 = q * position.axisY, t0 = ti;
    if (CurveIntersectNewton(curve, Math3D::metricEpsilon, kSampleIterations, u0, v0, t0, ext, curveExt) != 1)
      return;
    CorrectParameter(curveExt && !closed, closed, tmin, tmax, t0, treg);
    const unsigned count = std::min(uv.Count(), tt.Count());
    for (unsigned k = 0; k < count; ++k)
      if (std::fabs(u0 - uv[k].x) < uReg && std::fabs(v0 - uv[k].y) < vReg && std::fabs(t0 - tt[k]) < treg)
        return;
    MbVector3D tangent;
    curve._Tangent(t0, tangent);
    if (tangent.Ortogonal(normal) && (closed || (std::fabs(t0 - tmin) >= Math3D::paramRegion &&
                                                 std::fabs(t0 - tmax) >= Math3D::paramRegion)))
      return;
    uv.Add(MbCartPoint(u0, v0));
    tt.Add(t0);
  };

  double t = tmin, step = curve.DeviationStep(tmin, Math3D::deviateSag);
  bool first = true, last = false;
  for (int i = 0; i < kMaxSamples; ++i) {
    sample(t, step, first || last);
    if (last) break;
    const double s = curve.DeviationStep(t, Math3D::deviateSag);
    if (!std::isfinite(s) || !(s > 0.0)) break;
    double next = t + s;
    if (next > tmax - Math3D::paramEpsilon) {
      next = tmax;
      last = true;
    }
    t = next;
    step = s;
    first = false;
  }
}

int MbPlane::SurfaceIntersectNewton(const MbSurface& other, int free, double metricEps, int iterations,
                                    double& u1, double& v1, double& u2, double& v2, bool, bool ext2) const {
  const double su1 = u1, sv1 = v1, su2 = u2, sv2 = v2;
  const bool notPlane = other.IsA() != gt_Plane;
  const double range =
      kRangeShare * (free != 0 ? other.GetVMax() - other.GetVMin() : other.GetUMax() - other.GetUMin());
  const double et = free != 0 ? other.GetVEpsilon(u2, v2) : other.GetUEpsilon(u2, v2);
  const double eu = GetUEpsilon(u1, v1), ev = GetVEpsilon(u1, v1);
  auto eval = [&](MbCartPoint3D& c, MbVector3D& d) { IsoLine(other, free, ext2, u2, v2, c, d); };
  auto step = [&](double dt) { (free != 0 ? v2 : u2) -= dt; };
  const int r = PlaneNewton(*this, eval, step, metricEps, iterations, notPlane, range, eu, ev, et, u1, v1);
  if (r != kFound) {
    u1 = su1;
    v1 = sv1;
    u2 = su2;
    v2 = sv2;
  }
  return r;
}

int MbPlane::SwitchSurface(const MbSurface& other, int free, double metricEps, int iterations, double& u1,
                           double& v1, double& u2, double& v2, bool ext1, bool ext2) const {
  const double su1 = u1, sv1 = v1, su2 = u2, sv2 = v2;
  const double eu1 = GetUEpsilon(u1, v1), ev1 = GetVEpsilon(u1, v1);
  const double eu2 = other.GetUEpsilon(u2, v2), ev2 = other.GetVEpsilon(u2, v2);
  const double bigU = kGrowFactor * eu2, bigV = kGrowFactor * ev2;
  int n = iterations;
  const int nMax = 4 * n;
  double prevDt = 0.0, num = 0.0, epsFree = eu2;
  MbVector3D normal, w;
  _Normal(0.0, 0.0, normal);
  int a = free != 0 ? 1 : 0;
  for (int i = 0;; ++i) {
    epsFree = a != 0 ? ev2 : eu2;
    const double bigFree = a != 0 ? bigV : bigU, epsOther = a != 0 ? eu2 : ev2,
                 bigOther = a != 0 ? bigU : bigV;
    MbCartPoint3D c;
    MbVector3D t;
    IsoLine(other, a, ext2, u2, v2, c, t);
    w = c - position.origin;
    const double den = normal * t;
    num = normal * w;
    if (!std::isfinite(num) || !std::isfinite(den)) break;
    if (std::fabs(num) >= kStepRatioMax * std::fabs(den) || t.Length() * kParallelShare >= std::fabs(den))
      break;
    const double dt = num / den;
    (a != 0 ? v2 : u2) -= dt;
    t = t * dt;
    if (std::fabs(dt) < epsFree && std::fabs(prevDt) < epsOther && std::fabs(position.axisX * t) < eu1 &&
        std::fabs(position.axisY * t) < ev1) {
      Components(position, w, u1, v1);
      MbCartPoint3D p;
      _PointOn(u1, v1, p);
      if (c.DistanceToPoint(p) < metricEps) return 1;
    }
    prevDt = dt;
    if (i + 2 >= n && n < nMax && std::fabs(dt) < bigFree && std::fabs(dt) < bigOther) n *= 2;
    if (i >= n) {
      u1 = su1;
      v1 = sv1;
      u2 = su2;
      v2 = sv2;
      return 0;
    }
    a = 1 - a;
  }
  if (std::fabs(num) < kAcceptFactor * epsFree) {
    Components(position, w, u1, v1);
    return 1;
  }
  return SurfaceIntersectNewton(other, 1 - a, metricEps, n, u1, v1, u2, v2, ext1, ext2);
}

void MbPlane::PlaneCurveIntersection(const MbPlacement3D& place, const MbCurve2D& curve,
                                     SArray<MbCartPoint>& uv, SArray<double>& tt, bool, bool curveExt) const {
  MbCartPoint3D p;
  MbVector3D d;
  if (!position.PlanesIntersection(place, p, d)) return;
  double a0 = 0.0, b0 = 0.0, a1 = 0.0, b1 = 0.0;
  Components(place, p - place.origin, a0, b0);
  Components(place, (p + d) - place.origin, a1, b1);
  const MbCartPoint q0(a0, b0), q1(a1, b1);
  const MbLine line(q0, q1);
  const double eu = GetUEpsilon(), ev = GetVEpsilon();
  const double treg = GetTRegion(curve, eu, ev);
  const unsigned uvStart = uv.Count(), ttStart = tt.Count();
  SArray<double> tline;
  CurveCurveIntersection(line, curve, tline, tt, eu, ev, false);
  if (curveExt && !curve.IsClosed()) {
    const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
    double ex = a1 - a0, ey = b1 - b0;
    const double el = std::hypot(ex, ey);
    if (el > 0.0) {
      ex /= el;
      ey /= el;
    }
    for (double start : {tmin - kEndReach, tmax + kEndReach}) {
      double tl = 0.0, tc = start;
      if (CurvesIntersectNewton(line, curve, eu, ev, kEndIterations, tl, tc, true, curveExt) != 1) continue;
      CorrectParameter(curveExt, false, tmin, tmax, tc, treg);
      bool repeat = false;
      for (unsigned k = 0; k < tline.Count() && ttStart + k < tt.Count() && !repeat; ++k)
        repeat = std::fabs(tl - tline[k]) <= Math3D::paramRegion || std::fabs(tc - tt[ttStart + k]) <= treg;
      if (repeat) continue;
      MbVector tan;
      curve._FirstDer(tc, tan);
      const double tl2 = std::hypot(tan.x, tan.y);
      if (tl2 > 0.0) {
        tan.x /= tl2;
        tan.y /= tl2;
      }
      if (std::fabs(ex * tan.y - ey * tan.x) > kTouchSine) {
        tline.Add(tl);
        tt.Add(tc);
      }
    }
  }
  for (unsigned k = uvStart; k < tt.Count(); ++k) {
    MbCartPoint c;
    curve._PointOn(tt[k], c);
    MbCartPoint3D s;
    place.PointOn(c, s);
    double u = 0.0, v = 0.0;
    NearPointProjection(s, u, v, true);
    uv.Add(MbCartPoint(u, v));
  }
}
