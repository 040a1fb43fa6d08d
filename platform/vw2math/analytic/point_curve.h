#pragma once
// MbPointCurve: a curve that stays at one point over the range [tmin, tmax]; every derivative
// is zero. Closedness is the holder's choice (a point curve closing a chain of pieces may be
// flagged closed). Type code 25.

#include "platform/vw2math/curve/curve.h"

class MbPointCurve : public MbCurve2D {
public:
  // At (0, 0) over [0, 1], open.
  MbPointCurve();
  // At p over [min(t1, t2), max(t1, t2)].
  MbPointCurve(const MbCartPoint& p, double t1, double t2, bool closed);
  explicit MbPointCurve(TapeInit init);
  MbPointCurve(const MbPointCurve& other) = default;

  // New range [min(t1, t2), max(t1, t2)] and closed flag; the point stays.
  void Init(double t1, double t2, bool closed);
  const MbCartPoint& GetPoint() const { return point; }
  void SetPoint(const MbCartPoint& p) { point = p; }

  int IsA() const override { return mt_PointCurve; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  bool Scale(double sx, double sy, double& k) override;
  // Nothing moves; the range stays.
  void Inverse() override {}

  void CalculateGabarit(MbRect& r) const override;
  double DistanceToPoint(const MbCartPoint& p) const override;

  double GetTMin() const override { return tmin; }
  double GetTMax() const override { return tmax; }
  bool IsClosed() const override { return closed; }
  bool IsStraight() const override { return false; }
  bool IsDegenerate() const override { return true; }
  double CalculateMetricLength() const override { return 0.0; }
  double CalculateLength(double, double) const override { return 0.0; }
  double GetLengthEvaluation() const override { return 0.0; }

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;
  double Curvature(double) const override { return 0.0; }

  // The whole range (nothing to follow).
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;

  double PointProjection(const MbCartPoint& p) const override {
    (void)p;
    return tmin;
  }
  // t = tmin; true (every parameter is a foot).
  bool NearPointProjection(const MbCartPoint& p, double& t, bool ext) const override;
  // Nothing to walk: true, t unchanged, only for len = 0.
  bool DistanceAlong(double& t, double len, int sense) const override;

  // A new open point curve at the same point over [min(t1, t2), max(t1, t2)].
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbPointCurve* obj);
  static void Write(writer& out, const MbPointCurve* obj);

private:
  MbCartPoint point;
  double tmin;
  double tmax;
  bool closed;
};
