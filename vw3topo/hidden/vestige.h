#pragma once
// The flat view of lumps for hosts: DetachVisialLines in its three forms (four curve lists, one
// vestige per edge and silhouette, or vertex, edge and face vestiges) and the vestige records.
//
// Every curve and record appended is new and the caller's; the lists given are appended to, never
// emptied. The owner tag is the lump's component and the topological item the vertex, curve edge or
// face described; neither is held, so a vestige must not outlive the solids of its lumps.
// Single-threaded and not reentrant (the hidden-line engine's shared scratch data).

#include <cstdint>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/placement3d.h"
#include "vw3topo/hidden/lump.h"

class MbVertex;
class TopologicalItem;

// A vertex at an end of an edge vestige: its projection and whether a piece meeting it is seen.
class MbVestigeVertex {
public:
  MbVertex* vertex; // not held
  MbCartPoint point;
  bool visible;
  MbVestigeVertex() : vertex(nullptr), point(), visible(false) {}
};

// One edge or silhouette in the view.
class MbVestige {
public:
  void* tag;                       // the lump's owner tag
  TopologicalItem* item;           // the MbCurveEdge, or the MbFace of a silhouette
  MbVestigeVertex* begin;          // owned; null for a silhouette
  MbVestigeVertex* end;            // owned; null for a silhouette
  MbCurve2D* fullProjection;       // owned, may be null: all pieces merged into one curve
  PArray<MbCurve2D> allPieces;     // not owning, delta 5: every piece along the edge
  PArray<MbCurve2D> visiblePieces; // owning, delta 5
  PArray<MbCurve2D> hiddenPieces;  // owning, delta 5
  int32_t kind;                    // 1 a smooth edge, 2 otherwise

  MbVestige();
  MbVestige(const MbVestige&) = delete;
  MbVestige& operator=(const MbVestige&) = delete;
  // Deletes the full projection and the vertex records, then the pieces of the owning lists.
  ~MbVestige();

  // The full projection; otherwise the only visible piece, otherwise the only hidden piece;
  // otherwise null.
  MbCurve2D* GetFullProjection() const;
  // Takes the curve GetFullProjection gives out of the vestige without deleting it (the caller
  // then owns it); nothing when it gives none.
  void ClearFullProjection();
};

// The common fields of the vertex, edge and face vestiges (no virtual operations).
class MbVestigeBase {
public:
  void* tag;             // the lump's owner tag
  TopologicalItem* item; // not held
  MbVestigeBase(void* t, TopologicalItem* i) : tag(t), item(i) {}
};

// A vertex where at least three piece ends meet.
class MbVestigeVertex1 : public MbVestigeBase {
public:
  MbCartPoint point;
  bool visible;
  MbVestigeVertex1(void* t, TopologicalItem* v, const MbCartPoint& p, bool vis)
      : MbVestigeBase(t, v), point(p), visible(vis) {}
};

// The pieces of one edge or silhouette.
class MbVestigeCurve {
public:
  MbCurve2D* fullProjection;        // owned, may be null
  PArray<MbCurve2D> allPieces;      // not owning unless set so
  PArray<MbCurve2D>* visiblePieces; // owned list object, made on demand
  PArray<MbCurve2D>* hiddenPieces;  // owned list object, made on demand

  // Empty, the all-pieces list of the delta and owning flag given.
  explicit MbVestigeCurve(uint16_t delta = 5, bool owns = false);
  MbVestigeCurve(const MbVestigeCurve&) = delete;
  MbVestigeCurve& operator=(const MbVestigeCurve&) = delete;
  // Deletes the full projection and both list objects (their curves when they own them).
  ~MbVestigeCurve();

  // Appends piece to all pieces and to the visible (true) or hidden list. A missing list is made
  // not owning, with growth delta max(4, count of all pieces) capped at 65520; an existing list of a
  // smaller delta gets that delta.
  void AddSegment(MbCurve2D& piece, bool visible);
  // As MbVestige's, the visible list tried before the hidden one; a missing list holds no curve.
  MbCurve2D* GetFullProjection() const;
  void ClearFullProjection();
  // Only when this vestige curve holds nothing (no piece, no list object, no full projection):
  // takes over other's full projection, pieces and list objects, leaving other without them, and
  // returns true. Otherwise false, nothing changed.
  bool EatupOtherStructure(MbVestigeCurve& other);
  // Every list trimmed to its count.
  void Adjust();
};

class MbVestigeEdge : public MbVestigeBase {
public:
  MbVestigeCurve curve; // all pieces not owning, delta 5
  uint8_t kind;         // 1 a smooth edge, 2 otherwise
  MbVestigeEdge(void* t, TopologicalItem* edge, uint8_t k)
      : MbVestigeBase(t, edge), curve(5, false), kind(k) {}
};

class MbVestigeFace : public MbVestigeBase {
public:
  PArray<MbVestigeCurve> silhouettes; // owning, delta 1: one per silhouette of the face
  uint8_t kind;                       // always 2
  MbVestigeFace(void* t, TopologicalItem* face) : MbVestigeBase(t, face), silhouettes(0, 1, true), kind(2) {}
};

// The vertex, edge and face vestiges of a view; constructed by the caller, appended to by
// DetachVisialLines.
class MbVEFVestiges {
public:
  PArray<MbVestigeVertex1> vertices;
  PArray<MbVestigeEdge> edges;
  PArray<MbVestigeFace> faces;
  MbVEFVestiges() : vertices(0, 1, true), edges(0, 1, true), faces(0, 1, true) {}
};

// Appends new 2D curves of every visible and hidden piece of the lumps' edges and silhouettes to
// the list of its kind; a null list receives nothing, and with both smooth lists null smooth edges
// give nothing. Without occlusion every piece is visible.
void DetachVisialLines(const MbPlacement3D& place, double distance, const SArray<MbLump>& lumps,
                       PArray<MbCurve2D>* visible, PArray<MbCurve2D>* hidden,
                       PArray<MbCurve2D>* visibleSmooth, PArray<MbCurve2D>* hiddenSmooth, bool occlusion);
// Appends one new vestige per edge and per silhouette that has a space curve.
void DetachVisialLines(const MbPlacement3D& place, double distance, const SArray<MbLump>& lumps,
                       PArray<MbVestige>& vestiges);
// Appends vertex, edge and face vestiges; the face list is set to own its items and every list is
// trimmed to its count.
void DetachVisialLines(const MbPlacement3D& place, double distance, const SArray<MbLump>& lumps,
                       MbVEFVestiges& vef);
