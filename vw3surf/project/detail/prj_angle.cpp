#include "vw3surf/project/detail/prj_angle.h"

#include <cmath>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"

namespace detail {

double PrjAngle(double x, double y) {
  if (std::fabs(x) < Math3D::lengthEpsilon) return y > 0.0 ? Math::PI2 / 4.0 : Math::PI2 - Math::PI2 / 4.0;
  if (std::fabs(y) < Math3D::lengthEpsilon) return x > 0.0 ? 0.0 : Math::PI2 / 2.0;
  const double a = std::atan(y / x);
  if ((x > 0.0) != (y > 0.0)) return y > 0.0 ? a + Math::PI2 / 2.0 : a + Math::PI2;
  return x > 0.0 ? a : a + Math::PI2 / 2.0;
}

double CorrectPeriodic(double previous, double value, double period) {
  if (!(period > 0.0) || !std::isfinite(period)) return value;
  // A pole marker or a value that is no number has no period to correct.
  if (!(std::fabs(value) < Math3D::determinantMax) || !(std::fabs(previous) < Math3D::determinantMax))
    return value;
  double a = value - previous;
  const double half = period / 2.0;
  if (!(std::fabs(a) > half)) return value;
  a -= period * std::floor(a / period);
  if (std::fabs(a) > half) a -= a > 0.0 ? period : -period;
  return previous + a;
}

} // namespace detail
