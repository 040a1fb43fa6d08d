// The chamfer: the blend with a straight cross-section between its two contact curves.
#pragma once

#include "vw3surf/swept/smooth_surface.h"

class MbSurfaceCurve;

// P(u, v) = (1 - v) C1(u) + v C2(u), C1 and C2 the contact curves (their extending forms at u;
// the correcting forms run CheckParam first). Linear in v: Pvv = Puvv = Pvvv = 0. Type code 77.
//
// The two chamfer distances describe the blend (GetDistance, GetSmoothRadius) and never enter its
// geometry. Their sign follows the orientation: a mirroring Transform negates both, and so does a
// mirroring ChangeCarrierBorne for each side it moves. Scale changes only the distances: the
// contact curves follow their supports, and whoever scales the supports (a shell) scales the
// contact curves' 2D curves itself.
class MbChamferSurface : public MbSmoothSurface {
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

  // The base's constructor from two contact curves (held themselves), then the distances.
  MbChamferSurface(MbSurfaceCurve& first, MbSurfaceCurve& second, double distance1, double distance2);
  // The base's constructor from supports and 2D curves (held themselves; the second carried onto
  // the first's range when they differ), then the distances.
  MbChamferSurface(MbSurface& surface1, MbCurve2D& curve1, MbSurface& surface2, MbCurve2D& curve2,
                   double distance1, double distance2);
  // Contact curves duplicated (supports shared), the distances copied.
  MbChamferSurface(const MbChamferSurface& other);
  // The reader's empty chamfer: stand-in contact curves, distances 0.
  explicit MbChamferSurface(TapeInit tag);
  ~MbChamferSurface() override;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbChamferSurface* Duplicate() const override;
  // A chamfer whose contact curves are IsSame pairwise and whose distances differ by less than
  // Math3D::lengthEpsilon.
  bool IsSame(const GeometricItem& other) const override;
  // A chamfer whose contact curves are IsEqual pairwise (the distances not compared).
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: Init from it and its distances taken; true. Otherwise false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // Both contact curves transformed; each distance scaled by the length of the matrix's first row
  // (TransformLength) and negated by a mirror (IsInvert); the box emptied.
  void Transform(const MbMatrix3D& matrix) override;
  // Both contact curves moved; the box moved along.
  void Move(const MbVector3D& shift) override;
  // Both contact curves rotated; the box emptied.
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- the surface's answers ----------------------------------------------------------------
  // Both distances times sx; the box emptied; contact curves, ru and rv untouched; false.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;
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
  // CheckParam; Su = (1 - v) C1' + v C2' when C1'.C2' > 0, else their plain average; Sv = C2 - C1.
  // A collapsed ruling (|Su| paramRegion > |Sv|, as at a pole) takes Sv from DeriveV
  // Math3D::paramRegion inside the u range (towards the middle); a collapsed Su (|Sv| paramRegion >
  // |Su|) takes DeriveU 0.005 inside the v range. The unit of Su x Sv (zero stays zero).
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // CheckParam, then zero: the normal is taken as constant along a ruling.
  void NormalV(double& u, double& v, MbVector3D& d) const override;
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
  // Normal on copies of u and v.
  void _Normal(double u, double v, MbVector3D& n) const override;
  // Zero.
  void _NormalV(double u, double v, MbVector3D& d) const override;
  // (1 - v) C1's step at u + v C2's step at u; 1.0 and 0.5 whatever the arguments.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // No break information: false, info untouched.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // 0: the rulings are straight.
  double CurvatureV(double u, double v) const override;
  // Both supports are planar.
  bool IsPlanar() const override;
  // Forwarded to both contact curves; the box emptied.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;
  // Each contact curve standing on old moves onto replacement, its 2D curve mapped by matrix
  // (MbSurfaceCurve::ChangeCarrierBorne); false, nothing changed, when neither does. A mirroring
  // matrix (IsLeft) negates the distance of each side that moved. Then Refresh; true.
  bool ChangeCarrierBorne(MbSurface& old, MbSurface& replacement, MbMatrix& matrix) override;
  // Order 4 in u, 2 in v, weights 1: the rows at va and vb interpolated at one parameter list
  // merged from the interpolation lists of both contact curves over [ua, ub] and extended onto it;
  // u knots of the interpolating splines, v knots (va, va, vb, vb). The flag is not used. New (use
  // count 0); null while a stand-in is held, for a range CheckExParamRgn refuses, or when the
  // lists cannot be merged.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // New MbLineSegment3D from _PointOn(u, va) to _PointOn(u, vb), (va, vb) the range or (vmin,
  // vmax).
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // Against a plane (other's GetSurface() type code 46): GetMatrixToSurface's answer; otherwise
  // IsSame(other.GetSurface()).
  bool IsSimilarToSurface(const MbSurface& other) const override;
  // Not against a plane: IsSame(B), matrix := identity when true (else untouched). Against a
  // plane: false unless IsPlanar and the normals at (0, 0) are colinear; then the placement at
  // _PointOn(umin, vmin) with axes the steps to (umin + 1, vmin) and (umin, vmin + 1), taken
  // unnormalised, gives matrix and the answer of GetMatrixToPlace onto the plane's placement.
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;

  // ---- the blend's answers ------------------------------------------------------------------
  // Half the length of (first distance, second distance).
  double GetSmoothRadius() const override;
  double GetDistance(bool first) const override;

  // The smooth record, then the first and the second distance. A distance that is not finite
  // reads as 0 and sets tapeBadObject.
  static void Read(reader& in, MbChamferSurface* obj);
  static void Write(writer& out, const MbChamferSurface* obj);

private:
  // The contact curves' points and derivatives at u (extending forms) up to order k.
  void Contact(double u, int k, MbVector3D (&c1)[4], MbVector3D (&c2)[4]) const;

  double distance1;
  double distance2;
};

// A new chamfer (use count 0, the caller's) on the contact curves CreateSmoothContactCurves makes
// from the two point lists, with the two distances; null when they cannot be made. Not offered to
// hosts.
MbChamferSurface* CreateChamferSurface(const MbSurface& surface1, SArray<MbCartPoint>& points1,
                                       const MbSurface& surface2, SArray<MbCartPoint>& points2,
                                       double distance1, double distance2);
