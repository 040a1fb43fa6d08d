// The exaction surface: a form curve carried along a spine, its end sections cut by planes.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/swept/detail/carried_form.h"
#include "vw3surf/swept/swept_surface.h"

class MbSpine;

// P(u, v) = S(v) + A(C(u) - O, v) . M(v): the evolution surface's formula (C, S, M, O as there)
// with the end corrections A of detail::EndCorrection: before the spine's rotation, each point is
// pushed along the spine's start tangent T0 so that the start edge lies in the plane through
// S(vmin) perpendicular to tangent0 and the end edge in the plane through S(vmax) perpendicular
// to the end normal given to the constructor; each push fades linearly to nothing at the other
// end. Type code 59.
//
// tangent1 is held in the spine's start frame (InitEnd brings the given end normal there). An end
// correction is on when its angle exceeds pi 1e-8 in absolute value and its normal is not exactly
// perpendicular to T0; the angles act only as these switches. DeriveVVV is the spine curve's third
// derivative alone. The spine and the form curve are held as in MbEvolutionSurface.
//
// Scale is the surface base's: through Transform, parameters not rescaled, false.
class MbExactionSurface : public MbSweptSurface {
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

  // curve itself (same) or a duplicate; a duplicate of spine; tangent1 in world coordinates at the
  // spine's end. Then Init, InitEnd, PrepareTangent.
  MbExactionSurface(const MbCurve3D& curve, const MbSpine& spine, bool originAtSpine, const MbVector3D& shift,
                    const MbVector3D& tangent0, const MbVector3D& tangent1, double angle0, double angle1,
                    bool same);
  // A duplicate of the other's form curve and spine; every field copied (tangent1 as held).
  MbExactionSurface(const MbExactionSurface& other);
  // The reader's empty surface: the stand-in form curve and spine, zero vectors, corrections off.
  explicit MbExactionSurface(TapeInit tag);
  // Releases the spine, then the form curve.
  ~MbExactionSurface() override;

  // ---- own operations -----------------------------------------------------------------------
  // The limits, closedness and origin as MbEvolutionSurface::Init.
  void Init();
  // tangent1 := tangent1 . M(tmax)^-1 (the identity for a singular matrix): into the start frame.
  void InitEnd();
  // The switches and the corrections from the angles and the cut normals.
  void PrepareTangent();
  // x := A(x, v), x given in the start frame.
  void AddTangent0(double& v, MbVector3D& x) const;
  // x := A'(x), the derivative in v of the corrections applied to x.
  void AddTangent1(MbVector3D& x) const;
  // The spine's motion at v, as MbEvolutionSurface::TransformMatrix. Const.
  void TransformMatrix(double v, MbMatrix3D& m) const;
  const MbSpine& GetSpine() const { return *spine; }
  const MbCartPoint3D& GetOrigin() const { return origin; }
  const MbVector3D& GetShift() const { return shift; }
  bool IsOriginAtSpine() const { return originAtSpine; }
  const MbVector3D& GetTangent0() const { return ends.tangent0; }
  const MbVector3D& GetTangent1() const { return ends.tangent1; }
  const MbVector3D& GetCorrection0() const { return ends.correction0; }
  const MbVector3D& GetCorrection1() const { return ends.correction1; }
  bool UseCorrection0() const { return ends.use0; }
  bool UseCorrection1() const { return ends.use1; }
  double GetAngle0() const { return angle0; }
  double GetAngle1() const { return angle1; }
  bool SpineRead() const;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbExactionSurface* Duplicate() const override;
  // Origins equal; shift, tangent0, tangent1 within Math3D::epsilon per coordinate; flags equal;
  // angles exactly equal; form curves and spines IsSame.
  bool IsSame(const GeometricItem& other) const override;
  bool IsEqual(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override;
  // The form curve and the spine transformed; shift as a vector; both cut normals as plane normals
  // (the end one in world space), made unit; then InitEnd, origin as Init, PrepareTangent: the cut
  // edges stay in the transformed planes under any affine map. Box emptied.
  void Transform(const MbMatrix3D& matrix) override;
  // The form curve, the spine and origin moved; a filled box moved along.
  void Move(const MbVector3D& shift) override;
  // The form curve, the spine, origin and every vector rotated; box emptied.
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

  // ---- the surface's answers (as MbEvolutionSurface) ----------------------------------------
  bool IsPlanar() const override;
  int GetUCount() const override;
  int GetVCount() const override;
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  double CurvatureU(double u, double v) const override;
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;

  // ---- conversions --------------------------------------------------------------------------
  // As MbEvolutionSurface::Nurbs, the v values from the iso-curves at ua + i (ub - ua) / 4,
  // i < 4, the grid points corrected.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // With both corrections off, as MbEvolutionSurface::Offset (an exaction surface with this
  // spine, flag, shift, origin, normals and angles); otherwise the generic offset.
  MbSurface* Offset(double distance, bool same) override;
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;

  // The swept record, the spine, shift, the flag, tangent0, tangent1 (as held), angle0, angle1.
  // The reader runs Init and PrepareTangent (also over a stand-in, so that what it reads writes
  // and reads back the same); a vector or an angle that is not finite is damage (tapeBadObject,
  // zero in its place).
  static void Read(reader& in, MbExactionSurface* obj);
  static void Write(writer& out, const MbExactionSurface* obj);

private:
  MbVector3D Eval(int kind, double& u, double& v, bool correct) const;

  MbSpine* spine;
  MbCartPoint3D origin;
  MbVector3D shift;
  double angle0;
  double angle1;
  detail::EndCorrection ends;
  bool originAtSpine;
};
