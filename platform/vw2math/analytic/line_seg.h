#pragma once
// MbLineSeg: a trimmed line (MbTrimmedCurve on an MbLine): the piece of the line between its
// parameters trim1 and trim2, so that the own parameter is the arc length from the start.
// Type code 17. Duplicate deep-copies the line.

#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/composite/trimmed_curve.h"

class MbLineSeg : public MbTrimmedCurve {
public:
  // From (0, 0) to (1, 0).
  MbLineSeg();
  // Line origin p1, direction towards p2 ((1, 0) when they coincide within Math::FineEps),
  // range 0 … |p2 − p1|.
  MbLineSeg(const MbCartPoint& p1, const MbCartPoint& p2);
  // On a copy of line, from t1 to t2.
  MbLineSeg(const MbLine& line, double t1, double t2, int sense);
  explicit MbLineSeg(TapeInit init);
  MbLineSeg(const MbLineSeg& other) = default;

  const MbLine& GetLine() const { return static_cast<const MbLine&>(*basis); }
  MbLine& SetLine() { return static_cast<MbLine&>(*basis); }

  int IsA() const override { return mt_LineSeg; }
  MbCurve2D* Duplicate() const override;
  bool IsStraight() const override { return true; }
  void CalculateGabarit(MbRect& r) const override;
  double CalculateMetricLength() const override { return GetTMax(); }
  // The whole range: a straight piece needs no intermediate points.
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;

  static void Read(reader& in, MbLineSeg* obj);
  static void Write(writer& out, const MbLineSeg* obj);

protected:
  bool AcceptsBasis(const MbCurve2D& curve) const override;
};
