/*
 * Evaluates, transforms, intersects and trims a cosine wave whose parameter is the distance along
 * its frame's X axis. Changes to the frame must be matched in the range, frequency, phase or
 * amplitude, and Transform and Inverse keep these in step. While the frame lies along the global
 * axes, the box and the crossings are solved directly from the angle f·t + φ; otherwise the work
 * falls to MbCurve2D. Trimming copies the wave, narrows the range and, for a reversed sense,
 * relies on Inverse.
 */
#include "platform/vw2math/analytic/cosinusoid.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/detail/crossings.h"
#include "platform/vw2math/analytic/detail/frame_record.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw3doc/tape.h"

namespace {

// More whole periods than this in the range are left to the general walk (it bounds its steps).
constexpr double kMaxClosedFormPeriods = 1.0e6;

} // namespace

MbCosinusoid::MbCosinusoid(double a, double ph, bool c)
    : position(), amplitude(a), phase(ph), frequency(1.0), tmin(0.0), tmax(Math::PI2), closed(c) {}

// The two ends may come in either order; sorting them sets up tmin ≤ tmax, which the clamping in
// the crossing methods needs.
MbCosinusoid::MbCosinusoid(const MbPlacement& place, double a, double ph, double f, double t1, double t2)
    : position(place), amplitude(a), phase(ph), frequency(f), tmin(std::min(t1, t2)), tmax(std::max(t1, t2)),
      closed(false) {}

MbCosinusoid::MbCosinusoid(TapeInit init)
    : MbCurve2D(init), position(), amplitude(0.0), phase(0.0), frequency(1.0), tmin(0.0), tmax(Math::PI2),
      closed(false) {}

bool MbCosinusoid::IsAlongX(double eps) const {
  // Only the X axis is tested, so a frame with its Y axis turned over passes too.
  return std::fabs(position.axisX.ax - 1.0) < eps && std::fabs(position.axisX.ay) < eps;
}

MbCurve2D* MbCosinusoid::Duplicate() const { return new MbCosinusoid(*this); }

bool MbCosinusoid::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbCosinusoid& o = static_cast<const MbCosinusoid&>(other);
  // The stored values are compared, not the shapes: phases a whole turn apart count as different.
  return position.IsSame(o.position, Math::LengthEps) &&
         std::fabs(amplitude - o.amplitude) < Math::LengthEps &&
         std::fabs(phase - o.phase) < Math::paramEpsilon &&
         std::fabs(frequency - o.frequency) < Math::paramEpsilon &&
         std::fabs(tmin - o.tmin) < Math::paramEpsilon && std::fabs(tmax - o.tmax) < Math::paramEpsilon &&
         closed == o.closed;
}

bool MbCosinusoid::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  *this = static_cast<const MbCosinusoid&>(other);
  return true;
}

void MbCosinusoid::Transform(const MbMatrix& m) {
  MbCartPoint o = m.Apply(position.origin);
  MbVector X = m.Apply(position.axisX.Vector());
  MbVector Y = m.Apply(position.axisY.Vector());
  double kx = X.Length();
  if (kx < Math::FineEps) return; // a map that collapses the wave's axis keeps nothing to follow
  MbPlacement p;
  p.origin = o;
  p.axisX.Init(X);
  // The handedness has to be set before CalculateAxisY, which derives Y from it. A mirroring map
  // thus goes into the frame and the amplitude keeps its sign.
  p.left = X.Cross(Y) < 0.0;
  p.CalculateAxisY();
  // Only the part of the mapped Y along the new normal counts. A shear taking Y to (1, 1) with X
  // kept gives a factor of 1, and the slant is dropped.
  amplitude *= Y * p.axisY.Vector();
  // x = t·kx along the new unit axis: the parameter becomes t·kx.
  tmin *= kx;
  tmax *= kx;
  // The product f·t stays the same, so the phase needs no change: a stretch by 2 turns the range
  // [0, 2π] with f = 1 into [0, 4π] with f = 0.5.
  frequency /= kx;
  position = p;
}

bool MbCosinusoid::Scale(double sx, double sy, double& k) {
  MbMatrix m;
  m.Scale(sx, sy);
  MbVector X = m.Apply(position.axisX.Vector());
  // Measured before Transform, which replaces the axis by a unit one.
  k = X.Length();
  Transform(m);
  // Transform left the curve as it was in this case, so the parameter has not been stretched.
  if (k < Math::FineEps) k = 1.0;
  return k != 1.0;
}

void MbCosinusoid::Inverse() {
  position.axisX.Invert();
  position.left = !position.left;
  // Negation swaps the ends: [1, 3] becomes [−3, −1], still in ascending order.
  double a = -tmax, b = -tmin;
  tmin = a;
  tmax = b;
  // The cosine is even, so cos(f·(−t) − φ) equals cos(f·t + φ). Negating the phase is enough and
  // the frequency stays.
  phase = -phase;
}

bool MbCosinusoid::IsStraight() const { return std::fabs(amplitude) < Math::LengthEps; }

void MbCosinusoid::PointOn(double& t, MbCartPoint& p) const {
  CorrectParameter(t);
  _PointOn(t, p);
}
void MbCosinusoid::FirstDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _FirstDer(t, d);
}
void MbCosinusoid::SecondDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _SecondDer(t, d);
}
void MbCosinusoid::ThirdDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _ThirdDer(t, d);
}

void MbCosinusoid::_PointOn(double t, MbCartPoint& p) const {
  p = position.PointFrom(MbCartPoint(t, amplitude * std::cos(frequency * t + phase)));
}
void MbCosinusoid::_FirstDer(double t, MbVector& d) const {
  // The part along X is always 1, so the tangent does not vanish even at a crest.
  d = position.VectorFrom(MbVector(1.0, -amplitude * frequency * std::sin(frequency * t + phase)));
}
void MbCosinusoid::_SecondDer(double t, MbVector& d) const {
  d = position.VectorFrom(
      MbVector(0.0, -amplitude * frequency * frequency * std::cos(frequency * t + phase)));
}
void MbCosinusoid::_ThirdDer(double t, MbVector& d) const {
  double f3 = frequency * frequency * frequency;
  d = position.VectorFrom(MbVector(0.0, amplitude * f3 * std::sin(frequency * t + phase)));
}

void MbCosinusoid::CalculateGabarit(MbRect& r) const {
  // A negative frequency runs the angle backwards, so the lower bound may come from tmax.
  const double lo = std::min(frequency * tmin, frequency * tmax) + phase;
  const double hi = std::max(frequency * tmin, frequency * tmax) + phase;
  // On a tilted frame the crests are no longer the extremes in y, and a zero frequency would be a
  // divisor below. The negated comparison also sends a NaN span to the general method.
  if (position.axisX.ay != 0.0 || position.axisY.ax != 0.0 || frequency == 0.0 || !std::isfinite(lo) ||
      !std::isfinite(hi) || !((hi - lo) / Math::PI < kMaxClosedFormPeriods)) {
    MbCurve2D::CalculateGabarit(r);
    return;
  }
  r.SetEmpty();
  MbCartPoint p;
  _PointOn(tmin, p);
  r.Include(p);
  _PointOn(tmax, p);
  r.Include(p);
  // x runs straight between the ends; y takes its extremes at the first crest and the first
  // trough inside (the angle a multiple of pi).
  const double k = std::ceil(lo / Math::PI);
  // Neighbouring multiples of π are one crest and one trough, and later ones only repeat their
  // heights. For angles from 0.5 to 4, k is 1: π is taken, and 2π lies past the end and stops the
  // loop.
  for (double m : {k, k + 1.0}) {
    const double angle = m * Math::PI;
    if (angle > hi) break;
    _PointOn((angle - phase) / frequency, p);
    r.Include(p);
  }
}

void MbCosinusoid::IntersectHorizontal(double y, SArray<double>& result) const {
  if (position.axisX.ay != 0.0 || frequency == 0.0) {
    MbCurve2D::IntersectHorizontal(y, result);
    return;
  }
  // y = O.y + R cos(f t + phase): cos = c / R at the angles +-delta by whole turns.
  const double R = amplitude * position.axisY.ay, c = y - position.origin.y;
  const double lo = std::min(frequency * tmin, frequency * tmax) + phase;
  const double hi = std::max(frequency * tmin, frequency * tmax) + phase;
  // A nearly flat wave has no usable c / R, so it goes to the general method as well.
  if (std::fabs(R) < Math::LengthEps || !std::isfinite(R) || !std::isfinite(c) || !std::isfinite(lo) ||
      !std::isfinite(hi) || !((hi - lo) / Math::PI2 < kMaxClosedFormPeriods)) {
    MbCurve2D::IntersectHorizontal(y, result);
    return;
  }
  // Moving the sign of R into b lets the rest assume a positive amplitude.
  const double a = std::fabs(R), b = R > 0.0 ? c : -c;
  if (std::fabs(b) > a + Math::LengthEps) return;
  // A line within tolerance of a crest or trough takes exactly 0 or π. Otherwise a = 2 and b = 1
  // give atan2(√3, 1) = π/3. The factored root loses less precision near a crest than a² − b².
  const double delta =
      std::fabs(b) >= a ? (b > 0.0 ? 0.0 : Math::PI) : std::atan2(std::sqrt((a - b) * (a + b)), b);
  SArray<double> found(4, 4);
  // The parameter tolerance is turned into an angle, since lo and hi are angles.
  const double eps = Math::paramEpsilon * std::fabs(frequency);
  for (double root : {delta, -delta}) {
    // Whole turns that bring the root into the range. With f = 1, φ = 0, range [0, 2π] and δ =
    // π/3, the first root allows m = 0 and gives π/3; the second allows m = 1 and gives 5π/3.
    const double first = std::ceil((lo - eps - root) / Math::PI2),
                 last = std::floor((hi + eps - root) / Math::PI2);
    for (double m = first; m <= last; m += 1.0) {
      const double t = (root + m * Math::PI2 - phase) / frequency;
      // The tolerance can admit a root just outside the range; clamping puts it on the end.
      found.Add(std::min(std::max(t, tmin), tmax));
    }
  }
  // The roots were collected one sign after the other; the test for a closed wave below needs the
  // smallest first and the largest last.
  std::sort(found.begin(), found.end());
  // A closed wave's end is its start.
  if (closed && found.Count() > 1 && std::fabs(found[0] - tmin) < Math::paramRegion)
    while (found.Count() > 1 && std::fabs(found[found.Count() - 1] - tmax) < Math::paramRegion)
      found.RemoveInd(found.Count() - 1);
  detail::AppendCrossings(result, result.Count(), found);
}

void MbCosinusoid::IntersectVertical(double x, SArray<double>& result) const {
  // With an x part in Y, x would no longer be linear in t and could meet the line more than once.
  if (position.axisY.ax != 0.0) {
    MbCurve2D::IntersectVertical(x, result);
    return;
  }
  // x = O.x + t X.x: one crossing inside the range.
  SArray<double> found(1, 1);
  detail::StraightCrossing(position.origin, position.axisX.Vector(), 0, x, found);
  // StraightCrossing knows nothing of tmin and tmax, so the range is applied here, with a
  // tolerance and then a clamp.
  if (found.Count() == 1 && std::isfinite(found[0]) && found[0] >= tmin - Math::paramEpsilon &&
      found[0] <= tmax + Math::paramEpsilon) {
    found[0] = std::min(std::max(found[0], tmin), tmax);
    detail::AppendCrossings(result, result.Count(), found);
  }
}

MbCurve2D* MbCosinusoid::Trimmed(double t1, double t2, int sense) const {
  if (closed) {
    double per = tmax - tmin;
    // On [0, 2π], going from 3π/2 to π/2 with sense +1 moves t2 to 5π/2. The piece then runs on
    // past the old end along X.
    if (sense > 0 && t2 < t1) t2 += per;
    if (sense <= 0 && t1 < t2) t1 += per;
  }
  if (std::fabs(t1 - t2) < Math::paramEpsilon) return nullptr;
  MbCosinusoid* piece = new MbCosinusoid(*this);
  piece->tmin = std::min(t1, t2);
  piece->tmax = std::max(t1, t2);
  piece->closed = false;
  // Inverse negates the range, so a piece over [1, 3] ends up on [−3, −1] and starts at the point
  // that was at 3.
  if (sense <= 0) piece->Inverse();
  return piece;
}

void MbCosinusoid::Read(reader& in, MbCosinusoid* obj) {
  MbCurve2D::Read(in, obj);
  bool frame = detail::ReadFrame(in, obj->position);
  in >> obj->amplitude >> obj->phase >> obj->frequency >> obj->tmin >> obj->tmax >> obj->closed;
  // A NaN end compares false and is left in place for the range check that follows.
  if (obj->tmin > obj->tmax) std::swap(obj->tmin, obj->tmax);
  if (!frame || !detail::Finite(obj->amplitude, obj->phase, obj->frequency) ||
      !detail::FiniteRange(obj->tmin, obj->tmax)) {
    *obj = MbCosinusoid(TapeInit());
    // The object has by then been reset to a flat wave over [0, 2π], so no rejected value stays in
    // it.
    in.SetError(tapeBadObject);
  }
}

void MbCosinusoid::Write(writer& out, const MbCosinusoid* obj) {
  MbCurve2D::Write(out, obj);
  // The field order here has to match the one in Read.
  detail::WriteFrame(out, obj->position);
  out << obj->amplitude << obj->phase << obj->frequency << obj->tmin << obj->tmax << obj->closed;
}

TAPE_REGISTER(MbCosinusoid);
