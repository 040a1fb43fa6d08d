#pragma once
// Offset curves: the points of a basis curve moved by a signed distance d along its left unit
// normal (the unit tangent turned by +90°): P(t) = C(t) + d·n(t). A positive d moves to the left
// of the direction of travel. The parameter is the basis parameter.
//
// MbOffsetCurve (type code 16): over the basis range.
// MbOffsetExtendedCurve (type code 22): over a range [tmin, tmax] that may reach beyond the
//   ends of an open basis: the used basis interval is [tb1, tb2] (the range clamped into the
//   basis range) and the curve continues along its tangent line before tb1 (the extension
//   tb1 − tmin) and after tb2 (tmax − tb2). On a closed basis the range is taken as it is.
//
// Both hold their basis by one use count (the constructors take the curve itself when same is
// set, a duplicate otherwise); Duplicate deep-copies it. Inverse and the changes of shape act on
// the basis (and so on every holder of a shared basis). Derivatives up to the second are exact;
// the third is a central difference of the second.

#include "platform/vw2math/curve/curve.h"

class MbOffsetCurve : public MbCurve2D {
public:
  MbOffsetCurve(MbCurve2D& basis, double d, bool same);
  explicit MbOffsetCurve(TapeInit init);
  MbOffsetCurve(const MbOffsetCurve& other);
  MbOffsetCurve& operator=(const MbOffsetCurve&) = delete;
  ~MbOffsetCurve() override;

  double GetDistance() const { return distance; }
  void SetDistance(double d) { distance = d; }

  int IsA() const override { return mt_OffsetCurve; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool IsEqual(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  // The basis transformed; d scaled by √|det| and negated by a mirror (exact for similarities).
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override { basis->Move(v); }
  bool Scale(double sx, double sy, double& k) override;
  // The basis reversed and d negated: the same points, run the other way.
  void Inverse() override;

  double GetTMin() const override { return basis->GetTMin(); }
  double GetTMax() const override { return basis->GetTMax(); }
  bool IsClosed() const override { return basis->IsClosed(); }

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;
  // The tangent turns as the basis's does.
  double DeviationStep(double t, double angle) const override { return basis->DeviationStep(t, angle); }

  const MbCurve2D& GetBasisCurve() const override { return *basis; }
  MbCurve2D& SetBasisCurve() override { return *basis; }
  // The offset, by the same distance, of the basis's piece (its side kept when reversed).
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbOffsetCurve* obj);
  static void Write(writer& out, const MbOffsetCurve* obj);

private:
  MbCurve2D* basis;
  double distance;
};

class MbOffsetExtendedCurve : public MbCurve2D {
public:
  // Over the basis range.
  MbOffsetExtendedCurve(MbCurve2D& basis, double d, bool same);
  // Over [min(t1, t2), max(t1, t2)] (see Init).
  MbOffsetExtendedCurve(MbCurve2D& basis, double d, double t1, double t2, bool same);
  explicit MbOffsetExtendedCurve(TapeInit init);
  MbOffsetExtendedCurve(const MbOffsetExtendedCurve& other);
  MbOffsetExtendedCurve& operator=(const MbOffsetExtendedCurve&) = delete;
  ~MbOffsetExtendedCurve() override;

  // Re-limits in place to [min(t1, t2), max(t1, t2)]; the used basis interval and the two
  // extensions follow.
  void Init(double t1, double t2);

  double GetDistance() const { return distance; }
  void SetDistance(double d) { distance = d; }
  double GetBasisBegin() const { return tb1; }
  double GetBasisEnd() const { return tb2; }
  // Length of parameter before the basis interval and after it (0 without extension).
  double GetExtensionBefore() const { return tb1 > tmin ? tb1 - tmin : 0.0; }
  double GetExtensionAfter() const { return tmax > tb2 ? tmax - tb2 : 0.0; }

  int IsA() const override { return mt_OffsetExtendedCurve; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool IsEqual(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  // The basis transformed and d scaled as on MbOffsetCurve. On a line basis (whose parameter
  // stays the arc length) exact for any map: d and the parameters (range and basis interval) are
  // recomputed so that the point at t′ = t·k + c is the image of the point at t (k the stretch
  // of the line's direction, c = 0 for a similarity).
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override { basis->Move(v); }
  // The basis's Scale; when its parameter was scaled by k, so are this curve's parameters (result
  // passed on). A line basis is scaled as Transform does it: true with k when c = 0, else false
  // with k = 1.
  bool Scale(double sx, double sy, double& k) override;
  // The basis reversed, d negated and every parameter t taken to newMin + (oldMax − t), with
  // oldMax the basis's tmax before and newMin its tmin after (the basis's own reversal map).
  void Inverse() override;

  double GetTMin() const override { return tmin; }
  double GetTMax() const override { return tmax; }
  // The basis is closed and the range is one period.
  bool IsClosed() const override;

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;

  const MbCurve2D& GetBasisCurve() const override { return *basis; }
  MbCurve2D& SetBasisCurve() override { return *basis; }
  // A new extended offset curve on a copy of the basis over the piece (reversed for sense ≤ 0;
  // on a closed curve t2 below t1 runs across the seam); null for coinciding ends.
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbOffsetExtendedCurve* obj);
  static void Write(writer& out, const MbOffsetExtendedCurve* obj);

private:
  // Point and derivatives up to order at t, with the tangent extensions.
  void Evaluate(double t, int order, MbCartPoint& p, MbVector& d1, MbVector& d2, MbVector& d3) const;
  // Transform on a line basis; gives the stretch k and the shift c of the parameters.
  void TransformOnLine(const MbMatrix& m, double& k, double& shift);

  MbCurve2D* basis;
  double distance;
  double tmin;
  double tmax;
  double tb1;
  double tb2;
};
