/*
 * Evaluates, measures, intersects and converts a full circle held as a frame and a radius. The
 * parameter is an angle in that frame, so points and derivatives are computed in local coordinates
 * and then mapped out through the frame, and a mirrored frame reverses travel without any change
 * to the formulas. The checked evaluators correct the parameter and pass it to their underscore
 * twins. Crossings and NURBS forms come from the shared conic helpers, called with the radius as
 * both semi-axes, and trimming hands over to MbArc.
 */
#include "platform/vw2math/analytic/circle.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/detail/conic.h"
#include "platform/vw2math/analytic/detail/crossings.h"
#include "platform/vw2math/analytic/detail/frame_record.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"

namespace {

// Largest step of a closed curve as a share of its range (the curve interface's default bound).
constexpr double kClosedStepShare = 0.05;

// The default step limits of a closed curve of range 2π.
double ClampStep(double s) {
  double lo = Math::paramDeltaMin * Math::PI2, hi = kClosedStepShare * Math::PI2;
  // The negated comparison is true for NaN as well, so a failed step computation ends as the
  // smallest step and not as NaN.
  if (!(s >= lo)) return lo; // also NaN
  return std::min(s, hi);
}

} // namespace

MbCircle::MbCircle() : position(), radius(1.0) {}

MbCircle::MbCircle(const MbCartPoint& centre, double r) : position(centre), radius(std::fabs(r)) {}

MbCircle::MbCircle(const MbPlacement& place, double r) : position(place), radius(std::fabs(r)) {}

MbCircle::MbCircle(TapeInit init) : MbCurve2D(init), position(), radius(0.0) {}

void MbCircle::Init(const MbCartPoint& centre, double r) {
  position = MbPlacement(centre);
  radius = std::fabs(r);
}

double MbCircle::AngleOf(const MbCartPoint& p) const {
  MbCartPoint l = position.PointInto(p);
  // atan2 of two zeros can give π when x is a negative zero; the test keeps the centre at angle 0.
  if (l.x == 0.0 && l.y == 0.0) return 0.0;
  double a = std::atan2(l.y, l.x);
  NormalizeAngle(a);
  return a;
}

MbCurve2D* MbCircle::Duplicate() const { return new MbCircle(*this); }

bool MbCircle::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbCircle& o = static_cast<const MbCircle&>(other);
  return std::fabs(radius - o.radius) < Math::LengthEps && position.IsSame(o.position, Math::LengthEps);
}

bool MbCircle::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  const MbCircle& o = static_cast<const MbCircle&>(other);
  position = o.position;
  radius = o.radius;
  return true;
}

void MbCircle::Transform(const MbMatrix& m) {
  position.Transform(m);
  // A map stretching by 2 and 8 has determinant 16, so the radius grows by 4. The absolute value
  // lets mirrors through; their turn of direction is left to the frame.
  radius *= std::sqrt(std::fabs(m.Determinant()));
}

void MbCircle::Move(const MbVector& v) { position.Move(v); }

bool MbCircle::Scale(double sx, double sy, double& k) {
  MbMatrix m;
  m.Scale(sx, sy);
  Transform(m);
  // The parameter is an angle and does not grow with the circle, hence the factor 1.
  k = 1.0;
  return false;
}

void MbCircle::Inverse() { position.InvertY(); }

void MbCircle::CalculateGabarit(MbRect& r) const {
  const MbCartPoint& c = position.origin;
  r.Init(c.x - radius, c.y - radius, c.x + radius, c.y + radius);
}

double MbCircle::DistanceToPoint(const MbCartPoint& p) const {
  return std::fabs(position.origin.DistanceToPoint(p) - radius);
}

// The span is not wrapped: from 0 to 4π counts two full turns.
double MbCircle::CalculateLength(double t1, double t2) const { return std::fabs(t2 - t1) * radius; }

void MbCircle::PointOn(double& t, MbCartPoint& p) const {
  // t is passed by reference, so the caller sees the corrected value; _PointOn takes its angle as
  // given.
  CorrectParameter(t);
  _PointOn(t, p);
}
void MbCircle::FirstDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _FirstDer(t, d);
}
void MbCircle::SecondDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _SecondDer(t, d);
}
void MbCircle::ThirdDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _ThirdDer(t, d);
}

void MbCircle::_PointOn(double t, MbCartPoint& p) const {
  p = position.PointFrom(MbCartPoint(radius * std::cos(t), radius * std::sin(t)));
}
void MbCircle::_FirstDer(double t, MbVector& d) const {
  d = position.VectorFrom(MbVector(-radius * std::sin(t), radius * std::cos(t)));
}
void MbCircle::_SecondDer(double t, MbVector& d) const {
  d = position.VectorFrom(MbVector(-radius * std::cos(t), -radius * std::sin(t)));
}
void MbCircle::_ThirdDer(double t, MbVector& d) const {
  d = position.VectorFrom(MbVector(radius * std::sin(t), -radius * std::cos(t)));
}

double MbCircle::Curvature(double) const { return radius < Math::LengthEps ? 0.0 : 1.0 / radius; }

double MbCircle::Step(double, double sag) const {
  // At sag = radius the formula below gives π, already above the upper limit, and past twice the
  // radius acos has no value; both cases take the largest step.
  if (radius < Math::LengthEps || sag >= radius) return ClampStep(Math::PI2);
  // Half the step has cosine 1 − sag/r: radius 1 and sag 0.001 give about 0.089. A negative sag
  // yields NaN, which ClampStep turns into the smallest step.
  return ClampStep(2.0 * std::acos(1.0 - sag / radius));
}

double MbCircle::DeviationStep(double, double angle) const { return ClampStep(std::fabs(angle)); }

bool MbCircle::NearPointProjection(const MbCartPoint& p, double& t, bool) const {
  // t is written even when the result is false.
  t = AngleOf(p);
  return position.origin.DistanceToPoint(p) >= Math::LengthEps;
}

bool MbCircle::DistanceAlong(double& t, double len, int sense) const {
  // A zero length succeeds before the radius test, so it works on a degenerate circle too.
  if (len == 0.0) return true;
  if (radius < Math::LengthEps) return false;
  // Only sense sets the direction; the sign of len is dropped. Radius 2, length π and sense −1
  // move t by −π/2, with no wrapping into [0, 2π).
  t += (sense >= 0 ? std::fabs(len) : -std::fabs(len)) / radius;
  return true;
}

void MbCircle::IntersectHorizontal(double y, SArray<double>& result) const {
  // Crossings are gathered apart from result, which may already hold values from other calls; the
  // count passed on marks where the new ones begin.
  SArray<double> found(2, 2);
  detail::ConicCrossings(position, radius, radius, 1, y, found);
  detail::AppendCrossings(result, result.Count(), found);
}

void MbCircle::IntersectVertical(double x, SArray<double>& result) const {
  SArray<double> found(2, 2);
  detail::ConicCrossings(position, radius, radius, 0, x, found);
  detail::AppendCrossings(result, result.Count(), found);
}

bool MbCircle::GetCentre(MbCartPoint& c) const {
  c = position.origin;
  return true;
}

bool MbCircle::Nurbs(MbNurbs& nurbs, bool) const {
  return detail::ConicNurbs(nurbs, position, radius, radius, 0.0, Math::PI2, 1);
}

bool MbCircle::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  // From 3π/2 to π/2 with sense +1, ConicNurbs builds the piece over [3π/2, 5π/2]; RangedNurbs
  // then brings it to the range spanned by t1 and t2. A radius below Math::LengthEps makes
  // ConicNurbs fail.
  return detail::RangedNurbs(detail::ConicNurbs(nurbs, position, radius, radius, t1, t2, sense), nurbs, t1,
                             t2);
}

MbCurve2D* MbCircle::Trimmed(double t1, double t2, int sense) const {
  return new MbArc(*this, t1, t2, sense);
}

void MbCircle::Read(reader& in, MbCircle* obj) {
  MbCurve2D::Read(in, obj);
  // The outcome is kept and tested only after the radius is read, so the whole record is consumed
  // even when the frame is bad.
  bool frame = detail::ReadFrame(in, obj->position);
  in >> obj->radius;
  // A frame or radius that is not a number would give a curve of no points: the empty circle.
  if (!frame || !detail::Finite(obj->radius) || obj->radius < 0.0) {
    obj->position = MbPlacement();
    obj->radius = 0.0;
    in.SetError(tapeBadObject);
  }
}

void MbCircle::Write(writer& out, const MbCircle* obj) {
  // Base part, frame, radius: Read takes them in this same order.
  MbCurve2D::Write(out, obj);
  detail::WriteFrame(out, obj->position);
  out << obj->radius;
}

TAPE_REGISTER(MbCircle);
