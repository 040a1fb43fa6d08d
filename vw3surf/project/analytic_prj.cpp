#include "vw3surf/project/analytic_prj.h"

#include <cmath>
#include <new>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/detail/prj_angle.h"

namespace {

// Below this relative size the Gram determinant of an oblique pair of plane axes is rounding.
constexpr double kRounding = 0x1p-52;

// |(x, y)| by the square root: the coordinates of the model are far from overflowing, and
// std::hypot's care costs more than the rest of a projection.
inline double Length2D(double x, double y) { return std::sqrt(x * x + y * y); }

double Norm1(const MbCartPoint3D& p) { return std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z); }

// The pole tolerance of the sphere and torus: the rounding of the coordinates involved.
double PoleTolerance(const MbCartPoint3D& p, double originNorm) {
  const double n = Norm1(p) + originNorm;
  return n >= 1.0 ? n * Math3D::constDoubleRegion : Math3D::constDoubleRegion;
}

// 1 / (h |Z|), or 0 when that product is no divisor.
double AxialScale(double height, double zLength) {
  const double hz = height * zLength;
  return std::fabs(hz) > Math3D::determinantMin ? 1.0 / hz : 0.0;
}

// No turn or one: chosen by index, so that the choice is no branch.
const double kTurns[2] = {0.0, Math::PI2};

void CorrectU(const MbCartPoint& previous, MbCartPoint& uv) {
  uv.x = detail::CorrectPeriodic(previous.x, uv.x, Math::PI2);
}

} // namespace

// ---- AnPlanePrj ------------------------------------------------------------------------------

AnPlanePrj::AnPlanePrj(const MbPlacement3D& placement)
    : AnBasePrj(), place(placement), orthogonal(false), invDet(-1.0), a(placement.axisX * placement.axisX),
      b(placement.axisY * placement.axisY), c(placement.axisX * placement.axisY) {
  orthogonal = std::fabs(c) < Math3D::constDoubleRegion;
  if (!orthogonal) {
    const double det = a * b - c * c;
    invDet = det >= (a * b + c * c) * kRounding && det > 0.0 ? 1.0 / det : -1.0;
  }
}

bool AnPlanePrj::Project(const MbCartPoint3D& point, MbCartPoint& uv) {
  const MbVector3D d = point - place.origin;
  if (orthogonal) {
    uv.x = a > Math3D::determinantMin ? (d * place.axisX) / a : 0.0;
    uv.y = b > Math3D::determinantMin ? (d * place.axisY) / b : 0.0;
  } else if (invDet > 0.0) {
    const double p = d * place.axisX, q = d * place.axisY;
    uv.x = (b * p - c * q) * invDet;
    uv.y = (a * q - c * p) * invDet;
  }
  return true;
}

bool AnPlanePrj::Normal(const MbCartPoint3D&, MbVector3D& normal) {
  normal = place.axisX | place.axisY;
  const double len = normal.Length();
  if (len != 0.0) normal /= len;
  return true;
}

void AnPlanePrj::CorrectPeriod(const MbCartPoint&, MbCartPoint&) {}

bool AnPlanePrj::IsOrthogonal() const { return orthogonal; }

// ---- AnCylinderPrj ---------------------------------------------------------------------------

AnCylinderPrj::AnCylinderPrj(const MbPlacement3D& placement, double height, double radius)
    : AnBasePrj(), place(placement), scale(AxialScale(height, placement.axisZ.Length())), sign(radius > 0.0) {
  const double z = place.axisZ.Length();
  if (z > 0.0) place.axisZ /= z;
}

bool AnCylinderPrj::Project(const MbCartPoint3D& point, MbCartPoint& uv) {
  const MbVector3D d = point - place.origin;
  const double x = d * place.axisX, y = d * place.axisY;
  uv.y = (d * place.axisZ) * scale;
  if (std::fabs(x) < Math3D::lengthEpsilon && std::fabs(y) < Math3D::lengthEpsilon) {
    uv.x = Math3D::determinantMax;
    return false;
  }
  uv.x = sign ? detail::PrjAngle(x, y) : detail::PrjAngle(-x, -y);
  return true;
}

bool AnCylinderPrj::Normal(const MbCartPoint3D& point, MbVector3D& normal) {
  const MbVector3D d = point - place.origin;
  MbVector3D n = d - place.axisZ * (d * place.axisZ);
  const double len = n.Length();
  if (!(len > 0.0)) return false;
  n /= len;
  // The surface's normal turns with the height's sign and the handedness only: a negative radius
  // moves the point of u to the opposite side, and the radial direction of the point with it.
  if ((scale > 0.0) == place.left) n = -n;
  normal = n;
  return true;
}

void AnCylinderPrj::CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) { CorrectU(previous, uv); }

bool AnCylinderPrj::IsOrthogonal() const { return true; }

// ---- AnConePrj -------------------------------------------------------------------------------

AnConePrj::AnConePrj(const MbPlacement3D& placement, double height, double r, double g, double vMiddle)
    : AnBasePrj(), place(placement), scale(AxialScale(height, placement.axisZ.Length())), radius(r),
      growth(g), cylinderLike(std::fabs(g) < Math3D::lengthEpsilonByTwo), sign(g * vMiddle + r > 0.0),
      footFactor(0.0) {
  const double e = place.axisX.Length();
  if (e > 0.0) {
    place.axisX /= e;
    place.axisY /= e;
  }
  const double z = place.axisZ.Length();
  if (z > 0.0) place.axisZ /= z;
  radius = r * e;
  growth = g * e;
  if (!cylinderLike && growth != 0.0) {
    const double t = growth * scale;
    const double k = t * t;
    footFactor = k / ((1.0 + k) * growth);
  }
}

bool AnConePrj::Project(const MbCartPoint3D& point, MbCartPoint& uv) {
  const MbVector3D d = point - place.origin;
  const double x = d * place.axisX, y = d * place.axisY;
  double v = (d * place.axisZ) * scale;
  bool nappe = sign;
  if (!cylinderLike) {
    // The point's meridian plane cuts the cone in two lines, one per nappe; the foot is taken on
    // the line of the nappe the point's axial position lies on, which is the nearer one.
    const double rho = growth * v + radius;
    if (rho != 0.0) nappe = rho > 0.0;
    const double radial = nappe ? Length2D(x, y) : -Length2D(x, y);
    v += (radial - rho) * footFactor;
  }
  uv.y = v;
  if (std::fabs(x) < Math3D::lengthEpsilon && std::fabs(y) < Math3D::lengthEpsilon) {
    uv.x = Math3D::determinantMax;
    return false;
  }
  uv.x = nappe ? detail::PrjAngle(x, y) : detail::PrjAngle(-x, -y);
  return true;
}

bool AnConePrj::Normal(const MbCartPoint3D& point, MbVector3D& normal) {
  const MbVector3D d = point - place.origin;
  const double x = d * place.axisX, y = d * place.axisY;
  const double r = Length2D(x, y);
  // The generatrix line of the point's nappe, as in Project: its radius falls where the other's
  // grows.
  bool nappe = sign;
  if (!cylinderLike) {
    const double rho = growth * ((d * place.axisZ) * scale) + radius;
    if (rho != 0.0) nappe = rho > 0.0;
  }
  const double axial = r * scale * (nappe ? growth : -growth);
  const double len = Length2D(r, axial);
  // On the axis the meridian plane, and so the normal, is undefined.
  if (!(r > 0.0) || !(len > 0.0)) return false;
  MbVector3D n = (place.axisX * x + place.axisY * y - place.axisZ * axial) / len;
  // The surface's normal turns with the handedness and the height's sign, is oriented by the nappe
  // of the middle of the range and keeps its direction along a generatrix across the apex, so it
  // points the other way on the other nappe.
  const int turns = (place.left ? 1 : 0) + (sign ? 0 : 1) + (nappe ? 0 : 1) + (scale > 0.0 ? 0 : 1);
  if (turns % 2 == 1) n = -n;
  normal = n;
  return true;
}

void AnConePrj::CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) { CorrectU(previous, uv); }

bool AnConePrj::IsOrthogonal() const { return true; }

// ---- AnSpherePrj -----------------------------------------------------------------------------

AnSpherePrj::AnSpherePrj(const MbSphereSurface& s) : AnBasePrj(), sphere(&s), originNorm(0.0), sign(true) {
  s.CheckType();
  originNorm = Norm1(s.GetPlacement().origin);
  sign = s.GetRadius() > 0.0;
}

bool AnSpherePrj::Project(const MbCartPoint3D& point, MbCartPoint& uv) {
  const MbPlacement3D& p = sphere->GetPlacement();
  const MbVector3D d = point - p.origin;
  // A negative radius puts the point of (u, v) at the antipode of the direction (u, v).
  const double sense = sign ? 1.0 : -1.0;
  const double x = sense * (d * p.axisX), y = sense * (d * p.axisY), z = sense * (d * p.axisZ);
  const double rho = Length2D(x, y);
  if (rho < PoleTolerance(point, originNorm)) {
    uv.x = Math3D::determinantMax;
    uv.y = z > 0.0 ? Math::PI2 / 4.0 : -Math::PI2 / 4.0;
    return false;
  }
  uv.y = detail::PrjAtan(z / rho);
  uv.x = detail::PrjAngle(x, y);
  return true;
}

bool AnSpherePrj::Normal(const MbCartPoint3D& point, MbVector3D& normal) {
  const MbPlacement3D& p = sphere->GetPlacement();
  MbVector3D n = point - p.origin;
  const double len = n.Length();
  if (!(len > 0.0)) return false;
  n /= len;
  // A negative radius turns the surface inside out: its normal points to the centre.
  if (p.left == sign) n = -n;
  normal = n;
  return true;
}

void AnSpherePrj::CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) { CorrectU(previous, uv); }

bool AnSpherePrj::IsOrthogonal() const { return true; }

// ---- AnTorusPrj ------------------------------------------------------------------------------

AnTorusPrj::AnTorusPrj(const MbTorusSurface& t) : AnBasePrj(), torus(&t), originNorm(0.0) {
  t.CheckType();
  originNorm = Norm1(t.GetPlacement().origin);
}

bool AnTorusPrj::Project(const MbCartPoint3D& point, MbCartPoint& uv) {
  const MbPlacement3D& p = torus->GetPlacement();
  const MbVector3D d = point - p.origin;
  const double x = d * p.axisX, y = d * p.axisY, z = d * p.axisZ;
  const double rho = Length2D(x, y);
  const double w = rho - torus->GetMajorRadius();
  // Into (-pi, pi] by a selected turn: half the points of a tube lie on either side.
  const double v = detail::PrjAngle(w, z);
  uv.y = v - kTurns[int(v > Math::PI2 / 2.0)];
  if (rho < PoleTolerance(point, originNorm)) {
    uv.x = Math3D::determinantMax;
    return false;
  }
  uv.x = detail::PrjAngle(x, y);
  return true;
}

bool AnTorusPrj::Normal(const MbCartPoint3D& point, MbVector3D& normal) {
  const MbPlacement3D& p = torus->GetPlacement();
  const MbVector3D d = point - p.origin;
  const double x = d * p.axisX, y = d * p.axisY, z = d * p.axisZ;
  const double rho = Length2D(x, y);
  const double w = rho - torus->GetMajorRadius();
  const double tube = Length2D(w, z);
  const double tolerance = PoleTolerance(point, originNorm);
  if (rho < tolerance || tube < tolerance) return false;
  MbVector3D n = (p.axisX * (w * x) + p.axisY * (w * y) + p.axisZ * (z * rho)) / (rho * tube);
  if (p.left) n = -n;
  normal = n;
  return true;
}

void AnTorusPrj::CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) {
  uv.x = detail::CorrectPeriodic(previous.x, uv.x, Math::PI2);
  uv.y = detail::CorrectPeriodic(previous.y, uv.y, Math::PI2);
}

bool AnTorusPrj::IsOrthogonal() const { return true; }

// ---- creation functions ----------------------------------------------------------------------

AnBasePrj* CreatePlanePrj(const MbPlacement3D& placement) { return new (std::nothrow) AnPlanePrj(placement); }

AnBasePrj* CreateCylinderPrj(const MbPlacement3D& placement, double height, double radius) {
  return new (std::nothrow) AnCylinderPrj(placement, height, radius);
}

AnBasePrj* CreateConePrj(const MbPlacement3D& placement, double height, double radius, double growth,
                         double vMiddle) {
  return new (std::nothrow) AnConePrj(placement, height, radius, growth, vMiddle);
}

AnBasePrj* CreateSpherePrj(const MbSphereSurface& sphere) { return new (std::nothrow) AnSpherePrj(sphere); }

AnBasePrj* CreateTorusPrj(const MbTorusSurface& torus) { return new (std::nothrow) AnTorusPrj(torus); }
