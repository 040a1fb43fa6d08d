#pragma once
// MbEllipseArc: a trimmed ellipse (MbTrimmedCurve on an MbEllipse) from the eccentric angle
// trim1 to trim2; t1 = t2 at construction gives one whole turn from t1. Type code 19.
// Duplicate deep-copies the ellipse.

#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/composite/trimmed_curve.h"

class MbEllipseArc : public MbTrimmedCurve {
public:
  // The unit ellipse, whole turn from 0.
  MbEllipseArc();
  // On a copy of ellipse, from t1 to t2 (t1 = t2: the whole turn from t1).
  MbEllipseArc(const MbEllipse& ellipse, double t1, double t2, int sense);
  // On a new ellipse (a, b, place).
  MbEllipseArc(double a, double b, const MbPlacement& place, double t1, double t2, int sense);
  explicit MbEllipseArc(TapeInit init);
  MbEllipseArc(const MbEllipseArc& other) = default;

  const MbEllipse& GetEllipse() const { return static_cast<const MbEllipse&>(*basis); }
  MbEllipse& SetEllipse() { return static_cast<MbEllipse&>(*basis); }

  int IsA() const override { return mt_EllipseArc; }
  MbCurve2D* Duplicate() const override;
  void CalculateGabarit(MbRect& r) const override;

  static void Read(reader& in, MbEllipseArc* obj);
  static void Write(writer& out, const MbEllipseArc* obj);

protected:
  bool AcceptsBasis(const MbCurve2D& curve) const override;
};
