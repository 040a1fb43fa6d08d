// A basis curve presented under a new parameter range.
#pragma once

#include "vw3curve/curve/curve3d.h"

// The same points as the basis, in the same direction, with the parameter changed linearly: own t
// maps to the basis parameter w = b0 + (t - tmin) dt and back by t = (w - b0) / dt + tmin, where
// b0 and b1 are the basis's GetTMin and GetTMax read at every use and dt > 0. The own range is
// [tmin, tmin + (b1 - b0) / dt]: the whole basis, following later changes of its range. Nearly
// every operation is the basis's with the parameter mapped. Type code 31.
//
// The basis is held by one use count and may be shared; the copy duplicates it. It is never null:
// a curve made for the stream holds a stand-in (a degenerate segment at the origin) until its
// record gives it a basis, and keeps the stand-in when the record has none (tapeBadObject).
//
// The operations that collect parameters (PointProjection, CurveIntersection, CurveCrossing,
// GetIsoclinal) append own parameters and leave the entries held before as they were; the basis
// compares and orders the entries in its own parameter, so its duplicate test and its ordering
// take the entries held before into account.
class MbReparamCurve3D : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // curve over [min(t1, t2), max(t1, t2)] (see Init). A reparametrised curve given is unwrapped:
  // its basis is held instead (only its count is raised) and the mapping computed from that basis's
  // own range; the curve given is not held, so a new one handed over stays the caller's to release.
  MbReparamCurve3D(MbCurve3D& curve, double t1, double t2);
  // A Duplicate of the other's basis, its tmin and dt.
  MbReparamCurve3D(const MbReparamCurve3D& other);
  // The curve of the stream: a stand-in basis, tmin 0, dt 1.
  explicit MbReparamCurve3D(TapeInit tag);
  // Releases the basis.
  ~MbReparamCurve3D() override;
  MbReparamCurve3D& operator=(const MbReparamCurve3D&) = delete;

  // tmin := min(t1, t2); dt := (b1 - b0) / |t2 - t1|. The order of t1 and t2 does not matter and
  // the direction is never reversed. When |t2 - t1| < Math3D::paramEpsilon or the quotient is not
  // positive and finite (an empty basis range), dt := 1: the basis's own scale from tmin.
  void Init(double t1, double t2);
  // Holds curve in place of the basis (the old one released), tmin and dt kept. True and nothing
  // changed when curve is the basis already; false, nothing changed, when holding curve would make
  // this curve hold itself.
  bool SetBasisCurve(MbCurve3D& curve);

  // Basis parameter units per own parameter unit (positive).
  double GetDt() const { return dt; }
  // Own parameter to basis parameter, and back.
  double BasisParameter(double t) const;
  double OwnParameter(double w) const;

  int IsA() const override;
  MbReparamCurve3D* Duplicate() const override;
  // Code 31, the bases IsSame, tmin and dt within Math3D::paramEpsilon.
  bool IsSame(const GeometricItem& other) const override;
  // Code 31 and the bases IsEqual.
  bool IsEqual(const GeometricItem& other) const override;
  // For an IsEqual reparametrised curve: the basis set equal to the other's, then tmin and dt
  // copied; true. False, nothing changed, otherwise (also when the basis refuses the other's).
  bool SetEqual(const GeometricItem& other) override;
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // The basis's Scale (factor as it reports it); when it returns true, dt := factor dt so that the
  // own range stays. False.
  bool Scale(double sx, double sy, double sz, double& factor) override;

  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;

  // The basis's forms at the mapped parameter; the basis may correct it, and t is set back from
  // the corrected value (t is left exactly as it was when the basis corrected nothing). The k-th
  // derivative is multiplied by dt^k; the normal is not scaled.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  void Normal(double& t, MbVector3D& v) const override;
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  void _Normal(double t, MbVector3D& v) const override;
  // The basis is reversed; tmin and dt do not change.
  void Inverse() override;

  // The basis's conversion reparametrised over [GetTMin(), GetTMax()] (defined in the freeform
  // layer); false, nurbs untouched, when the basis refuses.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // The basis's conversion between w(t1) and w(t2), reparametrised over [min(t1, t2), max(t1, t2)].
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  MbCurve3D& GetBasisCurve() override;
  // The basis's Trimmed(w(t1), w(t2), sense): the piece is parametrised as the basis's piece.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // The basis's curvature at w(t).
  double Curvature(double t) const override;
  // The basis's derivative of the curvature at w(t), times dt (the derivative by the own
  // parameter).
  double CrvtDer(double t) const override;
  // The basis's step at w(t), divided by dt.
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  // The basis's breaks at own parameters, its period divided by dt. False when the basis gives
  // false.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // The basis's answers.
  double GetMetricLength() const override;
  void GetGabarit(MbCube& cube) override;
  void CalculateGabarit(MbCube& cube) override;
  double CalculateMetricLength() const override;
  double GetLengthEvaluation() const override;
  bool IsDegenerate() const override;
  bool IsStraight() const override;
  bool IsPlanar() const override;
  void ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& newCarrier) override;
  void CalculatePolygon(double sag, MbPolygon3D& poly) override;
  void CalculateWeightCentre(MbCartPoint3D& c) override;
  // The basis's search; the entries it appends are converted to own parameters.
  void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const override;
  // The basis's projection from w(t); t converted back also when the result is false.
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  // The basis's searches; the entries of t1s are own parameters. Return the count of t1s.
  int CurveIntersection(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) override;
  int CurveCrossing(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) override;
  // The basis's search; the entries it appends are converted to own parameters.
  void GetIsoclinal(const MbVector3D& dir, SArray<double>& params) const override;
  double GetRadius() const override;
  // The basis's map; a range is mapped to basis parameters first and the basis's corrections of
  // it come back as own parameters.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  int GetCount() const override;

  // The basis as an object pointer (shared when it has several holders), tmin, dt. A missing basis
  // or an object that is no curve keeps the stand-in basis; a tmin that is not finite (becomes 0)
  // or a dt that is not positive and finite (becomes 1) is damage too: tapeBadObject.
  static void Read(reader& in, MbReparamCurve3D* obj);
  static void Write(writer& out, const MbReparamCurve3D* obj);

private:
  MbCurve3D* basisCurve;
  double tmin;
  double dt;
};
