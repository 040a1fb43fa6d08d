// The sphere: construction, evaluation with its two cos/sin caches and the pole rule, normals,
// the shape letter, counts and steps, limits, transformations, the closed-form projections,
// iso-curves, box, tessellation, similarity and the record.
#include "vw3surf/elementary/sphere.h"

#include <algorithm>
#include <cmath>

#include "core/containers/array2.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/placement_checks3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/detail/revolution.h"
#include "vw3surf/elementary/detail/section_nurbs.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

constexpr double kTwoPi = Math::PI2;
constexpr double kHalfPi = 0.5 * Math::PI;
// Length differences up to this count as rounding: ZFold, Scale and CheckType leave such axes
// alone, and CalCosSinV takes a v this close to the cached one as the same v.
constexpr double kUnitRounding = detail::kCacheRounding;
// Relative agreement of radii in IsSame.
constexpr double kSameRelative = 1e-10;
// The band of axis lengths of a nearly round sphere.
constexpr double kNearlyRoundBand = 0.01;
// Sample intervals of a whole turn in u and in v.
constexpr int kUCountTurn = 64;
constexpr int kVCountTurn = 32;
// The length factor of the u-derivative at a pole, where r cos v vanishes.
constexpr double kPoleFactor = 1e-8;
// The normal of a general placement is taken this far from a pole.
constexpr double kPoleShift = 2.220446049250313e-15; // 10 * 2^-52
// Beyond this latitude the parallel's curvature is that of a point.
constexpr double kPoleLatitude = 1.57079629537897;

// NaN passes through, because both comparisons are false and std::max and std::min then return
// their first argument.
double ClampLatitude(double v) { return std::min(std::max(v, -kHalfPi), kHalfPi); }

// The length of Z that settling the letter folds into the radius: 1 when there is nothing to fold,
// 0 when the axes give the general form (a degenerate axis, or a fold whose products would leave
// the doubles and so move the surface).
double ZFold(const MbPlacement3D& p, double radius) {
  const double a = p.axisX.Length(), b = p.axisY.Length(), c = p.axisZ.Length();
  // The comparisons are negated so that a NaN length also ends in 0, the general form.
  if (!(a >= Math3D::determinantMin) || !(b >= Math3D::determinantMin) || !(c >= Math3D::determinantMin))
    return 0.0;
  // Exactly 1.0 is returned here, so callers can test the fold with == and != and skip a division
  // that would only add rounding.
  if (!(std::fabs(c - 1.0) > kUnitRounding)) return 1.0;
  if (!detail::FoldKeeps(radius, c) || !detail::FoldKeeps(a, 1.0 / c) || !detail::FoldKeeps(b, 1.0 / c))
    return 0.0;
  return c;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbSphereSurface::MbSphereSurface(const MbPlacement3D& placement, double r)
    : MbSphereSurface(std::fabs(r), placement) {}

// The radius keeps its sign here, while the constructors that take a plain radius pass its
// absolute value. The caches start as a matching set (angle 0 with cosine 1 and sine 0). Without
// that, a first evaluation at 0 would count as a cache hit and use wrong values.
MbSphereSurface::MbSphereSurface(double r, const MbPlacement3D& placement)
    : MbElementarySurface(placement), radius(r), uClosed(true), shapeType('?'), cacheU(0.0), cacheV(0.0),
      cosU(1.0), sinU(0.0), cosV(1.0), sinV(0.0) {
  umax = kTwoPi;
  vmin = -kHalfPi;
  vmax = kHalfPi;
}

MbSphereSurface::MbSphereSurface(const MbCartPoint3D& centre, double r)
    : MbSphereSurface(std::fabs(r), MbPlacement3D(centre)) {}

// The radius is the distance from centre to surfacePoint, so it cannot be negative and needs no
// std::fabs.
MbSphereSurface::MbSphereSurface(const MbCartPoint3D& centre, const MbCartPoint3D& axisPoint,
                                 const MbCartPoint3D& surfacePoint)
    : MbSphereSurface(centre.DistanceToPoint(surfacePoint),
                      MbPlacement3D(centre, axisPoint - centre, surfacePoint - centre, false)) {}

// Copying the letter is sound because the copied radius and axes are in the same settled or
// unsettled state. The cached angles travel with their own cosines and sines.
MbSphereSurface::MbSphereSurface(const MbSphereSurface& other)
    : MbElementarySurface(other), radius(other.radius), uClosed(other.uClosed), shapeType(other.shapeType),
      cacheU(other.cacheU), cacheV(other.cacheV), cosU(other.cosU), sinU(other.sinU), cosV(other.cosV),
      sinV(other.sinV) {}

MbSphereSurface::MbSphereSurface(TapeInit tag)
    : MbElementarySurface(tag), radius(0.0), uClosed(true), shapeType('?'), cacheU(0.0), cacheV(0.0),
      cosU(1.0), sinU(0.0), cosV(1.0), sinV(0.0) {
  umax = kTwoPi;
  vmin = -kHalfPi;
  vmax = kHalfPi;
}

MbSphereSurface::~MbSphereSurface() {}

// The caches stay as they are: they depend on the angles alone, not on the sphere, so they remain
// valid after the radius and placement change.
void MbSphereSurface::Init(const MbSphereSurface& other) {
  Init_(other);
  radius = other.radius;
  uClosed = other.uClosed;
  shapeType = other.shapeType;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbSphereSurface::IsA() const { return gt_SphereSurface; }

// The caller owns the new sphere.
MbSphereSurface* MbSphereSurface::Duplicate() const { return new MbSphereSurface(*this); }

// Type, radius and placement decide. The u and v limits are not compared, so two different patches
// of one sphere count as the same.
bool MbSphereSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_SphereSurface) return false;
  const MbSphereSurface& s = static_cast<const MbSphereSurface&>(other);
  // The tolerance scales with the magnitude: a zero or negative radius must still match its copy,
  // or de-duplication would keep two of one sphere.
  if (!detail::Agree(s.radius, radius, std::fabs(radius) * kSameRelative)) return false;
  return detail::SamePlacement(position, s.position);
}

bool MbSphereSurface::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbSphereSurface&>(other));
  return true;
}

// The transformation can change the lengths and angles of the axes, so the letter is forgotten and
// the next CheckType settles it again.
void MbSphereSurface::Transform(const MbMatrix3D& matrix) {
  shapeType = '?';
  MbElementarySurface::Transform(matrix);
}

void MbSphereSurface::Rotate(const MbAxis3D& axis, double angle) {
  shapeType = '?';
  MbElementarySurface::Rotate(axis, angle);
}

double MbSphereSurface::DistanceToPoint(const MbCartPoint3D& p) const {
  return detail::FootDistance(*this, p);
}

// ---- MbSurface ------------------------------------------------------------------------------

bool MbSphereSurface::Scale(double sx, double sy, double sz, double&, double&) {
  // Folds the length of Z into the radius at once instead of waiting for CheckType. With unit axes
  // and radius 5, a scale of 2 gives axes of length 2, which become a radius of 10 and unit axes.
  // Products of radius and axis are unchanged, so no point moves.
  shapeType = '?';
  if (!gabarit.IsEmpty()) gabarit.Scale(sx, sy, sz);
  position.Scale(sx, sy, sz);
  const double c = position.axisZ.Length();
  // The lower bound keeps a collapsed Z from being used as a divisor. Its length was taken before
  // the axes change, so all three are divided by the same number.
  if (c > Math3D::determinantMin && std::fabs(c - 1.0) > kUnitRounding) {
    radius *= c;
    position.axisX /= c;
    position.axisY /= c;
    position.axisZ /= c;
  }
  return false;
}

double MbSphereSurface::GetUMin() const { return umin; }
double MbSphereSurface::GetVMin() const { return vmin; }
double MbSphereSurface::GetUMax() const { return umax; }
double MbSphereSurface::GetVMax() const { return vmax; }
bool MbSphereSurface::IsUClosed() const { return uClosed; }
bool MbSphereSurface::IsVClosed() const { return false; }
// The period is a whole turn even when the patch is trimmed in u; IsUClosed tells whether the
// patch itself closes.
double MbSphereSurface::GetUPeriod() const { return kTwoPi; }
double MbSphereSurface::GetVPeriod() const { return 0.0; }

// The public evaluators correct the caller's u and v in place through CheckParam and then call
// their underscore twin. The twins take u and v by value, ignore the limits and only hold v
// between the poles.
void MbSphereSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  CheckParam(u, v);
  _PointOn(u, v, p);
}

void MbSphereSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveU(u, v, d);
}

void MbSphereSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveV(u, v, d);
}

void MbSphereSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUU(u, v, d);
}

void MbSphereSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveVV(u, v, d);
}

void MbSphereSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUV(u, v, d);
}

void MbSphereSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUUU(u, v, d);
}

void MbSphereSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUUV(u, v, d);
}

void MbSphereSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUVV(u, v, d);
}

void MbSphereSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveVVV(u, v, d);
}

void MbSphereSurface::TangentU(double& u, double& v, MbVector3D& t) const {
  // For 'N' the axes are unit and perpendicular, so Y cos u - X sin u already has length 1. Since
  // cos v is not used, the tangent stays defined at the poles, where the parallel shrinks to a
  // point.
  if (CheckType() == 'N') {
    CheckParam(u, v);
    CalCosSinU(u);
    // Along DeriveU = r cos v E' on either handedness: only the sign of r turns it.
    t = position.axisY * cosU - position.axisX * sinU;
    if (!(radius > 0.0)) t = -t;
    return;
  }
  // The unit Pu, as _TangentU gives it: both forms must agree inside the rectangle, and Pv x N
  // leaves the direction of Pu wherever the parameter lines are not orthogonal.
  MbSurface::TangentU(u, v, t);
}

void MbSphereSurface::Normal(double& u, double& v, MbVector3D& n) const {
  if (CheckType() == 'N') {
    CheckParam(u, v);
    _Normal(u, v, n);
    return;
  }
  // A general placement takes its normal from a cross product of derivatives, so v is moved just
  // off the pole first. As v is a reference, the caller sees the shifted value.
  if (v < -kHalfPi + kPoleShift) v = -kHalfPi + kPoleShift;
  if (v > kHalfPi - kPoleShift) v = kHalfPi - kPoleShift;
  CheckParam(u, v);
  GeneralNormal(u, v, n);
}

void MbSphereSurface::NormalU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _NormalU(u, v, d);
}

void MbSphereSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _NormalV(u, v, d);
}

// The point is origin + r cos v (X cos u + Y sin u) + r sin v Z. With unit axes, r = 2, u = 0 and
// v = pi/6 it lies 1.732 along X and 1 along Z. A negative radius gives the opposite point.
void MbSphereSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  // The clamp must come before CalCosSinV, which takes the cosine as a non-negative root and is
  // right only between the poles. Every evaluator below follows the same order.
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  p = position.origin + (position.axisX * cosU + position.axisY * sinU) * (radius * cosV) +
      position.axisZ * (radius * sinV);
}

void MbSphereSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  // ParallelRadius stands in for r cos v, so the u-derivative keeps a direction at a pole. It
  // reads cosV, so CalCosSinV has to run first. The other derivatives use the plain r cos v.
  d = (position.axisY * cosU - position.axisX * sinU) * ParallelRadius(v);
}

// No pole rule is needed here: where cos v vanishes the sin v term has its full size, so with
// perpendicular unit axes the length is |r| at every latitude.
void MbSphereSurface::_DeriveV(double u, double v, MbVector3D& d) const {
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  d = (position.axisX * cosU + position.axisY * sinU) * (-radius * sinV) + position.axisZ * (radius * cosV);
}

void MbSphereSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  d = (position.axisX * cosU + position.axisY * sinU) * (-radius * cosV);
}

void MbSphereSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  d = (position.axisX * cosU + position.axisY * sinU) * (-radius * cosV) - position.axisZ * (radius * sinV);
}

void MbSphereSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  d = (position.axisY * cosU - position.axisX * sinU) * (-radius * sinV);
}

// Two more derivatives by u turn X cos u + Y sin u into its negative, so this is DeriveU with the
// sign changed, without the pole rule.
void MbSphereSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  d = (position.axisY * cosU - position.axisX * sinU) * (-radius * cosV);
}

void MbSphereSurface::_DeriveUUV(double u, double v, MbVector3D& d) const {
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  d = (position.axisX * cosU + position.axisY * sinU) * (radius * sinV);
}

// Two derivatives by v negate cos v just as two by u negate the direction in u, so the result has
// the same expression as _DeriveUUU.
void MbSphereSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  d = (position.axisY * cosU - position.axisX * sinU) * (-radius * cosV);
}

// Differentiating twice more by v negates both sin v and cos v, so this is exactly -_DeriveV.
void MbSphereSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  d = (position.axisX * cosU + position.axisY * sinU) * (radius * sinV) - position.axisZ * (radius * cosV);
}

void MbSphereSurface::_Normal(double u, double v, MbVector3D& n) const {
  if (CheckType() == 'N') {
    v = ClampLatitude(v);
    CalCosSinU(u);
    CalCosSinV(v);
    // This is Pu x Pv normalised. The cross product carries r squared, so the sign of the radius
    // drops out. For a positive radius it points away from the centre.
    n = (position.axisX * cosU + position.axisY * sinU) * cosV + position.axisZ * sinV;
    // In a left-handed placement Pu x Pv points the other way. The general branch needs no such
    // step, since its cross product is formed from the actual derivatives.
    if (position.left) n = -n;
    return;
  }
  if (v < -kHalfPi + kPoleShift) v = -kHalfPi + kPoleShift;
  if (v > kHalfPi - kPoleShift) v = kHalfPi - kPoleShift;
  GeneralNormal(u, v, n);
}

void MbSphereSurface::_NormalU(double u, double v, MbVector3D& d) const {
  if (CheckType() == 'N') {
    v = ClampLatitude(v);
    CalCosSinU(u);
    CalCosSinV(v);
    // With unit axes the normal is a unit sphere's own point vector, so its derivatives are those
    // of the point with r = 1.
    d = (position.axisY * cosU - position.axisX * sinU) * cosV;
    if (position.left) d = -d;
    return;
  }
  GeneralNormalDerivative(u, v, true, d);
}

void MbSphereSurface::_NormalV(double u, double v, MbVector3D& d) const {
  if (CheckType() == 'N') {
    v = ClampLatitude(v);
    CalCosSinU(u);
    CalCosSinV(v);
    d = (position.axisX * cosU + position.axisY * sinU) * -sinV + position.axisZ * cosV;
    if (position.left) d = -d;
    return;
  }
  GeneralNormalDerivative(u, v, false, d);
}

int MbSphereSurface::GetUCount() const { return detail::AngleCount(uClosed, umax - umin, kUCountTurn); }

int MbSphereSurface::GetVCount() const { return detail::AngleCount(false, vmax - vmin, kVCountTurn); }

double MbSphereSurface::StepU(double u, double v, double sag) const {
  return LeastStepU(u, v, sag, Math3D::higRenderAng);
}

double MbSphereSurface::StepV(double u, double v, double sag) const {
  return LeastStepV(u, v, sag, Math3D::higRenderAng);
}

// Turns the allowed sag into an angular step along a parallel. The latitude is unused: the step is
// that of the full radius, as on the equator.
double MbSphereSurface::LeastStepU(double u, double, double sag, double least) const {
  const char type = CheckType();
  double maxStep = Math3D::lowRenderAng, minStep = least;
  double r = std::fabs(radius);
  // These letters mean X and Y are perpendicular and about unit length, so the parallels are
  // circles or nearly so and the radius alone decides.
  if (type != 'N' && type != 'R' && type != 'C' && type != 'I') {
    CalCosSinU(u);
    double a = 0.0, b = 0.0;
    ExtentsU(a, b);
    // With X of length 2 and Y of length 1, u = 0 gives a = 1 and b = 2: both bounds on the step
    // are halved and the radius counts double. The ratio has a floor at constParamRegion so the
    // bounds cannot reach 0, and a ratio above 1 never lengthens them.
    if (a < b) {
      const double k = std::max(a / b, Math3D::constParamRegion);
      maxStep *= k;
      minStep *= k;
    }
    r *= b;
  }
  return detail::ChordStep(r, sag, maxStep, minStep);
}

double MbSphereSurface::LeastStepV(double u, double v, double sag, double least) const {
  const char type = CheckType();
  double maxStep = Math3D::lowRenderAng, minStep = least;
  double r = std::fabs(radius);
  // 'C' and 'I' are left out here, unlike in LeastStepU: their Z is tilted, so a meridian is an
  // ellipse even though the parallels are nearly round.
  if (type != 'N' && type != 'R') {
    v = ClampLatitude(v);
    CalCosSinU(u);
    CalCosSinV(v);
    double a = 0.0, b = 0.0;
    ExtentsV(a, b);
    if (a < b) {
      const double k = std::max(a / b, Math3D::constParamRegion);
      maxStep *= k;
      minStep *= k;
    }
    r *= b;
  }
  return detail::ChordStep(r, sag, maxStep, minStep);
}

double MbSphereSurface::DeviationStepU(double u, double, double angle) const {
  const char type = CheckType();
  if (type == 'N' || type == 'R' || type == 'C' || type == 'I') return angle;
  CalCosSinU(u);
  double a = 0.0, b = 0.0;
  ExtentsU(a, b);
  // The angle is only ever reduced. With a = 1 and b = 2, an angle of 0.2 gives a step of 0.1.
  return a < b ? angle * std::max(a / b, Math3D::constParamRegion) : angle;
}

double MbSphereSurface::DeviationStepV(double u, double v, double angle) const {
  const char type = CheckType();
  if (type == 'N' || type == 'R') return angle;
  v = ClampLatitude(v);
  CalCosSinU(u);
  CalCosSinV(v);
  double a = 0.0, b = 0.0;
  ExtentsV(a, b);
  return a < b ? angle * std::max(a / b, Math3D::constParamRegion) : angle;
}

bool MbSphereSurface::GetBreakInfoU(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsUClosed(), GetUMax() - GetUMin());
}

bool MbSphereSurface::GetBreakInfoV(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsVClosed(), GetVMax() - GetVMin());
}

double MbSphereSurface::CurvatureU(double, double v) const {
  // The curvature of the parallel as a circle of radius |r cos v|, capped at 1 / lengthEpsilon so
  // that it stays finite at the poles. With r = 2 and v = pi/3 the circle has radius 1 and
  // curvature 1.
  if (std::fabs(v) > kPoleLatitude) return 1.0 / Math3D::lengthEpsilon;
  const double c = std::fabs(radius * std::cos(v));
  return c > Math3D::lengthEpsilon ? 1.0 / c : 1.0 / Math3D::lengthEpsilon;
}

double MbSphereSurface::CurvatureV(double, double) const {
  return std::fabs(radius) > Math3D::lengthEpsilon ? 1.0 / radius : 1.0 / Math3D::lengthEpsilon;
}

double MbSphereSurface::GetRadius() const { return radius; }

double MbSphereSurface::GetFilletRadius() const {
  // 0 means no fillet: only a patch that is cut in u or stops short of a pole reports its radius.
  return (vmin <= -kHalfPi && vmax >= kHalfPi && uClosed) ? 0.0 : std::fabs(radius);
}

int MbSphereSurface::GetFilletDirection() const { return 1; }

// Matches _Normal, which turns the normal around for a left-handed placement.
bool MbSphereSurface::Salient() const { return !position.left; }

bool MbSphereSurface::GetPoleVMin() const { return vmin <= -kHalfPi + Math3D::paramRegion; }

bool MbSphereSurface::GetPoleVMax() const { return vmax >= kHalfPi - Math3D::paramRegion; }

// Tests the given latitude against the true poles, whatever the limits are, while GetPoleVMin and
// GetPoleVMax ask whether the patch itself reaches a pole.
bool MbSphereSurface::IsPole(double, double v) const {
  return v <= -kHalfPi + Math3D::paramRegion || v >= kHalfPi - Math3D::paramRegion;
}

// ---- projections, intersections, conversions ------------------------------------------------

bool MbSphereSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const {
  // A point that is no number has no foot: the caller's (u, v) stay in the domain.
  if (!detail::IsFinite(p)) return false;
  // The centre is equally far from all points of a round sphere, so no foot stands out; the lower
  // corner of the domain is returned as a valid answer.
  if (p == position.origin) {
    u = umin;
    v = vmin;
    return true;
  }
  const MbCartPoint3D q = detail::LocalPoint(position, p);
  const double rho = std::hypot(q.x, q.y);
  // A negative radius puts the point of (u, v) at the antipode of the direction (u, v).
  const double sense = radius < 0.0 ? -1.0 : 1.0;
  // Close to the axis, compared with the radius, the angle in u would be rounding noise, so umin
  // is used. Elsewhere, with unit axes, a local point (0, 3, 3) gives u = pi/2 and v = pi/4; a
  // negative radius turns u by half a turn and gives v = -pi/4.
  u = Math3D::paramEpsilon * std::fabs(radius) > rho ? umin : detail::PolarAngle(sense * q.x, sense * q.y);
  // rho is never negative, so atan2 stays within the latitudes from pole to pole.
  v = (q.z == 0.0 && rho == 0.0) ? 0.0 : std::atan2(sense * q.z, rho);
  return detail::CorrectFoot(*this, uClosed, umin, umax, vmin, vmax, ext, u, v);
}

void MbSphereSurface::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const {
  // Unlike NearPointProjection, the centre adds nothing to the list.
  if (p == position.origin) return;
  const MbCartPoint3D q = detail::LocalPoint(position, p);
  const double rho = std::hypot(q.x, q.y);
  const double sense = radius < 0.0 ? -1.0 : 1.0;
  double u = detail::PolarAngle(sense * q.x, sense * q.y);
  double v = (q.z == 0.0 && rho == 0.0) ? 0.0 : std::atan2(sense * q.z, rho);
  // The line through the centre meets the sphere again at the antipode: u = pi/4, v = pi/6 goes
  // with u = 5 pi/4, v = -pi/6. It is taken here, from the raw angles, before the first foot is
  // corrected to the domain.
  const double farU = u + Math::PI, farV = -v;
  if (detail::CorrectCandidate(*this, uClosed, umin, umax, vmin, vmax, ext, u, v))
    result.Add(MbCartPoint(u, v));
  u = farU;
  v = farV;
  // The second foot is corrected before it is compared, so both pairs are in the same domain when
  // a duplicate is looked for.
  const bool keep = detail::CorrectCandidate(*this, uClosed, umin, umax, vmin, vmax, ext, u, v);
  // Only the first foot of the list is compared: a foot on the axis has its antipode there too.
  if (result.Count() > 0 && std::fabs(result[0].x - u) < Math::LengthEps &&
      std::fabs(result[0].y - v) < Math::LengthEps)
    return;
  if (keep) result.Add(MbCartPoint(u, v));
}

void MbSphereSurface::CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv, SArray<double>& tt,
                                        bool ext, bool curveExt) const {
  // A true result means the closed form has dealt with the pair, and the general search is
  // skipped. False sends every other curve, and circles the closed form declines, to the base
  // class.
  if (curve.IsA() == gt_Circle3D &&
      SphereCircleIntersection(*this, static_cast<const MbCircle3D&>(curve), uv, tt, ext))
    return;
  MbSurface::CurveIntersection(curve, uv, tt, ext, curveExt);
}

bool MbSphereSurface::SphereCircleIntersection(const MbSphereSurface& sphere, const MbCircle3D& circle,
                                               SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext) {
  // The closed form needs a round circle of positive radius and a round sphere. Asking the sphere
  // for its letter also folds its placement, so the radius used afterwards is the settled one.
  if (circle.CheckType() != 'N' || !(circle.radius > 0.0) || sphere.CheckType() != 'N') return false;
  return detail::SphereSectionCircleIntersection(sphere, circle, uv, tt, ext);
}

// Builds one meridian arc from va to vb as a NURBS curve, then turns each of its points into a
// parallel from ua to ub. A range that CheckExParamRgn rejects, or a meridian that cannot be
// built, gives nullptr.
MbSplineSurface* MbSphereSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (!CheckExParamRgn(umin, umax, uClosed, ua, ub) || !CheckExParamRgn(vmin, vmax, false, va, vb))
    return nullptr;
  const MbVector3D& z = position.axisZ;
  MbPlacement3D meridianPlace = position;
  // The meridian's plane is spanned by X and Z, so an angle from X towards Z is the latitude v.
  // The third axis is the cross product of those two, which makes the frame right-handed even if
  // the sphere's is not.
  meridianPlace.axisY = z;
  meridianPlace.axisZ = position.axisX | z;
  meridianPlace.left = false;
  MbNurbs3D meridian;
  if (!detail::SectionNurbs(meridianPlace, radius, va, vb, flag, meridian)) return nullptr;
  return detail::RevolvedSections(
      meridian, ua, ub, va, vb, flag, [&](const MbCartPoint3D& point, MbPlacement3D& place, double& rho) {
        const MbVector3D w = point - position.origin;
        // Splits the point into its height along Z and its distance from the axis. For unit axes,
        // an offset of 3 along X and 4 along Z gives h = 4 and rho = 3, so the parallel's
        // placement moves up by 4.
        const double h = z * w;
        const MbVector3D across = w - z * h;
        // the parallel's radius keeps the side of X the meridian point lies on, so that a sphere
        // of negative radius gets its own parametrisation (points at u + pi), not the mirrored one
        rho = (across * position.axisX) < 0.0 ? -across.Length() : across.Length();
        place = position;
        place.Move(z * h);
      });
}

MbSplineSurface* MbSphereSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

void MbSphereSurface::SetRadius(double r) {
  // The sign is kept. The letter is dropped because whether Z can be folded depends on the radius
  // too, and the box because it was built from the old radius.
  radius = r;
  shapeType = '?';
  gabarit.SetEmpty();
}

MbSurface* MbSphereSurface::Offset(double distance, bool) {
  const double lx = position.axisX.Length();
  // The true radius is r times the length of X, so the distance is brought to the same scale. With
  // r = 5 and X of length 2, a distance of 1 becomes 0.5, and 5.5 times 2 is 11, one more than 10.
  const double d =
      (std::fabs(lx - 1.0) < Math3D::paramEpsilon || lx < Math3D::paramEpsilon) ? distance : distance / lx;
  // A positive distance goes along the normal, which points inward when the placement is
  // left-handed, so the radius shrinks there.
  const double r = position.left ? radius - d : radius + d;
  // An offset that reaches or passes the centre has no sphere: r = 5 with a distance of -6 returns
  // nullptr. The negated test refuses a NaN radius as well. Otherwise the caller owns the new
  // sphere.
  if (!(r >= Math3D::lengthEpsilon)) return nullptr;
  MbSphereSurface* offset = new MbSphereSurface(*this);
  offset->radius = r;
  offset->gabarit.SetEmpty();
  return offset;
}

// The parallel is a circle of radius r cos v, lifted by r sin v along Z: r = 2 and v = pi/6 give
// radius 1.732 at height 1. Its angle is u itself, so a given range or the u limits trim it
// directly.
MbCurve3D* MbSphereSurface::CurveU(double v, MbCartPoint* range) {
  MbPlacement3D place(position);
  place.Move(position.axisZ * (radius * std::sin(v)));
  const MbCircle3D circle(place, radius * std::cos(v));
  return range != nullptr ? circle.Trimmed(range->x, range->y, 1) : circle.Trimmed(umin, umax, 1);
}

MbCurve3D* MbSphereSurface::CurveV(double u, MbCartPoint* range) {
  MbPlacement3D place;
  place.origin = position.origin;
  // X points to where the meridian crosses the equator and Y is the sphere's Z, so the circle's
  // angle equals v and the v limits trim it without conversion.
  place.axisX = position.axisX * std::cos(u) + position.axisY * std::sin(u);
  place.axisY = position.axisZ;
  place.axisZ = place.axisX | place.axisY;
  place.left = false;
  const MbCircle3D circle(place, radius);
  return range != nullptr ? circle.Trimmed(range->x, range->y, 1) : circle.Trimmed(vmin, vmax, 1);
}

void MbSphereSurface::CalculateGabarit(MbCube& box) {
  // The limits do not enter, so a small cap gets the same box as the whole sphere. An elliptic
  // placement uses the longer of X and Y in all directions.
  const double r = std::fabs(radius) * std::max(position.axisX.Length(), position.axisY.Length());
  const MbVector3D e(r, r, r);
  box.SetEmpty();
  box.IncludePoint(position.origin - e);
  box.IncludePoint(position.origin + e);
}

void MbSphereSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                     SArray<double>& us, SArray<double>& vs) const {
  // For a positive kind, sag is an angle and goes to the deviation steps; otherwise it is the
  // height of the chord and goes to the sag steps.
  if (kind > 0) {
    double stepU = DeviationStepU(0.0, 0.0, sag), stepV = DeviationStepV(0.0, 0.0, sag);
    detail::CapTesselationSteps(ua, ub, va, vb, stepU, stepV);
    AddTesselation(stepV, va, vb, vs);
    AddTesselation(stepU, ua, ub, us);
    return;
  }
  const double least = detail::kLeastTesselationStep;
  // Uses the smaller-step bound given by the tessellation instead of the higRenderAng that StepU
  // and StepV pass. For 'N' the steps are the same at every point, so (0, 0) serves the whole
  // patch.
  double stepU = LeastStepU(0.0, 0.0, sag, least), stepV = LeastStepV(0.0, 0.0, sag, least);
  detail::FitTesselationSteps(ua, ub, va, vb, stepU, stepV);
  AddTesselation(stepV, va, vb, vs);
  AddTesselation(stepU, ua, ub, us);
}

bool MbSphereSurface::IsSimilarToSurface(const MbSurface& other) const {
  const MbSurface& g = other.GetSurface();
  if (g.IsA() != IsA()) return false;
  if (IsSame(g)) return true;
  return SimilarCentreAndRadius(static_cast<const MbSphereSurface&>(g));
}

// The matrix is written only when the result is true. A sphere equal by IsSame skips the parameter
// mapping and resets the matrix.
bool MbSphereSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& g = other.GetSurface();
  if (g.IsA() != IsA()) return false;
  if (IsSame(g)) {
    matrix.Init();
    return true;
  }
  if (!SimilarCentreAndRadius(static_cast<const MbSphereSurface&>(g))) return false;
  detail::ParamMap(*this, other, g, g.GetUMax() - g.GetUMin(), matrix);
  return true;
}

void MbSphereSurface::SetLimit(double ua, double va, double ub, double vb) {
  va = ClampLatitude(va);
  vb = ClampLatitude(vb);
  // The corners may come in either order. A v range that is too thin, also when clamping at a pole
  // made it so, leaves the previous v limits in place, while the u limits are always replaced.
  if (std::fabs(va - vb) > Math3D::paramEpsilon) {
    vmin = std::min(va, vb);
    vmax = std::max(va, vb);
  }
  umin = std::min(ua, ub);
  umax = std::max(ua, ub);
  uClosed = detail::SpansTurn(umin, umax);
}

void MbSphereSurface::IncludePoint(double u, double v) {
  // A point that changes nothing leaves the closure flag and the box as they are.
  if (!detail::Limits{umin, umax, vmin, vmax}.Include(u, v)) return;
  uClosed = detail::SpansTurn(umin, umax);
  gabarit.SetEmpty();
}

double MbSphereSurface::GetUParamToUnit() const {
  // The radius as settling the letter leaves it, so the scale does not change when it folds.
  const double fold = shapeType == '?' ? ZFold(position, radius) : 1.0;
  // Works out the folded radius without settling the letter: a radius of 2 with Z of length 2
  // counts as 4 and gives 1.5708. A refused fold (0) keeps the radius as it is.
  const double r = fold > 0.0 && fold != 1.0 ? radius * fold : radius;
  return r > Math3D::metricRegion ? 6.283185307179586 / r : 1.0;
}

double MbSphereSurface::GetVParamToUnit() const { return GetUParamToUnit(); }

// ---- own operations -------------------------------------------------------------------------

void MbSphereSurface::CheckParam(double& u, double& v) const {
  detail::CorrectAngleParam(uClosed, umin, umax, vmin, vmax, u, v);
}

void MbSphereSurface::CalCosSinU(double u) const { detail::UpdateCosSin(u, cacheU, cosU, sinU); }

void MbSphereSurface::CalCosSinV(double v) const {
  // A v or a cache that is no number recomputes, so NaN in gives NaN out.
  if (!(std::fabs(cacheV - v) <= kUnitRounding)) {
    sinV = std::sin(v);
    // The root saves a second trigonometric call, and the max guards against a tiny negative from
    // rounding. It loses the sign: v = 2 would give +0.416 instead of -0.416, which is why callers
    // clamp first.
    cosV = std::sqrt(std::max(0.0, 1.0 - sinV * sinV));
    cacheV = v;
  }
}

char MbSphereSurface::CheckType() const {
  // The letter is settled once and kept until an operation that changes the axes or the radius
  // sets it back to '?'.
  if (shapeType != '?') return shapeType;
  // Settling the letter folds the length of Z into r in place: a const operation by contract,
  // since no point of the surface moves.
  MbPlacement3D& p = const_cast<MbPlacement3D&>(position);
  double a = p.axisX.Length(), b = p.axisY.Length();
  const double c = ZFold(p, radius);
  // When the fold is refused, radius and axes stay untouched and the general form works with them
  // as they are.
  if (c == 0.0) {
    shapeType = 'A';
    return shapeType;
  }
  if (c != 1.0) {
    // The radius takes exactly what the axes lose, so each product of radius and axis survives:
    // radius 5 with axes of length 2 becomes 10 with unit axes.
    radius *= c;
    p.axisX /= c;
    p.axisY /= c;
    p.axisZ /= c;
    a /= c;
    b /= c;
  }
  const double g = std::fabs(a - 1.0), h = std::fabs(b - 1.0);
  // A length that is off by more than rounding but within constDoubleRegion is snapped to 1, so
  // that 'N' may rely on unit axes. Both g and h keep the deviation from before the snap.
  if (g < Math3D::constDoubleRegion && g > kUnitRounding) {
    p.axisX /= a;
    a = 1.0;
  }
  if (h < Math3D::constDoubleRegion && h > kUnitRounding) {
    p.axisY /= b;
    b = 1.0;
  }
  const bool offUnit = g >= Math3D::constDoubleRegion || h >= Math3D::constDoubleRegion;
  // The cosine of the angle between X and Y is tested by scaling the bound with their lengths. The
  // negated form sends a NaN to 'A'.
  if (!(std::fabs(p.axisX * p.axisY) < Math3D::constDoubleRegion * a * b)) {
    shapeType = 'A';
    return shapeType;
  }
  // Z has length 1 by now, up to rounding, so only the length of the other axis scales the bound.
  const bool upright = std::fabs(p.axisX * p.axisZ) < Math3D::constDoubleRegion * a &&
                       std::fabs(p.axisY * p.axisZ) < Math3D::constDoubleRegion * b;
  const bool far = g >= kNearlyRoundBand || h >= kNearlyRoundBand;
  // Upright axes give 'N' at unit length, 'R' when a length is off by less than 0.01, and 'O'
  // beyond that; a tilted Z gives 'C', 'I' and 'E' in the same order. So Y of length 1.5 is 'O'
  // upright and 'E' tilted.
  if (upright)
    shapeType = !offUnit ? 'N' : (far ? 'O' : 'R');
  else
    shapeType = !offUnit ? 'C' : (far ? 'E' : 'I');
  return shapeType;
}

double MbSphereSurface::ParallelRadius(double v) const {
  // Reads the cached cosine, so CalCosSinV must have been called with this same v. At a pole r = 5
  // gives 5e-8 instead of about 0, and a negative radius keeps its sign.
  const double rho = radius * cosV;
  const bool atPole = v > kHalfPi - Math3D::paramEpsilon || v < -kHalfPi + Math3D::paramEpsilon;
  return atPole && rho < Math3D::lengthEpsilon ? radius * kPoleFactor : rho;
}

void MbSphereSurface::GeneralNormal(double u, double v, MbVector3D& n) const {
  MbVector3D du, dv;
  _DeriveU(u, v, du);
  _DeriveV(u, v, dv);
  n = du | dv;
  const double length = n.Length();
  // Derivatives that are parallel or zero leave n as the zero vector rather than dividing by 0.
  if (length != 0.0) n /= length;
}

void MbSphereSurface::GeneralNormalDerivative(double u, double v, bool byU, MbVector3D& d) const {
  MbVector3D du, dv, n, duu, duv, dvv;
  _DeriveU(u, v, du);
  _DeriveV(u, v, dv);
  _Normal(u, v, n);
  _DeriveUU(u, v, duu);
  _DeriveUV(u, v, duv);
  _DeriveVV(u, v, dvv);
  // The products of the second derivatives with the unit normal are the coefficients of the second
  // fundamental form; with the first derivatives they fix how the normal turns along u or v.
  d = detail::NormalDerivative(du, dv, duu * n, duv * n, dvv * n, byU);
}

// Sets a to the length of the first derivative by u and b to that of the second, both for radius 1
// on the equator. The caller must have filled the u cache.
void MbSphereSurface::ExtentsU(double& a, double& b) const {
  const char type = CheckType();
  // X and Y are perpendicular for these letters, so Pythagoras replaces the vector sums; the tilt
  // of Z does not matter in u.
  if (type == 'O' || type == 'E') {
    const double lx = position.axisX.Length(), ly = position.axisY.Length();
    a = std::hypot(lx * sinU, ly * cosU);
    b = std::hypot(lx * cosU, ly * sinU);
  } else {
    a = (position.axisY * cosU - position.axisX * sinU).Length();
    b = (position.axisX * -cosU - position.axisY * sinU).Length();
  }
}

void MbSphereSurface::ExtentsV(double& a, double& b) const {
  // Only 'O' is handled by lengths here, because all three axes must be perpendicular and Z of
  // unit length. Both caches must be current.
  if (CheckType() == 'O') {
    const double p = position.axisX.Length() * cosU, q = position.axisY.Length() * sinU;
    a = std::sqrt((p * sinV) * (p * sinV) + (q * sinV) * (q * sinV) + cosV * cosV);
    b = std::sqrt((p * cosV) * (p * cosV) + (q * cosV) * (q * cosV) + sinV * sinV);
  } else {
    const MbVector3D e = position.axisX * cosU + position.axisY * sinU;
    a = (e * -sinV + position.axisZ * cosV).Length();
    b = (e * -cosV - position.axisZ * sinV).Length();
  }
}

bool MbSphereSurface::SimilarCentreAndRadius(const MbSphereSurface& g) const {
  const MbPlacement3D& q = g.position;
  if (!(position.origin == q.origin) || !position.axisZ.Colinear(q.axisZ)) return false;
  // X and Y of equal length make the parallels circles, so turning one sphere about Z does not
  // change its surface.
  if (!(std::fabs(position.axisX.Length() - position.axisY.Length()) < Math3D::lengthEpsilon)) return false;
  if (!(std::fabs(q.axisX.Length() - q.axisY.Length()) < Math3D::lengthEpsilon)) return false;
  // Radii are compared after scaling by X, so the result does not depend on whether the letter has
  // been settled: 5 with X of length 2 matches 10 with a unit X.
  return detail::Agree(g.radius * q.axisX.Length(), radius * position.axisX.Length(),
                       Math3D::paramEpsilon * std::fabs(radius));
}

void MbSphereSurface::Read(reader& in, MbSphereSurface* obj) {
  MbElementarySurface::Read(in, obj);
  in >> obj->radius;
  // A radius that is not finite is replaced by 0 and the stream is marked as bad, so no NaN or
  // infinity enters later evaluation. Reading goes on to the limits.
  if (!std::isfinite(obj->radius)) {
    obj->radius = 0.0;
    in.SetError(tapeBadObject);
  }
  detail::ReadLimits(in, -kHalfPi, kHalfPi, detail::Limits{obj->umin, obj->umax, obj->vmin, obj->vmax});
  // The closure flag is not in the record; it is derived from the limits, so it has to follow
  // them.
  obj->uClosed = detail::SpansTurn(obj->umin, obj->umax);
  obj->shapeType = '?';
  // The cached angles and their cosines and sines are reset together, as in the constructor, so
  // that they match.
  obj->cacheU = obj->cacheV = 0.0;
  obj->cosU = obj->cosV = 1.0;
  obj->sinU = obj->sinV = 0.0;
}

// The order of base part, radius and limits must stay the same as in Read. The letter and the
// caches are left out, since Read restores them.
void MbSphereSurface::Write(writer& out, const MbSphereSurface* obj) {
  MbElementarySurface::Write(out, obj);
  out << obj->radius;
  detail::WriteLimits(out, obj->umin, obj->umax, obj->vmin, obj->vmax);
}

TAPE_REGISTER(MbSphereSurface);
