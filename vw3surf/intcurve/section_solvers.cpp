#include "vw3surf/intcurve/section_solvers.h"

#include <algorithm>
#include <cmath>

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/surface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The right-angle window and the clamp of the angle between the normals.
constexpr double kRightWindow = kPi * 1e-8;
constexpr double kLeastAngle = 4.0 * kPi * 1e-7;

// copysign(|a|, b), and 0 when b is 0: c |d / c| without the division.
double SignedLike(double a, double b) { return b == 0.0 ? 0.0 : std::copysign(std::fabs(a), b); }

} // namespace

void SurfaceDerivativesAt(const MbSurface& s, double u, double v, MbCartPoint3D& p, MbVector3D& su,
                          MbVector3D& sv, MbVector3D& n, MbVector3D& nu, MbVector3D& nv, MbVector3D& suu,
                          MbVector3D& svv, MbVector3D& suv) {
  s._PointOn(u, v, p);
  s._DeriveU(u, v, su);
  s._DeriveV(u, v, sv);
  s._DeriveUU(u, v, suu);
  s._DeriveVV(u, v, svv);
  s._DeriveUV(u, v, suv);
  n = su | sv;
  const double len = n.Length();
  if (!(len > Math3D::lengthEpsilon)) {
    s._Normal(u, v, n);
    s._NormalU(u, v, nu);
    s._NormalV(u, v, nv);
    return;
  }
  n /= len;
  const double E = su * su, F = su * sv, G = sv * sv, K = E * G - F * F;
  const double L = suu * n, M = suv * n, W = svv * n;
  if (K > 0.0) {
    nu = su * ((M * F - L * G) / K) + sv * ((L * F - M * E) / K);
    nv = su * ((W * F - M * G) / K) + sv * ((M * F - W * E) / K);
  } else if (E > 0.0 && G < Math3D::lengthEpsilon) {
    nu = su * (-L / E);
    nv = su * (-M / E);
  } else if (G > 0.0 && E < Math3D::lengthEpsilon) {
    nu = sv * (-M / G);
    nv = sv * (-W / G);
  } else {
    nu = MbVector3D(0, 0, 0);
    nv = MbVector3D(0, 0, 0);
  }
}

void EdgeDistancesToOffsets(const MbVector3D& n1, const MbVector3D& n2, double c, double d, double& o1,
                            double& o2) {
  const double sign = c * d > 0.0 ? 1.0 : -1.0;
  double x = sign * (n1 * n2);
  if (!std::isfinite(x)) x = 0.0;
  x = std::min(1.0, std::max(-1.0, x));
  double phi = std::acos(x);
  if (std::fabs(phi - 0.5 * kPi) < kRightWindow) {
    o1 = c;
    o2 = d;
    return;
  }
  phi = std::min(kPi - kLeastAngle, std::max(kLeastAngle, phi));
  const double sn = std::sin(phi), tn = std::tan(phi);
  o1 = c / sn + SignedLike(d, c) / tn;
  o2 = d / sn + SignedLike(c, d) / tn;
}
