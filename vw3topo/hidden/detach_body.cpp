/*
 * Builds and holds the working model of a hidden-line calculation: surfaces from faces, edges with
 * their curves and shared vertices, and outline curves from chains of points. The faces of a solid
 * go in through AddFaces before its edges, because AddEdges finds both sides of an edge by
 * FindSurface, and an edge with a side missing is dropped. Surfaces and edge vertices are keyed by
 * matrix index and address, so one face under two matrices gives two surfaces. The initial edge
 * states and the depth order read the surfaces' hot places, which must be there first.
 */
#include "vw3topo/hidden/detach_body.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/detail/address_order.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/topology/loop.h"
#include "vw3topo/topology/oriented_edge.h"

// The flag says whether a list owns its items. outlineSideCurves, surfacesByFace and depthOrder
// only borrow from edgeCurves and surfaces; outlineCurves takes ownership later, in
// AddOutlineCurve.
MbDetachBody::MbDetachBody()
    : edges(10, true), vertices(10, true), edgeCurves(10, true), outlineCurves(10, false),
      outlineSideCurves(10, false), surfaces(10, true), surfacesByFace(10, false), depthOrder(10, false) {}

MbDetachBody::~MbDetachBody() {
  // Borrowing lists are emptied before the lists they point into, and curves before the vertices
  // and edges they were built on.
  depthOrder.Flush(defDelete);
  surfacesByFace.Flush(defDelete);
  surfaces.Flush(defDelete);
  outlineSideCurves.Flush(defDelete);
  outlineCurves.Flush(defDelete);
  edgeCurves.Flush(defDelete);
  vertices.Flush(defDelete);
  edges.Flush(defDelete);
}

void MbDetachBody::AddFaces(MbDetachMatrix* matrix, const RPArray<MbFace>& faces) {
  surfaces.Reserve(faces.Count());
  for (MbFace* face : faces) surfaces.Add(new MbDetachSurface(matrix, face));
  // The lookup is rebuilt at the next search, so that these faces are found.
  surfacesByFace.Flush(noDelete);
}

MbDetachSurface* MbDetachBody::FindSurface(const MbFace* face, MbDetachMatrix* matrix) {
  if (surfacesByFace.Count() == 0) {
    for (MbDetachSurface* s : surfaces) surfacesByFace.Add(s);
    if (surfacesByFace.Count() > 1) surfacesByFace.Sort(CompareSurfaceKey);
  }
  // This key serves only the comparison by matrix index and face; FindIndex returns 0 on a hit.
  MbDetachSurface key(matrix, const_cast<MbFace*>(face));
  size_t index = 0;
  if (surfacesByFace.FindIndex(&key, CompareSurfaceKey, index) != 0) return nullptr;
  return surfacesByFace[index];
}

namespace {

// While AddEdges takes in a solid's edges, the vertices it makes are appended and found through
// this index, and the list is sorted once at the end: inserting each in order would move the
// vertices after it every time. The sorted list comes out the same, since no two vertices compare
// equal. One batch at a time, as the whole calculation is single-threaded.
struct VertexBatch {
  MbDetachBody* body;
  std::map<std::pair<uint32_t, const MbVertex*>, MbDetachVertex*> index;
};
VertexBatch* currentBatch = nullptr;

} // namespace

void MbDetachBody::AddEdges(MbDetachMatrix* matrix, const RPArray<MbCurveEdge>& list) {
  VertexBatch batch{this, {}};
  VertexBatch* outer = currentBatch;
  if (outer == nullptr) {
    // Only this solid's vertices can be asked for: those of its key, found by bisection.
    const uint32_t key = matrix->index;
    // The bisection needs vertices sorted by key. Vertices already known go into the index, so
    // that a second call for the same solid reuses them.
    MbDetachVertex** first = std::lower_bound(vertices.begin(), vertices.end(), key,
                                              [](const MbDetachVertex* v, uint32_t k) { return v->key < k; });
    for (MbDetachVertex** v = first; v != vertices.end() && (*v)->key == key; ++v)
      batch.index[{key, (*v)->vertex}] = *v;
    currentBatch = &batch;
  }
  for (MbCurveEdge* edge : list)
    AddEdge(matrix, edge, FindSurface(edge->GetFacePlus(), matrix),
            FindSurface(edge->GetFaceMinus(), matrix));
  if (outer == nullptr) {
    currentBatch = nullptr;
    // The order is needed again by AddSorted, by the bisection above and by AddCrossingVertex,
    // which takes the last key as the greatest.
    if (vertices.Count() > 1) vertices.Sort(CompareVertexKey);
  }
}

void MbDetachBody::AddEdge(MbDetachMatrix* matrix, MbCurveEdge* edge, MbDetachSurface* plus,
                           MbDetachSurface* minus) {
  if (plus == nullptr || minus == nullptr) return;
  // A smooth seam is kept as an edge alone: it gets no MbDetachCurve and no vertices here.
  if (edge->IsSeam() && edge->IsSmooth()) {
    edges.Add(new MbDetachEdge(edge, plus, minus, matrix));
    return;
  }
  if (plus->edgeOn && minus->edgeOn) return;
  // Inner loop edges are dropped only while neither face has outlines; with outlines on either
  // side the edge stays and its curve is also listed in outlineSideCurves.
  if (!plus->hasOutlines && !minus->hasOutlines &&
      (IsInnerLoopEdge(*edge, *plus) || IsInnerLoopEdge(*edge, *minus)))
    return;
  MbDetachEdge* e = new MbDetachEdge(matrix, edge, plus, minus);
  if (e->curve == nullptr) {
    delete e;
    return;
  }
  // With a false sense the edge's end vertex becomes the start, so that s and f go with the lowest
  // and the highest parameter of the curve.
  MbVertex* start = edge->GetSense() ? edge->GetBegVertex() : edge->GetEndVertex();
  MbVertex* finish = edge->GetSense() ? edge->GetEndVertex() : edge->GetBegVertex();
  MbDetachVertex* f = finish != nullptr ? FindOrAddVertex(matrix, finish) : nullptr;
  MbDetachVertex* s = start != nullptr ? FindOrAddVertex(matrix, start) : nullptr;
  MbDetachCurve* c = new MbDetachCurve(e, e->curve->GetTMin(), e->curve->GetTMax(), s, f);
  if (plus->hasOutlines || minus->hasOutlines) outlineSideCurves.Add(c);
  edges.Add(e);
  edgeCurves.Add(c);
}

MbDetachVertex* MbDetachBody::FindOrAddVertex(MbDetachMatrix* matrix, MbVertex* vertex) {
  if (currentBatch != nullptr && currentBatch->body == this) {
    // A vertex not seen before gets a null slot, which is filled through the reference, so the map
    // is searched only once.
    MbDetachVertex*& slot = currentBatch->index[{matrix->index, vertex}];
    if (slot == nullptr) {
      slot = new MbDetachVertex(vertex, matrix->index, 0);
      vertices.Add(slot);
    }
    return slot;
  }
  MbDetachVertex* v = new MbDetachVertex(vertex, matrix->index, 0);
  size_t index = 0;
  // A null result means that an equal vertex is already listed, at index, and the new one is
  // surplus.
  if (vertices.AddSorted(v, CompareVertexKey, index) == nullptr) {
    delete v;
    return vertices[index];
  }
  return v;
}

MbDetachVertex* MbDetachBody::AddCrossingVertex(MbVertex* vertex) {
  const unsigned n = vertices.Count();
  // The last key is the greatest in the sorted list, so one more keeps the order without a search:
  // after 5 comes 6. Each call makes a new vertex, even for a vertex passed before. While a batch
  // of AddEdges is open the list is unsorted and this does not hold.
  const uint32_t key = n == 0 ? 0x7FFFFFFFu : vertices[n - 1]->key + 1u;
  MbDetachVertex* v = new MbDetachVertex(vertex, key, 1);
  vertices.Add(v);
  return v;
}

void MbDetachBody::AddOutlineCurves(MbDetachMatrix* matrix, MbDetachSurface* surface,
                                    const RPArray<SArray<MbCartPoint>>& chains) {
  if (surface == nullptr || surface->surface == nullptr) return;
  for (const SArray<MbCartPoint>* chain : chains) {
    if (chain == nullptr || chain->Count() == 0 || IsPointConfluent(*chain)) continue;
    MbCurve2D* curve = nullptr;
    if (IsPointOnLine(*chain)) {
      curve = new MbLineSegment((*chain)[0], (*chain)[chain->Count() - 1]);
    } else {
      // Square roots of the chord lengths; a point within the parameter tolerance of the point kept
      // before it is a duplicate.
      std::vector<MbCartPoint> kept(1, (*chain)[0]);
      // For the points (0, 0), (4, 0), (4, 9) the steps are 2 and 3 and the parameters 0, 2, 5;
      // the upper limit given to SetLimitParam is then 3 * deviateSag + 1.
      std::vector<double> params(1, 0.0);
      const unsigned n = chain->Count();
      for (unsigned i = 1; i < n; ++i) {
        const MbCartPoint& p = (*chain)[i];
        const MbCartPoint& q = kept.back();
        const double step = std::sqrt(std::hypot(p.x - q.x, p.y - q.y));
        if (!(step < Math3D::constParamEpsilon)) {
          kept.push_back(p);
          params.push_back(params.back() + step);
        } else if (i == n - 1) {
          // The last point is never dropped, or the outline would stop short of the chain's end.
          // It comes here when all points after the first were duplicates.
          if (kept.size() == 1) {
            kept.push_back(p);
            params.push_back(1.0);
          } else {
            kept.back() = p; // the last point takes the place and the parameter of the one before
          }
        }
      }
      SArray<MbCartPoint> points(static_cast<unsigned>(kept.size()));
      SArray<double> ts(static_cast<unsigned>(params.size()));
      for (const MbCartPoint& p : kept) points.Add(p);
      for (double t : params) ts.Add(t);
      SetLimitParam(ts, 0.0, ts.Count() * Math3D::deviateSag + 1.0);
      MbCubicSpline* spline = new MbCubicSpline();
      // A chain that gives no spline is skipped, and the other chains still get their outlines.
      if (!spline->Init(points, ts, false)) {
        delete spline;
        continue;
      }
      curve = spline;
    }
    MbSurfaceCurve* outline = new MbSurfaceCurve(*surface->surface, *curve, true);
    // This use count holds the surface curve while AddOutlineCurve works with it; Release gives it
    // back.
    ++outline->useCount;
    AddOutlineCurve(matrix, *outline, surface);
    outline->Release();
  }
}

void MbDetachBody::AddOutlineCurve(MbDetachMatrix* matrix, const MbSurfaceCurve& curve,
                                   MbDetachSurface* surface) {
  MbDetachEdge* e = new MbDetachEdge(matrix, curve, surface);
  if (e->curve == nullptr) {
    delete e;
    return;
  }
  MbDetachCurve* c = new MbDetachCurve(e, e->curve->GetTMin(), e->curve->GetTMax(), nullptr, nullptr);
  // Outline curves are not put into edgeCurves, so this list has to own them; the flag is set
  // before the first one is added.
  if (!outlineCurves.Owns()) outlineCurves.SetOwns(true);
  edges.Add(e);
  outlineCurves.Add(c);
}

int CompareSurfaceKey(const void* a, const void* b) {
  const MbDetachSurface* x = *static_cast<MbDetachSurface* const*>(a);
  const MbDetachSurface* y = *static_cast<MbDetachSurface* const*>(b);
  // The indices are compared, not subtracted, since an unsigned difference would wrap. Face
  // addresses change from run to run, so this order serves for lookup only.
  const uint32_t i = x->matrix->index, j = y->matrix->index;
  if (i != j) return i > j ? 1 : -1;
  return detail::CompareAddress(x->face, y->face);
}

int CompareVertexKey(const void* a, const void* b) {
  const MbDetachVertex* x = *static_cast<MbDetachVertex* const*>(a);
  const MbDetachVertex* y = *static_cast<MbDetachVertex* const*>(b);
  if (x->key != y->key) return x->key > y->key ? 1 : -1;
  return detail::CompareAddress(x->vertex, y->vertex);
}

// Curve i gets the entries 2i (true) and 2i + 1 (false); ends from an earlier call are dropped
// first.
unsigned MakeCurveEnds(const RPArray<MbDetachCurve>& curves, PArray<MbDtchBinary>& ends) {
  ends.Flush(defDelete);
  for (MbDetachCurve* c : curves) {
    ends.Add(new MbDtchBinary(c, true));
    ends.Add(new MbDtchBinary(c, false));
  }
  return ends.Count();
}

// Whatever is not found in loop 0 counts as inner, even an edge of some other face, so the caller
// must pass an edge of this one.
bool IsInnerLoopEdge(const MbCurveEdge& edge, const MbDetachSurface& surface) {
  if (!surface.edgeOn || surface.face == nullptr || surface.face->GetLoopsCount() < 2) return false;
  const MbLoop* first = surface.face->GetLoop(0);
  if (first == nullptr) return true;
  const unsigned n = first->GetEdgesCount();
  for (unsigned i = 0; i < n; ++i) {
    const MbOrientedEdge* o = first->GetOrientedEdge(static_cast<int>(i));
    if (o != nullptr && o->GetCurveEdge() == &edge) return false;
  }
  return true;
}

// The order of the tests decides. With an edge-on side only the hot places of the other side
// count, so an edge-on plus and a hot minus give 4. Outlines on either side leave the state as it
// was. Otherwise two hot sides give 2, one gives 4 and none gives 1.
void InitialEdgeState(MbDetachEdge& e) {
  const MbDetachSurface* P = e.plus;
  const MbDetachSurface* M = e.minus;
  const MbCurveEdge* edge = e.GetEdge();
  if (P == nullptr || M == nullptr || edge == nullptr) return;
  const bool hotP = P->hotPlaces.Count() != 0, hotM = M->hotPlaces.Count() != 0;
  if (IsInnerLoopEdge(*edge, *P) || IsInnerLoopEdge(*edge, *M))
    e.state = 7;
  else if (P->edgeOn)
    e.state = hotM ? 4 : 1;
  else if (M->edgeOn)
    e.state = hotP ? 4 : 1;
  else if (P->hasOutlines || M->hasOutlines)
    return;
  else
    e.state = hotP && hotM ? 2 : (hotP || hotM) ? 4 : 1;
}

void PrepareAllSurfaces(MbDetachBody& body, bool withHotPlaces) {
  for (MbDetachSurface* s : body.surfaces) PrepareSurface(*s, withHotPlaces);
}

namespace {

// The greater box[5] comes first; equal values give -1, never 0.
int CompareSurfaceDepth(const void* a, const void* b) {
  const MbDetachSurface* x = *static_cast<MbDetachSurface* const*>(a);
  const MbDetachSurface* y = *static_cast<MbDetachSurface* const*>(b);
  return x->box[5] >= y->box[5] ? -1 : 1;
}

} // namespace

// Surfaces without hot places are left out, so the order must be rebuilt when surfaces or hot
// places change. Values of 2, 7 and 5 in box[5] come out as 7, 5, 2. The flush deletes nothing, as
// the surfaces belong to body.surfaces.
void OrderSurfacesByDepth(MbDetachBody& body) {
  body.depthOrder.Flush(noDelete);
  for (unsigned i = body.surfaces.Count(); i-- > 0;)
    if (body.surfaces[i]->hotPlaces.Count() != 0) body.depthOrder.Add(body.surfaces[i]);
  if (body.depthOrder.Count() > 1) body.depthOrder.Sort(CompareSurfaceDepth);
}
