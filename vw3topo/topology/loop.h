#pragma once
// MbLoop: a closed cycle of oriented edges bounding a face. Type code 3. The loop owns its oriented
// edges (deleted with it, by DeleteEdge and DeleteEdges; handed over by DetachEdge and
// DetachEdges). It holds no pointer to its face: that is the plus face of its oriented edges with
// orientation true and the minus face of those with orientation false.
//
// Positions: an index that is not a position of the loop gives null, -1 or nothing; the insertions
// take an index beyond the loop (or below 0) as its end.
//
// Stream record, after the empty TopologicalItem part: the count (int32), then per oriented edge
// its curve edge (object pointer) and its orientation (bool); the oriented edges are not objects of
// their own. An entry whose edge is missing or of another class is dropped; a negative count reads
// as 0, and a count larger than the bytes left can hold fails the read (tapeBadCount). The label
// is not stored.

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3topo/topology/oriented_edge.h"

class MbContour;
class MbContour3D;
class MbCurve3D;
class MbVector;

class MbLoop : public TopologicalItem {
public:
  // Empty, growth delta 5.
  MbLoop();
  explicit MbLoop(TapeInit init);
  // Holds e (room for 2, delta 5).
  explicit MbLoop(MbOrientedEdge& e);
  // Holds every oriented edge of the array in order and owns them from then on (room for the
  // count, delta 4); the array is left as it was, so it must not own them too.
  explicit MbLoop(const RPArray<MbOrientedEdge>& edges);
  // Deletes every oriented edge (each releasing its curve edge).
  ~MbLoop() override;

  int IsA() const override { return 3; }
  unsigned GetEdgesCount() const { return edges.Count(); }
  // The oriented edge at index; null when index is not a position of the loop.
  MbOrientedEdge* GetOrientedEdge(int index) const;
  signed char GetLabel() const { return label; }
  void SetLabel(signed char l) const { label = l; }

  // Reverses the order and flips every orientation: the loop runs the other way.
  void Reverse();
  // Reverses the order only.
  void Inverse();
  // Appends e; nothing else.
  void AddEdge(MbOrientedEdge& e);
  // Inserts e after position index (after the last one when index is not a position), then the
  // face step from the edge before e to e.
  void AddEdgeAfter(MbOrientedEdge& e, int index);
  // Inserts e at position index (at the end when index is below 0 or beyond the count), then the
  // face step from the edge after e (cyclically) to e.
  // Face step, when the loop then holds two or more: the oriented plus face of the neighbour, when
  // set, becomes e's edge's plus face when e's orientation is true, else its minus face, so that
  // the new edge learns its face from its neighbour, and the face is marked changed.
  void InsertEdge(int index, MbOrientedEdge& e);
  // Takes the oriented edge at index out without deleting it (the caller owns it); null when index
  // is not a position.
  MbOrientedEdge* DetachEdge(int index);
  // Takes the oriented edge at index out and deletes it; nothing when index is not a position.
  void DeleteEdge(int index);
  // Empties the loop without deleting (the caller owns what it held) or deleting, first to last.
  void DetachEdges();
  void DeleteEdges();

  // Makes consecutive oriented edges share their vertex: where the end of one and the begin of the
  // next are distinct vertices, the one with the higher use count replaces the other in its edge
  // (equal counts keep the earlier edge's end). A replaced vertex is released (deleted at its last
  // use); missing vertices are passed over.
  void CheckVertices();

  // The loop's label and SetLabelTrough of every oriented edge.
  void SetLabelTrough(signed char value) const;
  // The label of every curve edge (not of their vertices, nor of the loop).
  void SetCurveEdgesLabel(signed char value) const;
  // The loop's label becomes 0 when no curve edge has another label.
  void CheckEdgesLabel() const;
  // Raises out's growth delta to twice the count, then GetVerticesArray of each oriented edge.
  void GetVerticesArray(RPArray<MbVertex>& out) const;
  // Raises out's growth delta to the count, then appends each curve edge not in out yet.
  void GetEdgesArray(RPArray<MbCurveEdge>& out) const;
  // Appends each oriented edge not in out yet.
  void GetOrientedEdgesArray(RPArray<MbOrientedEdge>& out) const;
  // The first oriented edge whose oriented end vertex is v: true, its position in index when that is
  // not null.
  bool IsVertexOn(const MbVertex* v, int* index) const;
  // The first position using e with that orientation, else -1.
  int GetEdgeIndex(const MbCurveEdge& e, bool orientation) const;
  // The use of e with the orientation found, the next (or, for next false, the previous) oriented
  // edge cyclically: its curve edge and orientation, and true; false when e is not used so.
  bool FindNeighbourEdge(const MbCurveEdge& e, bool orientation, bool next, MbCurveEdge*& neighbour,
                         bool& neighbourOrientation) const;
  // MbCurveEdge::ChangeSurface(oldSurface, newSurface, flag, orientation) of every oriented edge.
  void ChangeSurface(MbSurface& oldSurface, MbSurface& newSurface, bool flag);
  // Some curve edge's IsBoundaryFace.
  bool IsBoundaryFace() const;

  // ---- polygons and contours in the parameter plane of a face's surface -----------------------
  // Appends the loop's closed polygon on the surface (a face of that sense) to uv, and the space
  // points one for one to points when given: the edges' polylines in loop order (edges other than
  // intersection curves give none), each corner between consecutive polylines joined where their
  // end segments cross, and the closing corner joined when the loop added more than three points.
  // Room for five points per edge is reserved first.
  void CreatePoly(const MbSurface& surface, bool faceSense, double sag, int mode, SArray<MbCartPoint>& uv,
                  SArray<MbFloatPoint3D>* points) const;
  // A new closed contour (the caller's) of the edges' images on the surface's support, in loop
  // order: an intersection curve's polyline image of build type 1 as a cubic spline through its
  // points, another image as a copy, an edge without an image as the projection of its curve
  // (a surface curve on the support itself as a copy of its 2D curve); each turned along its use
  // and, on a closed support, moved by whole periods to start where the one before ends; the
  // whole inverted for faceSense false. Edges that give nothing are missing from it.
  MbContour* MakeContour(const MbSurface& surface, bool faceSense) const;
  // MakeContour placed on the surface: an MbContourOnPlane on a plane, else an MbContourOnSurface;
  // new, the caller's.
  MbCurve3D* MakeContourOnSurface(const MbSurface& surface, bool faceSense) const;
  // A new 3D contour (the caller's) of copies of the edge curves (the space forms of intersection
  // curves), each turned along its use.
  MbContour3D* MakeContour3D() const;
  // Scales every intersection curve's image on the surface by (sx, sy) (ScalePlus), once per use;
  // other edges stay.
  void Scale(double sx, double sy, MbSurface& surface, bool faceSense);
  // Moves every edge's image on the surface (GetFin) by v in its plane.
  void Move(MbVector& v, const MbSurface& surface, bool faceSense);

  static void Read(reader& in, MbLoop* obj);
  static void Write(writer& out, const MbLoop* obj);

private:
  // The face step from position s to position d.
  void FaceStep(unsigned s, unsigned d);

  PArray<MbOrientedEdge> edges; // owning
  mutable signed char label;
};
