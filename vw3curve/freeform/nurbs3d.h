// MbNurbs3D: the rational B-spline curve in space (type code 22), the form to which every 3D curve
// converts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "core/nurbs/evaluation.h"
#include "vw3curve/freeform/poly_curve3d.h"

template <class T>
class PArray;
class MbCurve2D;
class MbBezier3D;
class MbNurbs;
class MbPlacement3D;
namespace nurbs_alg {
template <int D>
struct Rep;
}

// The kind word of a NURBS curve. Only zero / non-zero has an effect in the curve itself: a non-zero
// form gives even a closed curve the clamped knot vector and SetClosed leaves it alone. The values
// the conversions pass:
enum NurbsCurveForm : int32_t {
  ncf_FreeForm = 0,    // every constructor's default
  ncf_Straight = 1,    // lines, segments, polylines (order 2)
  ncf_Circle = 2,      // circles; the quadratic section arcs of fillets
  ncf_Ellipse = 3,     // ellipses
  ncf_Bezier = 7,      // the NURBS form of a composite Bezier curve
  ncf_BezierCubic = 10 // the cubic made from a composite Bezier curve with as few knots as it allows
};

// Data (public, read and written directly by the libraries built on the curve; after a direct change
// call Rebuild or Refresh):
//   pointList / uppIndex  the N control points (MbPolyCurve3D)
//   order                 p = degree + 1; 0 in an empty curve
//   uppKnot               index of the last knot; -1 in an empty curve
//   weights               one per control point
//   knots                 non-decreasing. Clamped form (open curves, and closed ones whose form is not
//                         0): N + p knots, range [knot p-1, knot N]. Periodic form (closed, form 0): N +
//                         2p - 1 knots, the points used cyclically, range [knot p-1, knot N+p-1] of one
//                         period, the first and last p-1 knots periodic copies of the other end
//   form                  NurbsCurveForm
//   tMin, tMax            the range: knot p-1 and knot (count - p)
//   endIntervals          while the curve is open, the p-1 intervals its periodic form has after knot N
//   spanNet, knotRecip    evaluation tables of the span lastSpan (nurbs_alg::SpanWork), sized to the
//   basisTab, paramDiff   order; derivs the homogeneous derivatives and pointDerivs the curve's own at
//   derivs, pointDerivs   lastParam; spanState what they hold. Never streamed; every change drops them
//   lastSpan              (Refresh; Move)
// An empty or inconsistent curve (order below 2, counts that do not fit the order, an empty range) is
// degenerate: it evaluates to its first point (or the origin) with zero derivatives, steps give
// Math3D::constParamRegion, and no operation indexes missing data.
class MbNurbs3D : public MbPolyCurve3D {
public:
  int32_t order;
  int32_t uppKnot;
  SArray<double> weights;
  SArray<double> knots;
  NurbsCurveForm form;
  double tMin;
  double tMax;
  SArray<double> endIntervals;
  mutable SArray<nurbs_alg::Hom<3>> spanNet;
  mutable SArray<nurbs_alg::Hom<3>> derivs;
  mutable SArray<double> basisTab;
  mutable SArray<double> knotRecip;
  mutable SArray<double> paramDiff;
  mutable SArray<double> pointDerivs;
  mutable nurbs_alg::SpanState spanState;
  mutable int32_t lastSpan;

  // The empty curve: no points, order 0, no knots, form 0, range [0, 0].
  MbNurbs3D();
  explicit MbNurbs3D(TapeInit tag);
  // A complete copy, caches and work tables included.
  MbNurbs3D(const MbNurbs3D& other);
  // Init(order, points, cls): the empty curve when there are fewer than 2 points.
  MbNurbs3D(int order, const SArray<MbCartPoint3D>& points, bool cls);
  // Init(order, points, wts, cls): the empty curve with fewer than 2 points or a bad weight.
  MbNurbs3D(int order, const SArray<MbCartPoint3D>& points, const SArray<double>& wts, bool cls);
  // Init(flat, place).
  MbNurbs3D(const MbNurbs& flat, const MbPlacement3D& place);
  ~MbNurbs3D() override;

  using MbCurve3D::FirstDer;
  using MbCurve3D::GetParamToUnit;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // Copies every field of other (box, length, lastParam, work tables and lastSpan included), without
  // Refresh.
  void Init(const MbNurbs3D& other);

  // ---- construction ------------------------------------------------------------------------------
  // The points with uniform knots (DefineKnotsVector: periodic when closed), weights 1, form 0, the
  // order brought into [2, N] (a closed curve at most 32); false, unchanged, for fewer than 2 points
  // or a point that is not finite.
  bool Init(int order, const SArray<MbCartPoint3D>& points, bool cls);
  // The same with the given weights, cut to N entries or completed with 1; false, unchanged, for
  // fewer than 2 points, a point that is not finite or a weight that is not finite and positive.
  bool Init(int order, const SArray<MbCartPoint3D>& points, const SArray<double>& wts, bool cls);
  // Points, weights and knots as given. False, unchanged, unless 2 <= order <= 32, N >= 3 closed or
  // N >= order open, finite points, one weight per point (finite, positive), N + order knots (open) or N + 2
  // order - 1 (closed), finite and non-decreasing, a non-empty range. An open curve is then clamped onto its
  // range [knot p-1, knot N] (the shape there kept, points outside dropped).
  bool Init(int order, bool cls, const SArray<MbCartPoint3D>& points, const SArray<double>& wts,
            const SArray<double>& kts, NurbsCurveForm frm);
  // Raw arrays: n points read as blocks of n x, n y, n z values, weights 1, form 0, knotCount knots
  // (n + p, plus p - 1 when closed, p the order brought into [2, n]). Nothing, false, for null
  // arrays, n < 2, a count that does not fit, overflowing counts, non-finite or decreasing knots.
  bool Init(int order, bool cls, const double* coords, const double* kts, int n, int knotCount);
  // The 2D curve placed in space: order, knots, weights, form, range, end intervals and closed
  // copied, each control point (u, v) made origin + u X + v Y; the 2D cached length kept when positive
  // and the axes X, Y unit and orthogonal. Refresh first; every cache empty after. Nothing changes
  // when a control point so made is not finite.
  void Init(const MbNurbs& flat, const MbPlacement3D& place);
  // The B-curve of an outside kernel: poles (x, y, z, or wx, wy, wz, w when rational) times scale,
  // knots expanded from the values and their multiplicities (ParasolidInitKnots). A closed curve
  // drops the p - 1 poles the outside kernel repeats at the end and, when knot p-1 also stands i times
  // just before it, takes i more poles and knots (its periodic tail). Everything is checked before the
  // curve changes: false, unchanged, for an order outside [2, 32], a null array, negative or
  // overflowing counts, fewer values than the order, multiplicityCount other than knotValueCount or
  // below 2, knots ParasolidInitKnots refuses, a pole count other than the knots' (knot count - p),
  // a value count other than poleCount times the dimension, non-finite values, a rational weight
  // below Math3D::determinantMin, or a result that cannot be evaluated.
  bool InitParasolid(int order, bool cls, bool rational, int poleCount, const double* poles, int valueCount,
                     const int* multiplicities, int multiplicityCount, const double* knotValues,
                     int knotValueCount, double scale);

  // The cubic NURBS of the composite Bezier curve with as few knots as its joints allow (a corner
  // keeps a triple knot, a tangent-continuous joint a double one, a curvature-continuous joint a
  // single one; a joint whose handles point against each other is a corner): order 4, open, weights 1,
  // form ncf_BezierCubic, knots from 0 growing by the handle ratios. False, unchanged, for fewer than
  // 6 Bezier points.
  bool CreateNURBS4(const MbBezier3D& bezier);
  // bezier = the composite Bezier curve of this open cubic (every interior knot raised to
  // multiplicity 3 on a copy; the control polygon handed to InitCtrlPoints). False, bezier
  // unchanged, unless the order is 4, the curve open with at least 4 control points, and no knot
  // is of full multiplicity.
  bool CreateBezier(MbBezier3D& bezier) const;

  // ---- knot vector ---------------------------------------------------------------------------
  // Uniform knots for the N points and the order: the periodic form (knot i = i - p + 1, range [0, N])
  // when closed and form is 0, else the clamped one (p zeros, 1 .. N-p, N-p+1 p times; range
  // [0, N-p+1]); endIntervals = p-1 values 1. tMin and tMax are not touched. Returns p - 1; no knots
  // for an order below 1, or an open curve with fewer points than the order.
  int DefineKnotsVector();
  // Periodic form to clamped over the same range [knot p-1, knot N] (endIntervals receives the p-1
  // intervals after knot N, the closing spans are dropped, the points stay). Nothing when the knots
  // are empty, the curve is flagged closed (the caller clears closed first) or not in periodic form.
  void OpenKnotsVector();
  // Clamped form to periodic (the spans after knot N from endIntervals, a missing or non-positive
  // one counting as 1; the copies at both ends from the other end). Nothing when the knots are empty,
  // the curve is flagged open (the caller sets closed first), not in clamped form, or has fewer than 3
  // points.
  void CloseKnotsVector();
  // Nothing when cls equals closed or form is not 0. Otherwise the knot vector changes form (points
  // kept), tMin and tMax are re-read and the caches dropped; a form change refused by the knots
  // leaves the curve unchanged.
  void SetClosed(bool cls) override;
  // After a change of the points: uppIndex from their count, the weights fitted to it (new ones 1),
  // uniform knots (DefineKnotsVector) and the range from them, the work tables sized, Refresh. An
  // order below 2 becomes Math3D::curveDegree, and an open curve's order at most N; with fewer than 2
  // points the curve is left without knots (degenerate).
  void Rebuild() override;
  // Closed periodic curve, 0 < k < N: control point k becomes the first one; the range starts at 0
  // with the same period and the shape is kept. Other curves and k are left unchanged.
  void CyclicShift(int k);
  // 0 for an index outside the knots; otherwise the number of knots exactly equal to knot i.
  int KnotMultiplicity(int i) const;
  // The span b with knot b <= t <= knot b+1 (a t on an interior knot gets the span on its left, as
  // ArFind finds it), searched from the hint lastSpan and clamped into [p-1, uppKnot - p]; -1 when the
  // knots hold no span.
  int Interv(double t) const;
  // N for a closed curve, N - p + 1 for an open one.
  int GetIntervals() const;
  // The support of the basis function of point index (clamped into the points): t1 = knot index
  // (moved on by one period when before tMin), t2 = knot (index + p); on a periodic curve t1 > t2
  // marks a support over the seam. tMin and tMax without knots.
  void GetRuleInterval(int index, double& t1, double& t2) const override;
  // Empties nodes and appends one node per point: the mean of the p-1 knots from index i + s, s = 1
  // open and ceil(p/2) closed.
  void EvaluateNodes(SArray<double>& nodes) const;
  // Weight i = w and Refresh; ignored for i outside the points.
  void SetWeight(int i, double w);
  // Maps the knots linearly onto [t1, t2] (runs of equal knots stay runs, the range ends become t1
  // and t2), scales endIntervals alike, re-reads the range, Refresh. Nothing when t2 - t1 <=
  // Math3D::paramRegion or both ends already lie within 2^-52 of [t1, t2].
  void SetLimitParam(double t1, double t2);

  // ---- interpolation (order 4) --------------------------------------------------------------------
  // Every form leaves order 4, form 0, closed false (closed input ends at its first point), clamped
  // knots copied from the parameters (equal parameter arrays give identical knots), range [t[0],
  // t[N-1]], endIntervals 1, 1, 1, capacities trimmed, Refresh. False, unchanged, for fewer than 2
  // parameters, counts that do not fit, parameters that are not finite or do not increase strictly, a
  // zero pivot of the sweep, and control points that come out not finite (from points, tangents or
  // end vectors that are not). N is the parameter count: the point count, one more when closed (the
  // first point closes the curve).
  //
  // Not-a-knot: N control points, knots t[0] x4, t[2] .. t[N-3], t[N-1] x4; closed input needs 4
  // parameters at least. Open input of 2 or 3 points: the end-tangent form with the chord's tangent
  // (the segment) or the parabola's end tangents (the parabola through the three points).
  bool CreateNURBS4(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool cls);
  // The rational not-a-knot form: the curve passes through point i at params[i] with denominator wts[i]
  // (one weight per point). Equal weights: the points form with every weight that value. Otherwise
  // the homogeneous points are interpolated (2 open points: as a cubic through the chord of the
  // homogeneous points; 3: through the homogeneous parabola), and a solved weight of magnitude below
  // Math3D::determinantMin gives the point (0, 0, 0) with weight Math3D::determinantMin. params is
  // read only: the caller's values are never changed.
  bool CreateNURBS4(const SArray<double>& wts, const SArray<MbCartPoint3D>& points, SArray<double>& params,
                    bool cls);
  // End conditions: v1 is the first derivative at t[0] when startFirst, else the second (zero: the
  // natural end); v2 and endFirst likewise at t[N-1]. N + 2 control points, knots t[0] x4, t[1] ..
  // t[N-2], t[N-1] x4.
  bool CreateNURBS4(const SArray<MbCartPoint3D>& points, const SArray<double>& params, const MbVector3D& v1,
                    const MbVector3D& v2, bool cls, bool startFirst, bool endFirst);
  // Hermite: tangents[i] is the first derivative at params[i] (one tangent per point; a closed curve
  // ends at the first point with the first tangent). 2N control points, knots t[0] x4, every interior
  // parameter twice, t[N-1] x4.
  bool CreateNURBS4(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& tangents,
                    const SArray<double>& params, bool cls);

  // ---- GeometricItem and MbCurve3D ------------------------------------------------------------
  int IsA() const override { return gt_Nurbs3D; }
  // A new copy (the copy constructor).
  MbCurve3D* Duplicate() const override;
  // The same type, point count, closed, order, uppKnot, form and knot count, equal points (Math3D
  // equality), weights and knots within Math3D::angleEpsilon.
  bool IsSame(const GeometricItem& other) const override;
  // False, unchanged, for another type; else Init(other) and true.
  bool SetEqual(const GeometricItem& other) override;
  // Every control point transformed (weights and knots kept), Refresh, the box recomputed at once.
  void Transform(const MbMatrix3D& m) override;
  // Every control point moved, the evaluation caches dropped, a computed box moved, the length kept.
  void Move(const MbVector3D& v) override;
  // Every control point rotated, Refresh, the box recomputed at once.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // Coordinates of every control point scaled, Refresh; factor unused, false.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  // The base Refresh, then the evaluation and walk caches dropped.
  void Refresh() override;
  double GetTMax() const override { return tMax; }
  double GetTMin() const override { return tMin; }
  // The points at tMin and tMax are equal (Math3D equality) and the first derivatives there collinear;
  // the closed flag is not consulted.
  bool IsPeriodic() const override;

  // Evaluation: t corrected in place (an open curve clamps it into [tMin, tMax]; a closed one moves it
  // by whole periods into [tMin, tMax], tMax itself staying). A point and its derivatives at one
  // parameter come from one evaluation (the point cache); evaluations in one span share its table.
  // Nothing is allocated. SecondDer of an order-2 curve and ThirdDer of an order below 4 leave t as it
  // is; they give the zero vector on a polynomial span and the derivative of the quotient on a rational
  // one (which does not vanish there).
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& v) const override;
  void SecondDer(double& t, MbVector3D& v) const override;
  void ThirdDer(double& t, MbVector3D& v) const override;
  // The extending forms: the MbCurve3D defaults (beyond the ends of an open curve its tangent line at
  // the nearer end, zero second and third derivatives there), each in one evaluation.
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& v) const override;
  void _SecondDer(double t, MbVector3D& v) const override;
  void _ThirdDer(double t, MbVector3D& v) const override;
  // Reverses the direction in place, keeping [tMin, tMax] and the form.
  void Inverse() override;
  // True for fewer points than the order (3 when closed), for at most one point, and when every point
  // equals the one before it (Math3D equality).
  bool IsDegenerate() const override;
  // Empties the points and the weights (order, knots and range stay): a degenerate curve.
  void SetDegenerate();
  // Sag step: StepD(t, sag, true, 0.39).
  double Step(double t, double sag) const override;
  // Angle step: DeviationStepD(t, angle). The steps of the default walk (angle Math3D::deviateSag,
  // from tMin) are kept once computed, until the curve changes.
  double DeviationStep(double t, double angle) const override;
  // t := the parameter of the curve point nearest to p: the default's search on the default's
  // sampling (the points of the default walk from tMin, kept once computed until the curve changes),
  // with its result.
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  // Breaks at the knot values whose kind (order - multiplicity, at least 1) is at most 3, the ends of
  // an open curve of kind 2; false, info untouched, when order - 1 >= knot count - order or the order
  // is below 2.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // The default (range over the length estimate), kept once computed until the curve changes or
  // the Math3D settings differ from those it was computed with.
  double GetParamToUnit() const override;

  // ---- pieces ------------------------------------------------------------------------------------
  // The piece [t1, t2] (t2 - t1 > Math3D::paramEpsilon, both within the range up to
  // Math3D::paramEpsilon) into piece: a copy of this curve (closed periodic curves through their
  // clamped form) cut at t1 and t2, clamped, form kept, range [t1, t2]. False otherwise (piece then
  // unchanged); this curve is never changed.
  bool NurbsPlus(MbNurbs3D& piece, double t1, double t2) const;
  // A full copy (Init); always true.
  bool Nurbs(MbNurbs3D& copy, bool approx) const override;
  // The piece from t1 to t2 (from t2 to t1, reversed, for a negative sense) over its own parameters,
  // the pair corrected into the range by CheckTrimmedRgn: a whole closed turn from tMin is a copy;
  // otherwise the piece is cut from a clamped copy (this curve is never changed), clamped, form kept.
  // A piece through the seam of a closed curve joins the pieces [a, tMax] and [tMin, b] (parameters
  // continuing past tMax; form 0), and a whole turn from elsewhere returns to the periodic form. False
  // for a degenerate curve, a pair CheckTrimmedRgn refuses and an empty piece.
  bool Nurbs(MbNurbs3D& piece, double t1, double t2, int sense, bool approx) const override;
  // Nurbs(piece, t1, t2, 1, false).
  bool Break(MbNurbs3D& piece, double t1, double t2) const;
  // Nurbs(piece, t1, t2, sense, false).
  bool Trimm(MbNurbs3D& piece, double t1, double t2, int sense) const;
  // ---- MbPolyCurve3D ---------------------------------------------------------------------------
  // A new curve filled by Nurbs(piece, t1, t2, sense, false); null when that fails.
  MbCurve3D* TrimmBreak(double t1, double t2, int sense) const override;
  // Twice the point count.
  int GetCount() const override;
  // The curve (or the piece range->x .. range->y) seen in the placement's plane, a new 2D curve: an arc
  // or circle when CreateCircle2D recognises it, a segment when the mapped control points allow one
  // (CreateLine2D), else an MbNurbs of the mapped points, weights and knots with its removable knots
  // removed. Null for a degenerate curve, a refused range, or points that all map to one point. sag is
  // not used.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;

  // ---- point editing -------------------------------------------------------------------------------
  // Each edit sets form 0 (RemovePoints keeps it) and ends in Rebuild (new uniform knots).
  // Inserts pt with weight w before index (a negative index counts as 0; beyond the last point:
  // appended).
  void AddPoint(int index, const MbCartPoint3D& pt, double w);
  // Appends pt with weight 1.
  void AddPoint(const MbCartPoint3D& pt) override;
  // AddPoint(index, pt, 1).
  void InsertPoint(int index, const MbCartPoint3D& pt) override;
  // Does nothing.
  virtual void InsertPoint(double t, const MbCartPoint3D& pt, double w);
  // Removes point index and its weight; nothing (no Rebuild) for an index outside the points.
  void RemovePoint(int index) override;
  // Empties the points and the weights.
  void RemovePoints() override;
  // Moves the control points so that the curve passes through them: the parameters t_i of their
  // nearest curve points (the ends of an open curve at tMin and tMax) are kept, and every pass moves
  // point i by the deviation at t_i normal to the tangent there (so the points end on the curve up to
  // what their tangential offsets at t_i leave, exactly at the ends of an open curve). True when the
  // normal deviation falls below
  // Math3D::paramEpsilon times length / n; after 8n + 1 passes the result says whether it is below
  // Math3D::paramRegion times that (the moved points stay). False, nothing moved, for fewer than 3
  // points or a failed nearest-point search.
  bool ThroughPoints();
  // Every control point replaced by its nearest curve point (the ends of an open curve by the points at
  // tMin and tMax), weights and knots kept. False, nothing changed, for fewer than 3 points or a failed
  // search.
  bool PointsThrough();
  // An open cubic with at least 4 points cut at its interior knots of multiplicity 3 or more, the
  // pieces appended to pieces as new order-4 curves of this curve's form (pieces whose points all
  // coincide left out; with lines a straight piece other than the last as an MbLineSegment3D). True
  // when something was appended.
  bool BreakC0NURBS4(PArray<MbCurve3D>& pieces, bool lines) const;
  // An open curve extended so that its range covers [t1, t2]: an end more than Math3D::paramEpsilon
  // inside gets a straight piece along its tangent with the curve's speed (joined by AddCurve, form
  // 0), a nearer one only has its end knots moved. False for a closed curve, an order below 2, a
  // degenerate curve or t2 <= t1.
  bool ExtendNurbs(double t1, double t2, bool smooth);

  // ---- evaluation ------------------------------------------------------------------------------
  // The p basis functions of order p that do not vanish on span b, at x, into out[0 .. p-1] (out must
  // hold p values; its count is not changed): out[j] belongs to control point b - p + 1 + j. Nothing for
  // a span outside [p-1, uppKnot - p] or an out shorter than p.
  void Bsplvb(double x, int b, SArray<double>& out) const;
  // After the correction of t (by the range [knot p-1, knot N+p-1] on a closed curve), the p basis
  // functions in values[0 .. p-1] and their first derivatives in values[p .. 2p-1] (values must hold 2p
  // doubles); a t on an interior knot belongs to the span on its left. Returns the index of the
  // control point of values[0]; -1, values untouched, for a degenerate curve.
  int WeightFunctions(double& t, double* values) const;
  // The homogeneous derivatives 0 .. p-1 at t (corrected) into derivs, the curve's into pointDerivs.
  void Vvalue(double& t) const;
  // Derivative k of the curve at t (corrected): the point as a vector for k = 0; the zero vector, t as
  // it is, for k >= p (or a negative k).
  void GetDerive(double& t, int k, MbVector3D& v) const;

  // ---- steps -------------------------------------------------------------------------------------
  // Sag step marching knot span by knot span from t (corrected) forward and backward (SurStep), the
  // jumps of the first derivative at knots and the seam weighed; with useTurn the relative change of
  // the first derivative is bounded by turnLimit too. At least Math3D::constParamRegion; the range
  // when both marches reach the ends of an open curve, the sum of both on a closed curve whose
  // marches each exceed a period.
  double StepD(double t, double sag, bool useTurn, double turnLimit) const;
  // The same, forward only.
  double StepDPlus(double t, double sag, bool useTurn, double turnLimit) const;
  // Angle step marching span by span in both directions (SurDeviationStep); same bounds.
  double DeviationStepD(double t, double angle) const;
  // The same, forward only.
  double DeviationStepDPlus(double t, double angle) const;

  // ---- knot insertion and removal, knot-vector forms ---------------------------------------------
  // Raises the multiplicity of t to mult (at most the order); a t within eps of a knot is moved onto
  // it (t receives the value used). A value already that often a knot changes nothing; a t outside
  // the range of an open curve is refused; a closed periodic curve brings t into its range.
  void InsertKnots(double& t, int mult, double eps);
  // Removes the knot value at index up to num times while the curve stays within relTol (relative to
  // the local size of the control points) or absTol; interior indices only. The copies removed.
  int RemoveKnot(int index, int num, double relTol, double absTol);
  // Every interior knot value removed as far as the tolerances allow; a closed curve keeps its form.
  void RemoveAllKnots(double relTol, double absTol);
  // periodic false: a closed periodic curve to the clamped form, flagged open (closed in shape);
  // periodic true: an open clamped curve whose end points are equal (Math3D equality, weights within
  // Math3D::paramEpsilon) to the periodic form, closed, its seam thinned. False, unchanged, when the
  // curve is already in that form or cannot change it.
  bool UnClamped(bool periodic);
  // Closed periodic curve: t becomes a knot (inserted once unless a knot lies within
  // Math3D::paramEpsilon) and the curve starts there, at parameter 0, with the same shape.
  void CyclicShift(double t);

  // ---- decomposition, degree raising, joining ------------------------------------------------------
  // The clamped form (UnClamped(false)), then every interior knot raised to multiplicity p-1 (Bezier
  // pieces), knots of full multiplicity merged where the points on both sides agree within
  // Math3D::lengthEpsilon; the shape is kept. False on a knot above the order or a real break (the
  // curve may then be clamped and partly decomposed).
  bool DecomposeCurve();
  // The order raised to newOrder keeping the shape (the clamped form first, flagged open), the joints
  // thinned back to their continuity within tol; endIntervals newOrder - 1 values 1. False, unchanged
  // but for the clamping, when the order is below 2 or not below newOrder (or above 32), or the
  // decomposition fails.
  bool RaiseDegree(int newOrder, double tol);
  // Not provided: false, the curve unchanged.
  bool ReductionDegree(int newOrder, double tol);
  // Appends other at the end: both are clamped first (other is changed by that), the lower order is
  // raised, other's first point is taken as this curve's last (not checked), its weights scaled so
  // that the joint keeps a rational curve's shape, its parameters continue this curve's; with smooth
  // the joint knot is thinned within Math3D::paramEpsilon. The result is open, form 0. An empty this
  // becomes a copy of other; an empty other changes nothing.
  void AddCurve(MbNurbs3D& other, bool smooth);
  // AddCurve(item, true) for each non-null item, in order.
  void AddCurves(const PArray<MbNurbs3D>& curves);
  // Converts nothing: 0.
  int ConvertToConic();
  // Adds nothing: 0.
  int BreakC0(PArray<MbCurve3D>& pieces) const;

  // Record after the MbPolyCurve3D one: order (int32), uppKnot (int32), form (int16, sign-extended),
  // tMin, tMax, the N weights, the knots. The reader refuses (tapeBadObject, an empty curve) counts
  // beyond the bytes left, an order outside [2, N] (or above 32), a knot count other than N + p (or N +
  // 2p - 1 when closed), non-finite or decreasing knots, non-finite weights and a range that is not
  // knot p-1 .. knot (count - p) or is empty; endIntervals is left empty.
  static void Read(reader& in, MbNurbs3D* obj);
  static void Write(writer& out, const MbNurbs3D* obj);

private:
  // Counts fit the order and the range is not empty: the curve can be evaluated.
  bool IsUsable() const;
  // In the periodic form (closed, N + 2p - 1 knots).
  bool IsPeriodicForm() const;
  void CorrectT(double& t) const;
  // The curve's derivatives 0..nd at t (corrected), rows of three values, from the point cache when t
  // is its parameter; null, t as it is, for a degenerate curve.
  const double* Rows(double& t, int nd) const;
  const double* EvaluateRows(double& t, int nd) const;
  // The work tables sized to the order (allocates only when the order grows) and their view.
  void SizeWork() const;
  nurbs_alg::SpanWork<3> Work() const;
  // Representation for the shared algorithms, and back: points, weights, knots, order, closed (as
  // given), the counts and the range, Refresh.
  nurbs_alg::Rep<3> ToRep() const;
  void FromRep(const nurbs_alg::Rep<3>& rep, bool closedFlag);
  // uppIndex, uppKnot and the range from the arrays, the work tables sized.
  void SyncCounts();
  // The result of an interpolation: order 4, open, form 0, the points with the weights (all 1 when
  // null), the knots, endIntervals 1, 1, 1, capacities trimmed, Refresh.
  void SetCubic(const MbCartPoint3D* cp, const double* w, int n, const double* kn, int kc);
  // endIntervals: the tail intervals of the periodic form, or p-1 equal spans of an open curve.
  void DefaultEndIntervals();
  // The empty curve (the reader's answer to damage).
  void MakeEmpty();
  // The remembered step of the default walk at t, when t is where the walk stands.
  bool WalkStep(double t, double angle, double& h) const;
  void KeepWalkStep(double t, double angle, double h) const;
  // The march limits (Math3D::lengthEpsilon, constParamRegion) are those the kept walk was made with.
  bool WalkLimitsHold() const;
  void DropWalk() const;
  // The samples of the default walk and their points, made once, within the cap of every walk
  // (detail::kMaxWalkIntervals intervals, the last one to tMax); HoldSettings first.
  void MakeSamples() const;
  // The samples and the ratio are dropped when the Math3D settings differ from those they were
  // taken with: one check serves a whole projection.
  void HoldSettings() const;
  // GetParamToUnit() without the check; HoldSettings first.
  double KeptParamToUnit() const;

  mutable std::vector<double> walkParams_; // the default walk from tMin: its parameters and steps
  mutable std::vector<double> walkSteps_;
  mutable double walkAngle_;                 // the angle the walk was made with
  mutable double walkLimits_[2];             // and the march limits (WalkLimitsHold)
  mutable size_t walkNext_;                  // where the walk is expected to ask next
  mutable double paramToUnit_;               // GetParamToUnit(); negative: not computed
  mutable std::vector<double> sampleParams_; // the default walk's samples and their points
  mutable std::vector<MbCartPoint3D> samplePoints_;
  mutable detail::Math3DSettings keptSettings_; // the settings the samples and the ratio were taken with
};
