#pragma once
// MbNurbs: the 2D rational B-spline curve (type code 15), the target of every 2D conversion to NURBS.
//
// Data (public, read and written directly by callers; after a direct change of points, weights or
// knots call Init() or Rebuild()):
//   pointList / uppIndex  control points (MbPolyCurve)
//   order                 order p = degree + 1; 0 in an empty curve
//   uppKnot               index of the last knot; −1 in an empty curve
//   weights               one per control point
//   knots                 non-decreasing; open (clamped) form N + p knots, range [knot p−1, knot N];
//                         periodic form (closed curves) N + 2p − 1 knots, range one period
//   form                  kind word: 0 free form, 1 straight, 2 circle, 3 ellipse, 7 Bézier,
//                         11 not converted (set by callers); only 0 / non-0 matters here
//   tMin, tMax            range (knot p−1 and knot count − p)
//   endIntervals          the p − 1 intervals the periodic form has after knot N (used when closing)
// An empty or inconsistent curve (order < 2, counts that do not fit) is degenerate: evaluation gives
// the first point (or the origin) with zero derivatives and never indexes missing data.
// The algorithms are the shared templates of core/nurbs; the sources are split by job: nurbs.cpp
// (construction, evaluation, the curve interface, the stream), nurbs_knots.cpp (knot-vector
// operations), nurbs_interpolation.cpp (the constructions), nurbs_step.cpp (the steps).

#include <cstdint>

#include "platform/vw2math/pointdef/poly_curve.h"

class MbBezier;
template <class T>
class PArray;
namespace nurbs_alg {
template <int D>
struct Rep;
}

class MbNurbs : public MbPolyCurve {
public:
  int32_t order;
  int32_t uppKnot;
  SArray<double> weights;
  SArray<double> knots;
  int32_t form;
  double tMin;
  double tMax;
  SArray<double> endIntervals;
  mutable int32_t lastSpan; // evaluation hint; nurbs_alg::kNoSpan (−999) none

  // The empty curve (order 0, no points or knots).
  MbNurbs();
  explicit MbNurbs(TapeInit init);
  MbNurbs(const MbNurbs& other);
  MbNurbs& operator=(const MbNurbs& other);
  // Uniform-knot curve through nothing but its control polygon: order brought into [2, N], weights 1,
  // periodic when closed; empty with fewer than 2 points.
  MbNurbs(int order, const SArray<MbCartPoint>& points, bool closed);
  MbNurbs(int order, const SArray<MbCartPoint>& points, const SArray<double>& weights, bool closed);
  // Four points (start A, centre C, end B, a middle point M): the circular arc about C from A to B
  // on the side of M, exact (order 4, form 2, radius |A − C|, its last control point put on B so
  // that it ends there), parametrised by the angle swept from 0; the straight segment A → B when the
  // radius or the sweep is degenerate. Other counts: the open curve of order min(4, N) on the control
  // polygon (empty with fewer than 2 points).
  explicit MbNurbs(const SArray<MbCartPoint>& points);
  ~MbNurbs() override;

  // ---- initialisation (each replaces the whole content) --------------------------------
  // Completes a curve whose order, closed flag, points, weights and knots were filled directly:
  // uppIndex, uppKnot, tMin, tMax, missing weights (1) and end intervals. False (curve unchanged)
  // when the counts do not fit the order (open N + p knots, closed N + p or N + 2p − 1).
  bool Init();
  // Uniform knots (as the constructor); false, unchanged, with fewer than 2 points.
  bool Init(int order, const SArray<MbCartPoint>& points, bool closed);
  bool Init(int order, const SArray<MbCartPoint>& points, const SArray<double>& weights, bool closed);
  // Given knots: refused (false, unchanged) unless order ≥ 2, N ≥ order (open) or N ≥ 3 (closed),
  // one weight per point and N + order (open) or N + 2·order − 1 (closed) knots. An open curve with an
  // unclamped knot vector is clamped at both ends (same curve on [tMin, tMax]).
  bool Init(int order, bool closed, const SArray<MbCartPoint>& points, const SArray<double>& weights,
            const SArray<double>& knots, int form = 0);
  // Copy of another NURBS curve (caches included).
  void Init(const MbNurbs& other);

  // ---- constructions --------------------------------------------------------------------
  // The cubic (order 4) NURBS form of a composite Bézier curve, parametrised as the Bézier curve
  // (segment k over [k, k + 1]), form 7; knots at tangent-continuous joints are thinned. False,
  // unchanged, with fewer than 2 nodes.
  bool CreateNURBS4(const MbBezier& bezier);
  // Interpolating cubic through the points at the parameters (strictly increasing). Open: one
  // parameter per point, not-a-knot ends (2 and 3 points: the segment and the parabola). Closed: one
  // parameter more than points (the closing one); a periodic C2 curve (at least 3 points). False,
  // unchanged, on wrong counts or parameters that do not increase.
  bool CreateNURBS4(const SArray<MbCartPoint>& points, const SArray<double>& params, bool closed);
  // Interpolating cubic with end conditions: a start/end flag makes its vector the first derivative
  // there, otherwise the second derivative (zero vectors: natural ends). closed only appends the
  // closing point (the result is an open curve ending at the first point). Knots: the parameters,
  // ends four times. False, unchanged, on wrong counts or non-increasing parameters.
  bool CreateNURBS4(const SArray<MbCartPoint>& points, const SArray<double>& params, const MbVector& v1,
                    const MbVector& v2, bool closed, bool startIsFirst, bool endIsFirst);

  // ---- knot-vector operations -----------------------------------------------------------
  // Raises the multiplicity of t to mult (≤ order); a t within eps of a knot is moved onto it (t gets
  // the value used). Returns the insertions made; refused (0) for t outside the range of an open curve.
  int InsertKnots(double& t, int mult, double eps);
  // Removes the knot value at index up to num times within tolerance; returns the copies removed.
  int RemoveKnot(int index, int num, double relTol, double absTol);
  // Every removable interior knot removed; a closed curve keeps its periodic form.
  void RemoveAllKnots(double relTol, double absTol);
  // periodic true: clamped curve whose ends meet → periodic closed curve; false: periodic → clamped
  // open curve (closed in shape). False, unchanged, when already in that form or impossible.
  bool UnClamped(bool periodic);
  // Maps the knots linearly onto [t1, t2]; nothing when t2 − t1 ≤ Math::paramRegion or the range is
  // already [t1, t2].
  void SetLimitParam(double t1, double t2);
  // Raises the order keeping the shape (a closed curve is first clamped). False unchanged.
  bool RaiseDegree(int newOrder, double tol);
  // Appends other at the end (other's first point taken as this curve's last; parameters continue);
  // the lower order is raised; both are clamped first (other is changed by that). With smooth the
  // joint knot is thinned within tolerance. The result is open, form 0.
  void AddCurve(MbNurbs& other, bool smooth);
  // Appends to pieces new NURBS curves, the pieces between the knots where the curve may have a
  // corner (multiplicity ≥ order − 1); one piece equal to the curve when there is none. Returns the
  // number appended (0 for a degenerate curve).
  int BreakC0(PArray<MbCurve2D>& pieces) const;
  // Moves the control points so that the curve passes through the points it had as control points
  // (at the node parameters); true when converged.
  bool ThroughPoints();
  // The piece [t1, t2] of the range (t1 < t2) into piece, clamped; false when empty or outside.
  bool NurbsPlus(MbNurbs& piece, double t1, double t2) const;

  bool IsPeriodic() const; // stored in the periodic knot form
  bool IsValid() const;    // counts fit the order: the curve can be evaluated
  int KnotMultiplicity(int i) const;
  // Span of t for evaluation (interior knots go to the span on their left); −1 when invalid.
  int Interv(double t) const;

  // ---- MbCurve2D ------------------------------------------------------------------------
  int IsA() const override { return mt_Nurbs; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  bool Scale(double sx, double sy, double& k) override;
  void Inverse() override;
  void Refresh() override;
  void Rebuild() override;
  double GetTMin() const override { return tMin; }
  double GetTMax() const override { return tMax; }
  bool IsDegenerate() const override;
  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  // Point and first derivative at t in one evaluation (t corrected).
  void PointAndFirstDer(double& t, MbCartPoint& p, MbVector& d) const;
  // One evaluation inside the range (or on a closed curve), the default beyond the ends.
  void _PointAndDerivatives(double t, MbCartPoint& p, MbVector& d1, MbVector& d2) const override;
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  // Sag step marching knot span by knot span in both directions (SurStep); with useTurn the relative
  // change of the first derivative is bounded by turnLimit too. At least 1e-5 (Math3D's
  // constParamRegion) and at most the range (an open curve) or the sum of both marches.
  double StepD(double t, double sag, bool useTurn, double turnLimit) const;
  // Angle step marching span by span in both directions (SurDeviationStep); same bounds.
  double DeviationStepD(double t, double angle) const;
  bool GetBreakInfo(MbBreakInfo& info) const override;
  int GetCount() const override;
  bool ChangePoint(int index, const MbCartPoint& p) override;
  void InsertPoint(int index, const MbCartPoint& p) override;
  void AddPoint(const MbCartPoint& p) override;
  void RemovePoint(int index) override;
  void SetClosed(bool cls) override;
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbNurbs* obj);
  static void Write(writer& out, const MbNurbs* obj);

private:
  // Representation for the shared algorithms, and back (keeps closed in step with the form).
  nurbs_alg::Rep<2> ToRep() const;
  void FromRep(const nurbs_alg::Rep<2>& rep, bool closedFlag);
  void Evaluate(double& t, int nd, MbCartPoint* p, MbVector* d1, MbVector* d2, MbVector* d3) const;
  void CorrectT(double& t) const;
  void SizeToCounts();
  void DefaultEndIntervals();
};

// The exact rational arc of the circle of the given radius centred at the origin from angle t1 to t2
// (t2 > t1; at most one turn), as an order-4 open NURBS in nurbs (form kept, or 2 when it is 0):
// pieces of at most a quarter turn, each a rational quadratic raised to order 4, joined at double
// knots; the knots run from t1 to t2 and meet the angle at every joint. False, nurbs unchanged, for a
// radius below Math::LengthEps or t2 − t1 not above Math::paramEpsilon.
bool CreateNURBS4FromUCircleNPar(MbNurbs& nurbs, double radius, double t1, double t2);
// The same into bare arrays (order 4).
bool CreateNURBS4FromUCircleNPar(SArray<MbCartPoint>& points, SArray<double>& weights, SArray<double>& knots,
                                 double radius, double t1, double t2);

// Appends to pieces the smooth pieces of a composite Bézier curve between its corners (nodes where
// the incoming and outgoing handles are not collinear within Math::AngleEps): NURBS curves of order 4
// when nurbs is true, else Bézier curves. Returns the number appended.
int CreateSmoothFromBezier(const MbBezier& bezier, PArray<MbCurve2D>& pieces, bool nurbs);
