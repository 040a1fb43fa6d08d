// The sector surface: straight segments from a space curve to one point, the apex.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/swept/swept_surface.h"

// P(u, v) = s(v) C(u) + t(v) A, s = (vmax - v) / (vmax - vmin), t = 1 - s: u is the form curve's
// parameter over its range (closed as the curve is), v runs over [0, 1] from the curve to the apex
// A; the iso-curve at v is the form curve scaled about the apex by s. Type code 62.
//
// The apex is not a pole: the normal C'(u) x (A - C(u)) is the same along a whole segment, the
// tangent along u is the curve's, and the u derivative keeps the factor of v = vmax - 0.0001 from
// there to the apex, so that it does not vanish. The extending forms continue linearly below vmin
// and stop at the apex above vmax.
//
// The form curve is held as MbSweptSurface says; the apex belongs to the surface.
class MbSectorSurface : public MbSweptSurface {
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
  using MbSurface::Normal;
  using MbSurface::NormalU;
  using MbSurface::NormalV;
  using MbSurface::Nurbs;
  using MbSurface::PointOn;
  using MbSurface::TangentU;
  using MbSurface::TangentV;

  // curve itself (same) or a duplicate; apex copied; u limits from the curve, v over [0, 1].
  MbSectorSurface(MbCurve3D& curve, const MbCartPoint3D& apex, bool same);
  // A duplicate of the other's curve; apex, limits, flags and box copied.
  MbSectorSurface(const MbSectorSurface& other);
  // The reader's empty surface: the stand-in curve, apex at the origin.
  explicit MbSectorSurface(TapeInit tag);
  ~MbSectorSurface() override;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbSectorSurface* Duplicate() const override;
  // A sector whose apex equals this one's (MbCartPoint3D::operator==) and whose form curve IsSame
  // this one's.
  bool IsSame(const GeometricItem& other) const override;
  // A sector whose form curve IsEqual this one's; the apexes are not compared.
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: the curve takes the other's by its SetEqual (or holds a duplicate of it when that
  // fails); apex, limits, flags and box copied; true. Otherwise false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // The curve and the apex changed; the box emptied (Transform, Rotate) or moved along (Move).
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- evaluation ---------------------------------------------------------------------------
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  // C'(u) (vmax - min(v, vmax - 0.0001)) / (vmax - vmin).
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  // C''(u) s(v), C'''(u) s(v): no floor.
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  // CheckParam, then zero.
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  void NormalV(double& u, double& v, MbVector3D& d) const override;
  // Unit C'(u); unit A - C(u); unit C'(u) x (A - C(u)) after CheckParam. A zero vector stays zero.
  void TangentU(double& u, double& v, MbVector3D& t) const override;
  void TangentV(double& u, double& v, MbVector3D& t) const override;
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // v above vmax taken as vmax.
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
  void _NormalV(double u, double v, MbVector3D& d) const override;
  void _TangentU(double u, double v, MbVector3D& t) const override;
  void _TangentV(double u, double v, MbVector3D& t) const override;
  void _Normal(double u, double v, MbVector3D& n) const override;

  // ---- the surface's answers ----------------------------------------------------------------
  // The form curve IsStraight and the corner normals colinear.
  bool IsPlanar() const override;
  // The form curve's GetCount; 8.
  int GetUCount() const override;
  int GetVCount() const override;
  // The form curve's Step (DeviationStep) at u; vmax - vmin and a quarter of it.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // The form curve's break information; v is smooth (no breaks, open).
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  double CurvatureV(double u, double v) const override;
  // Forwarded to the form curve; box emptied.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;

  // ---- iso-curves, conversions --------------------------------------------------------------
  // New curve, range (x, y) or [umin, umax]. A circle, ellipse or arc (also the 3D conic of a
  // plane curve's 2D one, MakeCurve3D) scaled exactly about the apex by s(v) (centre s O + t A,
  // radii times |s|, axes kept; v not corrected: beyond vmax the conic is mirrored through the
  // apex) and trimmed. Any other curve: null at the apex, the curve trimmed at vmin, the surface
  // base's iso-curve elsewhere.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New MbLineSegment3D from _PointOn(u, va) to _PointOn(u, vb), (va, vb) the range or (vmin,
  // vmax).
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // The exact form: the curve's NURBS over [ua, ub] (extended, clamped, given that range); row 0
  // its points blended with the apex by s(va), t(va), row 1 by s(vb), t(vb), the curve's weights in
  // both, its knots in u, (va, va, vb, vb) in v, orders (the curve's, 2). New (use count 0). Null
  // while the record gave no form curve, for a range CheckExParamRgn refuses, or when the curve has
  // no NURBS form there.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // CreateVconstPlacements(dir, angle, true); CreateVconstPlacements(dir, 0, false).
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // AddTesselation(sag, 0, kind, ...): v from its bounds, u walked at v = va.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // The form curve's box widened to the apex.
  void CalculateGabarit(MbCube& box) override;

  // ---- own operations -----------------------------------------------------------------------
  // u wrapped by whole periods when closed, else clamped (detail::CorrectSweptParam); v clamped.
  void CheckParam(double& u, double& v) const;
  const MbCartPoint3D& GetApex() const { return apex; }

  // The swept record, then the apex. The reader sets the limits from the form curve ([0, 1] without
  // one) and v to [0, 1]. An apex with a coordinate that is not finite is damage: tapeBadObject,
  // apex at the origin.
  static void Read(reader& in, MbSectorSurface* obj);
  static void Write(writer& out, const MbSectorSurface* obj);

private:
  // s(v) and (vmax - min(v, vmax - 0.0001)) / (vmax - vmin); 1 / (vmax - vmin). 0 over a zero span.
  double Shrink(double v) const;
  double FloorScale(double v) const;
  double Speed() const;
  void TakeLimits();

  MbCartPoint3D apex;
};
