/*
 * Gives blended edges a section solver whose vectors and angle follow formulas in t. The four
 * evaluators and BoundDirection go through Jet, and the evaluators pass its results out through
 * Write, which skips null outputs. TestBlendFunScope installs TestBlendFunCandidate, which builds
 * solvers from one shared shape, so the shape must be set before an edge asks for its solver.
 */
#include "testkit/test_blend_fun.h"

#include <cmath>

#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"

namespace testkit {

namespace {

// Rotation by a quarter turn about Z, the derivative of Rz(w t) x divided by w.
MbVector3D Quarter(const MbVector3D& x) { return MbVector3D(-x.y, x.x, 0.0); }

TestBlendFun::Shape& CurrentShape() {
  static TestBlendFun::Shape shape;
  return shape;
}

} // namespace

TestBlendFun::TestBlendFun(MbBlendedEdge& o, const Shape& s) : owner(&o), shape(s), anchor(1.0, 2.0, 3.0) {}

// The copy brings over the anchor, the call counts and the cache; the owner alone is replaced.
TestBlendFun::TestBlendFun(const TestBlendFun& other, MbBlendedEdge& o) : TestBlendFun(other) { owner = &o; }

PsBlendedEdgeFun* TestBlendFun::Duplicate(MbBlendedEdge& o) const { return new TestBlendFun(*this, o); }

void TestBlendFun::Transform(const MbMatrix3D& matrix) {
  anchor.Transform(matrix);
  ++transforms;
}

void TestBlendFun::Move(const MbVector3D& shift) {
  anchor.Move(shift);
  ++moves;
}

// Refuses scaling: the anchor stays put and no count rises.
bool TestBlendFun::Scale(double, double, double) { return false; }

void TestBlendFun::Rotate(const MbAxis3D& axis, double angle) {
  anchor.Rotate(axis, angle);
  ++rotations;
}

void TestBlendFun::ExactForm(double t1, double t2) {
  exactT1 = t1;
  exactT2 = t2;
  ++exactForms;
}

void TestBlendFun::Jet(int k, double t, MbVector3D& a, MbVector3D& b, double& angle) const {
  // The cache is keyed by t alone, so shape.w must not change between calls at the same t.
  if (t != cacheT) {
    cacheT = t;
    cacheCos = std::cos(shape.w * t);
    cacheSin = std::sin(shape.w * t);
    cacheCosT = std::cos(t);
    cacheSinT = std::sin(t);
  }
  const double c = cacheCos, s = cacheSin;
  a = MbVector3D(c, s, 0.0);
  b = MbVector3D(-s * std::cos(shape.g), c * std::cos(shape.g), std::sin(shape.g));
  // A quarter turn times w is one derivative. Quarter drops z, so the constant sin g in b is gone
  // from the first derivative on.
  for (int i = 0; i < k; ++i) {
    a = Quarter(a) * shape.w;
    b = Quarter(b) * shape.w;
  }
  static const double kSin[4][2] = {{0.0, 1.0}, {1.0, 0.0}, {0.0, -1.0}, {-1.0, 0.0}};
  // d^k/dt^k sin t = kSin[k][0] cos t + kSin[k][1] sin t.
  angle = shape.k * (kSin[k][0] * cacheCosT + kSin[k][1] * cacheSinT) + (k == 0 ? shape.f0 : 0.0);
}

namespace {

void Write(const MbVector3D& av, const MbVector3D& bv, double phi, MbVector3D* a, MbVector3D* b,
           double* angle) {
  if (a != nullptr) *a = av;
  if (b != nullptr) *b = bv;
  if (angle != nullptr) *angle = phi;
}

} // namespace

void TestBlendFun::GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  MbVector3D av, bv;
  double phi;
  Jet(0, t, av, bv, phi);
  Write(av, bv, phi, a, b, angle);
}

void TestBlendFun::FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  MbVector3D av, bv;
  double phi;
  Jet(1, t, av, bv, phi);
  Write(av, bv, phi, a, b, angle);
}

void TestBlendFun::SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  MbVector3D av, bv;
  double phi;
  Jet(2, t, av, bv, phi);
  Write(av, bv, phi, a, b, angle);
}

void TestBlendFun::ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  MbVector3D av, bv;
  double phi;
  Jet(3, t, av, bv, phi);
  Write(av, bv, phi, a, b, angle);
}

// A sine stays within 1, so this bounds the angle at any t, whatever the range asked for: 1.3 for
// the default shape.
double TestBlendFun::GetMaxAngle(double, double) const { return shape.f0 + std::fabs(shape.k); }

void TestBlendFun::BoundDirection(int side, double t, MbVector3D* dir, MbVector3D* dirDer) const {
  MbVector3D a, b, a1, b1;
  double phi, phi1;
  Jet(0, t, a, b, phi);
  Jet(1, t, a1, b1, phi1);
  if (side != 0) {
    *dir = a;
    *dirDer = a1;
    return;
  }
  // Side 0 is a turned towards b by phi. Its derivative follows the product rule, with phi1 the
  // rate of phi.
  const double c = std::cos(phi), s = std::sin(phi);
  *dir = a * c + b * s;
  *dirDer = a * (-s * phi1) + a1 * c + b * (c * phi1) + b1 * s;
}

void SetTestBlendFunShape(const TestBlendFun::Shape& shape) { CurrentShape() = shape; }

PsBlendedEdgeFun* TestBlendFunCandidate(MbBlendedEdge& edge) {
  // The solver copies the shape, so a later SetTestBlendFunShape does not alter it.
  return new TestBlendFun(edge, CurrentShape());
}

TestBlendFunScope::TestBlendFunScope(const TestBlendFun::Shape& shape)
    : previous(detail::SetBlendFunCandidate(TestBlendFunCandidate)) {
  SetTestBlendFunShape(shape);
}

TestBlendFunScope::~TestBlendFunScope() {
  // The candidate goes back to the saved one and the shape to its defaults, so nested scopes must
  // end in reverse order.
  detail::SetBlendFunCandidate(previous);
  SetTestBlendFunShape(TestBlendFun::Shape());
}

} // namespace testkit
