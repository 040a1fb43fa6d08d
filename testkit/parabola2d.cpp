/*
 * Evaluates, reverses, transforms, compares and stores two analytic 2D curves, a parabola and an
 * ellipse. Each evaluation first lets CorrectParameter adjust the caller's t in place, then turns
 * it into the shape's own parameter by the direction member, computes the closed form and applies
 * the matrix last. Reversing or transforming a curve leaves its shape coefficients alone. Read and
 * Write have to keep the same field order, base class part first.
 */
#include "testkit/parabola2d.h"

#include <cmath>

#include "platform/vw3doc/tape.h"

// Shape, range and direction must match exactly and only the matrix has a tolerance, so a reversed
// copy differs even where it covers the same points.
bool TestParabola2D::IsSame(const MbCurve2D& other) const {
  const TestParabola2D* o = dynamic_cast<const TestParabola2D*>(&other);
  return o != nullptr && o->a_ == a_ && o->tmin_ == tmin_ && o->tmax_ == tmax_ && o->inverted_ == inverted_ &&
         o->m_.IsSame(m_, Math::LengthEps);
}

void TestParabola2D::Transform(const MbMatrix& m) { m_ = m_ * m; }

void TestParabola2D::Inverse() {
  // x = −t runs the same points backwards over [−tmax, −tmin].
  double lo = -tmax_, hi = -tmin_;
  // Both bounds are computed first because each needs the other's old value: [-1, 2] becomes [-2,
  // 1], and t = -2 now gives x = 2, the former end.
  tmin_ = lo;
  tmax_ = hi;
  inverted_ = !inverted_;
}

void TestParabola2D::PointOn(double& t, MbCartPoint& p) const {
  CorrectParameter(t);
  double x = Param(t);
  p = m_.Apply(MbCartPoint(x, a_ * x * x));
}

void TestParabola2D::FirstDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  // s is dx/dt, and by the chain rule it scales both components. With a = 1, reversed, t = -0.5
  // gives x = 0.5 and the derivative (-1, -1) before the matrix.
  double x = Param(t), s = inverted_ ? -1.0 : 1.0;
  d = m_.Apply(MbVector(s, s * 2.0 * a_ * x));
}

void TestParabola2D::SecondDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  // The direction sign enters squared here, so reversal changes nothing.
  d = m_.Apply(MbVector(0.0, 2.0 * a_));
}

void TestParabola2D::ThirdDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  // A quadratic has no third derivative, but t is still corrected for the caller as in the other
  // evaluations.
  d.Init(0.0, 0.0);
}

double TestParabola2D::ExactLength(double t1, double t2) const {
  // F is an antiderivative of the speed sqrt(1 + (2at)^2) and needs a nonzero a_. For a = 1 from 0
  // to 1 it gives 1.118034 + 0.360909 = 1.478943. F is odd, so a reversed curve needs no special
  // case.
  auto F = [this](double t) {
    double u = 2.0 * a_ * t;
    return 0.5 * t * std::sqrt(1.0 + u * u) + std::asinh(u) / (4.0 * a_);
  };
  return F(t2) - F(t1);
}

void TestParabola2D::Read(reader& in, TestParabola2D* obj) {
  MbCurve2D::Read(in, obj);
  in >> obj->a_ >> obj->tmin_ >> obj->tmax_ >> obj->inverted_;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) in >> obj->m_.el[i][j];
}

void TestParabola2D::Write(writer& out, const TestParabola2D* obj) {
  MbCurve2D::Write(out, obj);
  out << obj->a_ << obj->tmin_ << obj->tmax_ << obj->inverted_;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out << obj->m_.el[i][j];
}

TAPE_REGISTER(TestParabola2D);

bool TestEllipse2D::IsSame(const MbCurve2D& other) const {
  const TestEllipse2D* o = dynamic_cast<const TestEllipse2D*>(&other);
  return o != nullptr && o->c_ == c_ && o->A_ == A_ && o->B_ == B_ && o->sense_ == sense_ &&
         o->m_.IsSame(m_, Math::LengthEps);
}

void TestEllipse2D::PointOn(double& t, MbCartPoint& p) const {
  CorrectParameter(t);
  // A sense of -1 runs the ellipse the other way from the same start point, so the range [0, 2 pi]
  // can stay as it is.
  double u = sense_ * t;
  p = m_.Apply(MbCartPoint(c_.x + A_ * std::cos(u), c_.y + B_ * std::sin(u)));
}

void TestEllipse2D::FirstDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  double u = sense_ * t;
  // Odd derivatives carry the factor sense_ from the chain rule; in the second derivative it
  // squares to 1 and drops out.
  d = m_.Apply(MbVector(-A_ * std::sin(u), B_ * std::cos(u)) * sense_);
}

void TestEllipse2D::SecondDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  double u = sense_ * t;
  d = m_.Apply(MbVector(-A_ * std::cos(u), -B_ * std::sin(u)));
}

void TestEllipse2D::ThirdDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  double u = sense_ * t;
  d = m_.Apply(MbVector(A_ * std::sin(u), -B_ * std::cos(u)) * sense_);
}

void TestEllipse2D::Read(reader& in, TestEllipse2D* obj) {
  MbCurve2D::Read(in, obj);
  in >> obj->c_ >> obj->A_ >> obj->B_ >> obj->sense_;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) in >> obj->m_.el[i][j];
}

void TestEllipse2D::Write(writer& out, const TestEllipse2D* obj) {
  MbCurve2D::Write(out, obj);
  out << obj->c_ << obj->A_ << obj->B_ << obj->sense_;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out << obj->m_.el[i][j];
}

TAPE_REGISTER(TestEllipse2D);
