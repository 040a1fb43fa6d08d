#pragma once
// Test-only 3D curves that fill nothing but the pure operations of MbCurve3D (and keep the base
// class's non-correcting forms), so that the defaults of the curve interface can be checked
// against closed forms. Each holds its shape in local coordinates and a placement matrix applied
// after it (Transform, Move and Rotate change only the matrix); Inverse runs the parameter
// backwards over the same range.
//
// TestHelix3D: (r cos t, r sin t, c t) over [tmin, tmax]. Speed sqrt(r^2 + c^2), curvature
//   r / (r^2 + c^2). With closed = true (meant for c = 0 and a range of 2 pi) a parameter
//   outside [tmin, tmax] wraps by whole periods.
// TestParabola3D: (t, a t^2, 0) over [tmin, tmax], open. Length of [t1, t2]: F(t2) - F(t1),
//   F(t) = t sqrt(1 + 4 a^2 t^2) / 2 + asinh(2 a t) / (4 a); curvature 2|a| / (1 + 4 a^2 t^2)^(3/2).
// TestStraight3D: origin + t dir over [tmin, tmax], open. Not the library's line (its code is
//   not gt_Line3D), so the algorithms treat it as a general curve.
// TestCurveOver3D: the shape of another curve, evaluated through its non-correcting forms, with
//   every other operation left to the defaults of MbCurve3D (projection, steps, lengths): the
//   defaults checked on a shape that has no closed form. Holds the curve by its use count.
// BadStepStraight3D: TestStraight3D (from the origin along x over [0, 1] unless given) whose Step
//   and DeviationStep both answer a chosen amount: every walk must survive a step that is not
//   finite and positive; a tiny one makes every walk reach its cap, and deviationSteps counts them.

#include "testkit/type_codes3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"

class TestCurve3D : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  TestCurve3D(double tmin, double tmax, bool closed) : tmin_(tmin), tmax_(tmax), closed_(closed) {}
  TestCurve3D(const TestCurve3D&) = default;

  void Transform(const MbMatrix3D& m) override { m_ = m_ * m; }
  void Move(const MbVector3D& v) override { m_.Move(v); }
  void Rotate(const MbAxis3D& axis, double angle) override;
  double GetTMin() const override { return tmin_; }
  double GetTMax() const override { return tmax_; }
  bool IsClosed() const override { return closed_; }
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  void Inverse() override { inverted_ = !inverted_; }

  // The curve's own parameter corrected as PointOn does (clamped, or wrapped when closed).
  double Correct(double t) const;
  const MbMatrix3D& Matrix() const { return m_; }

protected:
  // The local shape at the shape parameter s: point and derivatives 1 to 3 by s.
  virtual void Eval(double s, MbCartPoint3D& p, MbVector3D d[3]) const = 0;
  bool SameFrame(const TestCurve3D& o) const;

  double tmin_, tmax_;
  bool closed_;
  bool inverted_ = false;
  MbMatrix3D m_;

private:
  // Shape parameter of t, and the sign of d(shape)/dt.
  double Shape(double t) const { return inverted_ ? tmin_ + tmax_ - t : t; }
  void Derivative(double& t, int order, MbVector3D& d) const;
};

class TestHelix3D : public TestCurve3D {
public:
  TestHelix3D(double r, double c, double tmin, double tmax, bool closed = false)
      : TestCurve3D(tmin, tmax, closed), r_(r), c_(c) {}
  int IsA() const override { return tc_Helix3D; }
  MbCurve3D* Duplicate() const override { return new TestHelix3D(*this); }
  bool IsSame(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override;
  double Radius() const { return r_; }
  double Pitch() const { return c_; }

protected:
  void Eval(double s, MbCartPoint3D& p, MbVector3D d[3]) const override;

private:
  double r_, c_;
};

class TestParabola3D : public TestCurve3D {
public:
  TestParabola3D(double a, double tmin, double tmax) : TestCurve3D(tmin, tmax, false), a_(a) {}
  int IsA() const override { return tc_Parabola3D; }
  MbCurve3D* Duplicate() const override { return new TestParabola3D(*this); }
  bool IsSame(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override;
  // Closed-form arc length of the untransformed parabola between t1 and t2.
  double ExactLength(double t1, double t2) const;

protected:
  void Eval(double s, MbCartPoint3D& p, MbVector3D d[3]) const override;

private:
  double a_;
};

class TestStraight3D : public TestCurve3D {
public:
  TestStraight3D(const MbCartPoint3D& origin, const MbVector3D& dir, double tmin, double tmax)
      : TestCurve3D(tmin, tmax, false), o_(origin), dir_(dir) {}
  int IsA() const override { return tc_Straight3D; }
  MbCurve3D* Duplicate() const override { return new TestStraight3D(*this); }
  bool IsSame(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override;

protected:
  void Eval(double s, MbCartPoint3D& p, MbVector3D d[3]) const override;

private:
  MbCartPoint3D o_;
  MbVector3D dir_;
};

class TestCurveOver3D : public TestCurve3D {
public:
  explicit TestCurveOver3D(MbCurve3D& basis);
  TestCurveOver3D(const TestCurveOver3D& other);
  ~TestCurveOver3D() override;
  TestCurveOver3D& operator=(const TestCurveOver3D&) = delete;
  int IsA() const override { return tc_CurveOver3D; }
  MbCurve3D* Duplicate() const override { return new TestCurveOver3D(*this); }
  bool IsSame(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override;

protected:
  void Eval(double s, MbCartPoint3D& p, MbVector3D d[3]) const override;

private:
  MbCurve3D* basis_;
};

class BadStepStraight3D : public TestStraight3D {
public:
  explicit BadStepStraight3D(double step)
      : TestStraight3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), 0.0, 1.0), step_(step) {}
  BadStepStraight3D(double step, const MbCartPoint3D& origin, const MbVector3D& dir, double tmin, double tmax)
      : TestStraight3D(origin, dir, tmin, tmax), step_(step) {}
  double Step(double, double) const override { return step_; }
  double DeviationStep(double, double) const override {
    ++deviationSteps;
    return step_;
  }
  MbCurve3D* Duplicate() const override { return new BadStepStraight3D(*this); }
  // How many deviation steps the walks over this curve (and its copies' since copied) asked for.
  mutable long deviationSteps = 0;

private:
  double step_;
};
