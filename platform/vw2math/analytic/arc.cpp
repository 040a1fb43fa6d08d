/*
 * Builds and edits circular arcs, leaving trimming and storage to MbTrimmedCurve. The constructors
 * here hand that base a newly made circle, two angles and a sense. Box, length and end-point edits
 * then work from the circle together with trim1 and trim2, so circle and trims have to change
 * together.
 */
#include "platform/vw2math/analytic/arc.h"

#include <cmath>

#include "platform/vw2math/analytic/detail/conic.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw3doc/tape.h"

MbArc::MbArc() : MbTrimmedCurve(new MbCircle(), 0.0, 0.0, 1, Math::paramEpsilon) {}

MbArc::MbArc(const MbCartPoint& centre, double radius, double a1, double a2, int s)
    : MbTrimmedCurve(new MbCircle(centre, radius), a1, a2, s, Math::paramEpsilon) {}

MbArc::MbArc(const MbCartPoint& centre, const MbCartPoint& p1, const MbCartPoint& p2, int s)
    : MbTrimmedCurve(new MbCircle(centre, centre.DistanceToPoint(p1)), 0.0, 0.0, s, Math::paramEpsilon) {
  // The angles of p1 and p2 can be measured only once the circle exists, so the base starts with
  // zero trims and InitParam replaces them.
  const MbCircle& c = GetCircle();
  InitParam(c.AngleOf(p1), c.AngleOf(p2), s, Math::paramEpsilon);
}

MbArc::MbArc(const MbCircle& circle, double t1, double t2, int s)
    : MbTrimmedCurve(new MbCircle(circle), t1, t2, s, Math::paramEpsilon) {}

MbArc::MbArc(TapeInit init) : MbTrimmedCurve(init, new MbCircle(TapeInit())) {}

bool MbArc::SetLimitPoint(int n, const MbCartPoint& p) {
  if (n != 1 && n != 2) return false;
  MbCartPoint a, e;
  _PointOn(0.0, a);
  _PointOn(GetTMax(), e);
  const MbCartPoint& s1 = n == 1 ? p : a;
  const MbCartPoint& s2 = n == 1 ? e : p;
  MbVector chord(s1, s2);
  double len = chord.Length();
  if (len < Math::LengthEps) return false;
  MbCircle& c = static_cast<MbCircle&>(*basis);
  MbCartPoint mid((s1.x + s2.x) * 0.5, (s1.y + s2.y) * 0.5);
  MbVector nrm = (chord / len).Perpendicular();
  // Signed distance of the old centre from the chord's midpoint along the normal. Dropping the
  // part along the chord leaves the new centre equally far from both ends.
  double h = MbVector(mid, c.GetCentre()) * nrm;
  c.SetCentre(mid + nrm * h);
  c.SetRadius(c.GetCentre().DistanceToPoint(s1));
  double b1 = c.AngleOf(s1), b2 = c.AngleOf(s2);
  // The sense decides on which side of the chord the arc runs; the sweep stays in (0, 2π].
  double d = b2 - b1;
  if (sense > 0) {
    while (d <= 0.0) d += Math::PI2;
    while (d > Math::PI2) d -= Math::PI2;
  } else {
    while (d >= 0.0) d -= Math::PI2;
    while (d < -Math::PI2) d += Math::PI2;
  }
  trim1 = b1;
  // With sense +1, ends at 3π/2 and π/2 give d = −π, raised to π, so trim2 becomes 5π/2: it may
  // pass 2π.
  trim2 = b1 + d;
  Refresh();
  return true;
}

MbCurve2D* MbArc::Duplicate() const { return new MbArc(*this); }

void MbArc::CalculateGabarit(MbRect& r) const {
  r.SetEmpty();
  const MbCircle& c = GetCircle();
  detail::EllipseArcBox(c.GetPlacement(), c.GetRadius(), c.GetRadius(), trim1, trim2, r);
}

double MbArc::CalculateMetricLength() const { return GetCircle().GetRadius() * GetTMax(); }

void MbArc::Read(reader& in, MbArc* obj) { MbTrimmedCurve::Read(in, obj); }
void MbArc::Write(writer& out, const MbArc* obj) { MbTrimmedCurve::Write(out, obj); }

bool MbArc::AcceptsBasis(const MbCurve2D& curve) const {
  // GetCircle and SetLimitPoint cast the basis without a check, so they rely on this test.
  return curve.IsA() == mt_Circle && dynamic_cast<const MbCircle*>(&curve) != nullptr;
}

TAPE_REGISTER(MbArc);
