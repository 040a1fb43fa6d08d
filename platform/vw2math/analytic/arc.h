#pragma once
// MbArc: a trimmed circle (MbTrimmedCurve on an MbCircle it owns or shares): the circle's
// angles trim1 to trim2, counter-clockwise on a right circle for sense +1 (trim2 > trim1),
// clockwise for sense −1; own parameter over [0, |trim2 − trim1|]. Type code 18.
// Duplicate deep-copies the circle.

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/composite/trimmed_curve.h"

class MbArc : public MbTrimmedCurve {
public:
  // The unit circle about (0, 0), whole turn from 0.
  MbArc();
  // On a new circle (centre, radius) from angle a1 to angle a2 (a1 = a2: the whole turn).
  MbArc(const MbCartPoint& centre, double radius, double a1, double a2, int sense);
  // Circle about centre through p1 (radius |p1 − centre|), from p1 to the angle of p2.
  MbArc(const MbCartPoint& centre, const MbCartPoint& p1, const MbCartPoint& p2, int sense);
  // On a copy of circle, from t1 to t2 (its parameters).
  MbArc(const MbCircle& circle, double t1, double t2, int sense);
  explicit MbArc(TapeInit init);
  MbArc(const MbArc& other) = default;

  const MbCircle& GetCircle() const { return static_cast<const MbCircle&>(*basis); }

  // Moves the start (n = 1) or the end (n = 2) onto p, keeping the other end and the sense: the
  // centre moves to the point of the perpendicular bisector of the new ends nearest to the old
  // centre, and the radius follows. False, nothing changed, when p coincides with the other end
  // or n is neither 1 nor 2.
  bool SetLimitPoint(int n, const MbCartPoint& p);

  int IsA() const override { return mt_Arc; }
  MbCurve2D* Duplicate() const override;
  void CalculateGabarit(MbRect& r) const override;
  double CalculateMetricLength() const override;

  static void Read(reader& in, MbArc* obj);
  static void Write(writer& out, const MbArc* obj);

protected:
  bool AcceptsBasis(const MbCurve2D& curve) const override;
};
