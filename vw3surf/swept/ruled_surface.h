// The ruled surface: straight rulings between two space curves.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/swept/swept_surface.h"

// P(u, v) = (1 - w) C1(u) + w C2(t2(u)), w = (v - vmin) / (vmax - vmin), t2(u) = (u - umin) tscale +
// tmin2: u is the form curve C1's parameter over its range, v runs over [0, 1] from C1 to the
// second curve C2, whose range is mapped linearly onto [umin, umax] (tscale = C2's span / C1's
// span, 0 for a form curve of zero span: then t2 = tmin2). Closed in u only when both curves are.
// Type code 61.
//
// Both curves are held by one use count each and changed in place by Transform, Move, Rotate and
// ChangeCarrier (with `same` true those are the caller's curves); the copy duplicates both. tmin2
// and tscale are fixed at construction and reading. A surface made for the stream holds stand-ins
// (degenerate segments at the origin) until its record gives it the curves, and keeps a stand-in
// for a record that has no curve there (tapeBadObject).
//
// The correcting forms let C1 correct u by its own rule (so a periodic C1 wraps it even where the
// surface is open) and clamp v; CheckParam clamps u of an open surface. The extending forms
// continue linearly in v beyond both curves. The derivatives twice in v are zero, so the normal is
// taken as constant along a ruling; at a point end (a plane curve holding an MbPointCurve) the
// normal is the other curve's tangent crossed with the ruling.
class MbRuledSurface : public MbSweptSurface {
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

  // curve1 and curve2 themselves (same) or duplicates, held; limits, flags, tmin2, tscale as above.
  MbRuledSurface(MbCurve3D& curve1, MbCurve3D& curve2, bool same);
  // Duplicates of both curves (never shared); limits, flags, tmin2, tscale and box copied.
  MbRuledSurface(const MbRuledSurface& other);
  // The reader's empty surface: stand-ins for both curves.
  explicit MbRuledSurface(TapeInit tag);
  // Releases the second curve, then the form curve.
  ~MbRuledSurface() override;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbRuledSurface* Duplicate() const override;
  // A ruled surface whose two pairs of curves are IsSame (IsEqual).
  bool IsSame(const GeometricItem& other) const override;
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: each curve takes the other's by its SetEqual (or holds a duplicate of it when that
  // fails); limits, flags, tmin2, tscale and box copied; true. Otherwise false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // Both curves changed; the box emptied (Transform, Rotate) or moved along (Move).
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- evaluation ---------------------------------------------------------------------------
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  // CheckParam, then zero.
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  void NormalV(double& u, double& v, MbVector3D& d) const override;
  // CheckParam; within 1e-8 of a point end the unit of the other curve's tangent crossed with the
  // ruling C2 - C1 (zero stays zero); elsewhere the surface base's normal.
  void Normal(double& u, double& v, MbVector3D& n) const override;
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
  void _Normal(double u, double v, MbVector3D& n) const override;

  // ---- the surface's answers ----------------------------------------------------------------
  // Both curves IsStraight and the corner normals colinear.
  bool IsPlanar() const override;
  // The axis of C1's plane curve (MbPlaneCurve::GetPlaneCurveAxis), else of C2's; false.
  bool GetCylinderAxis(MbAxis3D& axis) const override;
  // The larger GetCount of the two curves; 8.
  int GetUCount() const override;
  int GetVCount() const override;
  // The smaller of C1's step at u and C2's step at t2(u) over tscale; a zero tscale leaves C2 out.
  double StepU(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  // vmax - vmin (a ruling spans the surface) and half of it.
  double StepV(double u, double v, double sag) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // (1 - w) C1's curvature + w C2's, parameters as given; 0.
  double CurvatureU(double u, double v) const override;
  double CurvatureV(double u, double v) const override;
  // Forwarded to C1, then to C2; box emptied.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;
  // C1 (C2) a plane curve holding an MbPointCurve; IsPole within Math3D::paramRegion of that end.
  bool GetPoleVMin() const override;
  bool GetPoleVMax() const override;
  bool IsPole(double u, double v) const override;

  // ---- iso-curves, conversions --------------------------------------------------------------
  // New curve, range (x, y) or [umin, umax]: an open surface asked beyond its limits, and any v
  // inside, the surface base's iso-curve; at vmin C1 trimmed (the 3D curve of its kind for a plane
  // curve); at vmax C2 carried onto [umin, umax] and trimmed.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New MbLineSegment3D from _PointOn(u, va) to _PointOn(u, vb), (va, vb) the range or (vmin,
  // vmax).
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // Orders 4 and 2, weights 1: both boundary rows interpolated at one parameter list merged from
  // the interpolation lists of C1 over [ua, ub] and of C2 over [t2(ua), t2(ub)], with the end
  // derivatives, so that both rows get the same knots; (va, va, vb, vb) in v. The curves' breaks
  // (knots, joints) inside the range, C2's mapped back through t2, are nodes too (at most a
  // thousand of each curve, evenly picked; one within a thousandth of its interval of a node takes
  // its place). The flag is not used.
  // New (use count 0); null while a record left a stand-in, for a range CheckExParamRgn refuses,
  // or when the lists cannot be merged.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // CreateVconstPlacements(dir, angle, true); CreateVconstPlacements(dir, 0, false).
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // AddTesselation(sag, 0, kind, ...): v from its bounds, u walked at v = va.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // C1's box, united with C2's when that is not empty.
  void CalculateGabarit(MbCube& box) override;

  // ---- own operations -----------------------------------------------------------------------
  // u wrapped by whole periods when closed, else clamped (detail::CorrectSweptParam); v clamped.
  void CheckParam(double& u, double& v) const;
  const MbCurve3D& GetCurve2() const { return *curve2; }
  double GetTMin2() const { return tmin2; }
  double GetTScale() const { return tscale; }
  // False while the surface holds the stand-in of a record that gave no second curve.
  bool SecondCurveRead() const { return !standIn2; }

  // The swept record, then C2 as an object pointer (stored once when shared). The reader sets
  // the limits, flags, tmin2 and tscale from what it holds, stand-ins included (a stand-in never
  // closes the surface); a pointer that gives no curve keeps the stand-in and sets tapeBadObject.
  static void Read(reader& in, MbRuledSurface* obj);
  static void Write(writer& out, const MbRuledSurface* obj);

private:
  // t2(u).
  double Second(double u) const { return (u - umin) * tscale + tmin2; }
  // w(v) = (v - vmin) / (vmax - vmin) and 1 / (vmax - vmin), both 0 over a zero span.
  double Share(double v) const;
  double Speed() const;
  // Limits, flags, tmin2 and tscale from the two held curves.
  void TakeLimits();
  // The pole normal at a point end, or false elsewhere; correcting or extending evaluation.
  bool PoleNormal(double u, double v, bool correcting, MbVector3D& n) const;

  MbCurve3D* curve2;
  double tmin2;
  double tscale;
  bool standIn2;
};
