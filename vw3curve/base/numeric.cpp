/*
 * Provides stateless numeric routines: keeping curve parameters in range, refining roots by Newton
 * iteration and solving small algebraic problems. The Newton solvers share one loop: the callback
 * fills a record, a correction is computed and checked for size before any division, the unknowns
 * move, and small corrections end the loop. The three-unknown solvers share NewtonStep3.
 * CubicEquation and EigenVector complement each other, giving the real roots for a symmetric
 * matrix and the null direction of a singular one.
 */
#include "vw3curve/base/numeric.h"

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"

#include "core/numeric/newton.h"
#include "core/numeric/param_range.h"
#include "core/numeric/thresholds.h"

#include <algorithm>
#include <cmath>

namespace {

// The Newton solvers give up on a correction this large (a singular Jacobian included): the
// start was too far from a root to be refined.
constexpr double kNewtonGiveUp = 1000.0;
// CubicEquation takes a discriminant and q both below this as the near-degenerate case: the angle
// of the trigonometric solution is no longer defined.
constexpr double kCubicTiny = 9.999999999999999e-33;

double Det3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
            double a33) {
  return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) + a13 * (a21 * a32 - a22 * a31);
}

// Cramer's rule on J d = -F. False when a correction would be 1000 or more (singular included).
bool NewtonStep3(const Newton3Param& p, double& d1, double& d2, double& d3) {
  double det =
      Det3(p.deriv11, p.deriv12, p.deriv13, p.deriv21, p.deriv22, p.deriv23, p.deriv31, p.deriv32, p.deriv33);
  double f1 = -p.value1, f2 = -p.value2, f3 = -p.value3;
  double n1 = Det3(f1, p.deriv12, p.deriv13, f2, p.deriv22, p.deriv23, f3, p.deriv32, p.deriv33);
  double n2 = Det3(p.deriv11, f1, p.deriv13, p.deriv21, f2, p.deriv23, p.deriv31, f3, p.deriv33);
  double n3 = Det3(p.deriv11, p.deriv12, f1, p.deriv21, p.deriv22, f2, p.deriv31, p.deriv32, f3);
  // Comparing numerators with 1000 * |det| avoids dividing first. With det = 0 the limit is 0 and
  // the inclusive test rejects every finite numerator, even 0.
  double lim = std::fabs(kNewtonGiveUp * det);
  if (std::fabs(n1) >= lim || std::fabs(n2) >= lim || std::fabs(n3) >= lim) return false;
  d1 = n1 / det;
  d2 = n2 / det;
  d3 = n3 / det;
  return true;
}

} // namespace

void CorrectParameter(bool noWrap, bool closed, double tmin, double tmax, double& t, double eps) {
  if (!std::isfinite(t)) return;
  if (!noWrap && closed) {
    double period = tmax - tmin;
    if (!detail::IsPositivePeriod(period)) return;
    detail::BringNear(t, tmin, period, 0.0);
    // The shift count is bounded, so a period too small to change a large t cannot loop forever.
    for (int i = 0; t < tmin && i < detail::kPeriodShifts; ++i) t += period;
    for (int i = 0; t > tmax - eps && i < detail::kPeriodShifts; ++i) t -= period;
  } else if (std::fabs(t - tmax) <= eps) {
    t = tmax;
  }
  // This must come after the wrap. On 0 to 10 with eps 0.01, t = 9.995 exceeds 9.99, becomes
  // -0.005 and is snapped to 0 here. If both ends lie within eps, tmin wins.
  if (std::fabs(t - tmin) <= eps) t = tmin;
}

void CorrectNearParameter(bool noWrap, bool closed, double tmin, double tmax, double period, double& t,
                          double eps) {
  if (!closed && std::isfinite(t) && detail::IsPositivePeriod(period)) {
    // Two periods of slack leave the last, decisive shifts to the walk itself.
    if (t < tmin) detail::BringNear(t, tmin, period, 2.0);
    // A shift is taken when it lands no farther from either end than t is from tmin now. For the
    // range 0 to 3 and period 6, t = -4 becomes 2, t = -2.5 becomes 3.5, just past tmax, and t =
    // -1 stays, since 5 is farther off.
    for (int i = 0; i < detail::kPeriodShifts && t < tmin &&
                    (std::fabs(t + period - tmin) <= std::fabs(t - tmin) ||
                     std::fabs(t + period - tmax) <= std::fabs(t - tmin));
         ++i)
      t += period;
    if (t > tmax) detail::BringNear(t, tmax, period, 2.0);
    for (int i = 0; i < detail::kPeriodShifts && t > tmax &&
                    (std::fabs(t - period - tmax) <= std::fabs(t - tmax) ||
                     std::fabs(t - period - tmin) <= std::fabs(t - tmax));
         ++i)
      t -= period;
  }
  CorrectParameter(closed ? noWrap : true, closed, tmin, tmax, t, eps);
}

// Flags and shift belong to the caller and must persist through one walk. Steps have to stay
// shorter than a third of the range, because a direct jump between the outer thirds is read as
// crossing the seam.
void CorrectCycleParameter(double tmin, double tmax, bool& inFirstThird, bool& inLastThird, double& shift,
                           double t) {
  double period = tmax - tmin;
  // A value or a range that is not a number lies in no third: nothing is tracked.
  if (!std::isfinite(t) || !std::isfinite(period)) return;
  if (t < (2.0 * tmin + tmax) / 3.0) {
    if (inLastThird) {
      // On 0 to 3, going from 2.8 to 0.1 raises shift by 3, so t + shift runs on from 2.8 to 3.1.
      inLastThird = false;
      shift += period;
    }
    inFirstThird = true;
  } else if (t <= (tmin + 2.0 * tmax) / 3.0) {
    // Passing through the middle clears both flags, so an ordinary walk from one end to the other
    // adds no period.
    inFirstThird = false;
    inLastThird = false;
  } else {
    if (inFirstThird) {
      inFirstThird = false;
      shift -= period;
    }
    inLastThird = true;
  }
}

bool CorrectNewtonParameter(double& dt, double& prev, double limit1, int iteration, bool limit,
                            double limit2) {
  return detail::LimitNewtonStep(dt, prev, limit1, iteration, limit, limit2);
}

int Newton0(double t, void (*func)(double&, Newton0Param*, void*), void* data, double eps, int count,
            double& result) {
  // Storing the start value now means that the failing exits need no cleanup.
  result = t;
  for (int i = 0; i <= count; ++i) {
    Newton0Param p = {0.0, 0.0};
    func(t, &p, data);
    // Tested before the division, so a zero derivative ends the search, even where the value is 0
    // too.
    if (std::fabs(p.value) >= std::fabs(kNewtonGiveUp * p.derivative)) return detail::newton_Broken;
    double d = p.value / p.derivative;
    t -= d;
    // The size of the step decides, not the value of the function, and the result includes this
    // last step. For f = t * t - 4 at t = 3 the step is 5 / 6, so t becomes about 2.167 and the
    // loop goes on.
    if (std::fabs(d) < eps) {
      result = t;
      return detail::newton_Found;
    }
  }
  return detail::newton_Budget;
}

int Newton1(double t1, double t2, void (*func)(double&, double&, Newton1Param*, void*), void* data,
            double eps, int count, double& result1, double& result2) {
  result1 = t1;
  result2 = t2;
  for (int i = 0; i <= count; ++i) {
    Newton1Param p = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    func(t1, t2, &p, data);
    double det = p.deriv11 * p.deriv22 - p.deriv12 * p.deriv21;
    // Cramer's rule with the minus sign of -F already worked in, so the corrections are added. For
    // F1 = t1 + t2 - 3 and F2 = t1 - t2 - 1 at (0, 0), det is -2 and the numerators are -4 and -2,
    // giving the solution (2, 1).
    double num1 = p.deriv12 * p.value2 - p.deriv22 * p.value1;
    double num2 = p.deriv21 * p.value1 - p.deriv11 * p.value2;
    double lim = std::fabs(kNewtonGiveUp * det);
    if (std::fabs(num1) >= lim || std::fabs(num2) >= lim) return detail::newton_Broken;
    double d1 = num1 / det, d2 = num2 / det;
    t1 += d1;
    t2 += d2;
    if (std::fabs(d1) < eps && std::fabs(d2) < eps) {
      result1 = t1;
      result2 = t2;
      return detail::newton_Found;
    }
  }
  return detail::newton_Budget;
}

int Newton3(double t1, double t2, double t3, void (*func)(double&, double&, double&, Newton3Param*, void*),
            void* data, double eps, int count, double& result1, double& result2, double& result3) {
  result1 = t1;
  result2 = t2;
  result3 = t3;
  for (int i = 0; i <= count; ++i) {
    Newton3Param p = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    func(t1, t2, t3, &p, data);
    double d1 = 0.0, d2 = 0.0, d3 = 0.0;
    if (!NewtonStep3(p, d1, d2, d3)) return detail::newton_Broken;
    t1 += d1;
    t2 += d2;
    t3 += d3;
    // All three corrections must be small in the same iteration; one settled unknown is not
    // enough.
    if (std::fabs(d1) < eps && std::fabs(d2) < eps && std::fabs(d3) < eps) {
      result1 = t1;
      result2 = t2;
      result3 = t3;
      return detail::newton_Found;
    }
  }
  return detail::newton_Budget;
}

int Newton4(int select, double t1, double t2, double t3, double t4,
            void (*func)(int, double&, double&, double&, double&, Newton3Param*, void*), void* data,
            double eps, int count, double& result1, double& result2, double& result3, double& result4) {
  result1 = t1;
  result2 = t2;
  result3 = t3;
  result4 = t4;
  for (int i = 0; i <= count; ++i) {
    Newton3Param p = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // The callback must fill the third derivative column for the unknown that select picks, since
    // d3 is applied to that one.
    func(select, t1, t2, t3, t4, &p, data);
    double d1 = 0.0, d2 = 0.0, d3 = 0.0;
    if (!NewtonStep3(p, d1, d2, d3)) return detail::newton_Broken;
    t1 += d1;
    t2 += d2;
    if (select == 0)
      t3 += d3;
    else
      t4 += d3;
    if (std::fabs(d1) < eps && std::fabs(d2) < eps && std::fabs(d3) < eps) {
      // The unselected unknown is written as well, because the callback may have changed it
      // through its reference.
      result1 = t1;
      result2 = t2;
      result3 = t3;
      result4 = t4;
      return detail::newton_Found;
    }
  }
  return detail::newton_Budget;
}

int GaussN(int n, double* a, double* b, double eps) {
  if (n < 1 || a == nullptr || b == nullptr) return 0;
  // The index is widened before multiplying: for n = 50000 the product r * n can exceed the range
  // of a 32-bit int.
  auto at = [a, n](int r, int c) -> double& { return a[static_cast<long long>(r) * n + c]; };
  for (int j = 0; j + 1 < n; ++j) {
    int pivot = j;
    for (int r = j + 1; r < n; ++r)
      if (std::fabs(at(r, j)) > std::fabs(at(pivot, j))) pivot = r;
    if (pivot != j) {
      // Columns left of j are already zero in both rows, so the swap starts at j. The right side
      // must be swapped along with them.
      for (int c = j; c < n; ++c) std::swap(at(j, c), at(pivot, c));
      std::swap(b[j], b[pivot]);
    }
    // eps is compared with the pivot itself, so it has to suit the scale of the elements of a.
    if (std::fabs(at(j, j)) < eps) return 0;
    for (int k = j + 1; k < n; ++k) {
      double h = (1.0 / at(j, j)) * at(k, j);
      at(k, j) = 0.0;
      for (int l = j + 1; l < n; ++l) at(k, l) -= h * at(j, l);
      b[k] -= h * b[j];
    }
  }
  // The elimination loop stops before the last pivot, and for n = 1 does not run at all, so that
  // pivot is checked here.
  if (std::fabs(at(n - 1, n - 1)) < eps) return 0;
  // Works upwards in place: every b[l] with l > i already holds a solved unknown.
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int l = i + 1; l < n; ++l) s -= at(i, l) * b[l];
    b[i] = s / at(i, i);
  }
  return 1;
}

int CubicEquation(double a, double b, double c, double* roots, double eps) {
  // Substituting x = y + a / 3 removes the square term and leaves y^3 + p y + q = 0. The sign of D
  // then tells the cases apart: negative means three distinct real roots.
  const double a3 = a / 3.0;
  const double p = b - a * a / 3.0;
  const double q = -2.0 * a * a * a / 27.0 + a * b / 3.0 - c;
  const double p27 = p * p * p / 27.0;
  const double D = q * q / 4.0 + p27;
  double y[3];
  int result;
  // The tolerances scale with the square and cube of a / 3, so the triple-root test follows the
  // size of the roots.
  if (std::fabs(p) <= eps * a3 * a3 && std::fabs(q) <= eps * std::fabs(a3 * a3 * a3)) {
    y[0] = y[1] = y[2] = 0.0;
    result = 1;
  } else if (-D <= eps * (q * q / 4.0 + std::fabs(p27)) / 2.0) {
    // A single real root shows here too: it is kept as the double-root case on purpose, since
    // callers pass the invariants of symmetric matrices, whose roots are real.
    double B = std::sqrt(std::fabs(p / 3.0));
    // The roots -2B, B, B need q = 2 B^3, so B takes the sign of q. For roots 4, 1, 1 (a = 6, b =
    // 9, c = 4), q is -2 and B is -1, giving y = 2, -1, -1.
    if (q < 0.0) B = -B;
    y[0] = -2.0 * B;
    y[1] = y[2] = B;
    result = 2;
  } else {
    double B = std::sqrt(std::fabs(p / 3.0));
    if (q < 0.0) B = -B;
    if (std::fabs(D) < kCubicTiny && std::fabs(q) < kCubicTiny) return 0;
    // With a non-negative eps, D is negative here, because the branch above takes D >= 0. For
    // roots 1, 2, 3 (a = 6, b = 11, c = 6), p is -1, q is 0 and phi is pi / 6, so y is -1, 1, 0.
    double phi = std::atan2(std::sqrt(-D), std::fabs(q / 2.0)) / 3.0;
    const double pi3 = detail::kPi / 3.0;
    y[0] = -2.0 * B * std::cos(phi);
    y[1] = 2.0 * B * std::cos(pi3 - phi);
    y[2] = 2.0 * B * std::cos(phi + pi3);
    result = 3;
  }
  double x[3] = {a3 + y[0], a3 + y[1], a3 + y[2]};
  // After sorting, the double root may sit in the first two places or the last two, so callers
  // must compare values to find it.
  std::sort(x, x + 3, [](double l, double r) { return l > r; });
  roots[0] = x[0];
  roots[1] = x[1];
  roots[2] = x[2];
  return result;
}

void EigenVector(double (*m)[3], MbVector3D& out) {
  const double c[3] = {std::fabs(m[1][1] * m[2][2] - m[1][2] * m[2][1]),
                       std::fabs(m[2][2] * m[0][0] - m[2][0] * m[0][2]),
                       std::fabs(m[0][0] * m[1][1] - m[0][1] * m[1][0])};
  // The largest principal minor chooses the component set to 1; the other two follow from the
  // remaining two rows. Dividing by the largest minor keeps rounding errors small.
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (c[i] > c[k]) k = i;
  MbVector3D v;
  if (k == 0) {
    double det = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    if (det == 0.0) return;
    v.Init(1.0, (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det, (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det);
  } else if (k == 1) {
    double det = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    if (det == 0.0) return;
    v.Init((m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det, 1.0, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det);
  } else {
    double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    if (det == 0.0) return;
    v.Init((m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det, 1.0);
  }
  double len = v.Length();
  if (len != 0.0) v /= len;
  // These pointers refer to v itself, so the loops below edit its components in place.
  double* comp[3] = {&v.x, &v.y, &v.z};
  for (double* p : comp)
    if (std::fabs(*p) < Math3D::paramRegion) *p = 0.0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(*comp[i]) > 1.0 - Math3D::paramRegion) {
      // The sign is read before Init clears v, since comp[i] points into it.
      double s = *comp[i] > 0.0 ? 1.0 : -1.0;
      v.Init(0.0, 0.0, 0.0);
      *comp[i] = s;
      break;
    }
  }
  out = v;
  // Zeroing small components changes the length slightly, so the vector is normalised again.
  len = out.Length();
  if (len != 0.0) out /= len;
}
