// Placements of a surface related to a space direction along its middle iso-lines, and the
// isoclinal point where the normal is parallel to a direction.
#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/surface/surface.h"

namespace {

// A residual angle this small is a match even where the Newton step cannot be taken.
constexpr double kAngleMatch = 3.141592653589793e-8;
// Steps beyond this many spans (times the iteration's share) are taken as a broken search.
constexpr double kStepBound = 10000.0;
// Second derivatives and residuals this small take the one-parameter fallback.
constexpr double kFlat = 1e-7;
// Each refinement started by ConstPlacements gets this budget. PlacementNewton can double it once,
// to 32.
constexpr int kPlacementBudget = 16;

// Neither vector needs unit length, because atan2 uses only the ratio of its arguments. The result
// lies in [0, pi]: d = (1, 0, 0) and t = (0, 2, 0) give atan2(2, 0) = pi / 2.
double AngleTo(const MbVector3D& d, const MbVector3D& t) { return std::atan2((d | t).Length(), d * t); }

// The moving parameter's tangent and its derivative at (u, v), by the correcting forms.
void MovingDerivatives(const MbSurface& s, bool uMoving, double u, double v, MbVector3D& t, MbVector3D& t1) {
  // The correcting forms may move their arguments into the range, so they get copies. The copies
  // are reset between the calls, so that both derivatives start from the caller's (u, v).
  double a = u, b = v;
  if (uMoving) {
    s.DeriveU(a, b, t);
    a = u, b = v;
    s.DeriveUU(a, b, t1);
  } else {
    s.DeriveV(a, b, t);
    a = u, b = v;
    s.DeriveVV(a, b, t1);
  }
}

// One parameter of the isoclinal search: d . St = 0 for t alone from the current point.
int IsoclinalOneParameter(const MbSurface& s, const MbVector3D& dir, bool uMoving, int maxIter, double& u,
                          double& v) {
  // Newton on f = d . St with derivative d . Stt. A broken search puts the parameter back to its
  // start, while a spent budget leaves the last iterate.
  double& t = uMoving ? u : v;
  const double start = t;
  const double eps = uMoving ? s.GetUEpsilon(u, v) : s.GetVEpsilon(u, v);
  const double range =
      detail::kNewtonRangeShare * (uMoving ? s.GetUMax() - s.GetUMin() : s.GetVMax() - s.GetVMin());
  const int limit2 = 2 * maxIter;
  for (int i = 0;; ++i) {
    MbVector3D st, stt;
    MovingDerivatives(s, uMoving, u, v, st, stt);
    double f = dir * st, fd = dir * stt;
    // The size of the step is compared as a product, before dividing by fd. The isfinite test also
    // catches NaN, which passes both comparisons.
    if (fd == 0.0 || std::fabs(f) >= std::fabs(fd) * kStepBound * range || !std::isfinite(f / fd)) {
      t = start;
      return detail::newton_Broken;
    }
    double delta = f / fd;
    t -= delta;
    // The step is already applied when it is tested, so a found parameter includes the last small
    // correction.
    if (std::fabs(delta) < eps) return detail::newton_Found;
    // A search that is nearly converged as the budget ends gets one extension: 16 becomes 32 at i
    // = 14, and limit2 then bars another.
    if (i + 2 >= maxIter && std::fabs(delta) < kStepBound * eps && maxIter < limit2) maxIter *= 2;
    if (i >= maxIter) return detail::newton_Budget;
  }
}

// The search of CreateVconstPlacements (uMoving) and CreateUconstPlacements.
bool ConstPlacements(MbSurface& s, const MbVector3D& dir, double angle, bool normal, bool uMoving,
                     SArray<MbPlacement3D>& result) {
  while (angle > detail::kPi) angle -= detail::kPi;
  while (angle <= -detail::kPi) angle += detail::kPi;
  const double tmin = uMoving ? s.GetUMin() : s.GetVMin(), tmax = uMoving ? s.GetUMax() : s.GetVMax();
  const double fixed = uMoving ? 0.5 * (s.GetVMin() + s.GetVMax()) : 0.5 * (s.GetUMin() + s.GetUMax());
  const bool closed = uMoving ? s.IsUClosed() : s.IsVClosed();
  const double region = uMoving ? s.GetURegion() : s.GetVRegion();
  // The angle to -dir is pi minus the angle to dir, so a target of pi / 3 also finds tangents at 2
  // pi / 3 from dir.
  const MbVector3D dirs[2] = {dir, -dir};
  SArray<double> found(2, 2);
  double t = tmin;
  // Bounded: a step that does not advance ends the walk as well.
  for (int guard = 0; guard < 1000000 && std::isfinite(t); ++guard) {
    const double u = uMoving ? t : fixed, v = uMoving ? fixed : t;
    const double step =
        uMoving ? s.DeviationStepU(u, v, Math3D::deviateSag) : s.DeviationStepV(u, v, Math3D::deviateSag);
    MbVector3D T, T1;
    MovingDerivatives(s, uMoving, u, v, T, T1);
    for (const MbVector3D& d : dirs) {
      const double c = d * T, n = (d | T).Length();
      // A zero tangent has no angle to compare.
      if (n == 0.0 && c == 0.0) continue;
      const double diff = AngleTo(d, T) - angle;
      // r estimates how fast the angle changes along the walk. Its sign is irrelevant, since the
      // product below equals diff^2 - (r step)^2. With diff = 0.1 and r step = 0.2 that is -0.03:
      // the target may lie within one step, so a refinement is tried.
      const double r = (n * (d * T1) - c * (d | T1).Length()) / (c * c + n * n);
      if ((diff - r * step) * (diff + r * step) <= detail::kFixedAngleRegion ||
          std::fabs(diff) <= Math3D::deviateSag) {
        // The refinement moves copies, so the walk continues from its own t whatever the outcome.
        double un = u, vn = v;
        if (s.PlacementNewton(d, angle, uMoving ? 0 : 1, kPlacementBudget, un, vn) == detail::newton_Found) {
          double& m = uMoving ? un : vn;
          // The root is brought into the range before the comparison, because neighbouring starts
          // can converge to the same root and only one may be kept.
          CorrectParameter(false, closed, tmin, tmax, m, region);
          bool near = false;
          for (unsigned k = 0; k < found.Count() && !near; ++k) near = std::fabs(found[k] - m) < region;
          if (!near) found.Add(m);
        }
      }
    }
    if (std::fabs(t - tmax) < Math3D::paramEpsilon || !(step > 0.0)) break;
    // The last step is cut to end exactly at tmax, so the far border is sampled too.
    t = std::min(t + step, tmax);
  }
  // Roots arrive in the order of their starts, not by value. Sorting puts the placements in
  // parameter order, which the comparison of neighbours below relies on.
  std::sort(found.begin(), found.end());
  for (unsigned k = 0; k < found.Count(); ++k) {
    double u = uMoving ? found[k] : fixed, v = uMoving ? fixed : found[k];
    MbCartPoint3D p;
    MbVector3D nrm, other;
    double a = u, b = v;
    s.PointOn(a, b, p);
    a = u, b = v;
    s.Normal(a, b, nrm);
    a = u, b = v;
    if (uMoving)
      s.TangentV(a, b, other);
    else
      s.TangentU(a, b, other);
    MbPlacement3D place;
    if (normal)
      place.InitXY(p, other, nrm, true);
    else
      place.Init(p, nrm, other, false);
    result.Add(place);
  }
  // Running backwards keeps the indices still to be visited valid after a removal. Lists with
  // fewer than two entries are left alone.
  if (normal)
    for (unsigned k = result.Count(); k-- > 1;)
      if (result[k].Complanar(result[k - 1])) result.RemoveInd(k);
  return result.Count() > 0;
}

} // namespace

// Walks u at the middle v, so each placement is built from the normal and the v tangent there.
bool MbSurface::CreateVconstPlacements(const MbVector3D& dir, double angle, bool normal,
                                       SArray<MbPlacement3D>& result) {
  return ConstPlacements(*this, dir, angle, normal, true, result);
}

bool MbSurface::CreateUconstPlacements(const MbVector3D& dir, double angle, bool normal,
                                       SArray<MbPlacement3D>& result) {
  return ConstPlacements(*this, dir, angle, normal, false, result);
}

// Newton on atan2(|dir x T|, dir . T) = angle in one parameter, the other held. The converged step
// is not applied, and no failure restores the start, so callers pass copies if they need the old
// values.
int MbSurface::PlacementNewton(const MbVector3D& dir, double angle, int moving, int maxIter, double& u,
                               double& v) const {
  const bool uMoving = moving == 0;
  double& t = uMoving ? u : v;
  const double eps = uMoving ? GetUEpsilon(u, v) : GetVEpsilon(u, v);
  const double range = detail::kNewtonRangeShare * (uMoving ? GetUMax() - GetUMin() : GetVMax() - GetVMin());
  double prev = 0.0;
  bool doubled = false;
  for (int i = 0;; ++i) {
    MbVector3D T, T1;
    MovingDerivatives(*this, uMoving, u, v, T, T1);
    const double c = dir * T;
    const MbVector3D n = dir | T;
    const double nl = n.Length(), c1 = dir * T1;
    if (nl == 0.0 && c == 0.0) return detail::newton_Broken;
    // This is the derivative of |n|. For a tangent parallel to dir n is zero, so the division is
    // skipped and k is 0. Then g is 0 as well, and the residual alone decides below: angle 0 with
    // T along dir is found.
    const double k = nl == 0.0 ? (dir | T1) * n : ((dir | T1) * n) / nl;
    const double r = std::atan2(nl, c) - angle;
    // g is the negated derivative of the angle, which is why the step r / g is added to t.
    const double g = -(c * k - nl * c1) / (c * c + nl * nl);
    // The bound tightens with each iteration, from 10000 ranges at i = 0 to 2500 at i = 3. The
    // negated comparison also rejects a NaN residual.
    const double lim = std::fabs(kStepBound * g) / (i + 1);
    if (g == 0.0 || !(std::fabs(r) < lim * range))
      return std::fabs(r) < kAngleMatch ? detail::newton_Found : detail::newton_Broken;
    double step = r / g;
    if (std::fabs(step) < eps) return detail::newton_Found;
    bool corrected = CorrectNewtonParameter(step, prev, std::min(range, 1.0), i, true, 1.0);
    t += step;
    if (i == 2 && corrected && !doubled) {
      maxIter *= 2;
      doubled = true;
    }
    if (i >= maxIter) return detail::newton_Budget;
  }
}

// Newton for dir . Su = dir . Sv = 0, where the normal is parallel to dir. A spent budget in the
// main loop keeps the last iterate, whereas a failed fallback restores the start.
int MbSurface::IsoclinalNewton(const MbVector3D& dir, int maxIter, double& u, double& v) const {
  const double us = u, vs = v;
  const double epsU = GetUEpsilon(u, v), epsV = GetVEpsilon(u, v);
  const double rangeU = detail::kNewtonRangeShare * (GetUMax() - GetUMin());
  const double rangeV = detail::kNewtonRangeShare * (GetVMax() - GetVMin());
  const int limit2 = 2 * maxIter;
  // Declared outside the loop because the fallbacks read the values of the iteration that broke
  // off.
  double a = 0.0, b = 0.0, cuu = 0.0, cvv = 0.0;
  for (int i = 0;; ++i) {
    MbVector3D su, sv, suu, svv, suv;
    double x = u, y = v;
    DeriveU(x, y, su);
    x = u, y = v;
    DeriveV(x, y, sv);
    x = u, y = v;
    DeriveUU(x, y, suu);
    x = u, y = v;
    DeriveVV(x, y, svv);
    x = u, y = v;
    DeriveUV(x, y, suv);
    a = dir * su, b = dir * sv, cuu = dir * suu;
    const double cuv = dir * suv;
    cvv = dir * svv;
    const double det = cuu * cvv - cuv * cuv;
    // Cramer's rule for the 2 x 2 system. With a = 1, b = 2, cuu = 2, cvv = 4 and cuv = 0, det is
    // 8 and both numerators are -4, so du = dv = -0.5.
    const double nu = cuv * b - cvv * a, nv = cuv * a - cuu * b;
    if (det == 0.0 || !(std::fabs(nu) < std::fabs(det) * kStepBound * rangeU) ||
        !(std::fabs(nv) < std::fabs(det) * kStepBound * rangeV))
      break;
    const double du = nu / det, dv = nv / det;
    u += du;
    v += dv;
    if (std::fabs(du) < epsU && std::fabs(dv) < epsV) return detail::newton_Found;
    if (i + 2 >= maxIter && std::fabs(du) < kStepBound * epsU && std::fabs(dv) < kStepBound * epsV &&
        maxIter < limit2)
      maxIter *= 2;
    if (i >= maxIter) return detail::newton_Budget;
  }
  // Singular or overlong: one tangent may already be orthogonal, so solve for the other alone.
  int res = detail::newton_Broken;
  // With dir . Sv already near zero only u has to move. The search starts from the current
  // iterate, not from the values on entry, and cuu must not be flat because it is the divisor
  // there.
  if (std::fabs(b) < kFlat && std::fabs(cuu) > kFlat)
    res = IsoclinalOneParameter(*this, dir, true, maxIter, u, v);
  if (std::fabs(a) < kFlat && std::fabs(cvv) > kFlat)
    res = IsoclinalOneParameter(*this, dir, false, maxIter, u, v);
  if (res != detail::newton_Found) {
    u = us;
    v = vs;
  }
  return res;
}
