/*
 * Curves that wind about the Z axis of a placement, with the angle in radians as parameter and a
 * height that grows linearly with it. The base class keeps the placement, the rise per turn, the
 * angle range and a cached length, and turns a radius with its derivatives into points and
 * vectors. The derived classes supply that radius: one as a linear function of the height, the
 * other by solving a plane curve, whose x is height and y is radius, for the current height. Code
 * that changes the placement, step, range or plane curve must drop the cached values, or stale
 * results would be returned.
 */
#include "vw3curve/curve/spiral.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/composite/detail/held_basis.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/detail/placement_checks3d.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;
// 1 / (2 pi), as the rise per unit of angle is computed.
constexpr double kInvTwoPi = 0.15915494309189535;

// The angle a height reaches at a rise of step per turn; tmin itself when the quotient is not
// finite (a step of 0), so that such a range is empty.
double EndAngle(double tmin, double height, double step) {
  double a = height * kTwoPi / step;
  return std::isfinite(a) ? tmin + a : tmin;
}

} // namespace

// ---- MbSpiral -------------------------------------------------------------------------------

MbSpiral::MbSpiral(const MbPlacement3D& pl, double s, double t1, double t2)
    : MbCurve3D(), position(pl), step(s), tmin(t1), tmax(t2), metricLength(-1.0), lengthSag(0.0),
      lengthEpsilon(0.0), lengthNewtonCount(0) {}

MbSpiral::MbSpiral(const MbPlacement3D& pl, double height, double s)
    : MbCurve3D(), position(pl), step(s), tmin(0.0), tmax(0.0), metricLength(-1.0), lengthSag(0.0),
      lengthEpsilon(0.0), lengthNewtonCount(0) {
  // The height is laid out along axisZ, so a longer axis climbs faster: with an axis of length 2,
  // a step of 5 rises 10 per turn, and height 20 takes two turns.
  tmax = EndAngle(0.0, height, pl.axisZ.Length() * s);
}

MbSpiral::MbSpiral(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2, double s,
                   bool left)
    : MbCurve3D(), position(), step(s), tmin(0.0), tmax(0.0), metricLength(-1.0), lengthSag(0.0),
      lengthEpsilon(0.0), lengthNewtonCount(0) {
  // The axis runs from p0 to p1 and the angle is counted from the side of p2; the distance from p0
  // to p1 is the height.
  position.Init(p0, p1 - p0, p2 - p0, left);
  tmax = EndAngle(0.0, p0.DistanceToPoint(p1), s);
}

// The cached length is not copied; the new spiral computes its own on demand.
MbSpiral::MbSpiral(const MbSpiral& other)
    : MbCurve3D(other), position(other.position), step(other.step), tmin(other.tmin), tmax(other.tmax),
      metricLength(-1.0), lengthSag(0.0), lengthEpsilon(0.0), lengthNewtonCount(0) {}

MbSpiral::MbSpiral(TapeInit tag)
    : MbCurve3D(tag), position(), step(1.0), tmin(0.0), tmax(kTwoPi), metricLength(-1.0), lengthSag(0.0),
      lengthEpsilon(0.0), lengthNewtonCount(0) {}

MbSpiral::~MbSpiral() = default;

void MbSpiral::Init(const MbSpiral& other) {
  position = other.position;
  step = other.step;
  tmin = other.tmin;
  tmax = other.tmax;
  EmptyLength();
}

void MbSpiral::Init(const MbPlacement3D& pl) {
  position = pl;
  EmptyLength();
}

// tmin is kept and the new end is counted from it.
void MbSpiral::Init(double height, double s) {
  step = s;
  tmax = EndAngle(tmin, height, s);
  EmptyLength();
}

void MbSpiral::Init(const MbPlacement3D& pl, double height, double s) {
  Init(pl);
  Init(height, s);
}

// Limits t to the range in place, so callers of PointOn and the derivatives without underscore see
// the corrected value. The underscore forms do not limit t.
void MbSpiral::CheckParam(double& t) const {
  if (t < tmin)
    t = tmin;
  else if (t > tmax)
    t = tmax;
}

bool MbSpiral::GetAxis(MbAxis3D& axis) const {
  axis = MbAxis3D(position.origin, position.axisZ);
  return true;
}

// Comparing type codes first keeps spirals of different derived types apart. Derived classes call
// this and then compare their own radius data.
bool MbSpiral::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbSpiral* o = dynamic_cast<const MbSpiral*>(&other);
  return o != nullptr && std::fabs(step - o->step) < Math3D::lengthEpsilon &&
         std::fabs(tmin - o->tmin) < Math3D::angleEpsilon &&
         std::fabs(tmax - o->tmax) < Math3D::angleEpsilon && detail::SamePlacement(position, o->position);
}

bool MbSpiral::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  const MbSpiral* o = dynamic_cast<const MbSpiral*>(&other);
  if (o == nullptr) return false;
  Init(*o);
  return true;
}

// A motion keeps the length only up to round-off: it is taken again, as from a new spiral.
void MbSpiral::Transform(const MbMatrix3D& m) {
  position.Transform(m);
  EmptyLength();
}

void MbSpiral::Move(const MbVector3D& v) {
  position.Move(v);
  EmptyLength();
}

void MbSpiral::Rotate(const MbAxis3D& axis, double angle) {
  position.Rotate(axis, angle);
  EmptyLength();
}

double MbSpiral::GetTMax() const { return tmax; }

double MbSpiral::GetTMin() const { return tmin; }

bool MbSpiral::IsClosed() const { return false; }

void MbSpiral::PointOn(double& t, MbCartPoint3D& p) const {
  CheckParam(t);
  _PointOn(t, p);
}

void MbSpiral::FirstDer(double& t, MbVector3D& d) const {
  CheckParam(t);
  _FirstDer(t, d);
}

void MbSpiral::SecondDer(double& t, MbVector3D& d) const {
  CheckParam(t);
  _SecondDer(t, d);
}

void MbSpiral::ThirdDer(double& t, MbVector3D& d) const {
  CheckParam(t);
  _ThirdDer(t, d);
}

// The caller's flag is ignored and true is passed on: a helix has no exact rational form, so only
// an approximation can be built.
bool MbSpiral::Nurbs(MbNurbs3D& nurbs, bool) const { return MbCurve3D::Nurbs(nurbs, true); }

bool MbSpiral::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool) const {
  return MbCurve3D::Nurbs(nurbs, t1, t2, sense, true);
}

// The formula of a circular helix at the local radius: R = 3 and a rise of 4 per radian give 3 /
// (16 + 9) = 0.12.
double MbSpiral::Curvature(double t) const {
  double R = GetSpiralRadius(t), h = Rise();
  return R / (h * h + R * R);
}

// An arc of radius R and angle s departs from its chord by R (1 - cos(s / 2)), and the step solves
// this for s. For R = 100 and sag 0.5 it is 2 acos(0.995), about 0.2 radians, before the limits
// are applied.
double MbSpiral::Step(double t, double sag) const {
  double R = GetSpiralRadius(t);
  // The first branch covers a radius of zero, where the quotient has no value, and a sag above 2R,
  // where acos has none. At 10 sag = R the formula gives 2 acos(0.9), about 0.902, so the branches
  // meet.
  double s = 10.0 * sag >= R ? 0.9020536235925 : 2.0 * std::acos(1.0 - sag / R);
  if (s < Math3D::higRenderAng) s = Math3D::higRenderAng;
  if (s > Math3D::lowRenderAng) s = Math3D::lowRenderAng;
  return s;
}

// The parameter is already an angle about the axis, so the angle asked for serves as the step.
double MbSpiral::DeviationStep(double, double angle) const { return angle; }

bool MbSpiral::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = false;
  info.period = 0.0;
  return true;
}

double MbSpiral::GetMetricLength() const {
  // The parameter region of every projection is a share of the length: integrating it each time
  // cost the projections most of their time.
  if (!(metricLength >= 0.0) || lengthSag != Math3D::deviateSag || lengthEpsilon != Math3D::paramEpsilon ||
      lengthNewtonCount != Math3D::newtonCount) {
    metricLength = CalculateMetricLength();
    lengthSag = Math3D::deviateSag;
    lengthEpsilon = Math3D::paramEpsilon;
    lengthNewtonCount = Math3D::newtonCount;
  }
  return metricLength;
}

double MbSpiral::GetLengthEvaluation() const { return GetMetricLength(); }

// Ranges under half a turn get 32 per pi and wider ones 6 per pi: a quarter turn gives 16, a full
// turn 12.
int MbSpiral::GetCount() const {
  double d = tmax - tmin;
  double m = d < kPi ? 32.0 : 6.0;
  // The small addition keeps a range that falls just short through rounding from losing one: a
  // full turn must give 12, not 11.
  double n = std::trunc((d + Math3D::paramEpsilon) * m / kPi);
  // A range that is not finite, or too wide for an int, must not reach the conversion.
  if (!(n >= 2.0)) return 2;
  if (n >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(n);
}

void MbSpiral::Read(reader& in, MbSpiral* obj) {
  MbCurve3D::Read(in, obj);
  // The object may have been measured before its data is replaced.
  obj->EmptyLength();
  in >> obj->position >> obj->step >> obj->tmin >> obj->tmax;
  // The parameter is an angle: one so large that the doubles next to it lie a turn apart names no
  // place on a turn, and a range of such limits is damage, as one that is not finite is.
  auto resolved = [](double t) { return std::isfinite(t) && std::fabs(t) * DBL_EPSILON <= kTwoPi; };
  if (!detail::IsFinite(obj->position) || !detail::WithinStoredMagnitude(obj->step) || !resolved(obj->tmin) ||
      !resolved(obj->tmax) || !(obj->tmin <= obj->tmax)) {
    // One bad value resets all four, so that the limits, step and placement left behind belong
    // together. Equal limits are accepted.
    obj->position = MbPlacement3D();
    obj->step = 1.0;
    obj->tmin = 0.0;
    obj->tmax = kTwoPi;
    in.SetError(tapeBadObject);
  }
}

void MbSpiral::Write(writer& out, const MbSpiral* obj) {
  MbCurve3D::Write(out, obj);
  out << obj->position << obj->step << obj->tmin << obj->tmax;
}

// Height per radian, where step is height per turn; points, derivatives and the radius functions
// use this same value, so they agree on the height at t.
double MbSpiral::Rise() const { return step * kInvTwoPi; }

// The height is h * t from the origin, not from tmin: a spiral that starts at a nonzero angle
// starts at a nonzero height.
void MbSpiral::SpiralPoint(double t, double R, MbCartPoint3D& p) const {
  double c = std::cos(t), s = std::sin(t), h = Rise();
  p = position.origin + position.axisZ * (h * t) + position.axisX * (R * c) + position.axisY * (R * s);
}

// The product rule applied to R cos t and R sin t, where R1 is the derivative of the radius by the
// angle. The three derivative functions expect R to R3 taken at the same t.
void MbSpiral::SpiralFirstDer(double t, double R, double R1, MbVector3D& d) const {
  double c = std::cos(t), s = std::sin(t);
  d = position.axisZ * Rise() + position.axisX * (R1 * c - R * s) + position.axisY * (R1 * s + R * c);
}

void MbSpiral::SpiralSecondDer(double t, double R, double R1, double R2, MbVector3D& d) const {
  double c = std::cos(t), s = std::sin(t);
  // axisZ drops out from here on, because the height is linear in t.
  d = position.axisX * (R2 * c - 2.0 * R1 * s - R * c) + position.axisY * (R2 * s + 2.0 * R1 * c - R * s);
}

void MbSpiral::SpiralThirdDer(double t, double R, double R1, double R2, double R3, MbVector3D& d) const {
  double c = std::cos(t), s = std::sin(t);
  d = position.axisX * (R3 * c - 3.0 * R2 * s - 3.0 * R1 * c + R * s) +
      position.axisY * (R3 * s + 3.0 * R2 * c - 3.0 * R1 * s - R * c);
}

// Moves the scale out of the axes and into the numbers: axisZ returns to unit length and step
// takes up lz, while lx is handed back for the caller to apply to its radius. With lz = 2 a step
// of 5 becomes 10. The angles stay as they are. False means that an axis collapsed to zero, and
// the caller must not go on to scale its radius data.
bool MbSpiral::ScalePosition(double sx, double sy, double sz, double& lz, double& lx) {
  // Done first, so that the early returns leave no old length behind either.
  EmptyLength();
  position.Scale(sx, sy, sz);
  lz = position.axisZ.Length();
  lx = 0.0;
  if (lz == 0.0) return false;
  step *= lz;
  position.axisZ /= lz;
  lx = position.axisX.Length();
  if (lx == 0.0) return false;
  position.axisX /= lx;
  position.axisY /= lx;
  return true;
}

// Reverses the direction while keeping tmin and tmax: the new t names the point that was at s - t,
// with s = tmin + tmax. For that the origin moves to the height of angle s, axisZ is flipped and
// axisX is turned to angle s. Over [0, 4 pi] the new start is the old point at 4 pi. The radius is
// left to the derived class, which must replace R(t) by R(s - t).
void MbSpiral::InversePosition() {
  EmptyLength();
  const double s = tmin + tmax;
  // The lengths are taken before Init rebuilds the axes and are multiplied back in afterwards;
  // axisY takes the length of axisX.
  const double lz = position.axisZ.Length(), lx = position.axisX.Length();
  MbCartPoint3D o = position.origin + position.axisZ * (Rise() * s);
  MbVector3D x = position.axisX * std::cos(s) + position.axisY * std::sin(s);
  position.Init(o, -position.axisZ, x, position.left);
  position.axisZ *= lz;
  position.axisX *= lx;
  position.axisY *= lx;
}

void MbSpiral::EmptyLength() const { metricLength = -1.0; }

// ---- MbConeSpiral ---------------------------------------------------------------------------

MbConeSpiral::MbConeSpiral(const MbPlacement3D& pl, double r1, double r2, double height, double s)
    : MbSpiral(pl, height, s), radius(r1), tanAngle(height != 0.0 ? (r2 - r1) / height : 0.0) {}

MbConeSpiral::MbConeSpiral(double r, double angle, double height, double s, const MbPlacement3D& pl)
    : MbSpiral(pl, height, s), radius(r), tanAngle(std::tan(angle)) {}

MbConeSpiral::MbConeSpiral(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2,
                           double s, bool left)
    : MbSpiral(p0, p1, p2, s, left), radius(0.0), tanAngle(0.0) {
  // Only the part of p2 - p0 along axisX counts, so the height of p2 over p0 does not enlarge the
  // radius. The slope stays 0, which makes a cylinder. The base constructor must have built the
  // placement by now.
  radius = std::fabs((p2 - p0) * position.axisX);
}

MbConeSpiral::MbConeSpiral(const MbConeSpiral& other)
    : MbSpiral(other), radius(other.radius), tanAngle(other.tanAngle) {}

MbConeSpiral::MbConeSpiral(TapeInit tag) : MbSpiral(tag), radius(1.0), tanAngle(0.0) {}

MbConeSpiral::~MbConeSpiral() = default;

void MbConeSpiral::Init(const MbConeSpiral& other) {
  MbSpiral::Init(other);
  radius = other.radius;
  tanAngle = other.tanAngle;
}

void MbConeSpiral::Init(const MbPlacement3D& pl) { MbSpiral::Init(pl); }

void MbConeSpiral::Init(double r1, double r2, double height, double s) {
  MbSpiral::Init(height, s);
  radius = r1;
  tanAngle = height != 0.0 ? (r2 - r1) / height : 0.0;
}

void MbConeSpiral::Init(const MbPlacement3D& pl, double r1, double r2, double height, double s) {
  Init(pl);
  Init(r1, r2, height, s);
}

int MbConeSpiral::IsA() const { return gt_ConeSpiral; }

MbConeSpiral* MbConeSpiral::Duplicate() const { return new MbConeSpiral(*this); }

bool MbConeSpiral::IsSame(const GeometricItem& other) const {
  if (!MbSpiral::IsSame(other)) return false;
  const MbConeSpiral* o = dynamic_cast<const MbConeSpiral*>(&other);
  return o != nullptr && std::fabs(radius - o->radius) < Math3D::lengthEpsilon &&
         std::fabs(tanAngle - o->tanAngle) < Math3D::angleEpsilon;
}

bool MbConeSpiral::SetEqual(const GeometricItem& other) {
  const MbConeSpiral* o = other.IsA() == gt_ConeSpiral ? dynamic_cast<const MbConeSpiral*>(&other) : nullptr;
  if (o == nullptr) return false;
  Init(*o);
  return true;
}

// Height grows by lz and radius by lx, so their ratio changes by lx / lz. With lz = 2 and lx = 3,
// radius 2 and slope 0.2 become 6 and 0.3; the point at height 10 with radius 4 moves to height 20
// with radius 6 + 6 = 12. The result is false in either case, since the angles are unchanged, and
// factor is not written.
bool MbConeSpiral::Scale(double sx, double sy, double sz, double&) {
  double lz = 0.0, lx = 0.0;
  if (!ScalePosition(sx, sy, sz, lz, lx)) return false;
  radius *= lx;
  tanAngle *= lx / lz;
  return false;
}

void MbConeSpiral::_PointOn(double t, MbCartPoint3D& p) const { SpiralPoint(t, GetSpiralRadius(t), p); }

void MbConeSpiral::_FirstDer(double t, MbVector3D& d) const {
  // The radius is linear in t, so its first derivative is this constant and the higher ones passed
  // below are zero.
  SpiralFirstDer(t, GetSpiralRadius(t), tanAngle * Rise(), d);
}

void MbConeSpiral::_SecondDer(double t, MbVector3D& d) const {
  SpiralSecondDer(t, GetSpiralRadius(t), tanAngle * Rise(), 0.0, d);
}

void MbConeSpiral::_ThirdDer(double t, MbVector3D& d) const {
  SpiralThirdDer(t, GetSpiralRadius(t), tanAngle * Rise(), 0.0, 0.0, d);
}

void MbConeSpiral::Inverse() {
  // Must be read before radius and tanAngle change. The reversed radius is R(s - t), which is R(s)
  // at t = 0 and has the opposite slope: a cone going from 2 to 4 over [0, 4 pi] becomes 4 with
  // the slope negated.
  const double rs = GetSpiralRadius(tmin + tmax);
  InversePosition();
  radius = rs;
  tanAngle = -tanAngle;
}

// Returns a new curve that keeps the original angles, so t on the piece names the same point as
// here unless sense is negative. The limits may come in either order and are not held to the range
// of this spiral.
MbCurve3D* MbConeSpiral::Trimmed(double t1, double t2, int sense) const {
  MbConeSpiral* c = new MbConeSpiral(*this);
  c->tmin = std::fmin(t1, t2);
  c->tmax = std::fmax(t1, t2);
  c->EmptyLength();
  // Reversal turns about tmin + tmax, so the new limits must be in place before it.
  if (sense < 0) c->Inverse();
  return c;
}

double MbConeSpiral::GetSpiralRadius(double t) const { return tanAngle * Rise() * t + radius; }

void MbConeSpiral::Read(reader& in, MbConeSpiral* obj) {
  MbSpiral::Read(in, obj);
  in >> obj->radius >> obj->tanAngle;
  // Only the cone data is reset here; a placement and range that were read well are kept.
  if (!detail::WithinStoredMagnitude(obj->radius) || !detail::WithinStoredMagnitude(obj->tanAngle)) {
    obj->radius = 1.0;
    obj->tanAngle = 0.0;
    in.SetError(tapeBadObject);
  }
}

void MbConeSpiral::Write(writer& out, const MbConeSpiral* obj) {
  MbSpiral::Write(out, obj);
  out << obj->radius << obj->tanAngle;
}

// ---- MbCurveSpiral --------------------------------------------------------------------------

MbCurveSpiral::MbCurveSpiral(const MbPlacement3D& pl, double r, double s, double t1, double t2)
    : MbSpiral(pl, s, t1, t2), curve(nullptr), uMin(0.0), uMax(0.0), sameSense(true), lastT(1e300),
      lastU(1e300), lastPoint(), lastDer() {
  // A segment at constant y = r makes a cylinder. It is built in the body because Rise() needs the
  // step set by the base constructor.
  curve =
      detail::HoldBasis(*new MbLineSegment(MbCartPoint(0.0, r), MbCartPoint((t2 - t1) * Rise(), r)), true);
  Init(false);
}

MbCurveSpiral::MbCurveSpiral(const MbPlacement3D& pl, MbCurve2D& c, double s, bool same)
    : MbSpiral(pl, s, 0.0, 1.0), curve(detail::HoldBasis(c, same)), uMin(0.0), uMax(0.0), sameSense(true),
      lastT(1e300), lastU(1e300), lastPoint(), lastDer() {
  // The range 0 to 1 given to the base is a placeholder, replaced here by the angles of the
  // curve's ends.
  Init(true);
}

// The curve is duplicated because Scale and Inverse change it in place. The solve cache starts
// empty: a lastT of 1e300 is near no usable angle.
MbCurveSpiral::MbCurveSpiral(const MbCurveSpiral& other)
    : MbSpiral(other), curve(detail::HoldBasis(*other.curve, false)), uMin(other.uMin), uMax(other.uMax),
      sameSense(other.sameSense), lastT(1e300), lastU(1e300), lastPoint(), lastDer() {}

MbCurveSpiral::MbCurveSpiral(TapeInit tag)
    : MbSpiral(tag), curve(detail::HoldBasis(*detail::NewStandInBasis(), true)), uMin(0.0), uMax(0.0),
      sameSense(true), lastT(1e300), lastU(1e300), lastPoint(), lastDer() {}

MbCurveSpiral::~MbCurveSpiral() { curve->Release(); }

void MbCurveSpiral::Init(const MbCurveSpiral& o) {
  // The duplicate is taken before the old curve goes, which may be o's own.
  MbCurve2D* c = detail::HoldBasis(*o.curve, false);
  MbSpiral::Init(o);
  uMin = o.uMin;
  uMax = o.uMax;
  sameSense = o.sameSense;
  curve->Release();
  curve = c;
  EmptyCache();
}

void MbCurveSpiral::Init(const MbPlacement3D& pl) { MbSpiral::Init(pl); }

// Relates the curve's parameter range to the angle range. The end heights are turned into angles,
// the direction is noted, and the curve parameters at tmin and tmax are solved for. For a step of
// 5 and a curve whose x runs from 10 to 0, the angles are 4 pi and 0, so sameSense is false and a
// reset range is [0, 4 pi]. Without resetRange the given limits stay, apart from the small
// corrections below.
void MbCurveSpiral::Init(bool resetRange) {
  uMin = curve->GetTMin();
  uMax = curve->GetTMax();
  MbCartPoint p0, p1;
  curve->_PointOn(uMin, p0);
  curve->_PointOn(uMax, p1);
  const double a0 = p0.x * kTwoPi / step, a1 = p1.x * kTwoPi / step;
  const bool finiteAngles = std::isfinite(a0) && std::isfinite(a1);
  sameSense = !(a0 >= a1);
  if (resetRange) {
    if (!finiteAngles) {
      tmin = tmax = 0.0;
    } else {
      tmin = sameSense ? a0 : a1;
      tmax = sameSense ? a1 : a0;
    }
  }
  if (std::fabs(tmin) < Math3D::paramEpsilon) tmin = 0.0;
  // A range too short to use is widened to half a turn.
  if (finiteAngles && tmax - tmin < Math3D::paramEpsilon) tmax = tmin + kPi;
  // Clears any solve made with the earlier curve or range, which the calls below could otherwise
  // return.
  EmptyCache();
  double r = 0.0;
  if (sameSense) {
    uMin = GetRadiusValue(tmin, r);
    uMax = GetRadiusValue(tmax, r);
  } else {
    // When the curve runs down in height, its lower parameter belongs to the upper angle, so the
    // limits are swapped.
    uMin = GetRadiusValue(tmax, r);
    uMax = GetRadiusValue(tmin, r);
  }
  // The refined ends change the start values of later solves, so nothing found with the former
  // ones is kept.
  EmptyCache();
}

// Finds the curve parameter u where the curve's x equals the height Rise() * t, by Newton steps
// from a linear guess between uMin and uMax, and gives the curve's y there as radius. It leaves
// lastT, lastU, lastPoint and lastDer all describing that solution; the derivative functions read
// them, so they must follow a call with the same t.
double MbCurveSpiral::GetRadiusValue(double t, double& r) const {
  if (std::fabs(t - lastT) <= Math3D::paramEpsilon) {
    r = lastPoint.y;
    return lastU;
  }
  const double d = tmax - tmin;
  // An empty range has one end: the start value is that end's.
  const double f = d != 0.0 ? (t - tmin) / d : 0.0;
  double u = sameSense ? uMin + f * (uMax - uMin) : uMax - f * (uMax - uMin);
  // Keeps the start value, to fall back on if the iteration fails.
  lastU = u;
  const double z = Rise() * t;
  bool converged = false, flat = false;
  double e = 0.0, evaluated = u;
  int i = 0;
  for (; i < Math3D::newtonCount; ++i) {
    curve->_PointOn(u, lastPoint);
    curve->_FirstDer(u, lastDer);
    evaluated = u;
    e = z - lastPoint.x;
    if (std::fabs(e) < Math3D::paramEpsilon) {
      converged = true;
      break;
    }
    // Where the height hardly changes with u, a Newton step would divide by nearly zero and be
    // thrown far off.
    if (std::fabs(lastDer.x) < Math3D::paramEpsilon) {
      flat = true;
      break;
    }
    u += e / lastDer.x;
  }
  // When the iterations run out, a last correction of at most 0.005 in u is still accepted: with
  // x' = 2 a height error of 0.008 means 0.004 and passes.
  if (!converged && !flat && i > 0) converged = std::fabs(e) <= 0.005 * std::fabs(lastDer.x);
  if (converged) {
    // u has already moved on by one step, while lastPoint and lastDer belong to evaluated, so that
    // is the value stored.
    lastU = evaluated;
  } else {
    // The point and derivative are taken again at the start value, so that the cache does not mix
    // two parameters.
    curve->_PointOn(lastU, lastPoint);
    curve->_FirstDer(lastU, lastDer);
  }
  lastT = t;
  r = lastPoint.y;
  return lastU;
}

// The chain rule dR/dt = (dy/du) / (dx/du) * Rise(): y' = 1, x' = 2 and a rise of 4 give 2. A zero
// x' gives 0.
void MbCurveSpiral::GetRadiusDerivative(double& der1) const {
  der1 = lastDer.x != 0.0 ? Rise() * lastDer.y / lastDer.x : 0.0;
}

// Differentiates y(u(t)), where u is defined by x(u) = Rise() * t. Here a is du/dt and q is dy/dx;
// the terms in S.x and T.x come from u not being linear in t, and vanish when x is linear in u,
// leaving y'' a^2 and y''' a^3.
void MbCurveSpiral::GetRadiusDerivatives(double& der1, double& der2, double& der3) const {
  const MbVector D = lastDer;
  if (D.x == 0.0) {
    der1 = der2 = der3 = 0.0;
    return;
  }
  MbVector S, T;
  curve->_SecondDer(lastU, S);
  curve->_ThirdDer(lastU, T);
  const double q = D.y / D.x, a = Rise() / D.x;
  der1 = a * D.y;
  der2 = (S.y - S.x * q) * a * a;
  der3 = (T.y - T.x * q) * a * a * a - 3.0 * der2 * (S.x / D.x) * a;
}

int MbCurveSpiral::IsA() const { return gt_CurveSpiral; }

MbCurveSpiral* MbCurveSpiral::Duplicate() const { return new MbCurveSpiral(*this); }

bool MbCurveSpiral::IsSame(const GeometricItem& other) const {
  if (!MbSpiral::IsSame(other)) return false;
  const MbCurveSpiral* o = dynamic_cast<const MbCurveSpiral*>(&other);
  return o != nullptr && curve->IsSame(*o->curve);
}

bool MbCurveSpiral::SetEqual(const GeometricItem& other) {
  const MbCurveSpiral* o =
      other.IsA() == gt_CurveSpiral ? dynamic_cast<const MbCurveSpiral*>(&other) : nullptr;
  if (o == nullptr) return false;
  Init(*o);
  return true;
}

bool MbCurveSpiral::Scale(double sx, double sy, double sz, double& factor) {
  double lz = 0.0, lx = 0.0;
  if (!ScalePosition(sx, sy, sz, lz, lx)) return false;
  // The curve's x is height and its y radius, hence lz and lx in that order. The step has already
  // been multiplied by lz, so heights from Rise() still meet the scaled curve.
  bool scaled = curve->Scale(lz, lx, factor);
  EmptyCache();
  return scaled;
}

void MbCurveSpiral::_PointOn(double t, MbCartPoint3D& p) const {
  double R = 0.0;
  GetRadiusValue(t, R);
  SpiralPoint(t, R, p);
}

void MbCurveSpiral::_FirstDer(double t, MbVector3D& d) const {
  double R = 0.0, R1 = 0.0, R2 = 0.0, R3 = 0.0;
  Radius(t, 1, R, R1, R2, R3);
  SpiralFirstDer(t, R, R1, d);
}

void MbCurveSpiral::_SecondDer(double t, MbVector3D& d) const {
  double R = 0.0, R1 = 0.0, R2 = 0.0, R3 = 0.0;
  Radius(t, 2, R, R1, R2, R3);
  SpiralSecondDer(t, R, R1, R2, d);
}

void MbCurveSpiral::_ThirdDer(double t, MbVector3D& d) const {
  double R = 0.0, R1 = 0.0, R2 = 0.0, R3 = 0.0;
  Radius(t, 3, R, R1, R2, R3);
  SpiralThirdDer(t, R, R1, R2, R3, d);
}

// The reversed height is Rise() * (tmin + tmax) - x, a mirror image about the middle height: over
// heights 0 to 10 the radius at 2 moves to 8. The curve then climbs the other way, so sameSense
// flips while uMin and uMax stay. The curve is changed in place, which its other holders will see.
void MbCurveSpiral::Inverse() {
  const double zmid = Rise() * (tmin + tmax) * 0.5;
  InversePosition();
  MbMatrix mirror;
  mirror.Symmetry(MbCartPoint(zmid, 0.0), MbVector(0.0, 1.0));
  curve->Transform(mirror);
  sameSense = !sameSense;
  EmptyCache();
}

MbCurve3D* MbCurveSpiral::Trimmed(double t1, double t2, int sense) const {
  MbCurveSpiral* c = new MbCurveSpiral(*this);
  c->tmin = std::fmin(t1, t2);
  c->tmax = std::fmax(t1, t2);
  c->EmptyCache();
  // The copy owns a duplicate of the curve, so mirroring it leaves this spiral untouched.
  if (sense < 0) c->Inverse();
  return c;
}

double MbCurveSpiral::GetMetricLength() const {
  // Another holder can change a shared curve without this spiral being told, so the stored length
  // is used only while the curve has a single holder.
  return curve->GetUseCount() > 1 ? CalculateMetricLength() : MbSpiral::GetMetricLength();
}

double MbCurveSpiral::GetSpiralRadius(double t) const {
  double r = 0.0;
  GetRadiusValue(t, r);
  return r;
}

void MbCurveSpiral::Read(reader& in, MbCurveSpiral* obj) {
  MbSpiral::Read(in, obj);
  detail::ReadBasis(in, obj->curve, [](MbCurve2D&) { return true; });
  // The direction and curve limits are not in the record; they are worked out again here, with the
  // angles that were read kept.
  obj->Init(false);
}

void MbCurveSpiral::Write(writer& out, const MbCurveSpiral* obj) {
  MbSpiral::Write(out, obj);
  detail::WriteBasis(out, obj->curve);
}

// The length depends on the radius curve as well, so it is dropped together with the solve.
void MbCurveSpiral::EmptyCache() const {
  lastT = 1e300;
  lastU = 1e300;
  EmptyLength();
}

void MbCurveSpiral::Radius(double t, int order, double& R, double& R1, double& R2, double& R3) const {
  // Must come first: both derivative functions work from the cached solution this call leaves. For
  // order 1 the curve's second and third derivatives are not evaluated, and R2 and R3 keep the
  // caller's values.
  GetRadiusValue(t, R);
  if (order <= 1)
    GetRadiusDerivative(R1);
  else
    GetRadiusDerivatives(R1, R2, R3);
}

TAPE_REGISTER(MbConeSpiral);
TAPE_REGISTER(MbCurveSpiral);
