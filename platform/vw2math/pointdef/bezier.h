#pragma once
// MbBezier (type code 13): composite cubic Bézier curve. pointList holds per node its left handle,
// the node and its right handle (L0, P0, R0, L1, P1, R1, …), so the nodes sit at indices 1, 4, 7, …;
// segment k runs from node k over R_k and L_{k+1} to node k+1 on the parameters [k, k + 1]. An open
// curve has nodes − 1 segments (its first left and last right handle take no part), a closed one a
// segment back to node 0 as well. Fewer than 2 nodes: degenerate, evaluated as its first node.

#include "platform/vw2math/pointdef/poly_curve.h"

class MbNurbs;

class MbBezier : public MbPolyCurve {
public:
  MbBezier();
  explicit MbBezier(TapeInit init);
  MbBezier(const SArray<MbCartPoint>& nodes, bool closed);
  MbBezier(const MbBezier& other);
  ~MbBezier() override;

  // The smooth curve through the nodes: handles at a third of the local tangent (central differences
  // of the neighbours, parabolic ends on an open curve) either side of each node.
  void Init(const SArray<MbCartPoint>& nodes, bool closed);
  // The curve of given handles and nodes (3 points per node); false (unchanged) for another count.
  bool InitCtrlPoints(const SArray<MbCartPoint>& points, bool closed);
  void Init(const MbBezier& other);

  int NodeCount() const { return int(pointList.Count()) / 3; }
  int SegmentCount() const;

  int IsA() const override { return mt_Bezier; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;
  void Inverse() override;
  void Rebuild() override;
  double GetTMin() const override { return 0.0; }
  double GetTMax() const override { return double(SegmentCount()); }
  bool IsDegenerate() const override;
  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  // Replaces stored point index; a node takes its two handles along (moved by the same vector).
  bool ChangePoint(int index, const MbCartPoint& p) override;
  // Node editing: the index counts nodes (pointList index 3·index + 1), so the three points of a
  // node stay together. ChangePole moves node index with its handles (false out of range).
  bool ChangePole(int index, const MbCartPoint& p) override;
  // Inserts a node before node index (a negative index counts as 0, past the last appends); its
  // handles lie along the chord of its neighbours, a third of the way to each. The other nodes
  // keep their handles.
  void InsertPoint(int index, const MbCartPoint& p) override;
  void AddPoint(const MbCartPoint& p) override;
  // Removes node index with its handles (nothing for an index out of range).
  void RemovePoint(int index) override;
  bool GetBreakInfo(MbBreakInfo& info) const override;
  int GetCount() const override { return std::max(2, 4 * SegmentCount()); }
  // Exact order-4 NURBS (CreateNURBS4(bezier)).
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // The piece as a new NURBS curve; null when the range is rejected.
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbBezier* obj);
  static void Write(writer& out, const MbBezier* obj);

private:
  bool Segment(double& t, MbCartPoint b[4], double& u) const;
};
