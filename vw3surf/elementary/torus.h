// The torus: a tube of minor radius r swept around the axis Z at the major radius R.
#pragma once

#include "vw3surf/elementary/elementary_surface.h"

// P(u, v) = O + (R + r cos v)(cos u X + sin u Y) + r sin v Z: u turns around the axis, v around
// the tube. The axes need not be unit or orthogonal (the shape letter classifies them). R is
// negative only when |R| < r: the inner (lemon) part of a self-intersecting torus. r is never
// negative after construction or Offset. Period 2 pi in both directions; a direction is closed
// when its span + Math3D::paramEpsilon exceeds 2 pi. When the tube reaches the axis
// (R <= (1 + Math3D::lengthEpsilon) r) CalculateAngle keeps v within [-c, c], c the angle where
// R + r cos v = 0 (the outer part for R >= 0, the inner one for R < 0). Type code 50.
//
// cos and sin of the last u and of the last v are cached; the caches, the letter and, through
// CheckType, the radii and axes are rewritten by const operations (no point moves).
class MbTorusSurface : public MbElementarySurface {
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
  using MbSurface::GetUParamToUnit;
  using MbSurface::GetVParamToUnit;
  using MbSurface::Normal;
  using MbSurface::NormalU;
  using MbSurface::NormalV;
  using MbSurface::Nurbs;
  using MbSurface::PointOn;

  // Every constructor but the copy: letter '?', caches at angle 0, box empty. The radius rules:
  // r = |minor|; R = major, made |major| when major < 0 and |major| >= r.
  // The placement copied; u in [0, 2 pi], v in [-pi, pi], both closed; then CalculateAngle.
  MbTorusSurface(const MbPlacement3D& place, double major, double minor);
  // The placement copied; u in [0, 2 pi] (closed); v in [vmin, vmax] as given, neither ordered
  // nor clipped (no CalculateAngle), closed by the span rule.
  MbTorusSurface(double major, double minor, const MbPlacement3D& place, double vmin, double vmax);
  // Origin p0, X from p0 towards p1, Z the part of p2 - p0 across X, right-handed; R = |p1 - p0|,
  // r = |p2 - p1|: p1 is the tube centre at u = 0, p2 a point of the meridian there. Full
  // limits, then CalculateAngle.
  MbTorusSurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // Origin p0, Z along p1 - p0, X towards the part of p2 - p0 across Z, right-handed; R the
  // distance of p2 from the axis (p2 a point of the tube centre circle), r = |minor|. Full limits,
  // then CalculateAngle.
  MbTorusSurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2, double minor);
  // Everything copied: letter, caches and box.
  MbTorusSurface(const MbTorusSurface& other);
  // Empty torus for the reader: default placement, R = r = 0, full limits.
  explicit MbTorusSurface(TapeInit tag);
  ~MbTorusSurface() override;

  // Placement, limits, box, radii, closed flags and letter of other; not the caches.
  void Init(const MbTorusSurface& other);

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbTorusSurface* Duplicate() const override;
  // Type 50, |R' - R| <= 1e-10 |R| and |r' - r| <= 1e-10 |r| (so a zero or negative major radius
  // is the same as its copy), equal origins and the components of Z, Y and X each within
  // Math3D::epsilon. The limits are not compared.
  bool IsSame(const GeometricItem& other) const override;
  // Init(other) and true for a torus; false, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // Letter '?', then the base's (box emptied).
  void Transform(const MbMatrix3D& matrix) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // NearPointProjection(p, u, v, false), then |p - PointOn(u, v)|.
  double DistanceToPoint(const MbCartPoint3D& p) const override;

  // ---- MbSurface ----------------------------------------------------------------------------
  // Letter '?', box emptied, the placement scaled; a length of Z other than 1 (above
  // Math3D::determinantMin) folded into both radii, the three axes divided by it. false, ru and
  // rv untouched.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;
  double GetUMin() const override;
  double GetVMin() const override;
  double GetUMax() const override;
  double GetVMax() const override;
  bool IsUClosed() const override;
  bool IsVClosed() const override;
  // 2 pi, whether closed or not.
  double GetUPeriod() const override;
  double GetVPeriod() const override;

  // The correcting forms run CheckParam, the extending forms evaluate the formula at any angle.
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
  // 'N': cos v E + sin v Z, negated on a left-handed placement, whatever the sign of R + r cos v.
  // Otherwise the base's unit Pu x Pv.
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // 'N': cos v E' and -sin v E + cos v Z with the sign of Normal. Otherwise Weingarten's
  // derivatives of the unit Pu x Pv; zero when |L| or |M| (|M| or |N|) reaches 1000 E (1000 G),
  // or the first form is singular.
  void NormalU(double& u, double& v, MbVector3D& d) const override;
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
  void _Normal(double u, double v, MbVector3D& n) const override;
  void _NormalU(double u, double v, MbVector3D& d) const override;
  void _NormalV(double u, double v, MbVector3D& d) const override;

  // 128 (u) and 64 (v) when closed, else max(4, trunc((span - Math3D::paramRegion) n / 2 pi) + 1);
  // 4 for a span that is no number.
  int GetUCount() const override;
  int GetVCount() const override;
  // sqrt(8 sag / rho) within [Math3D::higRenderAng, Math3D::lowRenderAng] (both shrunk by the axis
  // ratio off the round letters); rho = R + r for u, r for v (times the section's extent off the
  // round letters). lowRenderAng for rho not above Math3D::determinantMin or a sag that gives no
  // number.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  // angle, shrunk by the axis ratio off the round letters.
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // Smooth in both directions: no breaks; closed flag and period as the direction has them.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // 1 / |R + r cos v|, 1 / Math3D::lengthEpsilon where that is not above lengthEpsilon.
  double CurvatureU(double u, double v) const override;
  // 1 / r, 1 / Math3D::lengthEpsilon for |r| not above it.
  double CurvatureV(double u, double v) const override;
  // 0.
  double GetRadius() const override;
  // r for an open piece of tube; 0 for a v-closed torus, or one that covers its whole clipped
  // band.
  double GetFilletRadius() const override;
  // The placement is right-handed.
  bool Salient() const override;
  // Only where the tube reaches the axis: vmin within Math3D::paramRegion of -c, vmax of c; v
  // within it of -c or c.
  bool GetPoleVMin() const override;
  bool GetPoleVMax() const override;
  bool IsPole(double u, double v) const override;
  // The curve image (vw3surf/project/curve_image.h): parallels and meridian circles in closed form;
  // other curves point by point; an oblique placement takes the default route.
  bool GetPrj(MbProjCrv& record) const override;

  // ---- projections and tangency (torus_projection.cpp) --------------------------------------
  // Appends the feet on the point's own meridian (nearer, farther), then, when R >
  // Math3D::lengthEpsilon r, on the opposite meridian; each only when ext or inside the limits.
  // A point on the tube centre circle gives the single candidate v = 0 on its own meridian. The
  // local frame is taken as a right circular torus.
  void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const override;
  // (u, v) := the nearest foot on the point's own meridian (the incoming values unused); true when
  // ext or it lies in the rectangle. Else the nearest point of the patch: the feet of
  // PointProjection inside it against the nearest points of the border (BorderPointProjection on
  // the sides of an open direction, the corners); true when a foot wins, false on the border. A
  // point that is no number: false, u and v untouched.
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const override;
  // Newton touching pair of the tube centre circle's offset and other, n = 0 varying u2, any
  // other n v2: 1 found, 0 not converged, -1 failed (a non-finite iterate included).
  int SurfaceTangentNewton(const MbSurface& other, int n, double eps, int iterations, double& u1, double& v1,
                           double& u2, double& v2, bool ext1, bool ext2) const override;
  // The same for a curve (no fallback projections).
  int CurveTangentNewton(const MbCurve3D& curve, double eps, int iterations, double& u, double& v, double& t,
                         bool ext1, bool ext2) const override;

  // ---- conversions ----------------------------------------------------------------------------
  // The exact tensor product of the meridian at u = 0 over [va, vb] and the parallels through its
  // control points over [ua, ub]. New (use count 0); null when an open interval is shorter than
  // Math3D::paramRegion (a closed one is lengthened by whole turns) or a circle cannot be converted.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // A copy with minor radius r + d (r - d when left-handed; d in units of |X|), clipped by
  // CalculateAngle, box emptied; null when that radius is below Math3D::lengthEpsilon.
  MbSurface* Offset(double distance, bool same) override;
  // New parallel at v: the circle of radius R + r cos v about O + r sin v Z, trimmed to range
  // (x, y) or [umin, umax] with sense 1.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New meridian at u: the circle of radius r about O + R E(u) from E(u) towards Z, trimmed to
  // range (x, y) or [vmin, vmax] with sense 1.
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // v lines and u lines evenly spaced by the steps at (0, 0), through AddTesselation: for kind < 1
  // the chord steps of StepV and StepU without their smallest angle (down to
  // detail::kLeastTesselationStep), both widened until the lattice fits detail::kMaxSurfacePoints;
  // else the deviation steps, widened the same way only when their lattice would not fit.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // Same torus (IsSame), or one with the same origin, a colinear axis Z, round equators and the
  // same radii in length.
  bool IsSimilarToSurface(const MbSurface& other) const override;
  // When similar: m maps (u, v) onto other's, u' = a u + u0, v' = b v + v0. Identity when IsSame;
  // false, m untouched, otherwise.
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;

  // Limits ordered, u-closed recomputed, CalculateAngle, box emptied.
  void SetLimit(double ua, double va, double ub, double vb) override;
  // Widens the limits to hold (u, v); when one moved, u-closed recomputed, CalculateAngle, box
  // emptied.
  void IncludePoint(double u, double v) override;
  // 2 pi / (R + r) when R + r > Math3D::metricRegion, else 1; 2 pi / r when r > metricRegion,
  // else 1.
  double GetUParamToUnit() const override;
  double GetVParamToUnit() const override;

  // ---- own operations -----------------------------------------------------------------------
  double GetMajorRadius() const { return majorRadius; }
  double GetMinorRadius() const { return minorRadius; }
  // Each direction: wrapped by whole turns into [min, min + 2 pi) when closed and outside
  // [min, max], clamped when open.
  void CheckParam(double& u, double& v) const;
  // Refresh a cache unless the angle lies within 2^-52 of the cached one (NaN always refreshes).
  void CalCosSinU(double u) const;
  void CalCosSinV(double v) const;
  // The shape letter (see MbElementarySurface), settled on the first call after a reset: a length
  // of Z other than 1 folded into both radii (all axes divided by it), X and Y within
  // Math3D::constDoubleRegion of unit length made unit; no point moves. A fold whose radii
  // would leave the doubles (or an axis flush to zero) is not made: the letter is then 'A'.
  char CheckType() const;
  // Where the tube reaches the axis, the v limits narrowed into [-c, c] (both set to -c, c when
  // they no longer overlap it); v-closed recomputed always.
  void CalculateAngle();
  // The tube centre at u: O + R cos u X + R sin u Y.
  void GetMinorCentre(double u, MbCartPoint3D& c) const;
  // The angle of p around the axis in [0, 2 pi), 0 on the axis; not moved into the limits.
  double MinorCentreProjection(MbCartPoint3D& p) const;

  // The elementary part, R, r, umin, umax, vmin, vmax. Streams older than 0x0580001D (and a
  // writer of such a version) carry no limits: u in [0, 2 pi], v in [-pi, pi]. Then the closed
  // flags, CalculateAngle, letter '?', caches reset. Radii, placement or limits that are not finite
  // (or limits not ordered) set tapeBadObject and leave the empty torus.
  static void Read(reader& in, MbTorusSurface* obj);
  static void Write(writer& out, const MbTorusSurface* obj);

private:
  MbTorusSurface& operator=(const MbTorusSurface&) = default;
  // CalCosSinU and CalCosSinV together.
  void CalCosSin(double u, double v) const;
  // The half angle c of the kept band where the tube reaches the axis; false otherwise.
  bool PoleAngle(double& c) const;
  // Brings u and v to the limits: whole spans for a closed direction, else periods towards the
  // limits, then a snap onto a limit within the surface's region.
  void CorrectAngles(double& u, double& v) const;
  // The Weingarten derivative of the unit normal off the letter 'N'; byU selects d/du.
  void GeneralNormalDerivative(double u, double v, bool byU, MbVector3D& d) const;
  // Extents of the parallel (u) and the meridian (v) for the steps off the round letters.
  void ExtentsU(char type, double& a, double& b) const;
  void ExtentsV(char type, double& a, double& b) const;
  // StepU and StepV with least (before the shrink by the extents) as the smallest angle.
  double LeastStepU(double u, double v, double sag, double least) const;
  double LeastStepV(double u, double v, double sag, double least) const;
  // Same origin, colinear axes, round equators and equal radii in length.
  bool SimilarShape(const MbTorusSurface& other) const;

  mutable double majorRadius;
  mutable double minorRadius;
  bool uClosed;
  bool vClosed;
  mutable char shapeType;
  mutable double cacheU;
  mutable double cacheV;
  mutable double cosU;
  mutable double sinU;
  mutable double cosV;
  mutable double sinV;
};
