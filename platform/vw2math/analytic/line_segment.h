#pragma once
// MbLineSegment: the segment from point1 to point2, parameter 0 at point1 and 1 at point2
// (point1 + t·(point2 − point1)). Type code 21.

#include "platform/vw2math/curve/curve.h"

class MbLine;

class MbLineSegment : public MbCurve2D {
public:
  // From (0, 0) to (1, 0).
  MbLineSegment();
  MbLineSegment(const MbCartPoint& p1, const MbCartPoint& p2);
  // The piece of the line from its point at t1 to its point at t2; for sense ≤ 0 the segment
  // runs from the point at t2 to the point at t1.
  MbLineSegment(const MbLine& line, double t1, double t2, int sense);
  explicit MbLineSegment(TapeInit init);
  MbLineSegment(const MbLineSegment& other) = default;

  void Init(const MbCartPoint& p1, const MbCartPoint& p2) {
    point1 = p1;
    point2 = p2;
  }
  // Re-limits in place: the new ends are the (extended) points at t1 and t2, and the
  // parameter runs from 0 to 1 over them again. t1 = −0.5, t2 = 1.5 lengthens both ends.
  void Init(double t1, double t2);

  const MbCartPoint& GetPoint1() const { return point1; }
  const MbCartPoint& GetPoint2() const { return point2; }
  void SetPoint1(const MbCartPoint& p) { point1 = p; }
  void SetPoint2(const MbCartPoint& p) { point2 = p; }

  // Unclamped parameter t of the foot of p on the segment's line; true when the foot lies on
  // the segment (0 ≤ t ≤ 1 within Math::paramEpsilon). A degenerate segment gives t = 0, false.
  bool PointProjection(const MbCartPoint& p, double& t) const;
  using MbCurve2D::PointProjection;

  int IsA() const override { return mt_LineSegment; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  // Both points transformed: the parameter keeps naming the same points.
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  bool Scale(double sx, double sy, double& k) override;
  // Ends exchanged.
  void Inverse() override;

  void CalculateGabarit(MbRect& r) const override;
  double DistanceToPoint(const MbCartPoint& p) const override;

  double GetTMin() const override { return 0.0; }
  double GetTMax() const override { return 1.0; }
  bool IsClosed() const override { return false; }
  bool IsStraight() const override;
  double CalculateMetricLength() const override;
  double CalculateLength(double t1, double t2) const override;
  double GetLengthEvaluation() const override { return CalculateMetricLength(); }

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;
  double Curvature(double) const override { return 0.0; }

  // A straight segment needs no intermediate points: the whole range.
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;

  // The nearest point of the segment (its foot clamped into [0, 1]).
  double PointProjection(const MbCartPoint& p) const override;
  bool NearPointProjection(const MbCartPoint& p, double& t, bool ext) const override;
  bool DistanceAlong(double& t, double len, int sense) const override;
  // The crossing within the segment (its ends within Math::LengthEps of the line included, at
  // exactly 0 or 1); both ends 0 and 1 for a segment lying on the line.
  void IntersectHorizontal(double y, SArray<double>& result) const override;
  void IntersectVertical(double x, SArray<double>& result) const override;

  // The order-2 NURBS of the segment over [0, 1]; a piece over [min(t1, t2), max(t1, t2)],
  // reversed for sense ≤ 0.
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new segment over [min(t1, t2), max(t1, t2)] (the points may lie beyond the ends),
  // reversed for sense ≤ 0; null when the parameters coincide within Math::paramEpsilon.
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbLineSegment* obj);
  static void Write(writer& out, const MbLineSegment* obj);

private:
  MbCartPoint point1;
  MbCartPoint point2;
};
