// The cylinder: a circle (or ellipse) of the placement swept along its axis Z.
#pragma once

#include "vw3surf/elementary/elementary_surface.h"

class MbCircle3D;
class MbLineSegment3D;
class MbPlane;

// P(u, v) = O + r (cos u X + sin u Y) + h v Z. u is the angle from X towards Y, v the height in
// units of h. The axes need not be unit or orthogonal (the shape letter classifies them: 'N', 'R',
// 'O' upright, 'C', 'I', 'E' oblique, 'A' degenerate); a negative radius puts the point of u where
// the positive one has u + pi. Closed in u when umax - umin + Math3D::paramEpsilon > 2 pi (period
// 2 pi always), open in v. Type code 48.
//
// cos u and sin u of the last u are cached (CalCosSin); the cache, the letter and, through
// CheckType, the radius, height and axes are rewritten by const operations (no point moves).
class MbCylinderSurface : public MbElementarySurface {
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

  // Every constructor but the copy: u in [0, 2 pi], v in [0, 1], closed in u, letter '?', cache
  // at u = 0, box empty.
  // The placement copied; radius |r|, height |h|.
  MbCylinderSurface(const MbPlacement3D& placement, double r, double h);
  // The placement copied; radius r and height h with their signs.
  MbCylinderSurface(double r, double h, const MbPlacement3D& placement);
  // Placement MbPlacement3D(origin, axis, left) (X and Y chosen by it); radius |r|, height |r|,
  // or 1 when |r| < Math3D::lengthRegion.
  MbCylinderSurface(const MbCartPoint3D& origin, const MbVector3D& axis, double r, bool left);
  // Axis from p0 (v = 0) to p1 (v = 1), the generatrix u = 0 through p2: placement
  // MbPlacement3D(p0, p1 - p0, p2 - p0, false), height |p1 - p0|, radius the distance of p2 from
  // the axis line. A p2 on that line gives radius 0 and, as the placement makes of an X parallel
  // to Z, zero axes X and Y (letter 'A'): every point on the axis.
  MbCylinderSurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // Everything copied: letter, cache and box.
  MbCylinderSurface(const MbCylinderSurface& other);
  // Empty cylinder for the reader.
  explicit MbCylinderSurface(TapeInit tag);
  ~MbCylinderSurface() override;

  // ---- re-initialisation: limits and the closed flag kept unless said ------------------------
  // Placement, limits, box, letter, radius, height and closed flag of other; not the cache.
  void Init(const MbCylinderSurface& other);
  // Letter '?'; placement copied; radius |r|, height |h|; box emptied.
  void Init(const MbPlacement3D& placement, double r, double h);
  // Letter '?'; the circle's placement and radius as stored (sign kept); height kept; box emptied.
  void Init(const MbCircle3D& circle);
  // Axis along the segment (A at v = 0, B at v = 1), generatrix u = 0 through point: height
  // |B - A|, radius the distance of point from the line; letter '?', box emptied. A point on the
  // line gives radius 0 and, as the placement makes of a zero X, zero axes X and Y (letter 'A').
  void Init(const MbLineSegment3D& segment, const MbCartPoint3D& point);
  // The cylinder of radius |r| touching both planes on the chosen sides (side > 0: the side the
  // plane's normal points to): its axis is the common line of the planes moved by r, X points
  // from the axis towards plane1 (for a right-handed plane1); height kept. False, nothing
  // changed, for parallel planes.
  bool Init(const MbPlane& plane1, const MbPlane& plane2, int side1, int side2, double r);

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbCylinderSurface* Duplicate() const override;
  // Type 48, radii within |r| 1e-10 and heights within |h| 1e-10 of this cylinder's (equal values
  // always match, so a zero or negative radius or height is the same as its copy), equal origins
  // and the components of Z, Y and X each within Math3D::epsilon. Handedness and limits are not
  // compared.
  bool IsSame(const GeometricItem& other) const override;
  // Init(other) and true for a cylinder; false, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // Letter '?', then the base's (box emptied).
  void Transform(const MbMatrix3D& matrix) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // |p - PointOn(u, v)| at the foot of NearPointProjection(p, u, v, false).
  double DistanceToPoint(const MbCartPoint3D& p) const override;

  // ---- MbSurface ----------------------------------------------------------------------------
  // Letter '?'; the placement (and a filled box) scaled; a length of Z other than 1 folded into
  // the height, a length of X into the radius (X and Y divided by it), unless the axis collapsed
  // to Math3D::determinantMin or less (then it stops there). false, ru and rv untouched.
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

  // The correcting forms run CheckParam (and CalCosSin where u matters); the extending forms
  // evaluate the formula at u and v as given.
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
  // Along DeriveU x DeriveV: for the letter 'N' the radial unit vector times the signs of h, r
  // and the handedness; otherwise the unit E'(u) x Z, zero when that is zero.
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // 'N': E'(u) times the signs of Normal. Otherwise (L / D) (F Pv - G Pu) with the first form E,
  // F, G, D = EG - F^2 and L = Puu . n (-(L / E) Pu on an upright axis); zero when
  // |L| >= 1000 E or D = 0.
  void NormalU(double& u, double& v, MbVector3D& d) const override;
  // Zero (a generatrix is straight).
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

  // 64 when closed, else max(4, trunc((umax - umin - Math3D::paramRegion) 64 / 2 pi) + 1); 10.
  int GetUCount() const override;
  int GetVCount() const override;
  // sqrt(8 sag / R) within [Math3D::higRenderAng, Math3D::lowRenderAng] (both bounds shrunk by the
  // axis ratio of an elliptic or degenerate section), R the radius (times the larger section
  // extent at u for 'O', 'E', 'A'); lowRenderAng for a radius not above Math3D::determinantMin or
  // a sag that gives no number. Always a positive finite step.
  double StepU(double u, double v, double sag) const override;
  // vmax - vmin: a generatrix is straight.
  double StepV(double u, double v, double sag) const override;
  // angle, shrunk by the axis ratio for 'O', 'E', 'A'.
  double DeviationStepU(double u, double v, double angle) const override;
  // Half the v span.
  double DeviationStepV(double u, double v, double angle) const override;
  // Smooth in both directions: no breaks; closed flag and period as the direction has them.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // 1 / r (signed), 1 / Math3D::lengthEpsilon for |r| not above it; 0.
  double CurvatureU(double u, double v) const override;
  double CurvatureV(double u, double v) const override;
  // r as stored.
  double GetRadius() const override;
  // 0 when closed in u, else |r|.
  double GetFilletRadius() const override;
  // 1.
  int GetFilletDirection() const override;
  // Origin O, direction Z as stored; true.
  bool GetCylinderAxis(MbAxis3D& axis) const override;

  // ---- projections, intersections, conversions ----------------------------------------------
  // Closed form in the placement's frame: v = z / h, u the angle of (x, y) (umin on the axis),
  // snapped to limits within the whole-surface regions, u brought to the nearest equivalent by
  // whole turns. True when ext or the foot lies in the rectangle; otherwise (u, v) moved into it
  // by CheckParam and false. The values passed in u and v are not used.
  // A non-finite p: false, u and v untouched.
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const override;
  // Appends the near foot, then the far one (u + pi, on the opposite generatrix; umin + pi on the
  // axis), each only when ext or inside the rectangle.
  void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const override;
  // A circle goes to CylinderCircleIntersection; when that does not handle it, and for any other
  // curve, the default of MbSurface.
  void CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext,
                         bool curveExt) const override;
  // Intersection of the cylinder with a circle through the section by the circle's plane; appends
  // (u, v) and the circle's parameters. True when handled: a plane missing the cylinder's box
  // (ext false) or parallel to the axis (the generatrices) answers true, points appended (none
  // for a missed box); a plane across the axis or oblique to it goes to
  // detail::CylinderSectionCircleIntersection. An intersection point that two section pieces
  // share is appended once.
  static bool CylinderCircleIntersection(const MbCylinderSurface& cylinder, const MbCircle3D& circle,
                                         SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext);
  // Where a parameter line of other (its v line when vDirection != 0, else its u line) touches a
  // cylinder coaxial with this one: Newton in v1 and the other's parameter, with retries by the
  // surfaces' point projections; 1 found, 0 iterations used up, -1 failed (also for a start that
  // is not finite). Parameters left at the last step or retry.
  int SurfaceTangentNewton(const MbSurface& other, int vDirection, double eps, int iterations, double& u1,
                           double& v1, double& u2, double& v2, bool ext1, bool ext2) const override;
  // The same with a curve: 1, 0, -1.
  int CurveTangentNewton(const MbCurve3D& curve, double eps, int iterations, double& u, double& v, double& t,
                         bool ext, bool curveExt) const override;
  // The exact rational form: the NURBS of the section circle at va over [ua, ub] swept linearly in v,
  // rows differing by (vb - va) h Z, v knots (va, va, vb, vb). New (use count 0); null when an
  // interval is shorter than Math3D::paramRegion (u of a closed cylinder lengthened by whole turns)
  // or the circle cannot be converted. The points at the u knots (the angles of the quarter-turn
  // joints) and at every v are the cylinder's at the same parameters.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // A copy with radius r + d (r - d when left-handed; d measured in units of |X|), box emptied;
  // null when that radius is below Math3D::lengthEpsilon.
  MbSurface* Offset(double distance, bool same) override;
  // New section circle at v trimmed to range (x, y) or [umin, umax] with sense 1 (a circle,
  // arc or trimmed curve).
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New MbLineSegment3D of the generatrix at u from range.x to range.y (or vmin to vmax).
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // One placement whose XY plane holds the axis, its Z the direction d opposite to dir's part
  // across the axis, turned by angle about the axis; origin the axis point at v = 0.5. False,
  // nothing appended, for dir along the axis.
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  // The two tangent placements (normal, generatrix direction) of the tangent planes parallel to
  // dir, at mid-height. False, nothing appended, for dir along the axis.
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // The two end sections at vmin and vmax taken as circles of radius r max(|X|, |Y|) across Z,
  // whatever the u limits (a piece has the box of the whole turn).
  void CalculateGabarit(MbCube& box) override;
  // vs gets va and vb; us n + 1 values evenly from ua to ub (AddTesselation; intervals ordered
  // first), n from DeviationStepU at (ua, va) for kind 1 (widened only where the lattice would not
  // fit detail::kMaxSurfacePoints), else from StepU's chord step there without its smallest angle
  // (down to detail::kLeastTesselationStep), rounded up to whole intervals within
  // detail::kMaxSurfacePoints.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // Same cylinder (IsSame), or a cylinder on the same axis line with round sections and the same
  // radius in another parameterisation.
  bool IsSimilarToSurface(const MbSurface& other) const override;
  // When similar: m maps this cylinder's (u, v) onto other's, u' = su u + u0, v' = sv v + v0 (su
  // = -1 between opposite handedness, u0 then brought within other's range); identity when
  // IsSame. False, m untouched, otherwise.
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;
  // The placement is right-handed.
  bool Salient() const override;
  // The outline generators (vw3surf/outline/out_data.h), appended to data.curves: in a parallel
  // view the two families J cos u + L sin u = 0 (none when the view is along the axis or the
  // projected generator is not longer than Math3D::absEpsilon); in perspective the closed form of
  // a round cylinder (none with the eye inside), the numeric pair search at mid-height otherwise.
  // Each family from its root in [umin, umin + pi) (parallel) or [umin, umin + 2 pi) repeats by 2 pi
  // while u < umax. Always true; nothing for a missing list, an empty v window, or a window or
  // matrix that is not finite.
  bool GetOut(MbOutData& data) const override;
  // The curve image (vw3surf/project/curve_image.h): generator segments, parallels and plane
  // sections through the axis in closed form; other curves, and an elliptic placement, numerically.
  bool GetPrj(MbProjCrv& record) const override;

  // u ordered limits, v ordered limits; closed flag recomputed; box emptied.
  void SetLimit(double ua, double va, double ub, double vb) override;
  // Widens the limits to hold (u, v); when one changed, the closed flag recomputed and the box
  // emptied.
  void IncludePoint(double u, double v) override;
  // 2 pi / r when r > Math3D::metricRegion, else 1; r and h here as CheckType settles them
  // (SettledLengths), so that the parameter regions of a surface keep through its first
  // evaluation.
  double GetUParamToUnit() const override;
  // (vmax - vmin) / h when h > Math3D::metricRegion, else 1.
  double GetVParamToUnit() const override;

  // ---- own operations -----------------------------------------------------------------------
  // u wrapped into [umin, umin + 2 pi) when closed and outside [umin, umax], clamped when open;
  // v clamped.
  void CheckParam(double& u, double& v) const;
  // Refreshes the cache when u moved by more than 2^-52.
  void CalCosSin(double u) const;
  // The shape letter (see MbElementarySurface), settled on the first call after a reset: lengths
  // of Z and X other than 1 folded into h and r, a section ratio within Math3D::constDoubleRegion
  // of 1 made exact; no point moves.
  char CheckType() const;
  double GetHeight() const { return height; }
  // The radius r with its sign (a negative one puts the point of u where the positive one has
  // u + pi); placement, height and limits kept, letter '?', box emptied.
  void SetRadius(double r);

  // The elementary part, radius, height, umin, umax, vmin, vmax. Streams older than 0x0580001D
  // (and a writer of such a version) carry no limits: u in [0, 2 pi], v in [0, 1]. A radius or height that is
  // not finite reads as 0, limits that are not finite or not ordered as the default domain; both set
  // tapeBadObject.
  static void Read(reader& in, MbCylinderSurface* obj);
  static void Write(writer& out, const MbCylinderSurface* obj);

private:
  MbCylinderSurface& operator=(const MbCylinderSurface&) = default;
  // Sign of the normal of the letter 'N'.
  double NormalSign() const;
  // The radius and height as CheckType leaves them: the lengths of X and Z that it will fold are
  // folded in here (the same products), the stored ones once the letter is settled.
  void SettledLengths(double& r, double& h) const;
  // The normal of the current cache.
  void CachedNormal(MbVector3D& n) const;
  // The box of the two end sections (CalculateGabarit).
  void SectionBox(MbCube& box) const;
  // Colinear axes, round sections, equal radii in length (the similarity of another
  // parameterisation).
  bool SimilarAxisAndRadius(const MbCylinderSurface& other) const;

  mutable double radius;
  mutable double height;
  bool uClosed;
  mutable char shapeType;
  mutable double cacheU;
  mutable double cosU;
  mutable double sinU;
};

namespace detail {

// One section curve of the cylinder by a plane, as 2D segments seen in the two parameter planes:
// a0 -> a1 in the plane's, b0 -> b1 in the surface's, one common parameter in [0, 1].
struct SectionSegmentPair {
  MbCartPoint a0, a1, b0, b1;
};

// Cuts the circle of radius rc about the origin of the plane's parameter plane with each pair,
// last pair first: a crossing within the segment (anywhere on its line when ext) appends the
// circle angle to tt and the surface point of the pair to uv, unless its angle lies within
// Math3D::angleRegion of one found on an earlier pair. uEps, vEps: the 2D tolerances.
void CutCircleWithPairs(const SArray<SectionSegmentPair>& pairs, double rc, double uEps, double vEps,
                        bool ext, SArray<MbCartPoint>& uv, SArray<double>& tt);

// The circle cut with the section of the cylinder by a plane across its axis (the parallel) or
// oblique to it (the ellipse), built by the surface intersection's plane pair builders
// (vw3surf/intersect/circle_sections.cpp): appends the circle's angles to tt and the surface
// points to uv, u brought into the range and, unless ext, only points inside the rectangle; the
// whole cylinder's parallel when ext. Unless ext the ellipse is first cut to its pieces inside
// both v ranges (TrimCurvePairsByV); the pieces are cut last first, each one's crossings last
// first, a crossing two pieces share appended once. False, nothing appended, for a plane parallel
// to the axis, a section piece lying on the circle or a value that is not finite.
bool CylinderSectionCircleIntersection(const MbCylinderSurface& cylinder, const MbCircle3D& circle,
                                       SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext);

} // namespace detail
