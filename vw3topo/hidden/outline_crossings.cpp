// The outlines of curved faces crossed with one another and with the edges of their faces in the
// faces' parameter planes, split there and at their cusps, and moved into the body's main list.
#include "vw3topo/hidden/outline_crossings.h"

#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/crossing_budget.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/detail/address_order.h"
#include "vw3topo/hidden/piece_boxes.h"
#include "vw3topo/hidden/piece_split.h"
#include "vw3topo/hidden/view_projection.h"

void FindOutlineCusps(MbDetachCurve& piece, SArray<double>& out) {
  if (piece.edge == nullptr) return;
  piece.MakeHotCurves();
  const PArraySort<MbHotCurve>& samples = piece.edge->Samples();
  const int last = LastSampleIndex(piece);
  if (last <= 0) return;
  const int first = FirstSampleIndex(piece);
  // The sign of the projected tangent against the projected face normal; on an outline the two are
  // at right angles, so the sign turns exactly where the projection turns back.
  auto cross = [&piece](const MbHotCurve& s) {
    MbVector n;
    ProjectedFaceNormal(piece, s.parameter, n, true);
    return n.x * s.vector.y - n.y * s.vector.x;
  };
  double c = cross(*samples[static_cast<unsigned>(first)]);
  bool pos = c > 0, small = std::fabs(c) < Math3D::angleEpsilon;
  for (int i = first + 1; i < last; ++i) {
    const MbHotCurve& s = *samples[static_cast<unsigned>(i)];
    c = cross(s);
    const bool pos1 = c > 0, small1 = std::fabs(c) < Math3D::angleEpsilon;
    if ((small1 || (!small && pos1 != pos)) && s.parameter >= piece.tmin && s.parameter <= piece.tmax)
      out.Add(s.parameter);
    pos = pos1;
    small = small1;
  }
}

int CompareEndSurface(const void* a, const void* b) {
  const MbDtchBinary* x = *static_cast<MbDtchBinary* const*>(a);
  const MbDtchBinary* y = *static_cast<MbDtchBinary* const*>(b);
  return detail::CompareAddress(x->GetSurface(), y->GetSurface());
}

int CompareOutlineSurface(const void* a, const void* b) {
  const MbDetachCurve* x = *static_cast<MbDetachCurve* const*>(a);
  const MbDetachCurve* y = *static_cast<MbDetachCurve* const*>(b);
  return detail::CompareAddress(x->edge->plus, y->edge->plus);
}

// MbDetachBody: the outline crossings.

void MbDetachBody::CrossOutlineEdge(MbDetachCurve& e, MbDetachCurve& o, bool plusSide,
                                    MbCrossingBudget* budget) {
  if (e.edge == nullptr || o.edge == nullptr || e.edge->curves2D == nullptr || o.edge->curves2D == nullptr)
    return;
  const MbCurve2D* oc = o.edge->curves2D->plusCurve;
  if (oc == nullptr) return;
  SArray<double> te, to;
  e.edge->curves2D->IntersectWith(te, *o.edge->curves2D, to, plusSide, budget);
  for (unsigned i = 0; i < te.Count() && i < to.Count(); ++i) {
    MbVector m;
    InwardDirection(*e.edge, te[i], m, plusSide);
    MbVector d;
    double t = to[i];
    oc->FirstDer(t, d);
    const double len = std::hypot(d.x, d.y);
    if (len != 0.0) d = MbVector(d.x / len, d.y / len);
    const double k = m.x * d.x + m.y * d.y;
    if (!(std::fabs(k) > Math3D::angleEpsilon)) continue;
    const bool before = k<0, after = k> 0;
    int ie = -1, io = -1;
    bool foundE = false, foundO = false, startE = false, finishE = false, startO = false, finishO = false;
    LocateBreakPoint(e, te[i], ie, foundE, startE, finishE);
    LocateBreakPoint(o, to[i], io, foundO, startO, finishO);
    if (foundE && foundO) continue;
    if (startE || finishE) {
      if (foundO) continue;
      MbDetachVertex* v = startE ? e.start : e.finish;
      // An end without a vertex gets the break point on a new crossing vertex.
      if (v == nullptr) v = AddCrossingVertex(nullptr);
      v->kind = 5;
      PutBreakPoint(o, io, v, to[i], before, after, false);
      continue;
    }
    MbDetachVertex* v = foundE   ? e.breaks[static_cast<unsigned>(ie)]->vertex
                        : foundO ? o.breaks[static_cast<unsigned>(io)]->vertex
                                 : AddCrossingVertex(nullptr);
    v->kind = 5;
    if (!foundE) PutBreakPoint(e, ie, v, te[i], true, true, false);
    if (!foundO) PutBreakPoint(o, io, v, to[i], before, after, false);
  }
}

void MbDetachBody::SplitOutlinesAtCusps() {
  if (!outlineCurves.Owns()) return;
  outlineSideCurves.Flush(defDelete);
  outlineSideCurves.SetOwns(true);
  const unsigned n = outlineCurves.Count();
  SArray<double> cusps;
  // One budget of cusps for the step: a well-formed outline turns back at a few places, a damaged
  // one at nearly every sample, and every cusp makes a piece that is sampled and crossed anew.
  // Once it is spent the outlines are no longer cut at cusps.
  MbCrossingBudget budget(MbCrossingBudget::kCusps);
  for (unsigned i = 0; i < n && i < outlineCurves.Count(); ++i) {
    MbDetachCurve& piece = *outlineCurves[i];
    cusps.Flush();
    if (!budget.Spent()) FindOutlineCusps(piece, cusps);
    for (unsigned k = 0; k < cusps.Count() && budget.Take(); ++k) AddCuspBreak(piece, cusps[k]);
    SplitAtBreaks(piece, outlineSideCurves);
  }
  for (MbDetachCurve* c : outlineSideCurves) outlineCurves.Add(c);
  outlineSideCurves.SetOwns(false);
  outlineSideCurves.Flush(noDelete);
}

void MbDetachBody::CrossOutlines() {
  outlineCurves.SetOwns(true);
  if (outlineCurves.Count() != 0) {
    PArraySort<MbDtchBinary> ends(1, true);
    MakeCurveEnds(outlineSideCurves, ends);
    ends.Sort(CompareEndSurface);
    outlineCurves.Sort(CompareOutlineSurface);
    // One budget for every crossing of this step: the pairs of a face's outlines grow with the
    // square of their count, and each pair's sweep with the product of their samples.
    MbCrossingBudget budget(MbCrossingBudget::ForCurves(outlineCurves.Count() + outlineSideCurves.Count()));
    const unsigned n = outlineCurves.Count();
    for (unsigned first = 0; first < n;) {
      unsigned end = first + 1;
      while (end < n && CompareOutlineSurface(&outlineCurves[first], &outlineCurves[end]) == 0) ++end;
      for (unsigned q = first + 1; q < end; ++q)
        for (unsigned p = first; p < q && !budget.Spent(); ++p)
          CrossOutlinePair(*outlineCurves[q], *outlineCurves[p], &budget);
      MbDtchBinary probe(outlineCurves[first], true);
      size_t at = 0;
      if (ends.FindIndex(&probe, CompareEndSurface, at) == 0) {
        unsigned stop = static_cast<unsigned>(at);
        while (stop < ends.Count() && ends[stop]->GetSurface() == probe.GetSurface()) ++stop;
        for (unsigned k = first; k < end; ++k)
          for (unsigned j = static_cast<unsigned>(at); j < stop; ++j)
            CrossOutlineEdge(*ends[j]->curve, *outlineCurves[k], ends[j]->begin, &budget);
      }
      first = end;
    }
    for (unsigned k = outlineSideCurves.Count(); k-- > 0;)
      if (outlineSideCurves[k]->state == 7) outlineSideCurves.RemoveInd(k, noDelete);
    for (unsigned k = edgeCurves.Count(); k-- > 0;)
      if (edgeCurves[k]->state == 7) edgeCurves.RemoveInd(k, defDelete);
    SplitOutlineSideCurves(true);
    SplitOutlines();
    if (outlineCurves.Count() != 0) {
      MakeOutlineEnds();
      SplitOutlinesAtCusps();
      outlineCurves.Sort(CompareCurveKey);
      const MbDetachEdge* previous = nullptr;
      for (MbDetachCurve* c : outlineCurves) {
        MbDetachEdge* own = c->edge;
        if (own != nullptr && own == previous) {
          // A copy on the outline's samples: its parts are sampled by one walk, not one each.
          c->edge = new MbDetachEdge(*own);
          edges.Add(c->edge);
        }
        previous = own;
        edgeCurves.Add(c);
      }
      outlineCurves.Flush(noDelete);
    }
    ends.Flush(defDelete);
  }
  outlineCurves.SetOwns(false);
}
