#include "vw3surf/project/detail/prj_angle.h"

#include <cmath>
#include <limits>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"

namespace detail {

namespace {

// The three ranges of PrjAtan (a up to 0.66, up to tan(3 pi / 8), beyond): z = (s a - c) / (c a + s)
// with (s, c) = (1, 0), (1, 1), (0, 1), and the reduction's angle split into its double and the
// part the double leaves out.
struct AtanRange {
  double s, c, angle, rest;
};
constexpr AtanRange kAtanRanges[3] = {
    {1.0, 0.0, 0.0, 0.0},
    {1.0, 1.0, 0.78539816339744830962, 3.061616997868382943065e-17},
    {0.0, 1.0, 1.57079632679489661923, 6.123233995736765886130e-17},
};

} // namespace

double PrjAtan(double t) {
  const double a = std::fabs(t);
  if (!(a <= std::numeric_limits<double>::max())) return t != t ? t : std::copysign(Math::PI2 / 4.0, t);
  // Reduction to |z| <= tan(pi / 8) about 0, pi / 4 or pi / 2 by a table row chosen without a
  // branch, and a rational form in z^2 there.
  const AtanRange& r = kAtanRanges[int(a > 0.66) + int(a > 2.41421356237309504880)];
  const double z = (r.s * a - r.c) / (r.c * a + r.s);
  const double zz = z * z;
  const double p =
      (((-8.750608600031904122785e-1 * zz - 1.615753718733365076637e1) * zz - 7.500855792314704667340e1) *
           zz -
       1.228866684490136173410e2) *
          zz -
      6.485021904942025371773e1;
  const double q = ((((zz + 2.485846490142306297962e1) * zz + 1.650270098316988542046e2) * zz +
                     4.328810604912902668951e2) *
                        zz +
                    4.853903996359136964868e2) *
                       zz +
                   1.945506571482613964425e2;
  return std::copysign(r.angle + ((z * zz * p / q + r.rest) + z), t);
}

double PrjAngle(double x, double y) {
  if (std::fabs(x) < Math3D::lengthEpsilon) return y > 0.0 ? Math::PI2 / 4.0 : Math::PI2 - Math::PI2 / 4.0;
  if (std::fabs(y) < Math3D::lengthEpsilon) return x > 0.0 ? 0.0 : Math::PI2 / 2.0;
  const double a = PrjAtan(y / x);
  // The quadrant by selected turns rather than branches: the signs of random or swept points are
  // no pattern a branch predictor learns. Left half: + pi; lower right quarter: + 2 pi.
  const double left = double(x < 0.0), lowerRight = double((x > 0.0) & (y < 0.0));
  return a + ((Math::PI2 / 2.0) * left + Math::PI2 * lowerRight);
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
