#pragma once
// MbEllipse: the ellipse of semi-axes a (along the frame's X axis) and b (along Y) about the
// frame's origin; the parameter is the eccentric angle: P(t) = O + a·cos t·X + b·sin t·Y, t in
// [0, 2π), closed and periodic. A left (mirrored) frame gives a clockwise ellipse. Type code 8.

#include "platform/vw2math/base/placement.h"
#include "platform/vw2math/curve/curve.h"

class MbEllipse : public MbCurve2D {
public:
  // Unit circle as an ellipse.
  MbEllipse();
  // Parameter 0 at centre + a·(cos angle, sin angle), counter-clockwise.
  MbEllipse(double a, double b, const MbCartPoint& centre, double angle);
  MbEllipse(double a, double b, const MbPlacement& place);
  explicit MbEllipse(TapeInit init);
  MbEllipse(const MbEllipse& other) = default;

  void Init(double a, double b, const MbPlacement& place);
  const MbPlacement& GetPlacement() const { return position; }
  void SetPlacement(const MbPlacement& p) { position = p; }
  const MbCartPoint& GetCentre() const { return position.origin; }
  double GetRadiusA() const { return radiusA; }
  double GetRadiusB() const { return radiusB; }
  // Negative values are taken by their size.
  void SetRadiusA(double a) { radiusA = a < 0.0 ? -a : a; }
  void SetRadiusB(double b) { radiusB = b < 0.0 ? -b : b; }
  // True for a mirrored frame (clockwise travel).
  bool IsLeft() const { return position.left; }
  // Semi-axes equal within Math::LengthEps.
  bool IsCircle() const;

  int IsA() const override { return mt_Ellipse; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  // Exact for every affine map. When the images of the two axes stay orthogonal (similarities,
  // mirrors, scalings along the axes) they become the new axes and every point keeps its
  // parameter; otherwise the image is rebuilt on its principal axes and the parameter is shifted
  // by a constant (see TransformShift).
  void Transform(const MbMatrix& m) override;
  // Transform, returning the shift s of the parameter: the point that was at t is at t − s
  // afterwards (0 when the axis images stay orthogonal). Holders of parameters on the ellipse
  // (trimmed pieces) move them by −s.
  double TransformShift(const MbMatrix& m);
  void Move(const MbVector& v) override;
  bool Scale(double sx, double sy, double& k) override;
  // The frame's Y axis turned over: the point at t is at 2π − t afterwards.
  void Inverse() override;

  void CalculateGabarit(MbRect& r) const override;

  double GetTMin() const override { return 0.0; }
  double GetTMax() const override { return Math::PI2; }
  bool IsClosed() const override { return true; }
  bool IsStraight() const override { return false; }
  bool IsDegenerate() const override;

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;
  // The parameter step from t whose chord deviates from the ellipse by sag, exactly: the chord
  // from t to t + h lies 2 sin²(h/4)·ab / |P'(t + h/2)| from the arc (the image of a circle's
  // chord). At most the largest step of MbCurve2D::Step, at least a kMaxWalkIntervals-th of the
  // turn; MbCurve2D::Step for an ellipse with an axis below Math::LengthEps or a sag that is not
  // positive.
  double Step(double t, double sag) const override;

  // Crossings with y = const and x = const in closed form: two, one where the line touches within
  // Math::LengthEps, or none; (appending as MbCurve2D describes).
  void IntersectHorizontal(double y, SArray<double>& result) const override;
  void IntersectVertical(double x, SArray<double>& result) const override;

  bool GetCentre(MbCartPoint& c) const override;
  // The radius of a circular ellipse, 0 otherwise.
  double GetRadius() const override;

  // The exact rational ellipse, as the circle's; the piece likewise.
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new MbEllipseArc on a copy of this ellipse from t1 to t2 (t1 = t2: a full turn).
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbEllipse* obj);
  static void Write(writer& out, const MbEllipse* obj);

private:
  MbPlacement position;
  double radiusA;
  double radiusB;
};
