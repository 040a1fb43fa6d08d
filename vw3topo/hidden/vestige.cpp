// The vestige records and the three forms of DetachVisialLines.
#include "vw3topo/hidden/vestige.h"

#include <algorithm>

#include "vw3topo/hidden/detach_flat.h"
#include "vw3topo/hidden/detach_vis_lines.h"
#include "vw3topo/hidden/detail/address_order.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/vertex.h"

namespace {

// The one curve of a list that holds exactly one, else null.
MbCurve2D* Single(const PArray<MbCurve2D>* list) {
  return list != nullptr && list->Count() == 1 ? (*list)[0] : nullptr;
}

// Takes the single curve out of the list without deleting it; the all-pieces list loses it too.
void TakeSingle(PArray<MbCurve2D>& list, PArray<MbCurve2D>& all) {
  MbCurve2D* c = list.RemoveInd(0, noDelete);
  const int i = all.Find(c);
  if (i >= 0) all.RemoveInd(static_cast<unsigned>(i), noDelete);
}

// Null when the engine has no tags or the index lies beyond them.
void* TagOf(const MbDetachVisLines3D& engine, uint32_t index) {
  return engine.lumpTags != nullptr && index < engine.lumpTags->Count() ? (*engine.lumpTags)[index] : nullptr;
}

// An edge without a matrix counts as belonging to solid 0.
uint32_t SolidIndex(const MbDetachEdge& e) { return e.matrix != nullptr ? e.matrix->index : 0; }

// The detach vertex of a vertex of the solid, or null.
MbDetachVertex* FindDetachVertex(const MbDetachBody& body, uint32_t key, MbVertex* vertex) {
  if (vertex == nullptr) return nullptr;
  // A temporary vertex with the same solid index serves as the search key. FindIndex returns 0 on
  // a match, and the list has to be in the order of CompareVertexKey for the search to work.
  MbDetachVertex probe(vertex, key, 0);
  const MbDetachVertex* p = &probe;
  size_t index = 0;
  return body.vertices.FindIndex(p, CompareVertexKey, index) == 0 ? body.vertices[index] : nullptr;
}

// A vertex record at an end of the edge: the edge's begin vertex at the start of its curve when
// the edge runs along the curve, else at its end (the reverse for the end vertex).
MbVestigeVertex* MakeVertexRecord(const MbDetachVisLines3D& engine, const MbDetachCurve& piece, bool begin) {
  // The piece must have an edge with a space curve and a topological edge; the caller tests all of
  // these beforehand.
  const MbDetachEdge& e = *piece.edge;
  MbCurveEdge* edge = e.GetEdge();
  MbVestigeVertex* r = new MbVestigeVertex();
  r->vertex = begin ? edge->GetBegVertex() : edge->GetEndVertex();
  // With sense true the begin vertex takes tmin and the end vertex tmax. With sense false the
  // begin vertex compares unequal and takes tmax, while the end vertex takes tmin.
  const bool atMin = begin == edge->GetSense();
  double t = atMin ? e.curve->GetTMin() : e.curve->GetTMax();
  ProjectCurvePoint(piece, t, r->point);
  SetVertexVisibility(engine.ends, FindDetachVertex(engine.body, SolidIndex(e), r->vertex), *r);
  return r;
}

void Trim(PArray<MbCurve2D>* list) {
  if (list != nullptr) list->Adjust();
}

// Both vestige forms ask for occlusion and for smooth edges, the two final arguments, since a
// vestige records hidden pieces and marks smooth edges by its kind.
void RunEngine(MbDetachVisLines3D& engine, const MbPlacement3D& place, double distance,
               const SArray<MbLump>& lumps, PArraySort<MbDetachFlat>& groups) {
  CalculateLumps(engine, place, distance, lumps, true, true);
  MakeFlatGroups(engine, groups);
}

// The groups [from, to) of one edge.
unsigned EdgeRunEnd(const PArraySort<MbDetachFlat>& groups, unsigned from) {
  // Needs from below the count and the groups of one edge side by side. The result is at least
  // from + 1, so the callers' loops always move on.
  unsigned to = from + 1;
  while (to < groups.Count() && groups[to]->piece->edge == groups[from]->piece->edge) ++to;
  return to;
}

// Face vestiges by solid index (kept in the tag field while they are collected), then face address.
int CompareFaceVestige(const void* a, const void* b) {
  // The solid index comes first, so the same face met in two lumps gives two vestiges.
  const MbVestigeFace* x = *static_cast<MbVestigeFace* const*>(a);
  const MbVestigeFace* y = *static_cast<MbVestigeFace* const*>(b);
  const int c = detail::CompareAddress(x->tag, y->tag);
  return c != 0 ? c : detail::CompareAddress(x->item, y->item);
}

// The number only travels in the pointer field and is turned back into an index before the real
// tag is looked up; it is never dereferenced.
void* IndexAsTag(uint32_t index) { return reinterpret_cast<void*>(static_cast<uintptr_t>(index)); }

} // namespace

// allPieces does not own its curves while the visible and hidden lists do. A piece stands in
// allPieces and in one of those two, so it is deleted once.
MbVestige::MbVestige()
    : tag(nullptr), item(nullptr), begin(nullptr), end(nullptr), fullProjection(nullptr),
      allPieces(0, 5, false), visiblePieces(0, 5, true), hiddenPieces(0, 5, true), kind(2) {}

MbVestige::~MbVestige() {
  delete fullProjection;
  delete begin;
  delete end;
}

// The curve returned still belongs to the vestige; ClearFullProjection lets go of it.
MbCurve2D* MbVestige::GetFullProjection() const {
  if (fullProjection != nullptr) return fullProjection;
  if (MbCurve2D* c = Single(&visiblePieces)) return c;
  return Single(&hiddenPieces);
}

// Makes the same choice as GetFullProjection and gives up that curve without deleting it. A caller
// that wants the curve must fetch it first, since afterwards the vestige no longer knows it and
// the caller has to delete it.
void MbVestige::ClearFullProjection() {
  if (fullProjection != nullptr) {
    fullProjection = nullptr;
  } else if (Single(&visiblePieces) != nullptr) {
    TakeSingle(visiblePieces, allPieces);
  } else if (Single(&hiddenPieces) != nullptr) {
    TakeSingle(hiddenPieces, allPieces);
  }
}

// The owns argument concerns allPieces alone; the visible and hidden lists are made when the first
// piece of their kind arrives.
MbVestigeCurve::MbVestigeCurve(uint16_t delta, bool owns)
    : fullProjection(nullptr), allPieces(0, delta, owns), visiblePieces(nullptr), hiddenPieces(nullptr) {}

// Whether the curves go with these two lists depends on how the lists were made: AddSegment makes
// them not owning, so pieces added that way are deleted only through an owning allPieces.
MbVestigeCurve::~MbVestigeCurve() {
  delete fullProjection;
  delete visiblePieces;
  delete hiddenPieces;
}

void MbVestigeCurve::AddSegment(MbCurve2D& piece, bool visible) {
  allPieces.Add(&piece);
  // The growth step follows the number of pieces, between 4 and 65520, so that it fits uint16_t: 3
  // pieces give 4, 100 give 100 and 70000 give 65520.
  const unsigned want = std::min(std::max(4u, allPieces.Count()), 65520u);
  PArray<MbCurve2D>*& list = visible ? visiblePieces : hiddenPieces;
  if (list == nullptr)
    list = new PArray<MbCurve2D>(0, static_cast<uint16_t>(want), false);
  else if (list->Delta() < want)
    list->SetDelta(static_cast<uint16_t>(want));
  list->Add(&piece);
}

MbCurve2D* MbVestigeCurve::GetFullProjection() const {
  if (fullProjection != nullptr) return fullProjection;
  if (MbCurve2D* c = Single(visiblePieces)) return c;
  return Single(hiddenPieces);
}

void MbVestigeCurve::ClearFullProjection() {
  if (fullProjection != nullptr) {
    fullProjection = nullptr;
  } else if (Single(visiblePieces) != nullptr) {
    TakeSingle(*visiblePieces, allPieces);
  } else if (Single(hiddenPieces) != nullptr) {
    TakeSingle(*hiddenPieces, allPieces);
  }
}

// Moves everything from the other structure into this one, but only when this one is still empty;
// otherwise it returns false and changes neither.
bool MbVestigeCurve::EatupOtherStructure(MbVestigeCurve& other) {
  if (&other == this) return false;
  if (allPieces.Count() != 0 || visiblePieces != nullptr || hiddenPieces != nullptr ||
      fullProjection != nullptr)
    return false;
  fullProjection = other.fullProjection;
  other.fullProjection = nullptr;
  // The pointers are copied and the source is then emptied without deleting, so no curve has two
  // owners. The owning flag of allPieces is not carried over, so both sides need the same one.
  for (MbCurve2D* c : other.allPieces) allPieces.Add(c);
  other.allPieces.Flush(noDelete);
  visiblePieces = other.visiblePieces;
  hiddenPieces = other.hiddenPieces;
  other.visiblePieces = nullptr;
  other.hiddenPieces = nullptr;
  return true;
}

void MbVestigeCurve::Adjust() {
  allPieces.Adjust();
  Trim(visiblePieces);
  Trim(hiddenPieces);
}

void DetachVisialLines(const MbPlacement3D& place, double distance, const SArray<MbLump>& lumps,
                       PArray<MbCurve2D>* visible, PArray<MbCurve2D>* hidden,
                       PArray<MbCurve2D>* visibleSmooth, PArray<MbCurve2D>* hiddenSmooth, bool occlusion) {
  MbDetachVisLines3D engine;
  // Smooth edges are calculated only when the caller passes at least one list for them.
  CalculateLumps(engine, place, distance, lumps, occlusion,
                 visibleSmooth != nullptr || hiddenSmooth != nullptr);
  engine.body.MergePieces();
  for (MbDetachCurve* c : engine.body.edgeCurves) {
    const MbDetachEdge* e = c->edge;
    if (e == nullptr || e->curve == nullptr) continue;
    // State 1 is hidden, 3 and 5 are visible, and a piece in another state gives no curve. The
    // list chosen below is null when the caller did not ask for that kind.
    const bool isHidden = c->state == 1;
    if (!isHidden && c->state != 3 && c->state != 5) continue;
    PArray<MbCurve2D>* list =
        isHidden ? (e->smooth ? hiddenSmooth : hidden) : (e->smooth ? visibleSmooth : visible);
    PieceToFlat(engine, *c, c->tmin, c->tmax, list);
  }
}

void DetachVisialLines(const MbPlacement3D& place, double distance, const SArray<MbLump>& lumps,
                       PArray<MbVestige>& vestiges) {
  // The groups point to pieces held by the engine. Declared after it, they are destroyed before
  // it.
  MbDetachVisLines3D engine;
  PArraySort<MbDetachFlat> groups(1, true);
  RunEngine(engine, place, distance, lumps, groups);
  for (unsigned from = 0; from < groups.Count();) {
    const unsigned to = EdgeRunEnd(groups, from);
    const MbDetachCurve& lead = *groups[from]->piece;
    const MbDetachEdge* e = lead.edge;
    if (e == nullptr || e->curve == nullptr) {
      from = to;
      continue;
    }
    MbVestige* v = new MbVestige();
    v->tag = TagOf(engine, SolidIndex(*e));
    // An outline belongs to a face, any other piece to an edge, so the item's type depends on this
    // flag.
    v->item = static_cast<TopologicalItem*>(e->outline ? static_cast<TopologicalItem*>(e->GetFace())
                                                       : static_cast<TopologicalItem*>(e->GetEdge()));
    v->kind = e->smooth ? 1 : 2;
    vestiges.Add(v);
    // An outline gets no vertex records, and MakeVertexRecord dereferences the topological edge,
    // hence both tests.
    if (!e->outline && e->GetEdge() != nullptr) {
      v->begin = MakeVertexRecord(engine, lead, true);
      v->end = MakeVertexRecord(engine, lead, false);
    }
    for (unsigned k = from; k < to; ++k) {
      MbDetachFlat& g = *groups[k];
      PArray<MbCurve2D>& list = g.IsHidden() ? v->hiddenPieces : v->visiblePieces;
      // A group that joins into one curve enters both lists as that single curve; otherwise its
      // curves go in one by one.
      if (MbCurve2D* merged = MergeCurves(g.curves)) {
        v->allPieces.Add(merged);
        list.Add(merged);
      } else {
        // The pointers are noted in allPieces first, because the next call takes the curves out of
        // the group and into the owning list.
        for (MbCurve2D* c : g.curves) v->allPieces.Add(c);
        g.MoveCurvesTo(list);
      }
    }
    // Joins visible and hidden pieces into the whole projection. If that gives null,
    // GetFullProjection falls back on a lone visible or hidden piece.
    v->fullProjection = MergeCurves(v->allPieces);
    from = to;
  }
}

void DetachVisialLines(const MbPlacement3D& place, double distance, const SArray<MbLump>& lumps,
                       MbVEFVestiges& vef) {
  MbDetachVisLines3D engine;
  PArraySort<MbDetachFlat> groups(1, true);
  RunEngine(engine, place, distance, lumps, groups);
  // This list does not own its vestiges; they pass to vef.faces at the end.
  PArraySort<MbVestigeFace> faces(100, false);
  for (unsigned from = 0; from < groups.Count();) {
    const unsigned to = EdgeRunEnd(groups, from);
    const MbDetachEdge* e = groups[from]->piece->edge;
    MbVestigeCurve* current = nullptr;
    if (e != nullptr && e->curve != nullptr && !e->outline && e->GetEdge() != nullptr) {
      MbVestigeEdge* ve = new MbVestigeEdge(TagOf(engine, SolidIndex(*e)), e->GetEdge(), e->smooth ? 1 : 2);
      vef.edges.Add(ve);
      current = &ve->curve;
    } else if (e != nullptr && e->curve != nullptr && e->outline && e->GetFace() != nullptr) {
      // AddSorted returns null when the face already has a vestige in the list and sets index to
      // it. The probe is then dropped, so all outlines of a face gather in one vestige, one
      // silhouette per edge run.
      MbVestigeFace* probe = new MbVestigeFace(IndexAsTag(SolidIndex(*e)), e->GetFace());
      size_t index = 0;
      MbVestigeFace* face = faces.AddSorted(probe, CompareFaceVestige, index);
      if (face == nullptr) {
        delete probe;
        face = faces[index];
      }
      current = new MbVestigeCurve(5, false);
      face->silhouettes.Add(current);
    }
    if (current == nullptr) {
      from = to;
      continue;
    }
    for (unsigned k = from; k < to; ++k) {
      MbDetachFlat& g = *groups[k];
      MbCurve2D* merged = MergeCurves(g.curves);
      if (merged == nullptr)
        for (MbCurve2D* c : g.curves) current->allPieces.Add(c);
      PArray<MbCurve2D>*& list = g.IsHidden() ? current->hiddenPieces : current->visiblePieces;
      // These lists own their curves, which is why a silhouette's allPieces was made not owning
      // above.
      if (list == nullptr) list = new PArray<MbCurve2D>(0, 10, true);
      if (merged != nullptr) {
        current->allPieces.Add(merged);
        list->Add(merged);
      } else {
        g.MoveCurvesTo(*list);
      }
    }
    current->fullProjection = MergeCurves(current->allPieces);
    current->Adjust();
    from = to;
  }
  // The solid index in the tag field gives way to the lump's real tag only now, since the sorted
  // insertion above compares by that index.
  for (MbVestigeFace* f : faces) {
    f->tag = TagOf(engine, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f->tag)));
    vef.faces.Add(f);
  }
  vef.faces.SetOwns(true);

  // Vertex vestiges: runs of ends at one detach vertex of the solids, three ends or more.
  const unsigned solids = engine.solids != nullptr ? engine.solids->Count() : 0;
  const PArraySort<MbDtchBinary>& ends = engine.ends;
  for (unsigned from = 0; from < ends.Count();) {
    const MbDetachVertex* dv = ends[from]->GetVertex();
    unsigned to = from + 1;
    while (to < ends.Count() && ends[to]->GetVertex() == dv) ++to;
    // The vertex's key serves as solid index, so it is checked against the solids and the matrices
    // before it picks a matrix.
    if (dv != nullptr && dv->vertex != nullptr && dv->key < solids && to - from >= 3 &&
        engine.matrices != nullptr && dv->key < engine.matrices->Count()) {
      bool visible = false;
      // One end whose curve is not hidden is enough to make the vertex visible.
      for (unsigned k = from; k < to; ++k) visible = visible || ends[k]->curve->state != 1;
      const MbDetachMatrix& m = *(*engine.matrices)[dv->key];
      MbCartPoint3D p = dv->vertex->GetCartPoint();
      // The model point goes through the solid's view matrix first and through perspective second,
      // and only then are x and y taken as the flat point.
      p.Transform(m.matrix);
      if (m.central) p.Perspective(m.distance);
      vef.vertices.Add(
          new MbVestigeVertex1(TagOf(engine, dv->key), dv->vertex, MbCartPoint(p.x, p.y), visible));
    }
    from = to;
  }
  engine.ends.Flush(defDelete);
  engine.ends.SetMaxCount(0);
  vef.vertices.Adjust();
  vef.edges.Adjust();
  vef.faces.Adjust();
}
