#pragma once
// Test-only 2D curves that override nothing but the pure operations of MbCurve2D, so that the
// base class defaults (steps, lengths, boxes, projections, crossings) can be checked against
// closed forms.
//
// TestParabola2D: (t, a·t²) over [tmin, tmax], open. Length of [t1, t2]:
//   F(t2) − F(t1), F(t) = t·√(1 + 4a²t²)/2 + asinh(2at)/(4a); curvature 2|a| / (1 + 4a²t²)^{3/2}.
// TestEllipse2D: (cx + A·cos t, cy + B·sin t) over [0, 2π], closed.
// BadStepParabola2D: TestParabola2D(1, -1, 1), y = t², whose Step and DeviationStep both answer
//   a chosen amount (zero, negative, NaN, infinite, or too small to move t): every walk over a 2D
//   curve must end however the curve answers.

#include "platform/vw2math/curve/curve.h"
#include "testkit/type_codes.h"

class TestParabola2D : public MbCurve2D {
public:
  TestParabola2D(double a, double tmin, double tmax) : a_(a), tmin_(tmin), tmax_(tmax) {}
  explicit TestParabola2D(TapeInit init) : MbCurve2D(init), a_(1.0), tmin_(-1.0), tmax_(1.0) {}
  TestParabola2D(const TestParabola2D&) = default;

  int IsA() const override { return tc_Parabola2D; }
  MbCurve2D* Duplicate() const override { return new TestParabola2D(*this); }
  bool IsSame(const MbCurve2D& other) const override;
  void Transform(const MbMatrix& m) override; // shape kept in the placement's matrix
  void Inverse() override;
  double GetTMin() const override { return tmin_; }
  double GetTMax() const override { return tmax_; }
  bool IsClosed() const override { return false; }
  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;

  double A() const { return a_; }
  // Closed-form arc length between t1 and t2 (t1 ≤ t2 gives a positive value); untransformed.
  double ExactLength(double t1, double t2) const;

  static void Read(reader& in, TestParabola2D* obj);
  static void Write(writer& out, const TestParabola2D* obj);

private:
  double Param(double t) const { return inverted_ ? -t : t; } // own parameter → parabola's x
  double a_, tmin_, tmax_;
  bool inverted_ = false;
  MbMatrix m_; // applied after the parabola
};

class TestEllipse2D : public MbCurve2D {
public:
  TestEllipse2D(const MbCartPoint& c, double A, double B) : c_(c), A_(A), B_(B) {}
  explicit TestEllipse2D(TapeInit init) : MbCurve2D(init), A_(1.0), B_(1.0) {}

  int IsA() const override { return tc_Ellipse2D; }
  MbCurve2D* Duplicate() const override { return new TestEllipse2D(*this); }
  bool IsSame(const MbCurve2D& other) const override;
  void Transform(const MbMatrix& m) override { m_ = m_ * m; }
  void Inverse() override { sense_ = -sense_; }
  double GetTMin() const override { return 0.0; }
  double GetTMax() const override { return Math::PI2; }
  bool IsClosed() const override { return true; }
  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;

  static void Read(reader& in, TestEllipse2D* obj);
  static void Write(writer& out, const TestEllipse2D* obj);

private:
  MbCartPoint c_;
  double A_, B_;
  double sense_ = 1.0;
  MbMatrix m_;
};

class BadStepParabola2D : public TestParabola2D {
public:
  explicit BadStepParabola2D(double step) : TestParabola2D(1.0, -1.0, 1.0), step_(step) {}
  double Step(double, double) const override { return step_; }
  double DeviationStep(double, double) const override { return step_; }

private:
  double step_;
};
