/*
 * Cuts projected curve pieces at their recorded break points and later joins neighbours that need
 * no cut between them. A piece holds its break points in parameter order, with a flag for the side
 * before and after each. Crossings are recorded first, clearing the flag of a side to be dropped;
 * splitting then gives state 1 to a section with a cleared flag. The vertex kind stored with a
 * break decides whether merging may undo it.
 */
#include "vw3topo/hidden/piece_split.h"

#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/vertex.h"

// The tolerance test comes first, so a parameter within constParamRegion of a break point, on
// either side, matches it (2); otherwise 1 places it before and 0 after.
int CompareBreakParam(const double* t, const MbBreakPoint* bp) {
  if (std::fabs(*t - bp->t) < Math3D::constParamRegion) return 2;
  return *t < bp->t ? 1 : 0;
}

void LocateBreakPoint(const MbDetachCurve& piece, double t, int& index, bool& found, bool& nearStart,
                      bool& nearFinish) {
  const double near = 10.0 * Math3D::constParamRegion;
  nearStart = std::fabs(t - piece.tmin) < near;
  nearFinish = std::fabs(t - piece.tmax) < near;
  found = false;
  // Stays -1 for an empty list, which PutBreakPoint takes as a request to append.
  index = -1;
  const unsigned n = piece.breaks.Count();
  if (n == 0) return;
  size_t at = 0;
  found = piece.breaks.FindPlace<const double*>(&t, CompareBreakParam, at, 0, n - 1);
  index = static_cast<int>(at > n ? n : at);
}

// The midpoint alone decides for the whole piece, so SplitOutlines cuts the outlines at their
// breaks before calling this. A missing curve or surface counts as outside and gives state 1.
bool ClassifyOutlinePiece(MbDetachCurve& piece) {
  const MbDetachEdge* e = piece.edge;
  const MbCurve2D* c = e != nullptr && e->curves2D != nullptr ? e->curves2D->plusCurve : nullptr;
  const MbSurface* s =
      e != nullptr && e->plus != nullptr && e->plus->face != nullptr ? e->plus->face->GetSurface() : nullptr;
  bool inside = false;
  if (c != nullptr && s != nullptr) {
    double t = 0.5 * (piece.tmin + piece.tmax);
    MbCartPoint uv;
    c->PointOn(t, uv);
    inside = s->PointClassification(uv) >= 0;
  }
  piece.state = inside ? 4 : 1;
  return inside;
}

void PutBreakPoint(MbDetachCurve& piece, int index, MbDetachVertex* vertex, double t, bool before, bool after,
                   bool merge) {
  // Merging only clears flags and never sets one, so several crossings at one break point give the
  // same result in any order.
  if (merge) {
    if (index < 0 || static_cast<unsigned>(index) >= piece.breaks.Count()) return;
    MbBreakPoint* bp = piece.breaks[static_cast<unsigned>(index)];
    if (!before) bp->flag0 = false;
    if (!after) bp->flag1 = false;
    return;
  }
  if (vertex == nullptr) return;
  MbBreakPoint* bp = new MbBreakPoint(vertex, t, before, after);
  if (index < 0)
    piece.breaks.Add(bp);
  else
    piece.breaks.InsertInd(static_cast<size_t>(index), bp);
}

// MbDetachBody: splitting and joining of pieces.

void MbDetachBody::AddCuspBreak(MbDetachCurve& piece, double t) {
  const double region = Math3D::constParamRegion;
  if (std::fabs(t - piece.tmin) < region || std::fabs(t - piece.tmax) < region) return;
  const unsigned n = piece.breaks.Count();
  unsigned k = 0;
  while (k < n && !(piece.breaks[k]->t > t)) ++k;
  if (k < n && !(piece.breaks[k]->t - t > region)) return;
  MbDetachVertex* v = AddCrossingVertex(nullptr);
  // MergePieces does not join across kind 4, so a cusp stays a cut although both flags are set.
  v->kind = 4;
  piece.breaks.InsertInd(k, new MbBreakPoint(v, t, true, true));
}

// The piece keeps its first section and the target receives the others. With range 0 to 10 and
// breaks at 3 and 7, the target gets 7 to 10, the piece shrinks to 0 to 3, then 3 to 7 is added,
// in state 1 if flag1 at 3 or flag0 at 7 is cleared.
bool MbDetachBody::SplitAtBreaks(MbDetachCurve& p, PArraySort<MbDetachCurve>& target) {
  PArraySort<MbBreakPoint>& b = p.breaks;
  if (b.Count() == 0 || !target.Owns()) return false;
  const double region = Math3D::constParamRegion;
  // Saved first, because the state 1 set below concerns the first section only; the others start
  // from the old state.
  const int32_t state = p.state;
  if (std::fabs(b[0]->t - p.tmin) < region) {
    if (p.start == nullptr) p.start = b[0]->vertex;
    if (!b[0]->flag1 || (b.Count() >= 2 && !b[1]->flag0)) p.state = 1;
    b.RemoveInd(0);
  } else if (!b[0]->flag0) {
    p.state = 1;
  }
  unsigned n = b.Count();
  if (n > 0 && std::fabs(b[n - 1]->t - p.tmax) < region) {
    if (p.finish == nullptr) p.finish = b[n - 1]->vertex;
    b.RemoveInd(--n);
  }
  if (n > 0) {
    auto part = [&p](double t1, double t2, MbDetachVertex* s, MbDetachVertex* f, bool keep, int32_t st) {
      MbDetachCurve* c = new MbDetachCurve(p.edge, t1, t2, s, f);
      c->forward = p.forward;
      c->state = keep ? st : 1;
      return c;
    };
    // Built before tmax and finish are overwritten, since this section needs the old end.
    target.Add(part(b[n - 1]->t, p.tmax, b[n - 1]->vertex, p.finish, b[n - 1]->flag1, state));
    p.tmax = b[0]->t;
    p.finish = b[0]->vertex;
    for (unsigned i = 1; i < n; ++i)
      target.Add(
          part(b[i - 1]->t, b[i]->t, b[i - 1]->vertex, b[i]->vertex, b[i - 1]->flag1 && b[i]->flag0, state));
  }
  p.ResetBoxAndMarks();
  return true;
}

namespace {
void SplitListInto(MbDetachBody& body, PArraySort<MbDetachCurve>& list, bool empty) {
  const unsigned n = list.Count();
  for (unsigned i = 0; i < n && i < list.Count(); ++i) body.SplitAtBreaks(*list[i], body.edgeCurves);
  if (empty) list.Flush(defDelete);
}
} // namespace

void MbDetachBody::SplitOutlineCurves(bool empty) { SplitListInto(*this, outlineCurves, empty); }

void MbDetachBody::SplitOutlineSideCurves(bool empty) { SplitListInto(*this, outlineSideCurves, empty); }

void MbDetachBody::SplitOutlines() {
  const unsigned n = outlineCurves.Count();
  for (unsigned i = 0; i < n && i < outlineCurves.Count(); ++i)
    SplitAtBreaks(*outlineCurves[i], outlineCurves);
  // Walks backwards so that a removal does not shift the pieces still to be classified.
  for (unsigned k = outlineCurves.Count(); k-- > 0;) {
    ClassifyOutlinePiece(*outlineCurves[k]);
    if (outlineCurves[k]->state == 1) outlineCurves.RemoveInd(k, defDelete);
  }
}

void MbDetachBody::MakeOutlineEnds() {
  for (MbDetachCurve* c : outlineCurves) {
    const MbCurve3D* curve = c->edge != nullptr ? c->edge->curve : nullptr;
    if (curve == nullptr) continue;
    for (bool atStart : {true, false}) {
      MbDetachVertex*& end = atStart ? c->start : c->finish;
      if (end != nullptr) continue;
      double t = atStart ? c->tmin : c->tmax;
      MbCartPoint3D p;
      curve->PointOn(t, p);
      MbVertex* v = new MbVertex(p);
      end = AddCrossingVertex(v);
      end->kind = 5;
    }
  }
}

void MbDetachBody::CrossOutlinePair(MbDetachCurve& a, MbDetachCurve& b, MbCrossingBudget* budget) {
  if (a.edge == nullptr || b.edge == nullptr || a.edge->curves2D == nullptr || b.edge->curves2D == nullptr)
    return;
  MbDetachCurve2D& ca = *a.edge->curves2D;
  SArray<double> ta, tb;
  ca.IntersectWith(ta, *b.edge->curves2D, tb, true, budget);
  const MbSurface* s =
      a.edge->plus != nullptr && a.edge->plus->face != nullptr ? a.edge->plus->face->GetSurface() : nullptr;
  for (unsigned i = 0; i < ta.Count() && i < tb.Count(); ++i) {
    if (s != nullptr && ca.plusCurve != nullptr) {
      double t = ta[i];
      MbCartPoint uv;
      ca.plusCurve->PointOn(t, uv);
      if (s->PointClassification(uv) < 0) continue;
    }
    int ia = -1, ib = -1;
    bool foundA = false, foundB = false, startA = false, finishA = false, startB = false, finishB = false;
    LocateBreakPoint(a, ta[i], ia, foundA, startA, finishA);
    LocateBreakPoint(b, tb[i], ib, foundB, startB, finishB);
    // Each piece is judged alone, so one may be cut where the other already has a break or ends.
    // If neither needs a break, no vertex is made.
    const bool okA = !foundA && !startA && !finishA, okB = !foundB && !startB && !finishB;
    if (!okA && !okB) continue;
    MbDetachVertex* v = AddCrossingVertex(nullptr);
    v->kind = 5;
    if (okA) PutBreakPoint(a, ia, v, ta[i], true, true, false);
    if (okB) PutBreakPoint(b, ib, v, tb[i], true, true, false);
  }
}

void MbDetachBody::MergePieces() {
  if (edgeCurves.Count() < 2) return;
  edgeCurves.Sort(CompareCurveKey);
  MbDetachCurve* q = edgeCurves[0];
  for (unsigned k = 1; k < edgeCurves.Count();) {
    MbDetachCurve* r = edgeCurves[k];
    bool join = q->finish != nullptr && q->edge == r->edge && (q->state == 1) == (r->state == 1);
    const int32_t kind = join ? q->finish->kind : 0;
    join = join && (kind == 2 || kind == 3 || kind == 5);
    // Kind 5 joins only where the view tangent is not almost along z: (0.001, 0, 1) passes, since
    // 0.001 exceeds about 0.0001, while (0, 0, 1) or a zero vector keeps the cut. The two
    // parameters must also meet.
    if (join && kind == 5) {
      double t = q->tmax;
      MbVector3D v;
      ViewCurveDerivative(*q, t, v);
      const double len = v.Length();
      join = (std::fabs(v.x) > 0.0001 * len || std::fabs(v.y) > 0.0001 * len) &&
             std::fabs(q->tmax - r->tmin) < Math3D::constParamEpsilon;
    }
    if (join) {
      q->tmax = r->tmax;
      q->finish = r->finish;
      // The index k stays put, so q can absorb a whole run: 0 to 3, 3 to 7 and 7 to 10 become 0 to
      // 10.
      edgeCurves.RemoveInd(k, defDelete);
    } else {
      q = r;
      ++k;
    }
  }
}
