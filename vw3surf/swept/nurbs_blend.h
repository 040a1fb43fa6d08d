// The rational blend: a fillet in rational form, its middle control points and weights on one
// weighted cubic spline.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/surface.h"

class MbCubicSpline4D;
class MbCurve3D;
class MbCurve2D;
class MbFilletSurface;

// P(u, v) = N / W with N = B0 X0 + B1 X1 + B2 X2, W = B0 + w B1 + B2, B0 = (1 - v)^2,
// B1 = 2 v (1 - v), B2 = v^2: X0 and X2 the boundary curves at u, X1 = w S the weighted middle point,
// S and w the spine's point and weight at u. u runs over the spine's range, v over [0, 1]. Type
// code 84; not persistent.
//
// Made from a fillet: the spine is fitted through the fillet's middle control points and weights at
// the parameters of its spline form, the boundaries are copies of its contact curves (each on a
// copy of its support), and the fillet's supports and contact 2D curves are held besides (read by
// nothing). The copy duplicates everything it holds. Transform, Move and Rotate change the spine
// and the boundaries and empty the caches. A blend whose spine could not be fitted has the range
// [0, 0] and weight 1, and its u-derivatives leave their output as it was.
//
// The u data (boundary points and their first and second derivatives, the weighted middle point,
// the weight and its derivatives) are cached per u, each order under its own key; the v terms are
// closed forms computed by every evaluation.
class MbNurbsBlend : public MbSurface {
public:
  using MbSurface::DeriveU;
  using MbSurface::DeriveUU;
  using MbSurface::DeriveUUU;
  using MbSurface::DeriveUUV;
  using MbSurface::DeriveUV;
  using MbSurface::DeriveUVV;
  using MbSurface::DeriveV;
  using MbSurface::DeriveVV;
  using MbSurface::DeriveVVV;
  using MbSurface::PointOn;

  explicit MbNurbsBlend(MbFilletSurface& fillet);
  MbNurbsBlend(const MbNurbsBlend& other);
  MbNurbsBlend& operator=(const MbNurbsBlend&) = delete;
  // Releases everything held.
  ~MbNurbsBlend() override;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbNurbsBlend* Duplicate() const override;
  // False: a rational blend is never the same as another object, itself included.
  bool IsSame(const GeometricItem& other) const override;
  // False, nothing copied.
  bool SetEqual(const GeometricItem& other) override;
  // The spine and both boundaries changed; the caches and the box emptied (Move: the box moved).
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- the surface's answers ----------------------------------------------------------------
  // The spine's range (0, 0 without one); [0, 1]; closed in u with the spine.
  double GetUMin() const override;
  double GetVMin() const override;
  double GetUMax() const override;
  double GetVMax() const override;
  bool IsUClosed() const override;
  bool IsVClosed() const override;
  // The exact derivatives of N / W; u wrapped or clamped (CheckParam), v clamped, both in place.
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;

  // ---- the evaluation steps -----------------------------------------------------------------
  // u wrapped by whole periods into the range when closed (detail::CorrectSweptParam), else
  // clamped.
  void CheckParam(double& u) const;
  // The point data at u (corrected): boundary points, weighted middle point and weight; nothing
  // without a spine.
  void SetPointU(double& u) const;
  // The first (second) derivative data at u: the boundaries' derivatives, those of the weighted
  // middle point and of the weight.
  void SetFirstU(double u) const;
  void SetSecondU(double u) const;
  // v clamped into [0, 1]; the basis at v.
  void SetPointV(double& v) const;
  // The basis's first derivatives at v; its second derivatives (constant).
  void SetFirstV(double v) const;
  void SetSecndV() const;

  const MbCubicSpline4D* GetSpine() const { return spine; }
  const MbCurve3D* GetCurve1() const { return curve1; }
  const MbCurve3D* GetCurve2() const { return curve2; }

private:
  // (u, v) corrected, then d := the derivative of order (k in u, j in v).
  void Derive(double& u, double& v, int k, int j, MbVector3D& d) const;
  // The u terms of order k (0 to 3) at the corrected u: X0, X1 = H, X2 and W's weight term.
  void UTerms(double u, int k, MbVector3D (&x)[3], double& wk) const;
  // Sums of the basis terms of v order j with the u terms of order k: N_(k, j) and W_(k, j).
  void Sums(double u, int k, int j, MbVector3D& n, double& wsum) const;
  // The derivative of N / W of order (k in u, j in v), from all lower orders.
  MbVector3D Derivative(double u, double v, int k, int j) const;

  MbCubicSpline4D* spine;
  GeometricItem* support1;
  GeometricItem* support2;
  MbCurve2D* trace1;
  MbCurve2D* trace2;
  MbCurve3D* curve1;
  MbCurve3D* curve2;
  mutable double uPoint, uFirst, uSecond;
  mutable MbCartPoint3D point1, point2;
  mutable MbVector3D firstDer1, firstDer2, secondDer1, secondDer2;
  mutable MbCartPoint3D middle;
  mutable double weight;
  mutable MbVector3D h1, h2;
  mutable double w1, w2;
  // The basis at the last v: values, first and second derivatives (the B1 terms without w).
  mutable double b[3], bd[3], bdd[3];
};
