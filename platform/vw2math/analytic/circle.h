#pragma once
// MbCircle: the circle of a radius about the origin of a frame; the parameter is the angle
// from the frame's X axis towards its Y axis: P(t) = centre + r·(cos t·X + sin t·Y), t in
// [0, 2π), closed and periodic. A circle made from a centre and a radius has the global frame,
// so t is the polar angle, counter-clockwise. Inverse mirrors the frame (clockwise travel, same
// start point). Type code 6.

#include "platform/vw2math/base/placement.h"
#include "platform/vw2math/curve/curve.h"

class MbCircle : public MbCurve2D {
public:
  // Unit circle about (0, 0).
  MbCircle();
  MbCircle(const MbCartPoint& centre, double radius);
  MbCircle(const MbPlacement& place, double radius);
  explicit MbCircle(TapeInit init);
  MbCircle(const MbCircle& other) = default;

  void Init(const MbCartPoint& centre, double radius);
  const MbPlacement& GetPlacement() const { return position; }
  const MbCartPoint& GetCentre() const { return position.origin; }
  void SetCentre(const MbCartPoint& c) { position.origin = c; }
  // A negative radius is taken by its size.
  void SetRadius(double r) { radius = r < 0.0 ? -r : r; }
  // True when the frame is mirrored (clockwise travel).
  bool IsLeft() const { return position.left; }
  // Angle parameter of p seen from the centre, in [0, 2π) (0 at the centre).
  double AngleOf(const MbCartPoint& p) const;

  int IsA() const override { return mt_Circle; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  // Frame transformed; the radius scaled by √|det| (exact for similarities; an affine map
  // that would make an ellipse keeps a circle of the same area).
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  // Uniform scaling (|sx| = |sy|) keeps the parametrisation; otherwise as Transform. False.
  bool Scale(double sx, double sy, double& k) override;
  // The frame's Y axis turned over: the point at t is at 2π − t afterwards.
  void Inverse() override;

  void CalculateGabarit(MbRect& r) const override;
  double DistanceToPoint(const MbCartPoint& p) const override;

  double GetTMin() const override { return 0.0; }
  double GetTMax() const override { return Math::PI2; }
  bool IsClosed() const override { return true; }
  bool IsStraight() const override { return false; }
  bool IsDegenerate() const override { return radius < Math::LengthEps; }
  double CalculateMetricLength() const override { return Math::PI2 * radius; }
  double CalculateLength(double t1, double t2) const override;
  double GetLengthEvaluation() const override { return Math::PI2 * radius; }

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;
  double Curvature(double t) const override;

  // 2·acos(1 − sag/r) (chord within sag), within the default step limits.
  double Step(double t, double sag) const override;
  // The angle itself (the tangent turns as the parameter), within the default step limits.
  double DeviationStep(double t, double angle) const override;

  double PointProjection(const MbCartPoint& p) const override { return AngleOf(p); }
  // False only for p at the centre (every point is a foot; t = 0 then).
  bool NearPointProjection(const MbCartPoint& p, double& t, bool ext) const override;
  bool DistanceAlong(double& t, double len, int sense) const override;

  // Crossings with y = const and x = const in closed form, as the ellipse's (appending as MbCurve2D
  // describes).
  void IntersectHorizontal(double y, SArray<double>& result) const override;
  void IntersectVertical(double x, SArray<double>& result) const override;

  bool GetCentre(MbCartPoint& c) const override;
  double GetRadius() const override { return radius; }

  // The exact rational circle (order 4, open, closed in shape); the piece from t1 to t2 in the
  // sense (t2 passed by a whole turn where needed), parametrised over [min(t1, t2), max(t1, t2)].
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new MbArc on a copy of this circle from t1 to t2 (t1 = t2: a full turn from t1).
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbCircle* obj);
  static void Write(writer& out, const MbCircle* obj);

private:
  MbPlacement position;
  double radius;
};
