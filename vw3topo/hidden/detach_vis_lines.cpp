// The hidden-line engine: view and input, the calculation with its two occlusion passes, the
// results as 3D curves, the drivers and the queries on piece ends.
#include "vw3topo/hidden/detach_vis_lines.h"

#include <algorithm>
#include <type_traits>

#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/detail/address_order.h"
#include "vw3topo/hidden/occlusion.h"
#include "vw3topo/hidden/outline_trace.h"
#include "vw3topo/hidden/space_piece.h"
#include "vw3topo/hidden/vestige.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/hidden/visial_lines.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {

// The list emptied by its owning flag and its storage given back.
template <class T>
void EmptyAndTrim(PArray<T>& list) {
  list.Flush(defDelete);
  list.SetMaxCount(0);
}

} // namespace

MbDetachVisLines3D::MbDetachVisLines3D()
    : distance(0.0), central(false), solids(nullptr), lumpMatrices(nullptr), lumpTags(nullptr),
      matrices(nullptr), ownsSolids(false), ends(1, true) {}

MbDetachVisLines3D::~MbDetachVisLines3D() { ResetSolids(); }

void MbDetachVisLines3D::SetPlacement(const MbPlacement3D& place) {
  // The matrices have the old view multiplied in, so they must go; the next TakeSolids builds them
  // again from the new placement.
  DropMatrices();
  placement.Init(place);
  placement.GetMatrixInto(viewMatrix);
}

void MbDetachVisLines3D::SetDistance(double d) {
  DropMatrices();
  distance = d;
  central = MbDetachMatrix::IsCentral(d);
}

void MbDetachVisLines3D::SetSolid(MbSolid& solid) {
  // Letting go first also covers setting the same solid again: its count drops without deletion
  // and rises again in CaptureSolids.
  ResetSolids();
  ownsSolids = true;
  solids = new PArray<MbSolid>(1, 1, false);
  solids->Add(&solid);
  CaptureSolids();
}

void MbDetachVisLines3D::SetLumps(const SArray<MbLump>& lumps) {
  ResetSolids();
  const unsigned n = lumps.Count();
  ownsSolids = true;
  solids = new PArray<MbSolid>(n, 1, false);
  lumpMatrices = new PArray<MbMatrix3D>(n, 1, false);
  lumpTags = new RPArray<IfComponent>(n, 1);
  for (unsigned i = 0; i < n; ++i) {
    const MbLump& lump = lumps[i];
    // Skipping before all three Add calls keeps the lists in step. With solids in lumps 0 and 2
    // only, lump 2 gets index 1 in solids, lumpMatrices and lumpTags alike.
    if (lump.solid == nullptr) continue; // a lump without a solid has nothing to draw
    solids->Add(lump.solid);
    // Only the address inside the caller's array is kept, so the lumps must stay in place for as
    // long as TakeSolids may still build matrices from them.
    lumpMatrices->Add(const_cast<MbMatrix3D*>(&lump.placement));
    lumpTags->Add(lump.component);
  }
  CaptureSolids();
}

void MbDetachVisLines3D::ResetSolids() {
  if (solids != nullptr) {
    // The hold is let go without deleting: a solid that nobody else counts stays the caller's.
    for (MbSolid* s : *solids)
      if (s != nullptr) --s->useCount;
    // The flag covers the list object alone; the list itself does not own its solids, so deleting
    // it leaves them untouched.
    if (ownsSolids) {
      ownsSolids = false;
      delete solids;
    }
    solids = nullptr;
  }
  delete lumpMatrices;
  lumpMatrices = nullptr;
  DropMatrices();
  delete lumpTags;
  lumpTags = nullptr;
}

void MbDetachVisLines3D::CaptureSolids() {
  if (solids == nullptr) return;
  for (MbSolid* s : *solids)
    if (s != nullptr) ++s->useCount;
}

void MbDetachVisLines3D::DropMatrices() {
  delete matrices;
  matrices = nullptr;
}

void MbDetachVisLines3D::TakeSolids(bool withEdges) {
  const unsigned n = solids != nullptr ? solids->Count() : 0;
  // Matrices survive from one calculation to the next until a setter drops them, so this block
  // runs once for each combination of view and solids.
  if (matrices == nullptr) {
    matrices = new PArray<MbDetachMatrix>(n, 1, true);
    for (unsigned i = 0; i < n; ++i) {
      const MbMatrix3D* lump =
          lumpMatrices != nullptr && i < lumpMatrices->Count() ? (*lumpMatrices)[i] : nullptr;
      // Points are row vectors, so the left factor acts first: the lump's placement is applied,
      // then the view. Swapping the factors would give a different transform.
      const MbMatrix3D m = lump != nullptr ? *lump * viewMatrix : viewMatrix;
      // The position i becomes the matrix's index, by which CollectCurves later finds the lump's
      // tag.
      matrices->Add(new MbDetachMatrix(m, central, distance, i));
    }
  }
  PArraySort<MbFace> faces(1, false);
  for (unsigned i = 0; i < n; ++i) {
    CollectFaces(*(*solids)[i], faces);
    body.AddFaces((*matrices)[i], faces);
    // The scratch list is emptied for the next solid, whose AddFaces call would otherwise get
    // these faces again; noDelete because they belong to the solid.
    faces.Flush(noDelete);
  }
  PrepareAllSurfaces(body, true);
  if (!withEdges) return;
  PArraySort<MbCurveEdge> edges(1, false);
  for (unsigned i = 0; i < n; ++i) {
    (*solids)[i]->GetEdgesArray(edges);
    body.AddEdges((*matrices)[i], edges);
    edges.Flush(noDelete);
  }
}

void MbDetachVisLines3D::MakeOutlines() {
  for (MbDetachSurface* s : body.surfaces) {
    for (unsigned i = 0; i < s->outlines.Count(); ++i) {
      MbSurfaceCurve* curve = s->outlines[i];
      if (curve == nullptr) continue;
      // This extra count keeps the curve alive during AddOutlineCurve; afterwards Release gives it
      // up, and the curve lives on only if somebody else counts it.
      ++curve->useCount;
      body.AddOutlineCurve(s->matrix, *curve, s);
      curve->Release();
      // The list owns its curves, so the slot is cleared to keep EmptyAndTrim below from deleting
      // a curve that Release has already dealt with.
      s->outlines[i] = nullptr;
    }
    if (s->seeds.Count() != 0) {
      PArraySort<SArray<MbCartPoint>> chains(2, true);
      chains.Reserve(2);
      // Seeds are traced into chains of parameter points within the sag tolerance, and the body
      // makes its outline curves from them; the chains themselves are deleted right after.
      TraceOutlines(*s, Math3D::deviateSag, chains);
      body.AddOutlineCurves(s->matrix, s, chains);
      chains.Flush(defDelete);
    }
    EmptyAndTrim(s->seeds);
    EmptyAndTrim(s->outlines);
  }
}

// The steps build on each other: surfaces and edges are taken in, outlines added and crossed,
// pieces classified, and only then is occlusion tested. The first pass turns state 4 into 5 or 1,
// the second turns state 2 into 3 or 1. Of these, 1 means hidden, while 3 and 5 are both visible
// to CollectCurves.
void MbDetachVisLines3D::Calculate(bool hidden, bool smooth) {
  TakeSolids(true);
  MakeOutlines();
  body.CrossOutlines();
  body.ClassifyPieces();
  if (!smooth) {
    // Walking down from the end keeps the indices still to be visited valid, since a removal
    // shifts only the entries behind it.
    for (unsigned k = body.edgeCurves.Count(); k-- > 0;) {
      const MbDetachCurve* c = body.edgeCurves[k];
      if (c->edge != nullptr && c->edge->smooth) body.edgeCurves.RemoveInd(k, defDelete);
    }
  }
  if (hidden) {
    body.MakeAllHotCurves();
    OrderSurfacesByDepth(body);
    // The depth order, the surfaces' boxes and hot places stay as they are through both passes.
    const MbOcclusionIndex index(body);
    // TestPiece reads the index through this member, so it must be set before FirstPass.
    occlusion = &index;
    body.CrossFirstPassPieces();
    FirstPass();
    body.CrossSecondPassPieces();
    SecondPass();
    // The index is local to this block, so the pointer must not outlast it.
    occlusion = nullptr;
  } else {
    // Without hidden-line removal nothing is tested, and each remaining piece counts as visible.
    for (MbDetachCurve* c : body.edgeCurves) c->state = 3;
  }
  for (MbDetachSurface* s : body.depthOrder) EmptyAndTrim(s->hotPlaces);
  body.depthOrder.Flush(noDelete);
  body.depthOrder.SetMaxCount(0);
  // A piece that TestPiece found hidden was already cleared there.
  for (MbDetachCurve* c : body.edgeCurves)
    if (c->state != 1) c->Clear();
  EmptyAndTrim(body.outlineSideCurves);
  EmptyAndTrim(body.outlineCurves);
  // The edges themselves stay, because CollectCurves still reads their curve, smooth flag and
  // matrix; just their working data is given up.
  for (MbDetachEdge* e : body.edges) {
    delete e->curves2D;
    e->curves2D = nullptr;
    EmptyAndTrim(e->hotCurves);
  }
}

void MbDetachVisLines3D::FirstPass() {
  body.outlineCurves.Flush(defDelete);
  for (unsigned i = 0; i < body.edgeCurves.Count(); ++i) {
    MbDetachCurve* c = body.edgeCurves[i];
    if (c->state == 4) TestPiece(*c, true);
  }
}

void MbDetachVisLines3D::SecondPass() {
  body.outlineSideCurves.Flush(defDelete);
  for (unsigned i = 0; i < body.edgeCurves.Count(); ++i) {
    MbDetachCurve* c = body.edgeCurves[i];
    // Pieces the first pass settled as 5 or 1 are passed over here.
    if (c->state == 2) TestPiece(*c, false);
  }
}

void MbDetachVisLines3D::TestPiece(MbDetachCurve& piece, bool firstPass) {
  // Each pass accepts one starting state, so a piece that is already settled keeps its result.
  if (!(piece.state == 4 && firstPass) && !(piece.state == 2 && !firstPass)) return;
  MbCartPoint3D p;
  MbCartPoint uvPlus, uvMinus;
  // One middle point decides for the whole piece. This is valid only if the piece does not change
  // visibility along its length, so the crossing step of a pass must run before its tests.
  MiddleViewPoint(piece, p, uvPlus, uvMinus);
  const MbDetachSurface* plus = piece.edge != nullptr ? piece.edge->plus : nullptr;
  const MbDetachSurface* minus = piece.edge != nullptr ? piece.edge->minus : nullptr;
  const bool visible = occlusion != nullptr ? occlusion->IsPointVisible(p, uvPlus, uvMinus, plus, minus)
                                            : IsPointVisible(body, p, uvPlus, uvMinus, plus, minus);
  if (visible) {
    piece.state = firstPass ? 5 : 3;
  } else {
    piece.state = 1;
    piece.Clear();
  }
}

template <class Curve>
void MbDetachVisLines3D::CollectCurves(RPArray<Curve>* visible, RPArray<Curve>* hidden,
                                       RPArray<Curve>* smoothVisible, RPArray<Curve>* smoothHidden) {
  // Merging comes first and works on the body itself, so the loop below sees the merged pieces.
  body.MergePieces();
  for (MbDetachCurve* c : body.edgeCurves) {
    const MbDetachEdge* e = c->edge;
    if (e == nullptr || e->curve == nullptr) continue;
    const bool isHidden = c->state == 1;
    // Pieces left in any other state, such as 2 or 4, have no decided visibility and are not
    // output.
    if (!isHidden && c->state != 3 && c->state != 5) continue;
    // Visibility and the edge's smooth flag together choose the list: a piece in state 1 on a
    // smooth edge goes to smoothHidden, one in state 5 on a sharp edge to visible.
    RPArray<Curve>* list =
        isHidden ? (e->smooth ? smoothHidden : hidden) : (e->smooth ? smoothVisible : visible);
    // A null list means the caller does not want this kind, so the piece is skipped before a curve
    // is made for it.
    if (list == nullptr) continue;
    MbCurve3D* curve = nullptr;
    if (!SpacePiece(*this, *c, c->tmin, c->tmax, curve)) continue;
    if constexpr (std::is_same<Curve, MbCurve3D>::value) {
      list->Add(curve);
    } else {
      // After SetSolid there are no tags: the curves come untagged.
      const uint32_t i = e->matrix != nullptr ? e->matrix->index : 0;
      IfComponent* tag = lumpTags != nullptr && i < lumpTags->Count() ? (*lumpTags)[i] : nullptr;
      list->Add(new MbCurve3DSolid(tag, curve));
    }
  }
}

void MbDetachVisLines3D::GetCurves(RPArray<MbCurve3D>* visible, RPArray<MbCurve3D>* hidden,
                                   RPArray<MbCurve3D>* smoothVisible, RPArray<MbCurve3D>* smoothHidden) {
  CollectCurves(visible, hidden, smoothVisible, smoothHidden);
}

void MbDetachVisLines3D::GetSolidCurves(RPArray<MbCurve3DSolid>* visible, RPArray<MbCurve3DSolid>* hidden,
                                        RPArray<MbCurve3DSolid>* smoothVisible,
                                        RPArray<MbCurve3DSolid>* smoothHidden) {
  CollectCurves(visible, hidden, smoothVisible, smoothHidden);
}

void CalculateSolid(MbDetachVisLines3D& engine, const MbPlacement3D& place, double distance, MbSolid& solid,
                    bool hidden, bool smooth) {
  // The setters drop what was derived from the former view or solids, so Calculate has to come
  // last, when placement, distance and solid are all in place.
  engine.SetPlacement(place);
  engine.SetDistance(distance);
  engine.SetSolid(solid);
  engine.Calculate(hidden, smooth);
}

void CalculateLumps(MbDetachVisLines3D& engine, const MbPlacement3D& place, double distance,
                    const SArray<MbLump>& lumps, bool hidden, bool smooth) {
  engine.SetPlacement(place);
  engine.SetDistance(distance);
  engine.SetLumps(lumps);
  engine.Calculate(hidden, smooth);
}

int CompareEnds(const void* a, const void* b) {
  // The arguments point at list slots that themselves hold pointers, hence the double indirection.
  // Ends at one vertex compare equal and so stand side by side after sorting, which
  // IsDetachVertexVisible relies on.
  const MbDtchBinary* x = *static_cast<MbDtchBinary* const*>(a);
  const MbDtchBinary* y = *static_cast<MbDtchBinary* const*>(b);
  return detail::CompareAddress(x->GetVertex(), y->GetVertex());
}

bool IsEndVertexVisible(const PArraySort<MbDtchBinary>& ends, const MbDtchBinary& end) {
  return IsDetachVertexVisible(ends, end.GetVertex());
}

// The list must already be sorted by CompareEnds, as the binary search finds the first end at v
// and the loop then walks the run of ends sharing it. One piece that is not hidden is enough:
// states 1, 1, 5 give true, while 1, 1 gives false.
bool IsDetachVertexVisible(const PArraySort<MbDtchBinary>& ends, const MbDetachVertex* v) {
  if (v == nullptr) return false;
  // The first end at v, by the order CompareEnds sorts with.
  MbDtchBinary* const* first =
      std::lower_bound(ends.begin(), ends.end(), v, [](const MbDtchBinary* e, const MbDetachVertex* key) {
        return detail::CompareAddress(e->GetVertex(), key) < 0;
      });
  for (MbDtchBinary* const* i = first; i != ends.end() && (*i)->GetVertex() == v; ++i)
    if ((*i)->curve->state != 1) return true;
  // A vertex at which no end is listed also comes out as not visible.
  return false;
}

void SetVertexVisibility(const PArraySort<MbDtchBinary>& ends, const MbDtchBinary& end,
                         MbVestigeVertex& record) {
  record.visible = IsEndVertexVisible(ends, end);
}

void SetVertexVisibility(const PArraySort<MbDtchBinary>& ends, const MbDetachVertex* vertex,
                         MbVestigeVertex& record) {
  // A null vertex is allowed and sets the record to not visible.
  record.visible = IsDetachVertexVisible(ends, vertex);
}
