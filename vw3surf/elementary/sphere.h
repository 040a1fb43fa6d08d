// The sphere: longitude u and latitude v on a placement.
#pragma once

#include "vw3surf/elementary/elementary_surface.h"

class MbCircle3D;

// P(u, v) = O + r cos v (cos u X + sin u Y) + r sin v Z; v = -pi/2 is the pole O - r Z, v = pi/2
// the pole O + r Z. The axes need not be unit or orthogonal (the shape letter classifies them);
// a negative radius gives the antipodal points. Closed in u when umax - umin +
// Math3D::paramEpsilon > 2 pi (period 2 pi always), open in v; the v limits lie in
// [-pi/2, pi/2] after construction and SetLimit. Type code 49.
//
// cos and sin of the last u and of the last v are cached (cos v as sqrt(1 - sin^2 v), never
// negative); the caches, the letter and, through CheckType, the radius and axes are rewritten by
// const operations (no point moves).
class MbSphereSurface : public MbElementarySurface {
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

  // Every constructor but the copy: u in [0, 2 pi], v in [-pi/2, pi/2], closed in u, letter '?',
  // caches at 0, box empty.
  // The placement copied; radius |r|.
  MbSphereSurface(const MbPlacement3D& placement, double r);
  // The placement copied; radius r with its sign.
  MbSphereSurface(double r, const MbPlacement3D& placement);
  // Default axes at the centre; radius |r|.
  MbSphereSurface(const MbCartPoint3D& centre, double r);
  // Placement MbPlacement3D(centre, axisPoint - centre, surfacePoint - centre, false): the pole
  // v = pi/2 towards axisPoint, the meridian u = 0 through surfacePoint; radius the distance of
  // surfacePoint from the centre.
  MbSphereSurface(const MbCartPoint3D& centre, const MbCartPoint3D& axisPoint,
                  const MbCartPoint3D& surfacePoint);
  // Everything copied: letter, caches and box.
  MbSphereSurface(const MbSphereSurface& other);
  // Empty sphere for the reader.
  explicit MbSphereSurface(TapeInit tag);
  ~MbSphereSurface() override;

  // Placement, limits, box, radius, closed flag and letter of other; not the caches.
  void Init(const MbSphereSurface& other);

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbSphereSurface* Duplicate() const override;
  // Type 49, radii within |r| 1e-10 of this sphere's (equal values always match, so a zero or
  // negative radius is the same as its copy), equal origins and the components of Z, Y and X each
  // within Math3D::epsilon. Handedness and limits are not compared.
  bool IsSame(const GeometricItem& other) const override;
  // Init(other) and true for a sphere; false, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // Letter '?', then the base's (box emptied).
  void Transform(const MbMatrix3D& matrix) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // |p - PointOn(u, v)| at the foot of NearPointProjection(p, u, v, false).
  double DistanceToPoint(const MbCartPoint3D& p) const override;

  // ---- MbSurface ----------------------------------------------------------------------------
  // Letter '?'; a filled box and the placement scaled; a length of Z other than 1 (above
  // Math3D::determinantMin) folded into the radius, the three axes divided by it. false, ru and
  // rv untouched.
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

  // The correcting forms run CheckParam and both caches; the extending forms clamp their copy of v
  // into [-pi/2, pi/2] and take u as it comes. Within Math3D::paramEpsilon of a pole, where
  // r cos v < Math3D::lengthEpsilon, the u-derivative is r 1e-8 E'(u) instead of r cos v E'(u).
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
  // 'N': E'(u), negated for a radius not above 0 (the direction of DeriveU on either handedness).
  // Otherwise the unit DeriveU (zero stays zero), as _TangentU.
  void TangentU(double& u, double& v, MbVector3D& t) const override;
  // 'N': cos v E + sin v Z, negated on a left-handed placement. Otherwise v is first kept
  // 10 * 2^-52 away from the poles (in the caller's variable), then the unit Pu x Pv: along the
  // axis at a pole.
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // 'N': cos v E' and -sin v E + cos v Z with the sign of Normal. Otherwise Weingarten's
  // derivatives from the first form E, F, G and the second L, M, N (-(L/E) Pu - (M/G) Pv where the
  // parameter lines cross at right angles); zero when |L| or |M| (|M| or |N|) reaches 1000 E
  // (1000 G), or the first form is singular.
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

  // 64 when closed, else max(4, trunc((umax - umin - Math3D::paramRegion) 64 / 2 pi) + 1);
  // max(4, trunc((vmax - vmin - Math3D::paramRegion) 32 / 2 pi) + 1).
  int GetUCount() const override;
  int GetVCount() const override;
  // sqrt(8 sag / R) within [Math3D::higRenderAng, Math3D::lowRenderAng] (both shrunk by the axis
  // ratio of a non-round placement), R the radius (times the larger extent for the other letters);
  // lowRenderAng for a radius not above Math3D::determinantMin or a sag that gives no number.
  // StepU is that of a great circle whatever v.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  // angle, shrunk by the axis ratio of a non-round placement.
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // Smooth in both directions: no breaks; closed flag and period as the direction has them.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // 1 / |r cos v|, 1 / Math3D::lengthEpsilon at a pole (|v| > 1.57079629537897) or where that is
  // not above lengthEpsilon.
  double CurvatureU(double u, double v) const override;
  // 1 / r (signed), 1 / Math3D::lengthEpsilon for |r| not above it.
  double CurvatureV(double u, double v) const override;
  // r as stored.
  double GetRadius() const override;
  // 0 for the whole sphere (both poles and closed in u), else |r|.
  double GetFilletRadius() const override;
  // 1.
  int GetFilletDirection() const override;
  // The placement is right-handed.
  bool Salient() const override;
  // vmin within Math3D::paramRegion of -pi/2 or below; vmax within it of pi/2 or above.
  bool GetPoleVMin() const override;
  bool GetPoleVMax() const override;
  // v within Math3D::paramRegion of a pole (u not looked at).
  bool IsPole(double u, double v) const override;
  // The curve image (vw3surf/project/curve_image.h): parallels and meridians in closed form; other
  // curves point by point; an oblique placement takes the default route.
  bool GetPrj(MbProjCrv& record) const override;

  // ---- projections, intersections, conversions ----------------------------------------------
  // Closed form in the placement's frame: u the longitude (umin on the axis), v the latitude,
  // snapped to limits within the whole-surface regions, u brought to the nearest equivalent by
  // whole turns. True when ext or the foot lies in the rectangle; otherwise (u, v) moved into it
  // by CheckParam and false. The centre itself: (umin, vmin), true.
  // A non-finite p: false, u and v untouched.
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const override;
  // Appends the near foot, then the antipodal one (u + pi, -v) unless it equals the first foot of
  // result within Math::LengthEps, each only when ext or inside the rectangle. Nothing for the
  // centre.
  void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const override;
  // A circle goes to SphereCircleIntersection; when that does not handle it, and for any other
  // curve, the default of MbSurface.
  void CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext,
                         bool curveExt) const override;
  // The circle cut with the section of the sphere by its plane: a true circle of a positive radius
  // on an orthonormal sphere goes to detail::SphereSectionCircleIntersection; otherwise false,
  // nothing appended (the caller's default search takes the case).
  static bool SphereCircleIntersection(const MbSphereSurface& sphere, const MbCircle3D& circle,
                                       SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext);
  // The exact tensor product of the meridian arc over [va, vb] and the parallels through its control
  // points over [ua, ub] (weights multiplied). New (use count 0); null when an interval is shorter
  // than Math3D::paramRegion (u of a closed sphere lengthened by whole turns) or a circle cannot be
  // converted. The points at the knots (the quarter-turn joints of both directions) are the
  // sphere's; between them the net lies on the sphere with other parameters.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // A copy (limits, caches, letter) with radius r + d (r - d when left-handed; d in units of |X|),
  // box emptied; null when that radius is below Math3D::lengthEpsilon.
  MbSurface* Offset(double distance, bool same) override;
  // New parallel at v: the circle of radius r cos v about O + r sin v Z, trimmed to range (x, y)
  // or [umin, umax] with sense 1.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New meridian at u: the circle of radius r about O from cos u X + sin u Y towards Z, trimmed
  // to range (x, y) or [vmin, vmax] with sense 1.
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // The cube O -+ r max(|X|, |Y|), whatever the limits.
  void CalculateGabarit(MbCube& box) override;
  // v lines and u lines evenly spaced by the steps at (0, 0), through AddTesselation: for kind < 1
  // the chord steps of StepV and StepU without their smallest angle (down to
  // detail::kLeastTesselationStep), both widened until the lattice fits detail::kMaxSurfacePoints;
  // else the deviation steps, widened the same way only when their lattice would not fit.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // Same sphere (IsSame), or a sphere with the same centre, a colinear axis Z, round sections and
  // the same radius in another parameterisation.
  bool IsSimilarToSurface(const MbSurface& other) const override;
  // When similar: m maps this sphere's (u, v) onto other's, u' = a u + u0, v' = b v + v0; a = b =
  // 1 for a turn about the axis (u0 the negated turn, within other's range), a = -1 and b = 1
  // against the opposite handedness. Identity when IsSame; false, m untouched, otherwise.
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;

  // v clamped into [-pi/2, pi/2] first; the v limits change only when the two differ by more than
  // Math3D::paramEpsilon; u ordered always; closed flag recomputed; the box kept (it does not
  // depend on the limits).
  void SetLimit(double ua, double va, double ub, double vb) override;
  // Widens the limits to hold (u, v) (v not clamped); when one changed, the closed flag
  // recomputed and the box emptied.
  void IncludePoint(double u, double v) override;
  // 2 pi / r when r > Math3D::metricRegion, else 1 (both).
  double GetUParamToUnit() const override;
  double GetVParamToUnit() const override;

  // ---- own operations -----------------------------------------------------------------------
  // u wrapped into [umin, umin + 2 pi) when closed and outside [umin, umax], clamped when open;
  // v clamped.
  void CheckParam(double& u, double& v) const;
  // Refresh the caches when the parameter moved by more than 2^-52.
  void CalCosSinU(double u) const;
  void CalCosSinV(double v) const;
  // The shape letter (see MbElementarySurface), settled on the first call after a reset: a length
  // of Z other than 1 folded into r (all axes divided by it), X and Y within
  // Math3D::constDoubleRegion of unit length made unit; no point moves. A fold whose radius
  // would leave the doubles (or an axis flush to zero) is not made: the letter is then 'A'.
  char CheckType() const;
  // The radius r with its sign; placement and limits kept, letter '?', box emptied.
  void SetRadius(double r);

  // The elementary part, radius, umin, umax, vmin, vmax. Streams older than 0x0580001D (and a
  // writer of such a version) carry no limits: the whole sphere. A radius that is not finite reads
  // as 0, limits that are not finite or not ordered as the whole sphere; both set tapeBadObject.
  static void Read(reader& in, MbSphereSurface* obj);
  static void Write(writer& out, const MbSphereSurface* obj);

private:
  MbSphereSurface& operator=(const MbSphereSurface&) = default;
  // The u-derivative's radius at the cached v: r cos v, or r 1e-8 at a pole.
  double ParallelRadius(double v) const;
  // The first derivatives and normal at the cached values; the letter 'N' and shifted v handled
  // by the callers.
  void GeneralNormal(double u, double v, MbVector3D& n) const;
  // Weingarten's derivative of the normal of a general placement; byU selects d/du.
  void GeneralNormalDerivative(double u, double v, bool byU, MbVector3D& d) const;
  // Extents of the section for the steps (letters other than 'N', 'R', 'C', 'I').
  void ExtentsU(double& a, double& b) const;
  void ExtentsV(double& a, double& b) const;
  // StepU and StepV with least (before the shrink by the extents) as the smallest angle.
  double LeastStepU(double u, double v, double sag, double least) const;
  double LeastStepV(double u, double v, double sag, double least) const;
  // Same centre, colinear axes, round sections, equal radii in length.
  bool SimilarCentreAndRadius(const MbSphereSurface& other) const;

  mutable double radius;
  bool uClosed;
  mutable char shapeType;
  mutable double cacheU;
  mutable double cacheV;
  mutable double cosU;
  mutable double sinU;
  mutable double cosV;
  mutable double sinV;
};

namespace detail {

// The circle cut with the circle in which its plane cuts the sphere (SpherePlaneCircle of the
// surface intersection's plane pair builders, vw3surf/intersect/circle_sections.cpp): appends the
// circle's angles to tt and their sphere points to uv, unless ext only those inside the
// rectangle; true, nothing appended, when the two circles do not meet. False, nothing appended,
// for a plane missing or touching the sphere, a circle lying on the sphere or about the section's
// centre, or a value that is not finite.
bool SphereSectionCircleIntersection(const MbSphereSurface& sphere, const MbCircle3D& circle,
                                     SArray<MbCartPoint>& uv, SArray<double>& tt, bool ext);

} // namespace detail
