// MbHermit3D: the composite cubic Hermite curve through a sequence of points, C1 at every point; the
// derivative at a point comes from its neighbours when a segment is evaluated.
#pragma once

#include <cstdint>

#include "core/containers/sarray.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/freeform/poly_curve3d.h"

class MbHermit;
class MbPlacement3D;

// Data:
//   segmentCount     the number of segments = index of the last parameter
//   paramList        parameter of every point; a closed curve has one more, where the closing segment
//                    ends back at point 0. Range [paramList[0], paramList[segmentCount]]
//   hasStartTangent  the start direction is given (used by open curves only)
//   hasEndTangent    the end direction is given
//   startTangent     the given start direction, unit; zero when not given
//   endTangent       the given end direction, unit; zero when not given
// lastParam holds the index of the cached segment (-Math3D::determinantMax or -999: none). A curve with
// fewer than two points (or whose counts disagree) is degenerate: it evaluates to its first point (the
// origin without points) with zero derivatives.
class MbHermit3D : public MbPolyCurve3D {
public:
  int32_t segmentCount;
  SArray<double> paramList;
  bool hasStartTangent;
  bool hasEndTangent;
  MbVector3D startTangent;
  MbVector3D endTangent;

  // Empty: no points, no parameters, no end directions.
  MbHermit3D();
  explicit MbHermit3D(TapeInit tag);
  // As Init(points, closed, t1, t2).
  MbHermit3D(const SArray<MbCartPoint3D>& points, bool closed, const MbVector3D& t1, const MbVector3D& t2);
  // As Init(points, params, closed, t1, t2).
  MbHermit3D(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool closed,
             const MbVector3D& t1, const MbVector3D& t2);
  // As Init(curve, place).
  MbHermit3D(const MbHermit& curve, const MbPlacement3D& place);
  // The straight segment p1 p2: parameters 0 and 1, no end directions.
  MbHermit3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // Points, closed, parameters, end directions and flags, box and length; no cached segment.
  MbHermit3D(const MbHermit3D& other);
  ~MbHermit3D() override;

  using MbCurve3D::FirstDer;
  using MbCurve3D::Nurbs;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;
  using MbPolyCurve3D::InsertPoint;

  // Chord-length parameters (each chord at least Math3D::paramAccuracy) mapped onto [0, segmentCount];
  // none with fewer than two points. An open curve takes t1 (t2) as its start (end) direction, made
  // unit, when longer than Math3D::lengthEpsilon; a closed one takes neither.
  void Init(const SArray<MbCartPoint3D>& points, bool closed, const MbVector3D& t1, const MbVector3D& t2);
  // Given parameters (one per point, one more when closed), taken as they are; any other count falls
  // back to the chord-length form. Directions are taken when longer than Math3D::paramEpsilon.
  void Init(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool closed,
            const MbVector3D& t1, const MbVector3D& t2);
  // Copy as the copy constructor.
  void Init(const MbHermit3D& other);
  // The 2D Hermite curve's nodes, parameters and given end directions placed on place (directions
  // mapped as vectors and made unit).
  void Init(const MbHermit& curve, const MbPlacement3D& place);

  // ---- GeometricItem and MbCurve3D ------------------------------------------------------------
  int IsA() const override { return gt_Hermit3D; }
  MbCurve3D* Duplicate() const override;
  // Same kind, point and parameter counts, closed flag and segmentCount, equal points, parameters within
  // Math3D::paramEpsilon, the same end-direction flags and equal given directions.
  bool IsSame(const GeometricItem& other) const override;
  // False unless other is a Hermite curve; else Init from it.
  bool SetEqual(const GeometricItem& other) override;
  // Points mapped, given directions mapped as vectors and made unit; caches dropped.
  void Transform(const MbMatrix3D& m) override;
  // Points moved, a computed box moved, the length kept.
  void Move(const MbVector3D& v) override;
  // Points and given directions rotated; the box emptied, the length kept.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // Coordinates (and given directions, then made unit) multiplied by the factors; caches dropped;
  // false (factor untouched).
  bool Scale(double sx, double sy, double sz, double& factor) override;
  double GetTMax() const override;
  double GetTMin() const override;
  // Corrected evaluation (LocalCoordinate writes t back).
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  // Reverses in place: points reversed (point 0 stays first when closed), spans reversed over the
  // same range, end directions exchanged and reversed; box and length kept.
  void Inverse() override;
  // The order-4 NURBS through every point with the curve's derivative there (the tangents form of
  // CreateNURBS4): the same curve. False, nurbs untouched, with fewer than two points.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // The piece from t1 to t2 (backwards for sense < 1) as an order-4 NURBS; false for a pair that
  // CheckTrimmedRgn refuses or a degenerate curve.
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new Hermite curve of the piece, forwards for sense >= 0, reversed for sense < 0; it stays empty
  // when Break finds no piece.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // The default step, cut so that it lands just past the next point (at least Math3D::paramDeltaMin).
  double Step(double t, double sag) const override;
  // The default deviation step cut at the next point and kept within [q paramDeltaMin, q],
  // q = range / (2 point count); at least Math3D::paramDeltaMin.
  double DeviationStep(double t, double angle) const override;
  // The walk's estimate, kept (MbPolyCurve3D::CachedLengthEvaluation): every change of the data
  // forgets it, Move, Rotate and Inverse too.
  double GetLengthEvaluation() const override;
  // Arc length from t1 to t2 (either order): the default walk inside each piece between nodes, each
  // of its intervals by the adaptive Gauss rule. The speed of a cubic piece can halve within one of
  // the walk's capped intervals, where one 7-point rule errs by far more than the arithmetic.
  double CalculateLength(double t1, double t2) const override;
  // Every parameter of paramList, each of kind 2; closed and period as the curve.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // A new 2D curve: the NURBS form (of the piece range, when given) seen in place's plane; a 2D line
  // when it is straight; null when the conversion fails or the points are confluent. sag is not used.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  // Twice the point count.
  int GetCount() const override;

  // ---- the point-curve interface ----------------------------------------------------------------
  // Trimmed with the same arguments.
  MbCurve3D* TrimmBreak(double t1, double t2, int sense) const override;
  // uppIndex from the points, segmentCount from the parameters, Refresh.
  void Rebuild() override;
  // Closing appends a closing parameter (the last span grown by the ratio of the closing chord to the
  // last chord), opening drops it; then Rebuild. Nothing when c equals closed.
  void SetClosed(bool c) override;
  // Appends p with a parameter of its own (a closed curve puts it on the closing segment, the range
  // unchanged), then Rebuild.
  void AddPoint(const MbCartPoint3D& p) override;
  // Inserts p before index (negative: 0; beyond the last point: AddPoint) with a parameter between
  // its neighbours' by the chord ratio, then Rebuild.
  void InsertPoint(int index, const MbCartPoint3D& p) override;
  // Removes point and parameter index; nothing for an index outside the points.
  void RemovePoint(int index) override;
  // Empties points and parameters.
  void RemovePoints() override;
  // False for an index outside the points; else replaces the point (parameters kept), Rebuild, true.
  bool ChangePoint(int index, const MbCartPoint3D& p) override;
  // Copies point index when it is in range; p untouched otherwise.
  void GetPoint(int index, MbCartPoint3D& p) const override;
  // The interval of parameters that point index influences.
  void GetRuleInterval(int index, double& t1, double& t2) const override;
  // Puts p at parameter t: a point within Math3D::paramRegion of t is replaced, otherwise p is
  // inserted with t as its parameter; then Rebuild.
  virtual void InsertPoint(double t, MbCartPoint3D& p);

  // ---- own operations -------------------------------------------------------------------------
  // Segment index for steps and editing: an interior point's parameter belongs to the segment ending
  // there; 0 .. segmentCount - 1 (0 without segments).
  int GetIndex(double t) const;
  // Corrects t into the range (wrapped when closed, clamped when open) and locates its segment i0, i1
  // = i0 + 1 with parameters t0, t1 and local coordinates u0 = (t - t1)/(t0 - t1), u1 = (t - t0)/(t1 -
  // t0); an interior point's parameter belongs to the segment starting there. False, outputs 0, for a
  // degenerate curve.
  bool LocalCoordinate(double& t, int& i0, int& i1, double& u0, double& u1, double& t0, double& t1) const;
  // The Hermite weights of the point and its three derivatives into hermiteBasis.
  void ParamPoint(double u0, double u1, double t0, double t1) const;
  void ParamFirst(double u0, double u1, double t0, double t1) const;
  void ParamSecond(double u0, double u1, double t0, double t1) const;
  void ParamThird(double t0, double t1) const;
  // Fills the segment cache for segment i0 (ends i0 and i1 mod count, parameters t0 and t1): its points
  // and the parameter derivatives at its ends. Nothing for a degenerate curve.
  void CalculateCurve(int i0, int i1, double t0, double t1) const;
  // The piece [t1, t2] as an open Hermite curve through the curve's points at t1, the stored parameters
  // between, and t2, with the curve's directions at both ends; false, out untouched, when there is none.
  bool Break(MbHermit3D& out, double t1, double t2) const;

  // Record: the base record, segmentCount, segmentCount + 1 parameters, startTangent, endTangent. The
  // flags are derived on reading (open curves: a vector longer than Math3D::lengthEpsilon). Streams up
  // to 0x05900053 end after segmentCount: every second stored point is dropped and the parameters are
  // 0 .. segmentCount. A count that does not fit the points, a non-finite value or decreasing
  // parameters read as an empty curve with tapeBadObject.
  static void Read(reader& in, MbHermit3D* obj);
  static void Write(writer& out, const MbHermit3D* obj);

  // Caches and scratch, never streamed or compared.
  mutable MbCartPoint3D segStart, segEnd;
  mutable MbVector3D segStartTangent, segEndTangent;
  mutable double hermiteBasis[4];
  mutable MbCartPoint3D auxPoint;
  mutable MbVector3D auxTangent;

private:
  // Two points or more and counts agreeing with the closed flag.
  bool IsUsable() const;
  // Forgets the cached segment (the value the move-like operations use) and the length estimate:
  // a walk over moved points may differ in its last bits.
  void DropSegment() const {
    lastParam = -999.0;
    EmptyLengthEvaluation();
  }
  // No end tangents; the length estimate forgotten.
  void ClearDirections();
  // Evaluation of order k (0 point, 1..3 derivatives) into the combination of the cache.
  void Evaluate(double& t, int k, MbVector3D& out) const;
};
