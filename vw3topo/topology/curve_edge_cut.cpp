// Cutting an edge in two at a curve parameter, and truncating it to one side of one.
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/loop.h"
#include "vw3topo/topology/name.h"

namespace {

constexpr int kSurfaceIntersectionCurve = 37;

MbSurfaceIntersectionCurve* Intersection(MbCurve3D* c) {
  if (c == nullptr || c->IsA() != kSurfaceIntersectionCurve) return nullptr;
  return static_cast<MbSurfaceIntersectionCurve*>(c);
}

// Bit 0 of the tag in the ids and in the alternative ids: the name now stands for a piece.
void MarkCut(MbName& name) {
  name.Ids().SetTag(static_cast<unsigned char>(name.Ids().GetTag() | 1));
  if (const MbVerIdArr* alt = name.AltIds()) {
    // The alternative list belongs to this (non-const) name.
    MbVerIdArr* a = const_cast<MbVerIdArr*>(alt);
    a->SetTag(static_cast<unsigned char>(a->GetTag() | 1));
  }
}

} // namespace

MbCurveEdge* MbCurveEdge::CuttingEdge(double t, bool endPart) {
  MbSurfaceIntersectionCurve* x = Intersection(curve);
  if (x == nullptr || begin == nullptr || end == nullptr) return nullptr;
  // This edge is held for the call too: the loops' insertions step through its faces.
  ++useCount;
  int lp = -1, ip = -1, lm = -1, im = -1;
  MbLoop* loopP = nullptr;
  MbLoop* loopM = nullptr;
  const bool plus = FindOrientedEdgePlus(lp, loopP, ip);
  const bool minus = FindOrientedEdgeMinus(lm, loopM, im);
  x->InsertPoints(t);
  MbCartPoint3D px;
  x->PointOn(t, px);
  MbSurfaceIntersectionCurve* c = x->BreakCurve(t, endPart == sense);
  if (c == nullptr) {
    --useCount;
    return nullptr;
  }
  auto* v = new MbVertex(px);
  MbCurveEdge* e = endPart ? new MbCurveEdge(*v, *end, *c, sense) : new MbCurveEdge(*begin, *v, *c, sense);
  // Held for the call: the loops' insertions below may not be the only holders, and the faces'
  // steps look at the edge.
  ++e->useCount;
  if (endPart)
    SetEndVertex(*v);
  else
    SetBegVertex(*v);
  e->SetFacePlus(facePlus);
  e->SetFaceMinus(faceMinus);
  e->SetLabel(GetLabel());
  e->SetName() = GetName();
  MarkCut(SetName());
  MarkCut(e->SetName());
  SetChanged();
  if (plus && loopP != nullptr) {
    const MbOrientedEdge* at = loopP->GetOrientedEdge(ip);
    auto* oe = new MbOrientedEdge(*e, true);
    if (at != nullptr) oe->SetLabel(at->GetLabel());
    if (endPart)
      loopP->AddEdgeAfter(*oe, ip);
    else
      loopP->InsertEdge(ip, *oe);
  }
  if (minus && loopM != nullptr) {
    // The plus use went in earlier in the same loop: the minus use moved up by one.
    if (plus && loopM == loopP && ip < im) ++im;
    const MbOrientedEdge* at = loopM->GetOrientedEdge(im);
    auto* oe = new MbOrientedEdge(*e, false);
    if (at != nullptr) oe->SetLabel(at->GetLabel());
    if (endPart)
      loopM->InsertEdge(im, *oe);
    else
      loopM->AddEdgeAfter(*oe, im);
  }
  --e->useCount; // the caller takes it when no loop holds it
  --useCount;
  return e;
}

void MbCurveEdge::TruncateEdge(double& t, bool keepEnd) {
  MbSurfaceIntersectionCurve* x = Intersection(curve);
  if (x == nullptr) return;
  x->InsertPoints(t);
  const double other = keepEnd ? GetTEndVertex() : GetTBegVertex();
  if (!x->TruncateCurve(t, other)) return;
  SetChanged();
  t = keepEnd ? GetTBegVertex() : GetTEndVertex();
  MbCartPoint3D px;
  double tp = t;
  x->PointOn(tp, px);
  MbVertex* old = keepEnd ? begin : end;
  if (old != nullptr && old->GetCartPoint() == px) return;
  auto* v = new MbVertex(px);
  if (keepEnd)
    SetBegVertex(*v);
  else
    SetEndVertex(*v);
}
