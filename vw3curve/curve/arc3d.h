// Circular arc in space.
#pragma once

#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/conic3d_common.h"

class MbArc;
class MbCircle3D;

// P(t) = O + R cos t X + R sin t Y, t in [0, `angle`], open (also for a whole turn): the arc starts
// at the end of the X axis and turns towards Y. O, X, Y of `position` as they stand, R = `radius`
// (may be negative, as the circle's). The shape mark, its letters and the normalisation of
// CheckType, the cosine/sine cache and the threading rule are the circle's (see circle3d.h);
// every Init form but the copy, Set, SetLimitPoint, Transform, Rotate, Scale, Inverse and Read reset
// the mark, Move keeps it.
class MbArc3D : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  mutable MbPlacement3D position;
  mutable double radius;
  double angle;
  mutable char shapeMark;
  mutable double lastT;
  mutable double lastCos;
  mutable double lastSin;

  // position = MbPlacement3D(p1, p2, p3, false); mode 1 then gives the arc from p1 through p2 to
  // p3 (Init(p1, p2, p3)), any other mode the arc about p1 from p2 towards p3 (Set(p1, p2, p3)).
  MbArc3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3, int mode);
  // Radius and angle with their signs.
  MbArc3D(const MbPlacement3D& place, double r, double a);
  // The 2D arc on the placement: same centre, radius, start point, sense of travel and length of
  // parameter range (the parameter is the arc's angle from its start).
  MbArc3D(const MbArc& arc, const MbPlacement3D& place);
  // position = MbPlacement3D(c, axis, xDir, false), radius |r|, angle |a|.
  MbArc3D(const MbCartPoint3D& c, const MbVector3D& axis, const MbVector3D& xDir, double r, double a);
  MbArc3D(const MbArc3D& other) = default;
  // Init(circle, t1, t2, sense).
  MbArc3D(const MbCircle3D& circle, double t1, double t2, int sense);
  // The empty arc for a reader: default placement, radius and angle 0.
  explicit MbArc3D(TapeInit tag);
  ~MbArc3D() override;
  MbArc3D& operator=(const MbArc3D&) = default;

  // Copies every field, mark and cache included.
  void Init(const MbArc3D& other);
  // Mark '?', the fields taken as they are.
  void Init(const MbPlacement3D& place, double r, double a);
  // The piece of the circle from its point at t1 (reduced into [0, 2pi)) to t2, about the circle's
  // axis; only sense 0 runs backwards (about the reversed axis; -1 counts as forward). The angle
  // is brought into [0, 2pi] by whole turns. The circle is classified first (CheckType), so the
  // arc is exact for a circle of mark 'N'; a negative radius is kept.
  void Init(const MbCircle3D& circle, double t1, double t2, int sense);
  // The arc from p1 through p2 to p3 (angle in [0, 2pi)); points that span no plane give a
  // degenerate system.
  void Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3);
  // The arc from p1 (t = 0) to p2 (t = 2 |h|) counter-clockwise about normal, h its half angle
  // (h < 0 turns the normal over). normal is made orthogonal to the chord, unit, and negated for
  // h < 0 (the caller's vector is rewritten). Nothing else changes (but the mark) when the normal
  // is parallel to the chord (within the fixed parallel threshold pi * 4e-7) or |h| is 0 or pi
  // within pi * 1e-8.
  void Init(double halfAngle, const MbCartPoint3D& p1, const MbCartPoint3D& p2, MbVector3D& normal);
  // The arc about c from p1 towards p2: radius |p1 - c|, angle in [0, pi] between the directions.
  void Set(const MbCartPoint3D& c, const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // Moves the end point (n > 1) or the start point onto p; the angle and the axis stay, centre
  // and radius follow from the new chord. Nothing (but the mark) changes when p makes the chord
  // parallel to the axis or of no length.
  void SetLimitPoint(int n, const MbCartPoint3D& p);
  // As the circle's.
  void CalCosSin(double t) const { detail::ConicCalCosSin(t, lastT, lastCos, lastSin); }
  char CheckType() const;

  // ---- GeometricItem ----------------------------------------------------------------------
  int IsA() const override;
  MbArc3D* Duplicate() const override;
  // As the circle's, with in addition the angles within Math3D::angleEpsilon.
  bool IsSame(const GeometricItem& other) const override;
  // An arc: Init(other), true; anything else: false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // Mark '?', the matrix applied to position.
  void Transform(const MbMatrix3D& m) override;
  // position moved; mark unchanged.
  void Move(const MbVector3D& v) override;
  // Mark '?', position rotated.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The least distance to the start point, the end point, and the foot on the arc when the
  // extended projection finds one inside [0, angle].
  double DistanceToPoint(const MbCartPoint3D& p) const override;

  // ---- MbCurve3D ----------------------------------------------------------------------------
  // As the circle's; false.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;
  // t clamped into [0, angle] (a value that is not a number becomes 0) and written back.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  // Mark 'N': t clamped, the unit normal towards the centre; other marks: the default.
  void Normal(double& t, MbVector3D& n) const override;
  // The circle's formula at t as it is.
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  void _Normal(double t, MbVector3D& n) const override;
  // Mark '?'; the system turned to start at the old end and to run the other way: the old point
  // at t is now at angle - t.
  void Inverse() override;
  // Through the circle on the same system (circle3d.h): waits for the NURBS curve class; false.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // The piece from t1 to t2 (backwards for sense < 1) of the arc's whole circle: a circle for a
  // whole turn, an MbArc3D otherwise, an MbTrimmedCurve3D over the circle when the axes differ in
  // length. Null for parameters that are not numbers (the only range CheckTrimmedRgn rejects).
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // As the circle's.
  double Curvature(double t) const override;
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  // Mark 'N': |radius| angle; else the default.
  double CalculateMetricLength() const override;
  // Marks 'N' and 'R': |radius| angle; else the default.
  double GetLengthEvaluation() const override;
  // No breaks; open, period 0. True.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // True.
  bool IsPlanar() const override;
  // Mark 'N': the two feet on the circle fixed up to the arc (below), and without ext the ends
  // where no foot lies on them; 0 and angle for a point on the axis; each unless within
  // GetTRegion() of a value present. Other marks: the default search.
  void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const override;
  // The circle's projection, reduced into [0, 2pi) and fixed up to the arc: a foot beyond the end
  // becomes, without ext, the nearer end; with ext it stays above angle or, when nearer the start,
  // becomes negative. Mark 'A': the default search, not fixed up.
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  double GetRadius() const override;
  // A new 2D arc (or, off the axes of the placement, the ellipse's map of the piece) over
  // [range->x, range->y] within [0, angle] when range is given; null for a reversed range or
  // when the 2D check rejects it. range is not changed.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  // max(2, floor((angle + Math3D::paramEpsilon) * 32 / pi)): 64 for a whole turn.
  int GetCount() const override;

  // The record after the empty MbCurve3D part: position, radius, angle (doubles). Reading resets
  // the mark to '?' and the cache to (0, 1, 0). A placement that spans no plane is repaired as the
  // conics' is; a radius that is not finite becomes 0, an angle that is not finite 0 and one
  // beyond a whole turn a whole turn (of its sign); each sets tapeBadObject.
  static void Read(reader& in, MbArc3D* obj);
  static void Write(writer& out, const MbArc3D* obj);
};
