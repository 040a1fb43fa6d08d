/*
 * Implements a curve that never leaves one point, so the parameter range and closed flag are its
 * only other state. Evaluation ignores the parameter's value and derivatives are zero vectors. The
 * constructors, Init and Read keep tmin no greater than tmax, which the steps and projections
 * depend on.
 */
#include "platform/vw2math/analytic/point_curve.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw3doc/tape.h"

MbPointCurve::MbPointCurve() : point(0.0, 0.0), tmin(0.0), tmax(1.0), closed(false) {}

// The limits may come in either order: 3 and 1 are stored as tmin 1 and tmax 3.
MbPointCurve::MbPointCurve(const MbCartPoint& p, double t1, double t2, bool c)
    : point(p), tmin(std::min(t1, t2)), tmax(std::max(t1, t2)), closed(c) {}

MbPointCurve::MbPointCurve(TapeInit init)
    : MbCurve2D(init), point(0.0, 0.0), tmin(0.0), tmax(1.0), closed(false) {}

void MbPointCurve::Init(double t1, double t2, bool c) {
  tmin = std::min(t1, t2);
  tmax = std::max(t1, t2);
  closed = c;
}

MbCurve2D* MbPointCurve::Duplicate() const { return new MbPointCurve(*this); }

// The range ends are compared with a tolerance, while the closed flag must match exactly.
bool MbPointCurve::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbPointCurve& o = static_cast<const MbPointCurve&>(other);
  return point == o.point && std::fabs(tmin - o.tmin) < Math::paramEpsilon &&
         std::fabs(tmax - o.tmax) < Math::paramEpsilon && closed == o.closed;
}

bool MbPointCurve::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  *this = static_cast<const MbPointCurve&>(other);
  return true;
}

void MbPointCurve::Transform(const MbMatrix& m) { point.Transform(m); }
void MbPointCurve::Move(const MbVector& v) { point.Move(v); }

// Scaling moves the point but leaves the range alone, so parameters need no conversion and k is 1.
bool MbPointCurve::Scale(double sx, double sy, double& k) {
  point.Scale(sx, sy);
  k = 1.0;
  return false;
}

void MbPointCurve::CalculateGabarit(MbRect& r) const {
  r.SetEmpty();
  r.Include(point);
}

double MbPointCurve::DistanceToPoint(const MbCartPoint& p) const { return point.DistanceToPoint(p); }

// The point does not depend on t, but t is still corrected because the caller gets it back.
void MbPointCurve::PointOn(double& t, MbCartPoint& p) const {
  CorrectParameter(t);
  p = point;
}
void MbPointCurve::FirstDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  d.Init(0.0, 0.0);
}
void MbPointCurve::SecondDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  d.Init(0.0, 0.0);
}
void MbPointCurve::ThirdDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  d.Init(0.0, 0.0);
}
void MbPointCurve::_PointOn(double, MbCartPoint& p) const { p = point; }
void MbPointCurve::_FirstDer(double, MbVector& d) const { d.Init(0.0, 0.0); }
void MbPointCurve::_SecondDer(double, MbVector& d) const { d.Init(0.0, 0.0); }
void MbPointCurve::_ThirdDer(double, MbVector& d) const { d.Init(0.0, 0.0); }

// A range of zero width still needs a positive step so that walks end.
double MbPointCurve::Step(double, double) const { return std::max(tmax - tmin, Math::paramEpsilon); }
double MbPointCurve::DeviationStep(double, double) const { return std::max(tmax - tmin, Math::paramEpsilon); }

// Every parameter is equally near, so tmin is chosen, in agreement with PointProjection, and ext
// has no effect.
bool MbPointCurve::NearPointProjection(const MbCartPoint&, double& t, bool) const {
  t = tmin;
  return true;
}

// No parameter change can cover a distance here, so a nonzero len fails and t is left untouched.
bool MbPointCurve::DistanceAlong(double&, double len, int) const { return len == 0.0; }

// Sense is ignored because reversing a point changes nothing. Equal parameters still give a new
// curve of zero width, where MbLineSegment::Trimmed returns null.
MbCurve2D* MbPointCurve::Trimmed(double t1, double t2, int) const {
  return new MbPointCurve(point, t1, t2, false);
}

void MbPointCurve::Read(reader& in, MbPointCurve* obj) {
  MbCurve2D::Read(in, obj);
  double a = 0.0, b = 0.0;
  in >> obj->point >> a >> b >> obj->closed;
  // Limits from the tape are sorted again, so the order of tmin and tmax does not depend on the
  // stored data.
  obj->tmin = std::min(a, b);
  obj->tmax = std::max(a, b);
  // Bad data resets the whole object, including range and flag, to the tape constructor's state
  // before the error is set.
  if (!detail::Finite(obj->point) || !detail::FiniteRange(obj->tmin, obj->tmax)) {
    *obj = MbPointCurve(TapeInit());
    in.SetError(tapeBadObject);
  }
}

// Read takes the fields in this same order, so the two must change together.
void MbPointCurve::Write(writer& out, const MbPointCurve* obj) {
  MbCurve2D::Write(out, obj);
  out << obj->point << obj->tmin << obj->tmax << obj->closed;
}

TAPE_REGISTER(MbPointCurve);
