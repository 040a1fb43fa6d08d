#pragma once
// The section solver of a blend between a plane and a right circular cylinder along an elliptic
// spine: every section and derivative in closed form.

#include "vw3surf/blend/blended_edge_fun.h"

class MbEllipse3D;

// With the spine E(t) = O + A cos t X + B sin t Y, the cylinder contact direction is
// c(t) = cos t Px + sin t Py and the plane's is the constant n; cos(angle) = k g(t) with g = cos t
// (sin t when useSine). The sides are fixed at acceptance (planeFirst). Two caches, of the angle
// (angle, 1 / sin, cos, angle', angle'') and of c (c, c', c''), are each refreshed when t moves by
// more than 2^-52 and filled up to the order asked (third derivatives are never cached); an
// operation computes only what it is asked for. A section whose directions coincide or are
// opposite follows the zero-width rule (b across the spine) for values and first derivatives, and
// has zero higher derivatives.
class PsBlendedEdgeFunPlaneCyl : public PsBlendedEdgeFun {
public:
  PsBlendedEdgeFunPlaneCyl() = default;
  PsBlendedEdgeFunPlaneCyl(const PsBlendedEdgeFunPlaneCyl&) = default;

  // Accepts an edge between a plane and a cylinder of CheckType 'N' (either order) on an ellipse
  // spine whose X axis projects onto the cylinder's cross-section plane longer than
  // Math3D::angleRegion; false otherwise (the solver is then of no use).
  bool Init(MbBlendedEdge& edge);

  // Every value and cache copied, bound to owner's spine (null when it is no ellipse).
  PsBlendedEdgeFun* Duplicate(MbBlendedEdge& owner) const override;
  // Caches dropped, n, Px and Py transformed (rotated) as vectors.
  void Transform(const MbMatrix3D& matrix) override;
  // Nothing is stored at a position: nothing changes.
  void Move(const MbVector3D& shift) override;
  // Caches dropped, the components of n, Px and Py multiplied by sx, sy, sz; false.
  bool Scale(double sx, double sy, double sz) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  bool IsExact() const override { return true; }
  bool SetExact(bool) const override { return true; }
  void ExactForm(double, double) override {}
  void GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  // acos of the smallest k g(t) over [t1, t2] (0 or pi where it reaches 1 or -1).
  double GetMaxAngle(double t1, double t2) const override;
  // n with a zero derivative on the plane's side, c and c' on the cylinder's.
  void BoundDirection(int side, double t, MbVector3D* dir, MbVector3D* dirDer) const override;

  bool IsPlaneFirst() const { return planeFirst; }
  bool IsUseSine() const { return useSine; }
  double GetPlaneFactor() const { return planeFactor; }
  const MbVector3D& GetPlaneDir() const { return planeDir; }

private:
  struct AngleCache {
    int order = 0;
    double t = -Math3D::determinantMax;
    double value[3] = {0.0, 0.0, 0.0}; // angle, angle', angle''
    double invSin = 0.0;
    double cos = 0.0;
  };
  struct DirCache {
    int order = 0;
    double t = -Math3D::determinantMax;
    MbVector3D c[3];
  };

  // The caches brought to t and filled up to order (0 .. 2); cs, sn are the spine's cos t, sin t.
  // A warm angle cache is already at t; a late one is refreshed without its angle, which the
  // caller then takes.
  template <bool warm, bool late>
  const AngleCache& AngleAt(double t, int order, double cs, double sn) const;
  const DirCache& DirAt(double t, int order, double cs, double sn) const;
  // The k-th derivative of g at t (k up to 3); from cos t and sin t.
  double G(int k, double t) const;
  double G(int k, double cs, double sn) const;
  // The k-th derivative of c at t (k up to 3), from the caches for k up to 2; from cos t, sin t.
  MbVector3D C(int k, double t) const;
  MbVector3D C(int k, double t, double cs, double sn) const;
  // Whether the spine's cos t and sin t and the angle cache are at t, for a section with a plane
  // of its own: an evaluation at t then calls nothing (Derivative warm).
  bool Warm(double t) const;
  // The k-th derivatives of a, b and the angle, as asked; warm where Warm(t) holds.
  template <int k, bool warm>
  void Derivative(double t, MbVector3D* a, MbVector3D* b, double* angle) const;
  // Derivative not warm, out of line.
  template <int k>
  __attribute__((noinline)) void Cold(double t, MbVector3D* a, MbVector3D* b, double* angle) const;
  // Derivative's b and angle for a section without a plane of its own (the zero-width rule), and
  // for k above 1; apart, so that the orders asked most often stay small.
  void ZeroWidth(int k, double t, double cs, double sn, MbVector3D* b, double* angle) const;
  void Higher(int k, double t, double cs, double sn, const AngleCache& ac, MbVector3D* b,
              double* angle) const;
  void Invalidate();

  const MbEllipse3D* spine = nullptr;
  MbVector3D planeDir;
  MbVector3D axisXDir;
  MbVector3D axisYDir;
  bool planeFirst = true;
  bool useSine = false;
  double planeFactor = 0.0;
  mutable AngleCache angleCache;
  mutable DirCache dirCache;
};

namespace detail {

// The candidate of MbBlendedEdge::CreateFun.
PsBlendedEdgeFun* CreatePlaneCylFun(MbBlendedEdge& edge);

} // namespace detail
