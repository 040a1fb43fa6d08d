// The cone: a section circle (or ellipse) whose radius grows linearly along the axis Z.
#pragma once

#include "vw3surf/elementary/elementary_surface.h"

class MbCircle3D;
class MbLine3D;
class MbLineSegment3D;

// P(u, v) = O + rho(v) (cos u X + sin u Y) + h v Z with rho(v) = r + t v, t = h tan(angle) (cached
// as heightTan). The apex lies at v = -r / t; beyond it rho is negative and the point lies on the
// other nappe. The axes need not be unit or orthogonal (the shape letter classifies them as the
// cylinder's). Closed in u when umax - umin + Math3D::paramEpsilon > 2 pi (period 2 pi always),
// open in v. The normal and the u tangent are oriented by the middle of the v range, so they keep
// one orientation along a generatrix across the apex. Type code 47.
//
// cos u and sin u of the last u are cached; the cache, the letter and, through CheckType, the
// radius, height, heightTan, angle and axes are rewritten by const operations (no point moves).
class MbConeSurface : public MbElementarySurface {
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
  using MbSurface::TangentU;

  // Every constructor but the copy: u in [0, 2 pi], v in [0, 1] unless said, closed in u, letter
  // '?', cache at u = 0, heightTan = tan(angle) h, box empty.
  // The placement copied; radius |r|; angle and h as given.
  MbConeSurface(const MbPlacement3D& placement, double r, double angle, double h);
  // r, angle and h with their signs; v from va to vb as given (not ordered).
  MbConeSurface(double r, double angle, double h, const MbPlacement3D& placement, double va, double vb);
  // Init(segment, point): apex at the segment's start.
  MbConeSurface(const MbLineSegment3D& segment, const MbCartPoint3D& point);
  // Apex p0 (radius 0), axis to p1 (v = 1, h = |p1 - p0|), the generatrix u = 0 towards p2:
  // placement MbPlacement3D(p0, p1 - p0, p2 - p0, false), angle |acos(Z . unit(p2 - p0))|.
  MbConeSurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // Everything copied: letter, cache and box.
  MbConeSurface(const MbConeSurface& other);
  // Empty cone for the reader.
  explicit MbConeSurface(TapeInit tag);
  ~MbConeSurface() override;

  // ---- re-initialisation: limits and the closed flag kept; heightTan recomputed --------------
  // Placement, limits, box, radius, height, angle, heightTan, closed flag and letter of other.
  void Init(const MbConeSurface& other);
  // Letter '?'; placement copied; radius |r|, height h, the angle; box emptied (note h before
  // angle).
  void Init(const MbPlacement3D& placement, double r, double h, double angle);
  // Letter '?'; axis Z along the line from its origin, X towards the global z (x for a line along
  // z) made orthogonal; radius |r|, height h, the angle; box emptied.
  void Init(const MbLine3D& axis, double r, double h, double angle);
  // Letter '?'; the circle becomes the section v = 0 (its placement, its radius as stored); box
  // emptied.
  void Init(const MbCircle3D& circle, double h, double angle);
  // Letter '?'; apex at the segment's start A (radius 0), axis to its end B (v = 1), the
  // generatrix u = 0 towards point, angle |acos| of the angle at A (above pi/2 for a point behind
  // the apex); box emptied.
  void Init(const MbLineSegment3D& segment, const MbCartPoint3D& point);
  // Letter '?'; the cone swept by the segment turning about the line: the section v = 0 through
  // its start A about A's foot, v = 1 through its end B (on the other nappe when the segment
  // crosses the line), the generatrix u = 0 through A (through B when A is on the line). False,
  // geometry unchanged, when segment and line are not coplanar.
  bool Init(const MbLine3D& axis, const MbLineSegment3D& segment);
  // Letter '?'; the cone swept by the segment turning about its projection onto the placement's XY
  // plane: the section radii are the distances of A and B from the plane, B on the other nappe
  // when the segment crosses the plane, X from the plane towards A (towards B when A lies in it).
  // False, geometry unchanged, for a segment in the plane.
  bool Init(const MbPlacement3D& placement, const MbLineSegment3D& segment);

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbConeSurface* Duplicate() const override;
  // Type 47, radii within max(|r|, 1) 1e-10, heights within max(|h|, 1) 1e-10, angles within
  // pi 1e-8, equal origins and the components of Z, Y and X each within Math3D::epsilon.
  // Handedness and limits are not compared.
  bool IsSame(const GeometricItem& other) const override;
  // Init(other) and true for a cone; false, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // Letter '?', then the base's (box emptied).
  void Transform(const MbMatrix3D& matrix) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // |p - PointOn(u, v)| at the foot of NearPointProjection(p, u, v, false).
  double DistanceToPoint(const MbCartPoint3D& p) const override;

  // ---- MbSurface ----------------------------------------------------------------------------
  // Letter '?'; the placement (and a filled box) scaled; Z's length folded into h, X's into r and
  // t (X and Y divided by it), the angle recomputed as atan(t / h) when either was; stops at an
  // axis collapsed to Math3D::determinantMin. false, ru and rv untouched.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;
  double GetUMin() const override;
  double GetVMin() const override;
  double GetUMax() const override;
  double GetVMax() const override;
  bool IsUClosed() const override;
  // false.
  bool IsVClosed() const override;
  // 2 pi whether closed or not; 0.
  double GetUPeriod() const override;
  double GetVPeriod() const override;

  // The correcting forms run CheckParam (and CalCosSin); the extending forms evaluate the formula
  // anywhere, beyond the apex too.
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
  // 'N': E'(u), negated when rho at the middle of the v range is negative (never zero, at the apex
  // too). Otherwise the unit DeriveU at the middle of the v range.
  void TangentU(double& u, double& v, MbVector3D& t) const override;
  // Taken as at the middle vm of the v range: 'N' (and |h| above Math3D::determinantMin) the unit
  // (h E - t Z), negated when rho(vm) > 0 on a left-handed placement or rho(vm) <= 0 on a
  // right-handed one (rho(vm) within the pole tolerance of 0 counts as 0); otherwise the unit
  // Pu x Pv at (u, vm), zero when that is zero.
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // 'N': (h / hypot(h, t)) E' with the sign of Normal. Otherwise Weingarten's derivative at (u, v)
  // oriented as Normal; zero when the second form reaches 1000 times the first.
  void NormalU(double& u, double& v, MbVector3D& d) const override;
  // Zero (the normal is constant along a generatrix).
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
  void _TangentU(double u, double v, MbVector3D& t) const override;
  void _Normal(double u, double v, MbVector3D& n) const override;
  void _NormalU(double u, double v, MbVector3D& d) const override;
  void _NormalV(double u, double v, MbVector3D& d) const override;

  // 64 when closed, else max(4, trunc((umax - umin - Math3D::paramRegion) 64 / 2 pi) + 1); 10.
  int GetUCount() const override;
  int GetVCount() const override;
  // The cylinder's step with the largest of |rho(v)|, |rho(vmin)|, |rho(vmax)| for the radius.
  double StepU(double u, double v, double sag) const override;
  // vmax - vmin: a generatrix is straight.
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  // Half the v span.
  double DeviationStepV(double u, double v, double angle) const override;
  // Smooth in both directions: no breaks; closed flag and period as the direction has them.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // 1 / |rho(v)|, 1 / Math3D::lengthEpsilon at the apex; 0.
  double CurvatureU(double u, double v) const override;
  double CurvatureV(double u, double v) const override;
  // r, the radius at v = 0.
  double GetRadius() const override;
  // Origin O, direction Z; true.
  bool GetCylinderAxis(MbAxis3D& axis) const override;
  // The placement is right-handed.
  bool Salient() const override;
  // |rho| at vmin, at vmax, at v below (|h| + |r|) Math3D::paramRegion: the apex.
  bool GetPoleVMin() const override;
  bool GetPoleVMax() const override;
  bool IsPole(double u, double v) const override;
  // The outline generators (vw3surf/outline/out_data.h), appended to data.curves, the cylinder's
  // way: ConeOutGenerators, each family repeated by 2 pi while u < umax. Always true; nothing for
  // a view along the axis or into the opening, an eye inside, a missing list, an empty v window,
  // or a window or matrix that is not finite.
  bool GetOut(MbOutData& data) const override;
  // The curve image (vw3surf/project/curve_image.h): generator segments (an apex end takes the
  // other end's u) and parallels in closed form; other curves point by point.
  bool GetPrj(MbProjCrv& record) const override;

  // ---- projections, conversions -------------------------------------------------------------
  // Closed form in the meridian half-plane of p: the foot of the perpendicular on the generatrix
  // line through the apex (on the other nappe for a point behind it); u = umin on the axis. Snapped
  // and corrected as the cylinder's; true when ext or inside, else moved inside and false.
  // A non-finite p: false, u and v untouched.
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const override;
  // Appends the near foot, then the foot on the generatrix of the opposite half-plane (umin + pi
  // on the axis), each only when ext or inside the rectangle.
  void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const override;
  // The exact rational form ruled between the section circles of signed radii rho(va) and rho(vb)
  // over [ua, ub], v knots (va, va, vb, vb). New (use count 0); null when an interval is shorter
  // than Math3D::paramRegion (u of a closed cone lengthened by whole turns) or a circle cannot be
  // converted. The points at the u knots (the quarter-turn joints) and at every v are the cone's.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // A copy whose sections grow by d cos(angle) (in units of |X|; shrink when left-handed) and whose
  // origin slides by -d sin(angle) along the unit Z (+ when left-handed), box emptied; angle and
  // height kept. Null when the new radius is below -0.0001.
  MbSurface* Offset(double distance, bool same) override;
  // New section circle at v of radius |rho(v)| (axes turned for a negative rho, so that its point
  // at u is the cone's), trimmed to range (x, y) or [umin, umax] with sense 1.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New MbLineSegment3D of the generatrix at u from range.x to range.y (or vmin to vmax).
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // As the cylinder's (one placement through the axis; the two tangent placements at mid-height),
  // with the cone's derivatives. False, nothing appended, for dir along the axis.
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // The two end sections (radii |rho(vmin)|, |rho(vmax)|) taken as circles across Z, whatever the
  // u limits.
  void CalculateGabarit(MbCube& box) override;
  // vs gets va and vb; us n + 1 values evenly from ua to ub, n at least 2, from StepU (kind < 1) or
  // DeviationStepU at (ua, va); intervals ordered first.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // Same cone, or a cone on the same axis line with round sections that has the same radius and
  // half-angle and handedness, or passes through this cone's point (0, 0) with a colinear
  // generatrix there.
  bool IsSimilarToSurface(const MbSurface& other) const override;
  // When similar in the sense above (the radius compared within Math3D::paramEpsilon r): m maps
  // this cone's (u, v) onto other's, u' = su u + u0, v' = sv v + v0. Identity when IsSame. False,
  // m untouched, otherwise, and when this cone's point (0, 0) is its apex (no u scale there).
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;

  // u ordered limits, v ordered limits; closed flag recomputed; box emptied.
  void SetLimit(double ua, double va, double ub, double vb) override;
  // Widens the limits to hold (u, v); when one changed, the closed flag recomputed and the box
  // emptied.
  void IncludePoint(double u, double v) override;
  // 2 pi / rho(0.5) when that exceeds Math3D::metricRegion, else 1; r, h and t here as CheckType
  // settles them (SettledLengths), so that the parameter regions keep through the first
  // evaluation.
  double GetUParamToUnit() const override;
  // (vmax - vmin) / h when h > Math3D::metricRegion, else 1.
  double GetVParamToUnit() const override;

  // ---- own operations -----------------------------------------------------------------------
  // As the cylinder's: u wrapped when closed and outside, clamped when open; v clamped.
  void CheckParam(double& u, double& v) const;
  // Refreshes the cache when u moved by more than 2^-52.
  void CalCosSin(double u) const;
  // The cylinder's letter, with a length of X folded into heightTan as well and the angle
  // recomputed as atan(t / h) when a length was folded; no point moves.
  char CheckType() const;
  double GetAngle() const { return angle; }
  double GetHeight() const { return height; }
  double GetHeightTan() const { return heightTan; }
  // The radius at v = 0 set to r with its sign (rho(v) = r + t v); placement, angle, height and
  // limits kept, letter '?', box emptied.
  void SetRadius(double r);

  // The elementary part, radius, angle, height, umin, umax, vmin, vmax (heightTan is recomputed).
  // Streams older than 0x0580001D (and a writer of such a version) carry no limits: u in
  // [0, 2 pi], v in [0, 1]. Values that are not finite read as 0, limits that are not finite or
  // not ordered as the default domain; both set tapeBadObject.
  static void Read(reader& in, MbConeSurface* obj);
  static void Write(writer& out, const MbConeSurface* obj);

private:
  MbConeSurface& operator=(const MbConeSurface&) = default;
  // rho(v) = r + t v.
  double SectionRadius(double v) const { return radius + heightTan * v; }
  // The radius, height and heightTan as CheckType leaves them: the lengths of X and Z that it will
  // fold are folded in here (the same products), the stored ones once the letter is settled.
  void SettledLengths(double& r, double& h, double& t) const;
  // The orientation of the 'N' normal: -1 when rho(vm) > 0 on a left-handed placement or
  // rho(vm) <= 0 on a right-handed one.
  double NormalSign() const;
  // The normal at the cached u as in _Normal.
  void NormalAt(double u, MbVector3D& n) const;
  void TangentAt(double u, MbVector3D& t) const;
  void NormalUAt(double u, double v, MbVector3D& d) const;
  // Coaxial with round sections (the common steps of the similarity tests).
  bool CoaxialRound(const MbConeSurface& other) const;
  // The similarity acceptance with the radius tolerance given.
  bool SimilarTo(const MbConeSurface& other, double radiusTolerance) const;

  mutable double radius;
  mutable double angle;
  mutable double height;
  mutable double heightTan;
  bool uClosed;
  mutable char shapeType;
  mutable double cacheU;
  mutable double cosU;
  mutable double sinU;
};
