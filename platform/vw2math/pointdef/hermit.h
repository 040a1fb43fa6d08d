#pragma once
// MbHermit (type code 14): composite cubic Hermite curve. pointList holds the nodes and their
// parameter derivatives interleaved (node 0, tangent 0, node 1, tangent 1, …; a tangent stored as
// the point with its components), so the last node sits at index n − 2. paramList holds one
// parameter per node, plus the closing one for a closed curve (which returns to node 0 there).
// Tangents come from the neighbouring nodes when the curve is initialised (central differences;
// given end directions or natural ends at the ends of an open curve) and are kept as stored after.
// A curve with fewer than 2 nodes is degenerate and evaluates to its first node (or the origin).

#include "platform/vw2math/pointdef/poly_curve.h"

class MbNurbs;

class MbHermit : public MbPolyCurve {
public:
  int32_t segmentCount;
  SArray<double> paramList;
  bool hasStartTangent;
  bool hasEndTangent;
  MbVector startTangent; // unit when given
  MbVector endTangent;

  MbHermit();
  explicit MbHermit(TapeInit init);
  // Chord-length parameters mapped onto [0, segments]; directions taken when longer than
  // Math::LengthEps (open curves only).
  MbHermit(const SArray<MbCartPoint>& points, bool closed, const MbVector& t1, const MbVector& t2);
  MbHermit(const SArray<MbCartPoint>& points, const SArray<double>& params, bool closed, const MbVector& t1,
           const MbVector& t2);
  MbHermit(const MbHermit& other);
  ~MbHermit() override;

  void Init(const SArray<MbCartPoint>& points, bool closed, const MbVector& t1, const MbVector& t2);
  // Given parameters (one per point, one more when closed); other counts fall back to chord length.
  void Init(const SArray<MbCartPoint>& points, const SArray<double>& params, bool closed, const MbVector& t1,
            const MbVector& t2);
  void Init(const MbHermit& other);

  int NodeCount() const { return int(pointList.Count()) / 2; }
  MbCartPoint Node(int i) const;
  using MbPolyCurve::Tangent;
  MbVector Tangent(int i) const;
  // Puts p at parameter t: a node within Math::paramRegion is replaced; otherwise a node is inserted
  // with the curve's derivative at t as its tangent (so a point on the curve leaves the shape as it is).
  void InsertPoint(double t, const MbCartPoint& p);
  // Node editing by node index (pointList index 2·index): the curve is re-formed through the new
  // node list with chord-length parameters (as Init), keeping its closed flag and end directions.
  // InsertPoint puts p before node index (a negative index counts as 0, past the last appends);
  // RemovePoint does nothing for an index out of range; SetClosed re-forms when the flag changes.
  void InsertPoint(int index, const MbCartPoint& p) override;
  void AddPoint(const MbCartPoint& p) override;
  void RemovePoint(int index) override;
  void SetClosed(bool cls) override;
  // Moves node index (its tangent stays); false out of range.
  bool ChangePole(int index, const MbCartPoint& p) override;

  int IsA() const override { return mt_Hermit; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  void Inverse() override;
  void Rebuild() override;
  double GetTMin() const override { return paramList.Count() ? paramList[0] : 0.0; }
  double GetTMax() const override { return paramList.Count() ? paramList[paramList.Count() - 1] : 0.0; }
  bool IsDegenerate() const override;
  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  bool GetBreakInfo(MbBreakInfo& info) const override;
  int GetCount() const override { return std::max(2, 2 * int(segmentCount)); }
  // Exact order-4 NURBS (double interior knots) of the same parametrisation.
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // The piece as a new open Hermite curve (exact: nodes at t1, the nodes between, t2).
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbHermit* obj);
  static void Write(writer& out, const MbHermit* obj);

private:
  void CalculateTangents();
  SArray<MbCartPoint> Nodes() const;
  void Reform(const SArray<MbCartPoint>& nodes, bool cls);
  bool Locate(double& t, int& k, double& t0, double& t1) const;
  void Evaluate(double& t, MbCartPoint* p, MbVector* d1, MbVector* d2, MbVector* d3) const;
};
