#pragma once
// MbLine: the infinite straight line origin + t·direction, direction a unit vector, so that t
// is the arc length from the origin. Type code 5.
//
// The line takes any parameter: the correcting evaluators leave t as it is. GetTMin/GetTMax
// report ±MbLine::lineRange, a finite stand-in for "unbounded" used only where a range must be
// finite (box, length, default walks); no evaluation is limited by it.

#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/curve/curve.h"

class MbLine : public MbCurve2D {
public:
  static constexpr double lineRange = 1e6;

  // The x axis: origin (0, 0), direction (1, 0).
  MbLine();
  // Through p1 towards p2, parameter 0 at p1 and |p2 − p1| at p2; coincident points give the
  // direction (1, 0).
  MbLine(const MbCartPoint& p1, const MbCartPoint& p2);
  // Through p along d (normalised; a zero direction becomes (1, 0)).
  MbLine(const MbCartPoint& p, const MbDirection& d);
  // Through p at angle a from the x axis.
  MbLine(const MbCartPoint& p, double a);
  explicit MbLine(TapeInit init);
  MbLine(const MbLine& other) = default;

  void Init(const MbCartPoint& p1, const MbCartPoint& p2);
  void Init(const MbCartPoint& p, const MbDirection& d);

  const MbCartPoint& GetOrigin() const { return origin; }
  const MbDirection& GetDirection() const { return direction; }
  void SetOrigin(const MbCartPoint& p) { origin = p; }
  // A zero direction is refused (false, line unchanged).
  bool SetDirection(const MbDirection& d);

  // Side of p: +1 to the left of the direction of travel, −1 to the right, 0 within eps of
  // the line.
  int PointRelative(const MbCartPoint& p, double eps = Math::LengthEps) const;
  // Signed distance of p from the line, positive on the left.
  double SignedDistance(const MbCartPoint& p) const;

  int IsA() const override { return mt_Line; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  // Origin transformed, direction by the linear part (normalised): the parameter keeps
  // measuring arc length, so under a scaling it no longer names the same points.
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  // True with k = the stretch of the direction (t′ = t·k names the image of the point at t).
  bool Scale(double sx, double sy, double& k) override;
  // Direction reversed; the point at t is at −t afterwards.
  void Inverse() override;

  void CalculateGabarit(MbRect& r) const override;
  double DistanceToPoint(const MbCartPoint& p) const override;

  double GetTMin() const override { return -lineRange; }
  double GetTMax() const override { return lineRange; }
  bool IsClosed() const override { return false; }
  // Any parameter is taken as it is.
  void CorrectParameter(double& t) const override;
  bool IsStraight() const override { return true; }
  bool IsDegenerate() const override { return false; }
  double CalculateMetricLength() const override { return 2.0 * lineRange; }
  double CalculateLength(double t1, double t2) const override;
  double GetLengthEvaluation() const override { return 2.0 * lineRange; }

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;
  double Curvature(double) const override { return 0.0; }

  // A straight line needs no intermediate points: a quarter of the range.
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;

  // The foot of the perpendicular (not limited to the range).
  double PointProjection(const MbCartPoint& p) const override;
  bool NearPointProjection(const MbCartPoint& p, double& t, bool ext) const override;
  bool DistanceAlong(double& t, double len, int sense) const override;
  // The one crossing of a line not parallel to the given one (none for a parallel line, also
  // one lying on it).
  void IntersectHorizontal(double y, SArray<double>& result) const override;
  void IntersectVertical(double x, SArray<double>& result) const override;

  // The whole line has no finite NURBS (false); a piece is the order-2 segment over
  // [min(t1, t2), max(t1, t2)], reversed for sense ≤ 0.
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new MbLineSegment from the point at min(t1, t2) to the point at max(t1, t2), reversed for
  // sense ≤ 0; null when the two parameters coincide within Math::paramEpsilon.
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbLine* obj);
  static void Write(writer& out, const MbLine* obj);

private:
  MbCartPoint origin;
  MbDirection direction;
};
