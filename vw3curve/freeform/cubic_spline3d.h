// MbCubicSpline3D: the interpolating cubic spline in space (type code 26), a C2 curve through its
// points at strictly increasing parameters, held in second-derivative form (one second derivative per
// point).
#pragma once

#include <cstdint>

#include "core/containers/sarray.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/freeform/poly_curve3d.h"

class MbCubicSpline;
class MbCartPoint;

// Data (public, read directly by the libraries built on the curve):
//   pointList / uppIndex  the points P0 .. Pn (MbPolyCurve3D)
//   secondDers            M0 .. Mn, the second derivative at each point; as many as points once built
//   paramList / uppParam  t0 .. tm, strictly increasing; m = n open, m = n + 1 closed (the closing
//                         segment runs from Pn at tn back to P0 at tm; the period is tm - t0)
//   searchIndex           the segment of the last parameter search (hint of the next); -1 before any
// An empty spline (n = m = -1) evaluates to the origin with zero derivatives; its range is [0, 0].
// Every Init empties the spline first, so input that fails its check leaves an empty spline.
// Parameters that are not finite or do not increase strictly are refused like wrong counts.
class MbCubicSpline3D : public MbPolyCurve3D {
public:
  SArray<MbVector3D> secondDers;
  SArray<double> paramList;
  int32_t uppParam;
  mutable int32_t searchIndex;

  // The empty spline.
  MbCubicSpline3D();
  explicit MbCubicSpline3D(TapeInit tag);
  // Each data constructor is the Init of the same arguments on an empty spline.
  MbCubicSpline3D(const SArray<MbCartPoint3D>& points, bool closed);
  MbCubicSpline3D(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool closed);
  MbCubicSpline3D(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& ders, bool closed);
  MbCubicSpline3D(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& ders,
                  const SArray<double>& params, bool closed);
  explicit MbCubicSpline3D(const MbCurve3D& curve);
  MbCubicSpline3D(const MbCubicSpline& spline, const MbPlacement3D& place);
  // InitC(other).
  MbCubicSpline3D(const MbCubicSpline3D& other);
  ~MbCubicSpline3D() override;

  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;
  using MbPolyCurve3D::InsertPoint;

  // ---- construction ------------------------------------------------------------------------------
  // At least 2 points (closed only with at least 3); parameters 0, 1, .., m; solved by Create().
  void Init(const SArray<MbCartPoint3D>& points, bool closed);
  // At least 2 parameters; open: one per point; closed: at least 3 and one more than points; solved.
  void Init(const SArray<MbCartPoint3D>& points, const SArray<double>& params, bool closed);
  // More than one point and one vector per point (closed kept only with at least 3 points);
  // parameters 0 .. m; the vectors taken as the second derivatives, nothing solved.
  void Init(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& ders, bool closed);
  // Counts as the parameter form and one vector per point; nothing solved.
  void Init(const SArray<MbCartPoint3D>& points, const SArray<MbVector3D>& ders, const SArray<double>& params,
            bool closed);
  // A line segment: its two ends at 0 and 1; a cubic spline: InitC; any other curve sampled by
  // CrtIntrpltnPr (3 rounds, Math3D::approxEpsilon).
  void Init(const MbCurve3D& curve);
  // The 2D spline on the placement: points and second derivatives lifted, parameters copied, nothing
  // solved.
  void Init(const MbCubicSpline& spline, const MbPlacement3D& place);
  // Copies points, second derivatives, parameters, indices, searchIndex, closed and the caches.
  void InitC(const MbCubicSpline3D& other);
  // The empty spline: caches dropped, indices -1, arrays emptied and released.
  void Delete();
  // Second derivatives from the points and parameters (zero for fewer than three points; default
  // end conditions for an open spline), the box emptied and the length -1.
  void Create();
  // Solves the system with the end second derivatives s0 and sn (open); a closed spline ignores them.
  // notAKnot (open, at least five points) takes the not-a-knot ends, removing points 1 and n - 1 and
  // their parameters. Needs at least three points; s0 and sn are working storage.
  void Create(MbVector3D& s0, MbVector3D& sn, bool notAKnot);
  // The default end conditions of an open spline: the second derivatives of the Lagrange polynomial
  // through the three (quadratic) or four end points (cubic). Nothing for a closed spline.
  void CreateEndS(MbVector3D& s0, MbVector3D& sn) const;

  // ---- queries and evaluation ----------------------------------------------------------------------
  // Locates t: an open spline clamps t outside [t0, tm] (no search), a closed one wraps it by the
  // period (floor, one step); then the segment (i0 .. i1, parameters a .. b) from searchIndex by
  // ArFind. False when m < 1 or t is not finite.
  bool CheckParam(double& t, int& i0, int& i1, double& a, double& b) const;
  // The exact second derivative (linear in each segment) and third (constant in each segment).
  void SecondDerLine(double& t, MbVector3D& v) const;
  void ThirdDerConst(double& t, MbVector3D& v) const;
  // The second derivative of the smoothed (quadratic) second derivative; zero for m < 2.
  void FourDer(double& t, MbVector3D& v) const;
  MbVector3D FourDer(double t) const;
  // The deviation of the curve from the chord of the segment at t.
  void ChordVector(double& t, MbVector3D& v) const;
  // A third knot next to segment (i0, i1): i2 = i1 + 1, point 0 one period on for the segment ending at
  // Pn of a closed spline, the knots n - 2, n - 1, n for the last segment of an open one, and on the
  // closing segment point 1 one period on.
  void AddKnot(int& i0, double& a0, int& i1, double& a1, int& i2, double& a2) const;
  // Maps the parameters linearly onto [a, b], second derivatives scaled by (old / new range)^2 so
  // the shape stays; false, nothing changed, when m < 1, b - a < Math3D::paramRegion or the range is
  // not above Math::paramEpsilon.
  bool SetLimitParam(double a, double b);
  // An open spline whose end points agree within Math3D::lengthEpsilon in every coordinate becomes
  // closed (last point dropped, parameters kept) and is solved again. True when it is closed.
  virtual bool ConvertToClosed();
  // Puts p at parameter t: the point of a knot within Math3D::paramRegion is replaced, else a knot
  // is inserted (before the range, after it, or inside the segment of t); then Create().
  virtual void InsertPoint(double t, const MbCartPoint3D& p);

  // ---- GeometricItem and MbCurve3D ------------------------------------------------------------
  int IsA() const override { return gt_CubicSpline3D; }
  MbCurve3D* Duplicate() const override;
  // The same type code, n, closed flag and m, parameters within Math3D::paramEpsilon, equal points
  // and second derivatives within Math3D::epsilon.
  bool IsSame(const GeometricItem& other) const override;
  // False, unchanged, for another type code; else Init(const MbCurve3D&) with it.
  bool SetEqual(const GeometricItem& other) override;
  // Points and second derivatives transformed; caches dropped. Every change of the data forgets
  // the length estimate, Move, Rotate and Inverse too.
  void Transform(const MbMatrix3D& m) override;
  // Points moved, a computed box moved, the length kept.
  void Move(const MbVector3D& v) override;
  // Points and second derivatives rotated; the box emptied, the length kept.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // Coordinates of points and second derivatives scaled; the length -1, a computed box scaled; false.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  double GetTMax() const override;
  double GetTMin() const override;
  // Corrected evaluation (CheckParam); the point is exactly the stored one within
  // Math3D::lengthEpsilon of a knot. SecondDer, ThirdDer: the quadratic through the second
  // derivatives at three knots (AddKnot) and its derivative. Origin or zero without a segment.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& v) const override;
  void SecondDer(double& t, MbVector3D& v) const override;
  void ThirdDer(double& t, MbVector3D& v) const override;
  // Points and second derivatives reversed (a closed spline keeps P0 first), parameters reflected in
  // [t0, tm].
  void Inverse() override;
  // Exact NURBS of order 4 with the same parameters (each segment one Bezier piece, knots thinned to
  // C2; a closed spline gives the closed periodic form); false for m < 1.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // The NURBS of TrimmBreak(t1, t2, sense); false when that gives none.
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // StepD(t, sag, true, 0.39).
  double Step(double t, double sag) const override;
  // DeviationStepD(t, angle).
  double DeviationStep(double t, double angle) const override;
  // The walk's estimate, kept (MbPolyCurve3D::CachedLengthEvaluation).
  double GetLengthEvaluation() const override;
  // Kind 3 at the inner parameters; at the ends 3 when closed, 2 when open; false for m < 1.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // m <= 0, or all consecutive points (the closing pair too) equal.
  bool IsDegenerate() const override;
  // The 2D image on the placement's plane (over range when given, corrected in place): null for an
  // empty spline, a refused range or images that coincide; a 2D line when they lie on one, else a 2D
  // NURBS through them with the end second derivatives, knots thinned, range [0, point count].
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  // 2 m.
  int GetCount() const override;

  // ---- MbPolyCurve3D ---------------------------------------------------------------------------
  // The piece from t1 to t2 (from t2 to t1, reversed, for sense <= 0) as a new spline made exactly of
  // the kept segments (no solve); a copy for the whole closed curve from t0; a line segment for a
  // range CheckTrimmedRgn refuses; null for an empty spline.
  MbCurve3D* TrimmBreak(double t1, double t2, int sense) const override;
  // Parameters fitted to the points (a closed spline of fewer than four points opens; missing ones
  // the last plus 1), then Create() with at least three parameters.
  void Rebuild() override;
  // Inserts p before index with the mean neighbouring parameter (index 0: t0 minus the mean step;
  // beyond the end: tm plus the mean step), then Rebuild; nothing for m <= 0.
  void InsertPoint(int index, const MbCartPoint3D& p) override;
  // Delete.
  void RemovePoints() override;
  // Point index (clamped) replaced, Rebuild; false for m < 1.
  bool ChangePoint(int index, const MbCartPoint3D& p) override;
  // [t(index-1), t(index+1)] (index clamped; point 0 of a closed spline from tn over the seam).
  void GetRuleInterval(int index, double& t1, double& t2) const override;

  // ---- steps -----------------------------------------------------------------------------------
  // Sag step: two marches from t (forward, backward) over the segments by SurStepCS, the derivatives
  // measured afresh after each positive code; at least Math3D::constParamRegion.
  double StepD(double t, double sag, bool useFirstDer, double length) const;
  // Angle step: the same marches by SurDeviationStepCS.
  double DeviationStepD(double t, double angle) const;

  // Record after the MbPolyCurve3D one: m (int32) and the m + 1 parameters; the reader solves.
  // Streams of version 0x0580001C or older hold n + 1 second derivatives, then m, parameters 0 .. m,
  // nothing solved. Counts beyond the bytes left, counts that do not fit the points, non-finite
  // values, parameters that do not increase and a solve to derivatives that are not finite are
  // damage (tapeBadObject, an empty spline).
  static void Read(reader& in, MbCubicSpline3D* obj);
  static void Write(writer& out, const MbCubicSpline3D* obj);

protected:
  // n and m from the arrays; the length estimate forgotten.
  void SyncCounts();
  // The counts of points, second derivatives and parameters fit a spline that can be evaluated.
  bool IsUsable() const;
  // The segment of t with u = (t - a) / h; false (t corrected as far as CheckParam did) without one.
  bool Locate(double& t, int& i0, int& i1, double& a, double& h, double& u) const;
  // FirstDer (into d1 when given), SecondDerLine and ThirdDerConst (into d3 when given) at t, its
  // segment located once: the steps measure all three at every point they reach.
  void LineDerivatives(double t, MbVector3D* d1, MbVector3D& d2, MbVector3D* d3) const;
  // The quadratic through the second derivatives at the three knots next to t: value, first and
  // second derivative coefficients into v0, v1, v2 (each may be null).
  bool Smoothed(double& t, MbVector3D* v0, MbVector3D* v1, MbVector3D* v2) const;
  // Fills the trimmed piece's arrays (TrimmBreak and GetMap): s and e corrected; false when a
  // parameter cannot be located or the range is refused (then refused = true).
  bool PieceArrays(double& s, double& e, SArray<MbCartPoint3D>& pts, SArray<MbVector3D>& ders,
                   SArray<double>& pars, bool& whole, bool& refused) const;
};
