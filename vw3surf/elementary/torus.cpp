// The torus: construction and its radius rules, evaluation with the two cos/sin caches, normals,
// the shape letter with its fold of the axis lengths, counts and steps, curvature, poles, limits
// and the clip at the axis, transformations, comparison and similarity, the exact spline form,
// offset, iso-curves, tessellation and the record.
#include "vw3surf/elementary/torus.h"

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
constexpr double kPi = Math::PI;
constexpr double kHalfPi = 0.5 * Math::PI;
// Lengths that differ from 1 by no more than this count as unit, so rounding noise alone leads to
// no fold and no division of an axis.
constexpr double kUnitRounding = detail::kCacheRounding;
// Relative agreement of radii in IsSame.
constexpr double kSameRelative = 1e-10;
// The band of axis lengths of a nearly round torus.
constexpr double kNearlyRoundBand = 0.01;
// Sample intervals of a whole turn in u and in v.
constexpr int kUCountTurn = 128;
constexpr int kVCountTurn = 64;

// The radius rules of the constructors: r = |minor|; a negative major radius of at least that
// magnitude is made positive (only a lemon keeps its sign).
double MajorRule(double major, double minor) {
  // A major radius of -5 with a minor one of 3 becomes 5: the same points, with u shifted by pi
  // and v mirrored to pi - v. With -2 and 3 the sign stays, since the magnitude is below that of
  // the minor radius.
  return major < 0.0 && std::fabs(major) >= std::fabs(minor) ? std::fabs(major) : major;
}

// Wrapped by whole turns into [tmin, tmin + 2 pi) when closed and outside, clamped when open.
void WrapOrClamp(bool closed, double tmin, double tmax, double& t) {
  if (closed) {
    // For tmin = -pi, t = 4 gives floor(7.142 / 6.283) = 1 and becomes -2.283; for tmin = 0, t =
    // -1 gives floor(-0.159) = -1 and becomes 5.283. A value already inside is left as it is, so
    // tmax is not turned into tmin.
    if (t < tmin || t > tmax) t -= std::floor((t - tmin) / kTwoPi) * kTwoPi;
  } else {
    t = std::min(std::max(t, tmin), tmax);
  }
}

// Origin p0, X towards p1, Z the part of p2 - p0 across X, right-handed.
MbPlacement3D MeridianPlacement(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2) {
  MbVector3D x = p1 - p0;
  x.Normalize();
  const MbVector3D w = p2 - p0;
  // X is unit by now, so w * x is the length of w along X and the subtraction leaves just the part
  // across it. When p2 lies on the line p0 p1, nothing is left for Z.
  return MbPlacement3D(p0, w - x * (w * x), x, false);
}

// The placement of p1 - p0 as Z and p2 - p0 as X (X across Z), right-handed.
MbPlacement3D AxisPlacement(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2) {
  return MbPlacement3D(p0, p1 - p0, p2 - p0, false);
}

// The distance of p2 from the axis through p0 along p1 - p0.
double AxisDistance(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2) {
  MbVector3D z = p1 - p0;
  const double lz = z.Length();
  const MbVector3D w = p2 - p0;
  // Without an axis direction the distance from p0 stands in, and the division by lz below is
  // avoided. The negated comparison also catches a length that is not a number.
  if (!(lz > 0.0)) return w.Length();
  z /= lz;
  return (w - z * (w * z)).Length();
}

// The length of Z that settling the letter folds into both radii: 1 when there is nothing to fold,
// 0 when the axes give the general form (a degenerate axis, or a fold whose products would leave
// the doubles and so move the surface).
double ZFold(const MbPlacement3D& p, double majorRadius, double minorRadius) {
  const double lx = p.axisX.Length(), ly = p.axisY.Length(), lz = p.axisZ.Length();
  // Written as negated comparisons so that an axis length that is not a number also ends in the
  // general form.
  if (!(lx >= Math3D::determinantMin) || !(ly >= Math3D::determinantMin) || !(lz >= Math3D::determinantMin))
    return 0.0;
  if (!(std::fabs(lz - 1.0) > kUnitRounding)) return 1.0;
  // These are the four results the fold would store: both radii times lz, and the X and Y lengths
  // divided by it. With lz = 2, radii 5 and 1 become 10 and 2 and the axes are halved, which keeps
  // every product of radius and axis.
  if (!detail::FoldKeeps(majorRadius, lz) || !detail::FoldKeeps(minorRadius, lz) ||
      !detail::FoldKeeps(lx, 1.0 / lz) || !detail::FoldKeeps(ly, 1.0 / lz))
    return 0.0;
  return lz;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbTorusSurface::MbTorusSurface(const MbPlacement3D& place, double major, double minor)
    : MbTorusSurface(major, minor, place, -kPi, kPi) {
  // The delegated constructor sets the full turn in v; this call cuts it where the tube meets the
  // axis. Radii 1 and 2 leave v in [-2.094, 2.094] and the surface open in v, while 5 and 1 keep
  // the whole turn.
  CalculateAngle();
}

// Takes v1 and v2 as given, without the cut at the axis that CalculateAngle makes. The caches have
// to start as a matching set (angle 0, cos 1, sin 0), because they are refreshed only when the
// angle moves.
MbTorusSurface::MbTorusSurface(double major, double minor, const MbPlacement3D& place, double v1, double v2)
    : MbElementarySurface(place), majorRadius(MajorRule(major, minor)), minorRadius(std::fabs(minor)),
      uClosed(true), vClosed(false), shapeType('?'), cacheU(0.0), cacheV(0.0), cosU(1.0), sinU(0.0),
      cosV(1.0), sinV(0.0) {
  umax = kTwoPi;
  vmin = v1;
  vmax = v2;
  vClosed = detail::SpansTurn(vmin, vmax);
}

// p0 is the centre, p1 the centre of the tube at u = 0 and p2 a point of the tube. (0,0,0),
// (5,0,0) and (5,0,2) give radii 5 and 2, X = (1,0,0) and Z = (0,0,1).
MbTorusSurface::MbTorusSurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2)
    : MbTorusSurface(MeridianPlacement(p0, p1, p2), p0.DistanceToPoint(p1), p1.DistanceToPoint(p2)) {}

// The axis runs from p0 towards p1, and the distance of p2 from it is the major radius, so here p2
// fixes the centre line of the tube and not its skin.
MbTorusSurface::MbTorusSurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2,
                               double minor)
    : MbTorusSurface(AxisPlacement(p0, p1, p2), AxisDistance(p0, p1, p2), minor) {}

MbTorusSurface::MbTorusSurface(const MbTorusSurface& other)
    : MbElementarySurface(other), majorRadius(other.majorRadius), minorRadius(other.minorRadius),
      uClosed(other.uClosed), vClosed(other.vClosed), shapeType(other.shapeType), cacheU(other.cacheU),
      cacheV(other.cacheV), cosU(other.cosU), sinU(other.sinU), cosV(other.cosV), sinV(other.sinV) {}

// Leaves a consistent zero torus for Read to fill; the closed flags match the full turns set in
// the body.
MbTorusSurface::MbTorusSurface(TapeInit tag)
    : MbElementarySurface(tag), majorRadius(0.0), minorRadius(0.0), uClosed(true), vClosed(true),
      shapeType('?'), cacheU(0.0), cacheV(0.0), cosU(1.0), sinU(0.0), cosV(1.0), sinV(0.0) {
  umax = kTwoPi;
  vmin = -kPi;
  vmax = kPi;
}

MbTorusSurface::~MbTorusSurface() {}

// The caches stay behind without harm: they hold the cosines and sines of angles and do not depend
// on the placement or the radii. The letter is copied because it describes the axes that come with
// Init_.
void MbTorusSurface::Init(const MbTorusSurface& other) {
  Init_(other);
  majorRadius = other.majorRadius;
  minorRadius = other.minorRadius;
  uClosed = other.uClosed;
  vClosed = other.vClosed;
  shapeType = other.shapeType;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbTorusSurface::IsA() const { return gt_TorusSurface; }

MbTorusSurface* MbTorusSurface::Duplicate() const { return new MbTorusSurface(*this); }

// Compares type, radii and placement, but not the limits, so two patches of one torus count as the
// same. The radius tolerance is relative: a radius of 50 allows 5e-9.
bool MbTorusSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_TorusSurface) return false;
  const MbTorusSurface& t = static_cast<const MbTorusSurface&>(other);
  // Tolerances by magnitude: a lemon (R < 0) or a torus with R = 0 must match its copy.
  if (!detail::Agree(t.majorRadius, majorRadius, std::fabs(majorRadius) * kSameRelative)) return false;
  if (!detail::Agree(t.minorRadius, minorRadius, std::fabs(minorRadius) * kSameRelative)) return false;
  return detail::SamePlacement(position, t.position);
}

bool MbTorusSurface::SetEqual(const GeometricItem& other) {
  // A surface of another type is refused before anything is changed, which also makes the cast
  // below valid.
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbTorusSurface&>(other));
  return true;
}

void MbTorusSurface::Transform(const MbMatrix3D& matrix) {
  // The matrix can change the lengths of the axes and the angles between them, so the letter has
  // to be settled again by the next CheckType.
  shapeType = '?';
  MbElementarySurface::Transform(matrix);
}

void MbTorusSurface::Rotate(const MbAxis3D& axis, double angle) {
  shapeType = '?';
  MbElementarySurface::Rotate(axis, angle);
}

double MbTorusSurface::DistanceToPoint(const MbCartPoint3D& p) const {
  return detail::FootDistance(*this, p);
}

// ---- MbSurface ------------------------------------------------------------------------------

bool MbTorusSurface::Scale(double sx, double sy, double sz, double&, double&) {
  shapeType = '?';
  // The geometry changes: a box kept would be stored with the new torus.
  gabarit.SetEmpty();
  position.Scale(sx, sy, sz);
  // Once position is scaled, the length of Z is moved into both radii: a length of 2 turns radii 5
  // and 1 into 10 and 2 and halves the axes. The ratio of the radii does not change, so the angle
  // at which the tube meets the axis, and with it the v limits, still holds.
  const double c = position.axisZ.Length();
  if (c > Math3D::determinantMin && std::fabs(1.0 - c) > kUnitRounding) {
    majorRadius *= c;
    minorRadius *= c;
    position.axisX /= c;
    position.axisY /= c;
    position.axisZ /= c;
  }
  return false;
}

double MbTorusSurface::GetUMin() const { return umin; }
double MbTorusSurface::GetVMin() const { return vmin; }
double MbTorusSurface::GetUMax() const { return umax; }
double MbTorusSurface::GetVMax() const { return vmax; }
bool MbTorusSurface::IsUClosed() const { return uClosed; }
bool MbTorusSurface::IsVClosed() const { return vClosed; }
double MbTorusSurface::GetUPeriod() const { return kTwoPi; }
double MbTorusSurface::GetVPeriod() const { return kTwoPi; }

// Both caches, in one pass when both angles are new.
inline void MbTorusSurface::CalCosSin(double u, double v) const {
  detail::UpdateCosSin2(u, cacheU, cosU, sinU, v, cacheV, cosV, sinV);
}

// The forms that take references correct the caller's own u and v through CheckParam before
// evaluating. The qualified call then runs this class's version without virtual dispatch; the
// derivatives below follow the same pattern.
void MbTorusSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  CheckParam(u, v);
  MbTorusSurface::_PointOn(u, v, p);
}

void MbTorusSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_DeriveU(u, v, d);
}

void MbTorusSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_DeriveV(u, v, d);
}

void MbTorusSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_DeriveUU(u, v, d);
}

void MbTorusSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_DeriveVV(u, v, d);
}

void MbTorusSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_DeriveUV(u, v, d);
}

void MbTorusSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_DeriveUUU(u, v, d);
}

void MbTorusSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_DeriveUUV(u, v, d);
}

void MbTorusSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_DeriveUVV(u, v, d);
}

void MbTorusSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_DeriveVVV(u, v, d);
}

void MbTorusSurface::Normal(double& u, double& v, MbVector3D& n) const {
  // CheckType comes first because it may rescale the radii and axes. Only the orthonormal form
  // corrects the parameters here; for the other letters u and v go to the base class as they came.
  if (CheckType() == 'N') {
    CheckParam(u, v);
    _Normal(u, v, n);
    return;
  }
  MbSurface::Normal(u, v, n);
}

void MbTorusSurface::NormalU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_NormalU(u, v, d);
}

void MbTorusSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  MbTorusSurface::_NormalV(u, v, d);
}

void MbTorusSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  CalCosSin(u, v);
  // The signed distance from the axis, in units of X and Y. Radii 1 and 2 give 3 at v = 0 and -1
  // at v = pi, where the point falls on the opposite side; v is not limited here, so such values
  // do occur.
  const double rho = majorRadius + minorRadius * cosV;
  p = position.origin + (position.axisX * cosU + position.axisY * sinU) * rho +
      position.axisZ * (minorRadius * sinV);
}

void MbTorusSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  CalCosSin(u, v);
  // The vector in brackets is E'(u), the derivative of E(u) = X cos u + Y sin u. The result
  // vanishes where the tube meets the axis, since the distance factor is 0 there.
  d = (position.axisY * cosU - position.axisX * sinU) * (majorRadius + minorRadius * cosV);
}

void MbTorusSurface::_DeriveV(double u, double v, MbVector3D& d) const {
  CalCosSin(u, v);
  d = (position.axisX * cosU + position.axisY * sinU) * (-minorRadius * sinV) +
      position.axisZ * (minorRadius * cosV);
}

void MbTorusSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  CalCosSin(u, v);
  d = (position.axisX * cosU + position.axisY * sinU) * -(majorRadius + minorRadius * cosV);
}

void MbTorusSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  CalCosSin(u, v);
  d = (position.axisX * cosU + position.axisY * sinU) * (-minorRadius * cosV) -
      position.axisZ * (minorRadius * sinV);
}

void MbTorusSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  CalCosSin(u, v);
  d = (position.axisY * cosU - position.axisX * sinU) * (-minorRadius * sinV);
}

void MbTorusSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  CalCosSin(u, v);
  // The third derivative of E(u) is -E'(u), so this is DeriveU negated.
  d = (position.axisY * cosU - position.axisX * sinU) * -(majorRadius + minorRadius * cosV);
}

void MbTorusSurface::_DeriveUUV(double u, double v, MbVector3D& d) const {
  CalCosSin(u, v);
  // Two signs cancel: differentiating E twice by u gives -E, and differentiating r cos v by v
  // gives -r sin v.
  d = (position.axisX * cosU + position.axisY * sinU) * (minorRadius * sinV);
}

void MbTorusSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  CalCosSin(u, v);
  d = (position.axisY * cosU - position.axisX * sinU) * (-minorRadius * cosV);
}

void MbTorusSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  CalCosSin(u, v);
  d = (position.axisX * cosU + position.axisY * sinU) * (minorRadius * sinV) -
      position.axisZ * (minorRadius * cosV);
}

void MbTorusSurface::_Normal(double u, double v, MbVector3D& n) const {
  if (CheckType() == 'N') {
    CalCosSin(u, v);
    // Needs no normalizing, because letter 'N' means unit and orthogonal axes. It points away from
    // the centre of the tube and stays a unit vector even on the axis, where DeriveU is zero and a
    // cross product would give no direction.
    n = (position.axisX * cosU + position.axisY * sinU) * cosV + position.axisZ * sinV;
    // On a left-handed placement the cross product of the u and v derivatives turns round, and the
    // closed form is negated to follow it. NormalU and NormalV take the same sign so that they
    // remain derivatives of this vector.
    if (position.left) n = -n;
    return;
  }
  MbSurface::_Normal(u, v, n);
}

void MbTorusSurface::_NormalU(double u, double v, MbVector3D& d) const {
  if (CheckType() == 'N') {
    CalCosSin(u, v);
    d = (position.axisY * cosU - position.axisX * sinU) * cosV;
    if (position.left) d = -d;
    return;
  }
  // The closed form holds for an orthonormal placement only; the other letters go through the
  // first and second derivatives.
  GeneralNormalDerivative(u, v, true, d);
}

void MbTorusSurface::_NormalV(double u, double v, MbVector3D& d) const {
  if (CheckType() == 'N') {
    CalCosSin(u, v);
    d = (position.axisX * cosU + position.axisY * sinU) * -sinV + position.axisZ * cosV;
    if (position.left) d = -d;
    return;
  }
  GeneralNormalDerivative(u, v, false, d);
}

int MbTorusSurface::GetUCount() const { return detail::AngleCount(uClosed, umax - umin, kUCountTurn); }

int MbTorusSurface::GetVCount() const { return detail::AngleCount(vClosed, vmax - vmin, kVCountTurn); }

double MbTorusSurface::StepU(double u, double v, double sag) const {
  return LeastStepU(u, v, sag, Math3D::higRenderAng);
}

double MbTorusSurface::StepV(double u, double v, double sag) const {
  return LeastStepV(u, v, sag, Math3D::higRenderAng);
}

double MbTorusSurface::LeastStepU(double u, double, double sag, double least) const {
  // The letter has to be settled before the radii are read: folding a Z of length 2 changes radii
  // 5 and 1 to 10 and 2, and rho from 6 to 12.
  const char type = CheckType();
  // The parallel at v = 0 serves for every v, so the step does not depend on v, which is left
  // unnamed.
  const double rho = majorRadius + minorRadius;
  if (detail::RoundSection(type)) return detail::ChordStep(rho, sag, Math3D::lowRenderAng, least);
  // ExtentsU reads cosU and sinU and does not refresh them, so the cache has to be brought to u
  // first.
  CalCosSinU(u);
  double a = 0.0, b = 0.0;
  ExtentsU(type, a, b);
  return detail::ExtentChordStep(rho, a, b, sag, least);
}

double MbTorusSurface::LeastStepV(double u, double v, double sag, double least) const {
  const char type = CheckType();
  // Only upright letters qualify. With 'C' and 'I' the axes X and Y are of unit or nearly unit
  // length but Z leans, so the section of the tube is in general an ellipse, although the
  // parallels are round.
  if (type == 'N' || type == 'R') return detail::ChordStep(minorRadius, sag, Math3D::lowRenderAng, least);
  v = std::min(std::max(v, -kHalfPi), kHalfPi);
  CalCosSin(u, v);
  double a = 0.0, b = 0.0;
  ExtentsV(type, a, b);
  return detail::ExtentChordStep(minorRadius, a, b, sag, least);
}

double MbTorusSurface::DeviationStepU(double u, double, double angle) const {
  const char type = CheckType();
  // No radius enters this step. A round section turns evenly with its parameter and the angle
  // passes through unchanged, while a stretched one has it adjusted by the extents.
  if (detail::RoundSection(type)) return angle;
  CalCosSinU(u);
  double a = 0.0, b = 0.0;
  ExtentsU(type, a, b);
  return detail::ExtentDeviationStep(angle, a, b);
}

double MbTorusSurface::DeviationStepV(double u, double v, double angle) const {
  const char type = CheckType();
  if (type == 'N' || type == 'R') return angle;
  CalCosSin(u, v);
  double a = 0.0, b = 0.0;
  ExtentsV(type, a, b);
  return detail::ExtentDeviationStep(angle, a, b);
}

bool MbTorusSurface::GetBreakInfoU(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsUClosed(), GetUMax() - GetUMin());
}

bool MbTorusSurface::GetBreakInfoV(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsVClosed(), GetVMax() - GetVMin());
}

double MbTorusSurface::CurvatureU(double, double v) const {
  // The curvature of the parallel as a circle, not the normal curvature of the surface: radii 5
  // and 1 give 1/6 at v = 0 and 1/4 at v = pi. The cap below keeps the result finite where the
  // parallel shrinks to a point.
  const double c = std::fabs(majorRadius + minorRadius * std::cos(v));
  return c > Math3D::lengthEpsilon ? 1.0 / c : 1.0 / Math3D::lengthEpsilon;
}

double MbTorusSurface::CurvatureV(double, double) const {
  return std::fabs(minorRadius) > Math3D::lengthEpsilon ? 1.0 / minorRadius : 1.0 / Math3D::lengthEpsilon;
}

double MbTorusSurface::GetRadius() const { return 0.0; }

double MbTorusSurface::GetFilletRadius() const {
  // Above this bound the tube stays clear of the axis, so the surface is whole just when v is
  // closed. Otherwise it is whole when the limits reach both points on the axis, at -(pi - a) and
  // pi - a: radii 1 and 2 give a = 1.047 and the ends -2.094 and 2.094.
  if (majorRadius > (1.0 - Math3D::lengthEpsilon) * minorRadius)
    return vClosed ? 0.0 : std::fabs(minorRadius);
  const double a = std::acos(majorRadius / minorRadius);
  return (a - kPi >= vmin && kPi - a <= vmax) ? 0.0 : std::fabs(minorRadius);
}

bool MbTorusSurface::Salient() const { return !position.left; }

bool MbTorusSurface::GetPoleVMin() const {
  double c = 0.0;
  // PoleAngle sets c only when it returns true, so it must be tested first; a torus whose tube
  // stays clear of the axis has no poles at any limit.
  return PoleAngle(c) && std::fabs(vmin + c) < Math3D::paramRegion;
}

bool MbTorusSurface::GetPoleVMax() const {
  double c = 0.0;
  return PoleAngle(c) && std::fabs(vmax - c) < Math3D::paramRegion;
}

bool MbTorusSurface::IsPole(double, double v) const {
  double c = 0.0;
  // Both meeting points are tested whatever the v limits are, so a pole can be reported for a v
  // outside the patch.
  return PoleAngle(c) && (std::fabs(v - c) < Math3D::paramRegion || std::fabs(v + c) < Math3D::paramRegion);
}

// ---- conversions ----------------------------------------------------------------------------

MbSplineSurface* MbTorusSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  // Either interval being refused gives null before anything is built.
  if (!CheckExParamRgn(umin, umax, uClosed, ua, ub) || !CheckExParamRgn(vmin, vmax, vClosed, va, vb))
    return nullptr;
  const MbVector3D& x = position.axisX;
  const MbVector3D& z = position.axisZ;
  // Places the tube's circle at u = 0: centre O + R X, angle measured from X towards Z. The third
  // axis is made by a cross product, so the handedness flag is cleared even when the torus itself
  // is left-handed.
  MbPlacement3D meridianPlace = position;
  meridianPlace.origin = position.origin + x * majorRadius;
  meridianPlace.axisY = z;
  meridianPlace.axisZ = x | z;
  meridianPlace.left = false;
  MbNurbs3D meridian;
  if (!detail::SectionNurbs(meridianPlace, minorRadius, va, vb, flag, meridian)) return nullptr;
  // The meridian lies in the plane of X and Z: each control point is O + a X + h Z. Solving in
  // that basis keeps a parallel exact on any placement, and a keeps its sign where a control point
  // lies across the axis (a tube that reaches the axis).
  const double xx = x * x, xz = x * z, zz = z * z;
  // The Gram determinant of X and Z: 1 for orthonormal axes, 0 when they are parallel or one has
  // no length. The test below also refuses a value that is not a number.
  const double det = xx * zz - xz * xz;
  if (!(det > 0.0)) return nullptr;
  return detail::RevolvedSections(meridian, ua, ub, va, vb, flag,
                                  [&](const MbCartPoint3D& point, MbPlacement3D& place, double& radius) {
                                    // Solves w = a X + h Z by Cramer's rule; a becomes the radius
                                    // of the parallel and h its shift along Z. For unit axes with
                                    // X * Z = 0.5 and w = 3 X + 2 Z: wx = 4, wz = 3.5, det = 0.75,
                                    // so a = 2.25 / 0.75 = 3 and h = 1.5 / 0.75 = 2.
                                    const MbVector3D w = point - position.origin;
                                    const double wx = w * x, wz = w * z;
                                    radius = (wx * zz - wz * xz) / det;
                                    place = position;
                                    place.Move(z * ((wz * xx - wx * xz) / det));
                                  });
}

MbSplineSurface* MbTorusSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

MbSurface* MbTorusSurface::Offset(double distance, bool) {
  const double lx = position.axisX.Length();
  // The minor radius counts in units of the axis length, so with |X| = 2 a distance of 1 changes
  // it by 0.5. A length close to 1 or close to 0 leaves the distance undivided.
  const double d =
      (std::fabs(lx - 1.0) >= Math3D::paramEpsilon && lx >= Math3D::paramEpsilon) ? distance / lx : distance;
  // On a left-handed placement the normal points into the tube, so a positive distance thins it: 3
  // offset by 1 gives 4 right-handed and 2 left-handed.
  const double r = position.left ? minorRadius - d : minorRadius + d;
  // Tested before the copy is allocated; a radius that is not a number fails as well.
  if (!(r >= Math3D::lengthEpsilon)) return nullptr;
  MbTorusSurface* offset = new MbTorusSurface(*this);
  offset->minorRadius = r;
  // A new minor radius moves the points where the tube meets the axis. With R = 2, growing r from
  // 1 to 3 cuts a full turn in v to [-2.301, 2.301]. The cut only narrows such limits, so an
  // offset back does not restore the turn.
  offset->CalculateAngle();
  offset->gabarit.SetEmpty();
  return offset;
}

MbCurve3D* MbTorusSurface::CurveU(double v, MbCartPoint* range) {
  MbPlacement3D place(position);
  place.Move(position.axisZ * (minorRadius * std::sin(v)));
  double rho = majorRadius + minorRadius * std::cos(v);
  if (rho < 0.0) {
    // The parallel of a lemon across the axis: the same points on the axes turned by pi.
    place.axisX = -place.axisX;
    // Turning X and Y together keeps the handedness, and u keeps its meaning on the curve because
    // rho E(u) equals (-rho)(-E(u)).
    place.axisY = -place.axisY;
    rho = -rho;
  }
  const MbCircle3D circle(place, rho);
  // The range carries the start and end of u in its x and y and is not checked against the limits;
  // without it the curve spans [umin, umax].
  return range != nullptr ? circle.Trimmed(range->x, range->y, 1) : circle.Trimmed(umin, umax, 1);
}

MbCurve3D* MbTorusSurface::CurveV(double u, MbCartPoint* range) {
  MbPlacement3D place;
  // The circle's X axis is the direction at u and its Y axis is Z, so the curve parameter equals v
  // of the surface. With a negative major radius the centre lands across the axis, as it does in
  // _PointOn.
  const MbVector3D e = position.axisX * std::cos(u) + position.axisY * std::sin(u);
  place.origin = position.origin + e * majorRadius;
  place.axisX = e;
  place.axisY = position.axisZ;
  place.axisZ = place.axisX | place.axisY;
  place.left = false;
  const MbCircle3D circle(place, minorRadius);
  return range != nullptr ? circle.Trimmed(range->x, range->y, 1) : circle.Trimmed(vmin, vmax, 1);
}

void MbTorusSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                    SArray<double>& us, SArray<double>& vs) const {
  if (kind > 0) {
    // For a positive kind the sag argument is used as an angle of deviation, not as a chord
    // height.
    double stepU = DeviationStepU(0.0, 0.0, sag), stepV = DeviationStepV(0.0, 0.0, sag);
    detail::CapTesselationSteps(ua, ub, va, vb, stepU, stepV);
    AddTesselation(stepV, va, vb, vs);
    AddTesselation(stepU, ua, ub, us);
    return;
  }
  const double least = detail::kLeastTesselationStep;
  // Calls the Least forms directly, because StepU and StepV would stop at Math3D::higRenderAng;
  // the fitting that follows may then alter both steps before the lines are laid.
  double stepU = LeastStepU(0.0, 0.0, sag, least), stepV = LeastStepV(0.0, 0.0, sag, least);
  detail::FitTesselationSteps(ua, ub, va, vb, stepU, stepV);
  AddTesselation(stepV, va, vb, vs);
  AddTesselation(stepU, ua, ub, us);
}

bool MbTorusSurface::IsSimilarToSurface(const MbSurface& other) const {
  // The type is tested on the surface that GetSurface returns, not on the argument itself, and the
  // cast below relies on that test.
  const MbSurface& g = other.GetSurface();
  if (g.IsA() != IsA()) return false;
  if (IsSame(g)) return true;
  return SimilarShape(static_cast<const MbTorusSurface&>(g));
}

bool MbTorusSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& g = other.GetSurface();
  if (g.IsA() != IsA()) return false;
  if (IsSame(g)) {
    matrix.Init();
    return true;
  }
  // On failure the matrix is left as the caller passed it, here and for another type.
  if (!SimilarShape(static_cast<const MbTorusSurface&>(g))) return false;
  detail::ParamMap(*this, other, g, g.GetUMax() - g.GetUMin(), matrix);
  return true;
}

void MbTorusSurface::SetLimit(double ua, double va, double ub, double vb) {
  // The limits have to be in place first: the closed flag in u is derived from them, and
  // CalculateAngle then cuts v at the axis and settles the closed flag in v.
  detail::Limits{umin, umax, vmin, vmax}.Order(ua, va, ub, vb);
  uClosed = detail::SpansTurn(umin, umax);
  CalculateAngle();
  // The box follows the limits; a kept one would be stored as it was.
  gabarit.SetEmpty();
}

void MbTorusSurface::IncludePoint(double u, double v) {
  // When the point already lies inside, nothing changes and the box is kept.
  if (!detail::Limits{umin, umax, vmin, vmax}.Include(u, v)) return;
  uClosed = detail::SpansTurn(umin, umax);
  // A v beyond the point where the tube meets the axis is cut back here, so the limits may end
  // short of the v passed in.
  CalculateAngle();
  gabarit.SetEmpty();
}

// The radii as settling the letter leaves them, so the scales do not change when it folds.
double MbTorusSurface::GetUParamToUnit() const {
  // Works out the fold that CheckType would make without making it. With |Z| = 2 and radii 5 and 1
  // the sum is 12 now; once the letter is settled the stored radii are 10 and 2, the fold counts
  // as 1 and the sum is 12 again.
  const double fold = shapeType == '?' ? ZFold(position, majorRadius, minorRadius) : 1.0;
  const double k = fold > 0.0 ? fold : 1.0;
  // Each radius is multiplied on its own, as CheckType does, so the rounding of the sum agrees
  // before and after the fold.
  const double s = k == 1.0 ? majorRadius + minorRadius : majorRadius * k + minorRadius * k;
  return s > Math3D::metricRegion ? kTwoPi / s : 1.0;
}

double MbTorusSurface::GetVParamToUnit() const {
  const double fold = shapeType == '?' ? ZFold(position, majorRadius, minorRadius) : 1.0;
  // A fold of 0 means the general form, where CheckType leaves the radii alone, so the stored
  // radius is used as it is.
  const double r = fold > 0.0 && fold != 1.0 ? minorRadius * fold : minorRadius;
  return r > Math3D::metricRegion ? kTwoPi / r : 1.0;
}

// ---- own operations -------------------------------------------------------------------------

void MbTorusSurface::CheckParam(double& u, double& v) const {
  WrapOrClamp(uClosed, umin, umax, u);
  WrapOrClamp(vClosed, vmin, vmax, v);
}

void MbTorusSurface::CalCosSinU(double u) const { detail::UpdateCosSin(u, cacheU, cosU, sinU); }

void MbTorusSurface::CalCosSinV(double v) const { detail::UpdateCosSin(v, cacheV, cosV, sinV); }

char MbTorusSurface::CheckType() const {
  if (shapeType != '?') return shapeType;
  // Settling the letter folds the length of Z into both radii in place: a const operation by
  // contract, since no point of the surface moves.
  MbPlacement3D& p = const_cast<MbPlacement3D&>(position);
  double lx = p.axisX.Length(), ly = p.axisY.Length();
  // Taken before any member changes, since it depends on the unfolded axes and radii.
  const double lz = ZFold(p, majorRadius, minorRadius);
  if (lz == 0.0) {
    shapeType = 'A';
    return shapeType;
  }
  if (lz != 1.0) {
    majorRadius *= lz;
    minorRadius *= lz;
    p.axisZ /= lz;
    p.axisX /= lz;
    p.axisY /= lz;
    // The local lengths follow the division, because the tests below need those of the folded
    // axes.
    lx /= lz;
    ly /= lz;
  }
  // The deviations are kept from before the lengths are set to 1, because the division and the
  // nearly round test both use them.
  const double gx = std::fabs(lx - 1.0), gy = std::fabs(ly - 1.0);
  const bool unitX = gx < Math3D::constDoubleRegion, unitY = gy < Math3D::constDoubleRegion;
  if (unitX) {
    if (gx > kUnitRounding) p.axisX /= lx;
    lx = 1.0;
  }
  if (unitY) {
    if (gy > kUnitRounding) p.axisY /= ly;
    ly = 1.0;
  }
  // The tolerance grows with the axis lengths, so it bounds the cosine of the angle between X and
  // Y. A skewed pair has no round or elliptic form with these axes and gets the general letter.
  if (!(std::fabs(p.axisX * p.axisY) < Math3D::constDoubleRegion * lx * ly)) {
    shapeType = 'A';
    return shapeType;
  }
  // Z is of unit length after the fold, up to rounding, so only the length of the other axis
  // scales the tolerance.
  const bool upright = std::fabs(p.axisX * p.axisZ) < Math3D::constDoubleRegion * lx &&
                       std::fabs(p.axisY * p.axisZ) < Math3D::constDoubleRegion * ly;
  const bool near = gx < kNearlyRoundBand && gy < kNearlyRoundBand;
  // With Z upright, X and Y of unit length give 'N', lengths such as 1.005 and 1 give 'R', and 1.2
  // and 1 give 'O'. The same three steps with a leaning Z give 'C', 'I' and 'E'.
  if (upright)
    shapeType = unitX && unitY ? 'N' : (near ? 'R' : 'O');
  else
    shapeType = unitX && unitY ? 'C' : (near ? 'I' : 'E');
  return shapeType;
}

void MbTorusSurface::CalculateAngle() {
  // Keeps v between the two points where the tube meets the axis, so that no part is covered
  // twice. It has to run after each change of the radii ratio or of the v limits.
  double c = 0.0;
  if (PoleAngle(c)) {
    if (vmin < -c) vmin = -c;
    if (vmax > c) vmax = c;
    // Limits wholly beyond a meeting point cross over when cut: with c = 2.094, [2.5, 3] becomes
    // [2.5, 2.094]. The full range [-c, c] is taken instead.
    if (vmax < vmin) {
      vmin = -c;
      vmax = c;
    }
  }
  vClosed = detail::SpansTurn(vmin, vmax);
}

void MbTorusSurface::GetMinorCentre(double u, MbCartPoint3D& c) const {
  c = position.origin + (position.axisX * std::cos(u) + position.axisY * std::sin(u)) * majorRadius;
}

double MbTorusSurface::MinorCentreProjection(MbCartPoint3D& p) const {
  // The height along Z plays no part: the result is the angle of the point about the axis, in the
  // frame of the placement.
  const MbCartPoint3D q = detail::LocalPoint(position, p);
  return detail::PolarAngle(q.x, q.y);
}

bool MbTorusSurface::PoleAngle(double& c) const {
  const double r = minorRadius, big = majorRadius;
  // Solves R + r cos v = 0 for v = -c and c. The small margin lets a tube that just touches the
  // axis count as reaching it; on false c is not written.
  if (!((1.0 + Math3D::lengthEpsilon) * r >= big)) return false;
  if (big < 0.0)
    c = std::acos(std::min(1.0, std::fabs(big) / r));
  else if (big >= r)
    c = kPi;
  else
    c = kPi - std::acos(big / r);
  return true;
}

void MbTorusSurface::GeneralNormalDerivative(double u, double v, bool byU, MbVector3D& d) const {
  MbVector3D du, dv, n, duu, duv, dvv;
  _DeriveU(u, v, du);
  _DeriveV(u, v, dv);
  MbSurface::_Normal(u, v, n);
  _DeriveUU(u, v, duu);
  _DeriveUV(u, v, duv);
  _DeriveVV(u, v, dvv);
  // The three products with the normal are the coefficients of the second form; together with the
  // first derivatives they give the derivative of the normal in the direction byU selects.
  d = detail::NormalDerivative(du, dv, duu * n, duv * n, dvv * n, byU);
}

void MbTorusSurface::ExtentsU(char type, double& a, double& b) const {
  // For these letters X and Y are orthogonal, so the lengths follow from Pythagoras; a is the
  // length of E'(u) and b that of E''(u). Lengths 2 and 1 at u = 0 give a = 1 and b = 2. cosU and
  // sinU must already be at u.
  if (type == 'O' || type == 'E') {
    const double lx = position.axisX.Length(), ly = position.axisY.Length();
    a = std::hypot(lx * sinU, ly * cosU);
    b = std::hypot(lx * cosU, ly * sinU);
  } else {
    a = (position.axisY * cosU - position.axisX * sinU).Length();
    b = (position.axisX * -cosU - position.axisY * sinU).Length();
  }
}

void MbTorusSurface::ExtentsV(char type, double& a, double& b) const {
  // All three axes are orthogonal for 'O' and Z is of unit length, so Z adds just cosV or sinV.
  // The other letters need the full vectors, as Z may lean on the section direction.
  if (type == 'O') {
    const double p = position.axisX.Length() * cosU, q = position.axisY.Length() * sinU;
    a = std::sqrt((p * sinV) * (p * sinV) + (q * sinV) * (q * sinV) + cosV * cosV);
    b = std::sqrt((p * cosV) * (p * cosV) + (q * cosV) * (q * cosV) + sinV * sinV);
  } else {
    const MbVector3D e = position.axisX * cosU + position.axisY * sinU;
    a = (e * -sinV + position.axisZ * cosV).Length();
    b = (e * cosV + position.axisZ * sinV).Length();
  }
}

bool MbTorusSurface::SimilarShape(const MbTorusSurface& g) const {
  const MbPlacement3D& q = g.position;
  if (!(position.origin == q.origin) || !position.axisZ.Colinear(q.axisZ)) return false;
  const double lx = position.axisX.Length(), lxB = q.axisX.Length();
  // Each torus needs X and Y of equal length, because otherwise a turn about the axis would not
  // carry it onto itself.
  if (!(std::fabs(lx - position.axisY.Length()) < Math3D::lengthEpsilon)) return false;
  if (!(std::fabs(lxB - q.axisY.Length()) < Math3D::lengthEpsilon)) return false;
  const double tol = Math3D::paramEpsilon * std::fabs(minorRadius);
  // Radii are compared as true lengths: 5 on axes of length 2 matches 10 on unit axes. The sign of
  // the major radius counts, so a lemon does not match a torus of the opposite sign.
  return detail::Agree(g.majorRadius * lxB, majorRadius * lx, tol) &&
         detail::Agree(g.minorRadius * lxB, minorRadius * lx, tol);
}

void MbTorusSurface::Read(reader& in, MbTorusSurface* obj) {
  // The error word collects errors over the whole stream, so the bit is noted beforehand; an error
  // raised by an earlier object does not empty this one.
  const bool badBefore = (in.ErrorWord() & tapeBadObject) != 0;
  MbElementarySurface::Read(in, obj);
  const bool badPlacement = !badBefore && (in.ErrorWord() & tapeBadObject) != 0;
  double major = 0.0, minor = 0.0;
  in >> major >> minor;
  const bool badRadii = !std::isfinite(major) || !std::isfinite(minor);
  if (badRadii) in.SetError(tapeBadObject);
  detail::ReadLimits(in, -kPi, kPi, detail::Limits{obj->umin, obj->umax, obj->vmin, obj->vmax});
  // ReadLimits reports through the same bit, so it can be blamed only when nothing before it had
  // raised the bit.
  const bool badLimits = !badBefore && !badPlacement && !badRadii && (in.ErrorWord() & tapeBadObject) != 0;
  if (badPlacement || badRadii || badLimits) {
    // A damaged record leaves the empty torus, not a mix of read and default parts.
    obj->position = MbPlacement3D();
    obj->gabarit.SetEmpty();
    obj->umin = 0.0;
    obj->umax = kTwoPi;
    obj->vmin = -kPi;
    obj->vmax = kPi;
    obj->majorRadius = 0.0;
    obj->minorRadius = 0.0;
  } else {
    obj->majorRadius = major;
    obj->minorRadius = minor;
  }
  obj->uClosed = detail::SpansTurn(obj->umin, obj->umax);
  // Needs the radii and limits stored above. The closed flags, letter and caches are not part of
  // the record, so they are rebuilt here, the caches again as the matching set for angle 0.
  obj->CalculateAngle();
  obj->shapeType = '?';
  obj->cacheU = obj->cacheV = 0.0;
  obj->cosU = obj->cosV = 1.0;
  obj->sinU = obj->sinV = 0.0;
}

void MbTorusSurface::Write(writer& out, const MbTorusSurface* obj) {
  // The order (elementary part, major radius, minor radius, limits) has to stay the one Read
  // expects.
  MbElementarySurface::Write(out, obj);
  out << obj->majorRadius << obj->minorRadius;
  detail::WriteLimits(out, obj->umin, obj->umax, obj->vmin, obj->vmax);
}

TAPE_REGISTER(MbTorusSurface);
