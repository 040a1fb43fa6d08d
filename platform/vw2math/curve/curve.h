#pragma once
// MbCurve2D: abstract parametric curve of the plane over [GetTMin(), GetTMax()].
//
// How a curve kind implements it
// ------------------------------
// * Must override (pure here): IsA, Duplicate, IsSame, Transform, Inverse, GetTMin, GetTMax,
//   IsClosed, and the correcting evaluators PointOn, FirstDer, SecondDer, ThirdDer.
// * Everything else is virtual with a default that works through the evaluators (sampling,
//   quadrature, Newton); override where the kind knows better (closed forms, caches):
//   - _PointOn … _ThirdDer (by value, not corrected): the defaults continue an open curve
//     beyond its ends along the tangent line at the nearer end (second and third derivatives
//     zero there) and wrap a closed one. Analytic kinds override them with their formula.
//   - Move, Scale, Rotate: defaults call Transform with the matching matrix (Scale: k = 1, false).
//   - InverseDuplicate: Duplicate + Inverse. IsEqual: same IsA. SetEqual: false.
//   - Refresh: nothing (kinds with caches clear them here and after every change of shape).
//   - GetMetricLength: CalculateMetricLength (kinds may cache); CalculateMetricLength:
//     CalculateLength(tmin, tmax) by the adaptive 7-point Gauss–Legendre rule over the deviation
//     walk of each smooth stretch between the breaks of GetBreakInfo (no quadrature interval
//     crosses a break), accurate to about 1e-13 relative.
//   - The deviation walk steps by DeviationStep(t, Math::deviateSag), raised to at least
//     Math::paramDeltaMin of the range, and is the shared walk of core/numeric/walk.h: at most
//     detail::kMaxWalkIntervals intervals, the last one ending exactly at the end of the range;
//     a range that is not finite is not walked.
//   - CalculateGabarit: samples the walk and refines the extremes of x and y by Newton;
//     AddYourGabaritTo: CalculateGabarit into an empty rectangle, then included.
//   - Step, DeviationStep, Curvature, DistanceAlong, PointProjection, NearPointProjection,
//     DistanceToPoint, IntersectHorizontal/Vertical, IsStraight, IsDegenerate, HasLength,
//     GetBreakInfo, IsNodePoint, CorrectParameter: generic algorithms described at each.
//   - Nurbs (both forms): an interpolating cubic NURBS of samples (described at each).
//     Trimmed: an MbTrimmedCurve on a copy of the curve (described there). DeletePart,
//     TrimmPart: no result (0, part null). Kinds that can convert or cut exactly override them.
//   - GetCentre (false), GetRadius (0), GetBasisCurve (the curve itself), GetPointsCount (0),
//     ChangePoint (false), GetCount (8).
// * Correcting forms take t by reference and first correct it as CorrectParameter does (clamp
//   into the range when open, wrap by the period when closed); callers read the corrected t back.
// * Persistence: every kind X is a persistent class of the object stream:
//     X(TapeInit);                              // empty object for a reader to fill
//     static void Read(reader&, X*);            // calls MbCurve2D::Read first, then its fields
//     static void Write(writer&, const X*);     // calls MbCurve2D::Write first, then its fields
//     TAPE_REGISTER(X);                         // once, at namespace scope, in X's .cpp
//   The MbCurve2D (and MatObj) records are empty. A held sub-curve is written with
//   writeObjectPointer after SetSharedFlag(); the reader casts (dynamic_cast) what
//   readObjectPointer gives, raises its use count, and sets tapeBadObject when it is missing
//   or of a wrong class (the object is then left in a valid, if degenerate, state).
// * Use counts: see mat_obj.h. New curves returned by Duplicate, Trimmed, … have count 0.

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mat_obj.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/base/vector.h"

template <class T>
class SArray;
class MbNurbs;
class MbBreakInfo;

// Type codes answered by IsA (plain ints: code compares IsA() with these numbers).
enum MbeObjType : int {
  mt_Undefined = 0,
  mt_Line = 5,                 // MbLine
  mt_Circle = 6,               // MbCircle
  mt_Ellipse = 8,              // MbEllipse
  mt_Cosinusoid = 11,          // MbCosinusoid
  mt_Polyline = 12,            // MbPolyline
  mt_Bezier = 13,              // MbBezier
  mt_Hermit = 14,              // MbHermit
  mt_Nurbs = 15,               // MbNurbs
  mt_OffsetCurve = 16,         // MbOffsetCurve
  mt_LineSeg = 17,             // MbLineSeg (trimmed line)
  mt_Arc = 18,                 // MbArc
  mt_EllipseArc = 19,          // MbEllipseArc
  mt_TrimmedCurve = 20,        // MbTrimmedCurve
  mt_LineSegment = 21,         // MbLineSegment
  mt_OffsetExtendedCurve = 22, // MbOffsetExtendedCurve
  mt_ReparamCurve = 23,        // MbReparamCurve
  mt_CubicSpline = 24,         // MbCubicSpline
  mt_PointCurve = 25,          // MbPointCurve
  mt_Contour = 26,             // MbContour
  mt_ProjCurve = 27,           // MbProjCurve (built outside this library)
};

class MbCurve2D : public MatObj {
protected:
  MbCurve2D() = default;
  explicit MbCurve2D(TapeInit init) : MatObj(init) {}
  MbCurve2D(const MbCurve2D&) = default;

public:
  ~MbCurve2D() override;

  // ---- identity and copies -------------------------------------------------------------
  int IsA() const override = 0;
  // A new equal curve (use count 0), owned by the caller.
  virtual MbCurve2D* Duplicate() const = 0;
  // A new curve through the same points run the other way (Duplicate, then Inverse).
  virtual MbCurve2D* InverseDuplicate() const;
  // The same geometry and parametrisation within the tolerances (Math::LengthEps).
  virtual bool IsSame(const MbCurve2D& other) const = 0;
  // Of the same kind, so that SetEqual can copy (default: same IsA).
  virtual bool IsEqual(const MbCurve2D& other) const;
  // Takes over the data of a curve of the same kind; false, nothing changed, otherwise
  // (default: false).
  virtual bool SetEqual(const MbCurve2D& other);

  // ---- changes of shape ----------------------------------------------------------------
  virtual void Transform(const MbMatrix& m) = 0;
  // Default: Transform by the shift matrix.
  virtual void Move(const MbVector& v);
  // Rotation about centre; default: Transform by the rotation matrix.
  virtual void Rotate(const MbCartPoint& centre, double angle);
  // Scales the plane by (sx, sy). True when the parameter was scaled as well, by k (the new
  // parameter = old · k); false with k = 1 otherwise. Default: Transform by diag(sx, sy), false.
  virtual bool Scale(double sx, double sy, double& k);
  // Reverses the direction of travel over the same points (the range may change).
  virtual void Inverse() = 0;
  // Drops cached data (default: nothing).
  virtual void Refresh();

  // ---- box and distance ----------------------------------------------------------------
  // Grows r by the curve's box (CalculateGabarit into an empty rectangle, then included).
  virtual void AddYourGabaritTo(MbRect& r) const;
  // Sets r to the curve's box (previous content discarded).
  virtual void CalculateGabarit(MbRect& r) const;
  // Distance from p to the nearest point of the curve over its range.
  virtual double DistanceToPoint(const MbCartPoint& p) const;

  // ---- parameter range -----------------------------------------------------------------
  virtual double GetTMin() const = 0;
  virtual double GetTMax() const = 0;
  virtual bool IsClosed() const = 0;
  // tmax − tmin for a closed curve, 0 for an open one.
  virtual double GetPeriod() const;
  // A t within Math::paramEpsilon of an end is set to that end; then t is clamped into the range
  // (open) or wrapped by whole periods (closed) and clamped against the rounding of the shift, so
  // that it always ends inside. Nothing more when the range is not wider than
  // Math::paramEpsilon; a t that is not finite becomes tmin.
  virtual void CorrectParameter(double& t) const;
  // Straight: every point lies on the line of the first two distinct ones (default: a walk
  // along the curve; false for a curve without two distinct points).
  virtual bool IsStraight() const;
  // Range narrower than Math::paramEpsilon, or metric length below Math::LengthEps.
  virtual bool IsDegenerate() const;
  // length = GetMetricLength(); true when it is at least Math::LengthEps.
  virtual bool HasLength(double& length) const;
  virtual double GetMetricLength() const;
  virtual double CalculateMetricLength() const;
  // Arc length between t1 and t2 (either order; 0 for a degenerate interval), evaluated
  // with the non-correcting forms.
  virtual double CalculateLength(double t1, double t2) const;
  // Quick length estimate (midpoint sums over the deviation walk).
  virtual double GetLengthEvaluation() const;

  // ---- evaluation ----------------------------------------------------------------------
  // Correcting forms: t corrected in place first (see CorrectParameter).
  virtual void PointOn(double& t, MbCartPoint& p) const = 0;
  virtual void FirstDer(double& t, MbVector& d) const = 0;
  virtual void SecondDer(double& t, MbVector& d) const = 0;
  virtual void ThirdDer(double& t, MbVector& d) const = 0;
  // Unit tangent (the derivative itself when it is exactly zero) and the normal (the unit
  // tangent turned by +90°).
  virtual void Tangent(double& t, MbVector& d) const;
  virtual void Normal(double& t, MbVector& d) const;
  // Extending forms: t by value, not corrected.
  virtual void _PointOn(double t, MbCartPoint& p) const;
  virtual void _FirstDer(double t, MbVector& d) const;
  virtual void _SecondDer(double t, MbVector& d) const;
  virtual void _ThirdDer(double t, MbVector& d) const;
  // Point and first two derivatives by the extending forms, in one evaluation where the kind can
  // (default: _PointOn, _FirstDer, _SecondDer).
  virtual void _PointAndDerivatives(double t, MbCartPoint& p, MbVector& d1, MbVector& d2) const;
  virtual void _Tangent(double t, MbVector& d) const;
  virtual void _Normal(double t, MbVector& d) const;
  // Magnitude of the curvature at t (extending forms); 0 where the derivative vanishes.
  virtual double Curvature(double t) const;

  // ---- steps ---------------------------------------------------------------------------
  // Parameter step from t whose chord stays within the metric deviation sag. Positive;
  // within [paramDeltaMin·range, 0.05·range (closed) or 0.25·range (open)].
  virtual double Step(double t, double sag) const;
  // Parameter step from t over which the tangent turns by about angle (radians). Positive;
  // same limits as Step.
  virtual double DeviationStep(double t, double angle) const;

  // ---- projection, distance along, crossings -------------------------------------------
  // Parameter of the point of the curve (within its range) nearest to p.
  virtual double PointProjection(const MbCartPoint& p) const;
  // Parameter t of the point of the curve's range nearest to p; with ext the extension of an open
  // curve is searched too. True when that point is a foot (perpendicular), false when it is an end
  // or a corner without one. Default: every change of the distance's derivative from falling to
  // rising is bracketed and refined in each smooth stretch between the breaks of GetBreakInfo,
  // whose ends (corners, knots, the ends of the range) compete too.
  virtual bool NearPointProjection(const MbCartPoint& p, double& t, bool ext) const;
  // Moves t along the curve by the arc length |len|, forward for sense ≥ 0, backward else;
  // may run beyond the ends of an open curve. len = 0: true, t unchanged. False when the walk
  // made no progress or did not converge (t at the last iterate), and for a t or len that is
  // not finite (t unchanged).
  virtual bool DistanceAlong(double& t, double len, int sense) const;
  // Appends, in ascending order, the parameters where the curve crosses or touches the line
  // y = const (IntersectHorizontal) or x = const (IntersectVertical). Parameters already in
  // the array are kept; near-duplicates (within Math::paramRegion) of the ones found are not
  // appended twice.
  virtual void IntersectHorizontal(double y, SArray<double>& result) const;
  virtual void IntersectVertical(double x, SArray<double>& result) const;

  // ---- structure -----------------------------------------------------------------------
  // Breaks of the parameter: the default empties info, sets closed and period and, for an
  // open curve, adds (tmin, kind 2) and (tmax, kind 2). True.
  virtual bool GetBreakInfo(MbBreakInfo& info) const;
  // t lies within eps of a break of GetBreakInfo (a joint, knot or end of the curve).
  virtual bool IsNodePoint(double t, double eps) const;
  // Number of sample intervals the curve asks for when others sample it (default 8).
  virtual int GetCount() const;
  // Number of defining points of a point-defined kind (default 0).
  virtual int GetPointsCount() const;
  // Replaces defining point index of a point-defined kind and rebuilds; false (nothing
  // changed) for other kinds or an index out of range (default false).
  virtual bool ChangePoint(int index, const MbCartPoint& p);
  // Centre of a kind that has one (circles, arcs, ellipses): true and c set; false, c unchanged.
  virtual bool GetCentre(MbCartPoint& c) const;
  // Radius of a kind that has one, 0 otherwise.
  virtual double GetRadius() const;
  // The curve on which this one is built (trimmed, offset, reparametrised kinds); itself else.
  virtual const MbCurve2D& GetBasisCurve() const;
  virtual MbCurve2D& SetBasisCurve();

  // ---- conversion and pieces -----------------------------------------------------------
  // Fills nurbs with the curve as a 2D NURBS; true on success (nurbs untouched on failure).
  // Default (approx not used): the order-4 NURBS interpolating the curve's points at the
  // curve's own parameters (so its parameter follows the curve's), from the nodes of the
  // deviation walk, every interval split at its middle while that lies farther than
  // Math::approxEpsilon·(size of the curve) from the curve (a few passes); periodic for a closed
  // curve, else open with the curve's end derivatives. False for a degenerate range.
  virtual bool Nurbs(MbNurbs& nurbs, bool approx) const;
  // The piece from t1 to t2 (against the curve for sense ≤ 0) as a NURBS. Default: the pair,
  // checked as by Trimmed (CheckTrimmedRgn; false, nurbs untouched, when it refuses), sampled as
  // above over [start, end] of the corrected pair (end + period across the seam; periodic for a
  // whole turn), reversed for sense ≤ 0 with its range kept.
  virtual bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const;
  // A new curve (use count 0), the piece from t1 to t2 (run backwards when sense ≤ 0), or null.
  // On a closed curve t1 > t2 (for sense > 0) gives the piece across the seam, t1 = t2 a whole
  // turn from t1. Default: on an open curve the pair is an interval whose direction the sense
  // gives; the pair is checked by CheckTrimmedRgn: refused (a degenerate piece) gives an
  // MbLineSegment from the piece's start point to its end point; the whole curve from its start a
  // Duplicate (InverseDuplicate for sense ≤ 0); anything else an MbTrimmedCurve on a Duplicate
  // of this curve.
  virtual MbCurve2D* Trimmed(double t1, double t2, int sense) const;
  // Removes the piece between t1 and t2 from the curve; the rest beyond the piece may be
  // handed out in part (new curve). Result 0: nothing done (part = null), as in the default.
  virtual int DeletePart(double t1, double t2, MbCurve2D*& part);
  // Keeps only the piece between t1 and t2; result 0: nothing done (part = null, default).
  virtual int TrimmPart(double t1, double t2, MbCurve2D*& part);

  // ---- helpers (not virtual) -----------------------------------------------------------
  // The point at tmax when n > 1, else at tmin.
  void GetLimitPoint(int n, MbCartPoint& p) const;
  MbCartPoint GetLimitPoint(int n) const {
    MbCartPoint p;
    GetLimitPoint(n, p);
    return p;
  }
  // Parameter length per unit of metric length: (tmax − tmin)/GetLengthEvaluation(), 1 when
  // the length is below Math::LengthEps.
  double GetParamToUnit() const;
  // 1/|FirstDer(t)|, 1 where the derivative is below Math::LengthEps.
  double GetParamToUnit(double t) const;
  // Parameter tolerance matching the metric tolerance Math::LengthEps.
  double GetTEpsilon() const { return GetParamToUnit() * Math::LengthEps; }
  double GetTRegion() const { return GetParamToUnit() * Math::paramRegion; }

  static void Read(reader& in, MbCurve2D* obj);
  static void Write(writer& out, const MbCurve2D* obj);
};
