/*
 * Specialises the trimmed curve to an ellipse basis that each constructor creates anew, so an arc
 * never shares the ellipse passed to it. The base class handles trimming and streaming.
 */
#include "platform/vw2math/analytic/ellipse_arc.h"

#include "platform/vw2math/analytic/detail/conic.h"
#include "platform/vw3doc/tape.h"

MbEllipseArc::MbEllipseArc() : MbTrimmedCurve(new MbEllipse(), 0.0, 0.0, 1, Math::paramEpsilon) {}

MbEllipseArc::MbEllipseArc(const MbEllipse& ellipse, double t1, double t2, int s)
    : MbTrimmedCurve(new MbEllipse(ellipse), t1, t2, s, Math::paramEpsilon) {}

MbEllipseArc::MbEllipseArc(double a, double b, const MbPlacement& place, double t1, double t2, int s)
    : MbTrimmedCurve(new MbEllipse(a, b, place), t1, t2, s, Math::paramEpsilon) {}

// The blank ellipse gives the stream reader a basis to fill.
MbEllipseArc::MbEllipseArc(TapeInit init) : MbTrimmedCurve(init, new MbEllipse(TapeInit())) {}

MbCurve2D* MbEllipseArc::Duplicate() const { return new MbEllipseArc(*this); }

void MbEllipseArc::CalculateGabarit(MbRect& r) const {
  // EllipseArcBox only adds points, so old contents of r would otherwise enlarge the box.
  r.SetEmpty();
  const MbEllipse& e = GetEllipse();
  detail::EllipseArcBox(e.GetPlacement(), e.GetRadiusA(), e.GetRadiusB(), trim1, trim2, r);
}

void MbEllipseArc::Read(reader& in, MbEllipseArc* obj) { MbTrimmedCurve::Read(in, obj); }
void MbEllipseArc::Write(writer& out, const MbEllipseArc* obj) { MbTrimmedCurve::Write(out, obj); }

// GetEllipse and SetEllipse cast the basis without a check and rely on this test.
bool MbEllipseArc::AcceptsBasis(const MbCurve2D& curve) const {
  return curve.IsA() == mt_Ellipse && dynamic_cast<const MbEllipse*>(&curve) != nullptr;
}

TAPE_REGISTER(MbEllipseArc);
