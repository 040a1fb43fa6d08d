// The plane: construction, limits, evaluation, counts and steps, transformations, the shape letter
// and the record.
#include "vw3surf/elementary/plane.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/placement_checks3d.h"
#include "vw3curve/curve/line3d.h"

namespace {

// A span below this is too thin to weigh against the other direction.
constexpr double kThinSpan = 0.0001;
// Sample intervals of a plane: the default, the most a long direction gets per ratio step, and the
// few of a direction much shorter than the other.
constexpr int kCountDefault = 10;
// Used twice: it caps the multiplier, so a count never exceeds 40, and it is the ratio that must
// be passed before a direction counts as short.
constexpr int kCountRatioMax = 4;
constexpr int kCountShort = 5;
// The coarse step and price of a plane's parameters, whatever its size.
constexpr double kPlaneParamDelta = 0.4;
constexpr double kPlaneParamPrice = 0.005;
// The band of axis lengths of a nearly normal plane.
constexpr double kNearlyUnitBand = 0.01;
// A length off 1 by no more than this is left as it is: dividing by it could only add rounding.
constexpr double kUnitRounding = 2.220446049250313e-16; // 2^-52

MbVector3D Zero() { return MbVector3D(0.0, 0.0, 0.0); }

// Spans 7 along and 2 across give k = 3 and 30 intervals; 100 along and 1 across stop at 40. For 1
// along, 5 across gives 5 intervals but 4.9 across still gives 10, since the ratio is truncated
// before the comparison. The test on across comes first because it guards the division.
int SpanCount(double along, double across) {
  if (across <= kThinSpan) return kCountDefault;
  const double k = std::trunc(along / across);
  // The minimum is taken in double before the cast, because a huge ratio would not fit an int.
  if (k > 1.0) return kCountDefault * static_cast<int>(std::min(k, static_cast<double>(kCountRatioMax)));
  // A span along that is itself thin skips this division and gets the default count, not the short
  // one.
  if (along > kThinSpan && std::trunc(across / along) > kCountRatioMax) return kCountShort;
  return kCountDefault;
}

// Divides an axis whose length is within constDoubleRegion of 1 by that length; true when it counts
// as unit.
bool SettleUnit(MbVector3D& axis, double length, double& off) {
  // Written even when the answer is false: CheckType uses the deviation, measured before any
  // division, to choose between 'R' and 'O'.
  off = std::fabs(length - 1.0);
  // The negated form also rejects a length that is not a number.
  if (!(off < Math3D::constDoubleRegion)) return false;
  if (off > kUnitRounding) axis /= length;
  return true;
}

bool SmoothDirection(MbBreakInfo& info) {
  info.Flush();
  info.closed = false;
  info.period = 0.0;
  return true;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbPlane::MbPlane() : MbElementarySurface(), shapeType('?') {}

// The axes are not examined here. The letter stays open until CheckType is first asked, and the
// zero limits need SetLimit or IncludePoint before the plane has any extent.
MbPlane::MbPlane(const MbPlacement3D& placement) : MbElementarySurface(placement), shapeType('?') {}

MbPlane::MbPlane(const MbPlacement3D& placement, double d) : MbElementarySurface(placement), shapeType('?') {
  position.Move(placement.Normal() * d);
}

// The rectangle is symmetric about p0, unlike that of Init with the same points. For p0 = (0,0,0),
// p1 = (2,0,0), p2 = (3,1,0): r = 3, s = 1, d = 2, so u runs over [-3, 3] and v over [-1, 1],
// where Init gives [0, 3] and [0, 1].
MbPlane::MbPlane(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2)
    : MbElementarySurface(p0, p1, p2), shapeType('?') {
  const MbVector3D w(p0, p2);
  const double r = w * position.axisX, s = w * position.axisY, d = p0.DistanceToPoint(p1);
  umax = r > d ? r : d;
  umin = -umax;
  vmax = std::fabs(s);
  vmin = -vmax;
}

MbPlane::MbPlane(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbVector3D& n)
    : MbElementarySurface(), shapeType('?') {
  position.origin = p0;
  position.axisX = MbVector3D(p0, p1);
  position.axisZ = n;
  // Z x X gives the Y of a right-handed system, so axisX must be set before this line. The axes
  // are still raw here; Reset then makes them orthonormal.
  position.axisY = n | position.axisX;
  position.Reset();
}

MbPlane::MbPlane(const MbCartPoint3D& p, const MbVector3D& a, const MbVector3D& b)
    : MbElementarySurface(), shapeType('?') {
  position.origin = p;
  position.axisX = a;
  position.axisY = b;
  // The normal follows the turn from a to b, so exchanging the two vectors puts it on the other
  // side.
  position.axisZ = a | b;
  position.Reset();
}

MbPlane::MbPlane(const MbPlane& other) : MbElementarySurface(other), shapeType(other.shapeType) {}

MbPlane::MbPlane(TapeInit tag) : MbElementarySurface(tag), shapeType('?') {}

MbPlane::~MbPlane() {}

// ---- re-initialisation ----------------------------------------------------------------------

void MbPlane::Init(const MbPlacement3D& p, double d) {
  // Every re-initialisation from new geometry drops the letter. A stale 'N' would make
  // GetUParamToUnit answer 1 for axes nobody has measured, and _Normal would use a Z that was not
  // settled for them. The limits are kept and now apply to the new axes.
  shapeType = '?';
  position.Init(p, d);
  gabarit.SetEmpty();
}

void MbPlane::Init(const MbCartPoint3D& o, const MbPlacement3D& p) {
  shapeType = '?';
  position.Init(o, p);
  gabarit.SetEmpty();
}

void MbPlane::Init(const MbCartPoint3D& o) {
  shapeType = '?';
  position.Init(o);
  gabarit.SetEmpty();
}

void MbPlane::Init(const MbPlacement3D& p) {
  shapeType = '?';
  position.Init(p);
  gabarit.SetEmpty();
}

void MbPlane::Init(const MbLine3D& line, const MbCartPoint3D& q) {
  shapeType = '?';
  position.Init(line, q);
  gabarit.SetEmpty();
}

void MbPlane::Init(const MbLine3D& line, const MbVector3D& v) {
  shapeType = '?';
  position.Init(line, v);
  gabarit.SetEmpty();
}

void MbPlane::Init(const MbLine3D& line, const MbLine3D& line2) {
  shapeType = '?';
  position.Init(line, line2);
  gabarit.SetEmpty();
}

// The box has to go although the plane stays in place: the origin and X change, so the unchanged
// limits cover a different patch of it.
void MbPlane::Update(const MbPlacement3D& p) {
  shapeType = '?';
  position.Update(p);
  gabarit.SetEmpty();
}

void MbPlane::Init(const MbPlacement3D& p, double angle, MbCurve3D& curve, double t) {
  shapeType = '?';
  position.Init(p, angle, curve, t);
  gabarit.SetEmpty();
  // PointOn takes its parameter by reference and may change it, so a copy is passed and t stays
  // intact for the comparison below.
  double at = t;
  MbCartPoint3D point, end;
  curve.PointOn(at, point);
  // The far end of the curve sets the size. At or near tmax the distance to that end would be
  // about 0 and the rectangle would collapse, so the start is used instead.
  curve.GetLimitPoint(t < curve.GetTMax() - Math3D::paramRegion ? 2 : 1, end);
  const double e = point.DistanceToPoint(end);
  umin = 0.0;
  umax = e;
  // With e = 4 the rectangle is u in [0, 4] and v in [-2, 2]: it starts at the curve point and
  // lies evenly on both sides of the tangent.
  vmin = -0.5 * e;
  vmax = 0.5 * e;
}

void MbPlane::Init(const MbCartPoint3D& q, MbCurve3D& curve, double t) {
  shapeType = '?';
  position.Init(q, curve, t);
  gabarit.SetEmpty();
  double at = t;
  MbCartPoint3D point, end;
  MbVector3D tangent;
  curve.PointOn(at, point);
  // Restored because PointOn may have altered it, and the tangent must belong to the same
  // parameter as the point.
  at = t;
  curve.FirstDer(at, tangent);
  const MbVector3D w(point, q);
  // By now the placement has been re-initialised and the box emptied; only the limits keep their
  // old values on this exit.
  if (w.Colinear(tangent)) return;
  curve.GetLimitPoint(2, end);
  const double e = point.DistanceToPoint(end);
  const double r = w * position.axisX, s = w * position.axisY;
  // The rectangle holds both the origin and q. With e = 5, r = -2 and s = 3 it is u in [-2, 5] and
  // v in [0, 3].
  umax = r > e ? r : e;
  umin = std::min(0.0, r);
  vmax = std::max(0.0, s);
  vmin = std::min(0.0, s);
}

void MbPlane::Init(const MbCurve3D& curve, const MbCartPoint3D& q) {
  shapeType = '?';
  position.Init(curve, q);
  gabarit.SetEmpty();
  double t = curve.GetTMin();
  // The projection writes the parameter of the nearest point into t, from which both the point and
  // the tangent are then taken.
  curve.NearPointProjection(q, t, false);
  double at = t;
  MbCartPoint3D point;
  MbVector3D tangent;
  curve.PointOn(at, point);
  at = t;
  curve.FirstDer(at, tangent);
  const MbVector3D w(point, q);
  if (w.Colinear(tangent)) return;
  const double e = point.DistanceToPoint(q);
  // The origin is q itself, so the square is centred on it. Its half side is the distance to the
  // curve point: a distance of 3 gives [-3, 3] both ways.
  umin = -e;
  umax = e;
  vmin = -e;
  vmax = e;
}

void MbPlane::Init(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2) {
  shapeType = '?';
  const MbVector3D a(p0, p1), w(p0, p2);
  // Tested before the placement is touched, unlike in the curve forms, so colinear points leave
  // the old plane usable. The dropped letter is simply settled again from the old axes.
  if (a.Colinear(w)) return;
  position.Init(p0, p1, p2, false);
  gabarit.SetEmpty();
  const double r = w * position.axisX, s = w * position.axisY, d = a.Length();
  // X points from p0 to p1, so those two lie at u = 0 and u = d, and only p2 can widen the range.
  // With d = 2, r = -1 and s = 1 the result is u in [-1, 2] and v in [0, 1].
  umax = std::max(d, r);
  umin = std::min(0.0, r);
  vmax = std::max(0.0, s);
  vmin = std::min(0.0, s);
}

void MbPlane::Init(const MbPlane& other) {
  // The letter can be taken over instead of reset because Init_ copies the very axes it was
  // settled for.
  shapeType = other.shapeType;
  Init_(other);
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbPlane::IsA() const { return gt_Plane; }

MbPlane* MbPlane::Duplicate() const { return new MbPlane(*this); }

// The exact type test is what makes the cast valid. Two planes with equal placements but different
// limits count as the same.
bool MbPlane::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_Plane) return false;
  return detail::SamePlacement(position, static_cast<const MbPlane&>(other).position);
}

bool MbPlane::SetEqual(const GeometricItem& other) {
  if (other.IsA() != gt_Plane) return false;
  Init(static_cast<const MbPlane&>(other));
  return true;
}

void MbPlane::Transform(const MbMatrix3D& matrix) {
  shapeType = '?';
  position.Transform(matrix);
  // A mirror maps Z to the side opposite the cross product of the mapped X and Y. Mirroring z, for
  // instance, keeps X = (1,0,0) and Y = (0,1,0) but turns Z into (0,0,-1), and the negation brings
  // it back to (0,0,1). The handedness flag must be recomputed afterwards, since _Normal and
  // CheckType rely on it.
  if (matrix.IsInvert()) {
    position.axisZ = -position.axisZ;
    position.CalculateOrientation();
  }
  gabarit.SetEmpty();
}

void MbPlane::Rotate(const MbAxis3D& axis, double angle) {
  shapeType = '?';
  MbElementarySurface::Rotate(axis, angle);
}

// Moves the scaling from the axis lengths into the limits, so unit axes stay unit. With X =
// (1,0,0), umax = 3 and sx = 2, X becomes 2 long, umax becomes 6, X is divided back to unit length
// and ru is 2: the corner lies at distance 6 either way.
bool MbPlane::Scale(double sx, double sy, double sz, double& ru, double& rv) {
  // Both lengths are checked before anything changes: stopping after u was rescaled would tell
  // the caller that nothing was, and curves in the parameter plane would no longer fit.
  const MbVector3D x(position.axisX.x * sx, position.axisX.y * sy, position.axisX.z * sz);
  const MbVector3D y(position.axisY.x * sx, position.axisY.y * sy, position.axisY.z * sz);
  const double lx = x.Length(), ly = y.Length();
  // The negated comparisons also refuse lengths that are not numbers. A factor of 0 along an axis
  // ends here, before the divisions below.
  if (!(lx > Math3D::determinantMin) || !(ly > Math3D::determinantMin)) return false;

  shapeType = '?';
  position.Scale(sx, sy, sz);
  if (!gabarit.IsEmpty()) gabarit.Scale(sx, sy, sz);
  // Only the length of Z is repaired. Unequal factors can leave X and Y oblique, and then Z off
  // their normal; the dropped letter makes CheckType recompute Z and test the angle.
  position.axisZ.Normalize();
  bool rescaled = false;
  // Reported even when the length is too close to 1 to be divided out, so the caller gets both
  // factors whenever the scaling was carried out.
  ru = lx;
  if (std::fabs(lx - 1.0) > kUnitRounding) {
    umin *= lx;
    umax *= lx;
    position.axisX /= lx;
    rescaled = true;
  }
  rv = ly;
  if (std::fabs(ly - 1.0) > kUnitRounding) {
    vmin *= ly;
    vmax *= ly;
    position.axisY /= ly;
    rescaled = true;
  }
  return rescaled;
}

// ---- limits ---------------------------------------------------------------------------------

double MbPlane::GetUMin() const { return umin; }

double MbPlane::GetVMin() const { return vmin; }

double MbPlane::GetUMax() const { return umax; }

double MbPlane::GetVMax() const { return vmax; }

bool MbPlane::IsUClosed() const { return false; }

bool MbPlane::IsVClosed() const { return false; }

// Each pair may come in either order. The letter stays because it depends on the axes alone.
void MbPlane::SetLimit(double u1, double v1, double u2, double v2) {
  umin = std::min(u1, u2);
  umax = std::max(u1, u2);
  vmin = std::min(v1, v2);
  vmax = std::max(v1, v2);
  gabarit.SetEmpty();
}

// Widening starts from the present limits, so on a new plane with zero limits the origin remains
// included: adding (2, 3) gives [0, 2] by [0, 3]. A coordinate that is not a number fails every
// comparison and changes nothing.
void MbPlane::IncludePoint(double u, double v) {
  bool changed = false;
  if (u < umin) {
    umin = u;
    changed = true;
  }
  if (u > umax) {
    umax = u;
    changed = true;
  }
  if (v < vmin) {
    vmin = v;
    changed = true;
  }
  if (v > vmax) {
    vmax = v;
    changed = true;
  }
  if (changed) gabarit.SetEmpty();
}

void MbPlane::GetLimitPoint(int k, MbCartPoint& uv) const {
  // The remainder in C++ takes the sign of the dividend, hence the added 4 and the second
  // remainder. k = 5 gives corner 1, k = 0 gives -1, then 3, then corner 4, and k = -1 gives
  // corner 3.
  const int corner = ((k - 1) % 4 + 4) % 4 + 1;
  uv.x = (corner == 1 || corner == 4) ? umin : umax;
  uv.y = (corner == 1 || corner == 2) ? vmin : vmax;
}

void MbPlane::GetLimitPoint(int k, MbCartPoint3D& p) const {
  MbCartPoint uv;
  GetLimitPoint(k, uv);
  position.PointOn(uv.x, uv.y, p);
}

// ---- evaluation -----------------------------------------------------------------------------

void MbPlane::PointOn(double& u, double& v, MbCartPoint3D& p) const { position.PointOn(u, v, p); }
// The stored axis is returned as it is, so its length is the distance covered per unit of u and
// need not be 1.
void MbPlane::DeriveU(double&, double&, MbVector3D& d) const { d = position.axisX; }
void MbPlane::DeriveV(double&, double&, MbVector3D& d) const { d = position.axisY; }
void MbPlane::DeriveUU(double&, double&, MbVector3D& d) const { d = Zero(); }
void MbPlane::DeriveVV(double&, double&, MbVector3D& d) const { d = Zero(); }
void MbPlane::DeriveUV(double&, double&, MbVector3D& d) const { d = Zero(); }
void MbPlane::DeriveUUU(double&, double&, MbVector3D& d) const { d = Zero(); }
void MbPlane::DeriveUUV(double&, double&, MbVector3D& d) const { d = Zero(); }
void MbPlane::DeriveUVV(double&, double&, MbVector3D& d) const { d = Zero(); }
void MbPlane::DeriveVVV(double&, double&, MbVector3D& d) const { d = Zero(); }
void MbPlane::Normal(double& u, double& v, MbVector3D& n) const { _Normal(u, v, n); }
void MbPlane::NormalU(double&, double&, MbVector3D& d) const { d = Zero(); }
void MbPlane::NormalV(double&, double&, MbVector3D& d) const { d = Zero(); }
void MbPlane::_PointOn(double u, double v, MbCartPoint3D& p) const { position.PointOn(u, v, p); }
void MbPlane::_DeriveU(double, double, MbVector3D& d) const { d = position.axisX; }
void MbPlane::_DeriveV(double, double, MbVector3D& d) const { d = position.axisY; }
void MbPlane::_DeriveUU(double, double, MbVector3D& d) const { d = Zero(); }
void MbPlane::_DeriveVV(double, double, MbVector3D& d) const { d = Zero(); }
void MbPlane::_DeriveUV(double, double, MbVector3D& d) const { d = Zero(); }
void MbPlane::_DeriveUUU(double, double, MbVector3D& d) const { d = Zero(); }
void MbPlane::_DeriveUUV(double, double, MbVector3D& d) const { d = Zero(); }
void MbPlane::_DeriveUVV(double, double, MbVector3D& d) const { d = Zero(); }
void MbPlane::_DeriveVVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbPlane::_Normal(double, double, MbVector3D& n) const {
  // CheckType has to run before Z is read, since it may rewrite it. For 'A' the normal comes
  // straight from X and Y, because an axis that is too short makes CheckType return before it
  // touches Z.
  if (CheckType() == 'A') {
    n = position.axisX | position.axisY;
    n.Normalize();
  } else {
    // CheckType has made Z the unit X x Y, or its opposite for a left-handed placement.
    n = position.left ? -position.axisZ : position.axisZ;
  }
}

void MbPlane::_NormalU(double, double, MbVector3D& d) const { d = Zero(); }
void MbPlane::_NormalV(double, double, MbVector3D& d) const { d = Zero(); }
double MbPlane::CurvatureU(double, double) const { return 0.0; }
double MbPlane::CurvatureV(double, double) const { return 0.0; }
bool MbPlane::IsPlanar() const { return true; }

// ---- counts and steps -----------------------------------------------------------------------

int MbPlane::GetUCount() const { return SpanCount(umax - umin, vmax - vmin); }

// The spans are exchanged, so the counts adapt to each other: a 30 by 10 rectangle gets 30
// intervals along u and 10 along v.
int MbPlane::GetVCount() const { return SpanCount(vmax - vmin, umax - umin); }

// A plane has no sag, so one step may cross the whole rectangle. The lower bound keeps the step
// usable when the limits are still 0.
double MbPlane::StepU(double, double, double) const {
  return std::max(std::fabs(umax - umin), Math3D::paramDeltaMax);
}

double MbPlane::StepV(double, double, double) const {
  return std::max(std::fabs(vmax - vmin), Math3D::paramDeltaMax);
}

// The angle plays no part either; the 0.0 only fills the sag that StepU ignores. A span of 10
// gives a step of 5, if the lower bound is smaller.
double MbPlane::DeviationStepU(double u, double v, double) const { return 0.5 * StepU(u, v, 0.0); }

double MbPlane::DeviationStepV(double u, double v, double) const { return 0.5 * StepV(u, v, 0.0); }

bool MbPlane::GetBreakInfoU(MbBreakInfo& info) const { return SmoothDirection(info); }

bool MbPlane::GetBreakInfoV(MbBreakInfo& info) const { return SmoothDirection(info); }

double MbPlane::GetParamDelta() const { return kPlaneParamDelta; }

double MbPlane::GetParamPrice() const { return kPlaneParamPrice; }

double MbPlane::GetUParamToUnit() const {
  // The cached letter is read directly, so this call never renormalises the axes. While the letter
  // is '?' the length is measured: an X of length 2 gives 0.5, the change of u that moves the
  // point by one unit.
  if (shapeType == 'N') return 1.0;
  const double length = position.axisX.Length();
  return length > Math3D::metricRegion ? 1.0 / length : 1.0;
}

double MbPlane::GetVParamToUnit() const {
  if (shapeType == 'N') return 1.0;
  const double length = position.axisY.Length();
  return length > Math3D::metricRegion ? 1.0 / length : 1.0;
}

// ---- operations of other subsystems ---------------------------------------------------------

bool MbPlane::GetOut(MbOutData&) const { return true; }

// ---- own operations -------------------------------------------------------------------------

void MbPlane::Invert(MbMatrix* matrix) {
  // Y is about to be negated, so v changes sign and the two limits trade places: [1, 4] becomes
  // [-4, -1]. The new lower limit is saved first because vmax is overwritten next. Lengths and
  // angles stay as they were, so the letter still holds.
  const double low = -vmax;
  vmax = -vmin;
  vmin = low;
  position.Invert(matrix);
  gabarit.SetEmpty();
}

char MbPlane::CheckType() const {
  if (shapeType != '?') return shapeType;
  // Stored first so that each early return below leaves 'A' as the cached answer, and later calls
  // do not repeat the measurement.
  shapeType = 'A';
  // Settling the letter renormalises the axes in place (a const operation by contract: no point of
  // the plane moves by more than the rounding).
  MbPlacement3D& p = const_cast<MbPlacement3D&>(position);
  const double a = p.axisX.Length();
  if (!(a > Math3D::determinantMin)) return shapeType;
  const double b = p.axisY.Length();
  if (!(b > Math3D::determinantMin)) return shapeType;
  // The order of the factors follows the handedness flag, so Z stays on its own side and the flag
  // remains true.
  p.axisZ = p.left ? (p.axisY | p.axisX) : (p.axisX | p.axisY);
  const double z = p.axisZ.Length();
  if (!std::isfinite(z) || !(z >= DBL_MIN)) {
    // Axes so long or short that their product leaves the doubles: the normal of their directions.
    const MbVector3D x = p.axisX / a, y = p.axisY / b;
    p.axisZ = p.left ? (y | x) : (x | y);
  }
  p.axisZ.Normalize();
  // Dividing by both lengths would give the cosine of the angle between the axes, so the test does
  // not depend on scale. It stands before the axes are made unit, while a and b are still their
  // lengths. An oblique pair leaves as 'A' with Z already recomputed.
  if (!(std::fabs(p.axisX * p.axisY) < Math3D::constDoubleRegion * a * b)) return shapeType;
  double g = 0.0, h = 0.0;
  // Both calls are made before the condition: inside a short-circuit test, Y would be neither
  // settled nor measured whenever X is not unit.
  const bool unitX = SettleUnit(p.axisX, a, g);
  const bool unitY = SettleUnit(p.axisY, b, h);
  // Lengths of 1 and 2 give h = 1 and so 'O'; both deviations must stay below 0.01 for 'R'.
  if (unitX && unitY)
    shapeType = 'N';
  else if (g < kNearlyUnitBand && h < kNearlyUnitBand)
    shapeType = 'R';
  else
    shapeType = 'O';
  return shapeType;
}

// The value is a ratio, not an angle in radians: with Z of unit length, 0 means that the line runs
// parallel to the plane, and 1 or -1 that it is perpendicular.
double MbPlane::GetNormalAngle(MbLine3D& line) const { return position.GetNormalAngle(line.GetDirection()); }

// Only the placement is passed, so the test is against the unbounded plane and the limits have no
// say.
bool MbPlane::Intersect(MbCube& box) const { return box.Intersect(position); }

void MbPlane::Read(reader& in, MbPlane* obj) {
  MbElementarySurface::Read(in, obj);
  in >> obj->umin >> obj->umax >> obj->vmin >> obj->vmax;
  // The placement has just been replaced from the stream, so a letter settled for earlier axes
  // would no longer apply.
  obj->shapeType = '?';
  const bool finite = detail::WithinStoredMagnitude(obj->umin) && detail::WithinStoredMagnitude(obj->umax) &&
                      detail::WithinStoredMagnitude(obj->vmin) && detail::WithinStoredMagnitude(obj->vmax);
  // One bad value resets all four limits, so no half-read rectangle remains, while the placement
  // is kept. Equal limits pass, as they must for a plane saved with its default zeros.
  if (!finite || !(obj->umin <= obj->umax) || !(obj->vmin <= obj->vmax)) {
    obj->umin = obj->umax = obj->vmin = obj->vmax = 0.0;
    in.SetError(tapeBadObject);
  }
}

// Read expects this exact order, with each direction's pair together, which differs from the order
// of the SetLimit arguments.
void MbPlane::Write(writer& out, const MbPlane* obj) {
  MbElementarySurface::Write(out, obj);
  out << obj->umin << obj->umax << obj->vmin << obj->vmax;
}

// The limits are not consulted, so the line may run outside both rectangles.
MbLine3D* PlanesIntersection(const MbPlane& a, const MbPlane& b) {
  MbCartPoint3D p;
  MbVector3D dir;
  if (!a.GetPlacement().PlanesIntersection(b.GetPlacement(), p, dir)) return nullptr;
  return new MbLine3D(p, dir);
}

TAPE_REGISTER(MbPlane);
