// The fillet: the rolling-ball blend whose cross-sections are rational quadratic arcs between the
// two contact curves.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/swept/smooth_surface.h"

class MbCurve3D;
class MbSurfaceCurve;

// For each u the cross-section is the rational quadratic Bezier curve with control points P1 (the
// first contact curve at u, v = 0), Pm (the apex where the two tangent lines meet) and P2 (the
// second contact curve, v = 1), weights 1, w, 1, w the cosine of half the opening angle: a circular
// arc for equal distances. The distances are signed ball radii: a negative one puts the ball
// against its support's normal. Type code 78.
//
// The middle curve runs through the middle control points along u over [umin, umax]; its
// derivatives stand for those of Pm, and the weight is taken as constant in u. It is held by one
// use count; a fillet read without one rebuilds it from the contact curves (CalculateCurve).
//
// Evaluation fills a two-key cache: the cross-section at the last u (contact points and
// derivatives, support normals, Pm, w, the angle) and the basis values at the last (u, v). A sweep
// along v at one u evaluates the contact curves, the supports and the middle curve once. Every
// change of shape calls Refresh, which empties the cache.
class MbFilletSurface : public MbSmoothSurface {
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

  // The base's constructor from two contact curves (held themselves), the distances, and a middle
  // curve made by CalculateCurve.
  MbFilletSurface(MbSurfaceCurve& first, MbSurfaceCurve& second, double dist1, double dist2);
  MbFilletSurface(MbSurfaceCurve& first, double dist1, MbSurfaceCurve& second, double dist2);
  // The base's constructor from supports and 2D curves; middle itself held, or a new
  // MbReparamCurve3D of it onto [umin, umax] when either end differs by more than
  // Math3D::paramRegion.
  MbFilletSurface(MbSurface& surface1, MbCurve2D& curve1, MbSurface& surface2, MbCurve2D& curve2,
                  MbCurve3D& middle, double dist1, double dist2);
  // Contact curves and middle curve duplicated (supports shared; a weighted middle spline copied as
  // one); distances copied; cache empty.
  MbFilletSurface(const MbFilletSurface& other);
  // The reader's empty fillet: stand-in contact curves, no middle curve, distances 0.
  explicit MbFilletSurface(TapeInit tag);
  ~MbFilletSurface() override;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbFilletSurface* Duplicate() const override;
  // A fillet whose middle curves and contact curves are IsSame pairwise and whose distances differ
  // by less than Math3D::lengthEpsilon.
  bool IsSame(const GeometricItem& other) const override;
  // A fillet whose middle curves and contact curves are IsEqual pairwise.
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: Init, the middle curve set equal, the distances copied, Refresh; true.
  // Otherwise false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // The middle curve and both contact curves transformed; each distance scaled by the length of
  // the matrix's first row and negated by a mirror; Refresh.
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The box emptied and the cross-section cache with it.
  void Refresh() override;

  // ---- the surface's answers ----------------------------------------------------------------
  // The middle curve scaled and brought back to its range (SynchronizeParam); the distances times
  // sx; Refresh; false. The contact curves are left to their supports' owner.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;
  // P1 at v = 0, P2 at v = 1 (within Math3D::paramEpsilon), Pm where the contact points meet,
  // else (B0 P1 + B1 Pm + B2 P2) / W.
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  // The contact curves' derivative at the ends; else the blend of the three, less its component
  // along dist1 N1 + dist2 N2.
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  // Zero where the contact points meet; at the ends less the component along that support's
  // normal.
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  // Su x Sv made unit (P1u x P2u where the cross-section has shrunk); a support's own normal (made
  // to agree) at v = 0 and 1; between them kept in the plane of the two support normals.
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // Weingarten's terms for an orthogonal parametrisation; zero when a term is not below 1000 E
  // (G), and NormalV zero where the cross-section has shrunk.
  void NormalU(double& u, double& v, MbVector3D& d) const override;
  void NormalV(double& u, double& v, MbVector3D& d) const override;
  // PointOn at the corrected pair, continued along DeriveV beyond the v range.
  void _PointOn(double u, double v, MbCartPoint3D& p) const override;
  void _DeriveU(double u, double v, MbVector3D& d) const override;
  void _DeriveV(double u, double v, MbVector3D& d) const override;
  void _DeriveUU(double u, double v, MbVector3D& d) const override;
  // Zero beyond the v range (the continuation is linear there).
  void _DeriveVV(double u, double v, MbVector3D& d) const override;
  void _DeriveUV(double u, double v, MbVector3D& d) const override;
  void _DeriveUUU(double u, double v, MbVector3D& d) const override;
  void _DeriveUUV(double u, double v, MbVector3D& d) const override;
  void _DeriveUVV(double u, double v, MbVector3D& d) const override;
  void _DeriveVVV(double u, double v, MbVector3D& d) const override;
  void _Normal(double u, double v, MbVector3D& n) const override;
  void _NormalU(double u, double v, MbVector3D& d) const override;
  void _NormalV(double u, double v, MbVector3D& d) const override;
  // The smaller of the contact curves' steps at u.
  double StepU(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  // The arc's chord step (half the span for a sag of a tenth of the radius or more), carried onto
  // v by the opening angle, within [span paramDeltaMin, span / 4]; the turning step likewise,
  // within [paramDeltaMin, span / 3].
  double StepV(double u, double v, double sag) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // No break information: false, info untouched.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // 1 / (|dist2| v + |dist1| (1 - v)), v clamped; 1 / Math3D::lengthEpsilon where that is 0.
  double CurvatureV(double u, double v) const override;
  // R for equal distances, else 0; R.
  double GetRadius() const override;
  double GetFilletRadius() const override;
  // Orders 4 and 3 over [ua, ub] x [0, 1] (v always whole): the contact rows and the rational
  // middle row interpolated at one parameter list (the middle spline's own, else merged from the
  // contact curves'; the two ends for an interval shorter than Math3D::constParamRegion), open in
  // both directions; v knots (0, 0, 0, 1, 1, 1). New (use count 0); null while a curve is missing,
  // for a refused range, a failed merge or a weight below Math3D::constParamEpsilon.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // Null where the offset would shrink the smaller ball radius below Math3D::lengthEpsilon;
  // otherwise the surface base's offset.
  MbSurface* Offset(double distance, bool same) override;
  // The cross-section at u: a new MbNurbs3D (P1, Pm, P2; 1, w, 1; knots 0, 0, 0, 1, 1, 1) trimmed
  // to the range (x, y) or to [vmin, vmax].
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // Two fillets touching along a contact curve of each on one support (the same object or
  // IsSame): the 2D crossing of those contact curves (CurvesCrossNewton), v set to the sides; for
  // mode 1, or mode 0 with vOther on a border of the other. Otherwise, and where the crossing
  // fails, the surface base's solver.
  int SurfaceTangentNewton(const MbSurface& other, int mode, double accuracy, int iterations, double& u1,
                           double& v1, double& u2, double& v2, bool ext1, bool ext2) const override;
  // The normal at the middle of the rectangle points away from the ball centre (a convex blend).
  bool Salient() const override;
  // Equal distances and a straight contact curve: the ball-centre line (origin GetCentrePoint at
  // umin, direction TangentU at the middle v); true. Otherwise false, axis untouched.
  bool GetCylinderAxis(MbAxis3D& axis) const override;
  // With straight contact curves or planar supports: CreateUconstPlacements(dir, angle, true) (and
  // (dir, 0, false)); otherwise false, nothing appended.
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // No closed-form outline (vw3surf/outline/out_data.h): false, nothing appended; the caller
  // traces it with the difference derivatives of vw3surf/outline/view_normal.h.
  bool GetOut(MbOutData& data) const override;
  // IsSame(other.GetSurface()); the matrix the identity when so.
  bool IsSimilarToSurface(const MbSurface& other) const override;
  bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const override;
  // Forwarded to the middle curve and both contact curves; Refresh.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;
  // Each contact curve standing on old moves onto replacement, its 2D curve mapped by matrix;
  // false, nothing changed, when neither does; a mirroring matrix negates the distance of each
  // side that moved; Refresh; true.
  bool ChangeCarrierBorne(MbSurface& old, MbSurface& replacement, MbMatrix& matrix) override;

  // ---- the blend's answers ------------------------------------------------------------------
  // The equal flag, a new middle curve (CalculateCurve), Refresh.
  void Init0() override;
  // R = (|dist1| + |dist2|) / 2; dist1 (first) or dist2.
  double GetSmoothRadius() const override;
  double GetDistance(bool first) const override;

  // ---- the operations the fillet adds -------------------------------------------------------
  // A new curve (use count 0) through the middle points over [umin, umax]: a segment when a
  // contact curve is straight; with Math3D::smoothCurveType 13 a Bezier curve through equidistant
  // samples; otherwise a Hermite curve (Hermite contact curves) or a cubic spline through the
  // middle points at the contact curves' merged interpolation parameters; the empty cubic spline
  // when a middle point is beyond the stored magnitude (such a curve would not read back). Null
  // when none can be made.
  virtual MbCurve3D* CalculateCurve() const;
  // (u, v) corrected (CheckParam), then the cache filled for them: the cross-section when u is new
  // (then, with uOnly, the basis marked empty), the basis values when v is new.
  virtual void CalculateCurves(double& u, double& v, bool uOnly) const;
  // The ball centre at u: the middle of the two contact points moved by their distances along the
  // supports' normals.
  virtual void GetCentrePoint(double u, MbCartPoint3D& centre) const;
  // The cross-section at u from the supports: the middle point, the contact points, the offset the
  // construction used (work), the ball-side normals, the contact curves' UV points and the weight.
  virtual void GetMiddlePoint(double u, MbCartPoint3D& middle, MbCartPoint3D& p1, MbCartPoint3D& p2,
                              MbVector3D& work, MbVector3D& N1, MbVector3D& N2, MbCartPoint& uv1,
                              MbCartPoint& uv2, double& weight) const;
  // The opening angle of the cross-section at u (the cache filled for (u, v)).
  double GetAngle(double u, double v) const;
  // The weight of the middle control point at u.
  double GetWeight(double u) const;
  // The middle curve: null only while a fillet is being read.
  const MbCurve3D* GetMiddleCurve() const { return middle; }

  // The smooth record, the middle curve as an object pointer, dist1, dist2; below stream version
  // 0x05800009 a count and that many doubles follow, checked against the bytes left and dropped. A
  // record without a middle curve sets tapeBadObject and rebuilds it; a distance that is not
  // finite reads as 0 and sets tapeBadObject.
  static void Read(reader& in, MbFilletSurface* obj);
  static void Write(writer& out, const MbFilletSurface* obj);

private:
  friend class MbNurbsBlend;

  // The u parameters of the spline form over [ua, ub] (the range checked by CheckExParamRgn); false
  // when the range is refused or no list can be made.
  bool SampleParams(double ua, double ub, SArray<double>& params) const;
  // dist1 and dist2 given: R and the equal flag from them.
  void TakeDistances(double d1, double d2);
  // Holds c (count raised) in place of the middle curve.
  void HoldMiddle(MbCurve3D* c);
  // The cross-section from two contact points and the supports' normals there (as the supports
  // give them): pm, w, the cosine of the opening angle, the ball-side normals m1, m2 and the
  // construction's offset.
  void Section(const MbCartPoint3D& a, const MbCartPoint3D& b, const MbVector3D& na, const MbVector3D& nb,
               MbCartPoint3D& pm, double& weight, double& cosine, MbVector3D& m1, MbVector3D& m2,
               MbVector3D& work) const;
  // The basis values of the cached weight at v.
  void Basis(double v) const;
  // sum_i c[i] X[i] over the rows (P1, Pm, P2) of derivative order k of the cached u.
  MbVector3D Blend(const double (&c)[3], int k, double u) const;
  // The contact curve's point and first derivative at u (extending forms) and its support's normal
  // there, from one evaluation of its 2D curve and of its support.
  static void ContactAt(const MbSurfaceCurve& c, double u, MbCartPoint3D& p, MbVector3D& d, MbVector3D& n);
  // The support normal of a contact curve at u (extending forms).
  static MbVector3D SupportNormal(const MbSurfaceCurve& c, double u);

  MbCurve3D* middle;
  double dist1;
  double dist2;
  double radius;
  bool equal;
  // The cross-section cache (see above).
  mutable double cu;
  mutable double cv;
  mutable MbCartPoint3D pm, p1, p2;
  mutable MbVector3D dm, d1u, d2u;
  mutable MbVector3D n1, n2;
  mutable double w;
  // The cosine of the opening angle (the angle taken from it when asked), and the unit of
  // dist1 N1 + dist2 N2 (zero when that is below kLeastOffset R).
  mutable double cosine;
  mutable MbVector3D qUnit;
  mutable double b[3], bd[3];
  mutable double W, Wd;
};

// A new fillet (use count 0, the caller's) on the contact curves CreateSmoothContactCurves makes
// from the two point lists, with the two distances; null when they cannot be made. Not offered to
// hosts.
MbFilletSurface* CreateFilletSurface(const MbSurface& surface1, SArray<MbCartPoint>& points1,
                                     const MbSurface& surface2, SArray<MbCartPoint>& points2, double dist1,
                                     double dist2);
