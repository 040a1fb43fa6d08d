#include "vw3curve/curve/arc3d.h"

#include "core/numeric/thresholds.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/detail/conic3d_common.h"
#include "vw3curve/curve/ellipse3d.h"

using detail::ConicShape;

namespace {

using detail::kPi;
// Half angles within this of 0 or pi make no arc between two points.
constexpr double kHalfAngleEps = detail::kFixedAngleEpsilon;
// The parallel test of directions uses the fixed angular region, not a settable angle.
constexpr double kParallelSine = detail::kFixedAngleRegion;

// The angle brought into [0, 2pi] by whole turns (a whole turn stays a whole turn).
double WithinTurn(double a) {
  if (a < 0.0) return a + Math::PI2 * std::ceil(-a / Math::PI2);
  if (a > Math::PI2) return a - Math::PI2 * std::ceil((a - Math::PI2) / Math::PI2);
  return a;
}

} // namespace

MbArc3D::MbArc3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3, int mode)
    : MbCurve3D(), position(p1, p2, p3, false), radius(0.0), angle(0.0), shapeMark('?'), lastT(0.0),
      lastCos(1.0), lastSin(0.0) {
  if (mode == 1)
    Init(p1, p2, p3);
  else
    Set(p1, p2, p3);
}

MbArc3D::MbArc3D(const MbPlacement3D& place, double r, double a)
    : MbCurve3D(), position(place), radius(r), angle(a), shapeMark('?'), lastT(0.0), lastCos(1.0),
      lastSin(0.0) {}

MbArc3D::MbArc3D(const MbArc& arc, const MbPlacement3D& place)
    : MbCurve3D(), position(place), radius(arc.GetCircle().GetRadius()), angle(arc.GetTMax() - arc.GetTMin()),
      shapeMark('?'), lastT(0.0), lastCos(1.0), lastSin(0.0) {
  const MbCircle& circle = arc.GetCircle();
  const MbCartPoint& c = circle.GetCentre();
  double t0 = arc.GetTMin();
  MbCartPoint start;
  arc.PointOn(t0, start);
  MbCartPoint3D centre;
  place.PointOn(c, centre);
  MbVector3D xDir;
  place.VectorOn(MbVector(c, start), xDir);
  // The arc turns counter-clockwise in the plane when it runs along a right circle or against a
  // mirrored one.
  bool counter = (arc.GetTrim2() > arc.GetTrim1()) != circle.IsLeft();
  MbVector3D axis = counter ? (place.axisX | place.axisY) : (place.axisY | place.axisX);
  position.Init(centre, axis, xDir, false);
}

MbArc3D::MbArc3D(const MbCartPoint3D& c, const MbVector3D& axis, const MbVector3D& xDir, double r, double a)
    : MbCurve3D(), position(c, axis, xDir, false), radius(std::fabs(r)), angle(std::fabs(a)), shapeMark('?'),
      lastT(0.0), lastCos(1.0), lastSin(0.0) {}

MbArc3D::MbArc3D(const MbCircle3D& circle, double t1, double t2, int sense)
    : MbCurve3D(), position(), radius(circle.radius), angle(0.0), shapeMark('?'), lastT(0.0), lastCos(1.0),
      lastSin(0.0) {
  Init(circle, t1, t2, sense);
}

MbArc3D::MbArc3D(TapeInit tag)
    : MbCurve3D(tag), position(), radius(0.0), angle(0.0), shapeMark('?'), lastT(0.0), lastCos(1.0),
      lastSin(0.0) {}

MbArc3D::~MbArc3D() {}

void MbArc3D::Init(const MbArc3D& other) { *this = other; }

void MbArc3D::Init(const MbPlacement3D& place, double r, double a) {
  shapeMark = '?';
  position = place;
  radius = r;
  angle = a;
}

void MbArc3D::Init(const MbCircle3D& circle, double t1, double t2, int sense) {
  shapeMark = '?';
  // On the normalised system the arc's radius and unit axes describe the circle exactly.
  circle.CheckType();
  const MbPlacement3D& cp = circle.position;
  MbVector3D axis = cp.axisX | cp.axisY;
  radius = circle.radius;
  double s1 = t1;
  MbCartPoint3D start;
  circle.PointOn(s1, start);
  // The start point lies at t = 0: opposite the end of the x axis for a negative radius.
  MbVector3D xDir = start - cp.origin;
  if (radius < 0.0) xDir = -xDir;
  double a = t2 - s1;
  if (sense == 0) {
    axis = -axis;
    a = s1 - t2;
  }
  angle = WithinTurn(a);
  position.Init(cp.origin, axis, xDir, false);
}

void MbArc3D::Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3) {
  shapeMark = '?';
  MbCircle3D circle(p1, p2, p3, 1);
  position = circle.position;
  radius = circle.radius;
  MbCartPoint3D q(p3);
  position.PointInto(q);
  double a = std::atan2(q.y, q.x);
  angle = a < 0.0 ? a + Math::PI2 : a;
}

void MbArc3D::Init(double halfAngle, const MbCartPoint3D& p1, const MbCartPoint3D& p2, MbVector3D& normal) {
  shapeMark = '?';
  MbVector3D d = p1 - p2;
  d.Normalize();
  double given = normal.Length();
  normal -= d * (normal * d);
  double rest = normal.Length();
  normal.Normalize();
  // What is left of a normal along the chord is rounding noise, which gives no plane.
  if (!(rest > kParallelSine * given)) return;
  double h = halfAngle;
  if (std::fabs(h) <= kHalfAngleEps || std::fabs(std::fabs(h) - kPi) <= kHalfAngleEps) return;
  if (h < 0.0) {
    normal = -normal;
    h = -h;
  }
  MbCartPoint3D m = (p1 + p2) * 0.5;
  double l = p1.DistanceToPoint(m);
  double r = l / std::sin(h);
  double c = std::sqrt(std::max(r * r - l * l, 0.0));
  MbVector3D w = normal | d;
  w.Normalize();
  // Beyond a half turn the centre lies on the far side of the chord.
  MbCartPoint3D centre = m;
  if (h > 1.570796358210823)
    centre = m + w * c;
  else if (h < 1.57079629537897)
    centre = m - w * c;
  angle = 2.0 * h;
  radius = r;
  position.Init(centre, normal, p1 - centre, false);
}

void MbArc3D::Set(const MbCartPoint3D& c, const MbCartPoint3D& p1, const MbCartPoint3D& p2) {
  shapeMark = '?';
  position.Init(c, p1, p2, false);
  radius = c.DistanceToPoint(p1);
  MbVector3D e1 = p1 - c, e2 = p2 - c;
  e1.Normalize();
  e2.Normalize();
  angle = std::acos(std::min(std::max(e1 * e2, -1.0), 1.0));
}

void MbArc3D::SetLimitPoint(int n, const MbCartPoint3D& p) {
  MbCartPoint3D start = p, end = p;
  if (n > 1)
    GetLimitPoint(1, start);
  else
    GetLimitPoint(2, end);
  // A copy of the axis the arc turns about: Init rewrites the vector it is given, and the axis of
  // a mirrored system points the other way.
  MbVector3D normal = position.axisX | position.axisY;
  Init(0.5 * angle, start, end, normal);
}

char MbArc3D::CheckType() const {
  if (shapeMark == '?') shapeMark = detail::CircleCheckType(position, radius);
  return shapeMark;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbArc3D::IsA() const { return gt_Arc3D; }

MbArc3D* MbArc3D::Duplicate() const { return new MbArc3D(*this); }

bool MbArc3D::IsSame(const GeometricItem& other) const {
  const MbArc3D* o = dynamic_cast<const MbArc3D*>(&other);
  if (o == nullptr || o->IsA() != IsA()) return false;
  return std::fabs(radius - o->radius) < Math3D::lengthEpsilon &&
         std::fabs(angle - o->angle) < Math3D::angleEpsilon && detail::SameSystem(position, o->position);
}

bool MbArc3D::SetEqual(const GeometricItem& other) {
  const MbArc3D* o = dynamic_cast<const MbArc3D*>(&other);
  if (o == nullptr || o->IsA() != IsA()) return false;
  Init(*o);
  return true;
}

void MbArc3D::Transform(const MbMatrix3D& m) {
  shapeMark = '?';
  position.Transform(m);
}

void MbArc3D::Move(const MbVector3D& v) { position.Move(v); }

void MbArc3D::Rotate(const MbAxis3D& axis, double a) {
  shapeMark = '?';
  position.Rotate(axis, a);
}

double MbArc3D::DistanceToPoint(const MbCartPoint3D& p) const {
  MbCartPoint3D q;
  GetLimitPoint(1, q);
  double best = std::min(Math3D::determinantMax, q.DistanceToPoint(p));
  GetLimitPoint(2, q);
  best = std::min(best, q.DistanceToPoint(p));
  double t = 0.0;
  if (NearPointProjection(p, t, true) && t >= 0.0 && t <= angle) {
    _PointOn(t, q);
    best = std::min(best, q.DistanceToPoint(p));
  }
  return best;
}

// ---- MbCurve3D --------------------------------------------------------------------------------

bool MbArc3D::Scale(double sx, double sy, double sz, double&) {
  shapeMark = '?';
  detail::CircleScale(position, radius, sx, sy, sz);
  return false;
}

double MbArc3D::GetTMax() const { return angle; }

double MbArc3D::GetTMin() const { return 0.0; }

bool MbArc3D::IsClosed() const { return false; }

namespace {
// The arc's clamp: below 0 (or not a number) to 0, beyond the angle to the angle.
void ClampToArc(double& t, double angle) {
  if (!(t >= 0.0))
    t = 0.0;
  else if (t > angle)
    t = angle;
}
} // namespace

void MbArc3D::PointOn(double& t, MbCartPoint3D& p) const {
  ClampToArc(t, angle);
  _PointOn(t, p);
}

void MbArc3D::FirstDer(double& t, MbVector3D& d) const {
  ClampToArc(t, angle);
  _FirstDer(t, d);
}

void MbArc3D::SecondDer(double& t, MbVector3D& d) const {
  ClampToArc(t, angle);
  _SecondDer(t, d);
}

void MbArc3D::ThirdDer(double& t, MbVector3D& d) const {
  ClampToArc(t, angle);
  _ThirdDer(t, d);
}

void MbArc3D::Normal(double& t, MbVector3D& n) const {
  if (CheckType() != 'N') {
    MbCurve3D::Normal(t, n);
    return;
  }
  ClampToArc(t, angle);
  _Normal(t, n);
}

void MbArc3D::_PointOn(double t, MbCartPoint3D& p) const {
  CalCosSin(t);
  detail::ConicPoint(position, radius, radius, lastCos, lastSin, p);
}

void MbArc3D::_FirstDer(double t, MbVector3D& d) const {
  CalCosSin(t);
  detail::ConicFirstDer(position, radius, radius, lastCos, lastSin, d);
}

void MbArc3D::_SecondDer(double t, MbVector3D& d) const {
  CalCosSin(t);
  detail::ConicSecondDer(position, radius, radius, lastCos, lastSin, d);
}

void MbArc3D::_ThirdDer(double t, MbVector3D& d) const {
  CalCosSin(t);
  detail::ConicThirdDer(position, radius, radius, lastCos, lastSin, d);
}

void MbArc3D::_Normal(double t, MbVector3D& n) const {
  if (CheckType() != 'N') {
    MbCurve3D::_Normal(t, n);
    return;
  }
  CalCosSin(t);
  detail::CircleNormal(position, radius, lastCos, lastSin, n);
}

void MbArc3D::Inverse() {
  shapeMark = '?';
  position = detail::PieceSystem(position, angle, true);
}

// Both forms go through the circle on the same system (MbCircle3D::Nurbs over [0, angle]), which
// waits for the NURBS curve class.
bool MbArc3D::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  return MbCircle3D(position, radius).Nurbs(nurbs, 0.0, angle, 1, approx);
}

bool MbArc3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const {
  return MbCircle3D(position, radius).Nurbs(nurbs, t1, t2, sense, approx);
}

MbCurve3D* MbArc3D::Trimmed(double t1, double t2, int sense) const {
  bool reversed = sense < 1;
  MbCartPoint range = reversed ? MbCartPoint(t2, t1) : MbCartPoint(t1, t2);
  bool whole = false, seam = false;
  // The piece is taken on the arc's whole circle, so it may reach beyond the arc.
  if (!CheckTrimmedRgn(0.0, Math::PI2, true, range, whole, seam)) {
    // On the closed circle only parameters that are not numbers are refused, and they make no
    // curve (a segment between their points would not be one either).
    return nullptr;
  }
  if (whole && std::fabs(range.x) < Math3D::paramEpsilon) {
    MbCircle3D* circle = new MbCircle3D(position, radius);
    if (reversed) circle->Inverse();
    return circle;
  }
  return detail::NewCirclePiece(position, radius, reversed, whole, seam, range.x, range.y);
}

double MbArc3D::Curvature(double t) const {
  if (CheckType() != 'N') return MbCurve3D::Curvature(t);
  return detail::CircleCurvature(radius);
}

double MbArc3D::Step(double t, double sag) const {
  double a, b;
  ConicShape shape = detail::CircleShape(CheckType(), position, radius, a, b);
  if (shape != ConicShape::round) CalCosSin(t);
  return detail::ConicStep(shape, position, a, b, lastCos, lastSin, sag);
}

double MbArc3D::DeviationStep(double t, double dev) const {
  double a, b;
  ConicShape shape = detail::CircleShape(CheckType(), position, radius, a, b);
  if (shape != ConicShape::round) CalCosSin(t);
  return detail::ConicDeviationStep(shape, position, a, b, lastCos, lastSin, dev);
}

double MbArc3D::CalculateMetricLength() const {
  if (CheckType() == 'N') return std::fabs(radius) * angle;
  return MbCurve3D::CalculateMetricLength();
}

double MbArc3D::GetLengthEvaluation() const {
  char mark = CheckType();
  if (mark == 'N' || mark == 'R') return std::fabs(radius) * angle;
  return MbCurve3D::GetLengthEvaluation();
}

bool MbArc3D::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = false;
  info.period = 0.0;
  return true;
}

bool MbArc3D::IsPlanar() const { return true; }

namespace {

// A foot t in [0, 2pi) of the arc's circle moved onto the arc: beyond the end, without ext, to the
// end nearer p; with ext below the start (t - 2pi) when nearer it.
double FixUpToArc(const MbArc3D& arc, double t, const MbCartPoint3D& p, bool ext) {
  double angle = arc.angle;
  if (t <= angle) return t;
  if (ext) return t - angle > std::fabs(t - Math::PI2) ? t - Math::PI2 : t;
  MbCartPoint3D start, end;
  arc.GetLimitPoint(1, start);
  arc.GetLimitPoint(2, end);
  return p.DistanceToPoint(start) > p.DistanceToPoint(end) ? angle : 0.0;
}

} // namespace

void MbArc3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  if (CheckType() != 'N') {
    MbCurve3D::PointProjection(p, params, ext);
    return;
  }
  const double region = GetTRegion(), eps = Math3D::paramEpsilon;
  double u, v;
  detail::ConicLocal(position, p, radius < 0.0, radius < 0.0, u, v);
  if (detail::OnConicAxis(u, v)) {
    CheckParameter(params, 0.0, region);
    CheckParameter(params, angle, region);
    return;
  }
  double a = detail::ConicAngle(u, v);
  double b = a >= kPi ? a - kPi : a + kPi;
  a = FixUpToArc(*this, a, p, ext);
  b = FixUpToArc(*this, b, p, ext);
  CheckParameter(params, a, region);
  if (std::fabs(a - b) > eps) CheckParameter(params, b, region);
  if (ext) return;
  if (std::fabs(a) > eps && std::fabs(b) > eps) CheckParameter(params, 0.0, region);
  if (std::fabs(a - angle) > eps && std::fabs(b - angle) > eps) CheckParameter(params, angle, region);
}

bool MbArc3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  char mark = CheckType();
  if (mark == 'A') return MbCurve3D::NearPointProjection(p, t, ext);
  bool found = true;
  if (mark == 'N') {
    double u, v;
    detail::ConicLocal(position, p, radius < 0.0, radius < 0.0, u, v);
    t = detail::OnConicAxis(u, v) ? 0.0 : detail::ConicAngle(u, v);
  } else {
    MbEllipse3D ellipse(position, radius, radius);
    found = ellipse.NearPointProjection(p, t, ext);
  }
  t = FixUpToArc(*this, detail::ConicReduce(t), p, ext);
  return found;
}

double MbArc3D::GetRadius() const { return radius; }

MbCurve2D* MbArc3D::GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const {
  const double eps = Math3D::paramEpsilon;
  double t1 = 0.0, t2 = angle;
  if (range != nullptr) {
    if (range->x > range->y) return nullptr;
    if (range->x > eps) t1 = range->x;
    if (angle - eps > range->y) t2 = range->y;
  }
  // A piece of no length (or one beyond the end of the arc) has no arc: the 2D arc and the
  // ellipse's check would both take equal ends for a whole turn.
  if (!(t2 - t1 >= eps)) return nullptr;
  if (detail::AxesAligned(position, place))
    return detail::NewAlignedCircleMap(position, place, radius, false, t1, t2);
  MbEllipse3D ellipse(position, radius, radius);
  MbCartPoint piece(t1, t2);
  return ellipse.GetMap(place, sag, &piece);
}

int MbArc3D::GetCount() const {
  double n = std::floor((angle + Math3D::paramEpsilon) * 32.0 / kPi);
  // Also an angle that is not a number; a huge one is held to a count an int can carry.
  if (!(n > 2.0)) return 2;
  return n < 1.0e9 ? static_cast<int>(n) : 1000000000;
}

void MbArc3D::Read(reader& in, MbArc3D* obj) {
  MbCurve3D::Read(in, obj);
  in >> obj->position >> obj->radius >> obj->angle;
  detail::RepairPlacement(in, obj->position);
  detail::RepairFinite(in, obj->radius, 0.0);
  detail::RepairFinite(in, obj->angle, 0.0);
  // An arc beyond a whole turn retraces its circle, and the walks along it would run on for ever.
  if (std::fabs(obj->angle) > Math::PI2 + Math3D::paramRegion) {
    obj->angle = obj->angle < 0.0 ? -Math::PI2 : Math::PI2;
    in.SetError(tapeBadObject);
  }
  obj->shapeMark = '?';
  obj->lastT = 0.0;
  obj->lastCos = 1.0;
  obj->lastSin = 0.0;
}

void MbArc3D::Write(writer& out, const MbArc3D* obj) {
  MbCurve3D::Write(out, obj);
  out << obj->position << obj->radius << obj->angle;
}

TAPE_REGISTER(MbArc3D);
