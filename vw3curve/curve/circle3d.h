// Full circle in space.
#pragma once

#include "vw3curve/curve/conic3d.h"
#include "vw3curve/curve/detail/conic3d_common.h"

class MbCircle;

// P(t) = O + R cos t X + R sin t Y, t in [0, 2pi], closed; O, X, Y of `position` as they stand,
// R = `radius`. A negative radius puts the point of t opposite the point of the positive one.
//
// Shape mark (`shapeMark`): '?' until CheckType settles it, then
//   'N' a true circle: X unit, Y within 10 * 2^-52 of unit length and orthogonal to X;
//   'R' orthogonal axes with |Y| differing from |X| by less than 0.10001 of it (nearly round);
//   'E' orthogonal axes with a larger difference;
//   'A' axes of no length or not orthogonal, or a system whose folding (below) would overflow,
//       which is left as it stands.
// CheckType folds the length of X into the radius (X and Y divided by it), rounds a nearly unit Y
// to unit length and recomputes Z from X and Y; callers that branch on the mark then read
// `position` and `radius` directly, so these fields are caches that const operations rewrite.
// Transform, Rotate, Scale, Read and Init from a placement or from points reset the mark; Move and
// Inverse keep it, the copies copy it.
//
// The cosine/sine cache (`lastT`, `lastCos`, `lastSin`) holds the values of the last evaluated
// parameter; it depends on t alone and is public for the callers that read it after CalCosSin.
// One circle is evaluated by one thread at a time.
class MbCircle3D : public MbConic3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  mutable double radius;
  mutable char shapeMark;
  mutable double lastT;
  mutable double lastCos;
  mutable double lastSin;

  MbCircle3D(const MbPlacement3D& place, double r);
  // position = MbPlacement3D(c, axis, xDir, false): Z from axis, X from xDir made orthogonal.
  MbCircle3D(const MbCartPoint3D& c, const MbVector3D& axis, const MbVector3D& xDir, double r);
  MbCircle3D(const MbCircle3D& other) = default;
  // position = MbPlacement3D(p1, p2, p3, false), radius = |p2 - p1|; mode 1 then makes the circle
  // through the three points (Init(p1, p2, p3)); any other mode leaves the circle about p1
  // through p2 in the plane of the three points.
  MbCircle3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3, int mode);
  // The 2D circle on the placement: its 2D frame (centre, axes, handedness) carried onto place, the
  // 2D radius; the point at every parameter is the image of the 2D point.
  MbCircle3D(const MbCircle& c, const MbPlacement3D& place);
  // The empty circle for a reader: default placement, radius 0.
  explicit MbCircle3D(TapeInit tag);
  ~MbCircle3D() override;
  MbCircle3D& operator=(const MbCircle3D&) = default;

  // Copies every field, mark and cache included.
  void Init(const MbCircle3D& other);
  // Mark '?', position and radius taken; the cache is left as it is.
  void Init(const MbPlacement3D& place, double r);
  // The circle through three points, from p1 (t = 0) through p2 to p3; mark '?'. Points that
  // span no plane give a degenerate system (mark 'A').
  void Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3);
  // Refreshes the cache when |t - lastT| exceeds 2^-52.
  void CalCosSin(double t) const { detail::ConicCalCosSin(t, lastT, lastCos, lastSin); }
  // Settles and returns the shape mark (see above); a settled mark is returned unchanged.
  char CheckType() const;

  // ---- GeometricItem ----------------------------------------------------------------------
  int IsA() const override;
  MbCircle3D* Duplicate() const override;
  // Same IsA, radii within Math3D::lengthEpsilon, equal origins and Z, Y, X equal coordinate by
  // coordinate within Math3D::epsilon. The marks are not compared.
  bool IsSame(const GeometricItem& other) const override;
  // A circle: Init(other), true; anything else: false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // Mark '?', then the conic's.
  void Transform(const MbMatrix3D& m) override;
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- MbCurve3D ----------------------------------------------------------------------------
  // Mark '?'; position scaled; Z made unit; a length of X other than 1 folded into the radius
  // (X and Y divided by it). factor untouched; false.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;
  // t reduced into [0, 2pi) and written back, then the formula.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  // Mark 'N': t reduced, the unit normal towards the centre; other marks: the default.
  void Normal(double& t, MbVector3D& n) const override;
  // The formula at t as it is.
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  void _Normal(double t, MbVector3D& n) const override;
  // Y and Z negated: the old point at t is now at 2pi - t; mark and cache unchanged.
  void Inverse() override;
  // The exact rational quadratic form over [0, 2pi] (defined in the freeform layer): pieces of a
  // quarter turn, knots 0, 0, 0, pi/2, pi/2, .., 2pi, 2pi, 2pi (the angles), form ncf_Circle, flagged
  // open, closed in shape. With approx the approximate form of the next over [0, 2pi], sense 1.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // Exact (approx false): the piece from t1 over the angle (t2 - t1) forwards, (t1 - t2) backwards
  // for sense < 1, taken modulo 2pi (a non-positive one a whole turn), in pieces of at most a
  // quarter turn, the knots the angles from t1 (forwards) or t2 (backwards, then reversed); false,
  // nurbs untouched, for parameters that are not finite.
  // Approximate (approx true): start, end = t1, t2 (t2, t1 for sense < 1) checked by CheckTrimmedRgn
  // over the turn (end + 2pi across the seam); the order-4 curve (form 0) through the points at start,
  // start + 0.08, .. and end (a parameter within 0.001 of end becomes end) with the circle's first
  // derivatives at both ends (MbNurbs3D::CreateNURBS4 with end tangents): over [0, 2pi] 80 points,
  // 82 control points. Reversed for sense < 1. False, nurbs untouched, for a range CheckTrimmedRgn
  // refuses.
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // From the point of t1 to the point of t2, backwards for sense < 1: a copy (reversed for sense
  // < 1) for the whole circle from t = 0, a circle on a turned system for a whole turn from
  // elsewhere, an MbArc3D for a piece, an MbTrimmedCurve3D over a copy when the axes differ in
  // length. Null for parameters that are not numbers (the only range CheckTrimmedRgn rejects).
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // Mark 'N': 1 / radius (signed), or 1 / Math3D::lengthEpsilon for a radius within it; other
  // marks: the default curvature of the curve as it stands.
  double Curvature(double t) const override;
  // Closed-form chord step: sqrt(8 sag / k) within [Math3D::higRenderAng, Math3D::lowRenderAng],
  // k the largest curvature-like measure of the shape; the bounds shrink by |P'| / |P''| where
  // that is below 1 (marks 'E' and 'A').
  double Step(double t, double sag) const override;
  // The angle itself for marks 'N' and 'R'; scaled by |P'| / |P''| where that is below 1.
  double DeviationStep(double t, double angle) const override;
  // Mark 'N': |radius| 2pi; else the default.
  double CalculateMetricLength() const override;
  // Marks 'N' and 'R': |radius| 2pi; else the default.
  double GetLengthEvaluation() const override;
  // c = the centre.
  void CalculateWeightCentre(MbCartPoint3D& c) override;
  // Mark 'N': appends the nearest and the farthest foot (0 and pi for a point on the axis), each
  // unless within GetTRegion() of a value present; other marks: the default search. ext unused.
  void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const override;
  // Mark 'N': the angle of p about the axis (0 on the axis), true; 'R' and 'E': the ellipse's
  // projection on the same system; 'A': the default search.
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  double GetRadius() const override;
  // A new 2D circle (whole) or arc of the circle's map onto the placement's plane; range, when
  // given, is corrected in place by CheckTrimmedRgn. Null for a radius below Math3D::paramEpsilon
  // (negative radii included) and for a range CheckTrimmedRgn rejects. Where the axes differ from
  // the placement's the ellipse's map answers (a circle, arc, ellipse, elliptic arc or segment).
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  // 32.
  int GetCount() const override;

  // The record after the conic's: radius (double). Reading resets the mark to '?' and the cache
  // to (0, 1, 0); a radius that is not finite becomes 0 and sets tapeBadObject (a negative
  // radius is kept).
  static void Read(reader& in, MbCircle3D* obj);
  static void Write(writer& out, const MbCircle3D* obj);
};
