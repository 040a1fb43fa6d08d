#pragma once
// MbTrimmedCurve: the piece of a basis curve between the basis parameters trim1 and trim2, run
// along the basis (sense +1, trim2 > trim1) or against it (sense −1, trim2 < trim1). Its own
// parameter runs over [0, |trim2 − trim1|]; own t is the basis parameter trim1 + sense·t. On a
// closed basis trim2 may lie beyond the basis range (a piece across the seam, or a whole loop
// with |trim2 − trim1| = period). Type code 20.
//
// The basis is held by one use count and may be shared: Transform, Move, Scale change it for
// every holder. Duplicate and the copy constructor deep-copy it. The basis is never null (a
// stream record without one gets a degenerate stand-in and tapeBadObject). The curve keeps the
// basis's range and closure, read when the basis is set and at Refresh, so that an evaluation costs
// one step per level of a chain of pieces: a change of a shared basis made through another holder
// (or through SetBasisCurve()) is seen after Refresh.
//
// MbLenTrimmedCurve: the same, caching its bounding rectangle and metric length.

#include <functional>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/curve.h"

class MbTrimmedCurve : public MbCurve2D {
public:
  // A trimmed curve built on a trimmed curve takes that one's basis (shared) and composes the
  // parameters and senses; otherwise it holds basis itself. Then InitParam(t1, t2, sense, eps).
  // Only the basis held has its use count raised: a trimmed curve given is not held, so a new one
  // handed over stays the caller's to release.
  MbTrimmedCurve(MbCurve2D& basis, double t1, double t2, int sense, double eps = Math::paramEpsilon);
  explicit MbTrimmedCurve(TapeInit init);
  MbTrimmedCurve(const MbTrimmedCurve& other);
  MbTrimmedCurve& operator=(const MbTrimmedCurve&) = delete;
  ~MbTrimmedCurve() override;

  // Sets trim1, trim2 and sense (sense > 0: along the basis, else against it):
  // * closed basis (period P): both ends wrapped into the basis range and snapped to its ends
  //   within eps; |t1 − t2| < eps gives the whole loop from t1 (trim2 = t1 ± P); otherwise trim2
  //   is moved by P when it lies on the wrong side of trim1 for the sense (the piece crosses the
  //   seam);
  // * open basis: ends in the wrong order for the sense are exchanged (the piece runs from the
  //   larger to the smaller for sense ≤ 0); a line takes them as they are, any other basis has
  //   them clamped into its range and snapped to its ends within eps.
  // Ends that coincide after that give the degenerate piece at that parameter. Calls Refresh.
  void InitParam(double t1, double t2, int sense, double eps);
  // Replaces the basis (held; the old one released) and keeps the parameters; false, nothing
  // changed, when this kind cannot take that basis (an arc takes circles only, ...).
  bool SetBasisCurve(MbCurve2D& curve);
  using MbCurve2D::SetBasisCurve;

  double GetTrim1() const { return trim1; }
  double GetTrim2() const { return trim2; }
  int GetSense() const { return sense; }

  // Own parameter to basis parameter in place (wrapped into the basis range when it is closed).
  void ParameterFrom(double& t) const;
  // Basis parameter to own parameter in place; on a closed basis the repetition of t nearest to
  // the piece is taken.
  void ParameterInto(double& t) const;
  // Clamps (wraps, when closed) the own parameter in place and returns its basis parameter.
  double GetBasisParameter(double& t) const;

  int IsA() const override { return mt_TrimmedCurve; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  // Same kind and bases IsEqual.
  bool IsEqual(const MbCurve2D& other) const override;
  // Basis by its SetEqual, then the trim parameters.
  bool SetEqual(const MbCurve2D& other) override;

  // The basis transformed; the piece keeps its ends: on a line basis (whose parameter stays the
  // arc length) the trims are multiplied by the stretch of its direction, on an ellipse basis
  // whose parameter the map shifts (a map that does not keep its axes orthogonal) they are
  // shifted with it.
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  void Rotate(const MbCartPoint& centre, double angle) override;
  // The basis's Scale; when its parameter was scaled by k, so are the trims (result passed on).
  // An ellipse basis is scaled as Transform does it (false, k = 1).
  bool Scale(double sx, double sy, double& k) override;
  // Ends exchanged and sense reversed: the point at t is at GetTMax() − t afterwards.
  void Inverse() override;
  // Reads the basis's range and closure again.
  void Refresh() override;

  double GetTMin() const override { return 0.0; }
  double GetTMax() const override { return trim2 > trim1 ? trim2 - trim1 : trim1 - trim2; }
  // The basis is closed and the piece is one whole loop of it.
  bool IsClosed() const override;
  bool IsStraight() const override { return basis->IsStraight(); }
  bool IsDegenerate() const override;
  double CalculateMetricLength() const override;

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;
  double Curvature(double t) const override;

  // The basis's steps at the basis parameter.
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  // A step at own t (corrected into the piece) made from leafStep(curve, u), asked of the basis at
  // the basis parameter or, down a chain of plain pieces, of the first basis that is not one at its
  // parameter (wrapped into its range when it is closed): the chain takes one step at any depth,
  // and a stretch where a level clamps the parameter (the point stands still there) is crossed at
  // once.
  double ChainedStep(double t, const std::function<double(const MbCurve2D&, double)>& leafStep) const;

  // On a line, circle, ellipse or segment basis: the basis's closed-form crossings that fall in
  // the piece (an end within Math::LengthEps of the line is taken at exactly that end; the end of
  // a whole loop is its start); on any other basis the general search of MbCurve2D.
  void IntersectHorizontal(double y, SArray<double>& result) const override;
  void IntersectVertical(double x, SArray<double>& result) const override;
  // The basis's projection, mapped, when it falls on the piece (or with ext); otherwise the nearer
  // end on a line or circle basis (true), and the search of MbCurve2D over the piece on any other.
  bool NearPointProjection(const MbCartPoint& p, double& t, bool ext) const override;

  // The basis's NURBS of the piece, parametrised over [0, GetTMax()] (the ranged form over
  // [min(t1, t2), max(t1, t2)] of the corrected own parameters).
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // The basis's breaks inside the piece, as own parameters, between the ends (kind 2 when open,
  // 1 when the piece is a whole loop).
  bool GetBreakInfo(MbBreakInfo& info) const override;
  bool GetCentre(MbCartPoint& c) const override { return basis->GetCentre(c); }
  double GetRadius() const override { return basis->GetRadius(); }
  const MbCurve2D& GetBasisCurve() const override { return *basis; }
  MbCurve2D& SetBasisCurve() override { return *basis; }

  // A new curve of this same kind on a copy of the basis, from own t1 to own t2 (on an open
  // piece the order is first made to follow the sense); null for coinciding ends of an open
  // piece.
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbTrimmedCurve* obj);
  static void Write(writer& out, const MbTrimmedCurve* obj);

protected:
  // Holds newBasis (a new object made by the derived constructor), then InitParam.
  MbTrimmedCurve(MbCurve2D* newBasis, double t1, double t2, int sense, double eps);
  // Stream form with a stand-in basis of the derived kind.
  MbTrimmedCurve(TapeInit init, MbCurve2D* standIn);
  // Whether this kind can be built on curve (default: any curve but this one).
  virtual bool AcceptsBasis(const MbCurve2D& curve) const;
  // The basis transformed by m, the trims following a shift of an ellipse's parameter.
  void TransformBasis(const MbMatrix& m);
  // IntersectVertical (coord 0) or IntersectHorizontal (coord 1).
  void Crossings(int coord, double value, SArray<double>& result) const;

  MbCurve2D* basis;
  double trim1;
  double trim2;
  int sense;
  // The basis's GetTMin, GetTMax, IsClosed and GetBreakInfo (with its answer), as Refresh read
  // them: a chain of pieces asks its bases once, not at every use.
  double basisMin;
  double basisMax;
  bool basisClosed;
  bool basisHasBreaks;
  MbBreakInfo basisBreaks;
  // Down a chain of open plain pieces (a piece whose basis is a plain piece that is not a whole
  // loop, and so on), the first basis that is not one (held), and this piece's parameter on it:
  // leafShift + leafSense * t. Each level below clamps the parameter into its own range; clamps
  // into intervals compose into one clamp, so every level below this one amounts to clamping the
  // leaf parameter into [leafLo, leafHi] (infinite when the basis is the leaf), and the whole
  // piece, its own range included, to [chainLo, chainHi]. Every form then evaluates or steps in one
  // step whatever the depth. exactChain: the composed values are finite (otherwise level by level).
  // Set by Refresh with the other basis data.
  MbCurve2D* leaf;
  double leafShift;
  int leafSense;
  double leafLo;
  double leafHi;
  double chainLo;
  double chainHi;
  // The leaf's range and closure (as the level over it read them).
  double leafMin;
  double leafMax;
  bool leafClosed;
  bool exactChain;
  bool leafHeld; // leaf is not the basis and this piece holds it
  // The leaf parameter of own parameter t (already corrected into this piece's range).
  double LeafParameter(double t) const;
  // Sets leaf, leafShift, leafSense and exactChain from the basis and the trims.
  void SetLeaf();
};

class MbLenTrimmedCurve : public MbTrimmedCurve {
public:
  // As MbTrimmedCurve; the rectangle starts empty and the length unknown (−1).
  MbLenTrimmedCurve(MbCurve2D& basis, double t1, double t2, int sense, double eps = Math::paramEpsilon);
  explicit MbLenTrimmedCurve(TapeInit init);
  MbLenTrimmedCurve(const MbLenTrimmedCurve& other) = default;

  MbCurve2D* Duplicate() const override;
  void Refresh() override;
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  void Rotate(const MbCartPoint& centre, double angle) override;
  bool Scale(double sx, double sy, double& k) override;
  // From the cache, filled on first use.
  void AddYourGabaritTo(MbRect& r) const override;
  double GetMetricLength() const override;

  static void Read(reader& in, MbLenTrimmedCurve* obj);
  static void Write(writer& out, const MbLenTrimmedCurve* obj);

private:
  mutable MbRect rect;
  mutable double length;
};
