#pragma once
// MbDetachBody: the hidden-line model of one calculation: a detach surface per face, a detach edge
// and piece per visible edge, the vertices at the piece ends and the outlines of curved faces.
//
// Ownership: edges, vertices, edgeCurves and surfaces own their items; outlineCurves owns its
// pieces from the first outline taken in; outlineSideCurves, surfacesByFace and depthOrder only
// refer to items owned elsewhere. Every piece is owned by edgeCurves or by outlineCurves.

#include <cstdint>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/detach_curve.h"
#include "vw3topo/hidden/detach_edge.h"
#include "vw3topo/hidden/detach_matrix.h"
#include "vw3topo/hidden/detach_surface.h"
#include "vw3topo/hidden/detach_vertex.h"
#include "vw3topo/hidden/parray_sort.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/vertex.h"

class MbDetachBody {
public:
  PArraySort<MbDetachEdge> edges;              // owning
  PArraySort<MbDetachVertex> vertices;         // owning, sorted by CompareVertexKey
  PArraySort<MbDetachCurve> edgeCurves;        // owning: the pieces of ordinary edges
  PArraySort<MbDetachCurve> outlineCurves;     // owning from the first outline
  PArraySort<MbDetachCurve> outlineSideCurves; // not owning: edge pieces beside faces with outlines
  PArraySort<MbDetachSurface> surfaces;        // owning, in intake order
  PArraySort<MbDetachSurface> surfacesByFace;  // not owning, by CompareSurfaceKey; built on lookup
  PArraySort<MbDetachSurface> depthOrder;      // not owning: surfaces with hot places, nearest first

  // Eight empty arrays, growth delta 10.
  MbDetachBody();
  MbDetachBody(const MbDetachBody&) = delete;
  MbDetachBody& operator=(const MbDetachBody&) = delete;
  // The arrays in reverse order, each deleting its items when it owns them then.
  ~MbDetachBody();

  // Appends a new detach surface per face, in order, and drops the face lookup so that the next
  // FindSurface sees these faces too.
  void AddFaces(MbDetachMatrix* matrix, const RPArray<MbFace>& faces);
  // The detach surface of (matrix's solid, face), or null.
  MbDetachSurface* FindSurface(const MbFace* face, MbDetachMatrix* matrix);
  // AddEdge for every edge with the detach surfaces of its plus and minus faces.
  void AddEdges(MbDetachMatrix* matrix, const RPArray<MbCurveEdge>& edges);
  // Takes in one edge: nothing when a side has no detach surface, when both sides are edge-on, or
  // for an inner loop edge of an edge-on face while neither side has outlines, or when the edge
  // gives no space curve. A smooth seam becomes a seam detach edge without a piece; any other edge
  // an ordinary detach edge with one piece between its vertices.
  void AddEdge(MbDetachMatrix* matrix, MbCurveEdge* edge, MbDetachSurface* plus, MbDetachSurface* minus);
  // The one detach vertex of (matrix's solid, vertex): found, or made and inserted.
  MbDetachVertex* FindOrAddVertex(MbDetachMatrix* matrix, MbVertex* vertex);
  // A new crossing vertex (kind 1, key one above the last vertex's, 2^31 - 1 in an empty body),
  // appended.
  MbDetachVertex* AddCrossingVertex(MbVertex* vertex);
  // One outline per chain of parameter points on the surface: confluent chains skipped, collinear
  // ones as a segment, others as a cubic spline with square-root chord parameters.
  void AddOutlineCurves(MbDetachMatrix* matrix, MbDetachSurface* surface,
                        const RPArray<SArray<MbCartPoint>>& chains);
  // One outline edge and piece on the surface; nothing when the curve gives no space curve.
  void AddOutlineCurve(MbDetachMatrix* matrix, const MbSurfaceCurve& curve, MbDetachSurface* surface);

  // MakeHotCurves for every piece of edgeCurves, in order (piece_boxes.h).
  void MakeAllHotCurves();
  // MakeBox for every piece of outlineCurves (outlineSideCurves), then the list sorted by the lowest
  // x of the boxes (CompareBoxLow).
  void SortOutlineCurvesByBox();
  void SortOutlineSideCurvesByBox();

  // Splitting and joining of pieces (piece_split.h).
  // A cusp break point (both flags set, a new crossing vertex of kind 4) at t, unless t lies within
  // Math3D::constParamRegion of the piece's ends or of the next break point above it.
  void AddCuspBreak(MbDetachCurve& piece, double t);
  // Cuts the piece at its break points: a break point at an end gives the end its vertex when it
  // has none; the piece keeps the first part and the others are appended to target. A part keeps
  // the piece's state when its left break point allows after and its right one before, else it is
  // hidden (1); the break point at the finish is not consulted for the part that ends there unless
  // it is the only break point. The piece loses its box, hot boxes and break points; new parts have
  // none. False, nothing changed, without break points or when target does not own its items.
  bool SplitAtBreaks(MbDetachCurve& piece, PArraySort<MbDetachCurve>& target);
  // SplitAtBreaks of every piece of outlineCurves (outlineSideCurves) present at the start into
  // edgeCurves; with empty set the list is emptied afterwards (deleting only when it owns).
  void SplitOutlineCurves(bool empty);
  void SplitOutlineSideCurves(bool empty);
  // SplitAtBreaks of every piece of outlineCurves present at the start into outlineCurves itself;
  // then, from the last piece to the first, ClassifyOutlinePiece, and a piece left hidden (1) is
  // removed (deleted when the list owns it).
  void SplitOutlines();
  // Every piece of outlineCurves without a start (finish) gets a new crossing vertex of kind 5 on a
  // new topological vertex at its space curve's point at tmin (tmax); pieces without a space curve
  // are left alone.
  void MakeOutlineEnds();
  // The crossings of two outlines of one face in its parameter plane (MbDetachCurve2D::IntersectWith
  // of their plus curves): a crossing whose point the face's surface classifies outside is skipped;
  // otherwise each outline that has no break point there and is near neither of its ends gets a
  // break point (both flags set) on one new crossing vertex of kind 5; nothing when neither may.
  // The crossing's sweep draws from the budget given (crossing_budget.h).
  void CrossOutlinePair(MbDetachCurve& a, MbDetachCurve& b, MbCrossingBudget* budget = nullptr);

  // Outline crossings (outline_crossings.h).
  // The crossings of the edge piece's curve on its plus (plusSide) or minus face with the outline's
  // curve in that face's parameter plane. A crossing where the outline runs along the edge (within
  // Math3D::angleEpsilon of the face's inward direction's normal) or that both already carry is
  // skipped. Near an end of the edge piece the outline is broken on the edge's own end vertex and
  // the edge is left whole; otherwise both are broken on one vertex (the one either already has
  // there, else a new crossing vertex). The vertex becomes of kind 5; the outline's break point
  // lets the part inside the face keep its state. Nothing without the two curves. The crossing's
  // sweep draws from the budget given (crossing_budget.h).
  void CrossOutlineEdge(MbDetachCurve& e, MbDetachCurve& o, bool plusSide,
                        MbCrossingBudget* budget = nullptr);
  // Only while outlineCurves owns its pieces: cusp break points (FindOutlineCusps, AddCuspBreak) on
  // every outline piece, which is then split; the new parts are appended to outlineCurves. The cusps
  // of one call are at most MbCrossingBudget::kCusps; beyond them the outlines are not cut.
  // outlineSideCurves serves as the owning work list and ends empty and not owning.
  void SplitOutlinesAtCusps();
  // Sorts edgeCurves by CompareCurveKey and joins each piece to the one before it when they share
  // their detach edge and hiddenness and the first ends at a vertex of kind 2, 3 or 5 (kind 5 also
  // needs a view derivative not along the view and parameters meeting within
  // Math3D::constParamEpsilon). An end without a vertex is never joined.
  void MergePieces();

  // The engine's steps (outline_crossings.cpp, piece_classification.cpp, piece_crossings.cpp).
  // Outlines crossed with the edges of their faces and with one another in the faces' parameter
  // planes, the edges beside them and the outlines split at the crossings, outline parts outside
  // their face dropped, outline ends given vertices, outlines split at their cusps, and the pieces
  // in state 7 deleted. Afterwards every piece is in edgeCurves, each outline piece with a detach
  // edge of its own (a copy of its outline's, using the samples of that one: the parts of an
  // outline are sampled by one walk), and outlineCurves and outlineSideCurves are empty and own
  // nothing. Without outline pieces nothing changes (outlineSideCurves keeps its pieces, state 7
  // ones too) but the owning flag of outlineCurves, which ends clear.
  void CrossOutlines();
  // A state 1, 2 or 4 (or deletion) for every piece in state 0 or 4 and every piece of an edge
  // beside an edge-on face.
  void ClassifyPieces();
  // The pieces in state 4 crossed with one another and split at their crossings.
  void CrossFirstPassPieces();
  // The pieces in state 5 and in state 2 or 3 crossed with the visible ones and split.
  void CrossSecondPassPieces();
};

// Surface order: the solid index of the matrix, then the face's address (whole words); 0 for equal.
int CompareSurfaceKey(const void* a, const void* b);
// Vertex order: the key, then the vertex's address (whole words); 0 for equal.
int CompareVertexKey(const void* a, const void* b);

// Empties ends, then two ends per curve (begin, then finish); the new count.
unsigned MakeCurveEnds(const RPArray<MbDetachCurve>& curves, PArray<MbDtchBinary>& ends);

// True when the surface is edge-on, its face has at least two loops and the edge is not in the
// face's first loop.
bool IsInnerLoopEdge(const MbCurveEdge& edge, const MbDetachSurface& surface);
// The initial state of an ordinary edge from its surfaces' flags and hot places: 7 an inner loop
// edge of an edge-on face, 4 or 1 beside an edge-on face by whether the other side has hot places,
// left as it is beside outlines, else 2, 4 or 1 for hot places on both, one or neither side. Left
// alone without both surfaces.
void InitialEdgeState(MbDetachEdge& edge);

// PrepareSurface of every surface in intake order.
void PrepareAllSurfaces(MbDetachBody& body, bool withHotPlaces);
// depthOrder := the surfaces with hot places, nearest (largest box z maximum) first.
void OrderSurfacesByDepth(MbDetachBody& body);
