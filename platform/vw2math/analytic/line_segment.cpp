/*
 * Holds a straight segment as two end points and derives evaluation, projection, crossings and
 * trimming from them. The parameter is a fraction of the segment, not a length, so lengths are
 * multiplied or divided by the distance between the ends. The underscore evaluators extend past
 * the ends, while the versions taking t by reference correct it first. Operations that divide by
 * the length test for a nearly zero one beforehand.
 */
#include "platform/vw2math/analytic/line_segment.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/detail/crossings.h"
#include "platform/vw2math/analytic/detail/straight.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"

namespace {

// Appends the parameters where the segment a-b meets an axis-parallel line; coord 0 compares x
// with value, any other coord compares y.
void SegmentCrossings(const MbCartPoint& a, const MbCartPoint& b, int coord, double value,
                      SArray<double>& result) {
  double ca = coord == 0 ? a.x : a.y, cb = coord == 0 ? b.x : b.y;
  SArray<double> found(2, 2);
  // An end within the tolerance of the line is a crossing at exactly that end, so that the two
  // segments meeting at a vertex on the line report the same point.
  bool onA = std::fabs(ca - value) <= Math::LengthEps, onB = std::fabs(cb - value) <= Math::LengthEps;
  if (onA) found.Add(0.0);
  if (onB) found.Add(1.0);
  // The ends lie strictly on opposite sides here, so cb - ca cannot be zero. Ends at 1 and 5 with
  // value 2 give (2 - 1) / 4 = 0.25; the clamp only absorbs rounding.
  if (!onA && !onB && ((ca < value && cb > value) || (ca > value && cb < value)))
    found.Add(std::min(1.0, std::max(0.0, (value - ca) / (cb - ca))));
  detail::AppendCrossings(result, result.Count(), found);
}

} // namespace

MbLineSegment::MbLineSegment() : point1(0.0, 0.0), point2(1.0, 0.0) {}

MbLineSegment::MbLineSegment(const MbCartPoint& p1, const MbCartPoint& p2) : point1(p1), point2(p2) {}

// Swapping the parameters is enough to reverse the segment, as point1 is always taken at the first
// of them.
MbLineSegment::MbLineSegment(const MbLine& line, double t1, double t2, int sense) {
  if (sense <= 0) std::swap(t1, t2);
  line._PointOn(t1, point1);
  line._PointOn(t2, point2);
}

MbLineSegment::MbLineSegment(TapeInit init) : MbCurve2D(init), point1(0.0, 0.0), point2(0.0, 0.0) {}

// Both new ends are computed before either is stored, because _PointOn reads point1 and point2.
// With (0, 0) to (10, 0), the parameters -0.5 and 1.5 give (-5, 0) to (15, 0).
void MbLineSegment::Init(double t1, double t2) {
  MbCartPoint a, b;
  _PointOn(t1, a);
  _PointOn(t2, b);
  point1 = a;
  point2 = b;
}

// Divides the dot product by the squared length, which yields a fraction without a square root.
// For (0, 0) to (4, 0) and p = (1, 3) that is 4 / 16 = 0.25.
bool MbLineSegment::PointProjection(const MbCartPoint& p, double& t) const {
  MbVector d(point1, point2);
  double l2 = d.Length2();
  if (l2 < Math::LengthEps * Math::LengthEps) {
    t = 0.0;
    return false;
  }
  t = (MbVector(point1, p) * d) / l2;
  return t >= -Math::paramEpsilon && t <= 1.0 + Math::paramEpsilon;
}

MbCurve2D* MbLineSegment::Duplicate() const { return new MbLineSegment(*this); }

// The type code is compared first so that the cast is valid. Direction counts: the same segment
// with its ends exchanged is not the same, unless the ends are equal.
bool MbLineSegment::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbLineSegment& o = static_cast<const MbLineSegment&>(other);
  return point1 == o.point1 && point2 == o.point2;
}

bool MbLineSegment::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  const MbLineSegment& o = static_cast<const MbLineSegment&>(other);
  point1 = o.point1;
  point2 = o.point2;
  return true;
}

void MbLineSegment::Transform(const MbMatrix& m) {
  point1.Transform(m);
  point2.Transform(m);
}

void MbLineSegment::Move(const MbVector& v) {
  point1.Move(v);
  point2.Move(v);
}

// k stays 1 even under uneven scaling, since a fraction of the segment still names the image of
// the same point.
bool MbLineSegment::Scale(double sx, double sy, double& k) {
  point1.Scale(sx, sy);
  point2.Scale(sx, sy);
  k = 1.0;
  return false;
}

void MbLineSegment::Inverse() { std::swap(point1, point2); }

void MbLineSegment::CalculateGabarit(MbRect& r) const {
  r.SetEmpty();
  r.Include(point1);
  r.Include(point2);
}

double MbLineSegment::DistanceToPoint(const MbCartPoint& p) const {
  return p.DistanceToLineSeg(point1, point2);
}

// A segment shorter than Math::LengthEps has no usable direction and does not count as straight.
bool MbLineSegment::IsStraight() const { return point1.DistanceToPoint(point2) >= Math::LengthEps; }

double MbLineSegment::CalculateMetricLength() const { return point1.DistanceToPoint(point2); }

// The parameters are not limited to 0..1. On a segment 8 long, 0.25 to 0.75 measures 4, in either
// order.
double MbLineSegment::CalculateLength(double t1, double t2) const {
  return std::fabs(t2 - t1) * point1.DistanceToPoint(point2);
}

void MbLineSegment::PointOn(double& t, MbCartPoint& p) const {
  CorrectParameter(t);
  _PointOn(t, p);
}
void MbLineSegment::FirstDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _FirstDer(t, d);
}
void MbLineSegment::SecondDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  d.Init(0.0, 0.0);
}
void MbLineSegment::ThirdDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  d.Init(0.0, 0.0);
}

// Does not clamp t; Init and Trimmed rely on this to reach points beyond the ends.
void MbLineSegment::_PointOn(double t, MbCartPoint& p) const {
  p.Init(point1.x + t * (point2.x - point1.x), point1.y + t * (point2.y - point1.y));
}
// The derivative is the full vector from point1 to point2, not a unit vector, so its length is the
// segment's length.
void MbLineSegment::_FirstDer(double, MbVector& d) const { d.Init(point1, point2); }
void MbLineSegment::_SecondDer(double, MbVector& d) const { d.Init(0.0, 0.0); }
void MbLineSegment::_ThirdDer(double, MbVector& d) const { d.Init(0.0, 0.0); }

double MbLineSegment::Step(double, double) const { return 1.0; }
double MbLineSegment::DeviationStep(double, double) const { return 1.0; }

// The on-segment flag is ignored because clamping covers both cases; a degenerate segment gives 0.
double MbLineSegment::PointProjection(const MbCartPoint& p) const {
  double t = 0.0;
  PointProjection(p, t);
  return std::min(1.0, std::max(0.0, t));
}

// For a foot at 1.3, ext gives t = 1.3 and true; without ext the result is the nearer end, t = 1,
// and false.
bool MbLineSegment::NearPointProjection(const MbCartPoint& p, double& t, bool ext) const {
  double u = 0.0;
  bool on = PointProjection(p, u);
  MbVector d(point1, point2);
  // Fails even with ext, since a degenerate segment has no line to extend.
  if (d.Length2() < Math::LengthEps * Math::LengthEps) {
    t = 0.0;
    return false;
  }
  if (ext || on) {
    // A foot accepted within the tolerance may lie just outside 0..1, so it is pulled back onto
    // the end.
    t = on ? std::min(1.0, std::max(0.0, u)) : u;
    return true;
  }
  t = u < 0.0 ? 0.0 : 1.0;
  return false;
}

// Only sense sets the direction; the sign of len is dropped. On a segment 10 long, len 5 with
// sense -1 lowers t by 0.5. The result may leave 0..1, and a zero len succeeds even on a
// degenerate segment.
bool MbLineSegment::DistanceAlong(double& t, double len, int sense) const {
  if (len == 0.0) return true;
  double l = point1.DistanceToPoint(point2);
  if (l < Math::LengthEps) return false;
  t += (sense >= 0 ? std::fabs(len) : -std::fabs(len)) / l;
  return true;
}

void MbLineSegment::IntersectHorizontal(double y, SArray<double>& result) const {
  SegmentCrossings(point1, point2, 1, y, result);
}

void MbLineSegment::IntersectVertical(double x, SArray<double>& result) const {
  SegmentCrossings(point1, point2, 0, x, result);
}

bool MbLineSegment::Nurbs(MbNurbs& nurbs, bool) const { return detail::StraightNurbs(nurbs, point1, point2); }

bool MbLineSegment::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  return detail::StraightNurbs(*this, nurbs, t1, t2, sense);
}

MbCurve2D* MbLineSegment::Trimmed(double t1, double t2, int sense) const {
  if (std::fabs(t1 - t2) < Math::paramEpsilon) return nullptr;
  double lo = std::min(t1, t2), hi = std::max(t1, t2);
  MbCartPoint a, b;
  _PointOn(lo, a);
  _PointOn(hi, b);
  return sense > 0 ? new MbLineSegment(a, b) : new MbLineSegment(b, a);
}

void MbLineSegment::Read(reader& in, MbLineSegment* obj) {
  MbCurve2D::Read(in, obj);
  in >> obj->point1 >> obj->point2;
  // One bad coordinate resets both points, so the object stays finite, and the reader is marked
  // with the error.
  if (!detail::Finite(obj->point1) || !detail::Finite(obj->point2)) {
    obj->point1.Init(0.0, 0.0);
    obj->point2.Init(0.0, 0.0);
    in.SetError(tapeBadObject);
  }
}

// The order base, point1, point2 must match Read.
void MbLineSegment::Write(writer& out, const MbLineSegment* obj) {
  MbCurve2D::Write(out, obj);
  out << obj->point1 << obj->point2;
}

TAPE_REGISTER(MbLineSegment);
