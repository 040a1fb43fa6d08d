#pragma once
// MbFace: a face of the boundary representation, a piece of a carrier surface bounded by loops.
// Type code 4.
//
// Ownership: the face holds one use of its surface and owns its loops (deleted by the destructor,
// DeleteLoop, DeleteLoops and ChangeLoop; DetachLoop hands one back), and its net cache. It is
// counted by the shells that hold it. It keeps the back pointers of its edges: while a loop is in
// the face, every curve edge used with orientation true has this face as its plus face and every
// one used with orientation false as its minus face; the face sets them when a loop enters and
// clears those that still point to it when a loop leaves. The edges never count the face.
//
// A face read from a damaged record may have no surface: every operation answers through the null
// (false, nothing, the output untouched), so that the face keeps its place in the shell.
//
// The loop array holds no null entries, except between SetNullLoop(i) and the caller's refilling
// or removal of that slot. A loop stands at most once in a face: AddLoop, InsertLoop and ChangeLoop
// refuse a loop that the face already holds elsewhere, which it would otherwise delete twice.
//
// Labels are scratch space of the shell's walks (see face_shell.h): SetLabelTrough and
// SetOrientedLabel must not run while such a walk is under way over the same topology.
//
// Stream record, after the TopologicItem part (which holds the name from document version
// 0x0580000C on):
//   bounded flag (uint8, from 0x0580000C on): 1 when the surface below is the basis of a
//                curve-bounded surface the face alone holds, whose contours the loops carry;
//   surface      (object pointer): the face's surface, or that basis;
//   sense (bool), count (uint32), then count loops (object pointers);
//   name         (below 0x0580000C only).
// The reader bounds the count by the bytes left and stops at the first failure; a missing or
// wrongly typed surface or loop is dropped without a report, and a loop that another face of the
// stream already owns is refused (tapeBadObject), so that no loop has two owners. After a failure
// the rest of the record (the name of the old layout) is not read. A face read with the bounded
// flag, when nothing failed, gets its curve-bounded surface again over the basis, with one contour
// per loop (MbLoop::MakeContour); a loop that gives no contour is left out, and when the outer
// loop gives none the face keeps the basis untrimmed. Contours reaching beyond the magnitude a
// stored surface may have (detail::kMaxStoredMagnitude) are damage: the face keeps the basis
// untrimmed and the reader sets tapeBadObject, so that the basis, which other faces may share,
// is not widened to limits its own reader refuses.

#include "core/containers/parray.h"
#include "vw3surf/surface/grid_type.h"
#include "vw3topo/topology/loop.h"
#include "vw3topo/topology/net_data.h"

class MbSurface;
class MbGrid;
class MbMesh;
class MbAxis3D;
class MbPlacement3D;
class MbVector3D;
class MbMatrix;
class MbCurveEdge;
class MbVector;

class MbFace : public TopologicItem {
public:
  // Each constructor counts the surface once, leaves the net cache null and the loop array owning
  // with growth delta 2. No loops.
  MbFace(MbSurface& surface, bool sense);
  // AddLoop(loop).
  MbFace(MbLoop& loop, MbSurface& surface, bool sense);
  // AddLoop(first), then AddLoop(second).
  MbFace(MbLoop& first, MbLoop& second, MbSurface& surface, bool sense);
  // AddLoop of every entry in order (none null): the face owns them from then on, so the given
  // array must not delete them too.
  MbFace(const RPArray<MbLoop>& loops, MbSurface& surface, bool sense);
  // For reading: no surface, no loops, sense true.
  explicit MbFace(TapeInit init);
  // Clears the back pointers that still point to this face, deletes the loops, releases the
  // surface and deletes the net cache.
  ~MbFace() override;

  int IsA() const override { return 4; }

  // The surface; null only for a face read without one.
  MbSurface* GetSurface() const { return surface; }
  // True: the face's outward normal is the surface normal.
  bool IsSameSense() const { return sense; }
  unsigned GetLoopsCount() const { return loops.Count(); }
  // Null for i < 0 or a face without loops; else the loop at i modulo the count (so the count gives
  // loop 0).
  MbLoop* GetLoop(int i) const;

  // The net cache: null until the hidden-line calculation stores one; dropped by SetChanged, Scale
  // and the destructor. SetNetCache takes the net over, deleting the one held (unless it is the same).
  PArray<MbNetData>* GetNetCache() const { return netCache; }
  void SetNetCache(PArray<MbNetData>* net);

  // ---- loop editing: an index is in range when 0 <= index < GetLoopsCount() -------------------
  // SetFaceToLoopEdges(loop), then appends it. Neither the changed flag nor the net cache changes.
  // Nothing when the face holds the loop already.
  void AddLoop(MbLoop& loop);
  // SetFaceToLoopEdges(loop), then inserts it at index; an index above the count (a negative one
  // too: the comparison is unsigned) appends. Nothing when the face holds the loop already.
  void InsertLoop(int index, MbLoop& loop);
  // Not held: AddLoop(newLoop), oldLoop left alone. Held: newLoop takes its slot and its edges are
  // set, oldLoop is deleted (its edges not cleared); the same loop twice only sets its edges. Then
  // SetChanged. Nothing at all when newLoop is another loop the face already holds.
  void ChangeLoop(MbLoop& oldLoop, MbLoop& newLoop);
  // Both in range: the loops swap places (also for i == j) and SetChanged; else nothing.
  void ExchangeLoops(int i, int j);
  // In range: SetNullToLoopEdges of the loop, the slot set null (the loop is not deleted: the
  // caller refills or removes the slot), SetChanged; else nothing.
  void SetNullLoop(int index);
  // In range: SetChanged, SetNullToLoopEdges of the loop (when not null), the slot removed and the
  // loop deleted; else nothing.
  void DeleteLoop(int index);
  // In range: SetChanged, the slot removed and the loop returned; the caller owns it and its edges
  // still point to this face. Null otherwise.
  MbLoop* DetachLoop(int index);
  // SetNullToLoopEdges of every loop, all deleted, the array emptied, SetChanged.
  void DeleteLoops();

  // ---- back pointers ---------------------------------------------------------------------------
  // This face as the plus face of every curve edge used with orientation true, the minus face of
  // every one used with false.
  void SetFaceToLoopEdges(MbLoop& loop);
  // Clears those of the pointers that point to this face; pointers to other faces stay.
  void SetNullToLoopEdges(MbLoop& loop);
  // SetFaceToLoopEdges of every loop in order.
  void MakeRight();

  // ---- change, reversal, comparison, labels ------------------------------------------------------
  // The changed flag set, the net cache deleted.
  void SetChanged();
  // Nothing when it is the surface already; else the new one counted, the old one released,
  // SetChanged.
  void ChangeSurface(MbSurface& s);
  // Every loop reversed, the sense inverted, SetChanged; the surface and the edges' face pointers
  // stay.
  void Reverse();
  // The same object; or both surfaces set, the same (MbSurface::IsSame) and the senses equal. The
  // loops are not compared.
  bool IsSame(const MbFace& other) const;
  // The face's label, then every loop's SetLabelTrough.
  void SetLabelTrough(signed char label) const;
  // The label of the first oriented edge (loops in order, their edges in order) using edge,
  // whatever its orientation; nothing when none does.
  void SetOrientedLabel(const MbCurveEdge& edge, signed char label) const;

  // ---- traversal -----------------------------------------------------------------------------
  // Room for ten items per loop reserved in out (the product taken to 16 bits; grown only when an
  // ordinary growth step would not give it), then every loop's GetVerticesArray in order: the
  // oriented begin and end vertex of each oriented edge, those out holds already left out.
  void GetVerticesArray(RPArray<MbVertex>& out) const;
  // The same reservation, then every loop's GetEdgesArray: each curve edge not in out yet, loop by
  // loop in the order of the oriented edges.
  void GetEdgesArray(RPArray<MbCurveEdge>& out) const;
  // The first loop with an oriented edge ending at vertex: true, the loop's position through
  // loopIndex and the edge's through edgeIndex (each when not null); false otherwise.
  bool IsVertexOn(const MbVertex* vertex, int* loopIndex, int* edgeIndex) const;
  // Some curve edge of the loops has this face on one side and other on the other; false for a
  // null other and for this face.
  bool IsConnectedWith(const MbFace* other) const;
  // The first use of edge with the orientation (loops, then edges in order): its positions and
  // true; false with the outputs untouched.
  bool FindEdgeIndex(const MbCurveEdge& edge, bool orientation, int& loopIndex, int& edgeIndex) const;
  // The curve edge at the positions; null when either is out of range.
  MbCurveEdge* GetEdgeByIndex(int loopIndex, int edgeIndex) const;
  // The use of edge with the orientation in this face, then the next (or for next false the
  // previous) oriented edge of its loop, cyclically: its curve edge and orientation, and true; false
  // with the outputs untouched when there is no such use.
  bool FindNeighbourEdge(const MbCurveEdge& edge, bool orientation, bool next, MbCurveEdge*& neighbour,
                         bool& neighbourOrientation) const;
  // Some loop's IsBoundaryFace, loops tried in order; false without loops.
  bool IsBoundaryFace() const;

  // Brings the parameter-space data along when the surface's parameters were scaled by the
  // factors. Nothing when either is 0; otherwise the net cache deleted (the changed flag stays), a
  // curve-bounded surface's contours and limits scaled, every loop's images on the surface scaled
  // (MbLoop::Scale, each intersection-curve image of a use once), and the sense inverted when the
  // product is negative. The caller calls it once per face whose support it scaled.
  void Scale(double uFactor, double vFactor);

  // ---- display data ----------------------------------------------------------------------------
  // Appends the triangulation of the face to grid (which is not emptied). A sag that is not at
  // least Math3D::lengthEpsilon (NaN included) becomes 0.001 Math3D::deviateSag for type 1 and
  // 0.001 Math3D::visualSag otherwise. Type 1 of a curved face without space points on a surface
  // that is not curve-bounded: the surface's own grid of its whole rectangle (sag / 4, ±1 by the
  // sense). Otherwise the loops' polygons, cleaned (CheckPoly at a tolerance from the surface's
  // box and ranges), reversed on a curved face of sense false, go to the grid calculator; a
  // polygon of fewer than 3 points is left out, and nothing is added without loops. The loop
  // polygons of one face hold at most detail::kMaxWalkIntervals points: where a sag asks for more,
  // the polygons are made again at twice the sag until they fit; the lattice of a curved face is
  // likewise laid coarser where the sag would make it pass kMaxTesseralVertices. The surface's
  // cached box is filled when it was empty. One grid calculation runs at a time.
  void CalculateGrid(double sag, MbeGridType type, bool spacePoints, MbGrid& grid) const;
  // The surface's mesh, marked as this face's (owner kind 5); nothing without a surface.
  void CalculateMesh(double sag, MbMesh& mesh) const;
  // The surface's IsPlanar; false without a surface.
  bool IsPlanar() const;
  // The surface's GetCylinderAxis; false without a surface.
  bool GetCylinderAxis(MbAxis3D& axis) const;

  // ---- geometric queries (the face's surface corrected by the sense) ---------------------------
  // True for a planar face: with place given, the plane's placement (a plane's own origin and axes,
  // else the middle of the rectangle, X along DeriveU), z the outward normal, so that the y and z
  // axes are negated for sense false. False, place untouched, for a curved face or no surface.
  bool GetPlacement(MbPlacement3D* place) const;
  // The surface's GetPlanePlacement, the y and z axes negated for sense false; false, place
  // untouched, when the surface lies on no plane.
  bool GetPlanePlacement(MbPlacement3D& place) const;
  // The surface's GetPlanePlacement unchanged.
  bool GetSurfacePlacement(MbPlacement3D& place) const;
  // n := the surface's _Normal(u, v) (u, v not corrected), negated for sense false; zero without a
  // surface.
  void Normal(double& u, double& v, MbVector3D& n) const;
  // The surface's answers; false without a surface.
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& places);
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& places);
  // Planar face, straight e, e's middle derivative orthogonal to the outward normal.
  bool IsColinear(const MbCurveEdge& e) const;
  // Planar face and straight e: the angle between e's middle tangent and the outward normal;
  // false, angle untouched, otherwise.
  bool AngleWithEdge(const MbCurveEdge& e, double& angle) const;
  // Both planar: the signed dihedral angle, pi for faces meeting flat, in (0, pi) for a convex
  // meeting, negative for a concave one (the outward normals at the rectangles' middles). False,
  // angle untouched, otherwise.
  bool AngleWithFace(const MbFace& other, double& angle) const;
  // Planar face: q the foot on its plane, d the distance; false, q and d untouched, otherwise.
  bool PointProjection(const MbCartPoint3D& p, MbCartPoint3D& q, double& d) const;
  // The surfaces' DistanceToSurface with its two points (the trimming plays no part); -1 without
  // surfaces.
  double DistanceToFace(const MbFace& other, MbCartPoint3D& p, MbCartPoint3D& q) const;
  // e's DistanceToFace with this face: pFace on the surface, pEdge on the curve.
  double DistanceToEdge(const MbCurveEdge& e, MbCartPoint3D& pFace, MbCartPoint3D& pEdge) const;
  // Whether an offset by d keeps clear of the surface's rounding radius: always on surfaces
  // without one, for |d| below it, and otherwise only towards the salient side.
  bool IsPossibleCreateThin(double d) const;
  // False, flags untouched, when the surfaces are not similar; else sameSense (outward normals at
  // this rectangle's middle and its foot on the other agree) and bothPlanes.
  bool IsSimilarToFace(const MbFace& other, bool& sameSense, bool& bothPlanes) const;
  // Whether the regions of the two surfaces (curve-bounded surfaces' contours, else the parameter
  // rectangles; not the loops) overlap in the other surface's parameter plane, also one period
  // away on a closed surface. False when the surfaces do not map onto each other.
  bool IsCorrelate(const MbFace& other) const;
  // Moves the face and the edge curves on oldCarrier onto newCarrier: a one-face edge's curve
  // whole, a shared edge's surface curve on this face only. SetChanged. False only without a
  // surface.
  bool ChangeCarrier(MbSurface& oldCarrier, MbSurface& newCarrier);
  // The same with the parameter map m; the sense inverted when the face's own carrier moves and m
  // mirrors.
  bool ChangeCarrierBorne(MbSurface& oldCarrier, MbSurface& newCarrier, MbMatrix& m);

  // ---- the border in the parameter plane ------------------------------------------------------
  // The signed distance of uv to the border, positive inside, negative outside; tol the tolerance
  // to judge it by. A face with loops measures to its edges' images (the full form below) when its
  // surface is a curve-bounded one, or when every edge has an image on the face (a face on a bare
  // surface, whose rectangle knows nothing of the face's holes); any other face asks its surface
  // (the border of its rectangle). Without a surface -1e300, tol 0.
  double DistanceToBorder(const MbCartPoint& uv, double& tol) const;
  // The same over the edges' images on this face (an edge's intersection curve's 2D curve on it,
  // else the image of the edge's curve, detail::EdgeImage): dir the unit inward normal at the nearest point
  // (the bisector of the two edges' normals at a vertex), loopIndex and edgeIndex the nearest use
  // (-1 when none), vertexSide -1 at its begin vertex, +1 at its end, 0 inside it, t the parameter
  // on its image. 0 on the border; +1e300 inside, -1e300 outside the rectangle widened by 0.005
  // when every edge is skipped (no image, or one shorter than Math3D::paramRegion).
  double DistanceToBorder(const MbCartPoint& uv, MbVector& dir, int& loopIndex, int& edgeIndex,
                          int& vertexSide, double& t, double& tol) const;
  // The curve edge whose image on this face (or, without one, a neighbour face's image mapped
  // back) lies nearest to uv; null and dist 1e300 when there is none. t is the normalised edge
  // parameter of the nearest point (0 at the edge's begin vertex, 1 at its end), the one the edge's
  // Normal(w, ...) takes; dist the parameter-plane distance. Equally near images go to the one uv
  // faces more squarely.
  MbCurveEdge* GetNearestEdge(const MbCartPoint& uv, double& t, double& dist) const;
  // A surface point strictly inside the rectangle a short step across the middle of some edge; false,
  // p untouched, when none is found (no edge on an intersection curve, for one).
  bool GetAnyPointOn(MbCartPoint3D& p) const;

  static void Read(reader& in, MbFace* obj);
  static void Write(writer& out, const MbFace* obj);

private:
  // True when the face holds the loop.
  bool Holds(const MbLoop& loop) const { return loops.Find(&loop) >= 0; }
  bool InRange(int index) const { return index >= 0 && static_cast<unsigned>(index) < loops.Count(); }
  // Deletes the net cache.
  void DropNetCache();
  // The curve-bounded surface over the surface read, one contour per loop (see the stream record).
  // False, the face left on the surface read, when the contours reach beyond what a stored
  // surface may hold (damage).
  bool RebuildBounded();

  PArray<MbNetData>* netCache; // owned
  MbSurface* surface;          // counted
  bool sense;
  PArray<MbLoop> loops; // owned whatever the array's flag says
};
