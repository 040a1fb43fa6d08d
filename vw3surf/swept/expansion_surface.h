// The expansion surface: a form curve translated, without turning, along a guide curve.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/swept/swept_surface.h"

// P(u, v) = C(u) + G(v) - O + V: u is the form curve C's parameter over its range, v the guide G's
// over its range (each closed as its curve is); O, the origin, is G's start point (originAtGuide)
// or C's weight centre, V a constant shift. Every iso-curve is a translated copy of one of the
// curves and the mixed derivatives vanish. Type code 60.
//
// Both curves are held by one use count each and changed in place by Transform, Move, Rotate and
// ChangeCarrier (with sameForm, sameGuide true those are the caller's curves); the copy duplicates
// both. O follows the transformations and is recomputed only by Init (the constructors and the
// reader call it). A surface made for the stream holds stand-ins (degenerate segments at the
// origin) until its record gives it the curves, and keeps a stand-in for a record without a curve
// there (tapeBadObject).
class MbExpansionSurface : public MbSweptSurface {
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
  using MbSurface::Nurbs;
  using MbSurface::PointOn;

  // form and guide themselves (sameForm, sameGuide) or duplicates, held; vector and flag copied;
  // Init.
  MbExpansionSurface(const MbCurve3D& form, const MbCurve3D& guide, bool originAtGuide,
                     const MbVector3D& vector, bool sameForm, bool sameGuide);
  // originAtGuide, then V = O - point: P(u, v) = C(u) + G(v) - point.
  MbExpansionSurface(const MbCartPoint3D& point, const MbCurve3D& form, const MbCurve3D& guide, bool sameForm,
                     bool sameGuide);
  // Duplicates of both curves (never shared); origin, vector, flag, limits and box copied.
  MbExpansionSurface(const MbExpansionSurface& other);
  // The reader's empty surface: stand-ins for both curves, zero vector.
  explicit MbExpansionSurface(TapeInit tag);
  // Releases the guide, then the form curve.
  ~MbExpansionSurface() override;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbExpansionSurface* Duplicate() const override;
  // Equal origins (MbCartPoint3D::operator==), vectors within Math3D::epsilon coordinate by
  // coordinate, equal flags, and both pairs of curves IsSame.
  bool IsSame(const GeometricItem& other) const override;
  // Both pairs of curves IsEqual.
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: each curve takes the other's by its SetEqual (or holds a duplicate of it when that
  // fails); limits, flags, vector, origin, flag and box copied; true. Otherwise false, nothing
  // changed.
  bool SetEqual(const GeometricItem& other) override;
  // Both curves and the origin changed (Transform, Rotate: the vector too); the box emptied
  // (Transform, Rotate) or moved along (Move).
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- evaluation ---------------------------------------------------------------------------
  // Each curve corrects its own parameter (C u, G v).
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  // The form curve's derivatives at u; v untouched.
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  // The guide's derivatives at v; u untouched.
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  // Zero; nothing corrected.
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void _PointOn(double u, double v, MbCartPoint3D& p) const override;
  void _DeriveU(double u, double v, MbVector3D& d) const override;
  void _DeriveV(double u, double v, MbVector3D& d) const override;
  void _DeriveUU(double u, double v, MbVector3D& d) const override;
  void _DeriveVV(double u, double v, MbVector3D& d) const override;
  void _DeriveUV(double u, double v, MbVector3D& d) const override;
  void _DeriveUUU(double u, double v, MbVector3D& d) const override;
  void _DeriveUUV(double u, double v, MbVector3D& d) const override;
  void _DeriveUVV(double u, double v, MbVector3D& d) const override;
  void _DeriveVVV(double u, double v, MbVector3D& d) const override;

  // ---- the surface's answers ----------------------------------------------------------------
  // Both curves IsStraight and the corner normals colinear.
  bool IsPlanar() const override;
  // The form curve's GetCount; the guide's.
  int GetUCount() const override;
  int GetVCount() const override;
  // The form curve's steps at u; the guide's at v.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // The form curve's curvature at u; the guide's at v.
  double CurvatureU(double u, double v) const override;
  double CurvatureV(double u, double v) const override;
  // Forwarded to the form curve, then to the guide; box emptied.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;

  // ---- iso-curves, conversions --------------------------------------------------------------
  // New curve: the form curve trimmed to range (x, y) or [umin, umax] and moved by G(v) - O + V
  // (v not corrected); null when it cannot be trimmed.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New curve: the guide trimmed to range (x, y) or [vmin, vmax] and moved by C(u) - O + V.
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // The exact product of the two curves' NURBS forms: point [j][i] = B_j + A_i - O + V, weight
  // a_i b_j, each curve's order, knots and closedness (a closed curve gives a closed direction,
  // not clamped). A direction asked beyond the limits of an open curve takes the interpolated
  // iso-line of the surface there instead, with the constant part of the surface along it taken
  // off its points, so that the net reproduces P(u, v) over the whole box asked. New (use count
  // 0); null while a record left a stand-in, for a range CheckExParamRgn refuses, or when a curve
  // has no NURBS form there.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // A straight guide: CreateVconstPlacements; else a straight form curve: CreateUconstPlacements;
  // else nothing, false (the angle 0 and the flag false for the tangent placements).
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // Each direction stepped along one iso-line (v at ua, u at va) by the steps (kind < 1) or the
  // deviation steps from its lower bound (bounds exchanged when reversed); a step ending within a
  // quarter of itself of the upper bound ends there, the value before it moved to the mean of its
  // neighbours. A guarded walk: no step that is not finite or does not move goes on.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;

  // ---- own operations -----------------------------------------------------------------------
  // Limits and flags from the two curves; origin from the guide's start or the form curve's
  // weight centre. The vector is kept.
  void Init();
  // shift = G(v) - O + V, v corrected by the guide.
  void TransformVector(double& v, MbVector3D& shift) const;
  const MbCurve3D& GetGuide() const { return *guide; }
  const MbCartPoint3D& GetOrigin() const { return origin; }
  const MbVector3D& GetVector() const { return vector; }
  bool IsOriginAtGuide() const { return originAtGuide; }
  // False while the surface holds the stand-in of a record that gave no guide.
  bool GuideRead() const { return !standInGuide; }

  // The swept record, then the guide as an object pointer (stored once when shared), the vector
  // and one byte for the flag. The reader runs Init (a stand-in held for a curve leaves the
  // surface open in both directions); a pointer that gives no curve keeps the stand-in and sets
  // tapeBadObject, and a vector with a coordinate that is not finite is damage (tapeBadObject,
  // zero vector).
  static void Read(reader& in, MbExpansionSurface* obj);
  static void Write(writer& out, const MbExpansionSurface* obj);

private:
  // -O + V.
  MbVector3D Shift() const { return vector - MbVector3D(origin); }

  MbCurve3D* guide;
  MbCartPoint3D origin;
  MbVector3D vector;
  bool originAtGuide;
  bool standInGuide;
};

// A new expansion surface (the first constructor), the caller's.
MbExpansionSurface* CreateExpansionSurface(const MbCurve3D& form, const MbCurve3D& guide, bool originAtGuide,
                                           const MbVector3D& vector, bool sameForm, bool sameGuide);
