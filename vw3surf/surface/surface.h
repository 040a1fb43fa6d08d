// Abstract surface: a map (u, v) -> point over the parameter rectangle [umin, umax] x [vmin, vmax],
// with the default algorithms that work on any surface through its evaluation alone.
#pragma once

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/matrix.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3surf/surface/grid_type.h"
#include "vw3surf/surface/surface_projection_cache.h"

template <class T>
class SArray;
template <class T>
class PArray;
class MbVector;
class MbAxis3D;
class MbPlacement3D;
class MbMatrix3D;
class MbMesh;
class MbPolygon3D;
class MbGrid;
class MbBreakInfo;
class MbCurve2D;
class MbCurve3D;
class MbLineSegment;
class MbContour;
class MbSplineSurface;
class MbOutData;
class MbProjCrv;
class MbRect;

// Evaluation comes in two forms:
// * correcting forms (PointOn, DeriveU, ..., Normal) take u and v by reference and correct them
//   into the rectangle first (clamped in an open direction, wrapped by the period in a closed
//   one); callers read the corrected values back;
// * extending forms (_PointOn, ...) take u and v by value and correct nothing. Analytic classes
//   evaluate their formula anywhere; the defaults continue the surface beyond an open border as
//   P + a Pu + b Pv + a b Puv, taken at the nearest border point, where a and b are the distances
//   beyond the border in u and in v (0 in a direction that is inside or closed). Inside the
//   rectangle both forms agree.
//
// The cached box (gabarit) covers the whole rectangle. It is empty after construction and Refresh,
// filled once by AddYourGabaritTo (through CalculateGabarit), shifted by Move, and stored
// with the object. Every class's shape-changing operations (Init, SetEqual, Transform, Rotate,
// SetLimit, ...) empty it; its Move shifts it (detail::MoveGabarit). The point projections
// keep their start grid while the box stands as it was (see gabarit); a class that changes its
// shape without emptying the box calls ClearShapeCaches. The whole-surface
// tolerances read the cache as it stands: before the box is computed their factor is 1.
//
// Searches append what they find to the caller's arrays and never empty them. Objects returned
// new (Duplicate, Nurbs, Offset, CurveU, MakeContour, MakeSegment, ...) start with use count 0 and
// belong to the caller; null means none was made. Newton refinements answer 1 (found), 0
// (iterations used up, parameters at the last iterate) or -1 (failed).
//
// Operations whose default algorithm is not in the library yet answer "nothing found" until it
// arrives: -1 from a Newton refinement, false from a search or a query with a bool result, null
// for a new object, nothing appended to an output, arguments and outputs untouched, with the few
// exceptions said at each. Their entries below name the code that will fill them.
//
// A derived class that overrides one overload of a name (PointOn, DeriveU, ..., GetLimitPoint,
// Nurbs, NearestPoints, GetUParamToUnit) hides the others of that name; it brings them back with
// `using MbSurface::PointOn;` and the like.
class MbSurface : public GeometricItem {
public:
  // Cached box of the whole rectangle (see above). Public: bounded surfaces fill the cache of
  // their basis directly. It counts its SetEmpty calls and assignments: the start grid that the
  // point projections keep (below) is rebuilt once the box has been emptied, assigned or moved
  // since it was built.
  detail::ShapeBox gabarit;

  // Empty cache.
  MbSurface() : GeometricItem(), gabarit() {}
  // Copy and assignment take the cache over (the use count stays the holder's).
  MbSurface(const MbSurface& other) = default;
  MbSurface& operator=(const MbSurface& other) = default;
  // Empty cache, for a reader to fill.
  explicit MbSurface(TapeInit tag) : GeometricItem(tag), gabarit() {}
  ~MbSurface() override;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override = 0;
  MbSurface* Duplicate() const override = 0;
  bool IsSame(const GeometricItem& other) const override = 0;
  // IsEqual stays GeometricItem's: the same IsA code.
  bool SetEqual(const GeometricItem& other) override = 0;
  void Transform(const MbMatrix3D& matrix) override = 0;
  void Move(const MbVector3D& shift) override = 0;
  void Rotate(const MbAxis3D& axis, double angle) override = 0;
  // |p - PointOn(u, v)|, (u, v) from NearPointProjection(p, u, v, false) started at (umin, vmin),
  // whatever that returns.
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // CalculateHideMesh(sag, mesh).
  void CalculateMesh(double sag, MbMesh& mesh) override;
  // Appends the border polylines of the rectangle (the u lines at vmin and vmax unless closed in
  // v, then the v lines at umin and umax unless closed in u) as new polygons; sets the mesh's item
  // to this surface and its type to mit_Surface, also when no polygon is added.
  void CalculateHideMesh(double sag, MbMesh& mesh) override;
  // Grows box by the cached box, computing the cache through CalculateGabarit when it is empty;
  // box unchanged when the cache stays empty. An empty box comes back equal to the cache.
  void AddYourGabaritTo(MbCube& box) override;
  // Empties the cached box and the kept start grid; nothing else.
  void Refresh() override;

  // ---- the operations every surface adds, in their order ------------------------------------
  // Transform by diag(sx, sy, sz, 1); ru and rv untouched; false. Classes that rescale their
  // parameters override it, report the factors in ru and rv and answer true when they did.
  virtual bool Scale(double sx, double sy, double sz, double& ru, double& rv);
  virtual double GetUMin() const = 0;
  virtual double GetVMin() const = 0;
  virtual double GetUMax() const = 0;
  virtual double GetVMax() const = 0;
  virtual bool IsUClosed() const = 0;
  virtual bool IsVClosed() const = 0;
  // The border u = umin touches u = umax: IsUClosed(). The same for v.
  virtual bool IsUTouch() const;
  virtual bool IsVTouch() const;
  // umax - umin when closed in u, else 0. The same for v.
  virtual double GetUPeriod() const;
  virtual double GetVPeriod() const;

  virtual void PointOn(double& u, double& v, MbCartPoint3D& p) const = 0;
  virtual void DeriveU(double& u, double& v, MbVector3D& d) const = 0;
  virtual void DeriveV(double& u, double& v, MbVector3D& d) const = 0;
  virtual void DeriveUU(double& u, double& v, MbVector3D& d) const = 0;
  virtual void DeriveVV(double& u, double& v, MbVector3D& d) const = 0;
  virtual void DeriveUV(double& u, double& v, MbVector3D& d) const = 0;
  virtual void DeriveUUU(double& u, double& v, MbVector3D& d) const = 0;
  virtual void DeriveUUV(double& u, double& v, MbVector3D& d) const = 0;
  virtual void DeriveUVV(double& u, double& v, MbVector3D& d) const = 0;
  virtual void DeriveVVV(double& u, double& v, MbVector3D& d) const = 0;
  // DeriveU (DeriveV) made unit; a zero derivative comes back zero.
  virtual void TangentU(double& u, double& v, MbVector3D& t) const;
  virtual void TangentV(double& u, double& v, MbVector3D& t) const;
  // Pu x Pv made unit (zero stays zero). Where |Pu| < Math3D::lengthRegion, Pu is taken at v
  // shifted by detail::kPoleShift away from the nearer v border; where |Pv| < lengthRegion, Pv is
  // _DeriveV at u shifted the same way from the nearer u border and the unshifted v. Only copies
  // are shifted: u and v come back as the correction left them.
  virtual void Normal(double& u, double& v, MbVector3D& n) const;
  // Derivatives of the unit normal (Weingarten): (a/D) Pu + (b/D) Pv with D = EG - F^2; zero when
  // |a| or |b| is not below 1000 |D| (D = 0 included).
  virtual void NormalU(double& u, double& v, MbVector3D& d) const;
  virtual void NormalV(double& u, double& v, MbVector3D& d) const;
  // The continuation described above: P at the corrected pair plus the terms of the directions
  // that extend (out of range and not closed).
  virtual void _PointOn(double u, double v, MbCartPoint3D& p) const;
  // Derivatives of the continuation: those of the corrected pair plus the terms of the extending
  // directions; a second or third derivative along an extending direction is zero, and the third
  // derivatives keep the border's values.
  virtual void _DeriveU(double u, double v, MbVector3D& d) const;
  virtual void _DeriveV(double u, double v, MbVector3D& d) const;
  virtual void _DeriveUU(double u, double v, MbVector3D& d) const;
  virtual void _DeriveVV(double u, double v, MbVector3D& d) const;
  virtual void _DeriveUV(double u, double v, MbVector3D& d) const;
  virtual void _DeriveUUU(double u, double v, MbVector3D& d) const;
  virtual void _DeriveUUV(double u, double v, MbVector3D& d) const;
  virtual void _DeriveUVV(double u, double v, MbVector3D& d) const;
  virtual void _DeriveVVV(double u, double v, MbVector3D& d) const;
  // _DeriveU (_DeriveV) made unit.
  virtual void _TangentU(double u, double v, MbVector3D& t) const;
  virtual void _TangentV(double u, double v, MbVector3D& t) const;
  // As Normal on the extending forms, except that the shifted v stays in use for the Pv
  // replacement.
  virtual void _Normal(double u, double v, MbVector3D& n) const;
  // As NormalU, NormalV on the extending forms and _Normal.
  virtual void _NormalU(double u, double v, MbVector3D& d) const;
  virtual void _NormalV(double u, double v, MbVector3D& d) const;
  // du Nu + dv Nv from one evaluation, each term zero on its own test; zero when D is exactly 0.
  virtual void _NormalD(double u, double v, double du, double dv, MbVector3D& d) const;
  // Space point (PointOn) and parameters of corner k (1 (umin, vmin), 2 (umax, vmin), 3 (umax,
  // vmax), 4 (umin, vmax), any int k taken cyclically).
  virtual void GetLimitPoint(int k, MbCartPoint3D& p) const;
  virtual void GetLimitPoint(int k, MbCartPoint& uv) const;
  // Sample intervals in u and v: 48 in a closed direction, else 12.
  virtual int GetUCount() const;
  virtual int GetVCount() const;
  // Parameter steps for a chord within sag, or a tangent turn within angle, from the curvature of
  // the iso-line a smallest step h = span Math3D::paramDeltaMin ahead (correcting forms), limited
  // to [h, H], H = 0.05 span closed, 0.25 span open. Beyond an open direction by more than h: H
  // past the end, the way back to the start before it. A straight iso-line answers H; 0 on a span
  // of 0.
  virtual double StepU(double u, double v, double sag) const;
  virtual double StepV(double u, double v, double sag) const;
  virtual double DeviationStepU(double u, double v, double angle) const;
  virtual double DeviationStepV(double u, double v, double angle) const;
  // Break information of a direction: false, info untouched (the surface gives none). Classes
  // with smooth, form-curve or trimmed directions override them.
  virtual bool GetBreakInfoU(MbBreakInfo& info) const;
  virtual bool GetBreakInfoV(MbBreakInfo& info) const;
  // Curvature of the u (v) iso-line on the extending forms: |Pu x Puu| / |Pu|^3; 0 where
  // |Pu| < Math3D::lengthEpsilon.
  virtual double CurvatureU(double u, double v) const;
  virtual double CurvatureV(double u, double v) const;
  // IsSame(other).
  virtual bool IsSameBase(const MbSurface& other) const;
  // false.
  virtual bool IsPlanar() const;
  // 0.
  virtual double GetRadius() const;
  virtual double GetFilletRadius() const;
  virtual int GetFilletDirection() const;
  // false, axis untouched.
  virtual bool GetCylinderAxis(MbAxis3D& axis) const;
  // Appends nothing.
  virtual void AddCarriers(PArray<MbSurface>& list);
  // Nothing.
  virtual void ChangeCarrier(GeometricItem& old, GeometricItem& replacement);
  // false, nothing changed.
  virtual bool ChangeCarrierBorne(MbSurface& old, MbSurface& replacement, MbMatrix& matrix);
  // The surface itself.
  virtual const MbSurface& GetSurface() const;
  virtual const MbSurface& GetBasisSurface() const;
  // New bicubic, non-rational spline surface of [ua, ub] x [va, vb] (of the whole rectangle),
  // open in both directions with all weights 1, interpolating the surface on a grid chosen from
  // its iso-lines; flag unused. Null when a region is refused by CheckExParamRgn or a parameter
  // list cannot be made. The use count of this surface is the same afterwards.
  virtual MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag);
  virtual MbSplineSurface* Nurbs(bool flag);
  // New MbOffsetSurface at distance along the normal, holding this surface itself (same) or a
  // duplicate; never null. Defined with the offset surface (vw3surf/swept/surface_offset.cpp).
  virtual MbSurface* Offset(double distance, bool same);
  // New cubic spline of the u iso-line at v (the v iso-line at u), over range (x start, y end,
  // taken unclipped) or the whole rectangle, sampled from a surface curve over that segment.
  virtual MbCurve3D* CurveU(double v, MbCartPoint* range);
  virtual MbCurve3D* CurveV(double u, MbCartPoint* range);
  // Side of the surface on which p lies: +1 along the normal, -1 against it, 0 on it, seen from
  // the foot NearPointProjection(p, u, v, true) leaves (from (umin, vmin), its answer not asked).
  virtual int PointRelative(const MbCartPoint3D& p) const;
  // uv inside (+1), on the border (0) or outside (-1) the rectangle: the free PointClassification
  // (surface_domain.h) with the closedness and GetURegion(), GetVRegion().
  virtual int PointClassification(const MbCartPoint& uv) const;
  // Signed parameter distance to the border (negative outside, to the corner beyond a corner; 0 on
  // the border); eps receives max(GetURegion(), GetVRegion()). -1e300 for a non-finite uv.
  virtual double DistanceToBorder(const MbCartPoint& uv, double& eps) const;
  // Appends the pieces of a parameter curve as pairs (start, end) to params and, per entry, the
  // shift (whole periods per coordinate) that brings the piece into the rectangle to shifts;
  // answers the count of params. Open in both directions: (tmin, tmax) with zero shifts, wherever
  // the curve runs. Entries the arrays held before are left as they were.
  virtual int CurveClassification(MbCurve2D& curve, SArray<double>& params, SArray<MbVector>& shifts) const;
  // The point projection. The searches start from the grid of GetUCount() x GetVCount()
  // intervals (nodes (umin + i du, vmin + j dv), the seam node of a closed direction left out),
  // refine by PointProjectionNewton (8 iterations) and correct a foot into the rectangle (a
  // closed direction wrapped, a bound snapped to within GetURegion(), GetVRegion()).
  // Newton foot of p from (u, v), on the extending forms with ext, else on the correcting ones:
  // 1 converged ((u, v) where the last, small step was measured, or p lies on the surface where a
  // singular step stopped), 0 iterations used up ((u, v) the last iterate), -1 singular or
  // diverging ((u, v) restored). A plane's steps are neither bounded nor damped.
  virtual int PointProjectionNewton(const MbCartPoint3D& p, int iterations, double& u, double& v,
                                    bool ext) const;
  // Appends every foot of p started at a grid node where the distance's derivative changes sign,
  // each once within the regions of the entries (those already in result included). With ext and
  // an empty result after the grid, every node starts a refinement. The grid's lines include the
  // surface's knot lines and the middles of strips between knot lines narrower than a cell.
  virtual void PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const;
  // (u, v) := the nearest foot: refined from the nearest grid node, or, when that is not accepted
  // and ext is false, the nearest of that node and the feet on the four border sides. True when
  // the refined foot is accepted or p lies on the surface at the answer; otherwise true too when a
  // foot of PointProjection is nearer than the answer, which it then becomes. An accepted foot
  // gives way to a strictly nearer foot of PointProjection where another could hide: the node
  // distances show a second valley, or the foot lies near a centre of curvature, or the surface
  // has creases. Then, and where the refined foot is not accepted, the border (without ext: its
  // sides and corners) and the creases (knot lines across which the surface is only continuous)
  // compete too: the answer is never farther than a foot of PointProjection nor than the nearest
  // point of these lines, and is false when it lies on such a line but is no foot. (u, v) always
  // receive the best candidate.
  virtual bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const;
  // Newton meeting point of the line p + t direction (direction as given, not normalised here):
  // 1, 0, -1 as PointProjectionNewton; only u and v are restored on -1.
  virtual int DirectPointProjectionNewton(const MbCartPoint3D& p, MbVector3D& direction, int iterations,
                                          double& u, double& v, double& t, bool ext) const;
  // Appends every meeting point of the line through p along direction (a normalised copy; a zero
  // direction stays zero and meets the surface only at p), with the correction and duplicate
  // test of PointProjection. direction is not changed.
  virtual void DirectPointProjection(const MbCartPoint3D& p, MbVector3D& direction,
                                     SArray<MbCartPoint>& result, bool ext) const;
  // The meeting point of DirectPointProjection nearest to p (the first of equals); false, (u, v)
  // untouched, when there is none.
  virtual bool NearDirectPointProjection(const MbCartPoint3D& p, MbVector3D& direction, double& u, double& v,
                                         bool ext) const;
  // Curve-surface intersection: (u, v) on this surface, t on the curve; ext and curveExt let
  // them leave their ranges (extending forms).
  // Newton intersection point from (u, v, t): 1 found (also a touch closer than accuracy and than
  // the metric tolerance of the parameter tolerances), 0 iterations used up (the last iterate),
  // -1 none ((u, v, t) where the tangency search left them). A refused step goes through
  // CurveTangentNewton from there and from eight starts half a span around the start.
  virtual int CurveIntersectNewton(const MbCurve3D& curve, double accuracy, int maxIter, double& u, double& v,
                                   double& t, bool ext, bool curveExt) const;
  // Newton point of tangency or closest approach from (u, v, t) (alternating projections once
  // the pair is close): 1 found, 0 iterations used up, -1 singular away from a solution; (u, v, t)
  // at the last iterate.
  virtual int CurveTangentNewton(const MbCurve3D& curve, double accuracy, int maxIter, double& u, double& v,
                                 double& t, bool ext, bool curveExt) const;
  // Appends every intersection point, (u, v) to uv and t to tt, in the order of discovery (grid
  // row, column, curve sample), corrected into the ranges, each once within the three regions of
  // the entries (those already there included). A tangential touch inside every range is left
  // out; one on an open border or at a curve end is kept.
  // The start grid has the knot lines of the surface among its lines (with the middles of strips
  // narrower than a cell), so a crossing in a thin piece is not passed over. Grid and curve
  // samples are thinned until their pairs fit detail::kMaxSurfacePairs, and at most 4096 pairs are
  // refined, so that no count of either multiplies the work without bound. At most 4096 of the
  // tangency searches of the refinements' refused steps may use up their iterations (beyond them a
  // refused step looks no further).
  virtual void CurveIntersection(const MbCurve3D& curve, SArray<MbCartPoint>& uv, SArray<double>& tt,
                                 bool ext, bool curveExt) const;
  // Surface-surface intersection: (u1, v1) on this surface, (u2, v2) on other, holding the start
  // on entry; free = 0 makes u2 the third unknown and holds v2, any other value v2 (held: u2).
  // ext1 and ext2 choose the extending forms for their surface, else the correcting ones, which
  // may move a parameter into the range mid-iteration: the solver goes on from the moved value.
  // The epsilons are the parameter tolerances at the start; the step limits a tenth of each range,
  // never applied to a plane's parameters. 1 found, 0 the budget spent (the last iterate kept), -1
  // failed with the four start values restored (also for a non-finite value anywhere).
  // Common point of this surface and other's free isoline by Newton (Cramer's rule on the three
  // coordinates, each numerator tested before the division): converged when every step is below
  // its epsilon and every coordinate of P2 - P1 below metricEps, the converged step not applied.
  // A zero determinant, a step beyond 1000 / (k + 1) step limits or |det| below
  // (|Su1|^2 + |Sv1|^2 + |T2|^2) paramRegion hands over to SurfaceTangentNewton (virtual) with
  // twice the budget, from the iterate when |P1 - P2| lies within G = 1000 eps (the largest of
  // |Su1| eu1, |Sv1| ev1, |T2| e2), else from the start; its 1 counts when the pair is then nearer
  // than both metricEps and G. The budget is doubled once near its end while steps are damped or
  // below 10^4 epsilons; when it is spent, steps below 10 epsilons give 1, else 0.
  // The surface intersection's start-point search and its segment scan append nothing yet
  // (pending: the surface intersection). NextIntersection is the marching step of
  // vw3surf/intersect/marching.h: true with the next common point and the new tangent, false with
  // nothing committed.
  virtual int SurfaceIntersectNewton(const MbSurface& other, int free, double metricEps, int iterations,
                                     double& u1, double& v1, double& u2, double& v2, bool ext1,
                                     bool ext2) const;
  // Mutually nearest points of this surface and other's free isoline (a touch point where they
  // are tangent): Newton on r.Su1 = r.Sv1 = r.T2 = 0, r = P2 - P1; converged as above with the
  // three products below metricEps. Once, in the first step where |r| is small against the
  // system, the alternating projections of each point onto the other surface (PointProjectionNewton,
  // 8 iterations, every parameter of both surfaces moving): 1 when they settle. A zero determinant
  // or a step beyond 10^4 / (k + 1) step limits ends in: 1 when already an extremum within the
  // tolerances and metricEps, else the feet of the start points on the other surface (budget
  // iterations), 1 when a pair meets within metricEps and the tolerances, else -1 with the start
  // restored. No budget extension; when spent, steps below 10 epsilons give 1, else 0.
  virtual int SurfaceTangentNewton(const MbSurface& other, int free, double metricEps, int iterations,
                                   double& u1, double& v1, double& u2, double& v2, bool ext1,
                                   bool ext2) const;
  virtual void InitIntersection(const MbSurface& other, double umin1, double umax1, double vmin1,
                                double vmax1, bool uclosed1, bool vclosed1, double umin2, double umax2,
                                double vmin2, double vmax2, bool uclosed2, bool vclosed2,
                                SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) const;
  virtual void SurfaceIntersection(const MbSurface& other, int direction, SArray<MbCartPoint3D>& points,
                                   SArray<MbVector3D>& derivesU, SArray<MbVector3D>& derivesV,
                                   SArray<double>& us, SArray<double>& vs, SArray<MbCartPoint3D>& boxMin,
                                   SArray<MbCartPoint3D>& boxMax, double& umin1, double& umax1, double& vmin1,
                                   double& vmax1, bool uclosed1, bool vclosed1, double& umin2, double& umax2,
                                   double& vmin2, double& vmax2, bool uclosed2, bool vclosed2, double du1,
                                   double dv1, double u2, double v2, double along, double across, int first,
                                   int last, SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2) const;
  virtual bool NextIntersection(const MbSurface& other, MbVector3D& direction, double sag, double& umin1,
                                double& umax1, double& vmin1, double& vmax1, bool uclosed1, bool vclosed1,
                                double& umin2, double& umax2, double& vmin2, double& vmax2, bool uclosed2,
                                bool vclosed2, double& u1, double& v1, double& u2, double& v2, bool ext1,
                                bool ext2) const;
  // IsSame(other.GetSurface()).
  virtual bool IsSimilarToSurface(const MbSurface& other) const;
  // With s = other.GetSurface(): false, matrix untouched, when this surface is neither other nor
  // s and not IsSame(s); otherwise matrix := identity, true.
  virtual bool GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const;
  // false.
  virtual bool Salient() const;
  // Nearest points. The distances call NearestPoints with both flags false (no range is
  // extended) and answer its dist.
  virtual double DistanceToCurve(MbCurve3D& curve, double& u, double& v, double& t);
  virtual double DistanceToSurface(MbSurface& other, double& ua, double& va, double& ub, double& vb);
  // The closest pair of the grid (GetUCount() intervals, the seam node of a closed direction left
  // out) and the curve's deviation samples (the first of equals), refined as an intersection
  // (then 1, dist = 0), as a closest approach, then by the foot on the curve and on the surface,
  // keeping what is nearer. 1 when the pair is a converged intersection or closest approach, else
  // the closest approach's 0 or -1; (u, v, t) and dist always hold the best pair found. -1 with
  // dist = 1e300 and nothing written when nothing could be sampled.
  virtual int NearestPoints(MbCurve3D& curve, double& u, double& v, double& t, bool ext, bool curveExt,
                            double& dist);
  // The same for two surfaces, (ua, va) on this one. The grids are thinned (every other line of
  // the longer direction of the larger one) until their pairs of nodes fit
  // detail::kMaxSurfacePairs. The closest pair of the two grids is refined as a common point by
  // IntersectNewtonTouch (u2 free first; then 1, dist = 0), as mutually nearest points by
  // SurfacesNearestNewton (kept when not farther than the sampled pair by paramEpsilon; 1 when it
  // converged and was kept), then polished by the foot on each surface. Otherwise the
  // nearest-point search's 0 or -1 (-1 with dist = 1e300 and nothing written when nothing could
  // be sampled).
  virtual int NearestPoints(MbSurface& other, double& ua, double& va, double& ub, double& vb, bool ext1,
                            bool ext2, double& dist);
  // Placements on the surface normal (tangent) to a direction: false, nothing appended. Classes
  // with closed forms override them.
  virtual bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result);
  virtual bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result);
  // Placements where the tangent of the middle v iso-line (u moving; the Uconst twin: the middle
  // u iso-line, v moving) makes angle (reduced into (-pi, pi]) with dir or -dir, appended in
  // ascending order of the moving parameter, of two within the region the first kept. normal:
  // X along the other tangent, Y along the normal, coplanar neighbours reduced to the first;
  // else Z along the normal, X along the other tangent. True when result holds any placement.
  bool CreateVconstPlacements(const MbVector3D& dir, double angle, bool normal,
                              SArray<MbPlacement3D>& result);
  bool CreateUconstPlacements(const MbVector3D& dir, double angle, bool normal,
                              SArray<MbPlacement3D>& result);
  // Newton on the angle between dir and the tangent of the moving parameter (0: u, else v):
  // 1 found, 0 iteration limit, -1 failure.
  int PlacementNewton(const MbVector3D& dir, double angle, int moving, int maxIter, double& u,
                      double& v) const;
  // Newton on dir . Su = dir . Sv = 0 (normal parallel to dir): 1 found, 0 iteration limit (u, v
  // at the last iterate), -1 failure with (u, v) restored.
  int IsoclinalNewton(const MbVector3D& dir, int maxIter, double& u, double& v) const;
  // A border degenerates to a point; (u, v) lies on such a pole: false.
  virtual bool GetPoleUMin() const;
  virtual bool GetPoleUMax() const;
  virtual bool GetPoleVMin() const;
  virtual bool GetPoleVMax() const;
  virtual bool IsPole(double u, double v) const;
  // Parameter lines of a grid over [ua, ub] x [va, vb] (either order), appended ascending to us and
  // vs, each from its lower to its upper bound: just the bounds when planar, else walked by the
  // smallest step (kind > 0 the deviation steps, else the sag steps) across GetUCount() + 1
  // (GetVCount() + 1) sample lines, a count below 1 taken as 1. A last step that ends within a
  // quarter step of the bound ends there, and the value before moves to the middle. The lines
  // appended make at most detail::kMaxSurfacePoints grid points: beyond it every other inner line
  // of the longer list is dropped until they fit.
  virtual void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                              SArray<double>& us, SArray<double>& vs) const;
  // Quadrangle grid of the whole rectangle over GetTesselation's lines, appended to grid: row by
  // row the points and normals (type 0), the parameters (1) or both parameters and points (2);
  // indices offset by what the array they count into (points for 0, parameters else) held on
  // entry. sense < 0 reverses the normals and the turning order of every quadrangle.
  virtual void CalculateGrid(double sag, MbeGridType type, MbGrid& grid, int sense);
  // area := 0, volume := 0, vector := 0; false.
  virtual bool GetAreaVolume(double& area, double& volume, MbVector3D& vector);
  // Writes the box of the whole rectangle into box (its contents replaced): the GetUCount() x
  // GetVCount() lattice (a count below 1 taken as 1), each cell whose derivative components
  // suggest an inner extreme refined by IsoclinalNewton along that axis.
  virtual void CalculateGabarit(MbCube& box);
  // Writes the rectangle the surface covers in place's local x, y into rect: the lattice, then
  // the four extremes each refined by one isoclinal search.
  void CalculateRect(const MbPlacement3D& place, MbRect& rect) const;
  // True for a plane or any planar surface, with the plane's placement (of another planar
  // surface: at the middle of the rectangle, X along DeriveU, Z along the normal) written when
  // place is not null; false otherwise.
  bool GetPlacement(MbPlacement3D* place) const;
  // True with the plane's placement (X normalised, Y made orthogonal, right-handed) when
  // GetSurface() is a plane; false, place untouched, otherwise.
  bool GetPlanePlacement(MbPlacement3D& place) const;
  // New closed contour of four new segments from (umin, vmin), counter-clockwise for sense, else
  // clockwise; new segment of side k (0 bottom, 1 right, 2 top, 3 left, any int cyclically) from
  // corner k + 1 to corner k + 2, reversed for !sense.
  virtual MbContour* MakeContour(bool sense) const;
  virtual MbLineSegment* MakeSegment(int k, bool sense) const;
  // The outline curves of the view of data (vw3surf/outline/out_data.h): false, nothing appended,
  // for a kind without a closed-form outline (the caller traces it). The kinds that answer on
  // their own (plane, cylinder, cone, extrusion, curve-bounded surface) override it.
  virtual bool GetOut(MbOutData& data) const;
  // The parameter-plane image of the record's curve (vw3surf/project/curve_image.h): lists
  // emptied, result null and exactResult = exact on entry; a curve on this surface comes back as a
  // duplicate of its 2D curve; otherwise the numeric projector over the deviation-step node lists
  // projects the curve's samples (a polyline its vertices). true with result the caller's new 2D
  // curve; false with result null.
  virtual bool GetPrj(MbProjCrv& record) const;
  // Set or widen stored limits: nothing (classes with stored limits override them).
  virtual void SetLimit(double ua, double va, double ub, double vb);
  virtual void IncludePoint(double u, double v);
  // 0.1 max(umax - umin, vmax - vmin).
  virtual double GetParamDelta() const;
  // max(0.0005 max(umax - umin, vmax - vmin), 0.005): never below 0.005.
  virtual double GetParamPrice() const;
  // Parameter length per unit of space length over the whole surface, from the cache as it stands
  // (never computed here): with h half the box diagonal, 1 when h <= Math3D::metricRegion (so also
  // for an empty cache), else (umax - umin) / h, a quarter of that when closed in u. The same for
  // v.
  virtual double GetUParamToUnit() const;
  virtual double GetVParamToUnit() const;

  // ---- helpers (not virtual) ----------------------------------------------------------------
  // PointOn(uv.x, uv.y, p); the corrected parameters go back into uv.
  void PointOn(MbCartPoint& uv, MbCartPoint3D& p) const;
  // The correcting forms returning their result; u and v are corrected in place.
  MbCartPoint3D PointOn(double& u, double& v) const;
  MbVector3D DeriveU(double& u, double& v) const;
  MbVector3D DeriveV(double& u, double& v) const;
  MbVector3D DeriveUU(double& u, double& v) const;
  MbVector3D DeriveVV(double& u, double& v) const;
  MbVector3D DeriveUV(double& u, double& v) const;
  MbVector3D DeriveUUU(double& u, double& v) const;
  MbVector3D DeriveUUV(double& u, double& v) const;
  MbVector3D DeriveUVV(double& u, double& v) const;
  MbVector3D DeriveVVV(double& u, double& v) const;
  MbVector3D TangentU(double& u, double& v) const;
  MbVector3D TangentV(double& u, double& v) const;
  MbVector3D Normal(double& u, double& v) const;
  MbVector3D NormalU(double& u, double& v) const;
  MbVector3D NormalV(double& u, double& v) const;
  // GetLimitPoint(k, p) returned.
  MbCartPoint3D GetLimitPoint(int k) const;
  // Normal curvature along u (v) on the extending forms: (N . Puu) / E ((N . Pvv) / G); 0 where E
  // (G) < Math3D::lengthEpsilon^2.
  double NormalCurvatureU(double u, double v) const;
  double NormalCurvatureV(double u, double v) const;
  // II / I along the parameter direction (du, dv), positive where the surface bends toward N; 0
  // where I < Math3D::lengthEpsilon^2.
  double NormalCurvature(double u, double v, double du, double dv) const;
  // NearPointProjection(p, u, v, false) from (umin, vmin) succeeds, and d = |p - PointOn(u, v)| is
  // at most Math3D::metricRegion or at most max(GetURegion() |Pu|, GetVRegion() |Pv|) there.
  bool IsPointOn(const MbCartPoint3D& p) const;
  // Crossings of a parameter curve with the border lines and, in a touching direction, their
  // periodic copies, tangential contacts and near-duplicates dropped: appended in ascending order
  // to params with one shift each to shifts (the whole periods that bring the point into the
  // rectangle, one more across a seam the curve leaves outwards); answers their count. Entries
  // the arrays held before are left as they were.
  int SurfaceBorderIntersection(MbCurve2D& curve, SArray<double>& params, SArray<MbVector>& shifts) const;
  // New 2D curve from corner a to corner b: the segment (parameter 0 ... 1) when the corners lie
  // 1 apart within Math3D::paramEpsilon, else an MbReparamCurve over it with parameter 0 ... L,
  // L their distance.
  MbCurve2D* MakeCurve(int a, int b) const;
  // Appends the polyline of the parameter segment from (ua, va) to (ub, vb), ub and vb clipped to
  // umax and vmax, walked by the steps of the parameter that changes more: from the start point to
  // exactly the (clipped) end; one point when the two agree within Math3D::paramEpsilon. Nothing
  // for a start that is not finite. Both polylines have at most detail::kMaxSampleCount intervals
  // (as many as a direction of a lattice), the last one then running to the end.
  void CalculatePolygon(double ua, double va, double ub, double vb, double sag, MbPolygon3D& polygon) const;
  // Appends the polyline of an iso-line (direction 0: u from t1 to t2 at v = fixed, else v at u =
  // fixed), t2 clipped to the upper bound: the point at t1, then by StepU (StepV) to exactly t2;
  // one point when t2 is not above t1. Nothing for a t1 or fixed that is not finite.
  void CalculatePolygon(double t1, double t2, double fixed, int direction, double sag,
                        MbPolygon3D& polygon) const;
  // Parameter lines of a surface straight in one parameter, appended: uBoundsOnly != 0 gives us
  // the bounds ua, ub and vs the walk at u = ua; else vs the bounds and us the walk at v = va.
  // Steps and end rule as GetTesselation's.
  void AddTesselation(double sag, int uBoundsOnly, int kind, double ua, double ub, double va, double vb,
                      SArray<double>& us, SArray<double>& vs) const;
  // Whole-surface tolerances: GetUParamToUnit() (GetVParamToUnit()) times Math3D::metricEpsilon
  // (metricRegion).
  double GetUEpsilon() const;
  double GetVEpsilon() const;
  double GetURegion() const;
  double GetVRegion() const;
  // Local tolerances at (u, v): GetUParamToUnit(u, v) (GetVParamToUnit(u, v)) times the same.
  double GetUEpsilon(double u, double v) const;
  double GetVEpsilon(double u, double v) const;
  double GetURegion(double u, double v) const;
  double GetVRegion(double u, double v) const;
  // 1 / |DeriveU| (|DeriveV|) at copies of u and v when that length exceeds Math3D::metricRegion,
  // else 1.
  double GetUParamToUnit(double u, double v) const;
  double GetVParamToUnit(double u, double v) const;
  // The 2D matrix (row vectors, third row the shift) mapping the rectangle onto [ua, ub] x
  // [va, vb]: per direction x' = ua + (x - umin) (ub - ua) / (umax - umin) when the target is
  // longer than GetURegion() and an end differs from the rectangle's by more than it; otherwise,
  // and for a rectangle whose span is not a positive finite number, that direction stays the
  // identity.
  MbMatrix GetMatrix(double ua, double ub, double va, double vb) const;

  // The surface's part of every surface record: the GeometricItem part, then the cached box,
  // minimum corner then maximum corner. Below stream version 0x0580000A two int32 follow and are
  // dropped. A record too short for the box reads as an empty box (the reader sets its
  // end-of-data and truncation bits); a box with a coordinate that is not finite reads as empty
  // and sets tapeBadObject.
  static void Read(reader& in, MbSurface* obj);
  static void Write(writer& out, const MbSurface* obj);

protected:
  // Drops what the surface keeps from its shape besides the box (the start grid and the last
  // answers of the point projections). Emptying or moving the box does it too, so a shape change that empties
  // the box as it must needs nothing more; Refresh calls it.
  void ClearShapeCaches();

private:
  // The start grid of the projections, kept while the box stands as it was when the grid was
  // built (see gabarit); copies start without it. Kept only up to detail::kKeptLatticeSamples
  // samples; a larger grid is built into local for each call. With ring the samples around the
  // nodes are there too.
  const detail::ProjectionLattice& StartLattice(bool ring, detail::ProjectionLattice& local) const;
  // The searches of PointProjection and NearPointProjection, which answer from memo_ where they can.
  void PointProjectionSearch(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const;
  // fromStart: the answer depends on the start (u, v), as it does where no node of the grid lies at
  // a finite distance; any start gives it otherwise.
  bool NearPointProjectionSearch(const MbCartPoint3D& p, double& u, double& v, bool ext,
                                 bool& fromStart) const;
  mutable detail::ProjectionLattice lattice_;
  // The last answers of PointProjection (into an empty list) and NearPointProjection for each
  // extension flag, given again for the same point under the same shape and grid.
  mutable detail::ProjectionMemo memo_;
};

namespace detail {

// What a surface's Move does to its cache: a filled box moves by shift, an empty one stays empty;
// either way the box counts a change, so that the start grid kept from the shape is rebuilt.
void MoveGabarit(ShapeBox& gabarit, const MbVector3D& shift);

} // namespace detail
