/*
 * Keeps a trimmed piece of a surface: one counted use of the surface, a sense, and an owned list
 * of loops whose edges point back at the face. Editing a loop list updates these back pointers
 * along with it, and the neighbour queries then read them instead of searching the shell. Changes
 * that make the cached net stale drop it, mostly through SetChanged. For display the loops become
 * parameter-plane polygons that a grid calculator triangulates. Reading takes the surface first,
 * then the loops, and only then rebuilds a curve-bounded surface from them.
 */
#include "vw3topo/topology/face.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3curve/base/check_poly.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/grid/grid_calculator.h"
#include "vw3surf/surface/surface.h"

namespace {

// Growth delta of the loop array.
constexpr uint16_t kLoopDelta = 2;
// Loops reserved before the first is read: a stored count may promise more than is there.
constexpr unsigned kReserveBound = 1024;
// The smallest stored loop: a null pointer tag.
constexpr size_t kLoopBytes = 1;
// Room reserved per loop by the collectors.
constexpr unsigned kItemsPerLoop = 10;

// A loop that a face read from a stream has taken: loops are owned, not counted, so their use
// count is free to mark the owner, and a second face of the stream that meets the same loop object
// refuses it instead of deleting it a second time.
constexpr int32_t kOwnedMark = 1;

// Attempts at a doubled sag when a face's loop polygons would hold too many points.
constexpr int kMaxSagDoublings = 64;

// One loop's cleaned polygon and its space points.
struct LoopPolygon {
  SArray<MbCartPoint> uv{0, 1};
  // Stays empty unless CalculateGrid is asked for space points.
  SArray<MbFloatPoint3D> space{0, 1};
};

} // namespace

MbFace::MbFace(MbSurface& s, bool sn)
    : TopologicItem(), netCache(nullptr), surface(&s), sense(sn), loops(0, kLoopDelta, true) {
  // This use is given back by the Release in the destructor or in ChangeSurface.
  ++surface->useCount;
}

MbFace::MbFace(MbLoop& loop, MbSurface& s, bool sn)
    : TopologicItem(), netCache(nullptr), surface(&s), sense(sn), loops(2, kLoopDelta, true) {
  ++surface->useCount;
  AddLoop(loop);
}

MbFace::MbFace(MbLoop& first, MbLoop& second, MbSurface& s, bool sn)
    : TopologicItem(), netCache(nullptr), surface(&s), sense(sn), loops(2, kLoopDelta, true) {
  ++surface->useCount;
  AddLoop(first);
  AddLoop(second);
}

MbFace::MbFace(const RPArray<MbLoop>& list, MbSurface& s, bool sn)
    : TopologicItem(), netCache(nullptr), surface(&s), sense(sn), loops(list.Count(), kLoopDelta, true) {
  ++surface->useCount;
  // A loop listed twice is taken once, because AddLoop skips a loop already held.
  for (MbLoop* loop : list) AddLoop(*loop);
}

MbFace::MbFace(TapeInit init)
    : TopologicItem(init), netCache(nullptr), surface(nullptr), sense(true), loops(0, kLoopDelta, true) {}

MbFace::~MbFace() {
  // The edges are reached through the loops, so their pointers are cleared before the loops are
  // deleted; an edge shared with a neighbour face may live on and would otherwise point to a dead
  // face.
  for (MbLoop* loop : loops)
    if (loop != nullptr) SetNullToLoopEdges(*loop);
  loops.HardFlush();
  if (surface != nullptr) surface->Release();
  surface = nullptr;
  DropNetCache();
}

MbLoop* MbFace::GetLoop(int i) const {
  const unsigned n = loops.Count();
  if (i < 0 || n == 0) return nullptr;
  // The index wraps: with 3 loops, 4 gives loop 1. Callers that need a strict range must check it
  // themselves.
  return loops[static_cast<unsigned>(i) % n];
}

void MbFace::SetNetCache(PArray<MbNetData>* net) {
  // Without this test, storing the net already held would delete it and keep a dangling pointer.
  if (net == netCache) return;
  DropNetCache();
  netCache = net;
}

void MbFace::AddLoop(MbLoop& loop) {
  if (Holds(loop)) return;
  SetFaceToLoopEdges(loop);
  loops.Add(&loop);
}

void MbFace::InsertLoop(int index, MbLoop& loop) {
  if (Holds(loop)) return;
  SetFaceToLoopEdges(loop);
  const unsigned n = loops.Count();
  const unsigned at = static_cast<unsigned>(index) > n ? n : static_cast<unsigned>(index);
  loops.InsertInd(at, &loop);
}

void MbFace::ChangeLoop(MbLoop& oldLoop, MbLoop& newLoop) {
  const int at = loops.Find(&oldLoop);
  // Checked before anything is touched, so a refused exchange leaves the list, the edges and the
  // changed flag as they were.
  if (&newLoop != &oldLoop && Holds(newLoop)) return;
  if (at < 0) {
    AddLoop(newLoop);
  } else {
    loops[static_cast<unsigned>(at)] = &newLoop;
    SetFaceToLoopEdges(newLoop);
    if (&newLoop != &oldLoop) delete &oldLoop;
  }
  SetChanged();
}

// Slot 0 is taken as the outer loop when RebuildBounded runs after reading, so a swap that
// involves it changes which loop trims the face from outside.
void MbFace::ExchangeLoops(int i, int j) {
  if (!InRange(i) || !InRange(j)) return;
  std::swap(loops[static_cast<unsigned>(i)], loops[static_cast<unsigned>(j)]);
  SetChanged();
}

void MbFace::SetNullLoop(int index) {
  if (!InRange(index)) return;
  MbLoop*& slot = loops[static_cast<unsigned>(index)];
  if (slot != nullptr) SetNullToLoopEdges(*slot);
  slot = nullptr;
  SetChanged();
}

void MbFace::DeleteLoop(int index) {
  if (!InRange(index)) return;
  SetChanged();
  MbLoop* loop = loops[static_cast<unsigned>(index)];
  // Must come before RemoveInd, which deletes the loop through which the edges are found.
  if (loop != nullptr) SetNullToLoopEdges(*loop);
  loops.RemoveInd(static_cast<unsigned>(index), doDelete);
}

MbLoop* MbFace::DetachLoop(int index) {
  if (!InRange(index)) return nullptr;
  SetChanged();
  return loops.RemoveInd(static_cast<unsigned>(index), noDelete);
}

void MbFace::DeleteLoops() {
  for (MbLoop* loop : loops)
    if (loop != nullptr) SetNullToLoopEdges(*loop);
  loops.HardFlush();
  SetChanged();
}

void MbFace::SetFaceToLoopEdges(MbLoop& loop) {
  const int n = static_cast<int>(loop.GetEdgesCount());
  for (int k = 0; k < n; ++k) {
    const MbOrientedEdge* use = loop.GetOrientedEdge(k);
    MbCurveEdge* edge = use != nullptr ? use->GetCurveEdge() : nullptr;
    if (edge == nullptr) continue;
    // A seam edge, used once in each direction by the same face, ends up with this face on both
    // sides.
    if (use->GetOrientation())
      edge->SetFacePlus(this);
    else
      edge->SetFaceMinus(this);
  }
}

void MbFace::SetNullToLoopEdges(MbLoop& loop) {
  const int n = static_cast<int>(loop.GetEdgesCount());
  for (int k = 0; k < n; ++k) {
    const MbOrientedEdge* use = loop.GetOrientedEdge(k);
    MbCurveEdge* edge = use != nullptr ? use->GetCurveEdge() : nullptr;
    if (edge == nullptr) continue;
    if (use->GetOrientation()) {
      // The side may have been given to another face in the meantime, for example by its own
      // SetFaceToLoopEdges; such a pointer is not this face's to clear.
      if (edge->GetFacePlus() == this) edge->SetFacePlus(nullptr);
    } else {
      if (edge->GetFaceMinus() == this) edge->SetFaceMinus(nullptr);
    }
  }
}

void MbFace::MakeRight() {
  for (MbLoop* loop : loops)
    if (loop != nullptr) SetFaceToLoopEdges(*loop);
}

void MbFace::SetChanged() {
  changed = true;
  DropNetCache();
}

void MbFace::ChangeSurface(MbSurface& s) {
  if (&s == surface) return;
  // Counted before the old one goes, in case s is held only through it.
  ++s.useCount;
  MbSurface* old = surface;
  surface = &s;
  if (old != nullptr) old->Release();
  SetChanged();
}

void MbFace::Reverse() {
  for (MbLoop* loop : loops)
    if (loop != nullptr) loop->Reverse();
  sense = !sense;
  SetChanged();
}

bool MbFace::IsSame(const MbFace& other) const {
  if (&other == this) return true;
  if (surface == nullptr || other.surface == nullptr) return false;
  return sense == other.sense && surface->IsSame(*other.surface);
}

void MbFace::SetLabelTrough(signed char value) const {
  SetLabel(value);
  for (const MbLoop* loop : loops)
    if (loop != nullptr) loop->SetLabelTrough(value);
}

void MbFace::SetOrientedLabel(const MbCurveEdge& edge, signed char value) const {
  for (const MbLoop* loop : loops) {
    if (loop == nullptr) continue;
    const int n = static_cast<int>(loop->GetEdgesCount());
    for (int k = 0; k < n; ++k) {
      const MbOrientedEdge* use = loop->GetOrientedEdge(k);
      // The search ends at the first use, so an edge that the face uses twice, as a seam, gets the
      // label on one use only.
      if (use->GetCurveEdge() == &edge) {
        use->SetLabel(value);
        return;
      }
    }
  }
}

void MbFace::GetVerticesArray(RPArray<MbVertex>& out) const {
  // The cast can only make the reservation smaller: 7000 loops ask for 70000 items, which wraps to
  // 4464. The array still grows as items are added.
  out.ReserveLarge(static_cast<uint16_t>(kItemsPerLoop * loops.Count()));
  for (const MbLoop* loop : loops)
    if (loop != nullptr) loop->GetVerticesArray(out);
}

void MbFace::GetEdgesArray(RPArray<MbCurveEdge>& out) const {
  out.ReserveLarge(static_cast<uint16_t>(kItemsPerLoop * loops.Count()));
  for (const MbLoop* loop : loops)
    if (loop != nullptr) loop->GetEdgesArray(out);
}

bool MbFace::IsVertexOn(const MbVertex* vertex, int* loopIndex, int* edgeIndex) const {
  for (unsigned i = 0; i < loops.Count(); ++i) {
    const MbLoop* loop = loops[i];
    if (loop != nullptr && loop->IsVertexOn(vertex, edgeIndex)) {
      if (loopIndex != nullptr) *loopIndex = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

bool MbFace::IsConnectedWith(const MbFace* other) const {
  if (other == nullptr || other == this) return false;
  for (const MbLoop* loop : loops) {
    if (loop == nullptr) continue;
    const int n = static_cast<int>(loop->GetEdgesCount());
    for (int k = 0; k < n; ++k) {
      const MbCurveEdge* edge = loop->GetOrientedEdge(k)->GetCurveEdge();
      if (edge == nullptr) continue;
      // The answer comes from the back pointers and not from comparing the loops of both faces, so
      // they must be up to date; MakeRight sets those of this face again.
      if ((edge->GetFacePlus() == this && edge->GetFaceMinus() == other) ||
          (edge->GetFaceMinus() == this && edge->GetFacePlus() == other))
        return true;
    }
  }
  return false;
}

bool MbFace::FindEdgeIndex(const MbCurveEdge& edge, bool orientation, int& loopIndex, int& edgeIndex) const {
  for (unsigned i = 0; i < loops.Count(); ++i) {
    if (loops[i] == nullptr) continue;
    const int k = loops[i]->GetEdgeIndex(edge, orientation);
    if (k >= 0) {
      loopIndex = static_cast<int>(i);
      edgeIndex = k;
      return true;
    }
  }
  return false;
}

MbCurveEdge* MbFace::GetEdgeByIndex(int loopIndex, int edgeIndex) const {
  // The loop index is checked here rather than wrapped as in GetLoop.
  if (!InRange(loopIndex) || loops[static_cast<unsigned>(loopIndex)] == nullptr) return nullptr;
  const MbOrientedEdge* use = loops[static_cast<unsigned>(loopIndex)]->GetOrientedEdge(edgeIndex);
  return use != nullptr ? use->GetCurveEdge() : nullptr;
}

bool MbFace::FindNeighbourEdge(const MbCurveEdge& edge, bool orientation, bool next, MbCurveEdge*& neighbour,
                               bool& neighbourOrientation) const {
  MbLoop* loop = nullptr;
  int k = -1;
  // The edge itself looks up its use in this face; the outputs are written only after that
  // succeeds.
  if (!edge.FindOrientedEdge(orientation, this, loop, k)) return false;
  const unsigned n = loop->GetEdgesCount();
  // Adding n before subtracting 1 keeps the unsigned value from wrapping: in a loop of 4 edges the
  // one before 0 is (0 + 4 - 1) % 4 = 3, and the one after 3 is 0. In a loop of one edge the
  // neighbour is the edge itself.
  const unsigned at = next ? (static_cast<unsigned>(k) + 1) % n : (static_cast<unsigned>(k) + n - 1) % n;
  const MbOrientedEdge* use = loop->GetOrientedEdge(static_cast<int>(at));
  neighbour = use->GetCurveEdge();
  neighbourOrientation = use->GetOrientation();
  return true;
}

bool MbFace::IsBoundaryFace() const {
  for (const MbLoop* loop : loops)
    if (loop != nullptr && loop->IsBoundaryFace()) return true;
  return false;
}

void MbFace::Scale(double uFactor, double vFactor) {
  if (uFactor == 0.0 || vFactor == 0.0) return;
  DropNetCache();
  if (surface != nullptr && surface->IsA() == gt_CurveBoundedSurface)
    if (auto* bounded = dynamic_cast<MbCurveBoundedSurface*>(surface)) bounded->Scale(uFactor, vFactor);
  // The edges' images on this face's surface, with the sense they were chosen by.
  if (surface != nullptr)
    for (MbLoop* loop : loops)
      if (loop != nullptr) loop->Scale(uFactor, vFactor, *surface, sense);
  // Inverted last, because the loops above choose their images by the old sense. Factors -2 and 3
  // mirror the parameter plane and flip the sense; -2 and -3 do not.
  if (uFactor * vFactor < 0.0) sense = !sense;
}

void MbFace::CalculateGrid(double sag, MbeGridType type, bool spacePoints, MbGrid& grid) const {
  if (surface == nullptr) return;
  if (!(sag >= Math3D::lengthEpsilon))
    sag = 0.001 * (type == grt_Params ? Math3D::deviateSag : Math3D::visualSag);
  const bool planar = IsPlanar();
  if (type == grt_Params && !planar && !spacePoints && surface->IsA() != gt_CurveBoundedSurface) {
    surface->CalculateGrid(sag * 0.25, type, grid, sense ? 1 : -1);
    return;
  }
  // The cleaning tolerance: the metric accuracy in parameter units of the surface.
  MbCube box;
  surface->AddYourGabaritTo(box);
  double diag = box.GetDiagonal();
  // A small or empty box would make the tolerance below grow without bound, so the diagonal counts
  // as at least 1; the negated test also catches NaN.
  if (!(diag >= 1.0)) diag = 1.0;
  const double span = (surface->GetUMax() - surface->GetUMin()) + (surface->GetVMax() - surface->GetVMin());
  // Ranges of 10 in both u and v on a box with diagonal 100 give 20 / 100, a fifth of the metric
  // accuracy; with diagonal 5 it is four times that accuracy.
  double tol = Math3D::metricAccuracy * span / diag;
  if (!(tol >= Math3D::paramAccuracy)) tol = Math3D::paramAccuracy;

  const unsigned n = loops.Count();
  const int mode = type == grt_Params ? 1 : 0;
  std::vector<LoopPolygon> polygons(n);
  for (int attempt = 0; attempt <= kMaxSagDoublings; ++attempt, sag *= 2.0) {
    uint64_t total = 0;
    // The walk stops at the loop that passes the limit. The next attempt empties and rebuilds each
    // polygon, so no face mixes polygons made at different sags.
    for (unsigned i = 0; i < n && total <= uint64_t(detail::kMaxWalkIntervals); ++i) {
      LoopPolygon& p = polygons[i];
      p.uv.Flush();
      p.space.Flush();
      if (loops[i] == nullptr) continue;
      SArray<MbFloatPoint3D>* space = spacePoints ? &p.space : nullptr;
      loops[i]->CreatePoly(*surface, sense, sag, mode, p.uv, space);
      total += p.uv.Count();
    }
    // Breaking out skips the doubling, so sag keeps the value that fitted: starting from 0.1 and
    // fitting on the third attempt, the calculator below gets 0.4.
    if (total <= uint64_t(detail::kMaxWalkIntervals) || !std::isfinite(sag)) break;
  }
  MbGridCalculator* calculator = CreateGridCalculator(planar, *surface, sag, type, grid, sense, n);
  for (LoopPolygon& p : polygons) {
    SArray<MbFloatPoint3D>* space = spacePoints ? &p.space : nullptr;
    CheckPoly(p.uv, space, tol);
    // Tested after the cleaning, which may have removed points; the empty polygon of a null loop
    // drops out here too.
    if (p.uv.Count() < 3) continue;
    if (!sense && !planar) InvertPoly(p.uv, space);
    calculator->Add(p.uv, space);
  }
  calculator->CalculateGrid();
  delete calculator;
}

void MbFace::CalculateMesh(double sag, MbMesh& mesh) const {
  if (surface == nullptr) return;
  surface->CalculateMesh(sag, mesh);
  mesh.item = this;
  mesh.itemType = mit_Face;
}

bool MbFace::IsPlanar() const { return surface != nullptr && surface->IsPlanar(); }

bool MbFace::GetCylinderAxis(MbAxis3D& axis) const {
  return surface != nullptr && surface->GetCylinderAxis(axis);
}

void MbFace::Read(reader& in, MbFace* obj) {
  // The base part comes first in the record and, in the newer layout, already holds the name.
  TopologicItem::Read(in, obj);
  const bool newLayout = in.Version() >= detail::nameAtFrontVersion;
  uint8_t bounded = 0;
  if (newLayout) in >> bounded;
  TapeBase* got = in.readObjectPointer();
  auto* s = in.As<MbSurface>(got);
  if (s == nullptr) in.Discard(got);
  if (obj->surface != nullptr) obj->surface->Release();
  obj->surface = s;
  if (s != nullptr) ++s->useCount;
  in >> obj->sense;
  uint32_t count = 0;
  in >> count;
  // The object may hold loops from before; their edges are released from this face before the
  // loops are deleted.
  for (MbLoop* loop : obj->loops)
    if (loop != nullptr) obj->SetNullToLoopEdges(*loop);
  obj->loops.HardFlush();
  obj->DropNetCache();
  if (in.Good() && in.CheckCount(count, kLoopBytes)) {
    obj->loops.Reserve(std::min(count, kReserveBound));
    for (uint32_t i = 0; i < count && in.Good(); ++i) {
      got = in.readObjectPointer();
      auto* loop = in.As<MbLoop>(got);
      if (loop == nullptr) {
        // An object of another type is given back to the reader and its slot skipped, so the face
        // can end with fewer loops than the stored count.
        in.Discard(got);
        continue;
      }
      if (loop->GetUseCount() != 0) {
        // Already another face's (or this one's): a second owner would delete it twice.
        in.Discard(got);
        in.SetError(tapeBadObject);
        continue;
      }
      // Marked as soon as it is accepted, so a later pointer to the same loop in the stream, in
      // this face or another, meets a nonzero count.
      loop->useCount = kOwnedMark;
      obj->AddLoop(*loop);
    }
  }
  if (!in.Good()) return;
  // The rebuild needs the loops in place and reads the surface unchecked, so it runs only after
  // the loops are read and with a surface present.
  if (obj->surface != nullptr && newLayout && bounded != 0 && !obj->RebuildBounded())
    in.SetError(tapeBadObject);
  if (!newLayout) {
    MbName name;
    in >> name;
    obj->name = name;
  }
}

void MbFace::Write(writer& out, const MbFace* obj) {
  TopologicItem::Write(out, obj);
  MbSurface* s = obj->surface;
  const MbSurface* written = s;
  uint8_t bounded = 0;
  // Only a surface held by this face alone is replaced by its basis; a shared one is written as it
  // is, with the flag 0.
  if (s != nullptr && s->IsA() == gt_CurveBoundedSurface && s->GetUseCount() < 2) {
    bounded = 1;
    written = &s->GetSurface();
  }
  out << bounded;
  if (written != nullptr) const_cast<MbSurface*>(written)->SetFlag(written->GetUseCount() > 1 ? 1 : 0);
  out.writeObjectPointer(written);
  out << obj->sense;
  out << static_cast<uint32_t>(obj->loops.Count());
  // The order is part of the data: the first loop is read back as the outer one.
  for (const MbLoop* loop : obj->loops) out.writeObjectPointer(loop);
}

bool MbFace::RebuildBounded() {
  // The array owns the contours while they are gathered, so the refusal below deletes them on
  // return.
  PArray<MbContour> contours(loops.Count(), 1, true);
  MbRect region;
  for (unsigned i = 0; i < loops.Count(); ++i) {
    MbContour* c = loops[i] != nullptr ? loops[i]->MakeContour(*surface, sense) : nullptr;
    if (c != nullptr && c->GetSegmentsCount() == 0) {
      delete c;
      c = nullptr;
    }
    if (c == nullptr) {
      // Without its outer contour the face stays on the basis, untrimmed; a hole without one is
      // left out.
      if (i == 0) return true;
      continue;
    }
    contours.Add(c);
    c->AddYourGabaritTo(region);
  }
  // Reached with no contours only by a face without loops, since a missing first contour has
  // already returned.
  if (contours.Count() == 0) return true;
  // Contours reaching beyond what a stored surface may hold would widen the (possibly shared)
  // basis to limits its own reader refuses: the loops are damage and the face stays on its basis.
  if (!region.IsEmpty() &&
      !(detail::WithinStoredMagnitude(region.left) && detail::WithinStoredMagnitude(region.right) &&
        detail::WithinStoredMagnitude(region.bottom) && detail::WithinStoredMagnitude(region.top)))
    return false;
  // The contours must now outlive the local array, because the new surface is built from them.
  contours.SetOwns(false);
  // The new surface is built over the basis before ChangeSurface releases the face's own use of
  // it. The call also sets the changed flag, so a face rebuilt on reading counts as changed.
  ChangeSurface(*new MbCurveBoundedSurface(*surface, contours, true));
  return true;
}

void MbFace::DropNetCache() {
  delete netCache;
  // Nulled because the destructor and later changes call this again and would delete the net
  // twice.
  netCache = nullptr;
}

TAPE_REGISTER(MbFace);
