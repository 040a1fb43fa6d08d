#pragma once
// MbOrientedEdge: one use of a curve edge by a loop, with the direction in which the loop runs
// along it. Type code 2. It holds one use of its edge; it is owned (not counted) by its loop.
//
// Oriented view: with orientation true the loop runs from the edge's begin vertex to its end
// vertex and has the edge's plus face on its side, with false the other way round. The oriented
// parameter w is clamped into [0, 1] (what is not >= 0, NaN included, becomes 0) and mapped onto
// the curve's range so that w = 0 is always the oriented begin: t = tmin·(1 − w) + tmax·w when the
// orientation equals the edge's sense, t = tmin·w + tmax·(1 − w) otherwise. Without an edge (or
// its curve) the queries answer null, false, the origin or a zero vector.
//
// Stream record, after the empty TopologicalItem part: the curve edge (object pointer), the
// orientation (bool). The label is not stored.

#include "core/containers/rparray.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3topo/topology/curve_edge.h"

class MbCurve2D;

class MbOrientedEdge : public TopologicalItem {
public:
  // Counts the edge.
  MbOrientedEdge(MbCurveEdge& edge, bool orientation);
  // No edge, orientation true.
  explicit MbOrientedEdge(TapeInit init);
  // Releases the edge when set.
  ~MbOrientedEdge() override;

  // Holds the edge in place of the one held (released), unless it is that one; the orientation is
  // set in any case.
  void Init(MbCurveEdge& edge, bool orientation);

  int IsA() const override { return 2; }
  MbCurveEdge* GetCurveEdge() const { return edge; }
  bool GetOrientation() const { return orientation; }
  void SetOrientation(bool o) { orientation = o; }
  signed char GetLabel() const { return label; }
  void SetLabel(signed char l) const { label = l; }

  // The orientation equals the edge's sense.
  bool IsSameSense() const;
  bool IsStraight() const;
  bool IsColinear(const MbPlacement3D& place) const;
  bool IsSeam() const;

  MbVertex* GetBegVertex() const;
  MbVertex* GetEndVertex() const;
  MbFace* GetFacePlus() const;
  MbFace* GetFaceMinus() const;

  // The curve's point at the oriented parameter w.
  void Point(double w, MbCartPoint3D& p) const;
  void GetBegPoint(MbCartPoint3D& p) const { Point(0.0, p); }
  void GetEndPoint(MbCartPoint3D& p) const { Point(1.0, p); }
  // The curve's first derivative at w, turned round against the edge's sense, made unit unless 0.
  void Tangent(double w, MbVector3D& v) const;
  void GetBegTangent(MbVector3D& v) const { Tangent(0.0, v); }
  void GetEndTangent(MbVector3D& v) const { Tangent(1.0, v); }

  // Appends the oriented begin and then the oriented end vertex, each when set and not in out yet.
  void GetVerticesArray(RPArray<MbVertex>& out) const;
  // Its own label and the edge's SetLabelTrough.
  void SetLabelTrough(signed char value) const;
  // The 2D curve of the edge in the parameter plane of the surface, for an edge on a surface
  // intersection curve (sameSense then whether the edge's sense equals the orientation); curve null
  // and sameSense untouched otherwise. The curve is chosen by the intersection curve's
  // ChooseCurve and belongs to it.
  void GetFin(const MbSurface& surface, bool flag, MbCurve2D*& curve, bool& sameSense) const;

  static void Read(reader& in, MbOrientedEdge* obj);
  static void Write(writer& out, const MbOrientedEdge* obj);

private:
  // The curve parameter of the oriented parameter w; false without an edge or curve.
  bool Param(double w, double& t) const;

  MbCurveEdge* edge;
  bool orientation;
  mutable signed char label;
};
