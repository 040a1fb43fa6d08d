#pragma once
// The Newton refinements of the curve algorithms: their result codes, the damping of a step
// (CorrectNewtonParameter's rule) and the foot-of-a-point refinement shared by the 2D and the 3D
// curves.

#include <algorithm>
#include <cmath>

#include "core/numeric/thresholds.h"

namespace detail {

// What a Newton refinement returns (as a plain int where a signature says int).
enum NewtonResult : int {
  newton_Broken = -1, // broke off away from a solution (stalled, singular, a step out of bounds)
  newton_Budget = 0,  // the iteration budget ran out
  newton_Found = 1,   // converged
};

// Point and first two derivatives of a curve at t for a refinement: by the non-correcting forms
// with ext, else by the correcting ones (which may move t). Any curve type with both forms.
template <class Curve, class Point, class Vector>
void Evaluate2(const Curve& c, bool ext, double& t, Point& p, Vector& d1, Vector& d2) {
  if (ext) {
    c._PointOn(t, p);
    c._FirstDer(t, d1);
    c._SecondDer(t, d2);
  } else {
    c.PointOn(t, p);
    c.FirstDer(t, d1);
    c.SecondDer(t, d2);
  }
}

// Damps the proposed correction dt given the previous one prev (then set to the damped dt), the
// iteration number, the limit limit1, whether steps are limited at all and the second limit
// limit2. With limiting on and |dt| > min(limit1, limit2): the first two iterations take that
// minimum, a step going on in the previous direction takes limit2 (half of |dt| after iteration 5
// when |dt| exceeds limit2, else at most |dt|), a step turning back half the minimum; true.
// Otherwise a step that turns back on the previous one is halved (after iteration 0); false.
inline bool LimitNewtonStep(double& dt, double& prev, double limit1, int iteration, bool limit,
                            double limit2) {
  double m = std::min(limit1, limit2);
  bool limited = false;
  if (limit && std::fabs(dt) > m) {
    limited = true;
    if (iteration <= 1) {
      dt = dt > 0.0 ? m : -m;
    } else if (dt * prev > 0.0) {
      double s = limit2;
      if (iteration > 5 && std::fabs(dt) > limit2)
        s = std::fabs(dt) / 2.0;
      else
        s = std::min(limit2, std::fabs(dt));
      dt = dt > 0.0 ? s : -s;
    } else {
      dt = dt > 0.0 ? m / 2.0 : -m / 2.0;
    }
  } else if (iteration > 0 && dt * prev < 0.0) {
    dt /= 2.0;
  }
  prev = dt;
  return limited;
}

// A refinement's correction is limited to this share of the curve's range, so that one step
// cannot leap over the neighbouring feet.
constexpr double kNewtonRangeShare = 0.1;
// A correction below this many parameter tolerances near the end of the budget earns the one
// doubling of the budget: the iteration is converging and only needs the time.
constexpr double kNewtonNearFactor = 1000.0;
// Below this speed the final test of a foot does not trust a small value of f: f measures the
// orthogonality only through the derivative's length.
constexpr double kFootMinSpeed = 1e-4;

// The test of a foot that Newton cannot confirm by its step: found when max(speed, 1)·eps > dist (t
// is on the curve) or speed > kFootMinSpeed and |f| < kFixedAngleRegion, f = (P − point)·P',
// speed = |P'| and dist = |P − point| at the parameter tested.
inline bool IsFootAt(double f, double speed, double dist, double eps) {
  if (std::max(speed, 1.0) * eps > dist) return true;
  return speed > kFootMinSpeed && std::fabs(f) < kFixedAngleRegion;
}

// How ProjectionNewton iterates.
struct FootRule {
  double eps;        // parameter tolerance: a correction below it has converged
  double limit;      // the correction limit L (kNewtonRangeShare of the range)
  bool limitSteps;   // false for straight curves, whose steps are neither limited nor bounded
  double breakRatio; // breaks off when |f| >= |breakRatio·f'| / (i + 1) · L
  int budget;        // iterations; doubled once when still converging near its end
};

// Refines t to a foot of a point: f(t) = (P(t) − point)·P'(t) = 0 by Newton on f with
// f' = (P − point)·P'' + |P'|². eval(t, f, f', speed, dist) evaluates at t (it may correct t) and
// fills speed = |P'(t)| and dist = |P(t) − point|. Returns newton_Found when a correction falls
// below eps (t keeps its value, the correction is not applied); newton_Budget when the budget ran
// out (t the last iterate); on f' = 0 or an out-of-bounds correction the final test IsFootAt,
// newton_Broken when it fails. A value, derivative or correction that is not finite
// breaks off at once (newton_Broken, t the last iterate evaluated).
template <class Eval>
int ProjectionNewton(Eval&& eval, double& t, const FootRule& rule) {
  const double near = kNewtonNearFactor * rule.eps;
  int n = rule.budget;
  bool limited = false;
  double prev = 0.0;
  for (int i = 0;; ++i) {
    double f = 0.0, fd = 0.0, speed = 0.0, dist = 0.0;
    eval(t, f, fd, speed, dist);
    if (!std::isfinite(f) || !std::isfinite(fd) || !std::isfinite(t)) return newton_Broken;
    const double bound = std::fabs(rule.breakRatio * fd) / (i + 1);
    if (fd == 0.0 || (rule.limitSteps && std::fabs(f) >= bound * rule.limit))
      return IsFootAt(f, speed, dist, rule.eps) ? newton_Found : newton_Broken;
    double delta = f / fd;
    if (!std::isfinite(delta)) return newton_Broken;
    if (std::fabs(delta) < rule.eps) return newton_Found;
    if (LimitNewtonStep(delta, prev, rule.limit, i, rule.limitSteps, 1.0)) limited = true;
    if (i + 2 >= n && (limited || std::fabs(delta) < near) && n < 2 * rule.budget) n *= 2;
    t -= delta;
    if (i >= n) return newton_Budget;
  }
}

} // namespace detail
