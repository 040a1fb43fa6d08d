// The cone: construction and the Init forms, evaluation with the cos/sin cache, the normals and
// u tangent oriented by the middle of the v range, the apex as a pole, the shape letter, counts
// and steps, limits, transformations, the closed-form projections, conversions, placements, box,
// tessellation, similarity and the record.
#include "vw3surf/elementary/cone.h"

#include <algorithm>
#include <cmath>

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
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/detail/revolution.h"
#include "vw3surf/elementary/detail/section_nurbs.h"

namespace {

constexpr double kTwoPi = Math::PI2;
// Relative agreement of radius and height in IsSame (with a floor of 1 on the scale), and of the
// half-angles in IsSame and the similarity tests.
constexpr double kSameRelative = 1e-10;
constexpr double kSameAngle = 3.141592653589793e-8;
// Sample intervals: a whole turn and the v direction; the least u intervals of a display grid.
constexpr int kUCountClosed = 64;
constexpr int kVCount = 10;
constexpr int kTesselationLeast = 2;
// An offset may bring the apex just past v = 0.
constexpr double kOffsetRadiusFloor = -0.0001;
// Below this half-angle the apex is too far away to measure heights from it.
constexpr double kApexAngle = 3.141592653589793e-8;

MbVector3D Zero() { return MbVector3D(0.0, 0.0, 0.0); }

// A zero vector comes back unchanged instead of being divided by zero, so the result is not of
// unit length in that case.
MbVector3D Unit(const MbVector3D& v) {
  MbVector3D u(v);
  const double length = u.Length();
  if (length != 0.0) u /= length;
  return u;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbConeSurface::MbConeSurface(const MbPlacement3D& placement, double r, double a, double h)
    : MbConeSurface(std::fabs(r), a, h, placement, 0.0, 1.0) {}

// heightTan is the growth of the section radius while v runs from 0 to 1, so the section radius at
// v is radius + v * heightTan: radius 2, height 3 and a half-angle of 45 degrees give 3.5 at v =
// 0.5. It must be recomputed whenever angle or height changes. The letter '?' means that the shape
// is not settled yet; CheckType settles it at the first need.
MbConeSurface::MbConeSurface(double r, double a, double h, const MbPlacement3D& placement, double va,
                             double vb)
    : MbElementarySurface(placement), radius(r), angle(a), height(h), heightTan(std::tan(a) * h),
      uClosed(true), shapeType('?'), cacheU(0.0), cosU(1.0), sinU(0.0) {
  umax = kTwoPi;
  vmin = va;
  vmax = vb;
}

MbConeSurface::MbConeSurface(const MbLineSegment3D& segment, const MbCartPoint3D& point)
    : MbConeSurface(0.0, 0.0, 1.0, MbPlacement3D(), 0.0, 1.0) {
  Init(segment, point);
}

MbConeSurface::MbConeSurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2)
    : MbConeSurface(0.0, 0.0, p0.DistanceToPoint(p1), MbPlacement3D(p0, p1 - p0, p2 - p0, false), 0.0, 1.0) {
  // p0 is the apex, p1 fixes axis and height, and p2 is a point on the side. The cosine is clamped
  // because rounding can push it just outside the domain of acos. With p0 at zero, p1 = (0, 0, 2)
  // and p2 = (1, 0, 1) the half-angle is 45 degrees and heightTan is 2.
  const MbVector3D w = Unit(p2 - p0);
  angle = std::fabs(std::acos(std::min(1.0, std::max(-1.0, position.axisZ * w))));
  // The delegated constructor ran with angle 0 and so left heightTan at 0.
  heightTan = std::tan(angle) * height;
}

MbConeSurface::MbConeSurface(const MbConeSurface& other)
    : MbElementarySurface(other), radius(other.radius), angle(other.angle), height(other.height),
      heightTan(other.heightTan), uClosed(other.uClosed), shapeType(other.shapeType), cacheU(other.cacheU),
      cosU(other.cosU), sinU(other.sinU) {}

MbConeSurface::MbConeSurface(TapeInit tag)
    : MbElementarySurface(tag), radius(0.0), angle(0.0), height(0.0), heightTan(0.0), uClosed(true),
      shapeType('?'), cacheU(0.0), cosU(1.0), sinU(0.0) {
  umax = kTwoPi;
  vmax = 1.0;
}

MbConeSurface::~MbConeSurface() {}

// ---- re-initialisation ----------------------------------------------------------------------

void MbConeSurface::Init(const MbConeSurface& other) {
  // The cos/sin cache is not taken over: it depends on u alone, not on the cone's shape, so this
  // object's own cache stays valid.
  Init_(other);
  radius = other.radius;
  height = other.height;
  angle = other.angle;
  uClosed = other.uClosed;
  heightTan = other.heightTan;
  shapeType = other.shapeType;
}

// The order here is radius, height, half-angle, while the constructors take the half-angle before
// the height. The parameter limits stay as they were; the shape letter and the box are reset
// because both depend on what is replaced.
void MbConeSurface::Init(const MbPlacement3D& placement, double r, double h, double a) {
  shapeType = '?';
  position = placement;
  radius = std::fabs(r);
  height = h;
  angle = a;
  heightTan = std::tan(angle) * height;
  gabarit.SetEmpty();
}

void MbConeSurface::Init(const MbLine3D& axis, double r, double h, double a) {
  shapeType = '?';
  const MbVector3D& d = axis.GetDirection();
  MbVector3D w(0.0, 0.0, 1.0);
  // The helper vector must not be parallel to the axis, or nothing would be left of it after its
  // axial part is removed. An axis along z switches to (1, 0, 0), which then becomes the x axis
  // itself.
  if (d.Colinear(w)) w = MbVector3D(1.0, 0.0, 0.0);
  const MbVector3D unit = Unit(d);
  const MbVector3D x = Unit(w - unit * (w * unit));
  position.Init(axis.GetOrigin(), d, x, false);
  radius = std::fabs(r);
  height = h;
  angle = a;
  heightTan = std::tan(angle) * height;
  gabarit.SetEmpty();
}

void MbConeSurface::Init(const MbCircle3D& circle, double h, double a) {
  shapeType = '?';
  position = circle.GetPlacement();
  radius = circle.radius;
  height = h;
  angle = a;
  heightTan = std::tan(angle) * height;
  gabarit.SetEmpty();
}

// Builds a cone with its apex at the segment's first point: the segment gives axis and height, and
// the angle between it and the direction to the point gives the half-angle. Removing the axial
// part d * c from w leaves the x axis pointing to the side of the given point, so that point lies
// on the generator u = 0.
void MbConeSurface::Init(const MbLineSegment3D& segment, const MbCartPoint3D& point) {
  shapeType = '?';
  const MbCartPoint3D& a = segment.GetPoint1();
  MbVector3D d = segment.GetPoint2() - a;
  height = d.Length();
  d = Unit(d);
  const MbVector3D w = Unit(point - a);
  const double c = w * d;
  angle = std::fabs(std::acos(std::min(1.0, std::max(-1.0, c))));
  radius = 0.0;
  position.Init(a, d, Unit(w - d * c), false);
  heightTan = std::tan(angle) * height;
  gabarit.SetEmpty();
}

// Turns the segment about the axis. The parts of its two ends across the axis must be parallel,
// meaning that the segment lies in a plane with the axis, since a skew segment would not sweep a
// cone. On false the shape fields and the placement keep their old values.
bool MbConeSurface::Init(const MbLine3D& axis, const MbLineSegment3D& segment) {
  shapeType = '?';
  const MbCartPoint3D &pa = segment.GetPoint1(), &pb = segment.GetPoint2();
  const MbVector3D d = Unit(axis.GetDirection());
  const MbVector3D a = pa - axis.GetOrigin(), b = pb - axis.GetOrigin();
  const MbVector3D aAcross = a - d * (a * d), bAcross = b - d * (b * d);
  if (!aAcross.Colinear(bAcross)) return false;
  const double ra = aAcross.Length();
  // The far end keeps its side: across the line it lies on the other nappe.
  const double rb = (aAcross * bAcross < 0.0 ? -1.0 : 1.0) * bAcross.Length();
  // The x axis points to the segment's first end, so the segment becomes the generator u = 0. When
  // that end lies on the axis the second one gives the direction.
  const MbVector3D x = ra != 0.0 ? aAcross / ra : Unit(bAcross);
  const MbCartPoint3D fa = pa - aAcross, fb = pb - bAcross;
  MbVector3D w = fb - fa;
  radius = ra;
  height = w.Length();
  w = Unit(w);
  // The signed difference keeps a crossing of the axis: ends at (2, 0, 0) and (-1, 0, 3) about the
  // z axis give ra = 2, rb = -1, height 3 and a half-angle of -45 degrees, so the section radius
  // falls from 2 to -1.
  angle = std::atan2(rb - ra, height);
  position.Init(fa, w, x, false);
  heightTan = std::tan(angle) * height;
  gabarit.SetEmpty();
  return true;
}

// Here the axis is the segment's projection onto the placement's plane, and the distances of the
// ends from that plane are the radii.
bool MbConeSurface::Init(const MbPlacement3D& placement, const MbLineSegment3D& segment) {
  shapeType = '?';
  const MbCartPoint3D &pa = segment.GetPoint1(), &pb = segment.GetPoint2();
  const MbVector3D zq = Unit(placement.axisZ);
  const double za = zq * (pa - placement.origin), zb = zq * (pb - placement.origin);
  // A segment lying in the plane is its own projection and would have radius 0 along its whole
  // length.
  if (za == 0.0 && zb == 0.0) return false;
  const double ra = std::fabs(za);
  // Signed against A's side of the plane: an end across it lies on the other nappe.
  const double rb = za != 0.0 ? (za < 0.0 ? -zb : zb) : std::fabs(zb);
  const MbVector3D x = za != 0.0 ? zq * (za < 0.0 ? -1.0 : 1.0) : zq * (zb < 0.0 ? -1.0 : 1.0);
  const MbCartPoint3D fa = pa - zq * za, fb = pb - zq * zb;
  MbVector3D w = fb - fa;
  radius = ra;
  height = w.Length();
  w = Unit(w);
  // Ends 1 and 3 above the plane with feet 2 apart give atan2(2, 2), 45 degrees.
  angle = std::atan2(rb - ra, height);
  position.Init(fa, w, x, false);
  heightTan = std::tan(angle) * height;
  gabarit.SetEmpty();
  return true;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbConeSurface::IsA() const { return gt_ConeSurface; }

MbConeSurface* MbConeSurface::Duplicate() const { return new MbConeSurface(*this); }

// The parameter limits are not compared, so two differently trimmed pieces of one cone are the
// same here. Code that needs equal extents has to check the limits itself.
bool MbConeSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_ConeSurface) return false;
  const MbConeSurface& c = static_cast<const MbConeSurface&>(other);
  if (!detail::Agree(c.radius, radius, std::max(std::fabs(radius), 1.0) * kSameRelative)) return false;
  if (!detail::Agree(c.height, height, std::max(std::fabs(height), 1.0) * kSameRelative)) return false;
  if (!detail::Agree(c.angle, angle, kSameAngle)) return false;
  return detail::SamePlacement(position, c.position);
}

bool MbConeSurface::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbConeSurface&>(other));
  return true;
}

void MbConeSurface::Transform(const MbMatrix3D& matrix) {
  // A matrix may change the lengths of the axes or the angles between them, so the settled letter
  // no longer holds.
  shapeType = '?';
  MbElementarySurface::Transform(matrix);
}

void MbConeSurface::Rotate(const MbAxis3D& axis, double a) {
  shapeType = '?';
  MbElementarySurface::Rotate(axis, a);
}

double MbConeSurface::DistanceToPoint(const MbCartPoint3D& p) const { return detail::FootDistance(*this, p); }

// ---- MbSurface ------------------------------------------------------------------------------

bool MbConeSurface::Scale(double sx, double sy, double sz, double&, double&) {
  shapeType = '?';
  position.Scale(sx, sy, sz);
  if (!gabarit.IsEmpty()) gabarit.Scale(sx, sy, sz);
  // Folding moves axis lengths into radius, height and heightTan, and height and heightTan may
  // change by different factors. The half-angle is therefore read back from their ratio: 3 over 3
  // is 45 degrees, 3 over 6 is 26.57 degrees. A zero height has no ratio and leaves the angle
  // alone.
  if (detail::FoldScaledAxes(position, radius, height, heightTan) && height != 0.0)
    angle = std::atan(heightTan / height);
  return false;
}

double MbConeSurface::GetUMin() const { return umin; }
double MbConeSurface::GetVMin() const { return vmin; }
double MbConeSurface::GetUMax() const { return umax; }
double MbConeSurface::GetVMax() const { return vmax; }
bool MbConeSurface::IsUClosed() const { return uClosed; }
bool MbConeSurface::IsVClosed() const { return false; }
double MbConeSurface::GetUPeriod() const { return kTwoPi; }
double MbConeSurface::GetVPeriod() const { return 0.0; }

// The forms without an underscore first correct u and v in place, so the caller gets back the
// parameters that were really used. The underscored forms take the parameters as given and so also
// evaluate beyond the limits.
void MbConeSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  CheckParam(u, v);
  _PointOn(u, v, p);
}

void MbConeSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveU(u, v, d);
}

void MbConeSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveV(u, v, d);
}

void MbConeSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUU(u, v, d);
}

void MbConeSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  // The derivative is zero everywhere, yet CheckParam still has to run: the caller gets corrected
  // parameters from this method as from its neighbours.
  d = Zero();
}

void MbConeSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUV(u, v, d);
}

void MbConeSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUUU(u, v, d);
}

void MbConeSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUUV(u, v, d);
}

void MbConeSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbConeSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbConeSurface::TangentU(double& u, double& v, MbVector3D& t) const {
  CheckParam(u, v);
  TangentAt(u, t);
}

void MbConeSurface::Normal(double& u, double& v, MbVector3D& n) const {
  CheckParam(u, v);
  NormalAt(u, n);
}

void MbConeSurface::NormalU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  NormalUAt(u, v, d);
}

void MbConeSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

// A point is the origin plus the section radius along the turned x axis plus height * v along z.
// With radius 2, height 3 and heightTan 3, u = 0 and v = 0.5 give (3.5, 0, 1.5) in the placement's
// axes. Past the apex the section radius is negative and the same formula yields the opposite
// nappe.
void MbConeSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  CalCosSin(u);
  p = position.origin + (position.axisX * cosU + position.axisY * sinU) * SectionRadius(v) +
      position.axisZ * (height * v);
}

void MbConeSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  CalCosSin(u);
  d = (position.axisY * cosU - position.axisX * sinU) * SectionRadius(v);
}

void MbConeSurface::_DeriveV(double u, double, MbVector3D& d) const {
  CalCosSin(u);
  d = (position.axisX * cosU + position.axisY * sinU) * heightTan + position.axisZ * height;
}

void MbConeSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  CalCosSin(u);
  d = (position.axisX * cosU + position.axisY * sinU) * -SectionRadius(v);
}

void MbConeSurface::_DeriveVV(double, double, MbVector3D& d) const { d = Zero(); }

// Independent of v, so it stays non-zero at the apex, where the u derivative vanishes.
void MbConeSurface::_DeriveUV(double u, double, MbVector3D& d) const {
  CalCosSin(u);
  d = (position.axisY * cosU - position.axisX * sinU) * heightTan;
}

// A third turn by a quarter brings back the first u derivative with the opposite sign.
void MbConeSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  CalCosSin(u);
  d = (position.axisY * cosU - position.axisX * sinU) * -SectionRadius(v);
}

void MbConeSurface::_DeriveUUV(double u, double, MbVector3D& d) const {
  CalCosSin(u);
  d = (position.axisX * cosU + position.axisY * sinU) * -heightTan;
}

void MbConeSurface::_DeriveUVV(double, double, MbVector3D& d) const { d = Zero(); }
void MbConeSurface::_DeriveVVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbConeSurface::_TangentU(double u, double, MbVector3D& t) const { TangentAt(u, t); }

void MbConeSurface::_Normal(double u, double, MbVector3D& n) const { NormalAt(u, n); }

void MbConeSurface::_NormalU(double u, double v, MbVector3D& d) const { NormalUAt(u, v, d); }

void MbConeSurface::_NormalV(double, double, MbVector3D& d) const { d = Zero(); }

int MbConeSurface::GetUCount() const { return detail::AngleCount(uClosed, umax - umin, kUCountClosed); }

int MbConeSurface::GetVCount() const { return kVCount; }

double MbConeSurface::StepU(double u, double v, double sag) const {
  // CheckType comes first because it may fold axis lengths into radius and heightTan, which
  // SectionRadius depends on below.
  const char type = CheckType();
  if (!detail::RoundSection(type)) CalCosSin(u);
  // The section radius is linear in v, so over the range its largest magnitude is at an end; v
  // itself is added for a call outside the range. One u step then serves the whole height: radius
  // 2 and heightTan 3 over v = 0 to 1 give 5 even at v = 0.25.
  const double r0 = std::max(std::fabs(SectionRadius(v)),
                             std::max(std::fabs(SectionRadius(vmin)), std::fabs(SectionRadius(vmax))));
  return detail::SectionStepU(type, position, cosU, sinU, r0, sag);
}

// The generators are straight, so a single step over the whole range has no sag.
double MbConeSurface::StepV(double, double, double) const { return GetVMax() - GetVMin(); }

// An angular deviation does not depend on the size of the section, so unlike StepU no radius is
// needed here.
double MbConeSurface::DeviationStepU(double u, double, double a) const {
  const char type = CheckType();
  if (!detail::RoundSection(type)) CalCosSin(u);
  return detail::SectionDeviationStepU(type, position, cosU, sinU, a);
}

double MbConeSurface::DeviationStepV(double, double, double) const { return (GetVMax() - GetVMin()) * 0.5; }

bool MbConeSurface::GetBreakInfoU(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsUClosed(), GetUMax() - GetUMin());
}

bool MbConeSurface::GetBreakInfoV(MbBreakInfo& info) const {
  return detail::SmoothBreakInfo(info, IsVClosed(), GetVMax() - GetVMin());
}

double MbConeSurface::CurvatureU(double, double v) const {
  const double rho = std::fabs(SectionRadius(v));
  // The bound keeps the value finite at the apex, where the section radius goes to 0; a section of
  // radius 4 gives 0.25.
  return rho > Math3D::lengthEpsilon ? 1.0 / rho : 1.0 / Math3D::lengthEpsilon;
}

double MbConeSurface::CurvatureV(double, double) const { return 0.0; }

double MbConeSurface::GetRadius() const { return radius; }

bool MbConeSurface::GetCylinderAxis(MbAxis3D& axis) const {
  axis.Init(position.origin, position.axisZ);
  return true;
}

bool MbConeSurface::Salient() const { return !position.left; }

bool MbConeSurface::GetPoleVMin() const { return IsPole(0.0, vmin); }

bool MbConeSurface::GetPoleVMax() const { return IsPole(0.0, vmax); }

// The test is relative to the cone's size and ignores u, because the whole section shrinks to one
// point there. The comparison is strict, so a cone with zero height and zero radius reports no
// pole.
bool MbConeSurface::IsPole(double, double v) const {
  // Magnitudes: a negative height or radius must not make every point a pole or none.
  return std::fabs(SectionRadius(v)) < (std::fabs(height) + std::fabs(radius)) * Math3D::paramRegion;
}

// ---- projections, conversions ---------------------------------------------------------------

namespace {

// The height of p above the apex and, in its meridian half-plane, its distance from the apex and
// the angle of the direction from the apex to it against the axis.
struct ApexView {
  double g, phi;
};

ApexView ViewFromApex(double rho, double z, double r, double a) {
  // The apex lies r / tan(a) below the placement's origin. For r = 2 and a = 45 degrees, a point
  // with rho = 4 and z = 0 is 2 above it, which gives g = 4.472 and phi = 63.43 degrees.
  const double za = std::fabs(a) >= kApexAngle ? z + r / std::tan(a) : z;
  ApexView view;
  view.g = std::hypot(rho, za);
  view.phi = (rho == 0.0 && za == 0.0) ? 0.0 : std::atan2(rho, za);
  return view;
}

} // namespace

// Works in the placement's coordinates, reduces the point to its distance from the axis and its
// height, drops a perpendicular onto both generators of that half-plane's section, and compares
// the two feet in space. The returned flag is the one of the foot that was chosen.
bool MbConeSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const {
  // A point that is no number has no foot: the caller's (u, v) stay in the domain.
  if (!detail::IsFinite(p)) return false;
  const MbCartPoint3D q = detail::LocalPoint(position, p);
  const double rho = std::hypot(q.x, q.y);
  const ApexView view = ViewFromApex(rho, q.z, radius, angle);
  const double s = std::sin(angle);
  // The foot on the generator in the point's half-plane, and the one on the opposite generator
  // (the other nappe, where the range crosses the apex or the radius is negative): the nearer of
  // the two after each is brought onto the rectangle; the first on a tie.
  double ua = rho < Math3D::paramEpsilon * radius ? umin : detail::PolarAngle(q.x, q.y);
  // On the axis the polar angle has no meaning, so the start of the u range stands in for it; the
  // opposite generator then takes half a turn more.
  if (rho < Math3D::paramEpsilon * height) ua = umin;
  // g * sin(phi - angle) is the distance from the generator, and its sine part is the change in
  // height on the way to the foot. With radius 2, 45 degrees, rho = 4 and z = 0 the distance is
  // 1.414 and the foot is at height 1, where the section radius is 3; for height 2 that is v =
  // 0.5.
  double va = (q.z + s * view.g * std::sin(view.phi - angle)) / height;
  // A zero height makes the quotient infinite or NaN; the start of the range replaces it.
  if (!std::isfinite(va)) va = vmin;
  const bool inA = detail::CorrectFoot(*this, uClosed, umin, umax, vmin, vmax, ext, ua, va);
  double ub = rho < Math3D::paramEpsilon * height ? umin + Math::PI : detail::PolarAngle(-q.x, -q.y);
  // For the same numbers the foot is at height 0 - 0.7071 * 4.243 = -3, where the section radius
  // is -1: it lies on the other nappe.
  double vb = (q.z - s * view.g * std::sin(view.phi + angle)) / height;
  if (!std::isfinite(vb)) vb = vmin;
  const bool inB = detail::CorrectFoot(*this, uClosed, umin, umax, vmin, vmax, ext, ub, vb);
  MbCartPoint3D pa, pb;
  _PointOn(ua, va, pa);
  _PointOn(ub, vb, pb);
  // The comparison comes after the correction, since bringing a foot onto the rectangle can make
  // the farther one the nearer.
  if ((pb - p).Length2() < (pa - p).Length2()) {
    u = ub;
    v = vb;
    return inB;
  }
  u = ua;
  v = va;
  return inA;
}

// Uses the two feet of NearPointProjection, but tests each one separately and appends those that
// pass, so zero, one or two pairs are added. Entries already in result are kept, and the foot on
// the point's own side comes first.
void MbConeSurface::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const {
  const MbCartPoint3D q = detail::LocalPoint(position, p);
  const double rho = std::hypot(q.x, q.y);
  const ApexView view = ViewFromApex(rho, q.z, radius, angle);
  const bool onAxis = rho < Math3D::paramEpsilon * height;
  const double s = std::sin(angle);
  double v = (q.z + s * view.g * std::sin(view.phi - angle)) / height;
  double u = onAxis ? umin : detail::PolarAngle(q.x, q.y);
  if (!std::isfinite(v)) v = vmin;
  if (detail::CorrectCandidate(*this, uClosed, umin, umax, vmin, vmax, ext, u, v))
    result.Add(MbCartPoint(u, v));
  v = (q.z - s * view.g * std::sin(view.phi + angle)) / height;
  u = onAxis ? umin + Math::PI : detail::PolarAngle(-q.x, -q.y);
  if (!std::isfinite(v)) v = vmin;
  if (detail::CorrectCandidate(*this, uClosed, umin, umax, vmin, vmax, ext, u, v))
    result.Add(MbCartPoint(u, v));
}

MbSplineSurface* MbConeSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (!CheckExParamRgn(umin, umax, uClosed, ua, ub) || !CheckExParamRgn(vmin, vmax, false, va, vb))
    return nullptr;
  // signed section radii: a section beyond the apex lies on the other nappe, as the cone's points
  MbPlacement3D lowPlace = position, highPlace = position;
  // The spline is ruled between the two end sections, which is exact along v because the cone's
  // generators are straight.
  lowPlace.Move(position.axisZ * (height * va));
  highPlace.Move(position.axisZ * (height * vb));
  MbNurbs3D low, high;
  if (!detail::SectionNurbs(lowPlace, SectionRadius(va), ua, ub, flag, low) ||
      !detail::SectionNurbs(highPlace, SectionRadius(vb), ua, ub, flag, high))
    return nullptr;
  // Gives the lower section the cone's own u range, from ua to ub.
  low.SetLimitParam(ua, ub);
  return detail::RuledSections(low, high, va, vb);
}

MbSplineSurface* MbConeSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

// The half-angle and height stay, so heightTan remains right and the apex moves along the axis.
// Unlike the Init forms that take a radius, this one keeps a negative sign.
void MbConeSurface::SetRadius(double r) {
  radius = r;
  shapeType = '?';
  gabarit.SetEmpty();
}

// A shift along the normal splits into cos(angle) outwards and sin(angle) down the axis, so the
// offset is again a cone with the same half-angle: radius 2, 30 degrees and distance 1 give radius
// 2.866 and an origin 0.5 lower. A left-handed placement has the normal on the other side, which
// reverses both parts. The new object belongs to the caller.
MbSurface* MbConeSurface::Offset(double distance, bool) {
  const MbVector3D z = Unit(position.axisZ);
  const double a = position.axisX.Length();
  const double c = std::cos(angle);
  // The radius is counted in units of the x axis, so a distance in space is divided by that axis's
  // length; an axis of almost no length is not divided by.
  const double m = (std::fabs(a - 1.0) >= Math3D::paramEpsilon && a >= Math3D::paramEpsilon)
                       ? c * distance / a
                       : c * distance;
  const double r = position.left ? radius - m : radius + m;
  // With radius 2, 30 degrees and distance -3 the radius would be 2 - 2.598 = -0.598, so no offset
  // is made.
  if (!(r >= kOffsetRadiusFloor)) return nullptr;
  MbConeSurface* offset = new MbConeSurface(*this);
  offset->radius = r;
  const double shift = distance * std::sin(angle);
  offset->position.Move(z * (position.left ? shift : -shift));
  offset->gabarit.SetEmpty();
  return offset;
}

MbCurve3D* MbConeSurface::CurveU(double v, MbCartPoint* range) {
  MbPlacement3D place(position);
  place.Move(position.axisZ * (height * v));
  double rho = SectionRadius(v);
  // Beyond the apex the circle gets a positive radius and both section axes are reversed. The two
  // sign changes cancel, so every u still gives the cone's point, and reversing both axes keeps
  // the handedness.
  if (rho < 0.0) {
    place.axisX = -place.axisX;
    place.axisY = -place.axisY;
    rho = -rho;
  }
  const MbCircle3D circle(place, rho);
  return range != nullptr ? circle.Trimmed(range->x, range->y, 1) : circle.Trimmed(umin, umax, 1);
}

MbCurve3D* MbConeSurface::CurveV(double u, MbCartPoint* range) {
  const double va = range != nullptr ? range->x : vmin, vb = range != nullptr ? range->y : vmax;
  MbCartPoint3D a, b;
  // Two points are enough, because the cone is linear in v for a fixed u.
  _PointOn(u, va, a);
  _PointOn(u, vb, b);
  return new MbLineSegment3D(a, b);
}

bool MbConeSurface::CreateNormalPlacements(const MbVector3D& dir, double a, SArray<MbPlacement3D>& result) {
  return detail::NormalPlacement(*this, position, height, dir, a, result);
}

bool MbConeSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  return detail::TangentPlacements(*this, position, dir, result);
}

void MbConeSurface::CalculateGabarit(MbCube& box) {
  box.SetEmpty();
  // Between the two end sections the surface consists of straight segments, so the box of the ends
  // holds it all. The u limits do not enter, so for a part turn the box can be larger than the
  // piece.
  for (double v : {vmin, vmax})
    detail::AddSectionBox(box, position, position.origin + position.axisZ * (height * v), SectionRadius(v));
}

void MbConeSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                   SArray<double>& us, SArray<double>& vs) const {
  if (ub < ua) std::swap(ua, ub);
  if (vb < va) std::swap(va, vb);
  // For kind below 1 sag is a chord height; otherwise the same argument is used as an angle.
  const double step = kind < 1 ? StepU(ua, va, sag) : DeviationStepU(ua, va, sag);
  // Two v values are enough for straight generators. Both arrays are appended to, not cleared.
  vs.Add(va);
  vs.Add(vb);
  const double span = ub - ua;
  // Compared as a double first: the conversion of a larger number to int is undefined.
  const double count = span / step + 0.5;
  // The interval count is rounded to the nearest whole number: span 6.283 and step 0.5 give 13.07,
  // hence 13. A step of 0 makes the quotient infinite and takes the upper limit, while NaN fails
  // both comparisons and keeps the least count.
  int n = kTesselationLeast;
  if (count >= kMaxTesselationIntervals)
    n = kMaxTesselationIntervals;
  else if (count >= kTesselationLeast)
    n = static_cast<int>(count);
  const double delta = std::isfinite(span) ? span / n : 0.0;
  us.Reserve(us.Count() + static_cast<unsigned>(n) + 1);
  double t = ua;
  us.Add(t);
  for (int i = 0; i < n; ++i) {
    t += delta;
    us.Add(t);
  }
}

bool MbConeSurface::IsSimilarToSurface(const MbSurface& other) const {
  const MbSurface& g = other.GetSurface();
  if (g.IsA() != IsA()) return false;
  if (IsSame(g)) return true;
  return SimilarTo(static_cast<const MbConeSurface&>(g),
                   (std::fabs(radius) + std::fabs(height)) * Math3D::paramEpsilon);
}

// The matrix is written only on success. Identical cones get the identity before the apex test, so
// they succeed even with radius 0.
bool MbConeSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& g = other.GetSurface();
  if (g.IsA() != IsA()) return false;
  if (IsSame(g)) {
    matrix.Init();
    return true;
  }
  if (!SimilarTo(static_cast<const MbConeSurface&>(g), Math3D::paramEpsilon * std::fabs(radius)))
    return false;
  // At the apex the u-derivative vanishes and no u scale can be read there.
  MbVector3D du;
  _DeriveU(0.0, 0.0, du);
  if (!(du.Length() > Math3D::lengthEpsilon)) return false;
  detail::ParamMap(*this, other, g, g.GetUMax() - g.GetUMin(), matrix);
  return true;
}

void MbConeSurface::SetLimit(double ua, double va, double ub, double vb) {
  detail::Limits{umin, umax, vmin, vmax}.Order(ua, va, ub, vb);
  // Whether u is closed follows from the range, and CheckParam and the sample counts depend on it,
  // so it has to be renewed with each change of the limits.
  uClosed = detail::SpansTurn(umin, umax);
  gabarit.SetEmpty();
}

void MbConeSurface::IncludePoint(double u, double v) {
  // If the point did not extend the range, the box stays valid and need not be computed again.
  if (!detail::Limits{umin, umax, vmin, vmax}.Include(u, v)) return;
  uClosed = detail::SpansTurn(umin, umax);
  gabarit.SetEmpty();
}

double MbConeSurface::GetUParamToUnit() const {
  double r = radius, h = height, t = heightTan;
  // Works on copies, so asking for the scale does not settle the surface's shape.
  SettledLengths(r, h, t);
  // This is the section radius at v = 0.5, 3.5 for radius 2 and heightTan 3; the actual v limits
  // are not used.
  const double half = r + t * 0.5;
  return half > Math3D::metricRegion ? 6.283185307179586 / half : 1.0;
}

double MbConeSurface::GetVParamToUnit() const {
  double r = radius, h = height, t = heightTan;
  SettledLengths(r, h, t);
  return h > Math3D::metricRegion ? (vmax - vmin) / h : 1.0;
}

// ---- own operations -------------------------------------------------------------------------

void MbConeSurface::CheckParam(double& u, double& v) const {
  detail::CorrectAngleParam(uClosed, umin, umax, vmin, vmax, u, v);
}

// Renews the cached cosine and sine for u. Methods that read cosU and sinU must call this first,
// since the cache may still belong to an earlier u.
void MbConeSurface::CalCosSin(double u) const { detail::UpdateCosSin(u, cacheU, cosU, sinU); }

char MbConeSurface::CheckType() const {
  // The letter is worked out once and kept until a change of placement or radius sets it back to
  // '?'.
  if (shapeType != '?') return shapeType;
  // Settling the letter folds the axis lengths into r, h and t in place: a const operation by
  // contract, since no point of the surface moves.
  bool rescaled = false;
  shapeType =
      detail::SweptSectionShape(const_cast<MbPlacement3D&>(position), radius, height, heightTan, rescaled);
  // The fold may scale heightTan and height differently; the half-angle has to follow so that
  // tan(angle) * height still equals heightTan.
  if (rescaled && height != 0.0) angle = std::atan(heightTan / height);
  return shapeType;
}

void MbConeSurface::SettledLengths(double& r, double& h, double& t) const {
  r = radius;
  h = height;
  t = heightTan;
  double zLength = 1.0, xLength = 1.0;
  // Once the letter is settled the fields already include the axis lengths. Before that the same
  // fold is applied to the copies: a z axis of length 2 turns height 3 into 6, and an x axis of
  // length 0.5 turns radius 2 into 1 and heightTan 3 into 1.5.
  if (shapeType != '?' || !detail::SweptSectionFold(position, radius, height, heightTan, zLength, xLength))
    return;
  if (zLength != 1.0) h *= zLength;
  if (xLength != 1.0) {
    r *= xLength;
    t *= xLength;
  }
}

// The cross product of the u and v derivatives turns over with a negative section radius and again
// with a left-handed placement, so the two cancel. Radius 2 and heightTan -6 over v = 0 to 1 give
// -1 in the middle: the sign is -1 on a right-handed placement and 1 on a left-handed one.
double MbConeSurface::NormalSign() const {
  // The middle at the apex counts as beyond it, also where t = h tan(angle) leaves rho(vm) a
  // rounding away from 0.
  const double vm = 0.5 * (vmin + vmax);
  const bool beyond = !(SectionRadius(vm) > 0.0) || IsPole(0.0, vm);
  return beyond != position.left ? -1.0 : 1.0;
}

void MbConeSurface::NormalAt(double u, MbVector3D& n) const {
  if (CheckType() == 'N' && std::fabs(height) > Math3D::determinantMin) {
    CalCosSin(u);
    // The v derivative has heightTan outwards and height along the axis; swapping the two and
    // negating one gives a perpendicular. Height 4 and heightTan 3 yield 0.8 outwards and -0.6
    // along z. No v is involved, so the normal is defined at the apex too.
    n = ((position.axisX * cosU + position.axisY * sinU) * height - position.axisZ * heightTan) *
        (NormalSign() / std::hypot(height, heightTan));
    return;
  }
  const double vm = 0.5 * (vmin + vmax);
  MbVector3D du, dv;
  _DeriveU(u, vm, du);
  _DeriveV(u, vm, dv);
  // For other shapes the cross product is taken at the middle of the v range, so an apex at either
  // end does not spoil it.
  n = Unit(du | dv);
}

void MbConeSurface::TangentAt(double u, MbVector3D& t) const {
  if (CheckType() == 'N') {
    CalCosSin(u);
    t = position.axisY * cosU - position.axisX * sinU;
    // Follows the u derivative at the middle of the range, which reverses when that section lies
    // beyond the apex.
    if (SectionRadius(0.5 * (vmin + vmax)) < 0.0) t = -t;
    return;
  }
  _DeriveU(u, 0.5 * (vmin + vmax), t);
  t = Unit(t);
}

void MbConeSurface::NormalUAt(double u, double v, MbVector3D& d) const {
  if (CheckType() == 'N' && std::fabs(height) > Math3D::determinantMin) {
    CalCosSin(u);
    // Only the outward part of the normal changes with u, so its factor (0.8 for height 4 and
    // heightTan 3) multiplies the turned direction.
    d = (position.axisY * cosU - position.axisX * sinU) *
        (NormalSign() * height / std::hypot(height, heightTan));
    return;
  }
  MbVector3D du, dv, duu, duv;
  _DeriveU(u, v, du);
  _DeriveV(u, v, dv);
  _DeriveUU(u, v, duu);
  _DeriveUV(u, v, duv);
  const MbVector3D n = Unit(du | dv);
  d = detail::NormalDerivative(du, dv, duu * n, duv * n, 0.0, true);
  // The normal is that of the middle of the range: across the apex its derivative turns with it.
  MbVector3D oriented;
  NormalAt(u, oriented);
  // The cross product at v turns over beyond the apex while NormalAt keeps one side for the whole
  // surface; without this the derivative would belong to the opposite normal.
  if (n * oriented < 0.0) d = -d;
}

// Besides a common axis, both sections must be circles. Only the x and y lengths within one
// placement are compared, so the two cones may have different axis lengths.
bool MbConeSurface::CoaxialRound(const MbConeSurface& g) const {
  MbAxis3D mine, theirs;
  GetCylinderAxis(mine);
  g.GetCylinderAxis(theirs);
  if (!mine.Colinear(theirs)) return false;
  const MbPlacement3D& q = g.position;
  return std::fabs(position.axisX.Length() - position.axisY.Length()) < Math3D::lengthEpsilon &&
         std::fabs(q.axisX.Length() - q.axisY.Length()) < Math3D::lengthEpsilon;
}

bool MbConeSurface::SimilarTo(const MbConeSurface& g, double radiusTolerance) const {
  if (!CoaxialRound(g)) return false;
  MbCartPoint3D p0, p1;
  _PointOn(0.0, 0.0, p0);
  // The start values matter: the projection leaves them unwritten when the point is not finite.
  // The extended form is asked for, so a foot outside the other cone's limits is accepted.
  double u0 = g.GetUMin(), v0 = g.GetVMin();
  g.NearPointProjection(p0, u0, v0, true);
  MbVector3D dv, dv2;
  _DeriveV(0.0, 0.0, dv);
  g._PointOn(u0, v0, p1);
  g._DeriveV(u0, v0, dv2);
  const double size = (std::fabs(radius) + std::fabs(height)) * Math3D::paramEpsilon;
  // Either test is enough. The first compares radius in space, half-angle and handedness and does
  // not look at the position along the axis. The second recognises one cone described from
  // different heights: at 45 degrees, radius 2 at the origin and radius 3 one unit higher share
  // the point and the generator direction, although their radii differ.
  const bool sameSection = detail::Agree(g.radius * g.position.axisX.Length(),
                                         radius * position.axisX.Length(), radiusTolerance) &&
                           std::fabs(g.angle - angle) < kSameAngle && g.position.left == position.left;
  const bool throughPoint = p0.DistanceToPoint(p1) < size && dv.Colinear(dv2);
  return sameSection || throughPoint;
}

void MbConeSurface::Read(reader& in, MbConeSurface* obj) {
  MbElementarySurface::Read(in, obj);
  in >> obj->radius >> obj->angle >> obj->height;
  // Unusable numbers are zeroed and reported through the stream's error state, so the object holds
  // finite values even after a failed read.
  if (!std::isfinite(obj->radius) || !std::isfinite(obj->angle) || !std::isfinite(obj->height)) {
    obj->radius = obj->angle = obj->height = 0.0;
    in.SetError(tapeBadObject);
  }
  detail::ReadLimits(in, 0.0, 1.0, detail::Limits{obj->umin, obj->umax, obj->vmin, obj->vmax});
  obj->uClosed = detail::SpansTurn(obj->umin, obj->umax);
  obj->heightTan = std::tan(obj->angle) * obj->height;
  // Finite input can still overflow in the product, for example a huge height with a half-angle
  // close to 90 degrees. Angle and heightTan are cleared together so that they keep matching.
  if (!std::isfinite(obj->heightTan)) {
    obj->angle = obj->heightTan = 0.0;
    in.SetError(tapeBadObject);
  }
  obj->shapeType = '?';
  // The three cache values must agree with each other: the cosine of 0 is 1 and its sine is 0.
  obj->cacheU = 0.0;
  obj->cosU = 1.0;
  obj->sinU = 0.0;
}

void MbConeSurface::Write(writer& out, const MbConeSurface* obj) {
  MbElementarySurface::Write(out, obj);
  // The order must match Read. heightTan, uClosed and the shape letter are not stored, as Read
  // derives or resets them. A settled shape can be written as it stands, because the fold changed
  // the placement and the lengths together.
  out << obj->radius << obj->angle << obj->height;
  detail::WriteLimits(out, obj->umin, obj->umax, obj->vmin, obj->vmax);
}

TAPE_REGISTER(MbConeSurface);
