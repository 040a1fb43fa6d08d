// The curve along which two surfaces meet, held as one 2D curve in the parameter plane of each
// surface on one common parameter t.
#pragma once

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/matrix_nn.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/surface/surface_curve.h"

class MbCubicSpline;
class MbCubicSpline3D;
class MbCurve2D;
class MbFloatPoint3D;
class MbNurbs3D;
class MbPlacement3D;
class MbPolygon3D;
class MbMatrix;
class MbSurface;
class MbVector;

namespace detail {
// The orientation rule of a seam edge: the first 2D curve is chosen when (edgeSense = f) = (s =
// faceSense), f saying that the first curve runs forward along its main axis and s that the second
// starts on its left-hand side.
bool ChoosesFirstCurve(bool f, bool s, bool faceSense, bool edgeSense);
} // namespace detail

// Type code 37. curveOne lies on the first surface and curveTwo on the second, each a surface
// curve held by value (its 2D curve and its surface by use counts, its closedness and its own
// cache). Neither half is ever without a surface or a 2D curve: after a damaged record a half
// keeps the stand-ins its surface curve's reader holds (an empty spline surface, a point curve at
// the origin over [0, 1]), so every operation answers without touching a missing part.
//
// Build type 1 means the 2D curves approximate the intersection (UV polylines through traced
// points, parametrised by vertex index, or splines through them): every evaluation refines the
// pair of parameter points onto both surfaces. Every other value is exact (-1 included: the two
// halves were given one and the same 2D curve) and is kept as read.
//
// The range is the common part of the two halves' ranges; the curve is closed when either half
// is. The constructors bring the two 2D curves onto one range (Normalize), except the one from two
// pairs of parameter points.
//
// Evaluation goes through a one-point cache of the two parameter points at cacheT, which holds
// while |t - cacheT| < 1e-14; Refresh empties it. Outside the range (beyond Math3D::paramEpsilon)
// an approximate curve starts from the base extension of the curve (the point at the nearer end
// plus the end derivative times the distance), which evaluates the nearer end first and so refills
// the cache: one level of re-entry, never more, since the end lies inside.
//
// The refinement puts a point of both surfaces into the plane through the midpoint M of the two
// surface points, spanned by A and B and normal to the curve to first order (the plane Newton):
// - A = N1, B = N2 made orthogonal to it; at parallel normals (RoundColinear) the plane is built
//   from the unit mean derivative T: A = N2 - (N2.T) T, B = T x A;
// - six unknowns (a, b, u1, v1, u2, v2); the equations are written from the reference point whose
//   two distances to the others are the smallest, comparing e1 + e2, e1 + e3, e2 + e3 with
//   e1 = |Q - S1|, e2 = |S1 - S2|, e3 = |S2 - Q| (Q first, S1 next, else S2);
// - GaussEquation at Math3D::paramEpsilon; a singular system converges when e1, e2, e3 all lie
//   below w Math3D::paramEpsilon (w the mean of max(|A|, |B|) and of each surface's larger first
//   derivative), else fails;
// - a correction of a parameter beyond 1000 on a surface that is not a plane fails; a parameter
//   correction beyond 2.0 on such a surface is clamped to 2.0, its sign kept;
// - six corrections below Math3D::paramEpsilon converge; they are applied except on the first step;
// - the limit is 16 steps after the first, doubled once to 32 when the corrections at step
//   limit - 2 are all below 1000 Math3D::paramEpsilon: at most 33 solves;
// - a non-finite iterate fails.
// A failed refinement restores the two saved points, then accepts one projection of the second
// surface point onto the first surface (or else of the first onto the second; PointProjectionNewton,
// 8 iterations, extended) that moves neither parameter by 0.05 or more. Each parameter is then
// snapped to its surface's bound within 1e-7, and cacheFound says whether the Newton converged.
//
// Vertices of two UV polylines are exact: at t within Math3D::paramRegion of a vertex index k
// (k = max(0, floor(t - 1e-8)), or k + 1) the polyline points are used as they stand. The vertex
// must exist on both polylines (each of two points or more); a parameter that is not finite, or
// beyond a polyline's last vertex, is no vertex.
class MbSurfaceIntersectionCurve : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // curveOne on s1 over c1, curveTwo on s2 over c2: each 2D curve itself (its count raised) when
  // its keep flag is set, else a duplicate; then Normalize.
  MbSurfaceIntersectionCurve(const MbSurface& s1, const MbCurve2D& c1, const MbSurface& s2,
                             const MbCurve2D& c2, int buildType, bool keepOne, bool keepTwo);
  // The straight UV segments p1 -> p2 on s1 and q1 -> q2 on s2 (plain segments over [0, 1] each);
  // build type 0; not normalised, so each keeps its own range.
  MbSurfaceIntersectionCurve(const MbSurface& s1, const MbCartPoint& p1, const MbCartPoint& p2,
                             const MbSurface& s2, const MbCartPoint& q1, const MbCartPoint& q2);
  // A duplicate of c1 on s1; on s2 the straight UV curve q1 -> q2 as the surface curve makes it for
  // c1's kind (plain for a segment, else reparametrised over its length); then Normalize.
  MbSurfaceIntersectionCurve(const MbSurface& s1, const MbCurve2D& c1, const MbSurface& s2,
                             const MbCartPoint& q1, const MbCartPoint& q2, int buildType);
  // The mirror image: the straight curve p1 -> p2 on s1 for c2's kind, a duplicate of c2 on s2.
  MbSurfaceIntersectionCurve(const MbSurface& s1, const MbCartPoint& p1, const MbCartPoint& p2,
                             const MbSurface& s2, const MbCurve2D& c2, int buildType);
  // Each half copied (a duplicate of its 2D curve, the same surface), the build type; no space curve.
  MbSurfaceIntersectionCurve(const MbSurfaceIntersectionCurve& other);
  // The curve of the stream: both halves on their stand-ins, build type 0.
  explicit MbSurfaceIntersectionCurve(TapeInit tag);
  // An empty curve on two surfaces, each half on the stand-in 2D curve until it is given one.
  MbSurfaceIntersectionCurve(MbSurface& s1, MbSurface& s2);
  // ReleaseSpaceCurve, then the halves release their carriers.
  ~MbSurfaceIntersectionCurve() override;
  MbSurfaceIntersectionCurve& operator=(const MbSurfaceIntersectionCurve&) = delete;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  // The copy constructor's curve.
  MbCurve3D* Duplicate() const override;
  // Another intersection curve whose halves are IsSame pairwise (2D curves and surfaces).
  bool IsSame(const GeometricItem& other) const override;
  // Another intersection curve whose halves are IsEqual pairwise (2D curves and surfaces).
  bool IsEqual(const GeometricItem& other) const override;
  // For an IsEqual curve: each 2D curve takes the other's data, the halves re-check closedness,
  // the space curve is replaced by a duplicate of the other's (none when it has none), Refresh;
  // true. The build type is kept. False, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // The space curve (taken from a projection curve first when there is none) and both halves
  // transformed (a half changes its surface only when it is that surface's sole holder); Refresh.
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // Both halves refresh; the evaluation cache and the length estimate are emptied. The space curve
  // stays.
  void Refresh() override;

  // ---- MbCurve3D ----------------------------------------------------------------------------
  // A fully independent copy: the main constructor over duplicates of both surfaces and of both
  // 2D curves, the same build type.
  MbCurve3D* CurveDuplicate() const override;
  // The space curve (taken from a projection curve first when there is none) scaled and brought
  // back to the range it had; Refresh; false. The halves are not scaled (see ScalePlus).
  bool Scale(double sx, double sy, double sz, double& factor) override;
  // The smaller of the halves' maxima and the larger of their minima.
  double GetTMax() const override;
  double GetTMin() const override;
  // Either half closed.
  bool IsClosed() const override;
  // CheckParam(t); build type 1: CalculatePointOn, else GetPointOn.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  // CheckParam(t); build type 1: CalculateFirstDer, else GetFirstDer.
  void FirstDer(double& t, MbVector3D& d) const override;
  // CheckParam(t); the mean of the halves' derivatives, every build type.
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  // The unit tangent: N1 x N2 at the halves' parameter points (t corrected by the first 2D
  // curve's PointOn), turned along the mean space derivative Dm; Dm made unit where the cross
  // product is not above Math3D::paramEpsilon w / 4 (w the sum of |Su| + |Sv| of both surfaces).
  void Tangent(double& t, MbVector3D& v) const override;
  // An open curve beyond its range (no tolerance): CalculatePointOn(t), the extension; else PointOn.
  void _PointOn(double t, MbCartPoint3D& p) const override;
  // An open curve beyond its range by more than Math3D::paramEpsilon: CalculateFirstDer(t);
  // else FirstDer.
  void _FirstDer(double t, MbVector3D& d) const override;
  // The mean of the halves' extending derivatives.
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  // Both 2D curves reversed (once when both halves hold the same one), as are the space curve and
  // its images; Refresh.
  void Inverse() override;
  // Each 2D curve cut by CreateCurveSegment(t1, t2, sense): a new curve on the same surfaces over
  // the two pieces (normalised), the same build type. When either piece fails, the default of the
  // curve interface.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // The piece between the points located nearest to p1 and p2 (NearPointProjection without
  // extension, on the space curve when the build type is not 1 and CreateSpaceCrv gives one
  // without images over the curve's own range, else on this curve; one not located stands for the
  // end it would start or end at): the region (ta, tb),
  // or (tb, ta) for sense false, as CheckTrimmedRgn corrects it; null when it refuses it. The whole
  // curve from tmin gives a duplicate. Otherwise each 2D curve is trimmed by the 2D rule below
  // (approximate curves with the refined end points), straight pieces between the end points
  // replacing both when either fails (two-point polylines for build type 1, segments otherwise);
  // a new curve on the same surfaces, the same build type. Reversed for sense false.
  MbSurfaceIntersectionCurve* Trimmed(const MbCartPoint3D& p1, const MbCartPoint3D& p2, bool sense) const;
  // The 2D trimming rule: c over [r1, r2], across its seam when seam (a closed c trims across its
  // own seam): the head from r1 to c's end and the tail from c's start to r2 moved by c's end
  // point minus its start point so that it continues the head, joined (a NURBS tail appended, other
  // pieces as segments of a new contour). NURBS pieces are made for poly (build type 1) and, across
  // the seam, for an innermost basis of kinds 5, 12 to 15 or 24 (kind 11 drops the seam); with
  // poly a NURBS result starts at e1 and, unless closed, ends at e2, and an order-2 one becomes a
  // polyline through its control points. A new 2D curve (count 0) or null.
  static MbCurve2D* TrimUVCurve(bool seam, const MbCurve2D& c, double r1, double r2, bool poly,
                                MbCartPoint e1, MbCartPoint e2);
  // The step of the planar surface's half (the first first); otherwise the first half's, or the
  // mean of both halves' unless both lie on one surface object over IsSame 2D curves. An
  // approximate curve over a polyline steps at most min(5, floor(R / n) + 1) (R = tmax - tmin;
  // n = 64 closed, 16 open, halved when 10 < L / R / sag <= 20 and quartered at or below 10, L the
  // length estimate).
  double Step(double t, double sag) const override;
  // As Step with the halves' turning steps, the smaller of the two (the first alone on one
  // surface object). An approximate curve's step above Math3D::paramDeltaMax is that bound outside
  // [tmin, tmax - Math3D::paramDeltaMax), else it stops at the next vertex index, but never below
  // Math3D::paramDeltaMin.
  double DeviationStep(double t, double angle) const override;
  // False, info untouched.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // The second half's box when its surface is planar, else the first's (cube as the surface
  // curve's CalculateGabarit leaves it).
  void CalculateGabarit(MbCube& cube) override;
  // Both halves replace a surface whose base is old's by repl; then, always, ReleaseSpaceCurve and
  // Refresh.
  void ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& repl) override;

  // ---- polygons, lengths and measures -------------------------------------------------------
  // Every walk below steps by Step or DeviationStep (by 1 where build type 1 says so), each step
  // raised to at least GetTRegion() (Math3D::paramRegion in the length estimate, which GetTRegion
  // itself stands on); a step that is not finite ends the walk at its end, and the
  // intervals are capped by the shared walk, so no curve can keep a caller waiting.
  //
  // PointOn(t0), then _PointOn at each Step(t, sag) to exactly GetTMax (the last step ends there
  // within Math3D::paramEpsilon), appended as float points; room for 100 more reserved first, the
  // storage trimmed to the count at the end.
  void CalculatePolygon(double sag, MbPolygon3D& poly) override;
  // Either surface curve straight, else the general test of the curve interface.
  bool IsStraight() const override;
  // Asked of curveOne when its surface is a plane (type code 46), else of curveTwo.
  double DistanceToPlace(const MbPlacement3D& place, double& t, double& angle) const override;
  // The metric length of the half on a planar surface (the first first), else CalculateLength
  // over the range. Nothing cached.
  double GetMetricLength() const override;
  // Cached until Refresh: the estimate of the half on a planar surface (the first first), else the
  // midpoint sum of |GetFirstDer| over the walk (steps of 1 for build type 1, else
  // DeviationStep(t, Math3D::deviateSag)).
  double GetLengthEvaluation() const override;
  // The 7-point rule over each interval of the walk of GetLengthEvaluation across [t1, t2] (the
  // limits swapped when t1 > t2) on |D|, D the mean of the halves' _FirstDer. Never negative; zero
  // for limits that are not finite.
  double CalculateLength(double t1, double t2) const override;
  // The centre weighted by arc length over the same walk and rule, the point the mean of the
  // halves' _PointOn; centre cleared first, left at the origin when the total weight is zero.
  void CalculateWeightCentre(MbCartPoint3D& centre) override;
  // Moves t by the arc length |length| forward (direction >= 0) or back (the speed |D| probed
  // 0.005 ahead, steps at most 1 for build type 1, else DeviationStep(t, Math3D::deviateSag));
  // at most 1000 iterations. True, t unchanged, for length 0; false, t unchanged, for a stall or a
  // length or t that is not finite; false with t where it got when the iterations run out.
  bool DistanceAlong(double& t, double length, int direction) override;
  // Forward to the space curve, built first when there is none (CreateSpaceCrv); when none can be
  // made: false, nurbs untouched. t1 and t2 are this curve's parameters: on a space curve of
  // another range (the implicit constructions) each becomes the parameter of its point there.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // Forwards to the space curve likewise (range, in this curve's parameters, carried over the same
  // way and left as the caller gave it); when none can be made: null.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;

  // ---- the operation the surface curve adds -------------------------------------------------
  // Each half on old's base surface transforms its 2D curve by m (a 2D curve both halves hold is
  // transformed once) and takes repl; when either did, ReleaseSpaceCurve and Refresh. Whether
  // either did.
  virtual bool ChangeCarrierBorne(MbSurface& oldSurface, MbSurface& repl, MbMatrix& m);

  // ---- the polyline of a face loop and the convex-concave changes --------------------------
  // The polyline of the 2D curve that ChooseCurve(surface, faceSense, edgeSense) gives (nothing
  // when none): points at t0 = tmin, then at each step (DeviationStep(t, sag) for stepMode > 0,
  // else Step(t, sag)), the last exactly at tmax once t passes tmax - 0.0001. A polyline (build
  // type 1 or a UV polyline half) may take a coarse step of c = min(floor(R / n) + 1, 5) parameter
  // units (R = tmax - tmin, n = 64 closed, 16 open; for step mode 0 halved when 10 < L / R / sag <=
  // 20 and quartered at or below 10, L the length estimate) where the chord P -> Q over it is
  // shorter than 5 sag and its midpoint lies within 2 sag of it (step mode > 0: the sine of the
  // angle of the half chord below 2 sag). With edgeSense the points are appended; without it each
  // is inserted at the count on entry, so this call's points follow what was there in decreasing
  // parameter order. space, when given, gets the curve's points (GetPointOn) at the same places.
  // A polyline reserves its count ahead, bounded by the walk's cap. In step mode 0 a step of a
  // curve that is not a polyline whose chord leaves the curve (GetPointOn at its middle) by more
  // than 4 sag is divided evenly, at most 4 times and into at most 64 parts a time, until its chord
  // keeps the sag: a circle's step held at its smallest angle still gives loops as fine as the
  // lattice of a surface at that sag.
  void CreatePoly(const MbSurface& surface, bool faceSense, bool edgeSense, double sag, int stepMode,
                  SArray<MbCartPoint>& params, SArray<MbFloatPoint3D>* space) const;
  // Only when either surface is lofted, ruled or an exaction surface, or both are cylinders:
  // appends (within Math3D::paramNear, inside the range by more than that) the parameters where
  // T . (N1 x N2) changes sign and ConvexoConcaveNewton(12) confirms a touching of the surfaces.
  // Whether params holds any entry, those it held on entry included.
  bool IsConvexoConcave(SArray<double>& params) const;
  // Newton on |N1 x N2| from t, at most iterations steps (doubled once when converging): 1 on
  // convergence, and at the end 1 for normals parallel within rounding (RoundColinear), else 0
  // when the budget ran out and -1 after a break-off. A t that is not finite gives -1, unchanged.
  int ConvexoConcaveNewton(int iterations, double& t) const;

  // ---- evaluation ---------------------------------------------------------------------------
  // Into [tmin, tmax]: a closed curve by whole periods (t >= tmin, then t <= tmax), an open one
  // clamped. A t that is not finite, or a period that is not positive, is clamped.
  void CheckParam(double& t) const;
  // Fills the evaluation cache for t (see above).
  void CalculateCurve(double t) const;
  // CalculateCurve(t); the cached parameter points; the result is whether they are common to both
  // surfaces (an exact curve, a polyline vertex, a converged refinement).
  bool PointOn(double t, MbCartPoint& uv1, MbCartPoint& uv2) const;
  // The midpoint of the halves' points, each half correcting its own copy of t in its own range.
  void GetPointOn(double& t, MbCartPoint3D& p) const;
  // A polyline vertex (inside the range up to Math3D::paramEpsilon, or on a closed curve) as
  // GetPointOn gives it; else the midpoint of the surface points at PointOn(t, uv1, uv2).
  void CalculatePointOn(double t, MbCartPoint3D& p) const;
  // The mean of the halves' first derivatives, each at its own copy of t.
  void GetFirstDer(double& t, MbVector3D& v) const;
  // The mean of the halves' extending derivatives D1, D2 weighted so that the shorter counts more
  // ((|D2| D1 + |D1| D2) / (|D1| + |D2|), zero when both are); where PointOn(t, uv1, uv2) finds a
  // common point with normals not parallel (RoundColinear), turned onto N1 x N2 with its length
  // and its side kept.
  void CalculateFirstDer(double t, MbVector3D& v) const;
  // tangent as Tangent makes it; side1 = N1 x tangent, side2 = tangent x N2 (not unit). True when
  // the tangent came from the normals, false when from the mean derivative.
  bool TransversalReper(double& t, MbVector3D& tangent, MbVector3D& side1, MbVector3D& side2) const;
  // CheckParam(t); N1 x N2 at the 2D curves' points (not unit), true; zero and false for normals
  // parallel in the coarse sense (RoundColinear).
  bool Direction(double& t, MbVector3D& v) const;

  // ---- the halves -----------------------------------------------------------------------------
  // Both halves' 2D curves equal kind by kind (surfaces not compared).
  bool IsCurveEqual(const GeometricItem& other) const;
  // As SetEqual under IsCurveEqual; the space curve is only released.
  bool SetCurveEqual(const GeometricItem& other);
  // The surfaces of the halves; a blend bound (type code 89) stands for the blended edge surface
  // it holds (detail::BlendBoundEdge).
  MbSurface* GetOneSurfacePnt() const;
  MbSurface* GetTwoSurfacePnt() const;
  // Either half lies on a blend bound.
  bool IsSmooth() const;
  // Of c1 (standing for the first surface) and c2 (the second), the one on s: s.GetSurface() is
  // one of GetOneSurfacePnt and GetTwoSurfacePnt, or, when both are that surface (a seam), the one
  // the orientation rule gives for the face's faceSense and the edge's edgeSense. Null when s is
  // neither surface.
  MbCurve2D* ChooseCurve(const MbCurve2D& c1, const MbCurve2D& c2, const MbSurface& s, bool faceSense,
                         bool edgeSense) const;
  // The form above on the halves' 2D curves.
  MbCurve2D* ChooseCurve(const MbSurface& s, bool faceSense, bool edgeSense) const;
  // CreateSpaceCrv, then ChooseCurve on the space curve's images where present (each in place of
  // its half's 2D curve).
  MbCurve2D* ChooseCurvePlus(const MbSurface& s, bool faceSense, bool edgeSense) const;
  // A seam edge (both halves on s.GetSurface()) along u or along v with the two 2D curves apart:
  // the mean offset of their ends, (0, h) along u or (h, 0) along v, leading from the other 2D
  // curve to the one the orientation rule chooses; true. False, v untouched, otherwise (all
  // comparisons against Math3D::paramRegion).
  bool GetMoveVector(const MbSurface& s, bool faceSense, bool edgeSense, MbVector& v) const;
  // The longest N1 x N2 among the normals taken at distance d to either side of each 2D curve at t
  // (the point on the curve itself where f1 or f2 classifies the side point outside), pairs that are
  // parallel (Colinear) left out; true when one was taken, false with v zero otherwise. t is
  // corrected by the 2D curves.
  bool NearDirection(double& t, MbSurface& f1, MbSurface& f2, MbVector3D& v, double d) const;
  // The half holding old takes repl (curveOne first); Refresh when it changed; the space curve
  // stays. Whether a half changed.
  bool ChangeCurve(MbCurve2D* old, MbCurve2D& repl);
  // The half whose 2D curve ChooseCurve gives for s takes repl's base surface; when it changed,
  // ReleaseSpaceCurve and Refresh. Whether it changed.
  bool ChangeSurface(MbSurface& s, MbSurface& repl, bool faceSense, bool edgeSense);
  // curveOne takes s1 and curveTwo s2 (both tried); when either changed, ReleaseSpaceCurve and
  // Refresh. Whether either changed.
  bool ChangeSurfaces(MbSurface& s1, MbSurface& s2);
  // The 2D curve that ChooseCurve gives for s scaled by (su, sv) and brought back to the range the
  // curve had (a 2D curve both halves hold is copied first, so the other half keeps it), held by
  // its half; the matching image of the space curve the same way; Refresh. Nothing when s carries
  // neither 2D curve.
  void ScalePlus(double su, double sv, const MbSurface& s, bool faceSense, bool edgeSense);
  const MbSurfaceCurve& GetCurveOne() const { return curveOne; }
  const MbSurfaceCurve& GetCurveTwo() const { return curveTwo; }
  int GetBuildType() const { return buildType; }
  const MbCurve3D* GetSpaceCurve() const { return spaceCurve; }
  const MbCurve2D* GetSpaceUVOne() const { return spaceUVOne; }
  const MbCurve2D* GetSpaceUVTwo() const { return spaceUVTwo; }

  // Brings both 2D curves onto one range. Ranges apart by more than Math3D::paramRegion: a
  // reparametrised first curve is mapped onto the second's range, else a reparametrised second
  // onto the first's; else one curve is wrapped in a new reparametrised curve over the other's
  // range: the second when it is a segment, or when the first is not one and the second's range is
  // shorter; otherwise the first. Ranges that agree with both curves reparametrised: bases on
  // ranges agreeing within Math3D::paramRegion are both held bare; otherwise one half holds its
  // bare basis and the other's reparametrisation is mapped onto that basis's range (the first is
  // unwrapped when the second basis is a segment, or the first is not one and the second's basis
  // range is shorter). Then Refresh.
  void Normalize();
  // Two 2D pieces p [a, b] and q [c, d] (new, the caller's) onto one range within eps: nothing when
  // both ends agree; else a segment or reparametrised q takes [a, b]; else such a p takes [c, d];
  // else the piece with the shorter range takes the other's (p on equal lengths). A piece that is
  // reparametrised is mapped (Init); any other is replaced by a new reparametrised curve holding
  // it, and the pointer then names the wrapper.
  static void MatchParamRanges(MbCurve2D*& p, MbCurve2D*& q, double eps);
  // Splits at t: this curve keeps [tmin, t] (keepStart) or [t, tmax], and the other part is
  // returned as a new curve on the same surfaces and build type. Null, nothing changed, when a part
  // is shorter than Math3D::paramEpsilon, t is not finite, a cut fails, or both kept pieces are
  // shorter than GetTRegion(); null, this curve shortened, when only the other part fails so. Both
  // 2D curves end on one range (MatchParamRanges); the space curve is dropped; Refresh.
  MbSurfaceIntersectionCurve* BreakCurve(double t, bool keepStart);
  // Shortens this curve to [t1, t2] (swapped when t1 > t2): false, nothing changed, for a piece
  // below Math3D::paramEpsilon min(L, 1) (L the range's length), for the whole range (both ends
  // within GetTEpsilon()) or when a cut fails. Cutting one end only first makes the cut an exact
  // node (InsertPoints); cutting the start, the end then follows the curve's end after that
  // insertion, so a vertex added there does not cost the last segment. Both 2D curves end on one
  // range; the space curve is dropped; Refresh; true.
  bool TruncateCurve(double t1, double t2);
  // Build type 1: makes t a node of both approximate 2D curves, moving t onto it; true. Two
  // polylines of equal counts (two points or more) and upper bounds, at a refined common point:
  // a t within GetTRegion() of a vertex is one already; else the vertex within 0.005 of t, or whose
  // points lie within 0.005 of the refined points in u and v (indices modulo the point count; not
  // the first or the last), takes the refined points; else they are inserted after vertex
  // floor(t - 1e-8). Two Hermite curves or two cubic splines take the refined points at t. Any other
  // pair, a parameter that is not finite, or no common point: false, nothing changed. Every other
  // build type: true, nothing changed.
  bool InsertPoints(double& t);
  // Releases the space curve and both of its images; all three null afterwards.
  void ReleaseSpaceCurve();
  // With no space curve: a half whose 2D curve's basis is a projection curve gives the space curve
  // (first half first), brought to [tmin, tmax] and held.
  void SpaceCurveFromProjection();

  // ---- completing a curve made on two surfaces ----------------------------------------------
  // The curve of the two-surface constructor completed from the space curve space (held; a space
  // curve held before and its images are released first). A 3D NURBS loses its interior knots; a
  // space curve whose range is shorter than 0.5 is brought to [0, 1]. The first 2D curve is c1 (a
  // 2D NURBS without its interior knots) or the image of space on the first surface; brought to
  // space's range, closed when a closed half's cubic spline. Build type -1: the second half holds
  // the very same 2D curve. Otherwise the second is c2, a duplicate of the first on one surface
  // object, or the image on the second surface, then ConvertToImplicit(Math3D::deltaMin, false).
  // c1 and c2 are handed over (held by the halves). Refresh; false when an image cannot be made or
  // space's range is not finite.
  bool Init(MbCurve3D& space, MbCurve2D* c1, MbCurve2D* c2, int type);
  // As above with build type 0 and both images made (exact projection asked for), the space curve
  // keeping its knots; when either 2D curve is a cubic spline, ConvertToImplicit(Math3D::deltaMin,
  // true).
  bool Init(MbCurve3D& space);
  // Build type 1 from a chain of count traced points and its two ends (each one point, or for
  // kind 84 the end point and a point on the curve near it; kind 72 at both ends with one point each
  // on a closed chain marks a loop). The chain is cut between the ends' inner points, its end
  // vertices set to the end points (to the near point where an end point lies at a pole of that
  // surface), projected vertex by vertex onto each surface (a duplicate on one surface object), a
  // loop's polylines closed; a kind-84 end's parameter point then takes its pole coordinate. With
  // an angle above Math3D::deviateSag, AdeptAngularError(angle). The space curve is released,
  // Refresh. False, with nothing changed, for no points, fewer than two, more than 10^6, a point
  // that is not finite, or an image that cannot be made. ignored is not used.
  bool Init(const MbCartPoint3D* points, int count, double ignored, double angle, const MbCartPoint3D* end1,
            int count1, int kind1, const MbCartPoint3D* end2, int count2, int kind2);

  // ---- the implicit form, gap breaking and angular refinement --------------------------------
  // Turns exact 2D curves into parameter-plane polylines through common points of both surfaces
  // (build type 1): true at once for build type 1; false, nothing changed, when either 2D curve is a
  // 2D NURBS of form 11. With the space curve (CreateSpaceCrv, brought to the curve's range when its
  // own differs), a cubic-spline 2D curve is evaluated through a projection curve. Samples from tmin
  // while the space tangent turns by at most Math3D::deviateSag (a probe's turn floored at a tenth of
  // it, a step at most a quarter of the range); unless exact, each sample refined onto both
  // surfaces (FineConstruct). A sample inside the range (beyond Math3D::constParamRegion of the
  // ends) where the normals are parallel (|N1 x N2| < tolerance) or, unless exact, the refinement
  // fails stops it: a spline-evaluated 2D curve gives way to its projection curve's CreateSpline,
  // false. False, nothing changed, when no projection curve was made and the refinement moved no
  // sample by Math3D::paramEpsilon. Otherwise the former 2D curves are kept as spaceUVOne and
  // spaceUVTwo where those are empty, both halves take polylines (a closed half's last sample
  // dropped), build type 1, Refresh, true. More than 10^6 samples: false, nothing changed.
  bool ConvertToImplicit(double tolerance, bool exact);
  // Cuts the curve at the gap [t1, t2] in the space curve's parameters (CreateSpaceCrv first; the
  // curve's own when there is none): this curve keeps [start, t1] (keepFirst) or [t2, end] and the
  // other part is returned as a new curve on the same surfaces and build type. The 2D curves are cut
  // at t1 and t2 mapped linearly from the space curve's range onto the curve's own. Each part's range
  // is its space piece's (a range shorter than 1 becomes [0, 1]); its 2D curves, space piece and
  // images are brought onto it. Null, nothing changed, when a 2D curve cannot be cut on either side;
  // a failed cut of the space curve or of an image drops that one.
  MbSurfaceIntersectionCurve* BreakWithGap(double t1, double t2, bool keepFirst);
  // Build type 1, two polylines and 0 < angle < 1: where the tangent (N1 x N2 at the vertices; a
  // vertex at a pole moved 0.3 Math3D::deviateSag / angle along its polyline) turns by m
  // Math3D::deviateSag or more between two vertices (m = floor(turn / deviateSag + 0.3), at most
  // floor(angle / deviateSag + 2)), the segment is split into m pieces of equal parameter through
  // refined common points. Otherwise nothing.
  void AdeptAngularError(double angle);
  // Does nothing (the exact refinement of traced nodes is not made).
  void PreciseNodeItem() {}

  // ---- the space curve and its exact forms --------------------------------------------------
  // The space curve is built once and held (each of spaceCurve, spaceUVOne and spaceUVTwo with
  // its use count raised once) until ReleaseSpaceCurve. Shortcuts in order: the space curve of a
  // projection curve; the iso-curve of a straight 2D curve along u or v (CreateUV, the first half
  // first); the implicit construction for build type 1 or a 2D polyline on either half; else the
  // explicit one. The exact forms keep the curve's own range; the implicit and non-smooth
  // constructions give the space curve and its two images the range [0, n Math3D::deviateSag + 1],
  // n the point count of the first image. The curve's own 2D curves and range never change.
  //
  // Refresh, then the shortcuts above unless a space curve is held already; true when one is held
  // afterwards. False, nothing held, for a range not above Math3D::paramEpsilon, fewer than two
  // distinct samples, a sample that is not finite, or more samples than the construction's cap.
  bool CreateSpaceCrv() const;
  // Releases what is held, then the first of: the non-smooth construction for a 2D Bezier curve
  // or contour on either half (through trimmed and reparametrised wrappers); MakeCurvePlane; the
  // ellipse of a plane section of a right circular cylinder given as an unturned cosine wave of
  // frequency 1 (first half first) over the half's range; a cubic spline approximating the first
  // half. The results are stored with count 0 (CreateSpaceCrv holds them).
  void MkCrvExplictInt() const;
  // The non-smooth construction: samples of both parameter points from tmin by the smaller
  // deviation step of the two 2D curves (Math3D::deviateSag; a step below GetTRegion() raised to
  // it, a step that is not finite ending the walk at tmax), the last one at tmax once past tmax -
  // Math3D::deltaMin; the space points the midpoints of the two surface points; chord-length
  // parameters, interior entries closer than Math3D::paramEpsilon to the previous one dropped (and
  // the last but one when it is that close to the last); open cubic splines through the space
  // points and both parameter point lists, the space spline closed when the curve is closed; an
  // image on a straight line with even parameters stored as a 2D segment; all three brought to
  // [0, n Math3D::deviateSag + 1]. More than 10^6 samples, a sample that is not finite or fewer
  // than two distinct parameters: nothing stored.
  void MkCrvNFluentInt() const;
  // Two planes and a straight 2D curve on the first: the segment between the curve's end points.
  // Otherwise the plane curve of the half on a plane (the first first, MbSurfaceCurve::MakeCurve);
  // otherwise null. Brought to [tmin, tmax]; new (count 0).
  MbCurve3D* MakeCurvePlane() const;
  // A new exact curve of its own (count 0), never null: none for build type 1; a segment from
  // start to end point for a straight curve; the plane curve over a duplicate of the 2D curve of
  // the half on a plane (the first first); else a CurveDuplicate of the half whose surface has the
  // smaller type code (the second on equal codes). Without one: CurveDuplicate of the first half
  // when both surfaces are one object, else of this curve. In the made curve's own parameters.
  MbCurve3D* MakeCurve() const;
  // MakeCurve() trimmed to [t1, t2] in the made curve's own parameters (Trimmed(t1, t2, 1)); the
  // untrimmed curve deleted unless the trimmed one holds it. Null when trimming gives none.
  MbCurve3D* MakeCurve(double t1, double t2) const;

  // ---- the implicit construction ------------------------------------------------------------
  // Releases what is held; IntImplictInt; with more than two points up to 3 passes of
  // NextApproximation at the tolerance max(Math3D::approxEpsilon d, Math3D::lengthEpsilon), d the
  // diagonal of the space points' box; images on a straight line with even parameters stored as
  // 2D segments; all three brought to [0, n Math3D::deviateSag + 1] (n taken before refinement)
  // and stored with count 0. Nothing stored when IntImplictInt fails.
  void MkCrvImplictInt() const;
  // Samples at every parameter unit (the whole range when it is not longer than 1) through the
  // refining PointOn, the last at tmax once past tmax - Math3D::deltaMin; a sample that moves less
  // than Math3D::paramEpsilon in either parameter plane is skipped (a skipped last sample moves
  // the previous entry to the end); one intermediate sample at 0.67 of the first step and at 0.33
  // before the last (the latter rule winning) where it lies well inside the step in both planes.
  // Parameters from 0: each step's share of the space chord length plus the smaller of its shares
  // of the two parameter-plane chord lengths (a sum of zero leaves its term out); 0 and 1 for two
  // samples. A closed curve gives a closed space spline, and a closed image where that image's
  // ends agree within Math3D::paramEpsilon (at least three points each, else open). True with
  // three new splines (count 0); false, nothing allocated, for a range not above
  // Math3D::paramEpsilon, fewer than two entries, a sample that is not finite, a space chord sum of
  // zero, or more samples than the cap (the larger vertex count of two bare polylines, plus the two
  // intermediates; 10^6 otherwise).
  bool IntImplictInt(MbCubicSpline3D*& space, MbCubicSpline*& one, MbCubicSpline*& two) const;
  // One refinement pass: the middle of every segment is refined (FineConstruct); true, nothing
  // changed, when every refined point lies within tolerance of the space spline. Otherwise all
  // three are rebuilt on the means of each three consecutive parameters of the old ones with the
  // bad middles added, where the refinement succeeds, each keeping its closedness; false. True,
  // nothing changed, when the rebuilt splines cannot be made.
  bool NextApproximation(double tolerance, MbCubicSpline3D*& space, MbCubicSpline*& one,
                         MbCubicSpline*& two) const;
  // A point of both surfaces near p across the direction d, from uv1 and uv2: the four-unknown
  // solver of the two surfaces (detail::IntersectionPointNewton) unless either is a fillet
  // surface; where that gives none, the plane Newton in the plane through p spanned by the normals
  // (by N2 without its part along d, and d x that, for parallel normals), parameters snapped to
  // their bounds within 1e-7. True with result the midpoint of the two surface points and uv1, uv2
  // refined; false with uv1, uv2 unchanged.
  bool FineConstruct(const MbCartPoint3D& p, const MbVector3D& d, MbCartPoint& uv1, MbCartPoint& uv2,
                     MbCartPoint3D& result) const;

  // The curve part, curveOne and curveTwo as embedded records, the build type as a 32-bit
  // integer; no version gate and no cache. After a read whose error word has no bit outside
  // tapeNoFailureMask the curve is refreshed; otherwise it is left as read.
  static void Read(reader& in, MbSurfaceIntersectionCurve* obj);
  static void Write(writer& out, const MbSurfaceIntersectionCurve* obj);

private:
  // The point of the plane Newton and the refinement around it: 1, 0 or -1 as above.
  int PlaneNewton(const MbCartPoint3D& m, const MbVector3D& a, const MbVector3D& b, MbCartPoint& uv1,
                  MbCartPoint& uv2) const;
  // Refines (uv1, uv2) at t and fills the cache.
  void Refine(double t, MbCartPoint& uv1, MbCartPoint& uv2) const;
  // The vertex index that t stands for on both UV polylines (see above): false when the halves are
  // not both polylines or t is no vertex.
  bool PolylineVertex(double t, double& vertex) const;
  // The unit tangent of Tangent with the normals at the two points; true when from the normals.
  bool TangentFrame(double& t, MbVector3D& v, MbVector3D& n1, MbVector3D& n2) const;
  void SetCache(double t, const MbCartPoint& uv1, const MbCartPoint& uv2, bool found) const;
  // ReleaseSpaceCurve for the const constructions.
  void DropSpaceCurve() const;
  // The parameter of the space curve at the point of t: t itself on a space curve of this curve's
  // range, else the nearest point's parameter there (started in proportion to the ranges).
  double SpaceParameter(double t) const;

  MbSurfaceCurve curveOne;
  MbSurfaceCurve curveTwo;
  int buildType;
  // The space curve and its images, caches that the const CreateSpaceCrv fills.
  mutable MbCurve3D* spaceCurve;
  mutable MbCurve2D* spaceUVOne;
  mutable MbCurve2D* spaceUVTwo;
  mutable double cacheT;
  mutable MbCartPoint cacheUVOne;
  mutable MbCartPoint cacheUVTwo;
  mutable bool cacheFound;
  mutable double metricLength;
  // The plane Newton's system, sized once so that no step allocates.
  mutable MatrixNN system;
};
