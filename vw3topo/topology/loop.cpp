/*
 * Keeps a face boundary as a ring of oriented edges, each a curve edge with a direction, where the
 * last entry leads back to the first. The two positional inserts also carry a neighbour's face to
 * the new edge. Polygons and contours are built by walking the ring in order, turning each edge's
 * geometry to run with it. Storing writes curve edges and directions, from which reading makes new
 * oriented edges.
 */
#include "vw3topo/topology/loop.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3surf/elementary/contour_on_plane.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/topology/detail/corner_join.h"
#include "vw3topo/topology/detail/edge_image.h"
#include "vw3topo/topology/face.h"

namespace {

// Growth deltas of a new loop, and of one made from an array or read.
constexpr uint16_t kDelta = 5;
constexpr uint16_t kArrayDelta = 4;
// Entries reserved before the first is read: a stored count may promise more than is there.
constexpr unsigned kReserveBound = 1024;
// The smallest entry of a stored loop: a null pointer tag and the orientation.
constexpr size_t kEntryBytes = 2;
// Points reserved per edge by a loop polygon.
constexpr unsigned kPolyPointsPerEdge = 5;
// Type code of the surface intersection curve.
constexpr int kSurfaceIntersectionCurve = 37;

// The edge's curve as a surface intersection curve, or null.
MbSurfaceIntersectionCurve* Intersection(const MbCurveEdge* edge) {
  MbCurve3D* c = edge != nullptr ? edge->GetCurve() : nullptr;
  if (c == nullptr || c->IsA() != kSurfaceIntersectionCurve) return nullptr;
  return dynamic_cast<MbSurfaceIntersectionCurve*>(c);
}

// The corner join of the points at positions a, b (the end of one polyline) and c, d (the start
// of the next): b and c take the crossing when there is one.
void JoinAt(SArray<MbCartPoint>& uv, unsigned a, unsigned b, unsigned c, unsigned d) {
  MbCartPoint x;
  if (detail::CornerJoin(uv[a], uv[b], uv[c], uv[d], x)) {
    uv[b] = x;
    uv[c] = x;
  }
}

} // namespace

MbLoop::MbLoop() : TopologicalItem(), edges(0, kDelta, true), label(0) {}

MbLoop::MbLoop(TapeInit init) : TopologicalItem(init), edges(0, kDelta, true), label(0) {}

MbLoop::MbLoop(MbOrientedEdge& e) : TopologicalItem(), edges(2, kDelta, true), label(0) { edges.Add(&e); }

MbLoop::MbLoop(const RPArray<MbOrientedEdge>& list)
    : TopologicalItem(), edges(list.Count(), kArrayDelta, true), label(0) {
  for (MbOrientedEdge* e : list) edges.Add(e);
}

MbLoop::~MbLoop() = default;

MbOrientedEdge* MbLoop::GetOrientedEdge(int index) const {
  if (index < 0 || static_cast<unsigned>(index) >= edges.Count()) return nullptr;
  return edges[static_cast<unsigned>(index)];
}

// Walking the ring backwards needs both steps: a+, b-, c+ becomes c-, b+, a-. Inverse alone
// changes the order but keeps the directions, so the ends of neighbours would no longer meet.
void MbLoop::Reverse() {
  Inverse();
  for (MbOrientedEdge* e : edges) e->SetOrientation(!e->GetOrientation());
}

void MbLoop::Inverse() { std::reverse(edges.begin(), edges.end()); }

void MbLoop::AddEdge(MbOrientedEdge& e) { edges.Add(&e); }

// The new entry takes its face from the one before it. With three entries and index 0 it lands at
// 1 and the source is (1 + 4 - 1) % 4 = 0. An index outside the ring appends, with the former last
// entry as source.
void MbLoop::AddEdgeAfter(MbOrientedEdge& e, int index) {
  const unsigned n = edges.Count();
  const unsigned pos = index < 0 || static_cast<unsigned>(index) >= n ? n : static_cast<unsigned>(index) + 1;
  edges.InsertInd(pos, &e);
  if (edges.Count() >= 2) FaceStep((pos + edges.Count() - 1) % edges.Count(), pos);
}

// Here the face comes from the entry after the new one. Appending to three entries puts it at 3,
// and (3 + 1) % 4 wraps to entry 0.
void MbLoop::InsertEdge(int index, MbOrientedEdge& e) {
  const unsigned n = edges.Count();
  const unsigned pos = index < 0 || static_cast<unsigned>(index) > n ? n : static_cast<unsigned>(index);
  edges.InsertInd(pos, &e);
  if (edges.Count() >= 2) FaceStep((pos + 1) % edges.Count(), pos);
}

// Passes the face of entry s to the curve edge of entry d. A use along its edge sets the plus
// side, a use against it the minus side. The face is marked changed even when d has no curve edge.
void MbLoop::FaceStep(unsigned s, unsigned d) {
  MbFace* face = edges[s]->GetFacePlus();
  if (face == nullptr) return;
  face->SetChanged();
  MbOrientedEdge* to = edges[d];
  MbCurveEdge* edge = to->GetCurveEdge();
  if (edge == nullptr) return;
  if (to->GetOrientation())
    edge->SetFacePlus(face);
  else
    edge->SetFaceMinus(face);
}

MbOrientedEdge* MbLoop::DetachEdge(int index) {
  MbOrientedEdge* e = GetOrientedEdge(index);
  if (e != nullptr) edges.DetachInd(static_cast<unsigned>(index));
  return e;
}

void MbLoop::DeleteEdge(int index) {
  if (GetOrientedEdge(index) != nullptr) edges.RemoveInd(static_cast<unsigned>(index), doDelete);
}

void MbLoop::DetachEdges() { edges.Flush(noDelete); }

void MbLoop::DeleteEdges() { edges.Flush(doDelete); }

// Makes neighbours share one vertex object at each joint, keeping the one with more uses, or the
// earlier entry's end vertex when the counts are equal. A use against its edge ends where the edge
// begins, so the direction decides which end of the curve edge is replaced.
void MbLoop::CheckVertices() {
  const unsigned n = edges.Count();
  for (unsigned i = 0; i < n; ++i) {
    MbOrientedEdge* c = edges[i];
    MbOrientedEdge* next = edges[(i + 1) % n];
    MbVertex* a = c->GetEndVertex();
    MbVertex* b = next->GetBegVertex();
    if (a == nullptr || b == nullptr || a == b) continue;
    if (b->GetUseCount() > a->GetUseCount()) {
      if (c->GetOrientation())
        c->GetCurveEdge()->SetEndVertex(*b);
      else
        c->GetCurveEdge()->SetBegVertex(*b);
    } else {
      if (next->GetOrientation())
        next->GetCurveEdge()->SetBegVertex(*a);
      else
        next->GetCurveEdge()->SetEndVertex(*a);
    }
  }
}

void MbLoop::SetLabelTrough(signed char value) const {
  label = value;
  for (const MbOrientedEdge* e : edges) e->SetLabelTrough(value);
}

void MbLoop::SetCurveEdgesLabel(signed char value) const {
  for (const MbOrientedEdge* e : edges)
    if (e->GetCurveEdge() != nullptr) e->GetCurveEdge()->SetLabel(value);
}

void MbLoop::CheckEdgesLabel() const {
  for (const MbOrientedEdge* e : edges)
    if (e->GetCurveEdge() != nullptr && e->GetCurveEdge()->GetLabel() != 0) return;
  label = 0;
}

void MbLoop::GetVerticesArray(RPArray<MbVertex>& out) const {
  const unsigned twice = 2 * edges.Count();
  if (out.Delta() < twice) out.SetDelta(static_cast<uint16_t>(std::min(twice, 0xFFFFu)));
  for (const MbOrientedEdge* e : edges) e->GetVerticesArray(out);
}

void MbLoop::GetEdgesArray(RPArray<MbCurveEdge>& out) const {
  const unsigned n = edges.Count();
  if (out.Delta() < n) out.SetDelta(static_cast<uint16_t>(std::min(n, 0xFFFFu)));
  for (const MbOrientedEdge* e : edges) {
    MbCurveEdge* edge = e->GetCurveEdge();
    if (edge != nullptr && !out.IsExist(edge)) out.Add(edge);
  }
}

void MbLoop::GetOrientedEdgesArray(RPArray<MbOrientedEdge>& out) const {
  for (MbOrientedEdge* e : edges)
    if (!out.IsExist(e)) out.Add(e);
}

// Testing end vertices is enough in a closed ring, because each entry begins where the previous
// one ends. This relies on neighbours sharing the vertex object, as CheckVertices arranges.
bool MbLoop::IsVertexOn(const MbVertex* v, int* index) const {
  for (unsigned i = 0; i < edges.Count(); ++i) {
    if (edges[i]->GetEndVertex() == v) {
      if (index != nullptr) *index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// The direction is part of the search because a seam edge can occur twice in one loop, once each
// way.
int MbLoop::GetEdgeIndex(const MbCurveEdge& e, bool orientation) const {
  for (unsigned i = 0; i < edges.Count(); ++i)
    if (edges[i]->GetCurveEdge() == &e && edges[i]->GetOrientation() == orientation)
      return static_cast<int>(i);
  return -1;
}

bool MbLoop::FindNeighbourEdge(const MbCurveEdge& e, bool orientation, bool next, MbCurveEdge*& neighbour,
                               bool& neighbourOrientation) const {
  const int p = GetEdgeIndex(e, orientation);
  if (p < 0) return false;
  const unsigned n = edges.Count();
  // n is added before subtracting so that stepping back from 0 stays in range: with four entries
  // (4 + 0 - 1) % 4 is 3. In a ring of one the neighbour is the edge itself.
  const unsigned at = next ? (static_cast<unsigned>(p) + 1) % n : (n + static_cast<unsigned>(p) - 1) % n;
  neighbour = edges[at]->GetCurveEdge();
  neighbourOrientation = edges[at]->GetOrientation();
  return true;
}

void MbLoop::ChangeSurface(MbSurface& oldSurface, MbSurface& newSurface, bool flag) {
  for (MbOrientedEdge* e : edges)
    if (e->GetCurveEdge() != nullptr)
      e->GetCurveEdge()->ChangeSurface(oldSurface, newSurface, flag, e->GetOrientation());
}

bool MbLoop::IsBoundaryFace() const {
  for (const MbOrientedEdge* e : edges)
    if (e->GetCurveEdge() != nullptr && e->GetCurveEdge()->IsBoundaryFace()) return true;
  return false;
}

// Appends the polyline of each edge to uv, then closes the corner between neighbours by moving
// their facing ends to one crossing point. The joins alter uv only; points stays as the edges
// filled it.
void MbLoop::CreatePoly(const MbSurface& surface, bool faceSense, double sag, int mode,
                        SArray<MbCartPoint>& uv, SArray<MbFloatPoint3D>* points) const {
  const unsigned start = uv.Count();
  const unsigned n = edges.Count();
  const unsigned room = kPolyPointsPerEdge * std::min(n, 0xFFFFFFu);
  uv.ReserveLarge(room);
  if (points != nullptr) points->ReserveLarge(room);
  unsigned e = start;
  for (unsigned i = 0; i < n; ++i) {
    const MbOrientedEdge* use = edges[i];
    if (const MbCurveEdge* edge = use->GetCurveEdge())
      edge->CreatePoly(surface, faceSense, use->GetOrientation(), sag, mode, uv, points);
    const unsigned m = uv.Count();
    // A corner needs two points before it and two after. If the first edge gives 3 points and the
    // second 4, e is 3 and m is 7, so segment 1, 2 is joined with segment 3, 4.
    if (i > 0 && e > 1 && e + 1 < m) JoinAt(uv, e - 2, e - 1, e, e + 1);
    e = m;
  }
  if (e - start > 3) {
    // The closing corner: the end of the last polyline and the start of the first.
    JoinAt(uv, e - 2, e - 1, start, start + 1);
  }
}

// Builds the loop's outline in the surface's parameter plane, one piece per edge. Each piece is
// turned to run with the loop before it is fitted to its predecessor, whose end point is the
// reference. Edges without a curve or an image are left out.
MbContour* MbLoop::MakeContour(const MbSurface& surface, bool faceSense) const {
  auto* contour = new MbContour();
  RPArray<MbCurve2D> pieces(edges.Count(), 2);
  const MbSurface& support = surface.GetSurface();
  for (const MbOrientedEdge* use : edges) {
    const MbCurveEdge* edge = use->GetCurveEdge();
    if (edge == nullptr || edge->GetCurve() == nullptr) continue;
    const bool sameSense = edge->GetSense() == use->GetOrientation();
    MbCurve2D* piece = detail::EdgeImage(*edge, surface, faceSense, sameSense);
    if (piece == nullptr) continue;
    if (!sameSense) piece->Inverse();
    if (pieces.Count() > 0) {
      MbCartPoint end;
      const MbCurve2D& previous = *pieces[pieces.Count() - 1];
      previous.GetLimitPoint(2, end);
      detail::FollowAcrossPeriods(support, end, *piece, true);
    }
    pieces.Add(piece);
  }
  for (MbCurve2D* piece : pieces) {
    if (piece->IsA() == mt_Contour) {
      auto* inner = static_cast<MbContour*>(piece);
      for (size_t k = 0; k < inner->GetSegmentsCount(); ++k) contour->SegmentsAdd(*inner->GetSegment(k));
      // The new contour now holds these segments, so the wrapper must let go of them before it is
      // deleted.
      inner->DetachSegments();
      delete inner;
    } else {
      contour->AddSegment(piece);
    }
  }
  if (!faceSense) contour->Inverse();
  contour->SetParamLength(contour->CalculateParamLength());
  contour->SetClosed(true);
  return contour;
}

MbCurve3D* MbLoop::MakeContourOnSurface(const MbSurface& surface, bool faceSense) const {
  MbContour* contour = MakeContour(surface, faceSense);
  if (surface.IsA() == gt_Plane)
    if (const auto* plane = dynamic_cast<const MbPlane*>(&surface))
      return new MbContourOnPlane(*plane, *contour, true);
  return new MbContourOnSurface(surface, *contour, true);
}

MbContour3D* MbLoop::MakeContour3D() const {
  auto* contour = new MbContour3D();
  for (const MbOrientedEdge* use : edges) {
    const MbCurveEdge* edge = use->GetCurveEdge();
    MbCurve3D* curve = edge != nullptr ? edge->MakeCurve() : nullptr;
    if (curve == nullptr) continue;
    // Both flags compare a direction with that of the edge, so two reversals cancel and the curve
    // is turned only when they differ. A non-null curve implies a non-null edge here.
    if (use->GetOrientation() != edge->GetSense()) curve->Inverse();
    contour->AddSegment(*curve, true);
  }
  return contour;
}

void MbLoop::Scale(double sx, double sy, MbSurface& surface, bool faceSense) {
  for (const MbOrientedEdge* use : edges) {
    MbCurveEdge* edge = use->GetCurveEdge();
    if (MbSurfaceIntersectionCurve* c = Intersection(edge)) {
      c->ScalePlus(sx, sy, surface, faceSense, edge->GetSense() == use->GetOrientation());
      edge->SetChanged();
    }
  }
}

void MbLoop::Move(MbVector& v, const MbSurface& surface, bool faceSense) {
  for (const MbOrientedEdge* use : edges) {
    MbCurve2D* curve = nullptr;
    bool sameSense = true;
    use->GetFin(surface, faceSense, curve, sameSense);
    if (curve == nullptr) continue;
    curve->Move(v);
    // The 2D curve was moved directly, so the edge's intersection curve is told to refresh
    // afterwards.
    if (MbSurfaceIntersectionCurve* c = Intersection(use->GetCurveEdge())) c->Refresh();
  }
}

void MbLoop::Read(reader& in, MbLoop* obj) {
  TopologicalItem::Read(in, obj);
  obj->edges.Flush(doDelete);
  int32_t count = 0;
  in >> count;
  if (count < 0) count = 0;
  // The count is checked against the bytes left before memory is reserved: at 2 bytes an entry,
  // 1000 entries with 500 bytes left are refused.
  if (in.Good() && in.CheckCount(static_cast<uint64_t>(count), kEntryBytes)) {
    obj->edges.Reserve(std::min(static_cast<unsigned>(count), kReserveBound));
    for (int32_t i = 0; i < count && in.Good(); ++i) {
      TapeBase* got = in.readObjectPointer();
      bool orientation = true;
      in >> orientation;
      auto* edge = in.As<MbCurveEdge>(got);
      // Pointer and direction are both consumed before the entry is judged, which keeps the stream
      // in step for the next one. An object that is not a curve edge is dropped, so the loop may
      // end shorter than the count.
      if (edge == nullptr || !in.Good()) {
        in.Discard(got);
        continue;
      }
      obj->edges.Add(new MbOrientedEdge(*edge, orientation));
    }
  }
  obj->edges.SetDelta(kArrayDelta);
  obj->label = 0;
}

// The order must match Read: count, then pointer and direction for each entry. An entry without an
// edge is written too, as a null pointer, because the count includes it.
void MbLoop::Write(writer& out, const MbLoop* obj) {
  TopologicalItem::Write(out, obj);
  out << static_cast<int32_t>(obj->edges.Count());
  for (const MbOrientedEdge* e : obj->edges) {
    if (!out.Good()) break;
    MbCurveEdge* edge = e->GetCurveEdge();
    if (edge != nullptr) edge->SetFlag(1);
    out.writeObjectPointer(edge);
    out << e->GetOrientation();
  }
}

// Registered in this order, vertices first.
TAPE_REGISTER(MbVertex);
TAPE_REGISTER(MbOrientedEdge);
TAPE_REGISTER(MbLoop);
