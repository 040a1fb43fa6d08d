// Where any surface meets a space curve: the Newton intersection and tangency refinements and the
// search for every intersection over the start lattice and the curve's samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_projection.h"

namespace {

// The intersection refinement refuses a step longer than 100 spans over i + 1 (the limits are a
// tenth of the span); the tangency refinement one longer than 1000.
constexpr double kIntersectStepBound = 1000.0;
constexpr double kTangentStepBound = 10000.0;
// A refused intersection step restarts from the start point when the iterate lies farther than
// this many metric tolerances from the curve.
constexpr double kRestartFactor = 1000.0;
// The eight restarts of the intersection refinement lie this many limits (half a span) away.
constexpr double kRestartOffset = 5.0;
// The extra iterations of the tangency search that follows a refused intersection step.
constexpr int kTangentExtraIterations = 2;
// Foot refinements of the alternating projections.
constexpr int kAlternateIterations = 8;
// The alternating projections have converged when no parameter moves by this share of its
// tolerance.
constexpr double kAlternateShare = 0.1;
// A start from a lattice point is tried when its offsets stay within this many lattice steps.
constexpr double kStartWindow = 1.5;
// The most pairs of a node and a sample that one intersection refines (as the pair searches of two
// curves refine at most).
constexpr int kMaxCrossingRefinements = 1 << 12;

// What the refinements of one pair share: tolerances and step limits at the start, the plane and
// line exemptions.
struct Pair {
  const MbSurface& s;
  const MbCurve3D& c;
  bool ext, curveExt;
  double epsU, epsV, epsT;
  double rangeU, rangeV, rangeT;
  bool plane, line;
  Pair(const MbSurface& surface, const MbCurve3D& curve, double u, double v, double t, bool e, bool ce)
      : s(surface), c(curve), ext(e), curveExt(ce), epsU(surface.GetUEpsilon(u, v)),
        epsV(surface.GetVEpsilon(u, v)), epsT(curve.GetTEpsilon(t)),
        rangeU(detail::kProjectionSpanShare * (surface.GetUMax() - surface.GetUMin())),
        rangeV(detail::kProjectionSpanShare * (surface.GetVMax() - surface.GetVMin())),
        rangeT(detail::kProjectionSpanShare * (curve.GetTMax() - curve.GetTMin())),
        plane(surface.IsA() == gt_Plane), line(curve.IsA() == gt_Line3D) {}

  void CurvePoint(double& t, MbCartPoint3D& p) const {
    if (curveExt)
      c._PointOn(t, p);
    else
      c.PointOn(t, p);
  }
  void CurveFirst(double& t, MbCartPoint3D& p, MbVector3D& d) const {
    if (curveExt) {
      c._PointOn(t, p);
      c._FirstDer(t, d);
    } else {
      c.PointOn(t, p);
      c.FirstDer(t, d);
    }
  }
  // |S(u, v) - C(t)| by the forms of the flags, on copies.
  double Distance(double u, double v, double t) const {
    MbCartPoint3D S, C;
    detail::SurfacePoint(s, ext, u, v, S);
    CurvePoint(t, C);
    return S.DistanceToPoint(C);
  }
  // Whether a refused step has moved off the numbers: then it cannot be the end of anything.
  static bool Finite(double u, double v, double t) { return detail::IsFinitePoint(u, v) && std::isfinite(t); }
  // Damps the three steps; true when one was limited.
  bool Damp(double& du, double& dv, double& dt, double (&prev)[3], int i) const {
    bool limited = CorrectNewtonParameter(du, prev[0], rangeU, i, !plane, detail::kProjectionStepCap);
    limited = CorrectNewtonParameter(dv, prev[1], rangeV, i, !plane, detail::kProjectionStepCap) || limited;
    limited = CorrectNewtonParameter(dt, prev[2], rangeT, i, !line, detail::kProjectionStepCap) || limited;
    return limited;
  }
  bool Near(double du, double dv, double dt) const {
    const double k = detail::kProjectionNearFactor;
    return std::fabs(du) < k * epsU && std::fabs(dv) < k * epsV && std::fabs(dt) < k * epsT;
  }
  // A step whose numerators exceed bound |det| / (i + 1) times a limit is refused, except in the
  // directions of a plane and of an infinite line.
  bool Refused(double det, double nu, double nv, double nt, double bound, int i) const {
    if (det == 0.0 || !std::isfinite(det) || !std::isfinite(nu) || !std::isfinite(nv) || !std::isfinite(nt))
      return true;
    const double lim = std::fabs(bound * det) / (i + 1);
    if (!plane && (std::fabs(nu) >= lim * rangeU || std::fabs(nv) >= lim * rangeV)) return true;
    return !line && std::fabs(nt) >= lim * rangeT;
  }
};

// The tangency searches that the refinements of one MbSurface::CurveIntersection run after their
// refused steps. Searches that use up their iterations (where the derivatives of the pair lie many
// orders apart, every step of every refinement is refused and no search settles) are allowed as
// many as the pairs the intersection refines; beyond them a refused step looks no further.
class TangentSearches {
public:
  TangentSearches(const MbSurface& s, const MbCurve3D& c, bool ext, bool curveExt)
      : s_(s), c_(c), ext_(ext), curveExt_(curveExt), outer_(active_) {
    active_ = this;
  }
  ~TangentSearches() { active_ = outer_; }
  TangentSearches(const TangentSearches&) = delete;
  TangentSearches& operator=(const TangentSearches&) = delete;

  // The searches of the intersection of s with c running now (the innermost), or null.
  static TangentSearches* For(const MbSurface& s, const MbCurve3D& c, bool ext, bool curveExt) {
    TangentSearches* a = active_;
    return a && &a->s_ == &s && &a->c_ == &c && a->ext_ == ext && a->curveExt_ == curveExt ? a : nullptr;
  }

  // CurveTangentNewton from (u, v, t); newton_Broken, (u, v, t) untouched, once the searches that
  // used up their iterations are as many as the refinements allowed.
  int Run(double accuracy, int maxIter, double& u, double& v, double& t) {
    if (unsettled_ >= kMaxCrossingRefinements) return detail::newton_Broken;
    const int result = s_.CurveTangentNewton(c_, accuracy, maxIter, u, v, t, ext_, curveExt_);
    if (result == detail::newton_Budget) ++unsettled_;
    return result;
  }

private:
  const MbSurface& s_;
  const MbCurve3D& c_;
  bool ext_, curveExt_;
  int unsettled_ = 0;
  TangentSearches* outer_;
  // The kernel is single-threaded: one intersection search runs at a time (nested ones inside).
  static TangentSearches* active_;
};

TangentSearches* TangentSearches::active_ = nullptr;

} // namespace

int MbSurface::CurveIntersectNewton(const MbCurve3D& curve, double accuracy, int maxIter, double& u,
                                    double& v, double& t, bool ext, bool curveExt) const {
  const double us = u, vs = v, ts = t;
  const Pair k(*this, curve, u, v, t, ext, curveExt);
  detail::NewtonBudget budget(maxIter);
  double prev[3] = {0.0, 0.0, 0.0};
  bool corrected = false;
  MbCartPoint3D S, C;
  MbVector3D Su, Sv, Ct;
  for (int i = 0;; ++i) {
    detail::SurfaceFirst(*this, ext, u, v, S, Su, Sv);
    k.CurveFirst(t, C, Ct);
    const MbVector3D F = C - S, back = -Ct;
    const double det = detail::Det3(Su, Sv, back);
    const double nu = detail::Det3(F, Sv, back), nv = detail::Det3(Su, F, back), nt = detail::Det3(Su, Sv, F);
    if (k.Refused(det, nu, nv, nt, kIntersectStepBound, i)) break;
    double du = nu / det, dv = nv / det, dt = nt / det;
    if (std::fabs(du) < k.epsU && std::fabs(dv) < k.epsV && std::fabs(dt) < k.epsT &&
        std::fabs(F.x) < accuracy && std::fabs(F.y) < accuracy && std::fabs(F.z) < accuracy)
      return detail::newton_Found;
    if (k.Damp(du, dv, dt, prev, i)) corrected = true;
    u += du;
    v += dv;
    t += dt;
    if (budget.Spent(i, corrected, k.Near(du, dv, dt))) return detail::newton_Budget;
  }
  // A refused step: the curve may touch the surface here, or pass it at a small distance.
  const double tol = std::max(std::max(Su.Length() * k.epsU, Sv.Length() * k.epsV), Ct.Length() * k.epsT);
  if (!Pair::Finite(u, v, t) || S.DistanceToPoint(C) > kRestartFactor * tol) {
    u = us;
    v = vs;
    t = ts;
  }
  auto touches = [&](double a, double b, double c) {
    const double d = k.Distance(a, b, c);
    return d < accuracy && d < tol;
  };
  TangentSearches* searches = TangentSearches::For(*this, curve, ext, curveExt);
  auto tangent = [&](int iterations, double& a, double& b, double& c) {
    return searches ? searches->Run(accuracy, iterations, a, b, c)
                    : CurveTangentNewton(curve, accuracy, iterations, a, b, c, ext, curveExt);
  };
  if (tangent(maxIter + kTangentExtraIterations, u, v, t) == detail::newton_Found && touches(u, v, t))
    return detail::newton_Found;
  const double offU = kRestartOffset * k.rangeU, offV = kRestartOffset * k.rangeV,
               offT = kRestartOffset * k.rangeT;
  for (int su = 0; su < 2; ++su)
    for (int sv = 0; sv < 2; ++sv)
      for (int st = 0; st < 2; ++st) {
        double a = su == 0 ? us + offU : us - offU;
        double b = sv == 0 ? vs + offV : vs - offV;
        double c = st == 0 ? ts + offT : ts - offT;
        if (tangent(maxIter, a, b, c) == detail::newton_Found && touches(a, b, c)) {
          u = a;
          v = b;
          t = c;
          return detail::newton_Found;
        }
      }
  return detail::newton_Broken;
}

int MbSurface::CurveTangentNewton(const MbCurve3D& curve, double accuracy, int maxIter, double& u, double& v,
                                  double& t, bool ext, bool curveExt) const {
  const Pair k(*this, curve, u, v, t, ext, curveExt);
  detail::NewtonBudget budget(maxIter);
  double prev[3] = {0.0, 0.0, 0.0};
  bool corrected = false, projected = false;
  for (int i = 0;; ++i) {
    MbCartPoint3D S, C;
    MbVector3D Su, Sv, Suu, Suv, Svv, C1, C2;
    detail::SurfaceFirst(*this, ext, u, v, S, Su, Sv);
    detail::SurfaceSecond(*this, ext, u, v, Suu, Suv, Svv);
    detail::Evaluate2(curve, curveExt, t, C, C1, C2);
    const MbVector3D F = C - S;
    const double g1 = F * Su, g2 = F * Sv, g3 = F * C1;
    const double a11 = F * Suu - Su * Su, a12 = F * Suv - Su * Sv, a13 = Su * C1;
    const double a22 = F * Svv - Sv * Sv, a23 = Sv * C1;
    const double a31 = -(Su * C1), a32 = -(Sv * C1), a33 = F * C2 + C1 * C1;
    // Close to the other object the system is nearly singular: alternate the two projections.
    if (!projected && F.Length() < accuracy * (std::sqrt(std::fabs(a11)) + std::sqrt(std::fabs(a22)) +
                                               std::sqrt(std::fabs(a33)))) {
      projected = true;
      MbCartPoint3D X = S, Y = C;
      double u1 = u, v1 = v, t1 = t;
      for (int round = 0; round < maxIter; ++round) {
        double uc = u1, vc = v1, tc = t1;
        const int rs = PointProjectionNewton(Y, kAlternateIterations, uc, vc, ext);
        const int rc = curve.PointProjectionNewton(X, kAlternateIterations, tc, curveExt);
        if (rs != detail::newton_Found || rc != detail::newton_Found) break;
        if (std::fabs(uc - u1) < kAlternateShare * k.epsU && std::fabs(vc - v1) < kAlternateShare * k.epsV &&
            std::fabs(tc - t1) < kAlternateShare * k.epsT) {
          u = u1;
          v = v1;
          t = t1;
          return detail::newton_Found;
        }
        MbCartPoint3D Z, W;
        _PointOn(uc, vc, Z);
        curve._PointOn(tc, W);
        if (Z.DistanceToPoint(Y) > W.DistanceToPoint(X))
          t1 = tc;
        else {
          u1 = uc;
          v1 = vc;
        }
        _PointOn(u1, v1, X);
        curve._PointOn(t1, Y);
      }
    }
    // J (du, dv, dt) = -g by Cramer's rule, columns of J.
    const MbVector3D c1(a11, a12, a31), c2(a12, a22, a32), c3(a13, a23, a33), rhs(-g1, -g2, -g3);
    const double det = detail::Det3(c1, c2, c3);
    const double nu = detail::Det3(rhs, c2, c3), nv = detail::Det3(c1, rhs, c3),
                 nt = detail::Det3(c1, c2, rhs);
    if (k.Refused(det, nu, nv, nt, kTangentStepBound, i)) {
      if (std::fabs(g1) < Su.Length() * k.epsU && std::fabs(g2) < Sv.Length() * k.epsV &&
          std::fabs(g3) < C1.Length() * k.epsT)
        return detail::newton_Found;
      return detail::newton_Broken;
    }
    double du = nu / det, dv = nv / det, dt = nt / det;
    if (std::fabs(du) < k.epsU && std::fabs(dv) < k.epsV && std::fabs(dt) < k.epsT &&
        std::fabs(g1) < accuracy && std::fabs(g2) < accuracy && std::fabs(g3) < accuracy)
      return detail::newton_Found;
    if (k.Damp(du, dv, dt, prev, i)) corrected = true;
    u += du;
    v += dv;
    t += dt;
    if (budget.Spent(i, corrected, k.Near(du, dv, dt))) {
      // The budget ran out on steps already within the tolerances: as good as converged.
      const bool small = std::fabs(du) < k.epsU && std::fabs(dv) < k.epsV && std::fabs(dt) < k.epsT;
      return small ? detail::newton_Found : detail::newton_Budget;
    }
  }
}

void MbSurface::CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv, SArray<double>& tt,
                                  bool ext, bool curveExt) const {
  const double umin = GetUMin(), umax = GetUMax(), vmin = GetVMin(), vmax = GetVMax();
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  const bool uc = IsUClosed(), vc = IsVClosed(), tc = curve.IsClosed();
  const double uReg = GetURegion(), vReg = GetVRegion(), tReg = curve.GetTRegion();

  // The curve's samples: from tmin by the deviation step to exactly tmax.
  SArray<double> ts(10, 1);
  SArray<MbCartPoint3D> cs(10, 1);
  SArray<MbVector3D> ds(10, 1);
  auto sample = [&](double t) {
    MbCartPoint3D c;
    MbVector3D d;
    double a = t;
    curve.PointOn(a, c);
    a = t;
    curve.FirstDer(a, d);
    ts.Add(t);
    cs.Add(c);
    ds.Add(d);
  };
  detail::WalkRule rule;
  rule.endEps = Math3D::paramEpsilon;
  bool first = true;
  detail::Walk(
      tmin, tmax, rule, [&](double t) { return curve.DeviationStep(t, Math3D::deviateSag); },
      [&](double a, double b) {
        if (first) sample(a);
        first = false;
        sample(b);
      });
  // Every node of the grid meets every sample: both are thinned (the more numerous first: every
  // other sample, the ends kept, or every other line of the grid) until their pairs fit the
  // budget of a pair search, and at most kMaxCrossingRefinements pairs are refined.
  detail::StartGrid grid(*this, true);
  detail::FitCurvePairs(grid, ts, cs, &ds);
  const size_t n = ts.Count();
  if (n == 0) return;
  int refinements = 0;
  TangentSearches searches(*this, curve, ext, curveExt);

  auto keep = [&](double u, double v, double t) {
    CorrectParameter(ext && !uc, uc, umin, umax, u, uReg);
    CorrectParameter(ext && !vc, vc, vmin, vmax, v, vReg);
    CorrectParameter(curveExt && !tc, tc, tmin, tmax, t, tReg);
    const size_t m = std::min(uv.Count(), tt.Count());
    for (size_t e = 0; e < m; ++e)
      if (std::fabs(u - uv[e].x) < uReg && std::fabs(v - uv[e].y) < vReg && std::fabs(t - tt[e]) < tReg)
        return;
    // A touch inside every range is no crossing; one on an open border or a curve end is.
    MbVector3D tan, nor;
    curve._Tangent(t, tan);
    _Normal(u, v, nor);
    const bool inside = (tc || (std::fabs(t - tmin) >= tReg && std::fabs(t - tmax) >= tReg)) &&
                        (uc || (std::fabs(u - umin) >= uReg && std::fabs(u - umax) >= uReg)) &&
                        (vc || (std::fabs(v - vmin) >= vReg && std::fabs(v - vmax) >= vReg));
    if (inside && tan.Ortogonal(nor)) return;
    uv.Add(MbCartPoint(u, v));
    tt.Add(t);
  };

  const double du = grid.du, dv = grid.dv;
  std::vector<MbCartPoint3D> points;
  detail::GridPoints(*this, grid, points);
  size_t node = 0;
  grid.ForEach([&](double u0, double v0) {
    const MbCartPoint3D P = points[node++];
    double prev = 0.0;
    for (size_t s = 0; s < n; ++s) {
      const MbVector3D D = cs[s] - P;
      const double g = D * ds[s];
      const bool examine = prev * g < detail::kFixedAngleRegion;
      prev = g;
      if (!examine) continue;
      double ua = u0, va = v0;
      MbVector3D Su, Sv;
      DeriveU(ua, va, Su);
      ua = u0;
      va = v0;
      DeriveV(ua, va, Sv);
      const double lu = Su.Length(), lv = Sv.Length();
      MbVector3D su = Su, sv = Sv;
      su.Normalize();
      sv.Normalize();
      MbVector3D N = su | sv;
      N.Normalize();
      const double c = su * sv;
      if (std::fabs(c) >= 1.0 - Math3D::paramEpsilon || ds[s].Length() <= Math3D::lengthEpsilon) continue;
      MbVector3D T = ds[s];
      T.Normalize();
      const double r = N * D, q = N * T;
      MbVector3D E = D - N * r;
      // Where the tangent line meets the tangent plane; a line along the plane is projected.
      if (std::fabs(q) > detail::kFixedAngleEpsilon) E -= (T - N * q) * (r / q);
      const double ea = E * su, eb = E * sv, w = 1.0 - c * c;
      const double dU = lu > Math3D::lengthEpsilon ? (ea - eb * c) / w / lu : du;
      const double dV = lv > Math3D::lengthEpsilon ? (eb - ea * c) / w / lv : dv;
      const bool end = curveExt && (s == 0 || s + 1 == n);
      if (!(std::fabs(dU) < kStartWindow * du && std::fabs(dV) < kStartWindow * dv) && !end) continue;
      if (refinements++ >= kMaxCrossingRefinements) return;
      double u = u0 + dU, v = v0 + dV, t = ts[s];
      if (CurveIntersectNewton(curve, Math3D::metricEpsilon, detail::kProjectionIterations, u, v, t, ext,
                               curveExt) == detail::newton_Found)
        keep(u, v, t);
    }
  });
}
