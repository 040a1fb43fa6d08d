#pragma once
// MbReparamCurve: a held curve (the basis) run over a new parameter range, same points, same
// direction: own t maps to the basis parameter w = b0 + (t − tmin)·dt (b0 = the basis's GetTMin,
// read at every use, dt > 0), so the own range is [tmin, tmin + (b1 − b0)/dt] and follows later
// changes of the basis. Type code 23.
//
// The basis is held by one use count (shared); the copy constructor deep-copies it. Never null
// (a stream record without one gets a point curve stand-in and tapeBadObject).

#include "platform/vw2math/curve/curve.h"

class MbReparamCurve : public MbCurve2D {
public:
  // The curve over [min(t1, t2), max(t1, t2)]; a reparametrised curve given as the curve is
  // unwrapped (its basis is held instead, and only that count is raised: a new curve handed over
  // stays the caller's to release). See Init.
  MbReparamCurve(MbCurve2D& curve, double t1, double t2);
  explicit MbReparamCurve(TapeInit init);
  MbReparamCurve(const MbReparamCurve& other);
  MbReparamCurve& operator=(const MbReparamCurve&) = delete;
  ~MbReparamCurve() override;

  // tmin = min(t1, t2), dt = (b1 − b0)/|t2 − t1|; when |t2 − t1| < Math::paramEpsilon or the
  // basis range is empty, dt = 1 (the basis's own parameter scale, shifted to start at tmin).
  void Init(double t1, double t2);
  // Holds curve instead of the basis (tmin and dt kept); false for this curve itself.
  bool SetBasisCurve(MbCurve2D& curve);
  using MbCurve2D::SetBasisCurve;

  // Own start s0 (= GetTMin) and scale k (basis units per own unit).
  double GetStart() const { return tmin; }
  double GetScale() const { return dt; }
  // Own parameter t to basis parameter, and back.
  double BasisParameter(double t) const { return basis->GetTMin() + (t - tmin) * dt; }
  double OwnParameter(double w) const { return (w - basis->GetTMin()) / dt + tmin; }

  int IsA() const override { return mt_ReparamCurve; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool IsEqual(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  void Transform(const MbMatrix& m) override { basis->Transform(m); }
  void Move(const MbVector& v) override { basis->Move(v); }
  void Rotate(const MbCartPoint& c, double a) override { basis->Rotate(c, a); }
  // The basis's Scale; when its parameter was scaled by k, dt is too, so the own range stays.
  // False, k = 1.
  bool Scale(double sx, double sy, double& k) override;
  // The basis is reversed (tmin and dt kept).
  void Inverse() override { basis->Inverse(); }
  void Refresh() override { basis->Refresh(); }

  void AddYourGabaritTo(MbRect& r) const override { basis->AddYourGabaritTo(r); }
  void CalculateGabarit(MbRect& r) const override { basis->CalculateGabarit(r); }
  double DistanceToPoint(const MbCartPoint& p) const override { return basis->DistanceToPoint(p); }

  double GetTMin() const override { return tmin; }
  double GetTMax() const override { return OwnParameter(basis->GetTMax()); }
  bool IsClosed() const override { return basis->IsClosed(); }
  bool IsStraight() const override { return basis->IsStraight(); }
  bool IsDegenerate() const override { return basis->IsDegenerate(); }
  double GetMetricLength() const override { return basis->GetMetricLength(); }
  double CalculateMetricLength() const override { return basis->CalculateMetricLength(); }
  double CalculateLength(double t1, double t2) const override;
  double GetLengthEvaluation() const override { return basis->GetLengthEvaluation(); }

  // t goes to the basis and comes back as the basis corrected it.
  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;
  double Curvature(double t) const override { return basis->Curvature(BasisParameter(t)); }

  // The basis's step at the basis parameter, divided by dt.
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;

  double PointProjection(const MbCartPoint& p) const override;
  bool NearPointProjection(const MbCartPoint& p, double& t, bool ext) const override;
  bool DistanceAlong(double& t, double len, int sense) const override;
  // The basis's crossings at own parameters.
  void IntersectHorizontal(double y, SArray<double>& result) const override;
  void IntersectVertical(double x, SArray<double>& result) const override;

  // The basis's NURBS over the own range (ranged: over [min(t1, t2), max(t1, t2)]).
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // The basis's breaks at own parameters; the period scaled.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  bool GetCentre(MbCartPoint& c) const override { return basis->GetCentre(c); }
  double GetRadius() const override { return basis->GetRadius(); }
  const MbCurve2D& GetBasisCurve() const override { return *basis; }
  MbCurve2D& SetBasisCurve() override { return *basis; }

  // The basis's piece between the basis parameters of t1 and t2 (parametrised as that piece).
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbReparamCurve* obj);
  static void Write(writer& out, const MbReparamCurve* obj);

private:
  MbCurve2D* basis;
  double tmin;
  double dt;
};
