/*
 * Represents an infinite line as an origin and a direction, with the parameter measured along the
 * direction from the origin. Evaluation, projection, length and signed distance all treat the
 * direction as a unit vector, so the setters normalise it and replace or refuse a zero one.
 * Operations needing a finite piece, such as the box, NURBS and trimming, pass through the
 * straight helpers or MbLineSegment.
 */
#include "platform/vw2math/analytic/line.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/detail/crossings.h"
#include "platform/vw2math/analytic/detail/straight.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw3doc/tape.h"

namespace {

// Step of a line as a share of its range: a straight curve needs no sampling, so the step is the
// curve interface's default bound for an open curve.
constexpr double kOpenStepShare = 0.25;

} // namespace

MbLine::MbLine() : origin(0.0, 0.0), direction(1.0, 0.0) {}

MbLine::MbLine(const MbCartPoint& p1, const MbCartPoint& p2) { Init(p1, p2); }

MbLine::MbLine(const MbCartPoint& p, const MbDirection& d) { Init(p, d); }

MbLine::MbLine(const MbCartPoint& p, double a) : origin(p), direction(a) {}

MbLine::MbLine(TapeInit init) : MbCurve2D(init), origin(0.0, 0.0), direction(1.0, 0.0) {}

void MbLine::Init(const MbCartPoint& p1, const MbCartPoint& p2) {
  origin = p1;
  direction.Calculate(p1, p2);
  // Coincident points give no direction, so the default one is used and the line stays valid.
  if (direction.IsZero()) direction = MbDirection();
}

void MbLine::Init(const MbCartPoint& p, const MbDirection& d) {
  origin = p;
  direction = d;
  direction.Normalize();
  if (direction.IsZero()) direction = MbDirection();
}

// Works on a copy, so a zero d leaves the line unchanged and returns false, unlike Init, which
// falls back to the default direction.
bool MbLine::SetDirection(const MbDirection& d) {
  MbDirection n(d);
  n.Normalize();
  if (n.IsZero()) return false;
  direction = n;
  return true;
}

int MbLine::PointRelative(const MbCartPoint& p, double eps) const {
  double d = SignedDistance(p);
  if (d > eps) return 1;
  if (d < -eps) return -1;
  return 0;
}

// The cross product of the unit direction with the vector to p, positive on the left. For
// direction (1, 0) from the global origin, p = (3, 2) gives 1·2 − 0·3 = 2, and PointRelative
// returns 1 for any eps below 2.
double MbLine::SignedDistance(const MbCartPoint& p) const {
  MbVector w(origin, p);
  return direction.ax * w.y - direction.ay * w.x;
}

MbCurve2D* MbLine::Duplicate() const { return new MbLine(*this); }

bool MbLine::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbLine& o = static_cast<const MbLine&>(other);
  // The origins must agree too: the same set of points measured from another origin has other
  // parameters and does not count as the same.
  return origin == o.origin && direction.Vector().IsSame(o.direction.Vector(), Math::LengthEps);
}

bool MbLine::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  const MbLine& o = static_cast<const MbLine&>(other);
  origin = o.origin;
  direction = o.direction;
  return true;
}

// The origin is mapped even when the direction cannot be.
void MbLine::Transform(const MbMatrix& m) {
  origin.Transform(m);
  MbDirection d(direction);
  d.Transform(m);
  // A singular matrix collapses the direction; keep the old one rather than a zero line.
  if (!d.IsZero()) direction = d;
}

void MbLine::Move(const MbVector& v) { origin.Move(v); }

// Returns true when parameters must be multiplied by k to keep their points. Direction (0.6, 0.8)
// scaled by 2 both ways becomes (1.2, 1.6), of length 2, so the point at t is found at 2t.
bool MbLine::Scale(double sx, double sy, double& k) {
  MbVector d(direction.ax * sx, direction.ay * sy);
  double len = d.Length();
  origin.Scale(sx, sy);
  // The scaling has flattened the direction to nothing: the old one is kept, though the origin has
  // already been scaled, and no factor is reported.
  if (len < Math::FineEps) {
    k = 1.0;
    return false;
  }
  direction.Init(d);
  k = len;
  return true;
}

// The origin stays, so the point at t is found at −t afterwards.
void MbLine::Inverse() { direction.Invert(); }

void MbLine::CalculateGabarit(MbRect& r) const { detail::StraightGabarit(*this, r); }

double MbLine::DistanceToPoint(const MbCartPoint& p) const { return std::fabs(SignedDistance(p)); }

// An infinite line has no range to wrap or clamp to, so every parameter is left alone.
void MbLine::CorrectParameter(double&) const {}

// Holds because a unit direction makes the parameter a length.
double MbLine::CalculateLength(double t1, double t2) const { return std::fabs(t2 - t1); }

void MbLine::PointOn(double& t, MbCartPoint& p) const { _PointOn(t, p); }
void MbLine::FirstDer(double& t, MbVector& d) const { _FirstDer(t, d); }
void MbLine::SecondDer(double& t, MbVector& d) const { _SecondDer(t, d); }
void MbLine::ThirdDer(double& t, MbVector& d) const { _ThirdDer(t, d); }

void MbLine::_PointOn(double t, MbCartPoint& p) const {
  p.Init(origin.x + t * direction.ax, origin.y + t * direction.ay);
}
void MbLine::_FirstDer(double, MbVector& d) const { d.Init(direction.ax, direction.ay); }
void MbLine::_SecondDer(double, MbVector& d) const { d.Init(0.0, 0.0); }
void MbLine::_ThirdDer(double, MbVector& d) const { d.Init(0.0, 0.0); }

double MbLine::Step(double, double) const { return kOpenStepShare * (GetTMax() - GetTMin()); }
double MbLine::DeviationStep(double, double) const { return kOpenStepShare * (GetTMax() - GetTMin()); }

// The dot product with the unit direction is the parameter of the foot of the perpendicular,
// without a division.
double MbLine::PointProjection(const MbCartPoint& p) const {
  MbVector w(origin, p);
  return w.x * direction.ax + w.y * direction.ay;
}

bool MbLine::NearPointProjection(const MbCartPoint& p, double& t, bool) const {
  t = PointProjection(p);
  return true;
}

// Only the size of len counts; sense sets the direction, and 0 means forward. From t = 1, len = −3
// with sense −1 gives −2.
bool MbLine::DistanceAlong(double& t, double len, int sense) const {
  t += sense >= 0 ? std::fabs(len) : -std::fabs(len);
  return true;
}

void MbLine::IntersectHorizontal(double y, SArray<double>& result) const {
  SArray<double> found(1, 1);
  detail::StraightCrossing(origin, direction.Vector(), 1, y, found);
  // A line parallel to y = const leaves found empty, even if it lies on it, so nothing is
  // appended.
  detail::AppendCrossings(result, result.Count(), found);
}

void MbLine::IntersectVertical(double x, SArray<double>& result) const {
  SArray<double> found(1, 1);
  detail::StraightCrossing(origin, direction.Vector(), 0, x, found);
  detail::AppendCrossings(result, result.Count(), found);
}

// The whole line is unbounded and has no NURBS; the overload with t1 and t2 converts a piece.
bool MbLine::Nurbs(MbNurbs&, bool) const { return false; }

bool MbLine::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  return detail::StraightNurbs(*this, nurbs, t1, t2, sense);
}

MbCurve2D* MbLine::Trimmed(double t1, double t2, int sense) const {
  // Coinciding parameters give nullptr, so callers must test the result. Otherwise the order of t1
  // and t2 is ignored and sense alone sets the travel: 5, 2 and 2, 5 both give the range from 2 to
  // 5.
  if (std::fabs(t1 - t2) < Math::paramEpsilon) return nullptr;
  double lo = std::min(t1, t2), hi = std::max(t1, t2);
  return new MbLineSegment(*this, lo, hi, sense);
}

void MbLine::Read(reader& in, MbLine* obj) {
  MbCurve2D::Read(in, obj);
  in >> obj->origin >> obj->direction;
  // A value that is not a number gives no line at all; a stored zero direction would make a line
  // without points along it.
  if (!detail::Finite(obj->origin) || !detail::Finite(obj->direction.ax, obj->direction.ay)) {
    obj->origin.Init(0.0, 0.0);
    obj->direction = MbDirection();
    in.SetError(tapeBadObject);
  } else if (obj->direction.IsZero()) {
    // The origin read is finite and is kept; only the direction is replaced, and the error is
    // still reported.
    obj->direction = MbDirection();
    in.SetError(tapeBadObject);
  }
}

void MbLine::Write(writer& out, const MbLine* obj) {
  MbCurve2D::Write(out, obj);
  out << obj->origin << obj->direction;
}

TAPE_REGISTER(MbLine);
