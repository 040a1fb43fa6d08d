// A curve given by a 2D curve in the parameter plane of a surface: the point at t is the surface
// point at the 2D curve's (u(t), v(t)).
#pragma once

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve/curve3d.h"

class MbSurface;
class MbMatrix;
class MbRect;

// Type code 36. The curve holds its 2D curve and its surface by use counts and is never without
// either: a curve made for the stream holds stand-ins (an empty spline surface, a point curve at
// the origin) until its record gives it both, and keeps them when the record lacks one. The surface held is
// always the GetSurface() of the one given.
//
// Evaluation goes through a one-point cache: the 2D point and first derivative at t and the
// surface's first derivatives there (its extending forms, the UV point used as it is). It is keyed
// by t (within 1e-10) and by the form: a correcting call never reuses what an extending call left
// at the same t, and the reverse. A caller asking for the point and the derivatives at one t makes
// the 2D curve and the surface evaluate their first-order terms once. The cache is emptied by
// Refresh, which every change of shape made through this curve calls; a change made to the 2D
// curve or the surface from outside must be followed by Refresh.
//
// Derivatives follow the chain rule over both carriers; on a plane (type code 46) the surface's
// second and third derivatives are left out (they vanish there). On a curve that is closed while
// its 2D curve is not (a 2D line across the period of a closed surface), the correcting forms wrap
// t by whole periods first.
class MbSurfaceCurve : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // 2D curve c itself (same) or its Duplicate; surface s.GetSurface(); closedness checked.
  MbSurfaceCurve(const MbSurface& s, const MbCurve2D& c, bool same);
  // The straight UV curve from p1 to p2: a segment over [0, 1] for type mt_LineSegment or a UV
  // length within Math3D::paramEpsilon of 1; otherwise the segment reparametrised over [0, length].
  MbSurfaceCurve(const MbSurface& s, const MbCartPoint& p1, const MbCartPoint& p2, MbeObjType type);
  // Segment j of contour i of a bounded surface (both taken cyclically, from 1); otherwise, and
  // when that finds nothing, the straight curve from parameter corner i to corner j as the
  // two-point constructor makes it (type mt_LineSegment when the bounded branch found nothing).
  MbSurfaceCurve(const MbSurface& s, int i, int j, MbeObjType type);
  // Takes over c itself (may be null: the stand-in is then held until ChangeCurve); open, no
  // closedness check.
  MbSurfaceCurve(MbCurve2D* c, MbSurface& s);
  // A Duplicate of the other's 2D curve, the same surface object, the other's closed flag.
  MbSurfaceCurve(const MbSurfaceCurve& other);
  // The curve of the stream: stand-ins for both carriers.
  explicit MbSurfaceCurve(TapeInit tag);
  // Releases both carriers.
  ~MbSurfaceCurve() override;
  MbSurfaceCurve& operator=(const MbSurfaceCurve&) = delete;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbSurfaceCurve* Duplicate() const override;
  // Same type code, 2D curves IsSame, surfaces IsSame.
  bool IsSame(const GeometricItem& other) const override;
  // Same type code, 2D curves equal kind by kind (the 2D IsEqual on MatObj), surfaces IsEqual.
  bool IsEqual(const GeometricItem& other) const override;
  // For an IsEqual curve: 2D curve and surface set equal to the other's, its closed flag; true.
  // False, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // The surface changes only when this curve is its sole holder (a shared surface belongs to its
  // other holders too); the 2D curve is not changed; then Refresh.
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The 2D curve's Refresh; the cache emptied.
  void Refresh() override;

  // ---- MbCurve3D ----------------------------------------------------------------------------
  // A new curve on a Duplicate of the surface over a duplicate of the 2D curve.
  MbCurve3D* CurveDuplicate() const override;
  // When this curve is the surface's sole holder and the surface's Scale rescales its parameters
  // by (fu, fv): the 2D curve's Scale(fu, fv, factor) and its result; otherwise false. Refresh.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  double GetTMax() const override;
  double GetTMin() const override;
  // The closed flag (CheckClosed).
  bool IsClosed() const override;
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  // Inverts the 2D curve in place (for every holder of it); Refresh.
  void Inverse() override;
  // MakeCurve(true), then its Nurbs; false, nurbs untouched, when no space curve is made.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new surface curve on the same surface over the 2D piece CreateCurveSegment(curve, t1, t2,
  // sense); the default of the curve interface when no piece is made.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // The chord step: the 2D chord step at the sag carried into the parameter plane, bounded by the
  // surface's own steps along the UV direction (by the rectangle's diagonal on a planar surface).
  // At a stationary UV point: the 2D step for a point curve, the default otherwise.
  double Step(double t, double sag) const override;
  // The turning step: the 2D one, bounded by twice the surface's turning steps along the UV
  // direction (the 2D one alone on a planar surface).
  double DeviationStep(double t, double angle) const override;
  // false, info untouched: the surface curve gives no break information.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // On a plane whose axes are equally long: that length times the 2D length; else the default.
  double GetMetricLength() const override;
  // The default integration, split where the speed may jump or bend sharply: at the breaks of the
  // 2D curve (its GetBreakInfo) and where it crosses a knot line of the surface (a line of a
  // closed direction repeated by whole periods, the seam among them); a bounded number of pieces
  // (a stored surface may hold any number of knots), whose walks all share the one cap of a walk.
  double CalculateLength(double t1, double t2) const override;
  // On a plane the 2D box carried onto it (cube emptied first); for a polyline the box of its
  // vertices' images; else the default.
  void CalculateGabarit(MbCube& cube) override;
  // On a plane the 2D estimate times the mean axis length; else the default.
  double GetLengthEvaluation() const override;
  // On a plane the 2D curve's answer; else the default.
  bool IsStraight() const override;
  // The surface's IsPlanar.
  bool IsPlanar() const override;
  // When both are surfaces and old's GetSurface() is this curve's surface: ChangeSurface(repl).
  // Nothing otherwise.
  void ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& replacement) override;
  // A point curve: t = tmin, true. Otherwise the best of the samples along the guarded walk (by 1
  // on a polyline, else by DeviationStep at Math3D::deviateSag, tmax the last) refined by the
  // Newton search; true with the refined t when it converged no farther than the best sample
  // (within a relative Math3D::paramRegion of the squared distance); false, t the best sample,
  // otherwise.
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  // On a plane through a plane curve of the 2D curve; else the default.
  double DistanceToPlace(const MbPlacement3D& place, double& t, double& angle) const override;
  // MakeCurve(true), then its GetMap; null when no space curve is made.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;

  // ---- the operation the surface curve adds -------------------------------------------------
  // False, nothing changed, when old's GetSurface() is not the surface; otherwise the 2D curve
  // transformed by m, the surface replaced (ChangeSurface), true.
  virtual bool ChangeCarrierBorne(MbSurface& oldSurface, MbSurface& replacement, MbMatrix& m);

  // ---- members ------------------------------------------------------------------------------
  const MbSurface& GetSurface() const { return *surface; }
  const MbCurve2D& GetCurve() const { return *curve; }
  MbCurve2D& SetCurve() { return *curve; }

  // Recomputes the closed flag: closed 2D curve; else on a surface closed in a direction (and for
  // any 2D curve but a point curve) the end points brought into the rectangle by the periods lie
  // within GetURegion() and GetVRegion(). Then Refresh.
  void CheckClosed();
  // Fills the cache for t (see above); with ext false t is corrected (wrapped on a closed curve
  // over an open 2D curve, then as the 2D curve's PointOn corrects it).
  void CalculateCurve(double& t, bool ext) const;
  // n := the surface's _Normal at the 2D point at t (t corrected).
  void SurfaceNormal(double& t, MbVector3D& n) const;
  // (u, v) := the 2D point at t (t corrected).
  void GetSurfacePar(double& t, double& u, double& v) const;
  // Adds the 2D curve's box to r (r not emptied).
  void CalculateUVLimits(MbRect& r) const;
  // w := SurfaceNormal x FirstDer at t, made unit unless it is zero.
  void Transversal(double& t, MbVector3D& w) const;
  // Crossings with the parameter line v = c (u = c): nothing unless c lies strictly within the 2D
  // box widened by Math::LengthEps; else the 2D crossing parameters appended to ts and their
  // points, with v (u) set to c, to pts. Nothing is emptied.
  void GetUPairs(double c, SArray<MbCartPoint>& pts, SArray<double>& ts) const;
  void GetVPairs(double c, SArray<MbCartPoint>& pts, SArray<double>& ts) const;
  // A new space curve of the same points (the flag is not used): on a plane the analogous 3D curve
  // of the 2D curve (null when it has none); else the iso-curve of CreateUV; else a cubic spline
  // interpolating this curve.
  MbCurve3D* MakeCurve(bool flag) const;
  // MakeCurve(true) trimmed to [t1, t2]; null when either step makes nothing.
  MbCurve3D* MakeCurve(double t1, double t2, bool flag) const;
  // For a 2D line segment (trimmed and reparametrised wrappers unwrapped) along a parameter
  // direction: the surface's iso-curve over the segment's range, run in the segment's direction
  // and brought to this curve's range; null otherwise (and for the exaction and offset surfaces,
  // and the v-curves of the evolution surface).
  MbCurve3D* CreateUV() const;
  // Both lie on one surface object and their 2D curves coincide: in the same direction for
  // sense > 0, the opposite one for sense < 0, either for 0 (a polyline checked vertex by vertex
  // against the other 2D curve).
  // Null other: false.
  bool IsSameCurvePoints(const MbSurfaceCurve* other, int sense) const;
  // The 2D curves equal kind by kind (the 2D IsEqual on MatObj); SetCurveEqual sets them equal
  // and checks closedness (false, nothing changed, when they are not).
  bool IsCurveEqual(const GeometricItem& other) const;
  bool SetCurveEqual(const GeometricItem& other);
  // False when c is the 2D curve already; else c itself held instead, closedness checked, true.
  bool ChangeCurve(MbCurve2D& c);
  // False when s.GetSurface() is the surface already; else that surface held instead,
  // closedness checked, true.
  bool ChangeSurface(MbSurface& s);

  // The curve interface's part, then the surface and the 2D curve as object pointers (each
  // shared when held more than once). A missing carrier, an object of another kind, or a 2D curve
  // reaching beyond the stored magnitude (1e100) keeps the stand-in and sets tapeBadObject;
  // closedness follows from what is held.
  static void Read(reader& in, MbSurfaceCurve* obj);
  static void Write(writer& out, const MbSurfaceCurve* obj);

private:
  // The chain rule of order 2 and 3 at the cached point, from the 2D derivatives d2 (and d3).
  void Second(const MbVector& d2, MbVector3D& d) const;
  void Third(const MbVector& d2, const MbVector& d3, MbVector3D& d) const;
  // The surface is a plane (type code 46).
  bool OnPlane() const;
  // The plane's placement: origin and axes as _PointOn(0, 0), _DeriveU and _DeriveV give them.
  MbPlacement3D PlanePlacement() const;
  // Holds the straight UV curve from p1 to p2 (the two-point constructor's rule).
  void MakeStraight(const MbCartPoint& p1, const MbCartPoint& p2, MbeObjType type);

  MbCurve2D* curve;
  MbSurface* surface;
  bool closed;
  // The evaluation cache: t0 = kNoParam when empty.
  mutable double t0;
  mutable bool ext0;
  mutable MbCartPoint uv;
  mutable MbVector duv;
  mutable MbVector3D su, sv;
};
