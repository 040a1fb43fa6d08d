#include "vw3curve/curve/ellipse3d.h"

#include "core/numeric/thresholds.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/placement.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/detail/conic3d_common.h"

using detail::ConicShape;

namespace {

using detail::kPi;
constexpr double kHalfPi = 1.5707963267948966;

// How the steps see each mark: 'C' and 'E' round (with a), 'N' on orthogonal unit axes, 'A' as
// the axes stand.
ConicShape EllipseShape(char mark) {
  if (mark == 'C' || mark == 'E') return ConicShape::round;
  return mark == 'N' ? ConicShape::orthogonal : ConicShape::oblique;
}

// Start value of the projection of the local point (u, v) onto a proper ellipse (a^2 != b^2): an
// approximate root of U sin t - V cos t = (a^2 - b^2) sin t cos t, U = a u, V = b v, the equation
// of the foot, taken on the longer axis.
double ProjectionStart(double a, double b, double u, double v) {
  double U = a * u, V = b * v, f = a * a - b * b;
  bool swapped = f < 0.0;
  if (swapped) {
    // With the y semi-axis the longer, t - pi/2 solves the equation of the swapped axes.
    f = -f;
    double w = U;
    U = V;
    V = -w;
  }
  double t = std::cbrt(2.0 * std::fabs(V) / f);
  if (std::fabs(V) < (std::fabs(U) - f) * t)
    t = V / (std::fabs(U) - f);
  else if (V < 0.0)
    t = -t;
  if (std::fabs(U) < f) {
    // Inside the evolute the foot lies near where cos t = |U| / f.
    double alpha = std::acos(std::fabs(U) / f);
    if (std::fabs(t) < alpha) t = V < 0.0 ? -alpha : alpha;
  }
  if (U < 0.0) t = kPi - t;
  if (swapped) t += kHalfPi;
  return t;
}

// Axis images within Math3D::lengthEpsilon of unit length and of orthogonality.
bool Orthonormal(const MbVector& u, const MbVector& v) {
  const double eps = Math3D::lengthEpsilon;
  return std::fabs(u.Length2() - 1.0) < eps && std::fabs(v.Length2() - 1.0) < eps && std::fabs(u * v) < eps;
}

} // namespace

MbEllipse3D::MbEllipse3D(const MbPlacement3D& place, double a, double b)
    : MbConic3D(place), radiusA(a), radiusB(b), shapeMark('?'), lastT(0.0), lastCos(1.0), lastSin(0.0) {
  CheckType();
}

MbEllipse3D::MbEllipse3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3)
    : MbConic3D(MbPlacement3D(p1, p2, p3, false)), radiusA(p1.DistanceToPoint(p2)),
      radiusB(std::fabs((p3 - p1) * position.axisY)), shapeMark('?'), lastT(0.0), lastCos(1.0), lastSin(0.0) {
}

MbEllipse3D::MbEllipse3D(const MbEllipse& e, const MbPlacement3D& place)
    : MbConic3D(place), radiusA(e.GetRadiusA()), radiusB(e.GetRadiusB()), shapeMark('?'), lastT(0.0),
      lastCos(1.0), lastSin(0.0) {
  const MbPlacement& frame = e.GetPlacement();
  place.PointOn(frame.origin, position.origin);
  position.axisX.Init(MbVector(frame.axisX), place);
  position.axisY.Init(MbVector(frame.axisY), place);
  // A mirrored 2D frame runs the other way round the plane's normal.
  position.axisZ = frame.left ? -place.axisZ : place.axisZ;
  position.CalculateOrientation();
}

MbEllipse3D::MbEllipse3D(TapeInit tag)
    : MbConic3D(tag), radiusA(0.0), radiusB(0.0), shapeMark('?'), lastT(0.0), lastCos(1.0), lastSin(0.0) {}

MbEllipse3D::~MbEllipse3D() {}

void MbEllipse3D::Init(const MbEllipse3D& other) { *this = other; }

void MbEllipse3D::Init(const MbPlacement3D& place, double a, double b) {
  shapeMark = '?';
  position = place;
  radiusA = a;
  radiusB = b;
}

char MbEllipse3D::CheckType() const {
  if (shapeMark != '?') return shapeMark;
  shapeMark = 'A';
  MbPlacement3D& pl = position;
  double lx = pl.axisX.Length();
  double ly = pl.axisY.Length();
  // A normalisation that overflows would leave a curve that is no number, not even the same as its
  // own copy: such a system is left as it stands.
  if (!(lx > Math3D::determinantMin) || !(ly > Math3D::determinantMin) || !std::isfinite(lx) ||
      !std::isfinite(ly) || !std::isfinite(radiusA * lx) || !std::isfinite(radiusB * ly))
    return shapeMark;
  if (std::fabs(lx - 1.0) > detail::kConicRound) {
    radiusA *= lx;
    pl.axisX /= lx;
  }
  ly = pl.axisY.Length();
  if (!(ly > Math3D::determinantMin)) return shapeMark;
  if (std::fabs(ly - 1.0) > detail::kConicRound) {
    radiusB *= ly;
    pl.axisY /= ly;
  }
  double c = pl.axisX * pl.axisY;
  if (!(std::fabs(c) < Math3D::constDoubleRegion)) return shapeMark;
  if (std::fabs(c) > detail::kConicRound) {
    pl.axisY -= pl.axisX * c;
    pl.axisY.Normalize();
  }
  pl.axisZ = pl.left ? (pl.axisY | pl.axisX) : (pl.axisX | pl.axisY);
  double diff = std::fabs(std::fabs(radiusA) - std::fabs(radiusB));
  double sum = std::fabs(radiusA) + std::fabs(radiusB);
  if (sum * Math3D::constDoubleRegion > diff)
    shapeMark = 'C';
  else
    shapeMark = diff < 0.05 * sum ? 'E' : 'N';
  return shapeMark;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbEllipse3D::IsA() const { return gt_Ellipse3D; }

MbEllipse3D* MbEllipse3D::Duplicate() const { return new MbEllipse3D(*this); }

bool MbEllipse3D::IsSame(const GeometricItem& other) const {
  if (const MbEllipse3D* e = dynamic_cast<const MbEllipse3D*>(&other)) {
    return e->IsA() == IsA() && std::fabs(radiusA - e->radiusA) < Math3D::lengthEpsilon &&
           std::fabs(radiusB - e->radiusB) < Math3D::lengthEpsilon &&
           detail::SameSystem(position, e->position);
  }
  if (const MbCircle3D* c = dynamic_cast<const MbCircle3D*>(&other)) {
    // The circle is classified only once this ellipse has shown itself a circle.
    if (c->IsA() != gt_Circle3D || CheckType() != 'C' || c->CheckType() != 'N') return false;
    return std::fabs(c->radius - radiusA) < Math3D::lengthEpsilon &&
           detail::SameSystem(position, c->position);
  }
  return false;
}

bool MbEllipse3D::SetEqual(const GeometricItem& other) {
  const MbEllipse3D* e = dynamic_cast<const MbEllipse3D*>(&other);
  if (e == nullptr || e->IsA() != IsA()) return false;
  Init(*e);
  return true;
}

void MbEllipse3D::Transform(const MbMatrix3D& m) { TransformShift(m); }

double MbEllipse3D::TransformShift(const MbMatrix3D& m) {
  shapeMark = '?';
  MbConic3D::Transform(m);
  MbPlacement3D& pl = position;
  const double fine = Math::FineEps;
  // The images of the semi-axes are conjugate semi-diameters of the image ellipse.
  MbVector3D A = pl.axisX * radiusA, B = pl.axisY * radiusB;
  double la = A.Length(), lb = B.Length();
  // A map that flattens the ellipse (or values that are not numbers) leaves the images as they
  // are: still exact, with no plane to rebuild in.
  if (!(la >= fine) || !(lb >= fine)) return 0.0;
  double shift = 0.0;
  MbVector3D x, y;
  if (std::fabs(A * B) <= fine * la * lb) {
    // Orthogonal images are the axes already; a principal-axis rebuild would turn a round
    // ellipse by whatever the rounding noise decides and move every parameter.
    double lx = pl.axisX.Length(), ly = pl.axisY.Length();
    radiusA *= lx;
    radiusB *= ly;
    x = pl.axisX / lx;
    y = pl.axisY / ly;
  } else {
    // Turning the parameter by s = atan2(2 A.B, A.A - B.B) / 2 makes the two diameters
    // orthogonal: the principal axes.
    shift = 0.5 * std::atan2(2.0 * (A * B), A * A - B * B);
    double cs = std::cos(shift), sn = std::sin(shift);
    MbVector3D u = A * cs + B * sn, v = B * cs - A * sn;
    double lu = u.Length(), lv = v.Length();
    if (!(lu >= fine) || !(lv >= fine)) return 0.0;
    radiusA = lu;
    radiusB = lv;
    x = u / lu;
    y = v / lv;
  }
  y -= x * (x * y);
  y.Normalize();
  // The new axis stays on the side of the mapped one; a mirror shows as a left-handed system.
  MbVector3D z = x | y;
  z.Normalize();
  bool left = z * pl.axisZ < 0.0;
  pl.axisX = x;
  pl.axisY = y;
  pl.axisZ = left ? -z : z;
  pl.left = left;
  return shift;
}

void MbEllipse3D::Rotate(const MbAxis3D& axis, double angle) {
  shapeMark = '?';
  MbConic3D::Rotate(axis, angle);
}

// ---- MbCurve3D --------------------------------------------------------------------------------

bool MbEllipse3D::Scale(double sx, double sy, double sz, double&) {
  shapeMark = '?';
  MbPlacement3D& pl = position;
  pl.Scale(sx, sy, sz);
  pl.axisZ.Normalize();
  double lx = pl.axisX.Length(), ly = pl.axisY.Length();
  if (!(lx > Math3D::determinantMin) || !(ly > Math3D::determinantMin)) return false;
  if (std::fabs(lx - 1.0) > detail::kConicRound) {
    radiusA *= lx;
    pl.axisX /= lx;
  }
  if (std::fabs(ly - 1.0) > detail::kConicRound) {
    radiusB *= ly;
    pl.axisY /= ly;
  }
  return false;
}

double MbEllipse3D::GetTMax() const { return Math::PI2; }

double MbEllipse3D::GetTMin() const { return 0.0; }

bool MbEllipse3D::IsClosed() const { return true; }

void MbEllipse3D::PointOn(double& t, MbCartPoint3D& p) const {
  t = detail::ConicReduce(t);
  _PointOn(t, p);
}

void MbEllipse3D::FirstDer(double& t, MbVector3D& d) const {
  t = detail::ConicReduce(t);
  _FirstDer(t, d);
}

void MbEllipse3D::SecondDer(double& t, MbVector3D& d) const {
  t = detail::ConicReduce(t);
  _SecondDer(t, d);
}

void MbEllipse3D::ThirdDer(double& t, MbVector3D& d) const {
  t = detail::ConicReduce(t);
  _ThirdDer(t, d);
}

void MbEllipse3D::Normal(double& t, MbVector3D& n) const {
  MbCartPoint3D p;
  PointOn(t, p);
  MbVector3D tangent;
  Tangent(t, tangent);
  n = position.origin - p;
  n -= tangent * (n * tangent);
  n.Normalize();
}

void MbEllipse3D::_PointOn(double t, MbCartPoint3D& p) const {
  CalCosSin(t);
  detail::ConicPoint(position, radiusA, radiusB, lastCos, lastSin, p);
}

void MbEllipse3D::_FirstDer(double t, MbVector3D& d) const {
  CalCosSin(t);
  detail::ConicFirstDer(position, radiusA, radiusB, lastCos, lastSin, d);
}

void MbEllipse3D::_SecondDer(double t, MbVector3D& d) const {
  CalCosSin(t);
  detail::ConicSecondDer(position, radiusA, radiusB, lastCos, lastSin, d);
}

void MbEllipse3D::_ThirdDer(double t, MbVector3D& d) const {
  CalCosSin(t);
  detail::ConicThirdDer(position, radiusA, radiusB, lastCos, lastSin, d);
}

void MbEllipse3D::_Normal(double t, MbVector3D& n) const {
  MbCartPoint3D p;
  _PointOn(t, p);
  MbVector3D tangent;
  _Tangent(t, tangent);
  n = position.origin - p;
  n -= tangent * (n * tangent);
  n.Normalize();
}

void MbEllipse3D::Inverse() { position.Invert(); }

double MbEllipse3D::Step(double t, double sag) const {
  ConicShape shape = EllipseShape(CheckType());
  CalCosSin(t);
  return detail::ConicStep(shape, position, radiusA, radiusB, lastCos, lastSin, sag);
}

double MbEllipse3D::DeviationStep(double t, double angle) const {
  ConicShape shape = EllipseShape(CheckType());
  CalCosSin(t);
  return detail::ConicDeviationStep(shape, position, radiusA, radiusB, lastCos, lastSin, angle);
}

void MbEllipse3D::CalculateWeightCentre(MbCartPoint3D& c) { c = position.origin; }

void MbEllipse3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  if (CheckType() != 'C') {
    MbCurve3D::PointProjection(p, params, ext);
    return;
  }
  double u, v;
  detail::ConicLocal(position, p, radiusA < 0.0, radiusB < 0.0, u, v);
  detail::AppendCircleFeet(*this, u, v, params, GetTRegion());
}

bool MbEllipse3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  char mark = CheckType();
  if (mark == 'A') return MbCurve3D::NearPointProjection(p, t, ext);
  const double a = radiusA, b = radiusB;
  double u, v;
  if (mark == 'C') {
    detail::ConicLocal(position, p, a < 0.0, b < 0.0, u, v);
    t = detail::OnConicAxis(u, v) ? 0.0 : detail::ConicAngle(u, v);
    return true;
  }
  if (mark == 'E') {
    // A nearly round ellipse starts from the angle of p on the round one; a negative semi-axis
    // puts that angle on the far side, where Newton would settle on the farthest point.
    detail::ConicLocal(position, p, a < 0.0, b < 0.0, u, v);
    if (detail::OnConicAxis(u, v)) {
      t = std::fabs(b) < std::fabs(a) ? kHalfPi : 0.0;
      return false;
    }
    t = detail::ConicAngle(u, v);
  } else {
    detail::ConicLocal(position, p, false, false, u, v);
    if (detail::OnConicAxis(u, v)) {
      t = std::fabs(b) < std::fabs(a) ? kHalfPi : 0.0;
      return false;
    }
    t = ProjectionStart(a, b, u, v);
  }
  for (int i = 0; i < 10; ++i) {
    MbCartPoint3D P;
    MbVector3D d1, d2;
    _PointOn(t, P);
    _FirstDer(t, d1);
    _SecondDer(t, d2);
    MbVector3D w = P - p;
    double f = w * d1, g = d1 * d1 + w * d2;
    double delta = f / g;
    if (!std::isfinite(delta)) return false;
    t -= delta;
    if (std::fabs(delta) < Math3D::constParamEpsilon &&
        std::fabs(f) < (std::fabs(d1.x) + std::fabs(d1.y) + std::fabs(d1.z)) * Math3D::approxEpsilon)
      return true;
  }
  return false;
}

double MbEllipse3D::GetRadius() const {
  double r = 0.5 * std::fabs(radiusA + radiusB);
  return std::fabs(radiusA - radiusB) < Math3D::lengthEpsilon * r ? r : 0.0;
}

MbCurve2D* MbEllipse3D::GetMap(const MbPlacement3D& place, double, MbCartPoint* range) const {
  const double a = radiusA, b = radiusB, eps = Math3D::paramEpsilon;
  if (std::fabs(a) < eps && std::fabs(b) < eps) return nullptr;
  bool whole = true, seam = false;
  double t1 = 0.0, t2 = Math::PI2;
  if (range != nullptr) {
    if (!CheckTrimmedRgn(0.0, Math::PI2, true, *range, whole, seam)) return nullptr;
    t1 = range->x;
    t2 = range->y;
  }
  // The 2D conics take their semi-axes by size: a negative one (a mirrored ellipse) keeps its
  // points only through the principal-axis map below.
  const bool positive = a > 0.0 && b > 0.0;
  if (positive && detail::AxesAligned(position, place))
    return detail::NewConicMap(MbPlacement(detail::MapCentre(position, place)), a, b, whole, t1, t2);

  MbCartPoint3D o(position.origin);
  place.PointInto(o);
  MbVector3D ex(position.axisX), ey(position.axisY);
  place.VectorInto(ex);
  place.VectorInto(ey);
  const MbCartPoint centre(o.x, o.y);
  const MbVector u(ex.x, ex.y), v(ey.x, ey.y);
  if (positive && place.axisZ.Colinear(position.axisZ) && Orthonormal(u, v))
    return detail::NewConicMap(MbPlacement(centre, u, v), a, b, whole, t1, t2);

  // The projection a cos t u + b sin t v on its principal axes: the parameter turned by phi makes
  // the two diameters orthogonal.
  double p = a * a * u.Length2(), q = b * b * v.Length2(), e = p - q, g = 2.0 * a * b * (u * v);
  double phi =
      std::fabs(e) >= Math3D::determinantMin ? 0.5 * std::atan(g / e) : (g >= 0.0 ? 0.25 * kPi : -0.25 * kPi);
  MbVector u2 = u * (a * std::cos(phi)) + v * (b * std::sin(phi));
  MbVector v2 = u * (-a * std::sin(phi)) + v * (b * std::cos(phi));
  double A = u2.Length(), B = v2.Length();
  if (A <= eps && B <= eps) return nullptr;
  if (phi > 0.0) phi -= Math::PI2;
  if (A > eps && B > eps)
    return detail::NewConicMap(MbPlacement(centre, u2 / A, v2 / B), A, B, whole, t1 - phi, t2 - phi);
  // Seen edge on: the image is the longer diameter, or the segment between the ends of the piece.
  if (whole) {
    MbVector w = A > eps ? u2 : v2;
    return new MbLineSegment(centre - w, centre + w);
  }
  MbCartPoint3D p1, p2;
  double s1 = t1, s2 = t2;
  PointOn(s1, p1);
  PointOn(s2, p2);
  place.PointInto(p1);
  place.PointInto(p2);
  MbCartPoint q1(p1.x, p1.y), q2(p2.x, p2.y);
  if (!(std::hypot(q2.x - q1.x, q2.y - q1.y) >= eps)) return nullptr;
  return new MbLineSegment(q1, q2);
}

int MbEllipse3D::GetCount() const { return 32; }

void MbEllipse3D::Read(reader& in, MbEllipse3D* obj) {
  MbConic3D::Read(in, obj);
  in >> obj->radiusA >> obj->radiusB;
  detail::RepairFinite(in, obj->radiusA, 0.0);
  detail::RepairFinite(in, obj->radiusB, 0.0);
  obj->shapeMark = '?';
  obj->lastT = 0.0;
  obj->lastCos = 1.0;
  obj->lastSin = 0.0;
}

void MbEllipse3D::Write(writer& out, const MbEllipse3D* obj) {
  MbConic3D::Write(out, obj);
  out << obj->radiusA << obj->radiusB;
}

TAPE_REGISTER(MbEllipse3D);
