#pragma once
// A section solver of closed form for the tests of blended edges and their bounds, installed in
// front of the library's candidates by TestBlendFunScope.
//
// The section at t: a = Rz(w t) (1, 0, 0), b = Rz(w t) (0, cos g, sin g), angle = f0 + k sin t, with
// Rz the rotation about the world Z axis; every derivative in closed form. It ignores the edge's
// surfaces; its sines and cosines are cached by t. It keeps an anchor point that Transform, Move and Rotate
// move as a solver moves its stored points, and counts the calls, so that a test sees what reached it.

#include "vw3curve/base/cart_point3d.h"
#include "vw3surf/blend/blended_edge_fun.h"

namespace testkit {

class TestBlendFun : public PsBlendedEdgeFun {
public:
  struct Shape {
    double w = 1.0;  // turn rate of the section about Z
    double g = 0.4;  // tilt of b out of the XY plane
    double f0 = 1.0; // mean angle
    double k = 0.3;  // angle amplitude
  };

  TestBlendFun(MbBlendedEdge& owner, const Shape& shape);
  TestBlendFun(const TestBlendFun& other, MbBlendedEdge& owner);

  PsBlendedEdgeFun* Duplicate(MbBlendedEdge& owner) const override;
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  bool Scale(double sx, double sy, double sz) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  bool IsExact() const override { return exact; }
  bool SetExact(bool e) const override { return exact = e; }
  void ExactForm(double t1, double t2) override;
  void GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  double GetMaxAngle(double t1, double t2) const override;
  void BoundDirection(int side, double t, MbVector3D* dir, MbVector3D* dirDer) const override;

  // The k-th derivative of a, b and the angle at t (k = 0 the values), k up to 3.
  void Jet(int k, double t, MbVector3D& a, MbVector3D& b, double& angle) const;

  MbBlendedEdge* owner;
  Shape shape;
  MbCartPoint3D anchor;
  int moves = 0, transforms = 0, rotations = 0, exactForms = 0;
  double exactT1 = 0.0, exactT2 = 0.0;
  mutable bool exact = true;

private:
  // cos and sin of w t and of t at the latest t, so that the solver costs little beside the edge.
  mutable double cacheT = 1e300, cacheCos = 1.0, cacheSin = 0.0, cacheCosT = 1.0, cacheSinT = 0.0;
};

// The candidate of MbBlendedEdge::CreateFun that gives every edge a TestBlendFun of the shape set
// here, and the last solver it made.
void SetTestBlendFunShape(const TestBlendFun::Shape& shape);
PsBlendedEdgeFun* TestBlendFunCandidate(MbBlendedEdge& edge);

// Installs TestBlendFunCandidate for its lifetime (and the default shape), then restores what was
// there.
class TestBlendFunScope {
public:
  explicit TestBlendFunScope(const TestBlendFun::Shape& shape = TestBlendFun::Shape());
  ~TestBlendFunScope();
  TestBlendFunScope(const TestBlendFunScope&) = delete;
  TestBlendFunScope& operator=(const TestBlendFunScope&) = delete;

private:
  ::detail::BlendFunCandidate previous;
};

} // namespace testkit
