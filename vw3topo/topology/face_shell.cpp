/*
 * Keeps a list of counted uses of faces and answers questions about the edges and vertices those
 * faces reach. Adding, replacing and removing entries keep each face's use count in step with the
 * list. Queries by position and collectors first set the labels of the edges or vertices to 1,
 * then run the shared walk, in which TakeFirst accepts an item once and clears its label; a walk
 * without that labelling step would miss items. The labels live in the shared topology itself, so
 * two such queries must not overlap. Reading rebuilds the list in two passes, entries first and
 * counts second.
 */
#include "vw3topo/topology/face_shell.h"

#include <algorithm>

#include "vw3curve/base/cube.h"
#include "vw3surf/surface/surface.h"

namespace {

// Growth delta of the face array.
constexpr uint16_t kFaceDelta = 10;
// Faces reserved before the first is read: a stored count may promise more than is there.
constexpr unsigned kReserveBound = 1024;
// The smallest stored face: a null pointer tag.
constexpr size_t kFaceBytes = 1;
// Up to this count the estimates are the count itself.
constexpr unsigned kExactEstimate = 20;

// A closed cube has 6 faces of 4 oriented edges, so n = 1 + 24 = 25, which gives 25 / 3 = 8
// vertices here and 25 / 2 = 12 edges below. The results only size reservations, so other shapes
// may differ.
unsigned VertexEstimate(unsigned n) { return n <= kExactEstimate ? n : n / 3; }
unsigned EdgeEstimate(unsigned n) { return n <= kExactEstimate ? n : n / 2; }

// Takes the item at its first visit: label 1 means not taken yet.
template <class T>
bool TakeFirst(T* item) {
  // A null item is refused too, so callers can pass an edge's vertices without testing them.
  if (item == nullptr || item->GetLabel() != 1) return false;
  item->SetLabel(0);
  return true;
}

// Raises the growth delta to twice the face count when it is smaller.
template <class T>
void RaiseDelta(RPArray<T>& out, unsigned faceCount) {
  // Capped because the delta is stored in 16 bits: 300 faces ask for 600, while 40000 would ask
  // for 80000 and get 65535.
  const unsigned twice = std::min(2u * faceCount, 0xFFFFu);
  if (out.Delta() < twice) out.SetDelta(static_cast<uint16_t>(twice));
}

} // namespace

reader& operator>>(reader& in, MbEdgeFacesIndexes& indexes) {
  in >> indexes.edgeIndex >> indexes.plusIndex >> indexes.minusIndex;
  return in;
}

writer& operator<<(writer& out, const MbEdgeFacesIndexes& indexes) {
  out << indexes.edgeIndex << indexes.plusIndex << indexes.minusIndex;
  return out;
}

MbFaceShell::MbFaceShell() : TopologicalItem(), faces(10, kFaceDelta, false), closed(true) {}

MbFaceShell::MbFaceShell(const RPArray<MbFace>& list)
    : TopologicalItem(), faces(list.Count(), kFaceDelta, false), closed(true) {
  for (MbFace* face : list)
    if (face != nullptr) AddFace(*face);
}

MbFaceShell::MbFaceShell(MbFace& face) : TopologicalItem(), faces(5, kFaceDelta, false), closed(true) {
  AddFace(face);
}

MbFaceShell::MbFaceShell(TapeInit init) : TopologicalItem(init), faces(0, kFaceDelta, false), closed(true) {}

MbFaceShell::~MbFaceShell() {
  // Each entry leaves the array before its face is released, and a face that stands twice gives
  // back both its uses.
  while (faces.Count() != 0) {
    MbFace* face = faces[faces.Count() - 1];
    faces.DetachInd(faces.Count() - 1);
    face->Release();
  }
}

void MbFaceShell::AddFace(MbFace& face) {
  ++face.useCount;
  faces.Add(&face);
}

void MbFaceShell::ChangeFace(int index, MbFace& face) {
  if (!InRange(index)) return;
  // Counted before the old face is released, so that putting a face in its own place cannot drop
  // its last use.
  ++face.useCount;
  MbFace* old = faces[static_cast<unsigned>(index)];
  faces[static_cast<unsigned>(index)] = &face;
  old->Release();
}

void MbFaceShell::DeleteFace(int index) {
  if (!InRange(index)) return;
  MbFace* face = faces[static_cast<unsigned>(index)];
  faces.DetachInd(static_cast<unsigned>(index));
  face->Release();
}

MbFace* MbFaceShell::DetachFace(int index) {
  if (!InRange(index)) return nullptr;
  MbFace* face = faces[static_cast<unsigned>(index)];
  faces.DetachInd(static_cast<unsigned>(index));
  // Lowered without a release, so the face survives even at 0 and the caller takes it over.
  --face->useCount;
  return face;
}

void MbFaceShell::DetachFace(MbFace* face) {
  if (face == nullptr || !faces.DetachObj(face)) return;
  --face->useCount;
}

void MbFaceShell::DetachFaces() {
  for (MbFace* face : faces) --face->useCount;
  faces.Flush(noDelete);
}

void MbFaceShell::DeleteFaces() {
  // Taken out before they are released, so that no entry points to a deleted face.
  const unsigned n = faces.Count();
  // The address is taken before the flush and read after it, so the loop depends on
  // Flush(noDelete) leaving the buffer and its pointers in place.
  MbFace** items = faces.GetAddr();
  faces.Flush(noDelete);
  for (unsigned i = 0; i < n; ++i) items[i]->Release();
}

void MbFaceShell::MakeRight() {
  for (MbFace* face : faces) face->MakeRight();
}

MbFace* MbFaceShell::GetFace(int index) const {
  return InRange(index) ? faces[static_cast<unsigned>(index)] : nullptr;
}

MbSurface* MbFaceShell::GetSurface(int index) const {
  const MbFace* face = GetFace(index);
  return face != nullptr ? face->GetSurface() : nullptr;
}

void MbFaceShell::PointOn(int index, double& u, double& v, MbCartPoint3D& p) const {
  if (const MbSurface* s = GetSurface(index)) s->PointOn(u, v, p);
}

void MbFaceShell::DeriveU(int index, double& u, double& v, MbVector3D& d) const {
  if (const MbSurface* s = GetSurface(index)) s->DeriveU(u, v, d);
}

void MbFaceShell::DeriveV(int index, double& u, double& v, MbVector3D& d) const {
  if (const MbSurface* s = GetSurface(index)) s->DeriveV(u, v, d);
}

void MbFaceShell::Normal(int index, double& u, double& v, MbVector3D& n) const {
  const MbSurface* s = GetSurface(index);
  if (s == nullptr) return;
  s->Normal(u, v, n);
  // The index needs no second check: a surface was found, so the entry exists.
  if (!faces[static_cast<unsigned>(index)]->IsSameSense()) n = -n;
}

MbVertex* MbFaceShell::GetVertex(int index) const {
  if (index < 0) return nullptr;
  SetVerticesLabel(1);
  MbVertex* found = nullptr;
  int number = 0;
  // The number advances only when TakeFirst accepts the vertex. For edges A-B and then B-C, A is
  // 0, B is 1 and C is 2, since the second visit to B is refused. The walk goes on to the end
  // after a match.
  Walk([&](const MbCurveEdge& edge) {
    for (MbVertex* v : {edge.GetBegVertex(), edge.GetEndVertex()})
      if (TakeFirst(v) && number++ == index) found = v;
  });
  return found;
}

MbCurveEdge* MbFaceShell::GetEdge(int index) const {
  if (index < 0) return nullptr;
  SetEdgesLabel(1);
  MbCurveEdge* found = nullptr;
  int number = 0;
  Walk([&](MbCurveEdge& edge) {
    if (TakeFirst(&edge) && number++ == index) found = &edge;
  });
  return found;
}

int MbFaceShell::GetVertexIndex(const MbVertex& vertex) const {
  SetVerticesLabel(1);
  int found = -1;
  int number = 0;
  Walk([&](const MbCurveEdge& edge) {
    for (MbVertex* v : {edge.GetBegVertex(), edge.GetEndVertex()})
      if (TakeFirst(v)) {
        // Tested only at the first visit, so the position agrees with the one GetVertex counts.
        if (v == &vertex) found = number;
        ++number;
      }
  });
  return found;
}

int MbFaceShell::GetEdgeIndex(const MbCurveEdge& target) const {
  SetEdgesLabel(1);
  int found = -1;
  int number = 0;
  Walk([&](MbCurveEdge& edge) {
    if (TakeFirst(&edge)) {
      if (&edge == &target) found = number;
      ++number;
    }
  });
  return found;
}

void MbFaceShell::GetFacesArray(PArray<MbFace>& out) const {
  out.SetOwns(false);
  out.AddArray(faces);
}

void MbFaceShell::GetEdgesArray(PArray<MbCurveEdge>& out) const {
  out.SetOwns(false);
  // Labels cannot tell what the caller's array already holds, so this case is left to the faces'
  // own collectors.
  if (out.Count() != 0) {
    RaiseDelta(out, faces.Count());
    for (const MbFace* face : faces) face->GetEdgesArray(out);
    return;
  }
  // One call does two jobs: it sets the labels that the walk below needs and returns the size to
  // reserve.
  out.ReserveLarge(static_cast<unsigned>(SetEdgesLabel(1)));
  Walk([&](MbCurveEdge& edge) {
    if (TakeFirst(&edge)) out.Add(&edge);
  });
}

void MbFaceShell::GetVerticesArray(PArray<MbVertex>& out) const {
  out.SetOwns(false);
  if (out.Count() != 0) {
    RaiseDelta(out, faces.Count());
    for (const MbFace* face : faces) face->GetVerticesArray(out);
    return;
  }
  out.ReserveLarge(static_cast<unsigned>(SetVerticesLabel(1)));
  Walk([&](const MbCurveEdge& edge) {
    for (MbVertex* v : {edge.GetBegVertex(), edge.GetEndVertex()})
      if (TakeFirst(v)) out.Add(v);
  });
}

void MbFaceShell::GetItemsArray(PArray<MbVertex>& vertices, PArray<MbCurveEdge>& edges) const {
  vertices.SetOwns(false);
  edges.SetOwns(false);
  if (vertices.Count() != 0 || edges.Count() != 0) {
    RaiseDelta(vertices, faces.Count());
    RaiseDelta(edges, faces.Count());
    for (const MbFace* face : faces) {
      face->GetEdgesArray(edges);
      face->GetVerticesArray(vertices);
    }
    return;
  }
  const unsigned n = LabelItems();
  vertices.ReserveLarge(n / 3);
  edges.ReserveLarge(n / 2);
  Walk([&](MbCurveEdge& edge) {
    if (TakeFirst(&edge)) edges.Add(&edge);
    for (MbVertex* v : {edge.GetBegVertex(), edge.GetEndVertex()})
      if (TakeFirst(v)) vertices.Add(v);
  });
}

void MbFaceShell::GetTopologicItem(PArray<TopologicItem>& items) const {
  items.SetOwns(false);
  const unsigned n = LabelItems();
  // Room for the faces plus n is ample for a closed cube: 6 + 25 = 31 against 6 + 12 + 8 = 26
  // items.
  items.ReserveLarge(faces.Count() + n);
  auto take = [&](MbCurveEdge& edge) {
    if (TakeFirst(&edge)) items.Add(&edge);
    for (MbVertex* v : {edge.GetBegVertex(), edge.GetEndVertex()})
      if (TakeFirst(v)) items.Add(v);
  };
  // The labels are set once for the whole shell and not per face, so an edge shared by two faces
  // is listed only after the first. The faces themselves are not filtered, so a repeated entry
  // appears again.
  for (MbFace* face : faces) {
    items.Add(face);
    WalkFace(*face, take);
  }
}

int MbFaceShell::SetVerticesLabel(signed char label) const {
  const unsigned n = 1 + Walk([label](const MbCurveEdge& edge) {
                       if (MbVertex* v = edge.GetBegVertex()) v->SetLabel(label);
                       if (MbVertex* v = edge.GetEndVertex()) v->SetLabel(label);
                     });
  return static_cast<int>(VertexEstimate(n));
}

int MbFaceShell::SetEdgesLabel(signed char label) const {
  const unsigned n = 1 + Walk([label](const MbCurveEdge& edge) { edge.SetLabel(label); });
  return static_cast<int>(EdgeEstimate(n));
}

void MbFaceShell::SetLabelTrough(signed char label) const {
  for (const MbFace* face : faces) face->SetLabelTrough(label);
}

void MbFaceShell::SetChanged(bool c) {
  for (MbFace* face : faces) face->SetChangedFlag(c);
  Walk([c](MbCurveEdge& edge) {
    edge.SetChangedFlag(c);
    if (MbVertex* v = edge.GetBegVertex()) v->SetChangedFlag(c);
    if (MbVertex* v = edge.GetEndVertex()) v->SetChangedFlag(c);
  });
}

void MbFaceShell::InitFlags() {
  for (MbFace* face : faces) {
    face->SetChangedFlag(false);
    face->SetLabel(0);
    // The loops are gone through by hand because the shared walk hands out curve edges only, while
    // loops and oriented edges have labels to clear as well.
    const int loopCount = static_cast<int>(face->GetLoopsCount());
    for (int j = 0; j < loopCount; ++j) {
      const MbLoop* loop = face->GetLoop(j);
      if (loop == nullptr) continue;
      loop->SetLabel(0);
      const int edgeCount = static_cast<int>(loop->GetEdgesCount());
      for (int k = 0; k < edgeCount; ++k) {
        const MbOrientedEdge* use = loop->GetOrientedEdge(k);
        use->SetLabel(0);
        MbCurveEdge* edge = use->GetCurveEdge();
        if (edge == nullptr) continue;
        edge->SetChangedFlag(false);
        edge->SetLabel(0);
        for (MbVertex* v : {edge->GetBegVertex(), edge->GetEndVertex()})
          if (v != nullptr) {
            v->SetChangedFlag(false);
            v->SetLabel(0);
          }
      }
    }
  }
}

void MbFaceShell::CalculateGabarit(MbCube& box) const {
  box.SetEmpty();
  AddYourGabaritTo(box);
}

void MbFaceShell::AddYourGabaritTo(MbCube& box) const {
  for (const MbFace* face : faces)
    if (MbSurface* s = face->GetSurface()) s->AddYourGabaritTo(box);
}

void MbFaceShell::Read(reader& in, MbFaceShell* obj) {
  TopologicalItem::Read(in, obj);
  obj->DeleteFaces();
  obj->faces.SetOwns(false);
  if (!in.Good()) return;
  // Read to keep the place in the stream, but its value is not applied.
  uint8_t owns = 0;
  uint32_t count = 0;
  in >> owns >> count;
  if (!in.Good() || !in.CheckCount(count, kFaceBytes)) return;
  // Every entry read first, a missing face as a null one; then the nulls go and the faces are
  // counted, as the stored list stood.
  obj->faces.Reserve(std::min(count, kReserveBound));
  for (uint32_t i = 0; i < count && in.Good(); ++i) {
    TapeBase* got = in.readObjectPointer();
    auto* face = in.As<MbFace>(got);
    if (face == nullptr) in.Discard(got);
    // Not counted yet, and null when the object is missing or of another class; the second pass
    // settles both.
    obj->faces.Add(face);
  }
  // Runs even after a failed read, so that the faces already taken in are counted. It goes from
  // the last entry down, so removing entry i does not shift those still to be checked. The nulls
  // must go because the other methods use entries without testing them.
  for (unsigned i = obj->faces.Count(); i-- > 0;) {
    MbFace* face = obj->faces[i];
    if (face == nullptr) {
      obj->faces.DetachInd(i);
      in.SetError(tapeBadObject);
    } else {
      ++face->useCount;
    }
  }
  obj->faces.SetOwns(false);
}

void MbFaceShell::Write(writer& out, const MbFaceShell* obj) {
  TopologicalItem::Write(out, obj);
  for (MbFace* face : obj->faces) face->SetFlag(1);
  out << static_cast<uint8_t>(obj->faces.Owns() ? 1 : 0);
  out << static_cast<uint32_t>(obj->faces.Count());
  for (const MbFace* face : obj->faces) {
    // The count has already been written, so a record cut short here holds fewer faces than it
    // states.
    if (!out.Good()) break;
    out.writeObjectPointer(face);
  }
}

template <class Visit>
unsigned MbFaceShell::Walk(Visit visit) const {
  unsigned n = 0;
  // The visitor is passed on by reference, so its state carries over from one face to the next.
  for (const MbFace* face : faces) n += WalkFace(*face, visit);
  return n;
}

template <class Visit>
unsigned MbFaceShell::WalkFace(const MbFace& face, Visit& visit) {
  unsigned n = 0;
  const int loopCount = static_cast<int>(face.GetLoopsCount());
  for (int j = 0; j < loopCount; ++j) {
    const MbLoop* loop = face.GetLoop(j);
    if (loop == nullptr) continue;
    const int edgeCount = static_cast<int>(loop->GetEdgesCount());
    for (int k = 0; k < edgeCount; ++k) {
      const MbOrientedEdge* use = loop->GetOrientedEdge(k);
      if (use == nullptr) continue;
      // Counted before the curve edge is looked up, so a use without one still adds to the number
      // although it is not visited.
      ++n;
      if (MbCurveEdge* edge = use->GetCurveEdge()) visit(*edge);
    }
  }
  return n;
}

unsigned MbFaceShell::LabelItems() const {
  // One call per edge labels the edge together with its vertices, which prepares the collectors
  // that gather both in a single walk.
  return 1 + Walk([](const MbCurveEdge& edge) { edge.SetLabelTrough(1); });
}

TAPE_REGISTER(MbFaceShell);
