// The cylinder: construction, evaluation with the cos/sin cache, the shape letter, counts and
// steps, limits, transformations, the closed-form projections, the circle intersection, the
// tangency solvers, conversions, placements, box, tessellation, similarity and the record.
#include "vw3surf/elementary/cylinder.h"

#include <algorithm>
#include <cmath>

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
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/detail/revolution.h"
#include "vw3surf/elementary/detail/section_nurbs.h"
#include "vw3surf/elementary/plane.h"

namespace {

// The period of u. In this parameterisation u is an angle in radians around axisZ, while v is a
// fraction of height, so a whole cylinder covers 0 to 2 pi by 0 to 1.
constexpr double kTwoPi = Math::PI2;
// Relative agreement of radius and height in IsSame.
constexpr double kSameRelative = 1e-10;
// Sample intervals: a whole turn and the v direction.
constexpr int kUCountClosed = 64;
constexpr int kVCount = 10;
// Share of a range that one Newton step may take, and the growth allowed against it.
constexpr double kNewtonRangeShare = 0.1;
constexpr double kNewtonStepLimit = 1000.0 * 10.0;
// Convergence relaxed after the last Newton step.
constexpr double kNewtonLastStep = 10.0;
constexpr double kNewtonDoubling = 1000.0;

MbVector3D Zero() { return MbVector3D(0.0, 0.0, 0.0); }

// Callers pass tests of the form x > 0.0, so a zero length counts as negative.
double Sign(bool positive) { return positive ? 1.0 : -1.0; }

// dN/du of a surface with Puv = Pvv = 0 (M = N = 0): Weingarten's equations, -(L / E) Pu where Pv
// is across Pu.
MbVector3D NormalDerivativeU(const MbVector3D& du, const MbVector3D& duu, const MbVector3D& dv) {
  // The unit normal is needed for L = Puu * n; a degenerate cross product stays zero and makes L
  // zero. For radius 2 with unit axes, L = -2 and E = 4, so the factor -(L / E) is 0.5, and
  // applied to a Pu of length 2 it gives the unit tangent that the 'N' branch of NormalU writes
  // down directly.
  MbVector3D n = du | dv;
  const double length = n.Length();
  if (length != 0.0) n /= length;
  return detail::NormalDerivative(du, dv, duu * n, 0.0, 0.0, true);
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbCylinderSurface::MbCylinderSurface(const MbPlacement3D& placement, double r, double h)
    : MbElementarySurface(placement), radius(std::fabs(r)), height(std::fabs(h)), uClosed(true),
      shapeType('?'), cacheU(0.0), cosU(1.0), sinU(0.0) {
  // The limits start as a whole turn and the full height: v is multiplied by height, so vmax = 1
  // is the far end whatever the height.
  umax = kTwoPi;
  vmax = 1.0;
}

// Unlike the constructor that takes the placement first, this one keeps the signs of r and h. The
// normals and the projections therefore have to handle negative lengths.
MbCylinderSurface::MbCylinderSurface(double r, double h, const MbPlacement3D& placement)
    : MbElementarySurface(placement), radius(r), height(h), uClosed(true), shapeType('?'), cacheU(0.0),
      cosU(1.0), sinU(0.0) {
  umax = kTwoPi;
  vmax = 1.0;
}

MbCylinderSurface::MbCylinderSurface(const MbCartPoint3D& origin, const MbVector3D& axis, double r, bool left)
    : MbElementarySurface(MbPlacement3D(origin, axis, left)), radius(std::fabs(r)), height(std::fabs(r)),
      uClosed(true), shapeType('?'), cacheU(0.0), cosU(1.0), sinU(0.0) {
  // The height defaults to the radius. For a radius close to zero it becomes 1, because a zero
  // height would make every v-derivative zero and leave v undetermined by a point's height.
  if (height < Math3D::lengthRegion) height = 1.0;
  umax = kTwoPi;
  vmax = 1.0;
}

MbCylinderSurface::MbCylinderSurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1,
                                     const MbCartPoint3D& p2)
    : MbElementarySurface(MbPlacement3D(p0, p1 - p0, p2 - p0, false)), radius(0.0),
      height(p0.DistanceToPoint(p1)), uClosed(true), shapeType('?'), cacheU(0.0), cosU(1.0), sinU(0.0) {
  // The radius is the part of p2 - p0 along axisX, not the distance to p0. With p0 at the origin,
  // p1 = (0, 0, 5), p2 = (3, 0, 4) and axisX = (1, 0, 0), the radius is 3 although p2 lies 5 away.
  radius = std::fabs(position.axisX * (p2 - p0));
  umax = kTwoPi;
  vmax = 1.0;
}

// The shape letter can be copied because the placement and lengths it describes come along. The
// three cache members must travel together, since cosU and sinU mean nothing without their cacheU.
MbCylinderSurface::MbCylinderSurface(const MbCylinderSurface& other)
    : MbElementarySurface(other), radius(other.radius), height(other.height), uClosed(other.uClosed),
      shapeType(other.shapeType), cacheU(other.cacheU), cosU(other.cosU), sinU(other.sinU) {}

MbCylinderSurface::MbCylinderSurface(TapeInit tag)
    : MbElementarySurface(tag), radius(0.0), height(0.0), uClosed(true), shapeType('?'), cacheU(0.0),
      cosU(1.0), sinU(0.0) {
  umax = kTwoPi;
  vmax = 1.0;
}

MbCylinderSurface::~MbCylinderSurface() {}

// ---- re-initialisation ----------------------------------------------------------------------

void MbCylinderSurface::Init(const MbCylinderSurface& other) {
  Init_(other);
  shapeType = other.shapeType;
  radius = other.radius;
  height = other.height;
  uClosed = other.uClosed;
}

// Only the geometry is replaced: the limits and uClosed stay as they were. The letter goes back to
// '?' and the box is emptied, so both are worked out again for the new placement. The cos/sin
// cache depends on u alone and survives.
void MbCylinderSurface::Init(const MbPlacement3D& placement, double r, double h) {
  shapeType = '?';
  position = placement;
  radius = std::fabs(r);
  height = std::fabs(h);
  gabarit.SetEmpty();
}

// A circle gives no height, so the present one is kept. The radius is taken with the circle's own
// sign.
void MbCylinderSurface::Init(const MbCircle3D& circle) {
  shapeType = '?';
  position = circle.GetPlacement();
  radius = circle.radius;
  gabarit.SetEmpty();
}

// The segment becomes the axis, and the point gives both the radius and the direction u = 0. For a
// segment from (0, 0, 0) to (0, 0, 4) and the point (3, 0, 1), w * d is 1, across is (3, 0, 0),
// the height is 4 and the radius 3. The two zero tests avoid a division by zero for a segment of
// no length or a point on the axis.
void MbCylinderSurface::Init(const MbLineSegment3D& segment, const MbCartPoint3D& point) {
  const MbCartPoint3D& a = segment.GetPoint1();
  MbVector3D d = segment.GetPoint2() - a;
  height = d.Length();
  if (height != 0.0) d /= height;
  const MbVector3D w = point - a;
  MbVector3D across = w - d * (w * d);
  radius = across.Length();
  if (radius != 0.0) across /= radius;
  shapeType = '?';
  position.Init(a, d, across, false);
  gabarit.SetEmpty();
}

// Builds the cylinder of radius r that touches both planes. Each plane is shifted by r to its
// chosen side, and the line where the shifted planes meet is the axis. A side of zero or less
// means the negative side. When there is no such line the answer is false and the cylinder is
// unchanged.
bool MbCylinderSurface::Init(const MbPlane& plane1, const MbPlane& plane2, int side1, int side2, double r) {
  const MbPlacement3D& p1 = plane1.GetPlacement();
  const MbPlacement3D& p2 = plane2.GetPlacement();
  MbPlacement3D a, b;
  a.Init(p1, side1 > 0 ? r : -r);
  b.Init(p2, side2 > 0 ? r : -r);
  MbCartPoint3D point;
  MbVector3D direction;
  if (!a.PlanesIntersection(b, point, direction)) return false;
  // Points from the axis back to the first plane, so u = 0 is the line of contact with it. For the
  // plane z = 0, side 1 and r = 3, the axis runs at z = 3 and x0 is (0, 0, -1), which puts the
  // point of u = 0 at z = 0.
  const MbVector3D x0 = side1 > 0 ? -p1.axisZ : p1.axisZ;
  Init(MbPlacement3D(point, direction, x0, false), r, height);
  return true;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbCylinderSurface::IsA() const { return gt_CylinderSurface; }

MbCylinderSurface* MbCylinderSurface::Duplicate() const { return new MbCylinderSurface(*this); }

// Compares the radius, the height and the placement. The limits take no part, so two different
// patches of one cylinder count as the same; GetMatrixToSurface relies on this when it answers
// with the identity.
bool MbCylinderSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_CylinderSurface) return false;
  const MbCylinderSurface& c = static_cast<const MbCylinderSurface&>(other);
  // Tolerances scale with the magnitudes: a zero or negative radius must still match its copy.
  if (!detail::Agree(c.radius, radius, std::fabs(radius) * kSameRelative)) return false;
  if (!detail::Agree(c.height, height, std::fabs(height) * kSameRelative)) return false;
  return detail::SamePlacement(position, c.position);
}

bool MbCylinderSurface::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbCylinderSurface&>(other));
  return true;
}

// A matrix may stretch or skew the axes, so the settled letter no longer holds and CheckType must
// find it again. Rotate and Scale drop it in the same way.
void MbCylinderSurface::Transform(const MbMatrix3D& matrix) {
  shapeType = '?';
  MbElementarySurface::Transform(matrix);
}

void MbCylinderSurface::Rotate(const MbAxis3D& axis, double angle) {
  shapeType = '?';
  MbElementarySurface::Rotate(axis, angle);
}

double MbCylinderSurface::DistanceToPoint(const MbCartPoint3D& p) const {
  return detail::FootDistance(*this, p);
}

// ---- MbSurface ------------------------------------------------------------------------------

bool MbCylinderSurface::Scale(double sx, double sy, double sz, double&, double&) {
  shapeType = '?';
  // Scaling acts on the axis vectors first. FoldScaledAxes then gets the placement together with
  // radius and height, so that the lengths the axes picked up can move into those two.
  position.Scale(sx, sy, sz);
  if (!gabarit.IsEmpty()) gabarit.Scale(sx, sy, sz);
  double growth = 0.0;
  detail::FoldScaledAxes(position, radius, height, growth);
  return false;
}

double MbCylinderSurface::GetUMin() const { return umin; }
double MbCylinderSurface::GetVMin() const { return vmin; }
double MbCylinderSurface::GetUMax() const { return umax; }
double MbCylinderSurface::GetVMax() const { return vmax; }
bool MbCylinderSurface::IsUClosed() const { return uClosed; }
bool MbCylinderSurface::IsVClosed() const { return false; }
// The period is 2 pi for an open arc as well. Whether the surface closes is a separate question,
// answered by uClosed.
double MbCylinderSurface::GetUPeriod() const { return kTwoPi; }
double MbCylinderSurface::GetVPeriod() const { return 0.0; }

// The plain evaluators pass the caller's u and v through CheckParam by reference, so the caller
// may get them back corrected. The underscore forms take the values as given and also evaluate
// beyond the limits, which the extended searches need.
void MbCylinderSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  CheckParam(u, v);
  _PointOn(u, v, p);
}

void MbCylinderSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveU(u, v, d);
}

void MbCylinderSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveV(u, v, d);
}

void MbCylinderSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUU(u, v, d);
}

// The derivative is zero everywhere, but CheckParam still has to run: correcting the caller's
// parameters is part of what the plain evaluators do.
void MbCylinderSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbCylinderSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbCylinderSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUUU(u, v, d);
}

void MbCylinderSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbCylinderSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbCylinderSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbCylinderSurface::Normal(double& u, double& v, MbVector3D& n) const {
  CheckParam(u, v);
  _Normal(u, v, n);
}

// With the letter 'N' the axes are taken as perpendicular unit vectors, so the derivative of the
// normal is just the signed unit tangent. For other sections, the length and direction of the
// normal's change vary with u, and the general formula is used.
void MbCylinderSurface::NormalU(double& u, double& v, MbVector3D& d) const {
  if (CheckType() == 'N') {
    CheckParam(u, v);
    CalCosSin(u);
    d = (position.axisY * cosU - position.axisX * sinU) * NormalSign();
    return;
  }
  MbVector3D du, duu, dv;
  DeriveU(u, v, du);
  DeriveUU(u, v, duu);
  DeriveV(u, v, dv);
  d = NormalDerivativeU(du, duu, dv);
}

void MbCylinderSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

// For radius 2, height 10, u = pi / 2 and v = 0.25 this gives origin + 2 * axisY + 2.5 * axisZ.
// The axes are not normalised here, so any length they carry scales the point as well.
void MbCylinderSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  CalCosSin(u);
  p = position.origin + (position.axisX * cosU + position.axisY * sinU) * radius +
      position.axisZ * (height * v);
}

void MbCylinderSurface::_DeriveU(double u, double, MbVector3D& d) const {
  CalCosSin(u);
  d = (position.axisY * cosU - position.axisX * sinU) * radius;
}

void MbCylinderSurface::_DeriveV(double, double, MbVector3D& d) const { d = position.axisZ * height; }

void MbCylinderSurface::_DeriveUU(double u, double, MbVector3D& d) const {
  CalCosSin(u);
  d = (position.axisX * cosU + position.axisY * sinU) * -radius;
}

void MbCylinderSurface::_DeriveVV(double, double, MbVector3D& d) const { d = Zero(); }
void MbCylinderSurface::_DeriveUV(double, double, MbVector3D& d) const { d = Zero(); }

// Differentiating cos and sin three times gives back the first derivative with the opposite sign.
void MbCylinderSurface::_DeriveUUU(double u, double, MbVector3D& d) const {
  CalCosSin(u);
  d = (position.axisY * cosU - position.axisX * sinU) * -radius;
}

void MbCylinderSurface::_DeriveUUV(double, double, MbVector3D& d) const { d = Zero(); }
void MbCylinderSurface::_DeriveUVV(double, double, MbVector3D& d) const { d = Zero(); }
void MbCylinderSurface::_DeriveVVV(double, double, MbVector3D& d) const { d = Zero(); }

// CachedNormal has no u of its own and reads cosU and sinU, so the cache must be set to this u
// first.
void MbCylinderSurface::_Normal(double u, double, MbVector3D& n) const {
  CalCosSin(u);
  CachedNormal(n);
}

void MbCylinderSurface::_NormalU(double u, double v, MbVector3D& d) const {
  if (CheckType() == 'N') {
    CalCosSin(u);
    d = (position.axisY * cosU - position.axisX * sinU) * NormalSign();
    return;
  }
  MbVector3D du, duu, dv;
  _DeriveU(u, v, du);
  _DeriveUU(u, v, duu);
  _DeriveV(u, v, dv);
  d = NormalDerivativeU(du, duu, dv);
}

void MbCylinderSurface::_NormalV(double, double, MbVector3D& d) const { d = Zero(); }

int MbCylinderSurface::GetUCount() const { return detail::AngleCount(uClosed, umax - umin, kUCountClosed); }

int MbCylinderSurface::GetVCount() const { return kVCount; }

double MbCylinderSurface::StepU(double u, double, double sag) const {
  // CheckType has to come first, in a statement of its own: settling the letter can rewrite the
  // placement and radius that are passed on below. On a round section the step is the same at any
  // angle, so cos and sin are refreshed only for the others.
  const char type = CheckType();
  if (!detail::RoundSection(type)) CalCosSin(u);
  return detail::SectionStepU(type, position, cosU, sinU, radius, sag);
}

// The surface is straight along v, so one step over the whole range has no sag.
double MbCylinderSurface::StepV(double, double, double) const { return GetVMax() - GetVMin(); }

double MbCylinderSurface::DeviationStepU(double u, double, double angle) const {
  const char type = CheckType();
  if (!detail::RoundSection(type)) CalCosSin(u);
  return detail::SectionDeviationStepU(type, position, cosU, sinU, angle);
}

double MbCylinderSurface::DeviationStepV(double, double, double) const {
  return (GetVMax() - GetVMin()) * 0.5;
}

bool MbCylinderSurface::GetBreakInfoU(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsUClosed(), GetUMax() - GetUMin());
}

bool MbCylinderSurface::GetBreakInfoV(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsVClosed(), GetVMax() - GetVMin());
}

// The curvature keeps the sign of the radius. At or below lengthEpsilon it is held at 1 /
// lengthEpsilon, so a zero radius still gives a finite number.
double MbCylinderSurface::CurvatureU(double, double) const {
  return std::fabs(radius) > Math3D::lengthEpsilon ? 1.0 / radius : 1.0 / Math3D::lengthEpsilon;
}

double MbCylinderSurface::CurvatureV(double, double) const { return 0.0; }

double MbCylinderSurface::GetRadius() const { return radius; }

// Only an open arc reports a fillet radius; a cylinder closed in u answers 0.
double MbCylinderSurface::GetFilletRadius() const { return uClosed ? 0.0 : std::fabs(radius); }

int MbCylinderSurface::GetFilletDirection() const { return 1; }

bool MbCylinderSurface::GetCylinderAxis(MbAxis3D& axis) const {
  axis.Init(position.origin, position.axisZ);
  return true;
}

// ---- projections, intersections, conversions ------------------------------------------------

bool MbCylinderSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const {
  // A point that is no number has no foot: the caller's (u, v) stay in the domain.
  if (!detail::IsFinite(p)) return false;
  // In the placement's own frame the foot is read off directly: z gives v and the direction of (x,
  // y) gives u. For height 10 and a local point (0, 3, 2.5), v is 0.25 and u is pi / 2.
  const MbCartPoint3D q = detail::LocalPoint(position, p);
  v = height != 0.0 ? q.z / height : 0.0;
  if (!std::isfinite(v)) v = vmin;
  // A point on the axis is equally far from the whole circle, so its angle is arbitrary and umin
  // is chosen. The threshold is relative to the radius, so it holds for cylinders of any size.
  const double rho = std::hypot(q.x, q.y);
  // With a negative radius the point of angle u lies opposite the direction u: the near foot is
  // at the angle of the opposite direction.
  if (rho < Math3D::paramEpsilon * std::fabs(radius))
    u = umin;
  else
    u = radius < 0.0 ? detail::PolarAngle(-q.x, -q.y) : detail::PolarAngle(q.x, q.y);
  // By now u and v have been overwritten. A caller that must keep its values when the answer is
  // false passes copies, as the Newton solvers do with fu and fv.
  return detail::CorrectFoot(*this, uClosed, umin, umax, vmin, vmax, ext, u, v);
}

// Collects both feet of the perpendicular, the near one and the one across the axis, in that
// order. Each is added only if CorrectCandidate accepts it for the limits and ext.
void MbCylinderSurface::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const {
  const MbCartPoint3D q = detail::LocalPoint(position, p);
  double v = height != 0.0 ? q.z / height : 0.0;
  if (!std::isfinite(v)) v = vmin;
  const bool onAxis = std::hypot(q.x, q.y) < Math3D::paramEpsilon * std::fabs(radius);
  // A negative radius swaps the two angles. With radius -2 and a local point (3, 0), the near foot
  // is at u = pi, because -2 * cos(pi) = 2 lies on the point's side.
  const double sense = radius < 0.0 ? -1.0 : 1.0;
  const double near = onAxis ? umin : detail::PolarAngle(sense * q.x, sense * q.y);
  const double far = onAxis ? umin + Math::PI : detail::PolarAngle(-sense * q.x, -sense * q.y);
  for (double u : {near, far}) {
    // Each candidate works on its own copy of v, so correcting the first cannot shift the second.
    double w = v;
    if (detail::CorrectCandidate(*this, uClosed, umin, umax, vmin, vmax, ext, u, w))
      result.Add(MbCartPoint(u, w));
  }
}

void MbCylinderSurface::CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv, SArray<double>& tt,
                                          bool ext, bool curveExt) const {
  // A true answer from the closed form means the case is dealt with, even if no points were added.
  // False means it does not apply, and the general search of the base class takes over.
  if (curve.IsA() == gt_Circle3D &&
      CylinderCircleIntersection(*this, static_cast<const MbCircle3D&>(curve), uv, tt, ext))
    return;
  MbSurface::CurveIntersection(curve, uv, tt, ext, curveExt);
}

// For a circle whose plane contains the axis direction, that plane cuts the cylinder in at most
// two straight lines. The lines are found first, and then they are cut with the circle inside the
// circle's plane. Other positions of the plane are handed on.
bool MbCylinderSurface::CylinderCircleIntersection(const MbCylinderSurface& cylinder,
                                                   const MbCircle3D& circle, SArray<MbCartPoint>& uv,
                                                   SArray<double>& tt, bool ext) {
  // The section is cut in the circle's plane as a circle about its origin and as circles about
  // the axis in the cylinder's: both must be true circles of a positive radius.
  if (circle.CheckType() != 'N' || !(circle.radius > 0.0) || cylinder.CheckType() != 'N') return false;
  const MbPlane plane(circle.GetPlacement());
  // If the circle's plane misses the box of the limited cylinder there can be no point, and this
  // counts as solved. With ext the surface reaches beyond its limits, so the box proves nothing.
  if (!ext) {
    MbCube box;
    cylinder.SectionBox(box);
    if (!plane.Intersect(box)) return true;
  }
  const MbPlacement3D& place = cylinder.position;
  const MbVector3D n = circle.GetPlacement().axisZ;
  // A section plane (a parallel) and an oblique plane (an ellipse) are cut by the surface
  // intersection's pair builders.
  if (place.axisZ.Colinear(n) || !place.axisZ.Ortogonal(n))
    return detail::CylinderSectionCircleIntersection(cylinder, circle, uv, tt, ext);

  const MbPlacement3D& circlePlace = circle.GetPlacement();
  const MbVector3D normal = circlePlace.Normal();
  const MbCartPoint3D& centre = circlePlace.origin;
  // The circle's plane is parallel to the axis here, so seen along the axis it is a line. The
  // cross product gives a direction lying in that plane and across the axis, so a and b are two
  // points of the line in the cylinder's section plane.
  MbCartPoint a, b;
  place.PointProjection(centre, a.x, a.y);
  place.PointProjection(centre + (normal | place.axisZ), b.x, b.y);
  double s[2], angles[2];
  const double r = std::fabs(cylinder.radius);
  // The line a-b is cut with the section circle. With radius 5 and a line at x = 3 it meets the
  // circle at (3, 4) and (3, -4); the polar angles of these points lead to the u of the two
  // straight lines.
  const int count = SegmentCircleParam(a, b, MbCartPoint(0.0, 0.0), r, cylinder.GetUEpsilon(),
                                       cylinder.GetVEpsilon(), s, angles);
  SArray<detail::SectionSegmentPair> pairs;
  for (int i = 0; i < count; ++i) {
    // The polar angle of a point is its u on a positive radius and u + pi on a negative one.
    double u = cylinder.radius < 0.0 ? angles[i] + Math::PI : angles[i];
    // On a closed cylinder the angle is wrapped by the period. On an open arc it is only brought
    // near the range and can stay outside, so the next test drops it unless ext allows it.
    if (cylinder.uClosed)
      CorrectParameter(false, true, cylinder.umin, cylinder.umax, u, cylinder.GetURegion());
    else
      CorrectNearParameter(false, false, cylinder.umin, cylinder.umax, kTwoPi, u, cylinder.GetURegion());
    if (!ext && !(u >= cylinder.umin && u <= cylinder.umax)) continue;
    // Each straight line is stored twice: its ends in the circle's plane as a0 and a1, and the
    // same ends in (u, v) as b0 and b1. A cut at some fraction of the first segment then has its
    // surface parameters at the same fraction of the second.
    MbCartPoint3D p0, p1;
    cylinder._PointOn(u, cylinder.vmin, p0);
    cylinder._PointOn(u, cylinder.vmax, p1);
    detail::SectionSegmentPair pair;
    circlePlace.PointProjection(p0, pair.a0.x, pair.a0.y);
    circlePlace.PointProjection(p1, pair.a1.x, pair.a1.y);
    pair.b0 = MbCartPoint(u, cylinder.vmin);
    pair.b1 = MbCartPoint(u, cylinder.vmax);
    pairs.Add(pair);
  }
  detail::CutCircleWithPairs(pairs, circle.radius, cylinder.GetUEpsilon(), cylinder.GetVEpsilon(), ext, uv,
                             tt);
  return true;
}

// Looks for a point w on a coordinate line of the other surface where the line's tangent b is
// perpendicular to the direction from the cylinder's axis. Only v1 and one parameter of the other
// surface are iterated; u1 comes at the end from projecting w. The answer is 1 when found, 0 when
// the iterations run out, and -1 when the start is not finite or a singular step cannot be
// rescued.
int MbCylinderSurface::SurfaceTangentNewton(const MbSurface& other, int vDirection, double eps,
                                            int iterations, double& u1, double& v1, double& u2, double& v2,
                                            bool ext1, bool ext2) const {
  // A start that is no number has nothing to refine (its fallbacks would report it found).
  if (!std::isfinite(u1) || !std::isfinite(v1) || !std::isfinite(u2) || !std::isfinite(v2)) return -1;
  // The starting values are kept because the fallbacks in the singular case begin again from them,
  // not from where the iteration has wandered.
  const double u10 = u1, v10 = v1, u20 = u2, v20 = v2;
  MbVector3D zUnit = position.axisZ;
  zUnit.Normalize();
  const MbVector3D dv = position.axisZ * height;
  const double eps1 = GetVEpsilon(u1, v1);
  const double eps2 = vDirection != 0 ? other.GetVEpsilon(u2, v2) : other.GetUEpsilon(u2, v2);
  // A tenth of each parameter range is the unit against which the size of a Newton step is judged.
  const double dvMax = kNewtonRangeShare * (GetVMax() - GetVMin());
  const double dtMax = kNewtonRangeShare * (vDirection != 0 ? other.GetVMax() - other.GetVMin()
                                                            : other.GetUMax() - other.GetUMin());
  // The coordinate lines of a plane are straight, which makes the two equations linear. One full
  // step then solves them, so its length along the line is not tested against the range.
  const bool notPlane = other.IsA() != gt_Plane;
  auto eval = [&](MbCartPoint3D& w, MbVector3D& b, MbVector3D& b2) {
    // With ext2 the underscore evaluators are used, so the search may leave the other surface's
    // limits. The plain ones take u2 and v2 by reference and can correct them.
    if (ext2) {
      other._PointOn(u2, v2, w);
      vDirection != 0 ? other._DeriveV(u2, v2, b) : other._DeriveU(u2, v2, b);
      vDirection != 0 ? other._DeriveVV(u2, v2, b2) : other._DeriveUU(u2, v2, b2);
    } else {
      other.PointOn(u2, v2, w);
      vDirection != 0 ? other.DeriveV(u2, v2, b) : other.DeriveU(u2, v2, b);
      vDirection != 0 ? other.DeriveVV(u2, v2, b2) : other.DeriveUU(u2, v2, b2);
    }
  };
  // One name for whichever parameter of the other surface is being moved; the other parameter
  // takes no Newton step.
  double& tau = vDirection != 0 ? v2 : u2;
  MbCartPoint3D w, s;
  MbVector3D b, b2;
  double prevV = 0.0, prevT = 0.0, stepV = 0.0, stepT = 0.0;
  // Residuals at the foot (u1, v1) of w on this cylinder: S and V are the tolerances of heights
  // and of the radial test.
  auto footAccepts = [&](bool& accepted) {
    accepted = false;
    if (!NearPointProjection(w, u1, v1, ext1)) return false;
    ext1 ? _PointOn(u1, v1, s) : PointOn(u1, v1, s);
    const MbVector3D d = w - s;
    const double in = zUnit * d, out = b * d;
    const double sTol = dv.Length() * eps1, vTol = b.Length() * eps2;
    // Accepted either when the direction from the foot to w is perpendicular to both the axis and
    // b within tolerance, or when w practically lies on the cylinder. In the second case that
    // direction is too short to mean anything. Note that u1 and v1 already hold the foot when the
    // test fails.
    accepted = (std::fabs(in) < sTol && std::fabs(out) < vTol) || s.DistanceToPoint(w) < std::max(sTol, vTol);
    return true;
  };
  for (int i = 0;; ++i) {
    if (!ext1) v1 = std::min(std::max(v1, vmin), vmax);
    // s is a point on the axis at height v1, not on the surface, so the radius does not enter the
    // equations.
    s = position.origin + position.axisZ * (height * v1);
    eval(w, b, b2);
    const MbVector3D d = w - s;
    const double in = zUnit * d, out = b * d;
    // The 2 by 2 system of in = 0 and out = 0, solved by Cramer's rule. With height 1, v1 = 0, s =
    // (0, 0, 0), axis z, w = (3, 4, 2), b = (1, 0, 0) and b2 = 0: in = 2, out = 3 and det = -1, so
    // stepV = 2 and stepT = -3. That leads to w = (0, 4, 2) level with s, where both residuals
    // vanish.
    const double a11 = -(zUnit * dv), a12 = zUnit * b, a21 = -(b * dv), a22 = d * b2 + b * b;
    const double det = a11 * a22 - a12 * a21;
    const double numV = a12 * out - a22 * in, numT = a21 * in - a11 * out;
    // Compares the steps with their limit before dividing by det, so a nearly singular system is
    // caught early. The limit shrinks as the iteration goes on: 10000 times a tenth of the range
    // is 1000 ranges at i = 0 and 100 ranges at i = 9. The negated comparisons also send values
    // that are not numbers down this branch.
    const double lim = std::fabs(det * kNewtonStepLimit) / (i + 1);
    if (det == 0.0 || !(std::fabs(numV) < lim * dvMax) || (notPlane && !(std::fabs(numT) < lim * dtMax))) {
      bool accepted = false;
      if (footAccepts(accepted) && accepted) return 1;
      const double tol = std::max(dv.Length() * eps1, b.Length() * eps2);
      // From the starting values the other surface's point is projected onto this cylinder; if the
      // two points do not coincide within tol, the projection is tried the other way round. This
      // finds a plain point of contact where the tangency equations are singular.
      u1 = u10, v1 = v10, u2 = u20, v2 = v20;
      other.PointOn(u2, v2, w);
      if (PointProjectionNewton(w, iterations, u1, v1, ext1) == 1) {
        ext1 ? _PointOn(u1, v1, s) : PointOn(u1, v1, s);
        if (s.DistanceToPoint(w) < tol) return 1;
      }
      u1 = u10, v1 = v10, u2 = u20, v2 = v20;
      ext1 ? _PointOn(u1, v1, s) : PointOn(u1, v1, s);
      if (other.PointProjectionNewton(s, iterations, u2, v2, ext2) == 1) {
        other.PointOn(u2, v2, w);
        if (s.DistanceToPoint(w) < tol) return 1;
      }
      return -1;
    }
    stepV = numV / det;
    stepT = numT / det;
    if (std::fabs(stepV) < eps1 && std::fabs(stepT) < eps2 && std::fabs(in) < eps && std::fabs(out) < eps) {
      // The projection works on copies, so if it fails the iteration goes on from unchanged
      // values.
      double fu = u1, fv = v1;
      if (NearPointProjection(w, fu, fv, ext1)) {
        u1 = fu, v1 = fv;
        return 1;
      }
    }
    CorrectNewtonParameter(stepV, prevV, dvMax, i, true, 1.0);
    CorrectNewtonParameter(stepT, prevT, dtMax, i, notPlane, 1.0);
    v1 += stepV;
    tau += stepT;
    // Tested after the step, so a limit of 10 allows 11 steps.
    if (i >= iterations) break;
  }
  // When the iterations run out, a last step that is small enough under the relaxed tolerance
  // still counts as convergence; otherwise the foot of w gets one final test.
  if (std::fabs(stepV) < kNewtonLastStep * eps1 && std::fabs(stepT) < kNewtonLastStep * eps2) {
    double fu = u1, fv = v1;
    if (NearPointProjection(w, fu, fv, ext1)) {
      u1 = fu, v1 = fv;
      return 1;
    }
  }
  bool accepted = false;
  if (footAccepts(accepted) && accepted) return 1;
  return 0;
}

// The same two equations as in SurfaceTangentNewton, with a curve in place of the coordinate line:
// find v and t where the curve's tangent is perpendicular to the direction from the axis. The
// results 1, 0 and -1 mean the same, but a singular step has no projection fallback here, only the
// test of the foot.
int MbCylinderSurface::CurveTangentNewton(const MbCurve3D& curve, double eps, int iterations, double& u,
                                          double& v, double& t, bool ext, bool curveExt) const {
  MbVector3D zUnit = position.axisZ;
  zUnit.Normalize();
  const MbVector3D dv = position.axisZ * height;
  const double eps1 = GetVEpsilon(u, v);
  const double eps2 = curve.GetTEpsilon(t);
  const double dvMax = kNewtonRangeShare * (vmax - vmin);
  const double dtMax = kNewtonRangeShare * (curve.GetTMax() - curve.GetTMin());
  // Passed along with the step in t below, so that a straight line, for which the equations are
  // linear, is treated differently from a bent curve. The singularity test still checks both steps
  // for either.
  const bool notLine = curve.IsA() != gt_Line3D;
  MbCartPoint3D w, s;
  MbVector3D b, b2;
  auto eval = [&]() {
    if (curveExt) {
      curve._PointOn(t, w);
      curve._FirstDer(t, b);
      curve._SecondDer(t, b2);
    } else {
      curve.PointOn(t, w);
      curve.FirstDer(t, b);
      curve.SecondDer(t, b2);
    }
  };
  // The foot of c(t) on this cylinder and the residuals there.
  auto footAccepts = [&](bool& accepted) {
    accepted = false;
    if (!NearPointProjection(w, u, v, ext)) return false;
    ext ? _PointOn(u, v, s) : PointOn(u, v, s);
    const MbVector3D d = w - s;
    const double in = zUnit * d, out = b * d;
    const double sTol = dv.Length() * eps1, vTol = b.Length() * eps2;
    accepted = (std::fabs(in) < sTol && std::fabs(out) < vTol) || s.DistanceToPoint(w) < std::max(sTol, vTol);
    return true;
  };
  double prevV = 0.0, prevT = 0.0, stepV = 0.0, stepT = 0.0;
  // Once set it stays set: a single shortened step is enough to earn the longer iteration limit.
  bool clamped = false;
  int n = iterations;
  for (int i = 0;; ++i) {
    if (!ext) v = std::min(std::max(v, vmin), vmax);
    s = position.origin + position.axisZ * (height * v);
    eval();
    const MbVector3D d = w - s;
    const double in = zUnit * d, out = b * d;
    const double a11 = -(zUnit * dv), a12 = zUnit * b, a21 = -(b * dv), a22 = d * b2 + b * b;
    const double det = a11 * a22 - a12 * a21;
    const double numV = a12 * out - a22 * in, numT = a21 * in - a11 * out;
    const double lim = std::fabs(det * kNewtonStepLimit) / (i + 1);
    if (det == 0.0 || !(std::fabs(numV) < lim * dvMax) || !(std::fabs(numT) < lim * dtMax)) {
      bool accepted = false;
      return footAccepts(accepted) && accepted ? 1 : -1;
    }
    stepV = numV / det;
    stepT = numT / det;
    if (std::fabs(stepV) < eps1 && std::fabs(stepT) < eps2 && std::fabs(in) < eps && std::fabs(out) < eps) {
      double fu = u, fv = v;
      if (NearPointProjection(w, fu, fv, ext)) {
        u = fu, v = fv;
        return 1;
      }
    }
    if (CorrectNewtonParameter(stepV, prevV, dvMax, i, true, 1.0)) clamped = true;
    if (CorrectNewtonParameter(stepT, prevT, dtMax, i, notLine, 1.0)) clamped = true;
    v += stepV;
    t += stepT;
    // Shortly before the limit, a search that was held back or is already close gets twice the
    // iterations. This can happen only once, because n then equals 2 * iterations: with iterations
    // = 10 the test first passes at i = 8 and n becomes 20.
    if (i + 2 >= n && n < 2 * iterations &&
        (clamped || (std::fabs(stepV) < kNewtonDoubling * eps1 && std::fabs(stepT) < kNewtonDoubling * eps2)))
      n *= 2;
    if (i >= n) break;
  }
  if (std::fabs(stepV) < kNewtonLastStep * eps1 && std::fabs(stepT) < kNewtonLastStep * eps2) {
    double fu = u, fv = v;
    if (NearPointProjection(w, fu, fv, ext)) {
      u = fu, v = fv;
      return 1;
    }
  }
  bool accepted = false;
  if (footAccepts(accepted) && accepted) return 1;
  return 0;
}

MbSplineSurface* MbCylinderSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (!CheckExParamRgn(umin, umax, uClosed, ua, ub) || !CheckExParamRgn(vmin, vmax, false, va, vb))
    return nullptr;
  MbPlacement3D place = position;
  // The section is built at va, and a copy moved along the axis closes the ruled surface at vb.
  // For height 10, va = 0.2 and vb = 0.7 the sections stand at 2 and 7 along a unit axis.
  place.Move(position.axisZ * (height * va));
  MbNurbs3D section;
  if (!detail::SectionNurbs(place, radius, ua, ub, flag, section)) return nullptr;
  // Gives the section the parameter range ua to ub before it is copied, so both sections share the
  // cylinder's own u range.
  section.SetLimitParam(ua, ub);
  MbNurbs3D top(section);
  top.Move(position.axisZ * ((vb - va) * height));
  return detail::RuledSections(section, top, va, vb);
}

MbSplineSurface* MbCylinderSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

void MbCylinderSurface::SetRadius(double r) {
  radius = r;
  shapeType = '?';
  gabarit.SetEmpty();
}

MbSurface* MbCylinderSurface::Offset(double distance, bool) {
  const double a = position.axisX.Length();
  // The radius is multiplied by the length of axisX to give a real distance, so the offset is
  // divided by it. With an axis of length 2, an offset of 3 changes the radius by 1.5. A length
  // near zero is left out to avoid the division.
  const double d =
      (std::fabs(a - 1.0) < Math3D::paramEpsilon || a < Math3D::paramEpsilon) ? distance : distance / a;
  // In a left placement the normal of a positive radius and height points to the axis, so a
  // positive offset shrinks the cylinder: radius 5 and d = 2 give 3. A radius that would fall
  // below lengthEpsilon, or is not a number, gives null.
  const double r = position.left ? radius - d : radius + d;
  if (!(r >= Math3D::lengthEpsilon)) return nullptr;
  MbCylinderSurface* offset = new MbCylinderSurface(*this);
  offset->radius = r;
  offset->gabarit.SetEmpty();
  return offset;
}

// The circle at height v, trimmed to range from x to y, or to the surface's own u limits when
// range is null.
MbCurve3D* MbCylinderSurface::CurveU(double v, MbCartPoint* range) {
  MbPlacement3D place(position);
  place.Move(position.axisZ * (height * v));
  const MbCircle3D circle(place, radius);
  return range != nullptr ? circle.Trimmed(range->x, range->y, 1) : circle.Trimmed(umin, umax, 1);
}

MbCurve3D* MbCylinderSurface::CurveV(double u, MbCartPoint* range) {
  const double va = range != nullptr ? range->x : vmin, vb = range != nullptr ? range->y : vmax;
  MbCartPoint3D a, b;
  _PointOn(u, va, a);
  _PointOn(u, vb, b);
  return new MbLineSegment3D(a, b);
}

bool MbCylinderSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                               SArray<MbPlacement3D>& result) {
  return detail::NormalPlacement(*this, position, height, dir, angle, result);
}

bool MbCylinderSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  return detail::TangentPlacements(*this, position, dir, result);
}

void MbCylinderSurface::CalculateGabarit(MbCube& box) { SectionBox(box); }

void MbCylinderSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                       SArray<double>& us, SArray<double>& vs) const {
  // Reversed ranges are put in order first, since the steps are fitted to ub - ua and vb - va.
  if (ub < ua) std::swap(ua, ub);
  if (vb < va) std::swap(va, vb);
  double step = DeviationStepU(ua, va, sag);
  double stepV = vb - va;
  // Below kind 1, sag is a linear deviation and the step comes from the section's size. Otherwise
  // the step from DeviationStepU stands, where sag is read as an angle.
  if (kind < 1) {
    const char type = CheckType();
    if (!detail::RoundSection(type)) CalCosSin(ua);
    step = detail::SectionStepU(type, position, cosU, sinU, radius, sag, detail::kLeastTesselationStep);
    detail::FitTesselationSteps(ua, ub, va, vb, step, stepV);
  } else {
    detail::CapTesselationSteps(ua, ub, va, vb, step, stepV);
  }
  // Two values are enough along v because the surface is straight there; only u is subdivided.
  vs.Add(va);
  vs.Add(vb);
  AddTesselation(step, ua, ub, us);
}

bool MbCylinderSurface::IsSimilarToSurface(const MbSurface& other) const {
  const MbSurface& g = other.GetSurface();
  if (g.IsA() != IsA()) return false;
  if (IsSame(g)) return true;
  return SimilarAxisAndRadius(static_cast<const MbCylinderSurface&>(g));
}

// The matrix is written only when the answer is true: the identity for the same cylinder,
// otherwise a parameter map between two cylinders that share axis and radius.
bool MbCylinderSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& g = other.GetSurface();
  if (g.IsA() != IsA()) return false;
  if (IsSame(g)) {
    matrix.Init();
    return true;
  }
  if (!SimilarAxisAndRadius(static_cast<const MbCylinderSurface&>(g))) return false;
  detail::ParamMap(*this, other, g, GetUPeriod(), matrix);
  return true;
}

bool MbCylinderSurface::Salient() const { return !position.left; }

void MbCylinderSurface::SetLimit(double ua, double va, double ub, double vb) {
  // Order works on the members listed in Limits, so uClosed must be derived after it. The box
  // depends on the limits and is emptied; the shape letter does not and stays.
  detail::Limits{umin, umax, vmin, vmax}.Order(ua, va, ub, vb);
  uClosed = detail::SpansTurn(umin, umax);
  gabarit.SetEmpty();
}

void MbCylinderSurface::IncludePoint(double u, double v) {
  // If the point does not change the limits, the box and uClosed remain valid and are kept.
  if (!detail::Limits{umin, umax, vmin, vmax}.Include(u, v)) return;
  uClosed = detail::SpansTurn(umin, umax);
  gabarit.SetEmpty();
}

double MbCylinderSurface::GetUParamToUnit() const {
  double r = radius, h = height;
  SettledLengths(r, h);
  return r > Math3D::metricRegion ? 6.283185307179586 / r : 1.0;
}

double MbCylinderSurface::GetVParamToUnit() const {
  double r = radius, h = height;
  SettledLengths(r, h);
  return h > Math3D::metricRegion ? (vmax - vmin) / h : 1.0;
}

// ---- own operations -------------------------------------------------------------------------

void MbCylinderSurface::CheckParam(double& u, double& v) const {
  detail::CorrectAngleParam(uClosed, umin, umax, vmin, vmax, u, v);
}

// The evaluators read cosU and sinU right after this call, and a call with another u replaces
// them. The starting triple 0, 1, 0 is the consistent cache for the angle zero.
void MbCylinderSurface::CalCosSin(double u) const { detail::UpdateCosSin(u, cacheU, cosU, sinU); }

char MbCylinderSurface::CheckType() const {
  if (shapeType != '?') return shapeType;
  // Settling the letter folds the axis lengths into r and h in place: a const operation by
  // contract, since no point of the surface moves.
  double growth = 0.0;
  bool rescaled = false;
  // The letter is settled on first use, and radius, height and the axes may change with it. Code
  // that combines them with the letter must therefore call CheckType before reading them.
  shapeType =
      detail::SweptSectionShape(const_cast<MbPlacement3D&>(position), radius, height, growth, rescaled);
  return shapeType;
}

// Gives the lengths as they would be once the axes are folded in, but only in the two outputs: the
// letter and the members stay as they are.
void MbCylinderSurface::SettledLengths(double& r, double& h) const {
  r = radius;
  h = height;
  double zLength = 1.0, xLength = 1.0;
  if (shapeType != '?' || !detail::SweptSectionFold(position, radius, height, 0.0, zLength, xLength)) return;
  if (zLength != 1.0) h *= zLength;
  if (xLength != 1.0) r *= xLength;
}

double MbCylinderSurface::NormalSign() const {
  // The sign of the cross product of the u- and v-derivatives relative to the radial direction
  // axisX * cosU + axisY * sinU. With radius -2, height 5 and a right placement it is -1; the
  // point also lies opposite that direction, so the normal still points away from the axis.
  return Sign(height > 0.0) * Sign(radius > 0.0) * (position.left ? -1.0 : 1.0);
}

void MbCylinderSurface::CachedNormal(MbVector3D& n) const {
  if (CheckType() == 'N') {
    n = (position.axisX * cosU + position.axisY * sinU) * NormalSign();
    return;
  }
  // For other sections the radial direction need not be normal to the surface, so the normal is
  // the cross product of the tangent and the axis. Radius and height are left out of it, and the
  // last test puts their sign back: radius -2 with height 5 flips it, while -2 with -5 does not.
  n = (position.axisY * cosU - position.axisX * sinU) | position.axisZ;
  const double length = n.Length();
  if (length != 0.0) n /= length;
  if ((height < 0.0) == (radius > 0.0)) n = -n;
}

void MbCylinderSurface::SectionBox(MbCube& box) const {
  box.SetEmpty();
  // The surface between the two end sections is made of straight lines joining them, so a box
  // around both ends holds it all. The u limits are not used: a quarter arc gets the box of the
  // whole turn.
  for (double v : {vmin, vmax})
    detail::AddSectionBox(box, position, position.origin + position.axisZ * (height * v), radius);
}

bool MbCylinderSurface::SimilarAxisAndRadius(const MbCylinderSurface& g) const {
  MbAxis3D mine, theirs;
  GetCylinderAxis(mine);
  g.GetCylinderAxis(theirs);
  if (!mine.Colinear(theirs)) return false;
  const MbPlacement3D& q = g.position;
  // Each section must have axes of equal length, because only then does a single number, the
  // radius times that length, describe it. A radius of 2 on axes of length 3 then matches a radius
  // of 6 on unit axes. The heights are not compared.
  if (!(std::fabs(position.axisX.Length() - position.axisY.Length()) < Math3D::lengthEpsilon)) return false;
  if (!(std::fabs(q.axisX.Length() - q.axisY.Length()) < Math3D::lengthEpsilon)) return false;
  return detail::Agree(g.radius * q.axisX.Length(), radius * position.axisX.Length(),
                       Math3D::paramEpsilon * std::fabs(radius));
}

void MbCylinderSurface::Read(reader& in, MbCylinderSurface* obj) {
  MbElementarySurface::Read(in, obj);
  in >> obj->radius >> obj->height;
  // A length that is not finite would spread into every point, so both are set to zero and the
  // error is set on the reader.
  if (!std::isfinite(obj->radius) || !std::isfinite(obj->height)) {
    obj->radius = obj->height = 0.0;
    in.SetError(tapeBadObject);
  }
  detail::ReadLimits(in, 0.0, 1.0, detail::Limits{obj->umin, obj->umax, obj->vmin, obj->vmax});
  // uClosed, the letter and the cos/sin cache are not in the record. The first is derived from the
  // limits just read, and the others return to their starting state.
  obj->uClosed = detail::SpansTurn(obj->umin, obj->umax);
  obj->shapeType = '?';
  obj->cacheU = 0.0;
  obj->cosU = 1.0;
  obj->sinU = 0.0;
}

void MbCylinderSurface::Write(writer& out, const MbCylinderSurface* obj) {
  // The order base, radius and height, limits is the record's layout and must match Read.
  MbElementarySurface::Write(out, obj);
  out << obj->radius << obj->height;
  detail::WriteLimits(out, obj->umin, obj->umax, obj->vmin, obj->vmax);
}

// ---- detail ---------------------------------------------------------------------------------

namespace detail {

// Cuts the circle of radius rc about the origin with each segment. For each cut it adds the
// circle's angle to tt and the surface parameters to uv, so the two arrays grow together.
void CutCircleWithPairs(const SArray<SectionSegmentPair>& pairs, double rc, double uEps, double vEps,
                        bool ext, SArray<MbCartPoint>& uv, SArray<double>& tt) {
  // Duplicates are looked for only from here on; values the caller already had in tt are not
  // compared.
  const unsigned start = tt.Count();
  for (unsigned k = pairs.Count(); k-- > 0;) {
    const SectionSegmentPair& pair = pairs[k];
    double tau[2], w[2];
    const int count = SegmentCircleParam(pair.a0, pair.a1, MbCartPoint(0.0, 0.0), rc, uEps, vEps, tau, w);
    // Values of earlier pairs; those of the first pair processed are all kept.
    const unsigned earlier = tt.Count();
    for (int i = count; i-- > 0;) {
      // Outside 0 to 1 the cut lies beyond the segment's ends, which is acceptable only for the
      // extended surface.
      if (!ext && !(tau[i] >= 0.0 && tau[i] <= 1.0)) continue;
      bool known = false;
      for (unsigned j = start; j < earlier && !known; ++j) {
        // Two angles are the same point of the circle if they differ by nearly nothing or by
        // nearly a whole turn, as 0 and 6.283185 do. Without the second test a cut at the circle's
        // seam could be reported twice.
        const double gap = std::fabs(w[i] - tt[j]);
        known = gap <= Math3D::angleRegion || std::fabs(gap - kTwoPi) <= Math3D::angleRegion;
      }
      if (known) continue;
      tt.Add(w[i]);
      // tau is the fraction along the segment, and (u, v) is linear along it: tau = 0.25 between v
      // = 0 and v = 1 gives v = 0.25.
      uv.Add(MbCartPoint(pair.b0.x + (pair.b1.x - pair.b0.x) * tau[i],
                         pair.b0.y + (pair.b1.y - pair.b0.y) * tau[i]));
    }
  }
}

} // namespace detail

TAPE_REGISTER(MbCylinderSurface);
