#pragma once
// MbPolyline (type code 12): the broken line through its points; vertex k at parameter k, so the
// range is [0, n − 1] (open) or [0, n] (closed, the last segment back to point 0). A polyline with
// fewer than 2 points is degenerate: it evaluates to its only point (or the origin) with zero
// derivatives. Callers may edit pointList, uppIndex and closed directly, then call Rebuild.

#include "platform/vw2math/pointdef/poly_curve.h"

class MbCubicSpline;
class MbNurbs;

class MbPolyline : public MbPolyCurve {
public:
  MbPolyline();
  explicit MbPolyline(TapeInit init);
  MbPolyline(const SArray<MbCartPoint>& points, bool closed);
  MbPolyline(const MbPolyline& other);
  ~MbPolyline() override;

  // Replaces the points and the closed flag.
  void Init(const SArray<MbCartPoint>& points, bool closed);
  void Init(const MbPolyline& other);

  // A new cubic spline through the vertices at their own parameters (vertex k at k), closed as the
  // polyline; null with fewer than 2 points (3 when closed).
  MbCubicSpline* CubicSpline() const;
  // A new smooth NURBS through the vertices at their parameters (order 4, periodic when closed);
  // null when it cannot be built.
  MbNurbs* SmoothNurbs() const;

  int IsA() const override { return mt_Polyline; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;
  void Inverse() override;
  void Rebuild() override;
  double GetTMin() const override { return 0.0; }
  double GetTMax() const override;
  bool IsDegenerate() const override;
  bool IsStraight() const override;
  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  // Both steps reach the next vertex (at least 1e-5).
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  double CalculateMetricLength() const override;
  bool GetBreakInfo(MbBreakInfo& info) const override;
  int GetCount() const override;
  // Order-2 NURBS with the same parametrisation (form 1).
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // The piece as a new open polyline (end points on the curve, the vertices between); null when
  // the range is rejected (CheckTrimmedRgn).
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbPolyline* obj);
  static void Write(writer& out, const MbPolyline* obj);

private:
  // Segment of t (corrected): index k and the fraction u in [0, 1].
  bool Locate(double& t, int& k, double& u) const;
};
