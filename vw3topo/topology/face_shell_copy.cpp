// MbFaceShell: copies, transformations, scaling, reversal, merging and comparison.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/containers/ssarray.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/swept/smooth_surface.h"
#include "vw3topo/topology/face_shell.h"

namespace {

// Growth deltas of the local lists.
constexpr uint16_t kCopyFacesDelta = 20;
constexpr uint16_t kCopyItemsDelta = 20;
constexpr uint16_t kSupportsDelta = 2;

// The face's support: the basis of a curve-bounded surface, the surface itself otherwise.
MbSurface* Support(const MbSurface& s) { return const_cast<MbSurface*>(&s.GetSurface()); }

// The surfaces an offset reaches down through its basis, the surface itself first. An offset moves
// the basis it holds for all the basis's holders; bounded by the nesting the factories allow.
std::vector<MbSurface*> BasisChain(MbSurface& s) {
  constexpr int kMaxNesting = 64;
  std::vector<MbSurface*> chain{&s};
  MbSurface* at = &s;
  while (at->IsA() == gt_OffsetSurface && static_cast<int>(chain.size()) <= kMaxNesting) {
    at = const_cast<MbSurface*>(&static_cast<MbOffsetSurface*>(at)->GetBasisSurface());
    chain.push_back(at);
  }
  return chain;
}

// Moves the faces' surfaces by move, each support once: a support whose basis chain reaches a
// surface moved already (through another face, or an offset over it) is not moved again; the
// offsets above that surface change only what is their own (own), and a bounded surface over a
// moved support drops its box.
template <class Faces, class MoveFn, class OwnFn>
void MoveSupportsOnce(Faces& faces, MoveFn move, OwnFn own) {
  std::unordered_set<const MbSurface*> done;
  done.reserve(faces.Count());
  for (MbFace* face : faces) {
    face->SetNetCache(nullptr);
    MbSurface* s = face->GetSurface();
    if (s == nullptr) continue;
    const std::vector<MbSurface*> chain = BasisChain(*Support(*s));
    size_t moved = 0;
    while (moved < chain.size() && done.count(chain[moved]) == 0) ++moved;
    if (moved == chain.size()) {
      move(*s); // a bounded surface moves its support
    } else {
      // Offsets over a surface moved already, nearest to it first.
      for (size_t k = moved; k-- > 0;) own(*static_cast<MbOffsetSurface*>(chain[k]));
      if (s != chain[0]) s->Refresh(); // a bounded surface over a moved support: its box goes
    }
    done.insert(chain.begin(), chain.end());
  }
}

// An elementary surface holds no carrier (its ChangeCarrier is the base's, which does nothing), and
// neither does a curve-bounded surface over one once its basis is a copy.
bool HoldsNoCarrier(const MbSurface& s) {
  const int type = s.IsA();
  return type >= gt_Plane && type <= gt_TorusSurface;
}

template <class T>
std::unordered_map<const T*, unsigned> Positions(const RPArray<T>& items) {
  std::unordered_map<const T*, unsigned> at;
  at.reserve(items.Count());
  for (unsigned i = 0; i < items.Count(); ++i) at.emplace(items[i], i); // the first position stays
  return at;
}

template <class T>
void CopyMarks(const TopologicItem& from, T& to) {
  to.SetName() = from.GetName();
  to.SetLabel(from.GetLabel());
  to.SetChangedFlag(from.IsChanged());
}

// Gives back an item of the copy that nothing came to hold.
template <class T>
void DropUnheld(T* item) {
  if (item != nullptr && item->GetUseCount() < 1) {
    ++item->useCount;
    item->Release();
  }
}

} // namespace

MbFaceShell* MbFaceShell::Duplicate(bool sameSense, bool shareGeometry) const {
  PArray<MbFace> made(faces.Count(), kCopyFacesDelta, false);
  DataDuplicate(made, sameSense, shareGeometry);
  auto* copy = new MbFaceShell(made);
  copy->closed = closed;
  return copy;
}

void MbFaceShell::DataDuplicate(PArray<MbFace>& out, bool sameSense, bool shareGeometry) const {
  const unsigned faceCount = faces.Count();
  std::vector<MbFace*> made(faceCount, nullptr); // new face k, null for a face without a surface
  PArray<MbCurveEdge> edges(0, kCopyItemsDelta, false);
  PArray<MbVertex> vertices(0, kCopyItemsDelta, false);
  std::vector<MbCurveEdge*> newEdges;
  std::vector<MbVertex*> newVertices;

  auto newFace = [&](unsigned k, MbSurface& surface) {
    const MbFace& source = *faces[k];
    auto* face = new MbFace(surface, sameSense ? source.IsSameSense() : !source.IsSameSense());
    CopyMarks(source, *face);
    made[k] = face;
  };

  if (shareGeometry) {
    GetEdgesArray(edges);
    newEdges.assign(edges.Count(), nullptr);
    for (unsigned k = 0; k < faceCount; ++k) {
      MbSurface* s = faces[k]->GetSurface();
      if (s == nullptr) continue;
      if (s->IsA() == gt_CurveBoundedSurface) {
        const auto& bounded = static_cast<const MbCurveBoundedSurface&>(*s);
        s = bounded.DuplicateSurface(*Support(*s));
      }
      newFace(k, *s);
    }
    for (unsigned i = 0; i < edges.Count(); ++i) {
      const MbCurveEdge& source = *edges[i];
      if (source.GetCurve() == nullptr) continue;
      MbCurve3D* curve = source.GetCurve()->Duplicate();
      MbCurveEdge* edge = nullptr;
      if (source.GetBegVertex() != nullptr && source.GetEndVertex() != nullptr)
        edge = new MbCurveEdge(*source.GetBegVertex(), *source.GetEndVertex(), *curve, source.GetSense());
      else
        edge = new MbCurveEdge(source.GetBegVertex(), source.GetEndVertex(), *curve, source.GetSense());
      CopyMarks(source, *edge);
      newEdges[i] = edge;
    }
  } else {
    GetItemsArray(vertices, edges);
    newVertices.reserve(vertices.Count());
    for (const MbVertex* v : vertices) {
      auto* copy = new MbVertex(v->GetCartPoint(), v->GetTolerance());
      CopyMarks(*v, *copy);
      newVertices.push_back(copy);
    }
    // The supports, old and new in parallel: faces that shared a support share its copy.
    std::vector<MbSurface*> oldSupports, newSupports;
    oldSupports.reserve(faceCount);
    newSupports.reserve(faceCount);
    std::unordered_map<const MbSurface*, unsigned> supportAt;
    supportAt.reserve(faceCount);
    for (unsigned k = 0; k < faceCount; ++k) {
      MbSurface* s = faces[k]->GetSurface();
      if (s == nullptr) continue;
      MbSurface* support = Support(*s);
      auto found = supportAt.find(support);
      if (found == supportAt.end()) {
        supportAt.emplace(support, static_cast<unsigned>(oldSupports.size()));
        oldSupports.push_back(support);
        MbSurface* copy = s->Duplicate();
        newSupports.push_back(Support(*copy));
        newFace(k, *copy);
      } else if (s->IsA() == gt_CurveBoundedSurface) {
        const auto& bounded = static_cast<const MbCurveBoundedSurface&>(*s);
        newFace(k, *bounded.DuplicateSurface(*newSupports[found->second]));
      } else {
        newFace(k, *newSupports[found->second]);
      }
    }
    // Surfaces built on other surfaces (offsets, blends) are moved onto the copies.
    for (MbFace* face : made) {
      if (face == nullptr || HoldsNoCarrier(face->GetSurface()->GetSurface())) continue;
      for (size_t i = 0; i < oldSupports.size(); ++i)
        face->GetSurface()->ChangeCarrier(*oldSupports[i], *newSupports[i]);
    }
    auto newSupport = [&](MbSurface* old) -> MbSurface* {
      auto found = supportAt.find(old);
      return found == supportAt.end() ? nullptr : newSupports[found->second];
    };
    const auto vertexAt = Positions(vertices);
    newEdges.assign(edges.Count(), nullptr);
    for (unsigned i = 0; i < edges.Count(); ++i) {
      const MbCurveEdge& source = *edges[i];
      if (source.GetCurve() == nullptr) continue;
      MbCurve3D* curve = source.GetCurve()->Duplicate();
      if (curve->IsA() == gt_SurfaceIntersectionCurve) {
        auto* both = dynamic_cast<MbSurfaceIntersectionCurve*>(curve);
        // A half on a blend bound keeps its bound (found by its own surface), which the copy of the
        // bound's face carries; GetOne/TwoSurfacePnt would name the blended surface behind it.
        auto key = [](const MbSurfaceCurve& half, MbSurface* pnt) {
          return half.GetSurface().IsA() == gt_BlendBound ? const_cast<MbSurface*>(&half.GetSurface()) : pnt;
        };
        MbSurface* one = newSupport(key(both->GetCurveOne(), both->GetOneSurfacePnt()));
        MbSurface* two = newSupport(key(both->GetCurveTwo(), both->GetTwoSurfacePnt()));
        if (one != nullptr || two != nullptr)
          both->ChangeSurfaces(
              one != nullptr ? *one : const_cast<MbSurface&>(both->GetCurveOne().GetSurface()),
              two != nullptr ? *two : const_cast<MbSurface&>(both->GetCurveTwo().GetSurface()));
      } else if (curve->IsA() == gt_SurfaceCurve) {
        // The duplicate of a surface curve holds the very surface of its source.
        auto* onSurface = dynamic_cast<MbSurfaceCurve*>(curve);
        if (onSurface != nullptr)
          if (MbSurface* s = newSupport(const_cast<MbSurface*>(&onSurface->GetSurface())))
            onSurface->ChangeSurface(*s);
      }
      auto begin = source.GetBegVertex() != nullptr ? vertexAt.find(source.GetBegVertex()) : vertexAt.end();
      auto end = source.GetEndVertex() != nullptr ? vertexAt.find(source.GetEndVertex()) : vertexAt.end();
      MbCurveEdge* edge = nullptr;
      if (begin != vertexAt.end() && end != vertexAt.end())
        edge = new MbCurveEdge(*newVertices[begin->second], *newVertices[end->second], *curve,
                               source.GetSense());
      else
        edge = new MbCurveEdge(*curve, source.GetSense());
      CopyMarks(source, *edge);
      newEdges[i] = edge;
    }
    for (size_t i = newSupports.size(); i-- > 0;) DropUnheld(newSupports[i]);
  }

  // The loops.
  const auto edgeAt = Positions(edges);
  for (unsigned k = 0; k < faceCount; ++k) {
    MbFace* face = made[k];
    if (face == nullptr) continue;
    const MbFace& source = *faces[k];
    const int loopCount = static_cast<int>(source.GetLoopsCount());
    for (int j = 0; j < loopCount; ++j) {
      const MbLoop* loop = source.GetLoop(j);
      if (loop == nullptr) continue;
      auto* copy = new MbLoop();
      const int n = static_cast<int>(loop->GetEdgesCount());
      for (int m = 0; m < n; ++m) {
        const MbOrientedEdge* use = loop->GetOrientedEdge(sameSense ? m : n - 1 - m);
        const MbCurveEdge* edge = use != nullptr ? use->GetCurveEdge() : nullptr;
        auto found = edge != nullptr ? edgeAt.find(edge) : edgeAt.end();
        if (found == edgeAt.end() || newEdges[found->second] == nullptr) continue;
        const bool orientation = sameSense ? use->GetOrientation() : !use->GetOrientation();
        copy->AddEdge(*new MbOrientedEdge(*newEdges[found->second], orientation));
      }
      face->AddLoop(*copy);
    }
    out.Add(face);
  }
  // What no loop came to use (the edges of a face that has no copy) goes.
  for (MbCurveEdge* edge : newEdges) DropUnheld(edge);
  for (MbVertex* v : newVertices) DropUnheld(v);
}

void MbFaceShell::Transform(const MbMatrix3D& matrix) {
  MoveSupportsOnce(
      faces, [&matrix](MbSurface& s) { s.Transform(matrix); },
      [&matrix](MbOffsetSurface& s) { s.TransformDistance(matrix); });
  PArray<MbVertex> vertices(0, kCopyItemsDelta, false);
  PArray<MbCurveEdge> edges(0, kCopyItemsDelta, false);
  GetItemsArray(vertices, edges);
  for (MbCurveEdge* edge : edges)
    if (MbCurve3D* curve = edge->GetCurve()) curve->Transform(matrix);
  for (MbVertex* v : vertices) {
    MbCartPoint3D p = v->GetCartPoint();
    p.Transform(matrix);
    v->SetCartPoint(p);
  }
  if (matrix.IsInvert()) Reverse();
}

void MbFaceShell::Move(const MbVector3D& shift) {
  // A rigid motion leaves an offset nothing of its own to change once its basis has moved.
  MoveSupportsOnce(
      faces, [&](MbSurface& s) { s.Move(shift); }, [](MbOffsetSurface& s) { s.Refresh(); });
  PArray<MbVertex> vertices(0, kCopyItemsDelta, false);
  PArray<MbCurveEdge> edges(0, kCopyItemsDelta, false);
  GetItemsArray(vertices, edges);
  for (MbCurveEdge* edge : edges)
    if (MbCurve3D* curve = edge->GetCurve()) curve->Move(shift);
  for (MbVertex* v : vertices) {
    MbCartPoint3D p = v->GetCartPoint();
    p.Move(shift);
    v->SetCartPoint(p);
  }
}

void MbFaceShell::Rotate(const MbAxis3D& axis, double angle) {
  // A rigid motion leaves an offset nothing of its own to change once its basis has moved.
  MoveSupportsOnce(
      faces, [&](MbSurface& s) { s.Rotate(axis, angle); }, [](MbOffsetSurface& s) { s.Refresh(); });
  PArray<MbVertex> vertices(0, kCopyItemsDelta, false);
  PArray<MbCurveEdge> edges(0, kCopyItemsDelta, false);
  GetItemsArray(vertices, edges);
  for (MbCurveEdge* edge : edges)
    if (MbCurve3D* curve = edge->GetCurve()) curve->Rotate(axis, angle);
  for (MbVertex* v : vertices) {
    MbCartPoint3D p = v->GetCartPoint();
    p.Rotate(axis, angle);
    v->SetCartPoint(p);
  }
}

void MbFaceShell::Scale(double sx, double sy, double sz) {
  SSArray<BinarySurface> records(faces.Count(), 1);
  auto treat = [&](MbSurface& s) {
    BinarySurface record;
    record.surface = &s;
    bool found = false;
    const unsigned at = records.FindIndex(record, found);
    if (found) return records[at];
    record.changed = s.Scale(sx, sy, sz, record.uFactor, record.vFactor);
    records.InsertInd(at, record);
    return record;
  };
  // The contact curve's 2D curve brought into the new parametrisation of its surface, over the
  // range it had.
  auto followContact = [&](MbSurfaceCurve& contact) {
    const BinarySurface record = treat(const_cast<MbSurface&>(contact.GetSurface()));
    if (!record.changed) return;
    MbCurve2D& c = contact.SetCurve();
    const double t1 = c.GetTMin(), t2 = c.GetTMax();
    double k = 1.0;
    c.Scale(record.uFactor, record.vFactor, k);
    MbCurve2D* moved = &c;
    SynchronizeParam(t1, t2, moved);
    if (moved != nullptr && moved != &c) contact.ChangeCurve(*moved);
    contact.Refresh();
  };
  for (MbFace* face : faces) {
    face->SetNetCache(nullptr);
    MbSurface* surface = face->GetSurface();
    if (surface == nullptr) continue;
    MbSurface& s = *Support(*surface);
    // Each surface an offset reaches down through, deepest first.
    const std::vector<MbSurface*> chain = BasisChain(s);
    for (size_t k = chain.size(); k-- > 1;) treat(*chain[k]);
    const BinarySurface record = treat(s);
    if (record.changed) face->Scale(record.uFactor, record.vFactor);
    // A bounded surface is not scaled itself (its support is): its box and limits follow.
    if (surface != &s) surface->Refresh();
    if (s.IsA() == gt_ChamferSurface || s.IsA() == gt_FilletSurface) {
      auto& blend = static_cast<MbSmoothSurface&>(s);
      followContact(blend.SetCurve1());
      followContact(blend.SetCurve2());
    }
  }
  PArray<MbVertex> vertices(0, kCopyItemsDelta, false);
  PArray<MbCurveEdge> edges(0, kCopyItemsDelta, false);
  GetItemsArray(vertices, edges);
  for (MbVertex* v : vertices) {
    MbCartPoint3D p = v->GetCartPoint();
    p.x *= sx;
    p.y *= sy;
    p.z *= sz;
    v->SetCartPoint(p);
  }
  for (MbCurveEdge* edge : edges) {
    MbCurve3D* curve = edge->GetCurve();
    if (curve == nullptr) continue;
    auto* onSurface = curve->IsA() == gt_SurfaceCurve ? dynamic_cast<MbSurfaceCurve*>(curve) : nullptr;
    if (onSurface == nullptr) {
      double factor = 1.0;
      curve->Scale(sx, sy, sz, factor);
      continue;
    }
    // The surface is treated once with the faces' supports; the 2D curve follows a new
    // parametrisation as a copy, since a bounded surface's contour or another curve may hold it.
    const BinarySurface record = treat(const_cast<MbSurface&>(onSurface->GetSurface()));
    if (record.changed) {
      MbCurve2D* c = onSurface->GetCurve().Duplicate();
      double k = 1.0;
      c->Scale(record.uFactor, record.vFactor, k);
      onSurface->ChangeCurve(*c);
    }
    onSurface->Refresh();
  }
}

void MbFaceShell::Reverse() {
  PArray<MbCurveEdge> edges(0, kCopyItemsDelta, false);
  GetEdgesArray(edges);
  for (MbFace* face : faces) face->Reverse();
  for (MbCurveEdge* edge : edges) {
    MbFace* plus = edge->GetFacePlus();
    edge->SetFacePlus(edge->GetFaceMinus());
    edge->SetFaceMinus(plus);
  }
}

void MbFaceShell::UnionWith(MbFaceShell& other) {
  if (&other == this) return;
  faces.Reserve(other.faces.Count());
  std::unordered_set<const MbFace*> held(faces.begin(), faces.end());
  for (unsigned i = 0; i < other.faces.Count(); ++i) {
    MbFace* face = other.faces[i];
    other.faces[i] = nullptr;
    if (face == nullptr) continue;
    if (held.insert(face).second)
      faces.Add(face); // other's count goes with the face
    else
      face->Release(); // this shell keeps its own count; other's is given back
  }
  other.faces.Flush(noDelete);
}

bool MbFaceShell::IsSame(const MbFaceShell& other) const {
  if (&other == this) return true;
  if (other.faces.Count() != faces.Count()) return false;
  for (unsigned i = 0; i < faces.Count(); ++i)
    if (!faces[i]->IsSame(*other.faces[i])) return false;
  return true;
}
