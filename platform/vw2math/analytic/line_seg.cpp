/*
 * Represents a bounded piece of a line as a trimmed curve over a newly allocated MbLine, leaving
 * evaluation and tape work to MbTrimmedCurve. The line's parameter is arc length, so the two-point
 * form uses the distance as its upper limit: (0, 0) to (3, 4) runs from 0 to 5.
 */
#include "platform/vw2math/analytic/line_seg.h"

#include "platform/vw2math/analytic/detail/straight.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw3doc/tape.h"

MbLineSeg::MbLineSeg() : MbTrimmedCurve(new MbLine(), 0.0, 1.0, 1, Math::paramEpsilon) {}

MbLineSeg::MbLineSeg(const MbCartPoint& p1, const MbCartPoint& p2)
    : MbTrimmedCurve(new MbLine(p1, p2), 0.0, p1.DistanceToPoint(p2), 1, Math::paramEpsilon) {}

MbLineSeg::MbLineSeg(const MbLine& line, double t1, double t2, int s)
    : MbTrimmedCurve(new MbLine(line), t1, t2, s, Math::paramEpsilon) {}

MbLineSeg::MbLineSeg(TapeInit init) : MbTrimmedCurve(init, new MbLine()) {}

MbCurve2D* MbLineSeg::Duplicate() const { return new MbLineSeg(*this); }

void MbLineSeg::CalculateGabarit(MbRect& r) const { detail::StraightGabarit(*this, r); }

// A piece of zero length still gets a positive step, so a walk advancing by it moves on.
double MbLineSeg::Step(double, double) const { return GetTMax() > 0.0 ? GetTMax() : Math::paramEpsilon; }
double MbLineSeg::DeviationStep(double, double) const {
  return GetTMax() > 0.0 ? GetTMax() : Math::paramEpsilon;
}

void MbLineSeg::Read(reader& in, MbLineSeg* obj) { MbTrimmedCurve::Read(in, obj); }
void MbLineSeg::Write(writer& out, const MbLineSeg* obj) { MbTrimmedCurve::Write(out, obj); }

// GetLine and SetLine cast the basis unchecked, so both the type code and the real class must
// match.
bool MbLineSeg::AcceptsBasis(const MbCurve2D& curve) const {
  return curve.IsA() == mt_Line && dynamic_cast<const MbLine*>(&curve) != nullptr;
}

TAPE_REGISTER(MbLineSeg);
