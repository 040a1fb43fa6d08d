#pragma once
// The section solver of a blend between a plane and another blended edge whose spine is straight:
// the other edge taken locally as a cylinder about its spine line, every section and derivative in
// closed form.

#include "vw3curve/base/cart_point3d.h"
#include "vw3surf/blend/blended_edge_fun.h"

// With P(t) this edge's spine point, w = P - L0 and w' its part orthogonal to the other spine line
// (through L0 along D), rho = |w'| and q = -w' / rho points from the spine point towards that line.
// The contact directions are q on the other edge's side and the plane's n; the order of the sides
// is read from the owner's sense flag at every evaluation. rho is taken at t in every derivative
// (q^(k) = -P^(k)' / rho). The cache holds the section at one parameter with its first and second
// derivatives as asked (valid order 0 .. 2); third derivatives are computed every time. A spine point
// closer than Math3D::lengthEpsilon to the line has no direction: the cache keeps its last section
// (nothing is written before a first one). A section whose directions coincide or are opposite
// follows the zero-width rule for values and first derivatives, and has zero higher derivatives.
class PsBlendedEdgeFunPlanePlane : public PsBlendedEdgeFun {
public:
  PsBlendedEdgeFunPlanePlane() = default;
  PsBlendedEdgeFunPlanePlane(const PsBlendedEdgeFunPlanePlane&) = delete;

  // Accepts an edge of type 'E' whose spine is no chart curve, between a plane and a blended edge
  // (either order) whose own spine is a line or a segment.
  bool Init(MbBlendedEdge& edge);

  // A new solver accepted by owner (null when refused).
  PsBlendedEdgeFun* Duplicate(MbBlendedEdge& owner) const override;
  // L0 as a point, D, n and the cached vectors as vectors; the cache parameter kept.
  void Transform(const MbMatrix3D& matrix) override;
  // L0 moved.
  void Move(const MbVector3D& shift) override;
  bool Scale(double, double, double) override { return false; }
  void Rotate(const MbAxis3D& axis, double angle) override;
  bool IsExact() const override { return true; }
  bool SetExact(bool) const override { return true; }
  void ExactForm(double, double) override {}
  void GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  // pi for every range.
  double GetMaxAngle(double, double) const override;
  void BoundDirection(int side, double t, MbVector3D* dir, MbVector3D* dirDer) const override;

  char GetSideMark() const { return sideMark; }
  const MbCartPoint3D& GetLinePoint() const { return linePoint; }
  const MbVector3D& GetLineDir() const { return lineDir; }

private:
  struct Cache {
    double t = -Math3D::determinantMax;
    int order = 0;
    bool otherFirst = false;
    bool flat = false;   // no plane of its own: the zero-width rule
    double invRho = 0.0; // -1 / rho
    double invSin = 0.0;
    double x[3] = {0.0, 0.0, 0.0}; // q . n and its derivatives
    double angle[3] = {0.0, 0.0, 0.0};
    MbVector3D q[3], a[3], b[3];
  };

  bool OtherFirst() const;
  // The part of v orthogonal to the line.
  MbVector3D Across(const MbVector3D& v) const;
  // The spine's k-th derivative at t (k = 0: the point as a vector).
  MbVector3D SpineAt(int k, double t) const;
  // The cache brought to t and filled up to order (0 .. 2); false when it holds no section.
  template <int order>
  bool Bring(double t) const;
  // The section at t where it has no plane of its own (the zero-width rule) written into the
  // cache with its first derivatives; false, the cache untouched, when it is not finite.
  bool Flat(double t, bool otherFirst, double invRho, const MbVector3D& q0, double x0, double angle0) const;
  // The contact directions (q on the other edge's side) with their derivatives up to order (3 at
  // most).
  void Contacts(int order, bool otherFirst, const MbVector3D* q, MbVector3D* e1, MbVector3D* e2) const;

  MbBlendedEdge* owner = nullptr;
  MbCartPoint3D linePoint;
  MbVector3D lineDir;
  MbVector3D planeDir;
  char sideMark = '?';
  mutable Cache cache;
};

namespace detail {

// The candidate of MbBlendedEdge::CreateFun.
PsBlendedEdgeFun* CreatePlanePlaneFun(MbBlendedEdge& edge);

} // namespace detail
