// The straight segment between two points in space.
#pragma once

#include "vw3curve/curve/curve3d.h"

class MbLine3D;
class MbLineSegment;

// t point2 + (1 - t) point1 over the fixed range [0, 1]; first derivative point2 - point1, second
// and third zero. Open. A degenerate segment (point1 equal to point2) is a valid object. Every
// measure (box, length, polygon, weight centre, projection, steps) is in closed form. Type code 10.
class MbLineSegment3D : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  MbLineSegment3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // The line's points at t1 and t2 (the line takes any parameter).
  MbLineSegment3D(const MbLine3D& line, double t1, double t2);
  MbLineSegment3D(const MbLineSegment3D& other);
  // The two end points of the 2D segment taken as (x, y, 0) in place's local system and carried
  // into space by its local-to-world matrix.
  MbLineSegment3D(const MbLineSegment& seg, const MbPlacement3D& place);
  // The empty segment of the stream: both points at the origin.
  explicit MbLineSegment3D(TapeInit tag);
  ~MbLineSegment3D() override;

  void Init(const MbLineSegment3D& other);
  void Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // point1 = p, point2 = p + v.
  void Init(const MbCartPoint3D& p, const MbVector3D& v);
  // As the constructor from a 2D segment.
  void Init(const MbPlacement3D& place, const MbLineSegment& seg);
  // n > 1 replaces point2; any other n replaces point1.
  void SetLimitPoint(int n, const MbCartPoint3D& p);

  const MbCartPoint3D& GetPoint1() const { return point1; }
  const MbCartPoint3D& GetPoint2() const { return point2; }

  int IsA() const override;
  MbLineSegment3D* Duplicate() const override;
  // Same code and both pairs of points equal (point equality).
  bool IsSame(const GeometricItem& other) const override;
  // A segment's two points are copied; false, nothing changed, for another kind.
  bool SetEqual(const GeometricItem& other) override;
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // Both points scaled coordinate by coordinate; factor untouched; false (the parameter keeps
  // naming the same points).
  bool Scale(double sx, double sy, double sz, double& factor) override;

  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;

  // t clamped first: a t that is not >= 0 (a NaN included) becomes 0, a t > 1 becomes 1.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  // The point at t without clamping (extrapolated along the line).
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  // The two points exchanged.
  void Inverse() override;

  // Nurbs(nurbs, 0, 1, 1, false).
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // The order-2 piece from _PointOn(min(t1, t2)) to _PointOn(max(t1, t2)) over that range (sense
  // and flag unused); false, nurbs untouched, for |t2 - t1| < Math3D::paramEpsilon. The
  // conversion waits for the NURBS curve class: false, nurbs untouched, until it is in the library.
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new segment from _PointOn(t1) to _PointOn(t2) (not clamped; t1 > t2 reverses it); the sense
  // is not used.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // 0.
  double Curvature(double t) const override;
  // GetTMax() - GetTMin() (1).
  double Step(double t, double sag) const override;
  // Half of it (0.5).
  double DeviationStep(double t, double angle) const override;
  // No breaks: both arrays emptied, open, period 0. True.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // The box emptied, then the two points added.
  void CalculateGabarit(MbCube& cube) override;
  // |point2 - point1|.
  double CalculateMetricLength() const override;
  double GetLengthEvaluation() const override;
  bool IsStraight() const override;
  bool IsPlanar() const override;
  // Appends the points at 0 and at 1 (as float points); nothing is removed, the sag is not used.
  void CalculatePolygon(double sag, MbPolygon3D& poly) override;
  // The midpoint.
  void CalculateWeightCentre(MbCartPoint3D& c) override;
  // t += len / length (minus for sense < 0), not clamped; false, t untouched, for a zero (or
  // not a number) length.
  bool DistanceAlong(double& t, double len, int sense) override;
  // Appends the parameter NearPointProjection finds; nothing for a segment whose squared length
  // is at most Math3D::determinantMin.
  void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const override;
  // t := the foot of the perpendicular (not limited with ext, true). Without ext a foot outside
  // [0, 1] becomes the nearer end (the start on a tie) and the result is false. A degenerate
  // segment (squared length at most Math3D::determinantMin) gives t = 0, false.
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  // A new 2D MbLineSegment between the local images of the two points; null when point2 - point1
  // is Colinear with place's Z (a degenerate segment included). With a range: null when
  // x > y or y - x < Math3D::paramEpsilon; otherwise x and y are clamped into [0, 1] in place and
  // the segment runs between the images of the points there. The sag is not used.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  // 4.
  int GetCount() const override;

  // The two point records. A value that is not finite is damage: both points go to the origin and
  // the stream gets tapeBadObject.
  static void Read(reader& in, MbLineSegment3D* obj);
  static void Write(writer& out, const MbLineSegment3D* obj);

private:
  MbCartPoint3D point1;
  MbCartPoint3D point2;
};
