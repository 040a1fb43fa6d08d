// Abstract parametric curve in space: a map from [tmin, tmax] to space with three derivatives,
// and the default algorithms that work on any curve through its evaluation alone.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/geometric_item.h"

template <class T>
class SArray;
class MbCube;
class MbMesh;
class MbMatrix3D;
class MbAxis3D;
class MbPlacement3D;
class MbPolygon3D;
class MbNurbs3D;
class MbBreakInfo;
class MbCartPoint;
class MbCurve2D;
namespace detail {
class WalkBudget;
}

// Evaluation comes in two forms:
// * correcting forms (PointOn, FirstDer, ..., BNormal) take t by reference and correct it in
//   place first (an open curve clamps it into [tmin, tmax], a closed periodic one wraps it);
//   callers read the corrected parameter back;
// * non-correcting forms (_PointOn, ...) take t by value. The defaults continue an open curve
//   beyond its ends along the tangent line at the nearer end, keeping that end's first
//   derivative, with zero second and third derivatives; analytic classes override them to
//   evaluate their formula for any parameter.
//
// Collecting searches (PointProjection, GetIsoclinal, CurveIntersection, CurveCrossing) append
// to the caller's arrays and never empty them; a parameter within GetTRegion() of one already
// present is skipped. Newton refinements return 1 (found), 0 (budget used up) or -1 (stalled or
// singular), leave their parameters at the last iterate, and may double their budget once when
// they are still moving near its end.
//
// The walk: the default algorithms step from tmin by DeviationStep(t, Math3D::deviateSag) and end
// exactly at tmax; CalculatePolygon steps by Step(t, sag). Every walk is the shared one of
// core/numeric/walk.h: a step that comes back not finite or not positive, or the cap of
// detail::kMaxWalkIntervals intervals, ends it with one last interval to tmax; a range that is not
// finite is not walked.
//
// Curves returned by Duplicate, Trimmed, GetMap and kin are new objects with use count 0 owned by
// the caller; null means no curve was made.
//
// A derived class that overrides one overload of a name (PointOn, GetParamToUnit, ...) hides the
// non-virtual helpers of the same name; it brings them back with `using MbCurve3D::PointOn;`.
class MbCurve3D : public GeometricItem {
public:
  MbCurve3D() : GeometricItem() {}
  explicit MbCurve3D(TapeInit tag) : GeometricItem(tag) {}
  ~MbCurve3D() override;

  // ---- GeometricItem ----------------------------------------------------------------------
  int IsA() const override = 0;
  MbCurve3D* Duplicate() const override = 0;
  bool IsSame(const GeometricItem& other) const override = 0;
  bool SetEqual(const GeometricItem& other) override = 0;
  void Transform(const MbMatrix3D& m) override = 0;
  void Move(const MbVector3D& v) override = 0;
  void Rotate(const MbAxis3D& axis, double angle) override = 0;
  // |p - PointOn(t)| with t from NearPointProjection(p, t, false), whatever that returns.
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // Adds one polygon to the mesh, filled by CalculatePolygon(sag); item = this curve, itemType
  // mit_Curve3D.
  void CalculateMesh(double sag, MbMesh& mesh) override;
  // Enlarges the box by the curve's box (GetGabarit into an empty box); an empty result changes
  // nothing.
  void AddYourGabaritTo(MbCube& cube) override;

  // ---- the operations every curve adds, in their order -------------------------------------
  // Duplicate, then Inverse on the copy.
  virtual MbCurve3D* InverseDuplicate() const;
  // Duplicate.
  virtual MbCurve3D* CurveDuplicate() const;
  // Transform by diag(sx, sy, sz, 1); factor untouched; false (the parameter is not rescaled).
  virtual bool Scale(double sx, double sy, double sz, double& factor);
  virtual double GetTMax() const = 0;
  virtual double GetTMin() const = 0;
  virtual bool IsClosed() const = 0;
  // Closed, with equal points (Math3D::epsilon) and collinear first derivatives at both ends.
  virtual bool IsPeriodic() const;

  virtual void PointOn(double& t, MbCartPoint3D& p) const = 0;
  virtual void FirstDer(double& t, MbVector3D& d) const = 0;
  virtual void SecondDer(double& t, MbVector3D& d) const = 0;
  virtual void ThirdDer(double& t, MbVector3D& d) const = 0;
  // FirstDer made unit (a zero derivative stays zero).
  virtual void Tangent(double& t, MbVector3D& v) const;
  // The part of SecondDer orthogonal to Tangent, made unit (zero stays zero).
  virtual void Normal(double& t, MbVector3D& v) const;
  // Tangent x Normal, made unit.
  virtual void BNormal(double& t, MbVector3D& v) const;
  virtual void _PointOn(double t, MbCartPoint3D& p) const;
  virtual void _FirstDer(double t, MbVector3D& d) const;
  virtual void _SecondDer(double t, MbVector3D& d) const;
  virtual void _ThirdDer(double t, MbVector3D& d) const;
  virtual void _Tangent(double t, MbVector3D& v) const;
  virtual void _Normal(double t, MbVector3D& v) const;
  virtual void _BNormal(double t, MbVector3D& v) const;
  // Reverses the direction of the parameter.
  virtual void Inverse() = 0;

  // The NURBS form of the curve: the Nurbs of a temporary MbCubicSpline3D built from the curve (its
  // approx flag always true); false, nurbs untouched, when the spline gives none.
  virtual bool Nurbs(MbNurbs3D& nurbs, bool approx) const;
  virtual bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const;
  // The curve this one is built on; the curve itself by default.
  virtual MbCurve3D& GetBasisCurve();
  // A new curve from t1 to t2 (run backwards for sense < 1), the pair checked by CheckTrimmedRgn
  // in the order of travel: a duplicate (reversed for sense < 1) for the whole curve from tmin; an
  // MbLineSegment3D from PointOn of the first to PointOn of the second for a pair it refuses (a
  // degenerate range, or on an open curve one running against the sense); otherwise an
  // MbTrimmedCurve3D over a duplicate, between the checked parameters in the caller's order.
  virtual MbCurve3D* Trimmed(double t1, double t2, int sense) const;
  // -1 below tmin, 0 inside [tmin, tmax], +1 beyond tmax (no tolerance).
  virtual int ParamLocation(double t) const;
  // |D1 x D2| / |D1|^3 from the non-correcting derivatives; 0 at a stationary point.
  virtual double Curvature(double t) const;
  // d Curvature / dt; 0 at a stationary point or where the curvature is below
  // Math3D::lengthEpsilon.
  virtual double CrvtDer(double t) const;
  // Parameter step from t for which the chord stays within sag (a length). Within
  // [Math3D::paramDeltaMin * d, S] of the range d, S = 0.05 d closed and 0.25 d open; beyond the
  // range of an open curve: S after tmax, tmin - t before tmin.
  virtual double Step(double t, double sag) const;
  // Parameter step from t for which the tangent turns by at most angle; same bounds as Step.
  virtual double DeviationStep(double t, double angle) const;
  // Empties both arrays of info and fills closed, period and the breaks; the default gives an
  // open curve (tmin, 2) and (tmax, 2), a closed one none. True.
  virtual bool GetBreakInfo(MbBreakInfo& info) const;
  // CalculateMetricLength() (classes may cache).
  virtual double GetMetricLength() const;
  // CalculateGabarit(cube) (classes may cache).
  virtual void GetGabarit(MbCube& cube);
  // Writes the whole box: the walk's points widened by the extremes found by the isoclinal
  // search between them.
  virtual void CalculateGabarit(MbCube& cube);
  // CalculateLength(tmin, tmax).
  virtual double CalculateMetricLength() const;
  // Quick length estimate over the walk (midpoint speeds).
  virtual double GetLengthEvaluation() const;
  // Arc length between t1 and t2 in either order (7-point Gauss rule over the walk of each smooth
  // stretch between the breaks of GetBreakInfo, the ends of an open curve among them); 0 for a
  // degenerate range. The walks of all stretches share one cap (detail::WalkBudget): past it each
  // stretch left is one interval, so the work is bounded whatever the range.
  virtual double CalculateLength(double t1, double t2) const;
  // tmax - tmin < Math3D::paramEpsilon.
  virtual bool IsDegenerate() const;
  // By type code first: a line segment is straight; conics, arcs and spirals (codes 12 to 18)
  // and code 20 are not. Otherwise all the walk's points lie on one line through two distinct
  // points; false for a curve whose points all coincide.
  virtual bool IsStraight() const;
  // false.
  virtual bool IsPlanar() const;
  // Swaps a carrier object the curve refers to; nothing by default.
  virtual void ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& newCarrier);
  // Appends the polyline within sag to poly (single precision), from _PointOn(tmin) to exactly
  // _PointOn(tmax); storage reserved once and trimmed to the count at the end.
  virtual void CalculatePolygon(double sag, MbPolygon3D& poly);
  // Centre of gravity of the curve as a wire of uniform density (c = 0 for zero length).
  virtual void CalculateWeightCentre(MbCartPoint3D& c);
  // Moves t by the arc length |len| (forward for sense >= 0), possibly beyond the ends of an
  // open curve. True at once, t unchanged, for len = 0; false, t unchanged, for a len or t that is
  // not finite; false when no progress could be made or 1000 iterations were used (t then at the
  // last iterate).
  virtual bool DistanceAlong(double& t, double len, int sense);

  // Refines t to a foot of p (the connecting vector orthogonal to the tangent); 1, 0, -1. With
  // ext the curve is evaluated by the non-correcting forms.
  virtual int PointProjectionNewton(const MbCartPoint3D& p, int n, double& t, bool ext) const;
  // Appends every foot parameter of p found (each once within GetTRegion()); with ext on an
  // open curve also feet on the continuations. Where Newton fails between two probes of the walk
  // across which the distance's slope changes sign, a bracketed search finds the foot there.
  virtual void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const;
  // t := the parameter of the nearest point (at least the best sampled one); true when a
  // refined projection was accepted or the sampled point lies on the curve. Where the refinement
  // from the best sample is not accepted, the nearest foot of PointProjection that lies nearer
  // than that sample is taken (true), and a foot between the best sample's neighbours found by a
  // bracketed search wins when nearer still. A nearest point inside the range of a smooth curve
  // is a foot, found; an end of an open curve nearer than every foot is the answer with false
  // (without ext).
  virtual bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const;

  // Refines (t1 on this, t2 on other) to coinciding points within eps or at least a stationary
  // pair of the distance; falls back to CurveTangentNewton from the start values. 1, 0, -1.
  virtual int CurveIntersectNewton(MbCurve3D& other, double eps, int n, double& t1, double& t2, bool ext1,
                                   bool ext2);
  // Refines (t1, t2) to a point where the curves touch; -1 for two straight pieces.
  virtual int CurveTangentNewton(MbCurve3D& other, double eps, int n, double& t1, double& t2, bool ext1,
                                 bool ext2);
  // Appends every intersection pair found (one pair at equal indices); returns t1s' count.
  virtual int CurveIntersection(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s);
  // Appends every pair where the curves meet or pass closest, then orders all pairs held by
  // increasing distance of their points (stable); returns the count.
  virtual int CurveCrossing(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s);
  // NearestPoints(other, t1, t2, false, false, dist); returns dist.
  virtual double DistanceToCurve(MbCurve3D& other, double& t1, double& t2);
  // The nearest pair and its distance, always set; returns the Newton refinement's result
  // (1, 0 or -1). The pair searches (CurveIntersection, CurveCrossing, NearestPoints) draw on the
  // pair budget of detail::PairScope: a fresh one when called alone, the compound search's when
  // called for its parts; past a spent budget NearestPoints answers (tmin, tmin) at
  // detail::kInfinitelyFar, -1, and the others append nothing.
  virtual int NearestPoints(MbCurve3D& other, double& t1, double& t2, bool ext1, bool ext2, double& dist);
  // Refines t to where dir . FirstDer(t) = 0; 1, 0, -1.
  virtual int IsoclinalNewton(const MbVector3D& dir, int n, double& t) const;
  // Appends, in walk order, the parameters where the tangent is orthogonal to dir.
  virtual void GetIsoclinal(const MbVector3D& dir, SArray<double>& params) const;
  // Smallest distance from the curve to the placement's plane, t where reached, and
  // angle = angle(Z, FirstDer(t)) - pi/2.
  virtual double DistanceToPlace(const MbPlacement3D& place, double& t, double& angle) const;
  // The radius of a curve that has one; 0.
  virtual double GetRadius() const;
  // A new 2D curve, the curve's map onto the placement's plane (over range->x .. range->y when
  // given): the GetMap of a temporary MbCubicSpline3D built from the curve (from its
  // Trimmed(range->x, range->y, 1) piece when a range is given); null when none is made.
  virtual MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const;
  // Sample intervals the curve asks for when others sample it; 8.
  virtual int GetCount() const;
  // (tmax - tmin) / GetLengthEvaluation() when that exceeds Math3D::metricRegion, else 1.
  virtual double GetParamToUnit() const;

  // ---- helpers (not virtual) ----------------------------------------------------------------
  MbCartPoint3D PointOn(double& t) const;
  MbVector3D FirstDer(double& t) const;
  MbVector3D SecondDer(double& t) const;
  MbVector3D ThirdDer(double& t) const;
  // The point at tmax when n > 1, else at tmin.
  void GetLimitPoint(int n, MbCartPoint3D& p) const;
  MbCartPoint3D GetLimitPoint(int n) const;
  // 1/|FirstDer(t)| when that exceeds Math3D::metricRegion, else 1.
  double GetParamToUnit(double t) const;
  // Parameter tolerances matching Math3D::metricEpsilon / metricRegion at the mean speed or at t.
  double GetTEpsilon() const;
  double GetTEpsilon(double t) const;
  double GetTRegion() const;
  double GetTRegion(double t) const;
  // Snaps t to an end within Math3D::paramEpsilon, then moves it into the range (wrapping a
  // closed curve by whole periods, clamping an open one) and clamps it against the rounding of
  // the wrap, so that a true result always lies in [tmin, tmax]. False, after the snap only, when
  // the range is not wider than Math3D::paramEpsilon or t is not finite.
  bool SetInParamRegion(double& t) const;
  // Appends t to params unless an element lies within eps of it (|element - t| < eps).
  void CheckParameter(SArray<double>& params, double t, double eps) const;
  // NearPointProjection(p, t, false) succeeds and |PointOn(t) - p| <= |FirstDer(t)| *
  // Math3D::paramRegion.
  bool IsPointOn(const MbCartPoint3D& p) const;
  // This curve lies on other within tolerance (sampled along this curve); with ext other's
  // continuations count.
  bool IsSpaceSame(const MbCurve3D& other, bool ext) const;

  // The base record is empty beyond GeometricItem's.
  static void Read(reader& in, MbCurve3D* obj);
  static void Write(writer& out, const MbCurve3D* obj);

protected:
  // The walk of CalculatePolygon once the storage is reserved: appends _PointOn(tmin), then the
  // points of the steps Step(t, sag), the last exactly _PointOn(tmax), and trims the storage.
  void AppendPolygon(double sag, MbPolygon3D& poly) const;
  // The default CalculateLength(t1, t2) drawing the intervals of its walks from budget, so that a
  // class that splits its range into pieces walks them all within one cap.
  double BudgetedLength(double t1, double t2, detail::WalkBudget& budget) const;
};
