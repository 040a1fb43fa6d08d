/*
 * Supplies 3D curves with derivatives in closed form, and one curve that borrows its geometry from
 * another. PointOn and the derivatives correct t in place, pass it through Shape to the subclass's
 * Eval, then apply the matrix m_. Eval therefore works in the curve's own frame, and it fills the
 * point and all three derivatives at once.
 */
#include "testkit/test_curve3d.h"

#include <cmath>

#include "vw3curve/base/axis3d.h"

// Carries the axis origin to the world origin for the turn and back afterwards, so the order of
// the three calls matters.
void TestCurve3D::Rotate(const MbAxis3D& axis, double angle) {
  m_.Move(-MbVector3D(axis.GetOrigin()));
  m_.Rotate(axis, angle);
  m_.Move(MbVector3D(axis.GetOrigin()));
}

double TestCurve3D::Correct(double t) const {
  if (closed_) {
    double d = tmax_ - tmin_;
    // Wraps by whole periods: on [0, 10], 23 becomes 3 and -2 becomes 8, while 10 stays 10. Values
    // that are not finite, and an empty range, leave t as it is.
    if (d > 0.0 && std::isfinite(t) && (t < tmin_ || t > tmax_)) t -= d * std::floor((t - tmin_) / d);
    return t;
  }
  // An open curve clamps to its ends; a NaN fails both tests and comes back unchanged.
  if (t < tmin_) return tmin_;
  if (t > tmax_) return tmax_;
  return t;
}

void TestCurve3D::PointOn(double& t, MbCartPoint3D& p) const {
  t = Correct(t);
  MbVector3D d[3];
  Eval(Shape(t), p, d);
  p.Transform(m_);
}

void TestCurve3D::Derivative(double& t, int order, MbVector3D& v) const {
  t = Correct(t);
  MbCartPoint3D p;
  MbVector3D d[3];
  Eval(Shape(t), p, d);
  // order picks the entry of d, so it must be 1, 2 or 3.
  v = d[order - 1];
  // Odd derivatives change sign with the parameter's sense.
  if (inverted_ && (order % 2) == 1) v = -v;
  v.Transform(m_);
}

void TestCurve3D::FirstDer(double& t, MbVector3D& d) const { Derivative(t, 1, d); }
void TestCurve3D::SecondDer(double& t, MbVector3D& d) const { Derivative(t, 2, d); }
void TestCurve3D::ThirdDer(double& t, MbVector3D& d) const { Derivative(t, 3, d); }

bool TestCurve3D::SameFrame(const TestCurve3D& o) const {
  return std::fabs(tmin_ - o.tmin_) < 1e-12 && std::fabs(tmax_ - o.tmax_) < 1e-12 && closed_ == o.closed_ &&
         inverted_ == o.inverted_ && m_ == o.m_;
}

// ---- helix ----------------------------------------------------------------------------------

void TestHelix3D::Eval(double s, MbCartPoint3D& p, MbVector3D d[3]) const {
  double c = std::cos(s), n = std::sin(s);
  p.Init(r_ * c, r_ * n, c_ * s);
  d[0].Init(-r_ * n, r_ * c, c_);
  d[1].Init(-r_ * c, -r_ * n, 0.0);
  d[2].Init(r_ * n, -r_ * c, 0.0);
}

bool TestHelix3D::IsSame(const GeometricItem& other) const {
  const TestHelix3D* o = dynamic_cast<const TestHelix3D*>(&other);
  return o != nullptr && SameFrame(*o) && std::fabs(r_ - o->r_) < 1e-12 && std::fabs(c_ - o->c_) < 1e-12;
}

bool TestHelix3D::SetEqual(const GeometricItem& other) {
  const TestHelix3D* o = dynamic_cast<const TestHelix3D*>(&other);
  if (o == nullptr) return false;
  *this = *o;
  return true;
}

// ---- parabola -------------------------------------------------------------------------------

void TestParabola3D::Eval(double s, MbCartPoint3D& p, MbVector3D d[3]) const {
  p.Init(s, a_ * s * s, 0.0);
  d[0].Init(1.0, 2.0 * a_ * s, 0.0);
  d[1].Init(0.0, 2.0 * a_, 0.0);
  d[2].Init(0.0, 0.0, 0.0);
}

// Integrates the speed sqrt(1 + (2 a t)^2), and needs a_ other than zero. With a_ = 0.5, from 0 to
// 1, it gives 0.7071 + 0.4407 = 1.1478. m_ is left out, so the value fits a curve whose matrix
// keeps lengths.
double TestParabola3D::ExactLength(double t1, double t2) const {
  auto F = [this](double t) {
    double u = 2.0 * a_ * t;
    return 0.5 * t * std::sqrt(1.0 + u * u) + std::asinh(u) / (4.0 * a_);
  };
  return F(t2) - F(t1);
}

bool TestParabola3D::IsSame(const GeometricItem& other) const {
  const TestParabola3D* o = dynamic_cast<const TestParabola3D*>(&other);
  return o != nullptr && SameFrame(*o) && std::fabs(a_ - o->a_) < 1e-12;
}

bool TestParabola3D::SetEqual(const GeometricItem& other) {
  const TestParabola3D* o = dynamic_cast<const TestParabola3D*>(&other);
  if (o == nullptr) return false;
  *this = *o;
  return true;
}

// ---- straight -------------------------------------------------------------------------------

void TestStraight3D::Eval(double s, MbCartPoint3D& p, MbVector3D d[3]) const {
  p = o_ + dir_ * s;
  d[0] = dir_;
  d[1].Init(0.0, 0.0, 0.0);
  d[2].Init(0.0, 0.0, 0.0);
}

bool TestStraight3D::IsSame(const GeometricItem& other) const {
  const TestStraight3D* o = dynamic_cast<const TestStraight3D*>(&other);
  return o != nullptr && SameFrame(*o) && o_ == o->o_ && dir_ == o->dir_;
}

bool TestStraight3D::SetEqual(const GeometricItem& other) {
  const TestStraight3D* o = dynamic_cast<const TestStraight3D*>(&other);
  if (o == nullptr) return false;
  *this = *o;
  return true;
}

// ---- a curve over another ------------------------------------------------------------------

TestCurveOver3D::TestCurveOver3D(MbCurve3D& basis)
    : TestCurve3D(basis.GetTMin(), basis.GetTMax(), basis.IsClosed()), basis_(&basis) {
  // Holds the basis until the destructor's Release. Its range and closedness were read once, so
  // later changes to them do not reach this curve.
  ++basis_->useCount;
}

TestCurveOver3D::TestCurveOver3D(const TestCurveOver3D& other) : TestCurve3D(other), basis_(other.basis_) {
  ++basis_->useCount;
}

TestCurveOver3D::~TestCurveOver3D() { basis_->Release(); }

void TestCurveOver3D::Eval(double s, MbCartPoint3D& p, MbVector3D d[3]) const {
  // The basis is evaluated where it stands and m_ is applied afterwards, so rotating this curve
  // does not move the basis.
  basis_->_PointOn(s, p);
  basis_->_FirstDer(s, d[0]);
  basis_->_SecondDer(s, d[1]);
  basis_->_ThirdDer(s, d[2]);
}

bool TestCurveOver3D::IsSame(const GeometricItem& other) const {
  const TestCurveOver3D* o = dynamic_cast<const TestCurveOver3D*>(&other);
  // The basis is compared by identity: equal but separate basis curves give false.
  return o != nullptr && o->basis_ == basis_ && SameFrame(*o);
}

// Refuses any source, even a curve over the same basis, and changes nothing.
bool TestCurveOver3D::SetEqual(const GeometricItem&) { return false; }
