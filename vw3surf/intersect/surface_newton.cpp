// The three-unknown point solvers of two surfaces: the common point of a surface and an isoline of
// another (the default of SurfaceIntersectNewton), their mutually nearest points (the default of
// SurfaceTangentNewton), and the common point whose free parameter alternates
// (IntersectNewtonTouch).
#include <algorithm>
#include <cmath>

#include "core/numeric/newton.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3surf/intersect/detail/pair_evaluation.h"
#include "vw3surf/intersect/touch_newton.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_pair_newton.h"
#include "vw3surf/surface/surface_projection.h"

namespace {

// The common-point solvers refuse a step longer than 1000 / (k + 1) step limits, the tangency
// solver one longer than 10^4 / (k + 1).
constexpr double kIntersectStepBound = 1000.0;
constexpr double kTangentStepBound = 10000.0;
// Near the end of the budget, steps below this many epsilons earn its one doubling; the touch
// solver asks for fewer.
constexpr double kIntersectNearFactor = 10000.0;
constexpr double kTouchNearFactor = 1000.0;
// At the end of the budget, steps below this many epsilons count as converged.
constexpr double kLastStepFactor = 10.0;
// The fallback gate: |P1 - P2| within this many epsilons (times the derivatives) keeps the
// iterate for the fallback; beyond it the fallback starts from the start values.
constexpr double kGateFactor = 1000.0;
// Foot refinements of the alternating projections, and their convergence share of the epsilons.
constexpr int kAlternateIterations = detail::kProjectionIterations;
constexpr double kAlternateShare = 0.1;

using detail::newton_Broken;
using detail::newton_Budget;
using detail::newton_Found;

// What the three-unknown solvers share: the free parameter, the epsilons and the step limits at
// the start, the plane exemptions.
struct Iso {
  int free;
  double eu1, ev1, e2;
  double lu1, lv1, l2;
  bool limit1, limit2; // false for a plane
  Iso(const MbSurface& s1, const MbSurface& s2, int f, double u1, double v1, double u2, double v2)
      : free(f != 0 ? 1 : 0), eu1(s1.GetUEpsilon(u1, v1)), ev1(s1.GetVEpsilon(u1, v1)),
        e2(free == 0 ? s2.GetUEpsilon(u2, v2) : s2.GetVEpsilon(u2, v2)), lu1(detail::PairLimitU(s1)),
        lv1(detail::PairLimitV(s1)), l2(free == 0 ? detail::PairLimitU(s2) : detail::PairLimitV(s2)),
        limit1(s1.IsA() != gt_Plane), limit2(s2.IsA() != gt_Plane) {}
  bool Below(double du1, double dv1, double dt2, double factor) const {
    return std::fabs(du1) < factor * eu1 && std::fabs(dv1) < factor * ev1 && std::fabs(dt2) < factor * e2;
  }
  // CorrectNewtonParameter on the three steps; true when one was limited.
  bool Damp(double& du1, double& dv1, double& dt2, double (&prev)[3], int k) const {
    bool limited = CorrectNewtonParameter(du1, prev[0], lu1, k, limit1, detail::kPairStepCap);
    limited = CorrectNewtonParameter(dv1, prev[1], lv1, k, limit1, detail::kPairStepCap) || limited;
    return CorrectNewtonParameter(dt2, prev[2], l2, k, limit2, detail::kPairStepCap) || limited;
  }
};

// Distance of the two points at the parameters, by the forms of the flags (the correcting forms
// may move the parameters into the range: the answer is then the evaluated pair).
double PairDistance(const MbSurface& s1, const MbSurface& s2, bool ext1, bool ext2, double& u1, double& v1,
                    double& u2, double& v2) {
  MbCartPoint3D p1, p2;
  detail::SurfacePoint(s1, ext1, u1, v1, p1);
  detail::SurfacePoint(s2, ext2, u2, v2, p2);
  return p1.DistanceToPoint(p2);
}

// One step of the common-point solvers: the points, the first derivatives of the first surface
// and the derivative T2 along the free parameter of the second, r = P2 - P1, and the determinant
// and Cramer numerators of Su1 du1 + Sv1 dv1 - T2 dt2 = r, written as A x = -r with the columns
// -Su1, -Sv1, T2 of A.
struct CommonStep {
  MbCartPoint3D p1, p2;
  MbVector3D su1, sv1, dt, r;
  double det = 0.0, z1 = 0.0, z2 = 0.0, z3 = 0.0;
  // False when a value is not finite.
  bool Evaluate(const MbSurface& s1, const MbSurface& s2, bool ext1, bool ext2, int free, double& u1,
                double& v1, double& u2, double& v2) {
    detail::SurfaceFirst(s1, ext1, u1, v1, p1, su1, sv1);
    detail::IsoFirst(s2, ext2, free, u2, v2, p2, dt);
    r = p2 - p1;
    const MbVector3D a = -su1, b = -sv1, c = -r;
    det = detail::Det3(a, b, dt);
    z1 = detail::Det3(c, b, dt);
    z2 = detail::Det3(a, c, dt);
    z3 = detail::Det3(a, b, c);
    return detail::IsFiniteXYZ(r) && detail::IsFiniteXYZ(su1) && detail::IsFiniteXYZ(sv1) &&
           detail::IsFiniteXYZ(dt) && std::isfinite(det) && std::isfinite(z1) && std::isfinite(z2) &&
           std::isfinite(z3);
  }
  // The gate of the fallbacks: kGateFactor times the largest of |Su1| eu1, |Sv1| ev1, |T2| e2.
  double Gate(double eu1, double ev1, double e2) const {
    return kGateFactor * std::max(std::max(su1.Length() * eu1, sv1.Length() * ev1), dt.Length() * e2);
  }
};

// The alternating projections of the tangency solver from (u1, v1, u2, v2) with the points q1, q2:
// each point is projected onto the other surface, and the side whose foot lands nearer to the
// other point moves. True, the four parameters set, when a pass moves no parameter by
// kAlternateShare of its epsilon; false, the parameters untouched, when a projection fails or
// passes passes go by.
bool AlternateProjections(const MbSurface& s1, const MbSurface& s2, const Iso& k, int passes, bool ext1,
                          bool ext2, MbCartPoint3D q1, MbCartPoint3D q2, double& u1, double& v1, double& u2,
                          double& v2) {
  double w1 = u1, w2 = v1, w3 = u2, w4 = v2;
  const double share = kAlternateShare;
  for (int pass = 0; pass < passes; ++pass) {
    double a = w1, b = w2, c = w3, d = w4;
    if (s1.PointProjectionNewton(q2, kAlternateIterations, a, b, ext1) != newton_Found) return false;
    if (s2.PointProjectionNewton(q1, kAlternateIterations, c, d, ext2) != newton_Found) return false;
    if (!detail::IsFinitePoint(a, b) || !detail::IsFinitePoint(c, d)) return false;
    if (std::fabs(a - w1) < share * k.eu1 && std::fabs(b - w2) < share * k.ev1 &&
        std::fabs(c - w3) < share * k.e2 && std::fabs(d - w4) < share * k.e2) {
      u1 = w1;
      v1 = w2;
      u2 = w3;
      v2 = w4;
      return true;
    }
    MbCartPoint3D a1, a2;
    s1._PointOn(a, b, a1);
    s2._PointOn(c, d, a2);
    if (a1.DistanceToPoint(q2) > a2.DistanceToPoint(q1)) {
      w3 = c;
      w4 = d;
    } else {
      w1 = a;
      w2 = b;
    }
    s1._PointOn(w1, w2, q1);
    s2._PointOn(w3, w4, q2);
  }
  return false;
}

} // namespace

int MbSurface::SurfaceIntersectNewton(const MbSurface& other, int free, double accuracy, int iterations,
                                      double& u1, double& v1, double& u2, double& v2, bool ext1,
                                      bool ext2) const {
  const detail::PairStart start(u1, v1, u2, v2);
  if (!start.Finite()) return newton_Broken;
  const Iso k(*this, other, free, u1, v1, u2, v2);
  double& t2 = k.free == 0 ? u2 : v2;
  detail::NewtonBudget budget(detail::PairBudget(iterations));
  double prev[3] = {0.0, 0.0, 0.0};
  bool corrected = false;
  CommonStep c;
  for (int i = 0;; ++i) {
    if (!c.Evaluate(*this, other, ext1, ext2, k.free, u1, v1, u2, v2)) {
      start.Restore(u1, v1, u2, v2);
      return newton_Broken;
    }
    if (detail::StepRefused(c.det, c.z1, c.z2, c.z3, kIntersectStepBound, i, k.lu1, k.lv1, k.l2, k.limit1,
                            k.limit2) ||
        std::fabs(c.det) < (c.su1.Length2() + c.sv1.Length2() + c.dt.Length2()) * Math3D::paramRegion)
      break;
    double du1 = c.z1 / c.det, dv1 = c.z2 / c.det, dt2 = c.z3 / c.det;
    if (!std::isfinite(du1) || !std::isfinite(dv1) || !std::isfinite(dt2)) {
      start.Restore(u1, v1, u2, v2);
      return newton_Broken;
    }
    if (k.Below(du1, dv1, dt2, 1.0) && detail::WithinCoordinates(c.r, accuracy)) return newton_Found;
    if (k.Damp(du1, dv1, dt2, prev, i)) corrected = true;
    u1 += du1;
    v1 += dv1;
    t2 += dt2;
    if (budget.Spent(i, corrected, k.Below(du1, dv1, dt2, kIntersectNearFactor)))
      return k.Below(du1, dv1, dt2, kLastStepFactor) ? newton_Found : newton_Budget;
  }
  // Refused: the surfaces may touch here. Hand over to the tangency solver, from the iterate when
  // it is near the other surface, else from the start.
  const double gate = c.Gate(k.eu1, k.ev1, k.e2);
  if (c.p1.DistanceToPoint(c.p2) > gate) start.Restore(u1, v1, u2, v2);
  if (SurfaceTangentNewton(other, free, accuracy, 2 * budget.Current(), u1, v1, u2, v2, ext1, ext2) ==
      newton_Found) {
    const double d = PairDistance(*this, other, ext1, ext2, u1, v1, u2, v2);
    if (d < accuracy && d < gate) return newton_Found;
  }
  start.Restore(u1, v1, u2, v2);
  return newton_Broken;
}

int MbSurface::SurfaceTangentNewton(const MbSurface& other, int free, double accuracy, int iterations,
                                    double& u1, double& v1, double& u2, double& v2, bool ext1,
                                    bool ext2) const {
  const detail::PairStart start(u1, v1, u2, v2);
  if (!start.Finite()) return newton_Broken;
  const Iso k(*this, other, free, u1, v1, u2, v2);
  double& t2 = k.free == 0 ? u2 : v2;
  const int n = detail::PairBudget(iterations);
  double prev[3] = {0.0, 0.0, 0.0};
  bool projected = false;
  detail::SecondFrame f;
  MbCartPoint3D p2;
  MbVector3D dt, dtt;
  double g1 = 0.0, g2 = 0.0, g3 = 0.0;
  for (int i = 0;; ++i) {
    f.Evaluate(*this, ext1, u1, v1);
    detail::IsoSecond(other, ext2, k.free, u2, v2, p2, dt, dtt);
    const MbVector3D r = p2 - f.p;
    g1 = r * f.su;
    g2 = r * f.sv;
    g3 = r * dt;
    // The Jacobian of (r.Su1, r.Sv1, r.T2) by (u1, v1, t2), by columns.
    const MbVector3D c1(r * f.suu - f.su * f.su, r * f.suv - f.su * f.sv, -(f.su * dt));
    const MbVector3D c2(r * f.suv - f.su * f.sv, r * f.svv - f.sv * f.sv, -(f.sv * dt));
    const MbVector3D c3(dt * f.su, dt * f.sv, r * dtt + dt * dt);
    if (!f.Finite() || !detail::IsFiniteXYZ(p2) || !detail::IsFiniteXYZ(dt) || !detail::IsFiniteXYZ(dtt) ||
        !detail::IsFiniteXYZ(c1) || !detail::IsFiniteXYZ(c2) || !detail::IsFiniteXYZ(c3)) {
      start.Restore(u1, v1, u2, v2);
      return newton_Broken;
    }
    // Close to the other surface the system is nearly singular: the alternating projections,
    // once.
    if (!projected) {
      const double reach =
          std::max(std::max(k.eu1, k.ev1), k.e2) *
          (std::sqrt(std::fabs(c1.x)) + std::sqrt(std::fabs(c2.y)) + std::sqrt(std::fabs(c3.z)));
      if (r.Length() < reach) {
        projected = true;
        if (AlternateProjections(*this, other, k, n, ext1, ext2, f.p, p2, u1, v1, u2, v2))
          return newton_Found;
      }
    }
    const MbVector3D rhs(-g1, -g2, -g3);
    const double det = detail::Det3(c1, c2, c3);
    const double z1 = detail::Det3(rhs, c2, c3), z2 = detail::Det3(c1, rhs, c3),
                 z3 = detail::Det3(c1, c2, rhs);
    if (!std::isfinite(det) || !std::isfinite(z1) || !std::isfinite(z2) || !std::isfinite(z3)) {
      start.Restore(u1, v1, u2, v2);
      return newton_Broken;
    }
    if (detail::StepRefused(det, z1, z2, z3, kTangentStepBound, i, k.lu1, k.lv1, k.l2, k.limit1, k.limit2))
      break;
    double du1 = z1 / det, dv1 = z2 / det, dt2 = z3 / det;
    if (!std::isfinite(du1) || !std::isfinite(dv1) || !std::isfinite(dt2)) {
      start.Restore(u1, v1, u2, v2);
      return newton_Broken;
    }
    if (k.Below(du1, dv1, dt2, 1.0) && std::fabs(g1) < accuracy && std::fabs(g2) < accuracy &&
        std::fabs(g3) < accuracy)
      return newton_Found;
    k.Damp(du1, dv1, dt2, prev, i);
    u1 += du1;
    v1 += dv1;
    t2 += dt2;
    if (i >= n) return k.Below(du1, dv1, dt2, kLastStepFactor) ? newton_Found : newton_Budget;
  }
  // Refused. Already an extremum within the tolerances: found when also within the accuracy.
  const double l1 = f.su.Length(), l2 = f.sv.Length(), l3 = dt.Length();
  if (std::fabs(g1) < l1 * k.eu1 && std::fabs(g2) < l2 * k.ev1 && std::fabs(g3) < l3 * k.e2) {
    if (std::fabs(g1) < accuracy && std::fabs(g2) < accuracy && std::fabs(g3) < accuracy) return newton_Found;
    start.Restore(u1, v1, u2, v2);
    return newton_Broken;
  }
  // Otherwise the foot of each start point on the other surface, kept when the pair meets.
  const double gate = std::max(std::max(l1 * k.eu1, l2 * k.ev1), l3 * k.e2);
  start.Restore(u1, v1, u2, v2);
  MbCartPoint3D q;
  detail::SurfacePoint(other, ext2, u2, v2, q);
  if (PointProjectionNewton(q, n, u1, v1, ext1) == newton_Found) {
    const double d = PairDistance(*this, other, ext1, ext2, u1, v1, u2, v2);
    if (d < accuracy && d < gate) return newton_Found;
  }
  start.Restore(u1, v1, u2, v2);
  detail::SurfacePoint(*this, ext1, u1, v1, q);
  if (other.PointProjectionNewton(q, n, u2, v2, ext2) == newton_Found) {
    const double d = PairDistance(*this, other, ext1, ext2, u1, v1, u2, v2);
    if (d < accuracy && d < gate) return newton_Found;
  }
  start.Restore(u1, v1, u2, v2);
  return newton_Broken;
}

int IntersectNewtonTouch(const MbSurface& s1, const MbSurface& s2, int free, double accuracy, int iterations,
                         double& u1, double& v1, double& u2, double& v2, bool ext1, bool ext2) {
  const detail::PairStart start(u1, v1, u2, v2);
  if (!start.Finite()) return newton_Broken;
  const double eu1 = s1.GetUEpsilon(u1, v1), ev1 = s1.GetVEpsilon(u1, v1);
  const double eu2 = s2.GetUEpsilon(u2, v2), ev2 = s2.GetVEpsilon(u2, v2);
  const double lu1 = detail::PairLimitU(s1), lv1 = detail::PairLimitV(s1);
  const double lu2 = detail::PairLimitU(s2), lv2 = detail::PairLimitV(s2);
  const bool limit1 = s1.IsA() != gt_Plane, limit2 = s2.IsA() != gt_Plane;
  detail::NewtonBudget budget(detail::PairBudget(iterations));
  // The previous steps of u1, v1, u2 and v2 (CorrectNewtonParameter's memories).
  double prev[4] = {0.0, 0.0, 0.0, 0.0};
  bool corrected = false;
  int sel = free != 0 ? 1 : 0;
  CommonStep c;
  double e2 = eu2;
  for (int i = 0;; ++i) {
    e2 = sel == 0 ? eu2 : ev2;
    const double l2 = sel == 0 ? lu2 : lv2;
    if (!c.Evaluate(s1, s2, ext1, ext2, sel, u1, v1, u2, v2)) {
      start.Restore(u1, v1, u2, v2);
      return newton_Broken;
    }
    if (detail::StepRefused(c.det, c.z1, c.z2, c.z3, kIntersectStepBound, i, lu1, lv1, l2, limit1, limit2))
      break;
    double du1 = c.z1 / c.det, dv1 = c.z2 / c.det, dt2 = c.z3 / c.det;
    if (!std::isfinite(du1) || !std::isfinite(dv1) || !std::isfinite(dt2)) {
      start.Restore(u1, v1, u2, v2);
      return newton_Broken;
    }
    // The held parameter took its step one iteration earlier.
    const double held = sel == 0 ? prev[3] : prev[2], heldEps = sel == 0 ? ev2 : eu2;
    if (std::fabs(du1) < eu1 && std::fabs(dv1) < ev1 && std::fabs(dt2) < e2 && std::fabs(held) < heldEps &&
        detail::WithinCoordinates(c.r, accuracy))
      return newton_Found;
    bool limited = CorrectNewtonParameter(du1, prev[0], lu1, i, limit1, detail::kPairStepCap);
    limited = CorrectNewtonParameter(dv1, prev[1], lv1, i, limit1, detail::kPairStepCap) || limited;
    limited =
        CorrectNewtonParameter(dt2, prev[sel == 0 ? 2 : 3], l2, i, limit2, detail::kPairStepCap) || limited;
    if (limited) corrected = true;
    u1 += du1;
    v1 += dv1;
    (sel == 0 ? u2 : v2) += dt2;
    const bool near = std::fabs(du1) < kTouchNearFactor * eu1 && std::fabs(dv1) < kTouchNearFactor * ev1 &&
                      std::fabs(dt2) < kTouchNearFactor * e2;
    if (budget.Spent(i, corrected, near)) return newton_Budget;
    sel = 1 - sel;
  }
  // Refused: where the isoline of the free parameter is tangent to the first surface, the touch
  // solver with all four unknowns; then the other selector.
  const double gate = c.Gate(eu1, ev1, e2);
  if (c.p1.DistanceToPoint(c.p2) > gate) start.Restore(u1, v1, u2, v2);
  if (SurfaceToutchNewton(s1, s2, accuracy, 2 * budget.Current(), u1, v1, u2, v2, ext1, ext2) == newton_Found)
    return newton_Found;
  start.Restore(u1, v1, u2, v2);
  return s1.SurfaceIntersectNewton(s2, 1 - sel, accuracy, budget.Current(), u1, v1, u2, v2, ext1, ext2);
}
