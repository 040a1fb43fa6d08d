#include "vw3curve/curve/detail/conic3d_common.h"

#include "core/numeric/thresholds.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/placement.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"

namespace detail {

namespace {
constexpr double kHalfPi = 1.5707963267948966;
} // namespace

double ConicReduce(double t) {
  double r = t - std::floor(t / Math::PI2) * Math::PI2;
  // A parameter a rounding step below 0 lands on 2pi itself, which is the seam point 0.
  return r >= Math::PI2 ? 0.0 : r;
}

void CircleNormal(const MbPlacement3D& pl, double radius, double c, double s, MbVector3D& n) {
  n = pl.axisX * (-c) + pl.axisY * (-s);
  if (radius < 0.0) n = -n;
  n.Normalize();
}

char CircleCheckType(MbPlacement3D& pl, double& radius) {
  double lx = pl.axisX.Length();
  if (!(lx > Math3D::determinantMin) || !std::isfinite(lx)) return 'A';
  double ly = pl.axisY.Length();
  if (!(ly > Math3D::determinantMin) || !std::isfinite(ly)) return 'A';
  // A normalisation that overflows would leave a curve that is no number, not even the same as its
  // own copy: such a system is left as it stands.
  // (the folded y axis must have a length: a fold by a tiny x may make it too long for one, and the
  // normal and every measure of it would be no number)
  if (!std::isfinite(radius * lx) || !std::isfinite((pl.axisY / lx).Length())) return 'A';
  // Nor may the fold leave a y axis or a normal too short to count (a fold by a huge x): the system
  // written then would read back as damage.
  {
    const double k = std::fabs(lx - 1.0) > kConicRound ? lx : 1.0;
    const MbVector3D fx = pl.axisX / k, fy = pl.axisY / k;
    if (!(fy.Length() > Math3D::determinantMin) || !((fx | fy).Length() > Math3D::determinantMin)) return 'A';
    // Nor may the rounding of the fold tip axes at the bound of parallel over it.
    if (k != 1.0 && SpanPlane(pl.axisX, pl.axisY) && !SpanPlane(fx, fy)) return 'A';
  }
  if (std::fabs(lx - 1.0) > kConicRound) {
    radius *= lx;
    pl.axisX /= lx;
    pl.axisY /= lx;
    ly /= lx;
  }
  double c = std::fabs(ly - 1.0);
  bool near = c < Math3D::constDoubleRegion;
  if (near && c > kConicRound) {
    pl.axisY /= ly;
    ly = 1.0;
  }
  if (!(std::fabs(pl.axisX * pl.axisY) < Math3D::constDoubleRegion * ly)) return 'A';
  char mark = near ? 'N' : (c < 0.10001 ? 'R' : 'E');
  pl.axisZ = pl.left ? (pl.axisY | pl.axisX) : (pl.axisX | pl.axisY);
  pl.axisZ.Normalize();
  return mark;
}

void CircleScale(MbPlacement3D& pl, double& radius, double sx, double sy, double sz) {
  pl.Scale(sx, sy, sz);
  pl.axisZ.Normalize();
  double lx = pl.axisX.Length();
  if (lx > Math3D::determinantMin && std::fabs(lx - 1.0) > kConicRound) {
    radius *= lx;
    pl.axisX /= lx;
    pl.axisY /= lx;
  }
}

double CircleCurvature(double radius) {
  return std::fabs(radius) > Math3D::lengthEpsilon ? 1.0 / radius : 1.0 / Math3D::lengthEpsilon;
}

bool SameSystem(const MbPlacement3D& a, const MbPlacement3D& b) {
  return a.origin == b.origin && a.axisZ == b.axisZ && a.axisY == b.axisY && a.axisX == b.axisX;
}

ConicShape CircleShape(char mark, const MbPlacement3D& pl, double radius, double& a, double& b) {
  a = radius;
  b = radius;
  if (mark == 'N' || mark == 'R') return ConicShape::round;
  if (mark == 'E') {
    b = radius * pl.axisY.Length();
    return ConicShape::orthogonal;
  }
  return ConicShape::oblique;
}

namespace {

// |P'| and |P''| of the conic at (c, s), without the round case.
void ConicSpeeds(ConicShape shape, const MbPlacement3D& pl, double a, double b, double c, double s, double& e,
                 double& d) {
  if (shape == ConicShape::orthogonal) {
    e = std::hypot(a * s, b * c);
    d = std::hypot(a * c, b * s);
  } else {
    e = (pl.axisX * (-a * s) + pl.axisY * (b * c)).Length();
    d = (pl.axisX * (-a * c) + pl.axisY * (-b * s)).Length();
  }
}

// The factor by which a turn of the tangent outruns the parameter where |P'| < |P''|, else 1.
double SlowFactor(double e, double d) {
  if (!(e < d)) return 1.0;
  double f = e / d;
  return f > Math3D::constParamRegion ? f : Math3D::constParamRegion;
}

} // namespace

double ConicStep(ConicShape shape, const MbPlacement3D& pl, double a, double b, double c, double s,
                 double sag) {
  double minStep = Math3D::higRenderAng, maxStep = Math3D::lowRenderAng, k;
  if (shape == ConicShape::round) {
    k = std::fabs(a);
  } else {
    double e, d;
    ConicSpeeds(shape, pl, a, b, c, s, e, d);
    double f = SlowFactor(e, d);
    minStep *= f;
    maxStep *= f;
    k = d;
  }
  if (!(k > Math3D::determinantMin)) return maxStep;
  double step = std::sqrt(8.0 * sag / k);
  if (step > maxStep) return maxStep;
  return step >= minStep ? step : minStep; // also a sag that is not a number
}

double ConicDeviationStep(ConicShape shape, const MbPlacement3D& pl, double a, double b, double c, double s,
                          double angle) {
  if (shape == ConicShape::round) return angle;
  double e, d;
  ConicSpeeds(shape, pl, a, b, c, s, e, d);
  return angle * SlowFactor(e, d);
}

void ConicLocal(const MbPlacement3D& pl, const MbCartPoint3D& p, bool flipU, bool flipV, double& u,
                double& v) {
  MbVector3D w = p - pl.origin;
  u = w * pl.axisX;
  v = w * pl.axisY;
  if (flipU) u = -u;
  if (flipV) v = -v;
}

double ConicAngle(double u, double v) {
  const double eps = Math3D::lengthEpsilon;
  if (std::fabs(v) < eps) return u > 0.0 ? 0.0 : kPi;
  if (std::fabs(u) < eps) return v > 0.0 ? kHalfPi : Math::PI2 - kHalfPi;
  double a = std::atan(v / u);
  if (u > 0.0) return v > 0.0 ? a : a + Math::PI2;
  return a + kPi;
}

bool OnConicAxis(double u, double v) {
  return std::fabs(u) < Math3D::lengthEpsilon && std::fabs(v) < Math3D::lengthEpsilon;
}

void AppendCircleFeet(const MbCurve3D& curve, double u, double v, SArray<double>& params, double region) {
  if (OnConicAxis(u, v)) {
    curve.CheckParameter(params, 0.0, region);
    curve.CheckParameter(params, kPi, region);
    return;
  }
  double a = ConicAngle(u, v);
  curve.CheckParameter(params, a, region);
  curve.CheckParameter(params, a >= kPi ? a - kPi : a + kPi, region);
}

MbPlacement3D PieceSystem(const MbPlacement3D& pl, double a0, bool reversed) {
  MbPlacement3D sys(pl);
  double a1 = reversed ? a0 - kHalfPi : a0 + kHalfPi;
  if (reversed) sys.axisZ = -sys.axisZ;
  sys.axisX = pl.axisX * std::cos(a0) + pl.axisY * std::sin(a0);
  sys.axisY = pl.axisX * std::cos(a1) + pl.axisY * std::sin(a1);
  return sys;
}

bool UnequalAxes(const MbPlacement3D& pl) {
  double lx = pl.axisX.Length(), ly = pl.axisY.Length();
  return std::fabs(lx - ly) > (lx + ly) * Math3D::lengthEpsilon;
}

MbCurve3D* NewCirclePiece(const MbPlacement3D& pl, double radius, bool reversed, bool whole, bool seam,
                          double start, double end) {
  // The piece of a circle whose axes differ in length is a trimmed curve over a copy of it,
  // between the parameters in the caller's order.
  if (UnequalAxes(pl)) {
    MbCircle3D circle(pl, radius);
    double first = reversed ? end : start, second = reversed ? start : end;
    return new MbTrimmedCurve3D(circle, first, second, reversed ? -1 : 1, false);
  }
  // The piece starts at the caller's first parameter: the end of a reversed run.
  MbPlacement3D sys = PieceSystem(pl, reversed ? end : start, reversed);
  if (whole) return new MbCircle3D(sys, radius);
  return new MbArc3D(sys, radius, seam ? end + (Math::PI2 - start) : end - start);
}

bool AxesAligned(const MbPlacement3D& pl, const MbPlacement3D& place) {
  return pl.axisX == place.axisX && pl.axisY == place.axisY;
}

MbCartPoint MapCentre(const MbPlacement3D& pl, const MbPlacement3D& place) {
  if (pl.origin == place.origin) return MbCartPoint(0.0, 0.0);
  MbCartPoint3D q(pl.origin);
  place.PointInto(q);
  return MbCartPoint(q.x, q.y);
}

MbCurve2D* NewConicMap(const MbPlacement& S, double A, double B, bool whole, double t1, double t2) {
  if (std::fabs(A - B) <= Math::paramEpsilon * (A + B)) {
    MbCircle circle(S, 0.5 * (A + B));
    if (whole) return new MbCircle(circle);
    return new MbArc(circle, t1, t2, 1);
  }
  MbEllipse ellipse(A, B, S);
  if (whole) return new MbEllipse(ellipse);
  return new MbEllipseArc(ellipse, t1, t2, 1);
}

MbCurve2D* NewAlignedCircleMap(const MbPlacement3D& pl, const MbPlacement3D& place, double radius, bool whole,
                               double t1, double t2) {
  MbCartPoint centre = MapCentre(pl, place);
  // A negative radius runs on the circle of |radius| from the opposite points: the frame turned
  // by pi.
  MbPlacement S =
      radius < 0.0 ? MbPlacement(centre, MbVector(-1.0, 0.0), MbVector(0.0, -1.0)) : MbPlacement(centre);
  double r = std::fabs(radius);
  return NewConicMap(S, r, r, whole, t1, t2);
}

namespace {
bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v scaled by a power of two (exactly, but for parts far below its largest coordinate) so that its
// largest coordinate lies in [1, 2); v is finite and not zero.
MbVector3D NearUnit(const MbVector3D& v) {
  const int e = std::ilogb(std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))));
  return MbVector3D(std::scalbn(v.x, -e), std::scalbn(v.y, -e), std::scalbn(v.z, -e));
}
} // namespace

bool SpanPlane(const MbVector3D& x, const MbVector3D& y) {
  if (!Finite(x) || !Finite(y)) return false;
  const double lx = x.Length(), ly = y.Length();
  if (!(lx > Math3D::determinantMin) || !std::isfinite(lx) || !(ly > Math3D::determinantMin) ||
      !std::isfinite(ly))
    return false;
  // Taken on the raw axes, the cross product of long axes overflowed and passed nearly parallel ones,
  // and that of short axes underflowed and refused orthogonal ones; the same axes folded by a circle
  // (divided by the length of X) were then judged otherwise. The test must not depend on the lengths.
  const MbVector3D u = NearUnit(x), v = NearUnit(y);
  return (u | v).Length() > Math3D::constDoubleRegion * u.Length() * v.Length();
}

void RepairPlacement(reader& in, MbPlacement3D& pl) {
  bool damaged = false;
  const MbCartPoint3D& o = pl.origin;
  if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) {
    pl.origin.Init(0.0, 0.0, 0.0);
    damaged = true;
  }
  if (!SpanPlane(pl.axisX, pl.axisY)) {
    MbCartPoint3D origin = pl.origin;
    pl = MbPlacement3D(origin);
    damaged = true;
  } else if (!Finite(pl.axisZ) || !(pl.axisZ.Length() > Math3D::determinantMin)) {
    // Taken on the axes as they stand, long axes give a normal too long for its length to be a
    // number, and short ones one too short (Normalize would leave it, and the system read again
    // would be damage again): the normal of the axes brought near unit length is the same
    // direction, and its length is a number the plane test has already bounded.
    pl.axisZ = NearUnit(pl.axisX) | NearUnit(pl.axisY);
    pl.axisZ.Normalize();
    pl.left = false;
    damaged = true;
  }
  if (damaged) in.SetError(tapeBadObject);
}

void RepairFinite(reader& in, double& v, double value) {
  if (std::isfinite(v)) return;
  v = value;
  in.SetError(tapeBadObject);
}

} // namespace detail
