// The evolution surface: a form curve carried along a spine by the spine's moving frame.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/swept/swept_surface.h"

class MbSpine;

// P(u, v) = S(v) + (C(u) - O) . M(v): C the form curve (u, its range and closedness), S the
// spine curve (v, likewise), M(v) the spine's rotation from its start frame to the frame at v, O
// the origin: the spine curve's start point (originAtSpine) or the form curve's weight centre,
// less shift. Type code 58.
//
// The correcting forms compute the frame first (v corrected by the spine curve's rule), then the
// form curve (u corrected by its rule), then the spine curve, and give u and v back; the
// extending forms extend both curves and the frame. DeriveVVV (and _DeriveVVV) is the spine
// curve's third derivative alone, without any frame term. Every evaluation fills the spine's
// frame cache, so that points along u at one v compute the frame once.
//
// The spine is held by its own use count; every constructor and the copy constructor give the
// surface a spine of its own (a duplicate), but surfaces read from one stream may share one. A
// record without a spine, or with another class in its place, holds the reader's stand-in spine
// (SpineRead false) with tapeBadObject set. The form curve is held as MbSweptSurface says.
class MbEvolutionSurface : public MbSweptSurface {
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

  // curve itself (same) or a duplicate; a duplicate of spine; then Init.
  MbEvolutionSurface(const MbCurve3D& curve, const MbSpine& spine, bool originAtSpine,
                     const MbVector3D& shift, bool same);
  // A new spine MbSpine(spineCurve, false, sameSpine): turning frame, default direction; then Init.
  MbEvolutionSurface(const MbCurve3D& curve, const MbCurve3D& spineCurve, bool originAtSpine,
                     const MbVector3D& shift, bool same, bool sameSpine);
  // A new spine MbSpine(spineCurve, sameSpine, directionCurve, sameDirection, false); then Init.
  MbEvolutionSurface(const MbCurve3D& curve, const MbCurve3D& spineCurve, const MbCurve3D& directionCurve,
                     bool originAtSpine, const MbVector3D& shift, bool same, bool sameSpine,
                     bool sameDirection);
  // The circular pipe: a circle of |radius| about the spine's start tangent, its x axis toward the
  // direction curve's start point (a left-handed placement, y reversed, for a negative radius),
  // trimmed to [umin, umax]; the spine and direction curves trimmed to [vmin, vmax] where they can
  // be; origin the spine's start point, zero shift. u closed when umax - umin is 2 pi within
  // Math3D::paramRegion; v closed when the spine curve is closed and the range is its whole range.
  MbEvolutionSurface(double radius, double umin, double umax, double vmin, double vmax,
                     const MbCurve3D& spineCurve, const MbCurve3D& directionCurve, bool sameSpine,
                     bool sameDirection);
  // A duplicate of the other's form curve and spine; origin, shift, flag, limits and box copied.
  MbEvolutionSurface(const MbEvolutionSurface& other);
  // The reader's empty surface: the stand-in form curve and spine, zero shift.
  explicit MbEvolutionSurface(TapeInit tag);
  // Releases the spine, then the form curve.
  ~MbEvolutionSurface() override;

  // ---- own operations -----------------------------------------------------------------------
  // The limits and closedness from the form curve (u) and the spine curve (v); origin as the
  // class comment says.
  void Init();
  // The spine's motion at v (MbSpine::TransformMatrix): X maps to S(v) + (X - S(vmin)) . M(v).
  // origin does not enter. Const: the spine's frame cache is its own.
  void TransformMatrix(double v, MbMatrix3D& m) const;
  const MbSpine& GetSpine() const { return *spine; }
  MbSpine& SetSpine() { return *spine; }
  const MbCartPoint3D& GetOrigin() const { return origin; }
  const MbVector3D& GetShift() const { return shift; }
  bool IsOriginAtSpine() const { return originAtSpine; }
  // False while the reader's stand-in spine is held.
  bool SpineRead() const;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbEvolutionSurface* Duplicate() const override;
  // Origins equal, shifts within Math3D::epsilon per coordinate, flags equal, form curves and
  // spines IsSame.
  bool IsSame(const GeometricItem& other) const override;
  // Form curves and spines IsEqual.
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: the form curve and the spine take the other's by SetEqual; limits, flags,
  // shift, origin and box copied; true. Otherwise false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // The form curve, the spine, origin (as a point) and shift (as a vector); box emptied.
  void Transform(const MbMatrix3D& matrix) override;
  // The form curve, the spine and origin moved; a filled box moved along.
  void Move(const MbVector3D& shift) override;
  // The form curve, the spine, origin and shift rotated; box emptied.
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- evaluation ---------------------------------------------------------------------------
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
  // Both curves IsStraight and CheckPlaneByLimitPoints.
  bool IsPlanar() const override;
  // The form curve's and the spine curve's GetCount.
  int GetUCount() const override;
  int GetVCount() const override;
  // The form curve's Step (DeviationStep) at u; the spine curve's at v.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // The form curve's Curvature at u.
  double CurvatureU(double u, double v) const override;
  // Forwarded to the form curve, then to the spine curve (the spine Reset after); box emptied.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;
  // The form curve by its Scale(uFactor) and the spine by its Scale(vFactor); origin and shift
  // scaled per coordinate; box emptied. A side that was not rescaled keeps its limits and gets
  // factor 1 when the other was; true when either was; the factors untouched when neither.
  bool Scale(double sx, double sy, double sz, double& uFactor, double& vFactor) override;

  // ---- iso-curves, conversions --------------------------------------------------------------
  // New curve: the form curve trimmed to range (x, y) or [umin, umax] with sense 1 and carried by
  // TransformMatrix(v); it differs from the points of PointOn by (S(vmin) - O) . M(v). Null when
  // the form curve cannot be trimmed.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // The form curve's NURBS over [ua, ub] (extended, unclamped, given that range) in u, its
  // control points carried to the v values of iso-curves at every eighth interpolation parameter
  // (and the last) and interpolated by cubics in v; the form's weights and knots; open in both.
  // New (use count 0); null for the stand-ins, a range CheckExParamRgn refuses, a form curve
  // without NURBS form or lists that do not merge. The surface is held while it converts and
  // given back unreleased.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // A plane form curve perpendicular to the spine's start: the evolution surface of its 2D offset
  // (exactly one piece) with this spine, flag, shift and this origin, so that it lies at distance
  // d (toward the normal of the spine direction side); otherwise the generic offset.
  MbSurface* Offset(double distance, bool same) override;
  // A straight spine curve: CreateVconstPlacements(dir, angle, true); else a straight form curve:
  // CreateUconstPlacements; otherwise false. The tangent forms with angle 0 and flag false.
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // v walked by StepV (DeviationStepV for kind > 0) at u = ua, u by StepU at v = va, each ending
  // with two equal intervals; appended.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;

  // The swept record, the spine (object pointer, shared when held more than once), shift, the
  // flag. The reader runs Init (also over a stand-in, so that what it reads writes and reads back
  // the same); a non-finite shift is damage (tapeBadObject, zero shift).
  static void Read(reader& in, MbEvolutionSurface* obj);
  static void Write(writer& out, const MbEvolutionSurface* obj);

private:
  MbVector3D Eval(int kind, double& u, double& v, bool correct) const;

  MbSpine* spine;
  MbCartPoint3D origin;
  MbVector3D shift;
  bool originAtSpine;
};

// The first and second constructors; the third (a pipe turning with a direction curve). New
// surfaces of use count 0.
MbEvolutionSurface* CreateEvolutionSurface(const MbCurve3D& curve, const MbSpine& spine, bool originAtSpine,
                                           const MbVector3D& shift, bool same);
MbEvolutionSurface* CreateEvolutionSurface(const MbCurve3D& curve, const MbCurve3D& spineCurve,
                                           bool originAtSpine, const MbVector3D& shift, bool same,
                                           bool sameSpine);
MbEvolutionSurface* CreatePipeSurface(const MbCurve3D& curve, const MbCurve3D& spineCurve,
                                      const MbCurve3D& directionCurve, bool originAtSpine,
                                      const MbVector3D& shift, bool same, bool sameSpine, bool sameDirection);
