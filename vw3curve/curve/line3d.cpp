/*
 * Evaluates, moves, projects and stores an unbounded line held as an origin, a direction and a
 * sampling range. Evaluation, projection and trimming share one parameter t, whose unit is the
 * length of the direction, so code that changes the direction must keep t and the range in step
 * with it. The direction may be non-unit or zero, which is why the distance and projection code
 * allows for its length. Trimmed and the ranged GetMap evaluate two parameters with _PointOn and
 * build a bounded segment from the results.
 */
#include "vw3curve/curve/line3d.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/line_segment3d.h"

namespace {

const double kDefaultRange = 1000.0;

} // namespace

MbLine3D::MbLine3D()
    : MbCurve3D(), origin(), direction(1.0, 0.0, 0.0), tmin(-kDefaultRange), tmax(kDefaultRange) {}

MbLine3D::MbLine3D(const MbCartPoint3D& p, const MbVector3D& v)
    : MbCurve3D(), origin(p), direction(v), tmin(-kDefaultRange), tmax(kDefaultRange) {
  direction.Normalize();
}

MbLine3D::MbLine3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2)
    : MbCurve3D(), origin(p1), direction(p1, p2), tmin(-kDefaultRange), tmax(kDefaultRange) {
  direction.Normalize();
}

MbLine3D::MbLine3D(const MbLine3D& other)
    : MbCurve3D(other), origin(other.origin), direction(other.direction), tmin(other.tmin), tmax(other.tmax) {
}

// The zero direction is a state the other methods must tolerate: DistanceToPoint then measures to
// the origin and NearPointProjection yields 0.
MbLine3D::MbLine3D(TapeInit tag)
    : MbCurve3D(tag), origin(), direction(0.0, 0.0, 0.0), tmin(-kDefaultRange), tmax(kDefaultRange) {}

MbLine3D::~MbLine3D() {}

void MbLine3D::Init(const MbLine3D& other) {
  origin = other.origin;
  direction = other.direction;
  tmin = other.tmin;
  tmax = other.tmax;
}

void MbLine3D::Init(const MbCartPoint3D& p, const MbVector3D& v) {
  origin = p;
  direction = v;
  direction.Normalize();
}

void MbLine3D::Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2) {
  origin = p1;
  direction.Init(p1, p2);
  direction.Normalize();
}

// The 2D direction is mapped without normalising, so the 3D point at t is the image of the 2D
// point at the same t. That is what lets the 2D range be copied unchanged; normalising here would
// require rescaling it.
void MbLine3D::Init(const MbPlacement3D& pl, const MbLine& line) {
  const MbCartPoint& o = line.GetOrigin();
  const MbDirection& d = line.GetDirection();
  origin = pl.origin + pl.axisX * o.x + pl.axisY * o.y;
  direction = pl.axisX * d.ax + pl.axisY * d.ay;
  tmin = line.GetTMin();
  tmax = line.GetTMax();
}

int MbLine3D::IsA() const { return gt_Line3D; }

MbLine3D* MbLine3D::Duplicate() const { return new MbLine3D(*this); }

// Neither the range nor the length of the direction is compared. The origin is, so two
// descriptions of the same set of points that start at different places on it are not the same.
bool MbLine3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_Line3D) return false;
  const MbLine3D* o = dynamic_cast<const MbLine3D*>(&other);
  return o != nullptr && origin == o->origin && direction.Colinear(o->direction);
}

bool MbLine3D::SetEqual(const GeometricItem& other) {
  if (other.IsA() != gt_Line3D) return false;
  const MbLine3D* o = dynamic_cast<const MbLine3D*>(&other);
  if (o == nullptr) return false;
  Init(*o);
  return true;
}

// The direction is not normalised again, so the point at t moves to the image of that same point
// and the range stays valid. Normalising it here without multiplying tmin and tmax by the old
// length would break that.
void MbLine3D::Transform(const MbMatrix3D& m) {
  origin.Transform(m);
  direction.Transform(m);
}

void MbLine3D::Move(const MbVector3D& v) { origin.Move(v); }

void MbLine3D::Rotate(const MbAxis3D& axis, double angle) {
  origin.Rotate(axis, angle);
  direction.Rotate(axis, angle);
}

// A scaling Transform leaves the direction non-unit, so the cross product is divided by its length.
double MbLine3D::DistanceToPoint(const MbCartPoint3D& p) const {
  // The operator | is the cross product. With origin (0, 0, 0), direction (2, 0, 0) and p (0, 3,
  // 0), w is (0, -3, 0), the product has length 6, and 6 / 2 gives the distance 3.
  MbVector3D w = origin - p;
  double len = direction.Length();
  if (len == 0.0) return w.Length();
  return (w | direction).Length() / len;
}

// After success the point formerly at t is found at t * factor. For direction (1, 0, 0) and sx =
// 2, factor is 2 and a range of [-1000, 1000] becomes [-2000, 2000].
bool MbLine3D::Scale(double sx, double sy, double sz, double& factor) {
  origin.Init(origin.x * sx, origin.y * sy, origin.z * sz);
  direction.Init(direction.x * sx, direction.y * sy, direction.z * sz);
  factor = direction.Length();
  // Leaving before Normalize and the range update keeps tmin and tmax as they were, but the origin
  // has already been scaled by then.
  if (factor == 0.0) return false;
  direction.Normalize();
  tmin *= factor;
  tmax *= factor;
  return true;
}

double MbLine3D::GetTMax() const { return tmax; }
double MbLine3D::GetTMin() const { return tmin; }
bool MbLine3D::IsClosed() const { return false; }

void MbLine3D::PointOn(double& t, MbCartPoint3D& p) const { p = origin + direction * t; }
void MbLine3D::FirstDer(double&, MbVector3D& d) const { d = direction; }
void MbLine3D::SecondDer(double&, MbVector3D& d) const { d.Init(0.0, 0.0, 0.0); }
void MbLine3D::ThirdDer(double&, MbVector3D& d) const { d.Init(0.0, 0.0, 0.0); }
void MbLine3D::_PointOn(double t, MbCartPoint3D& p) const { p = origin + direction * t; }
void MbLine3D::_FirstDer(double, MbVector3D& d) const { d = direction; }
void MbLine3D::_SecondDer(double, MbVector3D& d) const { d.Init(0.0, 0.0, 0.0); }
void MbLine3D::_ThirdDer(double, MbVector3D& d) const { d.Init(0.0, 0.0, 0.0); }

void MbLine3D::Inverse() {
  direction = -direction;
  // The old tmin must be saved before it is overwritten. A range of [-2, 5] becomes [-5, 2], so
  // tmin stays below tmax.
  double t = tmin;
  tmin = -tmax;
  tmax = -t;
}

// The new segment has its own parameter from 0 to 1: its 0 is t1 here and its 1 is t2. Neither
// value is checked against [tmin, tmax].
MbCurve3D* MbLine3D::Trimmed(double t1, double t2, int) const {
  MbCartPoint3D p1, p2;
  _PointOn(t1, p1);
  _PointOn(t2, p2);
  return new MbLineSegment3D(p1, p2);
}

double MbLine3D::Step(double, double) const {
  double d = std::fabs(tmax - tmin);
  return d > Math3D::paramDeltaMax ? d : Math3D::paramDeltaMax;
}

double MbLine3D::DeviationStep(double t, double) const { return Step(t, 0.0); }

bool MbLine3D::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = false;
  info.period = 0.0;
  return true;
}

// The value is finite, but squaring it overflows a double.
double MbLine3D::GetMetricLength() const { return 1e300; }

bool MbLine3D::IsStraight() const { return true; }

void MbLine3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  double t = 0.0;
  // The result can be ignored because NearPointProjection returns true for a line in every case,
  // so exactly one parameter is added, even for a zero direction.
  NearPointProjection(p, t, ext);
  params.Add(t);
}

bool MbLine3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool) const {
  // The operator * between vectors is the dot product, which grows with the length of the
  // direction, hence the division by its square. With origin (0, 0, 0), direction (2, 0, 0) and p
  // (6, 1, 0) it is 12, and 12 / 4 gives t = 3, the point (6, 0, 0).
  t = (p - origin) * direction;
  double q = direction.Length2();
  if (q > Math3D::lengthEpsilon) t /= q;
  return true;
}

MbCurve2D* MbLine3D::GetMap(const MbPlacement3D& place, double, MbCartPoint* range) const {
  // A line along the plane's normal would project to a single point, which has no direction for a
  // 2D line.
  if (direction.Colinear(place.axisZ)) return nullptr;
  if (range != nullptr) {
    // The negated form also refuses a range with a NaN end, since comparisons with NaN are false.
    if (!(range->x <= range->y)) return nullptr;
    // Infinite ends are cut to finite parameters before evaluation. If both ends lie beyond the
    // same limit they become equal, and the coincidence test below then returns null.
    double t1 = range->x > -Math3D::lengthMax ? range->x : -Math3D::lengthMax;
    double t2 = range->y < Math3D::lengthMax ? range->y : Math3D::lengthMax;
    MbCartPoint3D p1, p2;
    _PointOn(t1, p1);
    _PointOn(t2, p2);
    place.PointInto(p1);
    place.PointInto(p2);
    if (std::fabs(p2.x - p1.x) < Math::LengthEps && std::fabs(p2.y - p1.y) < Math::LengthEps) return nullptr;
    return new MbLineSeg(MbCartPoint(p1.x, p1.y), MbCartPoint(p2.x, p2.y));
  }
  // PointInto and VectorInto change their argument, so copies are converted and this const line
  // keeps its own values.
  MbCartPoint3D o = origin;
  MbVector3D d = direction;
  place.PointInto(o);
  place.VectorInto(d);
  return new MbLine(MbCartPoint(o.x, o.y), MbDirection(d.x, d.y));
}

void MbLine3D::Read(reader& in, MbLine3D* obj) {
  MbCurve3D::Read(in, obj);
  in >> obj->origin >> obj->direction;
  // The range is not in the stream, so it is set here whatever the object held before.
  obj->tmin = -kDefaultRange;
  obj->tmax = kDefaultRange;
  // A direction too long for its length to be finite is damage as well: nothing compares with it.
  if (!detail::IsFinite(obj->origin) || !detail::IsFinite(obj->direction) ||
      !std::isfinite(obj->direction.Length())) {
    // Both members are reset even if only one is damaged, so no half-valid line remains.
    obj->origin.Init(0.0, 0.0, 0.0);
    obj->direction.Init(0.0, 0.0, 0.0);
    in.SetError(tapeBadObject);
  }
}

void MbLine3D::Write(writer& out, const MbLine3D* obj) {
  // The base part, the origin and the direction must keep the order in which Read takes them.
  MbCurve3D::Write(out, obj);
  out << obj->origin << obj->direction;
}

TAPE_REGISTER(MbLine3D);
