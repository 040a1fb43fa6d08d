/*
 * Evaluates and edits a closed ellipse held as a frame and two non-negative semi-axes. Points and
 * derivatives are computed in frame coordinates from cos t and sin t, then carried out by the
 * frame, so moving or turning the ellipse touches the frame alone. Affine maps go through
 * TransformShift, which may change where parameter 0 lies and returns the shift. Crossings and
 * NURBS are delegated to the conic helpers, and trimmed pieces hold their own copy of the ellipse.
 */
#include "platform/vw2math/analytic/ellipse.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/root.h"
#include "core/numeric/step.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/detail/conic.h"
#include "platform/vw2math/analytic/detail/crossings.h"
#include "platform/vw2math/analytic/detail/frame_record.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"

MbEllipse::MbEllipse() : position(), radiusA(1.0), radiusB(1.0) {}

MbEllipse::MbEllipse(double a, double b, const MbCartPoint& centre, double angle)
    : position(centre, angle), radiusA(std::fabs(a)), radiusB(std::fabs(b)) {}

MbEllipse::MbEllipse(double a, double b, const MbPlacement& place)
    : position(place), radiusA(std::fabs(a)), radiusB(std::fabs(b)) {}

// Zero semi-axes stand until Read fills the object from the stream.
MbEllipse::MbEllipse(TapeInit init) : MbCurve2D(init), position(), radiusA(0.0), radiusB(0.0) {}

void MbEllipse::Init(double a, double b, const MbPlacement& place) {
  position = place;
  radiusA = std::fabs(a);
  radiusB = std::fabs(b);
}

bool MbEllipse::IsCircle() const { return std::fabs(radiusA - radiusB) < Math::LengthEps; }

MbCurve2D* MbEllipse::Duplicate() const { return new MbEllipse(*this); }

// Compares the frames as well as the shapes: a circle whose frame is turned has the same points at
// other parameters and is not the same here.
bool MbEllipse::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbEllipse& o = static_cast<const MbEllipse&>(other);
  return std::fabs(radiusA - o.radiusA) < Math::LengthEps &&
         std::fabs(radiusB - o.radiusB) < Math::LengthEps && position.IsSame(o.position, Math::LengthEps);
}

bool MbEllipse::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  const MbEllipse& o = static_cast<const MbEllipse&>(other);
  position = o.position;
  radiusA = o.radiusA;
  radiusB = o.radiusB;
  return true;
}

// Drops the shift; code that keeps parameters on this ellipse needs TransformShift to correct
// them.
void MbEllipse::Transform(const MbMatrix& m) { TransformShift(m); }

// Maps the centre and both semi-axis vectors, then tests whether the images are still
// perpendicular. For a = 2, b = 1 on the global axes, scaling x by 3 gives (6, 0) and (0, 1):
// radii 6 and 1, shift 0. With the frame turned by 45° the images have the dot product −8, so the
// principal axes are rebuilt.
double MbEllipse::TransformShift(const MbMatrix& m) {
  MbCartPoint o = m.Apply(position.origin);
  MbVector A = m.Apply(position.axisX.Vector() * radiusA);
  MbVector B = m.Apply(position.axisY.Vector() * radiusB);
  double la = A.Length(), lb = B.Length();
  // The dot product is compared with la·lb, so the test measures the angle and not the size. A
  // collapsed axis has no usable direction and goes to the rebuild.
  if (la >= Math::FineEps && lb >= Math::FineEps && std::fabs(A * B) <= Math::FineEps * la * lb) {
    // Orthogonal images are the axes already. The principal-axis rebuild below would turn them
    // needlessly: by π/2 when a < b, and by an arbitrary angle when a = b (the rounding noise of
    // A·B and |A|² − |B|² decides it), which moves every parameter of a round ellipse.
    position.origin = o;
    position.axisX.Init(A);
    // A negative cross product means the map left Y clockwise from X. The flag must be set before
    // CalculateAxisY, which derives Y from it.
    position.left = A.Cross(B) < 0.0;
    position.CalculateAxisY();
    radiusA = la;
    radiusB = lb;
    return 0.0;
  }
  double s = 0.0;
  MbPlacement p;
  detail::EllipseFromConjugate(o, A, B, p, radiusA, radiusB, s);
  position = p;
  return s;
}

void MbEllipse::Move(const MbVector& v) { position.Move(v); }

// The parameter is an angle, so no length factor applies to it and k stays 1.
bool MbEllipse::Scale(double sx, double sy, double& k) {
  MbMatrix m;
  m.Scale(sx, sy);
  Transform(m);
  k = 1.0;
  return false;
}

void MbEllipse::Inverse() { position.InvertY(); }

// x(t) is a sum of a cosine and a sine term, whose amplitude is the hypotenuse of the two
// coefficients; y likewise. For a = 2, b = 1 turned by 45°, hx = hypot(1.414, 0.707) ≈ 1.581.
void MbEllipse::CalculateGabarit(MbRect& r) const {
  const MbVector X = position.axisX.Vector(), Y = position.axisY.Vector();
  double hx = std::hypot(radiusA * X.x, radiusB * Y.x);
  double hy = std::hypot(radiusA * X.y, radiusB * Y.y);
  const MbCartPoint& c = position.origin;
  r.Init(c.x - hx, c.y - hy, c.x + hx, c.y + hy);
}

// Both semi-axes must vanish; an ellipse flattened to a segment by one zero axis is not degenerate
// here.
bool MbEllipse::IsDegenerate() const { return radiusA < Math::LengthEps && radiusB < Math::LengthEps; }

// The forms without an underscore correct the caller's t in place before evaluating; the
// underscore forms take t as it is.
void MbEllipse::PointOn(double& t, MbCartPoint& p) const {
  CorrectParameter(t);
  _PointOn(t, p);
}
void MbEllipse::FirstDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _FirstDer(t, d);
}
void MbEllipse::SecondDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _SecondDer(t, d);
}
void MbEllipse::ThirdDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _ThirdDer(t, d);
}

void MbEllipse::_PointOn(double t, MbCartPoint& p) const {
  p = position.PointFrom(MbCartPoint(radiusA * std::cos(t), radiusB * std::sin(t)));
}
void MbEllipse::_FirstDer(double t, MbVector& d) const {
  d = position.VectorFrom(MbVector(-radiusA * std::sin(t), radiusB * std::cos(t)));
}
void MbEllipse::_SecondDer(double t, MbVector& d) const {
  d = position.VectorFrom(MbVector(-radiusA * std::cos(t), -radiusB * std::sin(t)));
}
void MbEllipse::_ThirdDer(double t, MbVector& d) const {
  d = position.VectorFrom(MbVector(radiusA * std::sin(t), -radiusB * std::cos(t)));
}

// Brackets the wanted turn between those for the greatest and least speed, then solves for it. For
// a = 2, b = 1 and sag 0.1 the bounds are turn(0.05) ≈ 0.635 and turn(0.1) ≈ 0.902, before the
// limit S is applied.
double MbEllipse::Step(double t, double sag) const {
  const double a = radiusA, b = radiusB, g = sag;
  const double lo = std::min(a, b), hi = std::max(a, b);
  // The comparisons are negated so that NaN also falls through to the base method. The formula
  // needs both axes, because their product is the scale of the deviation.
  if (!(lo > Math::LengthEps) || !std::isfinite(hi) || !(g > 0.0) || !std::isfinite(g) || !std::isfinite(t))
    return MbCurve2D::Step(t, sag);
  double S = 0.0, s = 0.0, known = 0.0;
  if (detail::StepRange(GetTMin(), GetTMax(), true, Math::paramDeltaMin, t, S, s, known)) return known;
  // Not the default's smallest step: at the ends of the major axis of an eccentric ellipse the sag
  // can need less. The walk's cap bounds it instead.
  s = (GetTMax() - GetTMin()) / detail::kMaxWalkIntervals;
  // The turn h of the circle's chord whose deviation is ratio·ab / |P'|: 2 sin²(h/4) = ratio.
  auto turn = [](double ratio) { return ratio < 2.0 ? 4.0 * std::asin(std::sqrt(0.5 * ratio)) : Math::PI2; };
  const double ab = a * b, a2b2 = a * a - b * b;
  // f(h) = (deviation of the chord (t, t + h) − sag)·|P'(t + h/2)|, and its derivative in h
  auto f = [&](double h, double& v, double& dv) {
    const double m = t + 0.5 * h, sm = std::sin(m), cm = std::cos(m), q = std::sin(0.25 * h);
    const double speed = std::sqrt(a * a * sm * sm + b * b * cm * cm);
    // Multiplying by the speed keeps the sign and the root while avoiding a division.
    v = 2.0 * q * q * ab - g * speed;
    // The midpoint m moves half as fast as h, hence the factor 0.5 on the speed's derivative.
    dv = 0.5 * ab * std::sin(0.5 * h) - 0.5 * g * (speed > 0.0 ? a2b2 * sm * cm / speed : 0.0);
  };
  // The speed lies between lo and hi, so the step lies between the turns at either; the largest
  // step bounds it too.
  const double h0 = turn(g / hi), h1 = std::min(turn(g / lo), S);
  double step = h1;
  if (h0 < h1) {
    double v0, v1, d;
    f(h0, v0, d);
    f(h1, v1, d);
    // If h0 already reaches the sag it is the answer. If h1 still does not exceed it, h1 stands,
    // as when S has cut it down. BracketedRoot is called only with a negative value at h0 and a
    // positive one at h1.
    if (!(v0 < 0.0))
      step = h0;
    else if (v1 > 0.0)
      step = detail::BracketedRoot(f, h0, h1, v0, v1);
  }
  // Written negated so that a NaN step is replaced by a limit too.
  if (!(step <= S)) step = S;
  if (!(step >= s)) step = s;
  return step;
}

void MbEllipse::IntersectHorizontal(double y, SArray<double>& result) const {
  SArray<double> found(2, 2);
  detail::ConicCrossings(position, radiusA, radiusB, 1, y, found);
  // Passing the current count leaves the caller's earlier entries out of the duplicate test.
  detail::AppendCrossings(result, result.Count(), found);
}

void MbEllipse::IntersectVertical(double x, SArray<double>& result) const {
  SArray<double> found(2, 2);
  detail::ConicCrossings(position, radiusA, radiusB, 0, x, found);
  detail::AppendCrossings(result, result.Count(), found);
}

bool MbEllipse::GetCentre(MbCartPoint& c) const {
  c = position.origin;
  return true;
}

double MbEllipse::GetRadius() const { return IsCircle() ? 0.5 * (radiusA + radiusB) : 0.0; }

bool MbEllipse::Nurbs(MbNurbs& nurbs, bool) const {
  return detail::ConicNurbs(nurbs, position, radiusA, radiusB, 0.0, Math::PI2, 1);
}

bool MbEllipse::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  // The piece is built before RangedNurbs is entered, since its success flag is an argument; t1
  // and t2 give the range.
  return detail::RangedNurbs(detail::ConicNurbs(nurbs, position, radiusA, radiusB, t1, t2, sense), nurbs, t1,
                             t2);
}

MbCurve2D* MbEllipse::Trimmed(double t1, double t2, int sense) const {
  return new MbEllipseArc(*this, t1, t2, sense);
}

void MbEllipse::Read(reader& in, MbEllipse* obj) {
  MbCurve2D::Read(in, obj);
  bool frame = detail::ReadFrame(in, obj->position);
  in >> obj->radiusA >> obj->radiusB;
  // Damaged data leaves a zero ellipse in the global frame and sets the stream error, so no
  // half-read values remain. Negative radii count as damage here, whereas the constructors take
  // their absolute value.
  if (!frame || !detail::Finite(obj->radiusA, obj->radiusB) || obj->radiusA < 0.0 || obj->radiusB < 0.0) {
    obj->position = MbPlacement();
    obj->radiusA = obj->radiusB = 0.0;
    in.SetError(tapeBadObject);
  }
}

void MbEllipse::Write(writer& out, const MbEllipse* obj) {
  MbCurve2D::Write(out, obj);
  detail::WriteFrame(out, obj->position);
  // The order must match Read: base record, frame, then radiusA and radiusB.
  out << obj->radiusA << obj->radiusB;
}

TAPE_REGISTER(MbEllipse);
