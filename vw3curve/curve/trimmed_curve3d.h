// The piece of a basis curve between two of its parameters.
#pragma once

#include "vw3curve/curve/curve3d.h"

// The piece of basisCurve from the basis parameter trim1 to trim2, run along the basis (sense +1)
// or against it (sense -1). Its own parameter runs over [0, |trim2 - trim1|]; own t is the basis
// parameter trim1 + t for sense > 0 and trim1 - t otherwise. On a closed basis trim2 may lie beyond
// the basis range (a piece across the seam, or a whole loop). Type code 30.
//
// The basis is held by one use count and may be shared: Transform, Move, Rotate and Scale change
// it for every holder. It is never null: a curve made for the stream holds a stand-in (a
// degenerate segment at the origin) until its record gives it a basis, and keeps the stand-in when
// the record has none (tapeBadObject).
class MbTrimmedCurve3D : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // The piece of basis from t1 to t2 with the sense given; then InitParam. A trimmed basis is
  // unwrapped: t1 and t2 are its own parameters, turned into parameters of its basis by its
  // ParameterFrom, the sense is multiplied by its sense, and this curve holds its basis. The curve
  // held is that basis itself when same is set, else a Duplicate of it. Only that count is raised:
  // a trimmed curve given is not held, so a new one handed over stays the caller's to release.
  MbTrimmedCurve3D(MbCurve3D& basis, double t1, double t2, int sense, bool same);
  // The piece between the feet of p1 and p2 on basis (NearPointProjection without extension; the
  // parameter found is taken whether or not the projection succeeds). A trimmed basis is
  // unwrapped as above; this curve always holds a Duplicate of the (unwrapped) basis.
  MbTrimmedCurve3D(MbCurve3D& basis, const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // A Duplicate of the other's basis and its trim1, trim2 and sense.
  MbTrimmedCurve3D(const MbTrimmedCurve3D& other);
  // The curve of the stream: a stand-in basis, trim1 = trim2 = 0, sense +1.
  explicit MbTrimmedCurve3D(TapeInit tag);
  // Releases the basis.
  ~MbTrimmedCurve3D() override;
  MbTrimmedCurve3D& operator=(const MbTrimmedCurve3D&) = delete;

  // Sets trim1, trim2 and sense (eps = Math3D::paramEpsilon):
  // * closed basis (period P): t1 and t2 are brought into the basis range by whole periods and
  //   snapped to its ends within eps; trim1 = t1; ends within eps of each other or of a whole
  //   period apart give the whole loop (trim2 = t1 + P for sense > 0, t1 - P otherwise); otherwise
  //   trim2 = t2, moved by P when it lies on the wrong side of trim1 for the sense;
  // * open basis: parameters whose order runs against the sense set nothing; a line takes them as
  //   they are; any other basis has them clamped into its range and snapped within eps to the end
  //   the piece leaves from (t1) or runs to (t2), and ends that collapse set nothing.
  // Then sense = +1 when trim2 > trim1, else -1. A zero sense, ends that set nothing, and ends
  // that are not finite give trim1 = trim2 = 0 and sense -1.
  void InitParam(double t1, double t2, int sense);
  // Holds curve in place of the basis (the old one released); the parameters are left as they
  // are (callers follow with InitParam). True and nothing changed when curve is the basis already;
  // false, nothing changed, when holding curve would make this curve hold itself.
  bool SetBasisCurve(MbCurve3D& curve);

  double GetTrim1() const { return trim1; }
  double GetTrim2() const { return trim2; }
  int GetSense() const { return sense; }

  // Own parameter to basis parameter in place: trim1 +- t, brought into the basis range by whole
  // periods when the basis is closed. A value that is not finite is not wrapped.
  void ParameterFrom(double& t) const;
  // Basis parameter to own parameter in place. On a closed basis t is first brought into its
  // range; then t - trim1 (sense > 0) or trim1 - t; a closed piece wraps a result outside [0, L]
  // once by L; on a closed basis an open piece takes the repetition t +- P nearer to [0, L].
  void ParameterInto(double& t) const;
  // Corrects the own parameter in place (wrapped into [0, L] by whole periods when this curve is
  // closed, else clamped into [0, L], a NaN becoming 0) and returns its basis parameter.
  double GetBasisParameter(double& t) const;

  int IsA() const override;
  MbTrimmedCurve3D* Duplicate() const override;
  // Code 30, the bases IsSame, trims within Math3D::paramEpsilon, equal senses.
  bool IsSame(const GeometricItem& other) const override;
  // Code 30 and the bases IsEqual.
  bool IsEqual(const GeometricItem& other) const override;
  // For an IsEqual trimmed curve: the basis set equal to the other's (every holder of a shared
  // basis sees it), then trim1, trim2 and sense copied; true. False, nothing changed, otherwise
  // (also when the basis refuses the other's).
  bool SetEqual(const GeometricItem& other) override;
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The basis's Scale; when it returns true the trims are multiplied by the factor it reported.
  // Its result is returned.
  bool Scale(double sx, double sy, double sz, double& factor) override;

  // |trim2 - trim1|, 0.
  double GetTMax() const override;
  double GetTMin() const override;
  // The basis is closed and the piece covers its range within Math3D::paramEpsilon.
  bool IsClosed() const override;

  // The basis's forms at GetBasisParameter(t); the first and third derivatives are negated for a
  // sense that is not positive, the second derivative and the normal never.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  void Normal(double& t, MbVector3D& v) const override;
  // The basis's unchecked forms at trim1 +- t (no correction), with the same negations.
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  void _Normal(double t, MbVector3D& v) const override;
  // trim1 and trim2 exchanged, the sense reversed (-1 for the degenerate piece): the point at t is
  // the old point at GetTMax() - t.
  void Inverse() override;

  // The basis's conversion of [trim1, trim2] (reversed when the sense is negative) reparametrised
  // over [0, GetTMax()] (defined in the freeform layer); false, nurbs untouched, when the basis
  // refuses.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // The basis's conversion between the basis parameters of the corrected t1 and t2, with the
  // sense multiplied by this curve's, over the parameters the basis gives.
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  MbCurve3D& GetBasisCurve() override;
  // A new trimmed curve over a Duplicate of the basis, from the basis parameter of t1 to that of
  // t2 (not corrected), with the sense (+1 for sense > 0, else -1) times this curve's sense.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // The basis's at GetBasisParameter(t).
  double Curvature(double t) const override;
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  // All breaks of the basis (also those outside the piece), each basis parameter p mapped to
  // p - trim1 (sense > 0) or trim1 - p (the order reversed, so that the parameters ascend); closed
  // and period as the basis reported them. False, info emptied, when the basis gives false.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // The basis is degenerate, or GetTMax() < Math3D::paramEpsilon.
  bool IsDegenerate() const override;
  // The basis's answers.
  bool IsStraight() const override;
  bool IsPlanar() const override;
  void ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& newCarrier) override;
  // The basis's feet of p as own parameters: ascending, without repeats closer than
  // Math3D::paramEpsilon, appended after what params held. Without ext (set for a closed piece)
  // the ends 0 and GetTMax() are among them whenever the basis finds a foot, and only feet inside
  // the piece are taken.
  void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const override;
  // The basis's nearest point as an own parameter. Without ext on an open piece, when that point
  // lies off [0, GetTMax()], the nearest of the two ends and of the feet inside the piece
  // (PointProjection) is taken instead, the start on a tie. False, t untouched, when the basis
  // finds none.
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  double GetRadius() const override;
  // The basis's map between the basis parameters of the range (the own range when none is given,
  // else the range checked by CheckTrimmedRgn and written back corrected), reversed for a sense
  // that is not positive; null when the range check or the basis fails.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  int GetCount() const override;

  // The basis as an object pointer (shared when it has several holders), trim1, trim2, sense.
  // Reading keeps the three numbers as stored (no InitParam; the sense taken as its sign). A
  // missing basis, an object that is no curve, or trims that are not finite or so large that
  // DBL_EPSILON times one exceeds the basis's range (it can name no point of the basis) are damage
  // (tapeBadObject): the stand-in basis stays, and bad trims become the degenerate piece 0, 0, -1.
  static void Read(reader& in, MbTrimmedCurve3D* obj);
  static void Write(writer& out, const MbTrimmedCurve3D* obj);

private:
  MbCurve3D* basisCurve;
  double trim1;
  double trim2;
  int sense;
};
