#include "vw3curve/curve2d/curve2d_newton.h"

#include "core/numeric/newton.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_projection.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A step of a curved curve of this many step scales divided by the iteration number (1000 and 100
// ranges for the scale of a tenth) breaks the run off: the start lies too far from a solution.
// The closest-approach solvers allow ten times more, since their solutions need not be crossings.
constexpr double kIntersectStepBound = 1000.0;
constexpr double kIsolineStepBound = 10000.0;
// The fallback starts lie this share of each range away from the start pair.
constexpr double kFallbackShare = 0.2;
// CurvesCrossNewton treats tangents whose unit cross product reaches this as crossing, not parallel.
constexpr double kCrossParallel = 0.001;
// The alternating projections have settled when neither foot moves by this share of its
// parameter tolerance.
constexpr double kProjectionStill = 0.1;
// Iterations of each projection of the alternating passes.
constexpr int kProjectionIterations = 8;

bool IsStraightKind(const MbCurve2D& curve, bool ext) {
  const int kind = curve.IsA();
  return kind == mt_Line || kind == mt_LineSeg || (kind == mt_LineSegment && ext);
}

bool IsPointCurve(const MbCurve2D& curve) { return curve.IsA() == mt_PointCurve; }

// One curve of a solver run.
struct Track {
  const MbCurve2D& curve;
  bool ext;
  bool straight;
  double tmin;
  double tmax;
  double m;          // step scale
  double tEps;       // parameter tolerance at the start parameter
  double prev = 0.0; // the previous step, for its damping

  Track(const MbCurve2D& c, double t, bool e, double xEpsilon, double yEpsilon)
      : curve(c), ext(e), straight(IsStraightKind(c, e)), tmin(c.GetTMin()), tmax(c.GetTMax()),
        m(detail::kNewtonRangeShare * (tmax - tmin)), tEps(GetTEpsilon(c, t, xEpsilon, yEpsilon)) {}

  void Eval(double& t, MbCartPoint& p, MbVector& d) const {
    if (ext) {
      curve._PointOn(t, p);
      curve._FirstDer(t, d);
    } else {
      curve.PointOn(t, p);
      curve.FirstDer(t, d);
    }
  }
  void Eval(double& t, MbCartPoint& p, MbVector& d, MbVector& s) const {
    detail::Evaluate2(curve, ext, t, p, d, s);
  }
  MbCartPoint Point(double t) const {
    MbCartPoint p;
    if (ext)
      curve._PointOn(t, p);
    else
      curve.PointOn(t, p);
    return p;
  }
  // The proposed step num / det is out of bounds in iteration i.
  bool TooFar(double num, double det, double bound, int i) const {
    return !straight && std::fabs(num) >= std::fabs(bound * det) / (i + 1) * m;
  }
  // The start moved a fifth of the range towards the farther end.
  double TowardsFartherEnd(double t) const {
    const double delta = kFallbackShare * (tmax - tmin);
    return t - tmin < tmax - t ? t + delta : t - delta;
  }
};

// The budget of a run: count iterations, doubled once near the end while the steps are still being
// limited or already small.
struct Budget {
  int count;
  int limit;
  bool corrected = false;

  // A count beyond INT_MAX / 2 is taken as that, so that the doubled budget and the iteration
  // number stay ints.
  explicit Budget(int n) : count(std::min(n, INT_MAX / 2)), limit(count) {}

  // Damps the steps of iteration i and applies them; false when the budget is used up.
  bool Step(Track& a, Track& b, int i, double s1, double s2, double& t1, double& t2) {
    const bool c1 = CorrectNewtonParameter(s1, a.prev, a.m, i, !a.straight, 1.0);
    const bool c2 = CorrectNewtonParameter(s2, b.prev, b.m, i, !b.straight, 1.0);
    if (c1 || c2) corrected = true;
    t1 += s1;
    t2 += s2;
    const bool small = std::fabs(s1) < detail::kNewtonNearFactor * a.tEps &&
                       std::fabs(s2) < detail::kNewtonNearFactor * b.tEps;
    if (i + 2 >= limit && (corrected || small) && limit < 2 * count) limit *= 2;
    return i < limit;
  }
};

enum class Run { Found, Budget, Broken };

// The last evaluation of a run, for the tests after a break.
struct Last {
  MbCartPoint p1, p2;
  MbVector d1, d2;
};

bool Coincide(const MbCartPoint& p1, const MbCartPoint& p2, double xEpsilon, double yEpsilon) {
  return std::fabs(p1.x - p2.x) < xEpsilon && std::fabs(p1.y - p2.y) < yEpsilon;
}

// The curves' points by the extending forms at u1, u2 coincide.
bool CoincideAt(const Track& a, const Track& b, double u1, double u2, double xEpsilon, double yEpsilon) {
  MbCartPoint p1, p2;
  a.curve._PointOn(u1, p1);
  b.curve._PointOn(u2, p2);
  return Coincide(p1, p2, xEpsilon, yEpsilon);
}

// Newton on P1(t1) = P2(t2). Converged on steps below the parameter tolerances and, with coincide,
// points within xEpsilon, yEpsilon; the values of that iteration are kept (its step not applied).
Run IntersectIteration(Track& a, Track& b, double xEpsilon, double yEpsilon, double bound, bool coincide,
                       Budget& budget, double& t1, double& t2, Last& last) {
  for (int i = 0;; ++i) {
    a.Eval(t1, last.p1, last.d1);
    b.Eval(t2, last.p2, last.d2);
    const MbVector d(last.p2, last.p1);
    const MbVector& d1 = last.d1;
    const MbVector& d2 = last.d2;
    const double det = d2.x * d1.y - d1.x * d2.y;
    const double n1 = d2.y * d.x - d2.x * d.y;
    const double n2 = d1.y * d.x - d1.x * d.y;
    if (!(std::fabs(det) > 0.0) || !std::isfinite(n1) || !std::isfinite(n2) || a.TooFar(n1, det, bound, i) ||
        b.TooFar(n2, det, bound, i))
      return Run::Broken;
    const double s1 = n1 / det, s2 = n2 / det;
    if (std::fabs(s1) < a.tEps && std::fabs(s2) < b.tEps &&
        (!coincide || Coincide(last.p1, last.p2, xEpsilon, yEpsilon)))
      return Run::Found;
    if (!budget.Step(a, b, i, s1, s2, t1, t2)) return Run::Budget;
  }
}

// Alternating projections from the pair (t1, t2) with points q1, q2: each pass projects each point
// onto the other curve and advances the parameter whose foot lies nearer. True when a pass moves
// neither foot; t1, t2 hold where the passes stopped otherwise.
bool AlternatingProjections(const Track& a, const Track& b, double xEpsilon, double yEpsilon, int passes,
                            MbCartPoint q1, MbCartPoint q2, double& t1, double& t2) {
  for (int pass = 0; pass < passes; ++pass) {
    double u1 = t1, u2 = t2;
    if (CurvePointProjectionNewton(a.curve, q2, xEpsilon, yEpsilon, kProjectionIterations, u1, a.ext) !=
        detail::newton_Found)
      return false;
    if (CurvePointProjectionNewton(b.curve, q1, xEpsilon, yEpsilon, kProjectionIterations, u2, b.ext) !=
        detail::newton_Found)
      return false;
    if (std::fabs(u1 - t1) < kProjectionStill * a.tEps && std::fabs(u2 - t2) < kProjectionStill * b.tEps)
      return true;
    MbCartPoint r1, r2;
    a.curve._PointOn(u1, r1);
    b.curve._PointOn(u2, r2);
    if (r1.DistanceToPoint(q2) > r2.DistanceToPoint(q1))
      t2 = u2;
    else
      t1 = u1;
    a.curve._PointOn(t1, q1);
    b.curve._PointOn(t2, q2);
  }
  return false;
}

// Newton on the gradient of |P1 − P2|² / 2 (see CurvesIsolineNewton); g1, g2 and the derivatives of
// the last evaluation are left for the test after a break.
Run IsolineIteration(Track& a, Track& b, double xEpsilon, double yEpsilon, Budget& budget, double& t1,
                     double& t2, double& g1, double& g2, MbVector& d1, MbVector& d2) {
  bool switched = false;
  for (int i = 0;; ++i) {
    MbCartPoint p1, p2;
    double A = 0.0, B = 0.0, C = 0.0;
    auto evaluate = [&]() {
      MbVector s1, s2;
      a.Eval(t1, p1, d1, s1);
      b.Eval(t2, p2, d2, s2);
      const MbVector d(p1, p2);
      g1 = -(d * d1);
      g2 = d * d2;
      A = d1.Length2() - d * s1;
      C = d2.Length2() + d * s2;
      B = -(d1 * d2);
    };
    evaluate();
    if (!switched && p1.DistanceToPoint(p2) <
                         (std::sqrt(std::fabs(A)) + std::sqrt(std::fabs(C))) * std::max(xEpsilon, yEpsilon)) {
      // Near the solution the Hessian of a touch is nearly singular: projections settle it better.
      switched = true;
      if (AlternatingProjections(a, b, xEpsilon, yEpsilon, budget.limit, p1, p2, t1, t2)) return Run::Found;
      evaluate();
    }
    const double det = A * C - B * B;
    const double n1 = B * g2 - C * g1;
    const double n2 = B * g1 - A * g2;
    if (!(std::fabs(det) > 0.0) || !std::isfinite(n1) || !std::isfinite(n2) ||
        a.TooFar(n1, det, kIsolineStepBound, i) || b.TooFar(n2, det, kIsolineStepBound, i))
      return Run::Broken;
    const double s1 = n1 / det, s2 = n2 / det;
    if (std::fabs(s1) < a.tEps && std::fabs(s2) < b.tEps) return Run::Found;
    if (!budget.Step(a, b, i, s1, s2, t1, t2)) return Run::Budget;
  }
}

int RunResult(Run r) {
  return r == Run::Found    ? detail::newton_Found
         : r == Run::Budget ? detail::newton_Budget
                            : detail::newton_Broken;
}

// The four starts a fifth of the ranges away from (t1s, t2s), in their fixed order.
struct FourStarts {
  double u1[4];
  double u2[4];
  FourStarts(const Track& a, const Track& b, double t1s, double t2s) {
    const double e1 = kFallbackShare * (a.tmax - a.tmin), e2 = kFallbackShare * (b.tmax - b.tmin);
    const double s1[4] = {e1, e1, -e1, -e1}, s2[4] = {e2, -e2, e2, -e2};
    for (int k = 0; k < 4; ++k) {
      u1[k] = t1s + s1[k];
      u2[k] = t2s + s2[k];
    }
  }
};

} // namespace

int CurvesIntersectNewton(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                          int count, double& t1, double& t2, bool ext1, bool ext2) {
  if (IsPointCurve(curve2))
    return CurvePointNewton(curve1, curve2, xEpsilon, yEpsilon, count, t1, t2, ext1, ext2);
  if (IsPointCurve(curve1))
    return CurvePointNewton(curve2, curve1, xEpsilon, yEpsilon, count, t2, t1, ext2, ext1);
  const double t1s = t1, t2s = t2;
  Track a(curve1, t1, ext1, xEpsilon, yEpsilon), b(curve2, t2, ext2, xEpsilon, yEpsilon);
  Budget budget(count);
  Last last;
  const Run run =
      IntersectIteration(a, b, xEpsilon, yEpsilon, kIntersectStepBound, true, budget, t1, t2, last);
  if (run != Run::Broken) return RunResult(run);
  const MbVector u1 = detail::UnitOrZero(last.d1), u2 = detail::UnitOrZero(last.d2);
  if (u1.Length2() == 0.0 || u2.Length2() == 0.0) return detail::newton_Broken;
  if (std::fabs(u1.Cross(u2)) >= detail::kFixedAngleRegion) return detail::newton_Broken;
  if (Coincide(last.p1, last.p2, xEpsilon, yEpsilon)) return detail::newton_Found;

  // The curves run parallel here without meeting: a touch may lie near, or a crossing elsewhere.
  const int limit = budget.limit;
  bool touch = false;
  // A closest-approach result counts when its points coincide; otherwise it is a touch seen.
  auto isoline = [&](double v1, double v2) {
    if (CurvesIsolineNewton(curve1, curve2, xEpsilon, yEpsilon, limit, v1, v2, ext1, ext2) !=
        detail::newton_Found)
      return false;
    if (!CoincideAt(a, b, v1, v2, xEpsilon, yEpsilon)) {
      touch = true;
      return false;
    }
    t1 = v1;
    t2 = v2;
    return true;
  };
  auto simple = [&](double v1, double v2) {
    if (CurvesSimpleNewton(curve1, curve2, xEpsilon, yEpsilon, limit, v1, v2, ext1, ext2) !=
        detail::newton_Found)
      return false;
    t1 = v1;
    t2 = v2;
    return true;
  };
  if (isoline(t1s, t2s)) return detail::newton_Found;
  double v1 = t1s, v2 = t2s;
  NearPointProjection(curve1, b.Point(t2s), xEpsilon, yEpsilon, v1, ext1);
  NearPointProjection(curve2, a.Point(t1s), xEpsilon, yEpsilon, v2, ext2);
  if ((std::fabs(v1 - t1s) > a.tEps || std::fabs(v2 - t2s) > b.tEps) && simple(v1, v2))
    return detail::newton_Found;
  const FourStarts starts(a, b, t1s, t2s);
  for (int k = 0; k < 4; ++k)
    if (isoline(starts.u1[k], starts.u2[k])) return detail::newton_Found;
  if (simple(a.TowardsFartherEnd(t1s), b.TowardsFartherEnd(t2s))) return detail::newton_Found;
  return touch ? detail::newton_Budget : detail::newton_Broken;
}

int CurvesIsolineNewton(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                        int count, double& t1, double& t2, bool ext1, bool ext2) {
  Track a(curve1, t1, ext1, xEpsilon, yEpsilon), b(curve2, t2, ext2, xEpsilon, yEpsilon);
  Budget budget(count);
  double g1 = 0.0, g2 = 0.0;
  MbVector d1, d2;
  const Run run = IsolineIteration(a, b, xEpsilon, yEpsilon, budget, t1, t2, g1, g2, d1, d2);
  if (run != Run::Broken) return RunResult(run);
  return std::fabs(g1) < d1.Length() * a.tEps && std::fabs(g2) < d2.Length() * b.tEps ? detail::newton_Found
                                                                                      : detail::newton_Broken;
}

int CurvesCrossNewton(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                      int count, double& t1, double& t2, bool ext1, bool ext2) {
  if (IsPointCurve(curve2)) {
    MbCartPoint p;
    curve2.PointOn(t2, p);
    return CurvePointProjectionNewton(curve1, p, xEpsilon, yEpsilon, count, t1, ext1);
  }
  if (IsPointCurve(curve1)) {
    MbCartPoint p;
    curve1.PointOn(t1, p);
    return CurvePointProjectionNewton(curve2, p, xEpsilon, yEpsilon, count, t2, ext2);
  }
  const double t1s = t1, t2s = t2;
  Track a(curve1, t1, ext1, xEpsilon, yEpsilon), b(curve2, t2, ext2, xEpsilon, yEpsilon);
  Budget budget(count);
  Last last;
  const Run run =
      IntersectIteration(a, b, xEpsilon, yEpsilon, kIsolineStepBound, false, budget, t1, t2, last);
  if (run == Run::Found) return detail::newton_Found;
  if (run == Run::Broken) {
    // Compared with the parameter tolerances, as the nearest-points search has always done.
    if (std::fabs(last.p1.x - last.p2.x) < a.tEps && std::fabs(last.p1.y - last.p2.y) < b.tEps)
      return detail::newton_Found;
    const MbVector u1 = detail::UnitOrZero(last.d1), u2 = detail::UnitOrZero(last.d2);
    if (u1.Length2() == 0.0 || u2.Length2() == 0.0) return detail::newton_Broken;
    if (std::fabs(u1.Cross(u2)) >= kCrossParallel) return detail::newton_Broken;
  }
  // Near the closest points of curves that do not meet, Newton on P1 = P2 wanders or breaks off on
  // parallel tangents: the closest-approach solver settles the pair.
  const int limit = budget.limit;
  auto isoline = [&](double v1, double v2) {
    if (CurvesIsolineNewton(curve1, curve2, xEpsilon, yEpsilon, limit, v1, v2, ext1, ext2) !=
        detail::newton_Found)
      return false;
    t1 = v1;
    t2 = v2;
    return true;
  };
  if (isoline(t1s, t2s)) return detail::newton_Found;
  const FourStarts starts(a, b, t1s, t2s);
  for (int k = 0; k < 4; ++k)
    if (isoline(starts.u1[k], starts.u2[k])) return detail::newton_Found;
  return RunResult(run);
}

int CurvePointNewton(const MbCurve2D& curve, const MbCurve2D& pointCurve, double xEpsilon, double yEpsilon,
                     int count, double& t, double& tPoint, bool ext, bool extPoint) {
  MbCartPoint p;
  if (extPoint)
    pointCurve._PointOn(tPoint, p);
  else
    pointCurve.PointOn(tPoint, p);
  const Track a(curve, t, ext, xEpsilon, yEpsilon);
  detail::FootRule rule;
  rule.eps = a.tEps;
  rule.limit = a.m;
  rule.limitSteps = !a.straight;
  rule.breakRatio = kIntersectStepBound;
  rule.budget = std::min(count, INT_MAX / 2); // as Budget: the doubled budget stays an int
  auto eval = [&](double& u, double& f, double& fd, double& speed, double& dist) {
    MbCartPoint c;
    MbVector d1, d2;
    a.Eval(u, c, d1, d2);
    const MbVector w(p, c);
    f = w * d1;
    fd = w * d2 + d1.Length2();
    speed = d1.Length();
    dist = w.Length();
  };
  const int found = detail::ProjectionNewton(eval, t, rule);
  if (found != detail::newton_Found) return found;
  // A foot is a common point only when it lies on the point.
  return Coincide(a.Point(t), p, xEpsilon, yEpsilon) ? detail::newton_Found : detail::newton_Broken;
}

int CurvesSimpleNewton(const MbCurve2D& curve1, const MbCurve2D& curve2, double xEpsilon, double yEpsilon,
                       int count, double& t1, double& t2, bool ext1, bool ext2) {
  Track a(curve1, t1, ext1, xEpsilon, yEpsilon), b(curve2, t2, ext2, xEpsilon, yEpsilon);
  Budget budget(count);
  Last last;
  const Run run =
      IntersectIteration(a, b, xEpsilon, yEpsilon, kIntersectStepBound, true, budget, t1, t2, last);
  if (run != Run::Broken) return RunResult(run);
  const MbVector u1 = detail::UnitOrZero(last.d1), u2 = detail::UnitOrZero(last.d2);
  const bool parallel =
      u1.Length2() > 0.0 && u2.Length2() > 0.0 && std::fabs(u1.Cross(u2)) < detail::kFixedAngleRegion;
  return parallel && Coincide(last.p1, last.p2, xEpsilon, yEpsilon) ? detail::newton_Found
                                                                    : detail::newton_Broken;
}
