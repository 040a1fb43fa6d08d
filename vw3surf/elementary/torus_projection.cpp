// The torus's closed-form projections on the meridians of a point, and the Newton searches for a
// touching surface or curve that work on the tube centre circle.
#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/placement_checks3d.h"
#include "vw3surf/elementary/detail/revolution.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/surface/surface_projection.h"

namespace {

// Result codes of the Newton searches.
constexpr int kFound = 1;
constexpr int kNotConverged = 0;
constexpr int kFailed = -1;
// The runaway test of a Newton step: |step numerator| against this multiple of |det| per iteration.
constexpr double kRunaway = 10000.0;
// The share of a parameter range a Newton step may take.
constexpr double kRangeShare = 0.1;
// Steps within this many tolerances count as converged when the iterations run out.
constexpr double kLateFactor = 10.0;
// Steps within this many tolerances let the curve search double its iteration limit.
constexpr double kDoubleFactor = 1000.0;
// The cap of CorrectNewtonParameter's second limit.
constexpr double kStepCap = 1.0;

// The two feet on the tube circle of a meridian for the radial offset d and height z: the nearer
// (atan2(z, d)) and the farther (atan2(-z, -d)). False for the tube centre itself.
bool MeridianFeet(double d, double z, double& nearV, double& farV) {
  if (z == 0.0 && d == 0.0) return false;
  nearV = std::atan2(z, d);
  farV = std::atan2(-z, -d);
  return true;
}

struct Centre {
  MbCartPoint3D c;
  MbVector3D d1, d2;
};

} // namespace

void MbTorusSurface::CorrectAngles(double& u, double& v) const {
  CorrectNearParameter(false, uClosed, umin, umax, detail::kTurn, u, GetURegion());
  CorrectNearParameter(false, vClosed, vmin, vmax, detail::kTurn, v, GetVRegion());
}

void MbTorusSurface::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const {
  if (!detail::IsFinite(p)) return;
  const MbCartPoint3D q = detail::LocalPoint(position, p);
  const double rho = std::hypot(q.x, q.y);
  auto inside = [&](double u, double v) { return ext || (v >= vmin && v <= vmax && u >= umin && u <= umax); };
  // The candidates of one meridian at angle u with radial offset d: nearer, farther, or the tube
  // centre's single v = 0 (not corrected).
  auto meridian = [&](double u, double d) {
    double nearV = 0.0, farV = 0.0;
    double cu = u, cv = 0.0;
    CorrectNearParameter(false, uClosed, umin, umax, detail::kTurn, cu, GetURegion());
    if (!MeridianFeet(d, q.z, nearV, farV)) {
      if (inside(cu, 0.0)) result.Add(MbCartPoint(cu, 0.0));
      return;
    }
    for (double v : {nearV, farV}) {
      double a = u;
      cv = v;
      CorrectAngles(a, cv);
      if (inside(a, cv)) result.Add(MbCartPoint(a, cv));
    }
  };
  meridian(detail::PolarAngle(q.x, q.y), rho - majorRadius);
  if (majorRadius > Math3D::lengthEpsilon * minorRadius)
    meridian(detail::PolarAngle(-q.x, -q.y), -(rho + majorRadius));
}

bool MbTorusSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const {
  // A point that is no number has no foot: the caller's (u, v) stay in the domain.
  if (!detail::IsFinite(p)) return false;
  const MbCartPoint3D q = detail::LocalPoint(position, p);
  const double d = std::hypot(q.x, q.y) - majorRadius;
  double a = detail::PolarAngle(q.x, q.y);
  double b = (q.z == 0.0 && d == 0.0) ? 0.0 : std::atan2(q.z, d);
  CorrectAngles(a, b);
  u = a;
  v = b;
  if (ext || (u >= umin && u <= umax && v >= vmin && v <= vmax)) return true;
  // The nearest foot lies outside the patch: the feet inside it compete with the nearest points
  // of its border (the sides of an open direction and the corners); a border point has to be
  // nearer by Math3D::metricEpsilon to win, and is no foot then.
  CheckParam(u, v);
  double best = detail::kInfinitelyFar;
  bool foot = false;
  auto offer = [&](double fu, double fv, bool isFoot) {
    MbCartPoint3D S;
    _PointOn(fu, fv, S);
    const double e = p.DistanceToPoint(S);
    if (isFoot ? e < best : e + Math3D::metricEpsilon < best) {
      best = e;
      u = fu;
      v = fv;
      foot = isFoot;
    }
  };
  SArray<MbCartPoint> feet(0, 4);
  PointProjection(p, feet, false);
  for (const MbCartPoint& f : feet) offer(f.x, f.y, true);
  for (int side = 1; side <= 4; ++side) {
    if (side % 2 == 0 ? uClosed : vClosed) continue;
    double bu = u, bv = v;
    if (BorderPointProjection(*this, side, p, bu, bv) < detail::kInfinitelyFar) offer(bu, bv, false);
  }
  if (!uClosed && !vClosed)
    for (int k = 0; k < 4; ++k) offer(k % 2 == 0 ? umin : umax, k < 2 ? vmin : vmax, false);
  if (best == detail::kInfinitelyFar) return false;
  return foot;
}

namespace {

// The tube centre circle of a torus and its first two derivatives at u.
Centre CentreAt(const MbTorusSurface& s, double u) {
  const MbPlacement3D& p = s.GetPlacement();
  const double c = std::cos(u), sn = std::sin(u), r = s.GetMajorRadius();
  return {p.origin + (p.axisX * c + p.axisY * sn) * r, (p.axisY * c - p.axisX * sn) * r,
          (p.axisX * c + p.axisY * sn) * -r};
}

// u brought into the torus's u limits: whole spans when closed, clamped when open.
void IntoULimits(const MbTorusSurface& s, double& u) {
  const double a = s.GetUMin(), b = s.GetUMax();
  if (s.IsUClosed()) {
    const double span = b - a;
    if (span > 0.0 && (u < a || u > b)) u -= std::floor((u - a) / span) * span;
  } else {
    u = std::min(std::max(u, a), b);
  }
}

void TorusPoint(const MbTorusSurface& s, double& u, double& v, bool ext, MbCartPoint3D& p) {
  if (ext)
    s._PointOn(u, v, p);
  else
    s.PointOn(u, v, p);
}

void TorusDeriveU(const MbTorusSurface& s, double& u, double& v, bool ext, MbVector3D& d) {
  if (ext)
    s._DeriveU(u, v, d);
  else
    s.DeriveU(u, v, d);
}

// The state of a centre-circle Newton step: the second object's point P2 and derivative T2, the
// centre's point and derivative, and the two residuals.
struct Step {
  MbCartPoint3D p2;
  MbVector3D t2;
  Centre centre;
  double g1 = 0.0, g2 = 0.0;
};

// The residuals g1 = C'.D and g2 = T2.D of D = P2 - C into st, and the Newton system of their
// zero in (u, w): its determinant and the numerators of both steps (step = numerator / det). t2d
// is the second derivative of the other object along w.
void NewtonSystem(Step& st, const MbVector3D& t2d, double& det, double& nu, double& nw) {
  const Centre& c = st.centre;
  const MbVector3D d = st.p2 - c.c;
  st.g1 = c.d1 * d;
  st.g2 = st.t2 * d;
  const double a11 = c.d2 * d - c.d1 * c.d1, a12 = c.d1 * st.t2, a21 = -(st.t2 * c.d1);
  const double a22 = st.t2 * st.t2 + t2d * d;
  det = a11 * a22 - a12 * a21;
  nu = a12 * st.g2 - a22 * st.g1;
  nw = a21 * st.g1 - a11 * st.g2;
}

// The closing tests after the iteration: the torus foot of P2 (or the centre and its tangent), then
// the residuals against the tolerances scaled by the derivatives, then the distance. Gives the
// larger tolerance in tol.
bool CloseEnough(const MbTorusSurface& s, const Step& st, double eps1, double eps2, bool ext1, double& u1,
                 double& v1, double& tol) {
  MbCartPoint3D p1 = st.centre.c;
  MbVector3D t1 = st.centre.d1;
  double g1 = st.g1, g2 = st.g2;
  if (s.NearPointProjection(st.p2, u1, v1, ext1)) {
    TorusPoint(s, u1, v1, ext1, p1);
    TorusDeriveU(s, u1, v1, ext1, t1);
    const MbVector3D w = st.p2 - p1;
    g1 = t1 * w;
    g2 = st.t2 * w;
  }
  const double tol1 = t1.Length() * eps1, tol2 = st.t2.Length() * eps2;
  tol = std::max(tol1, tol2);
  if (std::fabs(g1) < tol1 && std::fabs(g2) < tol2) return true;
  return p1.DistanceToPoint(st.p2) < tol;
}

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

} // namespace

int MbTorusSurface::SurfaceTangentNewton(const MbSurface& other, int n, double eps, int iterations,
                                         double& u1, double& v1, double& u2, double& v2, bool ext1,
                                         bool ext2) const {
  const double su1 = u1, sv1 = v1, su2 = u2, sv2 = v2;
  const bool byU = n == 0;
  const bool plane = other.IsA() == gt_Plane;
  double prevU = 0.0, prevW = 0.0;
  const double range1 = kRangeShare * (umax - umin);
  const double range2 =
      kRangeShare * (byU ? other.GetUMax() - other.GetUMin() : other.GetVMax() - other.GetVMin());
  const double eps1 = GetUEpsilon(u1, v1);
  const double eps2 = byU ? other.GetUEpsilon(u2, v2) : other.GetVEpsilon(u2, v2);
  if (!Finite(u1, v1) || !Finite(u2, v2)) return kFailed;
  double& w = byU ? u2 : v2;
  Step st;
  double du = 0.0, dw = 0.0;
  for (int i = 0;; ++i) {
    if (!ext1) IntoULimits(*this, u1);
    st.centre = CentreAt(*this, u1);
    MbVector3D t2d;
    if (ext2) {
      other._PointOn(u2, v2, st.p2);
      if (byU) {
        other._DeriveU(u2, v2, st.t2);
        other._DeriveUU(u2, v2, t2d);
      } else {
        other._DeriveV(u2, v2, st.t2);
        other._DeriveVV(u2, v2, t2d);
      }
    } else {
      other.PointOn(u2, v2, st.p2);
      if (byU) {
        other.DeriveU(u2, v2, st.t2);
        other.DeriveUU(u2, v2, t2d);
      } else {
        other.DeriveV(u2, v2, st.t2);
        other.DeriveVV(u2, v2, t2d);
      }
    }
    double det = 0.0, nu = 0.0, nw = 0.0;
    NewtonSystem(st, t2d, det, nu, nw);
    const double lim = std::fabs(det * kRunaway) / (i + 1);
    if (!(det != 0.0) || !(std::fabs(nu) < lim * range1) || (!plane && !(std::fabs(nw) < lim * range2)))
      break;
    du = nu / det;
    dw = nw / det;
    if (std::fabs(du) < eps1 && std::fabs(dw) < eps2 && NearPointProjection(st.p2, u1, v1, ext1) &&
        std::fabs(st.g1) < eps && std::fabs(st.g2) < eps)
      return kFound;
    CorrectNewtonParameter(du, prevU, range1, i, true, kStepCap);
    CorrectNewtonParameter(dw, prevW, range2, i, !plane, kStepCap);
    u1 += du;
    w += dw;
    // A runaway iterate that is no number ends the search.
    if (!Finite(u1, w)) return kFailed;
    if (i >= iterations) {
      if (std::fabs(du) < kLateFactor * eps1 && std::fabs(dw) < kLateFactor * eps2 &&
          NearPointProjection(st.p2, u1, v1, ext1))
        return kFound;
      double tol = 0.0;
      return CloseEnough(*this, st, eps1, eps2, ext1, u1, v1, tol) ? kFound : kNotConverged;
    }
  }
  double tol = 0.0;
  if (CloseEnough(*this, st, eps1, eps2, ext1, u1, v1, tol)) return kFound;
  // The projections of one object's point onto the other, from the saved start.
  u1 = su1, v1 = sv1, u2 = su2, v2 = sv2;
  MbCartPoint3D p2, p1;
  if (ext2)
    other._PointOn(u2, v2, p2);
  else
    other.PointOn(u2, v2, p2);
  if (PointProjectionNewton(p2, iterations, u1, v1, ext1) == kFound) {
    TorusPoint(*this, u1, v1, ext1, p1);
    if (p1.DistanceToPoint(p2) < tol) return kFound;
  }
  u1 = su1, v1 = sv1, u2 = su2, v2 = sv2;
  TorusPoint(*this, u1, v1, ext1, p1);
  if (other.PointProjectionNewton(p1, iterations, u2, v2, ext2) == kFound) {
    if (ext2)
      other._PointOn(u2, v2, p2);
    else
      other.PointOn(u2, v2, p2);
    if (p2.DistanceToPoint(p1) < tol) return kFound;
  }
  return kFailed;
}

int MbTorusSurface::CurveTangentNewton(const MbCurve3D& curve, double eps, int iterations, double& u,
                                       double& v, double& t, bool ext1, bool ext2) const {
  const bool line = curve.IsA() == gt_Line3D;
  double prevU = 0.0, prevT = 0.0;
  const double range1 = kRangeShare * (umax - umin);
  const double range2 = kRangeShare * (curve.GetTMax() - curve.GetTMin());
  const double eps1 = GetUEpsilon(u, v);
  const double eps2 = curve.GetTEpsilon(t);
  if (!Finite(u, v) || !std::isfinite(t)) return kFailed;
  int limit = iterations;
  bool limited = false;
  Step st;
  double du = 0.0, dt = 0.0;
  for (int i = 0;; ++i) {
    if (!ext1) IntoULimits(*this, u);
    st.centre = CentreAt(*this, u);
    MbVector3D t2d;
    if (ext2) {
      curve._PointOn(t, st.p2);
      curve._FirstDer(t, st.t2);
      curve._SecondDer(t, t2d);
    } else {
      curve.PointOn(t, st.p2);
      curve.FirstDer(t, st.t2);
      curve.SecondDer(t, t2d);
    }
    double det = 0.0, nu = 0.0, nt = 0.0;
    NewtonSystem(st, t2d, det, nu, nt);
    const double lim = std::fabs(det * kRunaway) / (i + 1);
    if (!(det != 0.0) || !(std::fabs(nu) < lim * range1) || !(std::fabs(nt) < lim * range2)) break;
    du = nu / det;
    dt = nt / det;
    if (std::fabs(du) < eps1 && std::fabs(dt) < eps2 && NearPointProjection(st.p2, u, v, ext1) &&
        std::fabs(st.g1) < eps && std::fabs(st.g2) < eps)
      return kFound;
    if (CorrectNewtonParameter(du, prevU, range1, i, true, kStepCap)) limited = true;
    if (CorrectNewtonParameter(dt, prevT, range2, i, !line, kStepCap)) limited = true;
    u += du;
    t += dt;
    if (!Finite(u, t)) return kFailed;
    if (limit <= i + 2 && limit < 2 * iterations &&
        (limited || (std::fabs(du) < kDoubleFactor * eps1 && std::fabs(dt) < kDoubleFactor * eps2)))
      limit = std::min(2 * limit, 2 * iterations);
    if (i >= limit) {
      if (std::fabs(du) < kLateFactor * eps1 && std::fabs(dt) < kLateFactor * eps2 &&
          NearPointProjection(st.p2, u, v, ext1))
        return kFound;
      double tol = 0.0;
      return CloseEnough(*this, st, eps1, eps2, ext1, u, v, tol) ? kFound : kNotConverged;
    }
  }
  double tol = 0.0;
  return CloseEnough(*this, st, eps1, eps2, ext1, u, v, tol) ? kFound : kFailed;
}
