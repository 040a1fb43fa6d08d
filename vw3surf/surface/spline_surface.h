// MbSplineSurface: the tensor-product rational B-spline surface (type code 66), open or closed
// (periodic) in each direction, the form to which every surface converts.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/containers/array2.h"
#include "core/containers/sarray.h"
#include "core/nurbs/homogeneous.h"
#include "vw3surf/surface/poly_surface.h"

class MbSplineSurfaceData;
class MbCurve3D;
class MbCartPoint;
class MbMatrix;
class MbParamInterval;
namespace nurbs_alg {
struct InsertionStep;
}

// Orders (uDegree, vDegree: polynomial degree plus 1), knot vectors, one weight per control point.
// A valid surface holds:
// 1. 2 <= uDegree, vDegree <= nurbs_alg::kMaxOrder (32, the largest order the evaluation supports);
// 2. uPointCount >= uDegree when open in u, >= 3 when closed; the same for v;
// 3. weights of the shape of the net, finite and positive;
// 4. uDegree + uPointCount knots when open in u, uDegree + uPointCount + uDegree - 1 when closed,
//    finite and non-decreasing, the range [knot uDegree-1, knot count-uDegree] not empty; the same
//    for v.
// The range in u is [uKnots[uDegree-1], uKnots[count-uDegree]]; in a closed direction the control
// indices wrap (basis function i weights column i modulo uPointCount) and the period is the range's
// length. An empty surface has both orders 0, no points, knots or weights, both flags false; it
// answers every evaluation with the origin and zero derivatives, its range is [0, 0], and it never
// indexes its arrays.
//
// Evaluation fills the cache of MbPolySurface with weighted sums: term k holds A(k), the sum over
// the supporting control points of weight x (u-basis derivative) x (v-basis derivative) x point
// with the derivative orders of the term, and cacheWeight[k] the same sum without the point, W(k).
// The terms are filled by order at the same parameters: the point and the first derivatives first,
// the second and the third when asked for (the second at once at a new point where the point before
// asked for it). A surface whose weights are all 1 keeps W = 1 and skips the weight sums.
// Evaluation allocates nothing: the work arrays follow the orders (CatchMemory).
//
// One surface must not be evaluated from two threads at once: the evaluation writes the cache, the
// work arrays and the pole record.
class MbSplineSurface : public MbPolySurface {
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
  using MbSurface::PointOn;

  // ---- construction -------------------------------------------------------------------------
  // The empty surface, to be filled through the Fill arrays and Init(int, int, bool, bool).
  MbSplineSurface();
  // Orders, closed flags, net, weights and knot vectors (copied, never adopted). Checks the
  // invariants for u (the columns, uKnots) and then for v (the rows, vKnots); when one fails the
  // surface stays empty. An open direction is then clamped (SetClampedU, SetClampedV): the same
  // surface over the same range.
  MbSplineSurface(int uDeg, int vDeg, bool uCls, bool vCls, const Array2<MbCartPoint3D>& net,
                  const Array2<double>& wts, const SArray<double>& uKts, const SArray<double>& vKts);
  // The net, orders, knots, weights and a copy of the pole record; fresh work arrays, empty cache
  // and empty cached box.
  MbSplineSurface(const MbSplineSurface& other);
  // The empty surface for the reader.
  explicit MbSplineSurface(TapeInit tag);
  ~MbSplineSurface() override;

  // Adopts the net, weights and knots the surface holds, with the given orders and flags. On
  // success: flags, sizes and orders set, knot capacities trimmed, work arrays sized, open
  // directions clamped, true. On
  // failure: the surface cleared to empty, false. Either way the pole record is dropped and
  // Refresh called.
  bool Init(int uDeg, int vDeg, bool uCls, bool vCls);
  // A copy of other (its record copied, this one's deleted first); ends with Refresh.
  void Init(const MbSplineSurface& other);
  // The surface of an outside kernel's B-surface arrays: periodic flags, rational flag, the orders,
  // the vertex counts in u and v, the vertex values (u outermost, 4 per vertex when rational, else
  // 3) and their number, the knot multiplicities and the distinct knot values of u and v with
  // their numbers, and a scale for the coordinates. False, nothing changed, for null arrays,
  // negative or overflowing counts, orders below 2 or above 32, fewer vertices than the order,
  // multiplicities and values of different or too small counts, a knot expansion that does not
  // give one knot per vertex and order, or a vertex count that is not the product of the two
  // counts; false with the surface emptied (as Init(int, int, bool, bool) leaves it) for a value
  // that is not finite, a rational weight below Math3D::determinantMin or a result that breaks
  // the invariants. No clamping.
  bool InitParasolid(bool uPeriodic, bool vPeriodic, bool rational, int uOrder, int vOrder, int uCount,
                     int vCount, double* vertices, int vertexValues, int* uMults, int uMultCount, int* vMults,
                     int vMultCount, double* uValues, int uValueCount, double* vValues, int vValueCount,
                     double scale);

  // Frees the work arrays. CatchMemory frees them and sizes them for the current orders.
  void FreeMemory();
  void CatchMemory();

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbSplineSurface* Duplicate() const override;
  // Same type, closed flags, net sizes and orders; every control point equal (point equality);
  // every weight and knot within Math3D::paramEpsilon. Two empty surfaces are the same.
  bool IsSame(const GeometricItem& other) const override;
  // Init(other) and true for a spline surface; false, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // The net mapped as MbPolySurface maps it; the evaluation cache emptied (its terms are weighted
  // sums), the pole record kept.
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The cached box emptied, the evaluation cache marked empty and the parameter nets dropped; the
  // pole kinds kept.
  void Refresh() override;

  // ---- the operations every surface adds ----------------------------------------------------
  // The control points and the ten cached terms scaled (the cache stays valid: the map is
  // linear), the cached box and the parameter nets emptied. False: ru and rv unwritten.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;
  double GetUMin() const override;
  double GetVMin() const override;
  double GetUMax() const override;
  double GetVMax() const override;
  bool IsUClosed() const override;
  bool IsVClosed() const override;

  // Corrected into the range (clamped when open, wrapped by the period when closed), returned
  // corrected. An empty surface gives the origin and zero vectors.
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
  // DeriveU x DeriveV made unit (zero stays zero). Pv is taken Math3D::paramEpsilon inside a pole
  // side in u when u lies within paramEpsilon of it, Pu likewise at a pole side in v.
  void Normal(double& u, double& v, MbVector3D& n) const override;
  // _CheckParam, then the continuation of MbSurface; where it continues nothing (InsideRanges, where
  // _CheckParam moves nothing either), the correcting forms at copies of (u, v) directly, the first
  // level of the cache filled before a higher one as the continuation's own PointOn fills it, so
  // the values are the same.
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
  // _CheckParam, then the rule of Normal on _DeriveU and _DeriveV.
  void _Normal(double u, double v, MbVector3D& n) const override;
  // The Weingarten derivatives of MbSurface on _DeriveU, _DeriveV, the second derivatives and
  // _Normal; farther than Math3D::paramEpsilon inside every side the same steps on the cached terms
  // of one fill (the same values).
  void _NormalU(double u, double v, MbVector3D& d) const override;
  void _NormalV(double u, double v, MbVector3D& d) const override;
  // false, info untouched, in both directions.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
  // A side that collapses to one point (ChkPole and its kind 'D').
  bool GetPoleUMin() const override;
  bool GetPoleUMax() const override;
  bool GetPoleVMin() const override;
  bool GetPoleVMax() const override;
  // (u, v) within Math3D::paramRegion of a pole side.
  bool IsPole(double u, double v) const override;
  // Sample intervals: the number of values of the parameter net of the direction (CreateParamNet);
  // the number of control points of the direction when the nets cannot be built.
  int GetUCount() const override;
  int GetVCount() const override;
  // The display grid of [ua, ub] x [va, vb]: us and vs are replaced (not appended to). With the nets
  // inside the region (GetParamNet): us merges (CreateStepParams) the u iso-curves at every v of the
  // v net stepped over [ua, ub], vs the v iso-curves at every u of the u net over [va, vb] (the
  // walks of one direction share detail::kMaxSampleCount intervals); angle
  // steps with x an angle when kind > 0, else sag steps with x a sag (at least SagFloor()). A
  // failed u merge leaves us
  // empty and vs as it was. When the nets cannot be built, the default grid of MbSurface.
  void GetTesselation(double x, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;
  // Sag steps: _CheckParam, the other parameter moved Math3D::paramEpsilon off a pole side it lies
  // within paramEpsilon of, then StepD with the length bound 0.39; beyond an open border half the way
  // back to it added (StraightRun: nothing sags over the straight continuation, see the angle steps).
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  // Angle steps: corrected and moved off a pole as the sag steps; then read from the parameter net
  // (built for MbSplineSurfaceData::kNetAngle): the local net interval, bounded by its neighbours (by
  // the seam's when closed) and, for an angle below the net angle, by angle |D1| / |D2|; an angle
  // above the net angle (by more than 5 %) adds the smaller of the steps for the angle left taken
  // from both ends. That recursion stops after kMaxNetStepDepth levels, where the step is the range.
  // DeviationStepD when the net cannot be built or has fewer than two values. Beyond an open border
  // the surface continues straight across it (MbSurface's continuation), where nothing turns: the
  // step there adds half the way back to the border (StraightRun), so that a curve running far out
  // over the continuation does not creep along it by the border's steps, and a curve on the surface,
  // whose angle walk moves by up to twice the surface's steps, still lands no farther inside than
  // from the border.
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // Closed in u, or every row's first and last control points (and weights) within
  // Math3D::paramEpsilon in each coordinate. IsVTouch: the first and last rows, column by column.
  bool IsUTouch() const override;
  bool IsVTouch() const override;
  // A new copy (the copy constructor); the range and the flag are not used.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // The iso-curve along u at v (CurveU) or along v at u (CurveV) as a new MbNurbs3D of the row or
  // column that the insertion of the parameter to multiplicity order - 1 leaves there; with a range
  // (x start, y end) its Trimmed piece instead. Null for the empty surface or a curve the NURBS
  // refuses. The caller owns the result.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;

  // ---- the operations of the net ------------------------------------------------------------
  // Refresh.
  void Rebuild() override;
  // Opens or closes the u direction by its knots alone, the net kept: closing spreads the clamped
  // end knots by GetUKoef() x GetMeanUParam(range start, range end) (not at all when that is within
  // Math3D::paramRegion) and continues them by one period (CloseKnotsVector); opening clamps the
  // closed vector at its range ends (OpenKnotsVector). Then Refresh. Nothing when the flag already
  // has the value, on the empty surface, or when the direction cannot take the other form (fewer
  // than 3 points to close).
  void SetUClosed(bool cls) override;
  void SetVClosed(bool cls) override;

  // ---- own operations -----------------------------------------------------------------------
  int GetUDegree() const { return uDegree; }
  int GetVDegree() const { return vDegree; }
  const SArray<double>& GetUKnots() const { return uKnots; }
  const SArray<double>& GetVKnots() const { return vKnots; }
  const Array2<double>& GetWeights() const { return weights; }
  // The four arrays for code that fills an empty surface before Init(int, int, bool, bool): null
  // once the surface has an order.
  SArray<double>* FillUKnots();
  SArray<double>* FillVKnots();
  Array2<MbCartPoint3D>* FillPoints();
  Array2<double>* FillWeights();

  // Decides the pole kinds still '?' from the net (the record made when missing): a side is 'D'
  // when every control point of it agrees with its first within a tolerance of
  // Math3D::approxEpsilon times the sum of the net box's edges (at most 0.01, at least
  // Math3D::lengthEpsilon and the rounding of the coordinates). True when the kinds are known;
  // false for an empty net.
  bool ChkPole() const;
  // Makes the record when missing, then sets each kind still '?' to the given letter (u-min,
  // u-max, v-min, v-max); a known kind stays.
  void SetOriginal(char uMin, char uMax, char vMin, char vMax);
  // The pole kinds (four letters, '?' when the record is missing).
  void GetPoleKinds(char kinds[4]) const;

  // The least sag, relative to the largest coordinate of a control point, that the sag steps and
  // the sag tesselation take: a chord within less is finer than evaluation resolves the points
  // (rounding of about 1e-15 of that size), so a finer sag only multiplies the samples.
  static constexpr double kMinRelativeSag = 1e-10;
  // kMinRelativeSag times the largest coordinate of a control point (0 for the empty surface);
  // found once per shape (dropped with the parameter nets).
  double SagFloor() const;
  // Every step of the empty surface (what a refused record leaves): a point bends nothing, so no
  // sag or angle bounds a step on it, and curves on it step by their own parameter curves. A
  // coarse, finite unit step, so that a walk that does take it moves on and no product overflows.
  static constexpr double kEmptySurfaceStep = 1.0;
  // ---- parameter nets: built once per surface state, dropped by Refresh ------------------------
  // The levels of the two-sided recursion of the angle steps before the step becomes the range.
  static constexpr int kMaxNetStepDepth = 12;
  // Builds the u and v nets when both are empty (the record made when missing): the u net merges
  // the angle walks (kNetAngle) of the u iso-curves at the v range ends (moved by
  // Math3D::constParamRegion off a pole side) and at the Greville abscissae of the rows where the
  // net turns (SkipFlatRows); the v net the v iso-curves at every value of the u net (the walks of
  // one net share detail::kMaxSampleCount intervals, as those of GetTesselation). A net's end
  // at a pole side moves a third of the way to its neighbour. True when the nets exist; false, both
  // nets left empty, on the empty surface or when a merge fails.
  bool CreateParamNet() const;
  // The curve image (vw3surf/project/curve_image.h) as the default route, but the numeric
  // projector searches from the parameter net (GetParamNet) and knows the surface's closedness.
  bool GetPrj(MbProjCrv& record) const override;
  // The nets (emptied first), each whole when its interval is null, else its part within the
  // interval: the interval's ends are corrected in place (wrapped when closed, clamped and made
  // ascending when open; closed: an end not above the start plus Math3D::constDoubleRegion moved up
  // by one period), and the list runs from the start through the net values to the end, past the
  // range end shifted by the period when the interval crosses the seam (SelectNetParams). The
  // result of CreateParamNet.
  bool GetParamNet(SArray<double>& uList, SArray<double>& vList, MbParamInterval* uInterval,
                   MbParamInterval* vInterval) const;
  // list := the walk along the u iso-curve at v (CurveU; StepCurveVParams: the v iso-curve at u)
  // over the interval: its start, then t + DeviationStepDPlus(t, x) in angle mode, else
  // t + StepDPlus(t, x, true, 0.3), until t passes the end (the interval's, or the end of an open
  // curve ending earlier, less Math3D::paramRegion), where the interval's end is taken. A step that
  // is not finite and positive ends the walk at the interval's end. Without an iso-curve, or for x
  // not finite and positive: the interval's two ends. list is emptied first.
  static void StepCurveUParams(bool angleMode, const MbSplineSurface& surface, double x, double v,
                               const MbParamInterval& interval, SArray<double>& list);
  static void StepCurveVParams(bool angleMode, const MbSplineSurface& surface, double x, double u,
                               const MbParamInterval& interval, SArray<double>& list);
  // Raises the row index i (at least 1) while i < bound and the sum over the rows passed of the
  // largest sine of the turn of the net across row i (over the columns; rows taken modulo the row
  // count) stays within limit; stops at a row with a leg shorter than Math3D::determinantMin.
  static void SkipFlatRows(const Array2<MbCartPoint3D>& net, double limit, int bound, int& i);
  // Appends to list the part of the ascending net within [interval.begin, interval.end] as
  // GetParamNet describes it; tmin, tmax: the range of the direction (the period when closed).
  static void SelectNetParams(const SArray<double>& net, double tmin, double tmax, bool closed,
                              MbParamInterval& interval, SArray<double>& list);

  // ---- knot and shape editing: every change ends with Refresh; the pole record stays ---------
  // Uniform knots for count points of the order (emptied first): closed: the n + 2d - 1 integers
  // -(d - 1) .. n + d - 1, range [0, n]; open: d zeros, 1 .. n - d, d times n - d + 1. Empty for an
  // order below 1 or (open) fewer points than the order.
  static void SetKnots(int order, int count, bool closed, SArray<double>& knots);
  // The order d when 1 < d <= the point count of the direction (else the order stays); the knots of
  // the direction made uniform (SetKnots) either way, the net kept. Nothing on the empty surface.
  void SetUDegree(int d);
  void SetVDegree(int d);
  // weights[row][column] := w. Indices outside the net and a weight that is not finite are ignored.
  void ChangeWeight(int row, int column, double w);
  // The plan of raising the multiplicity of t in the knots by up to times, never above order - 1:
  // t brought into the range (by whole periods when closed, the range end taken as the start) and
  // onto a knot within Math3D::paramEpsilon; plan receives one Boehm step per insertion (emptied
  // first; empty when t has the multiplicity already). False for a knot vector too short for the
  // order or a parameter that is not finite.
  static bool KnotInsertionCoefficients(double& t, const SArray<double>& knots, bool closed, int order,
                                        int times, SArray<nurbs_alg::InsertionStep>& plan);
  // The plan applied to every row (InsertUKnots) or column (InsertVKnots) of the net: the surface
  // keeps its shape and gains knots and control points; t returns the value used. Nothing when
  // times <= 0, the plan is refused or empty, or on the empty surface.
  void InsertUKnots(double& t, int times);
  void InsertVKnots(double& t, int times);
  // An open direction's knot vector brought to the clamped form (order equal knots at both ends)
  // by insertion at the range ends and removal of the control lines outside: the same surface over
  // the same range. Nothing for a closed direction or one already clamped.
  void SetClampedU();
  void SetClampedV();
  // A closed-form vector of count points (count + 2 order - 1 knots) to the clamped open form over
  // its range: the first order - 1 knots become the range start, the end ones the range end, the
  // last order - 1 dropped. Nothing for another count.
  static void OpenKnotsVector(int order, int count, SArray<double>& knots);
  // A clamped open vector (count + order knots) to the closed form: with c = |step| above
  // Math3D::paramRegion the end knots are spread by c at both ends, then order - 1 knots continue
  // the vector by one period. Nothing for another count or fewer than 3 points.
  static void CloseKnotsVector(int order, int count, SArray<double>& knots, double step);
  // Converts the u direction to the closed form (closed true: the end columns must touch, IsUTouch;
  // the last column, which repeats the first, is dropped) or back to the clamped open form (the
  // columns the period wraps onto appended as needed), keeping every point of the surface; the seam
  // keeps its clamped knots. False, nothing changed, when the direction has that form already, the
  // knots do not fit the closed form, or the end columns are apart.
  bool UnClampedU(bool closed);
  bool UnClampedV(bool closed);
  // The mean control-polygon distance (MeanControlDistance) of the v iso-curves at ua and ub
  // (GetMeanVParam: of the u iso-curves at va and vb).
  double GetMeanUParam(double ua, double ub) const;
  double GetMeanVParam(double va, double vb) const;
  // Parameter length per unit of control-polygon distance along u, from the first two knot spans
  // whose iso-curves are apart: the sum of the span lengths over the sum of their mean distances;
  // 0 when no span's iso-curves are apart.
  double GetUKoef() const;
  double GetVKoef() const;
  // Over the first min(count of a, count of b) control points of two NURBS curves: the mean of
  // sqrt(|Pa - Pb|^2 + (wa - wb)^2); 0 when either is not a NURBS curve or has no points.
  static double MeanControlDistance(const MbCurve3D* a, const MbCurve3D* b);
  // Linear reparametrisation onto [ua, ub] x [va, vb]: a direction changes when its new range is
  // longer than Math3D::paramRegion and an end moves by more than that. Returns the 2D matrix of the
  // old parameters to the new ones (identity for a direction unchanged).
  MbMatrix SetLimitParam(double ua, double ub, double va, double vb);
  // Exported operations that do nothing: 0 (false), the surface unchanged.
  int BreakUSurface(double t1, double t2, int sense);
  int BreakVSurface(double t1, double t2, int sense);
  int DecomposeUSurface();
  int DecomposeVSurface();
  int RemoveUKnot(int index, int times, double tolerance);
  int RemoveVKnot(int index, int times, double tolerance);
  int RaiseUDegree(int times, double tolerance);
  int RaiseVDegree(int times, double tolerance);
  int ReductionUDegree(int times, double tolerance);
  int ReductionVDegree(int times, double tolerance);
  void RemoveAllUKnots(double tolerance);
  void RemoveAllVKnots(double tolerance);

  // ---- steps ---------------------------------------------------------------------------------
  // The parameter step along the direction (u when uDirection) at (u, v) for a chord within sag
  // (with useLength the relative change of the first derivative within length too), marching knot
  // span by knot span forward and backward (the per-span rule SurStep) and weighing the first
  // derivatives on both sides of every knot reached, across the seam of a closed direction: the sum
  // of both marches when both reach the ends, the other's when one does, else the smaller; the range
  // at most, Math3D::paramEpsilon at least (a sag or length that is not finite answers
  // paramEpsilon). A sag below SagFloor() is taken as SagFloor(). The empty surface answers
  // kEmptySurfaceStep.
  double StepD(bool uDirection, double u, double v, double sag, bool useLength, double length) const;
  // The same for a tangent turn within angle (SurDeviationStep), ending at a knot where the tangents
  // of both sides are not parallel within the sine 0.01 or the curvature jumps too far.
  // The empty surface answers kEmptySurfaceStep.
  double DeviationStepD(bool uDirection, double u, double v, double angle) const;
  // span := first when t <= knots[first], last - 1 when t >= knots[last], else the interval
  // knots[span] < t <= knots[span + 1].
  static void FindKnotSpan(double t, const SArray<double>& knots, int& span, int first, int last);

  // Corrects (u, v) and fills the cache for derivatives up to order level (1 .. 3) unless it holds
  // them already at parameters within Math3D::constDoubleRegion.
  void CalculateSpline(double& u, double& v, int level = 1) const;
  // CalculateSpline past its test of the cached parameters.
  void CalculateSplineAt(double& u, double& v, int level) const;
  // The points and, when tu and tv are given, the unit tangents of a lattice: the values PointOn,
  // _TangentU and _TangentV give (each one fill of the cache) at every (us[i], vs[j]), i < nu,
  // j < nv, written to points[j * stride + i] (tu and tv alike). The basis of each parameter is
  // formed once and the row sums of each u value once per v span, so that a node costs its sums
  // along v. False, nothing written, for the empty surface or a parameter beyond the range of an
  // open direction (where the extending forms continue the surface). The cache is left empty:
  // the next evaluation fills it afresh.
  bool LatticeTerms(const double* us, int nu, const double* vs, int nv, size_t stride, MbCartPoint3D* points,
                    MbVector3D* tu, MbVector3D* tv) const;
  // The cache holds terms at exactly (u, v) (a corrected point, inside the ranges); and, for the
  // second, InteriorFrame has found that point interior since the fill.
  bool AtCachedPoint(double u, double v) const;
  bool AtInteriorCachedPoint(double u, double v) const;
  // The knot interval i (knots[i-1] < t <= knots[i], an interval of positive length) of the
  // parameter, clamped in place into the range first; a NaN parameter is taken as the range start.
  // -1 for a knot vector without an interval of the order.
  static int KnotIndex(int order, const SArray<double>& knots, double& t);
  // Basis functions of the order at t (clamped as by KnotIndex): CalculateFunctions fills 4 x
  // order doubles (values, then first, second and third derivatives), DeriveFunctions 2 x order,
  // PointFunctions order; each returns the control index of the first function, -1 (nothing
  // written) when the order is outside [2, 32] or the knots hold no interval.
  static int CalculateFunctions(int order, const SArray<double>& knots, double& t, double* out);
  static int DeriveFunctions(int order, const SArray<double>& knots, double& t, double* out);
  static int PointFunctions(int order, const SArray<double>& knots, double& t, double* out);
  // The correction of the extending forms: u clamped to u-min only when that side is a pole and
  // u < u-min, to u-max only at a u-max pole; the same for v; other sides left open.
  void _CheckParam(double& u, double& v) const;
  // The correction of the correcting forms: wrapped by the period when closed and outside the
  // range (the end included stays), clamped when open.
  void CorrectUParam(double& u) const;
  void CorrectVParam(double& v) const;

  // Stream layout: the net part of MbPolySurface, uDegree, vDegree (int32), the weights row by
  // row, the u knot count and knots, the v knot count and knots, and from version 0x05900023 the
  // four pole flags (bool; read as kinds 'D' and 'B'). The reader refuses as damage (the surface
  // left empty, tapeBadObject, or tapeBadCount for a count larger than the data) counts that are
  // negative, knots or weights that are not finite, decreasing knots and records that break the
  // invariants. It does not clamp. The stored box of an accepted record stays; a refused record
  // leaves the box empty.
  static void Read(reader& in, MbSplineSurface* obj);
  static void Write(writer& out, const MbSplineSurface* obj);

private:
  MbSplineSurface& operator=(const MbSplineSurface&) = delete;

  // Every invariant holds for these orders and flags on the arrays held.
  bool Valid(int uDeg, int vDeg, bool uCls, bool vCls) const;
  // Back to the empty surface (record kept; the caller drops it where the contract says so).
  void Clear();
  // The record, made when missing.
  MbSplineSurfaceData& Data() const;
  // The weighted net and the polynomial flag, from the net and the weights.
  void PrepareNet();
  // The cached terms 0 .. (level) computed at corrected (u, v): the spans, the basis, the sums.
  void FillCache(double u, double v, int level) const;
  // (u, v) lies where the extending forms continue nothing: inside the range of each open
  // direction (anywhere along a closed one).
  bool InsideRanges(double u, double v) const;
  // The result of term k (0 .. 9) by the rational Leibniz rule from the cached sums.
  void TermPoint(MbCartPoint3D& p) const;
  void TermVector(int k, MbVector3D& d) const;
  // The quotients term k is made of (k itself, and the whole level of a second derivative) that are
  // not formed since the fill, formed.
  void FormQuotients(int k) const;
  // Pv (Pu) at u (v) moved off a pole side, on the correcting (extending) forms.
  void PoleShiftedNormal(double u, double v, bool extending, MbVector3D& n) const;
  // (u, v) lies farther than Math3D::paramEpsilon inside every side of a valid surface: there the
  // extending forms are the correcting ones at (u, v) and no pole shift applies.
  bool Interior(double u, double v) const;
  // At an interior (u, v): the cache filled to the first level and the unit normal of
  // PoleShiftedNormal formed (once per fill); with derivs also the second level, as the extending
  // forms fill it, and the normal's Weingarten derivatives.
  void InteriorFrame(double u, double v, bool derivs) const;
  // The editing of one direction (u: the columns; v: the rows).
  void InsertKnotsIn(bool uDirection, double& t, int times);
  void ClampDirection(bool uDirection);
  void SetDegreeOf(bool uDirection, int d);
  void SetClosedOf(bool uDirection, bool cls);
  bool UnClamp(bool uDirection, bool closed);
  double MeanParam(bool uDirection, double a, double b) const;
  double Koef(bool uDirection) const;
  MbCurve3D* IsoCurve(bool alongU, double t, MbCartPoint* range) const;
  // The other parameter of a step moved off a pole side it lies within Math3D::paramEpsilon of.
  void MoveOffPole(bool uDirection, double& u, double& v) const;
  // The angle step from the net of the direction at corrected (u, v); false when there is no net of
  // at least two values.
  bool NetDeviationStep(bool uDirection, double u, double v, double angle, double& step) const;
  // Half of how far the parameter t of the direction lies beyond an open border: 0 within the range,
  // in a closed direction, for a t that is not finite, and within the recursion of NetDeviationStep.
  double StraightRun(bool uDirection, double t) const;
  // Empties both parameter nets (the pole kinds stay).
  void DropNets() const;

  int uDegree;
  int vDegree;
  SArray<double> uKnots;
  SArray<double> vKnots;
  Array2<double> weights;
  mutable MbSplineSurfaceData* data;
  // The net with its weights multiplied in (w x, w y, w z, w), row-major, and whether every weight
  // is 1 (then the weight sums are not formed).
  SArray<nurbs_alg::Hom<3>> weighted;
  bool polynomial;
  // The reciprocals of the knot differences of every span (order x order each, by PrepareNet).
  mutable SArray<double> uRecip;
  mutable SArray<double> vRecip;
  // One work block, sized for the orders by CatchMemory (one allocation, not six, as a read makes
  // many surfaces): the u and v basis with three derivatives (4 x order each), the u and v basis
  // triangles (order x order each), scratch for the basis (2 x the larger order) and the row sums
  // (4 x the v order homogeneous points), in this order.
  mutable SArray<double> work;
  // The parts of the block for the orders pu and pv, each from the block's start.
  struct WorkParts {
    double *uBasis, *vBasis, *uTriangle, *vTriangle, *scratch;
    nurbs_alg::Hom<3>* rowSums;
    WorkParts(double* w, size_t pu, size_t pv)
        : uBasis(w), vBasis(w + 4 * pu), uTriangle(vBasis + 4 * pv), vTriangle(uTriangle + pu * pu),
          scratch(vTriangle + pv * pv),
          rowSums(reinterpret_cast<nurbs_alg::Hom<3>*>(scratch + 2 * std::max(pu, pv))) {}
  };
  WorkParts Parts() const { return WorkParts(work.GetAddr(), size_t(uDegree), size_t(vDegree)); }
  mutable int32_t uSpan;
  mutable int32_t vSpan;
  mutable double uGuess;
  mutable double vGuess;
  // Highest derivative order of the terms held in the cache (0: none).
  mutable int32_t cacheLevel;
  // The second level was asked for at the cached point (CalculateSpline): the fill at the next
  // point forms it at once.
  mutable bool secondAsked = false;
  mutable double cacheWeight[kCacheTerms];
  // The rational results of the cached terms formed so far (bit k: term k; 0 whenever the cache is
  // filled at a new point or its terms change) and 1 / W(0), formed with term 0.
  mutable uint32_t quotientsFormed = 0;
  mutable double quotientInverse = 1.0;
  mutable MbVector3D quotients[kCacheTerms];
  // The unit normal and its two derivatives at an interior cached point, formed with the quotients
  // (bits kNormalFormed and kNormalDerivsFormed of quotientsFormed; kInteriorPoint: the cached
  // point itself was found interior).
  static constexpr uint32_t kNormalFormed = 1u << kCacheTerms;
  static constexpr uint32_t kNormalDerivsFormed = 2u << kCacheTerms;
  static constexpr uint32_t kInteriorPoint = 4u << kCacheTerms;
  mutable MbVector3D frameNormal;
  mutable MbVector3D frameNormalU;
  mutable MbVector3D frameNormalV;
  // The level of the angle step's recursion under way (0: none).
  mutable int32_t netStepDepth = 0;
};
