/*
 * Represents a bounded segment by its two end points alone, with every evaluation a blend of them
 * over the parameter range [0, 1]. The forms taking t by reference first pull it into that range
 * through ClampUnit and write it back, while the underscored forms take it as given and
 * extrapolate. Projection, measures and 2D mapping are computed directly from the end points.
 * Since no direction or length is kept as a member here, changing a point needs no further update
 * of the members.
 */
#include "vw3curve/curve/line_segment3d.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/line3d.h"

namespace {

// The evaluators' correction: written so that a NaN lands on the start.
void ClampUnit(double& t) {
  // The correction goes through the reference, so the caller sees the parameter actually used:
  // -0.5 becomes 0 and 1.5 becomes 1. GetMap relies on this to correct its range.
  if (!(t >= 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
}

} // namespace

MbLineSegment3D::MbLineSegment3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2)
    : MbCurve3D(), point1(p1), point2(p2) {}

// The line's own range is not consulted. If its direction is unit, the segment has length |t2 -
// t1|.
MbLineSegment3D::MbLineSegment3D(const MbLine3D& line, double t1, double t2) : MbCurve3D() {
  line._PointOn(t1, point1);
  line._PointOn(t2, point2);
}

MbLineSegment3D::MbLineSegment3D(const MbLineSegment3D& other)
    : MbCurve3D(other), point1(other.point1), point2(other.point2) {}

MbLineSegment3D::MbLineSegment3D(const MbLineSegment& seg, const MbPlacement3D& place) : MbCurve3D() {
  Init(place, seg);
}

MbLineSegment3D::MbLineSegment3D(TapeInit tag) : MbCurve3D(tag), point1(), point2() {}

MbLineSegment3D::~MbLineSegment3D() {}

void MbLineSegment3D::Init(const MbLineSegment3D& other) {
  point1 = other.point1;
  point2 = other.point2;
}

void MbLineSegment3D::Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2) {
  point1 = p1;
  point2 = p2;
}

void MbLineSegment3D::Init(const MbCartPoint3D& p, const MbVector3D& v) {
  point1 = p;
  point2 = p + v;
}

// The 2D points get z = 0, which puts them in the placement's XY plane, before the matrix carries
// them into space.
void MbLineSegment3D::Init(const MbPlacement3D& place, const MbLineSegment& seg) {
  MbMatrix3D from;
  place.GetMatrixFrom(from);
  point1.Init(seg.GetPoint1().x, seg.GetPoint1().y, 0.0);
  point2.Init(seg.GetPoint2().x, seg.GetPoint2().y, 0.0);
  point1.Transform(from);
  point2.Transform(from);
}

void MbLineSegment3D::SetLimitPoint(int n, const MbCartPoint3D& p) {
  if (n > 1)
    point2 = p;
  else
    point1 = p;
}

int MbLineSegment3D::IsA() const { return gt_LineSegment3D; }

MbLineSegment3D* MbLineSegment3D::Duplicate() const { return new MbLineSegment3D(*this); }

bool MbLineSegment3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_LineSegment3D) return false;
  const MbLineSegment3D* o = dynamic_cast<const MbLineSegment3D*>(&other);
  return o != nullptr && point1 == o->point1 && point2 == o->point2;
}

bool MbLineSegment3D::SetEqual(const GeometricItem& other) {
  if (other.IsA() != gt_LineSegment3D) return false;
  const MbLineSegment3D* o = dynamic_cast<const MbLineSegment3D*>(&other);
  if (o == nullptr) return false;
  Init(*o);
  return true;
}

void MbLineSegment3D::Transform(const MbMatrix3D& m) {
  point1.Transform(m);
  point2.Transform(m);
}

void MbLineSegment3D::Move(const MbVector3D& v) {
  point1.Move(v);
  point2.Move(v);
}

void MbLineSegment3D::Rotate(const MbAxis3D& axis, double angle) {
  point1.Rotate(axis, angle);
  point2.Rotate(axis, angle);
}

// False is not a failure here, as both points have been scaled. Scaling coordinates keeps the
// blend: from (1, 0, 0) to (3, 0, 0) with sx = 2, the point at 0.5 goes from x = 2 to x = 4, still
// the middle.
bool MbLineSegment3D::Scale(double sx, double sy, double sz, double&) {
  point1.Init(point1.x * sx, point1.y * sy, point1.z * sz);
  point2.Init(point2.x * sx, point2.y * sy, point2.z * sz);
  return false;
}

double MbLineSegment3D::GetTMax() const { return 1.0; }
double MbLineSegment3D::GetTMin() const { return 0.0; }
bool MbLineSegment3D::IsClosed() const { return false; }

void MbLineSegment3D::PointOn(double& t, MbCartPoint3D& p) const {
  ClampUnit(t);
  _PointOn(t, p);
}

void MbLineSegment3D::FirstDer(double& t, MbVector3D& d) const {
  // The derivative is the same for every t; the clamp only serves to hand the corrected parameter
  // back, as PointOn does.
  ClampUnit(t);
  d = point2 - point1;
}

void MbLineSegment3D::SecondDer(double& t, MbVector3D& d) const {
  ClampUnit(t);
  d.Init(0.0, 0.0, 0.0);
}

void MbLineSegment3D::ThirdDer(double& t, MbVector3D& d) const {
  ClampUnit(t);
  d.Init(0.0, 0.0, 0.0);
}

void MbLineSegment3D::_PointOn(double t, MbCartPoint3D& p) const {
  // Weighting both points gives finite end points exactly at t = 0 and t = 1, where adding t times
  // the difference to point1 could miss point2 by rounding.
  double s = 1.0 - t;
  p.Init(t * point2.x + s * point1.x, t * point2.y + s * point1.y, t * point2.z + s * point1.z);
}

void MbLineSegment3D::_FirstDer(double, MbVector3D& d) const { d = point2 - point1; }
void MbLineSegment3D::_SecondDer(double, MbVector3D& d) const { d.Init(0.0, 0.0, 0.0); }
void MbLineSegment3D::_ThirdDer(double, MbVector3D& d) const { d.Init(0.0, 0.0, 0.0); }

void MbLineSegment3D::Inverse() {
  MbCartPoint3D p = point1;
  point1 = point2;
  point2 = p;
}

// Parameters outside [0, 1] lengthen the result: 0 and 2 give a segment twice as long from the
// same start. The new segment is again parametrised from 0 to 1.
MbCurve3D* MbLineSegment3D::Trimmed(double t1, double t2, int) const {
  MbCartPoint3D p1, p2;
  _PointOn(t1, p1);
  _PointOn(t2, p2);
  return new MbLineSegment3D(p1, p2);
}

double MbLineSegment3D::Curvature(double) const { return 0.0; }

double MbLineSegment3D::Step(double, double) const { return GetTMax() - GetTMin(); }

double MbLineSegment3D::DeviationStep(double, double) const { return 0.5 * (GetTMax() - GetTMin()); }

bool MbLineSegment3D::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = false;
  info.period = 0.0;
  return true;
}

void MbLineSegment3D::CalculateGabarit(MbCube& cube) {
  cube.SetEmpty();
  cube.IncludePoint(point1);
  cube.IncludePoint(point2);
}

double MbLineSegment3D::CalculateMetricLength() const { return point1.DistanceToPoint(point2); }

// The evaluation is the exact length, not an estimate, because the closed form costs so little.
double MbLineSegment3D::GetLengthEvaluation() const { return CalculateMetricLength(); }

bool MbLineSegment3D::IsStraight() const { return true; }

bool MbLineSegment3D::IsPlanar() const { return true; }

// The polygon is not emptied first, so points already in it stay ahead of these two. Conversion to
// float points can lose precision.
void MbLineSegment3D::CalculatePolygon(double, MbPolygon3D& poly) {
  MbCartPoint3D p;
  _PointOn(GetTMin(), p);
  poly.Add(MbFloatPoint3D(p));
  _PointOn(GetTMax(), p);
  poly.Add(MbFloatPoint3D(p));
}

void MbLineSegment3D::CalculateWeightCentre(MbCartPoint3D& c) {
  c.Init(0.5 * (point1.x + point2.x), 0.5 * (point1.y + point2.y), 0.5 * (point1.z + point2.z));
}

bool MbLineSegment3D::DistanceAlong(double& t, double len, int sense) {
  double L = GetMetricLength();
  // The separate NaN test is needed because NaN != 0.0 is true, so the first condition alone would
  // let it through to the division.
  if (!(L != 0.0) || std::isnan(L)) return false;
  // Dividing by the length turns a distance into a parameter step. On a segment of length 4, len =
  // 1 with a negative sense takes t from 0.5 to 0.25. A sense of 0 counts as forward.
  t += (sense >= 0 ? 1.0 : -1.0) * len / L;
  return true;
}

void MbLineSegment3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  MbVector3D v = point2 - point1;
  // The degenerate case is tested here because the false result of NearPointProjection cannot
  // identify it: false also means that the foot fell outside the segment. In that case the nearer
  // end is still a wanted answer and is added.
  if (v * v <= Math3D::determinantMin) return;
  double t = 0.0;
  NearPointProjection(p, t, ext);
  params.Add(t);
}

bool MbLineSegment3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  MbVector3D v = point2 - point1;
  double q = v * v;
  // Set before the early return so that t is defined for a degenerate segment too.
  t = GetTMin();
  if (q <= Math3D::determinantMin) return false;
  // From (0, 0, 0) to (4, 0, 0) with p (6, 1, 0) this is 24 / 16 = 1.5. With ext that is the
  // answer; without it, point2 is nearer, so t becomes 1 and the result is false.
  t = ((p - point1) * v) / q;
  if (ext) return true;
  if (GetTMin() <= t && t <= GetTMax()) return true;
  t = p.DistanceToPoint(point2) < p.DistanceToPoint(point1) ? GetTMax() : GetTMin();
  return false;
}

MbCurve2D* MbLineSegment3D::GetMap(const MbPlacement3D& place, double, MbCartPoint* range) const {
  // This test comes before the range is looked at, so a null from here leaves the caller's range
  // unclamped.
  if ((point2 - point1).Colinear(place.axisZ)) return nullptr;
  MbCartPoint3D p1 = point1, p2 = point2;
  if (range != nullptr) {
    // Written so that a range that is not a number is refused too.
    if (!(range->x <= range->y) || !(range->y - range->x >= Math3D::paramEpsilon)) return nullptr;
    // PointOn is used rather than _PointOn for its clamping side effect: a range of (-0.5, 2) is
    // left as (0, 1) for the caller, matching the ends of the returned segment.
    PointOn(range->x, p1);
    PointOn(range->y, p2);
  }
  place.PointInto(p1);
  place.PointInto(p2);
  // Dropping the local z projects the segment along the placement's normal, so a tilted segment
  // comes out shorter than it is in space.
  return new MbLineSegment(MbCartPoint(p1.x, p1.y), MbCartPoint(p2.x, p2.y));
}

int MbLineSegment3D::GetCount() const { return 4; }

void MbLineSegment3D::Read(reader& in, MbLineSegment3D* obj) {
  MbCurve3D::Read(in, obj);
  in >> obj->point1 >> obj->point2;
  // The check follows both reads, and one bad coordinate resets both points, so a good point is
  // never paired with a damaged one.
  if (!detail::IsFinite(obj->point1) || !detail::IsFinite(obj->point2)) {
    obj->point1.Init(0.0, 0.0, 0.0);
    obj->point2.Init(0.0, 0.0, 0.0);
    in.SetError(tapeBadObject);
  }
}

void MbLineSegment3D::Write(writer& out, const MbLineSegment3D* obj) {
  // Read expects this same order: the base part, point1, then point2.
  MbCurve3D::Write(out, obj);
  out << obj->point1 << obj->point2;
}

TAPE_REGISTER(MbLineSegment3D);
