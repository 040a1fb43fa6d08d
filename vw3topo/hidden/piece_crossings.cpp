// Crossings of projected pieces before the occlusion passes: the pair sweeps over the pieces'
// boxes, the crossing of one pair (closed form or box sweep with Newton solves) and the recording
// of a crossing as break points by the depths and sides of the two pieces.
#include "vw3topo/hidden/piece_crossings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/piece_boxes.h"
#include "vw3topo/hidden/piece_split.h"
#include "vw3topo/hidden/view_projection.h"

namespace {

bool OverlapY(const detail::RangeBox& a, const detail::RangeBox& b) {
  return std::fmax(a.ymin, b.ymin) <= std::fmin(a.ymax, b.ymax);
}

bool HasOutlines(const MbDetachSurface* s) { return s != nullptr && s->hasOutlines; }

// The pieces meet at a vertex: one's start or finish is the other's start or finish. Ends without
// a vertex meet nothing.
bool ShareEndVertex(const MbDetachCurve& r, const MbDetachCurve& s) {
  return (r.start != nullptr && (r.start == s.start || r.start == s.finish)) ||
         (r.finish != nullptr && (r.finish == s.finish || r.finish == s.start));
}

bool SameMatrix(const MbDetachCurve& r, const MbDetachCurve& s) {
  return r.edge != nullptr && s.edge != nullptr && r.edge->matrix == s.edge->matrix;
}

// Two pieces of one solid beside the same face without outlines never cross in a way that
// matters: the face's own edges meet only at its border.
bool SharesPlainFace(const MbDetachSurface* p, const MbDetachSurface* m, const MbDetachSurface* sp,
                     const MbDetachSurface* sm) {
  if (p != nullptr && (p == sp || p == sm) && !p->hasOutlines) return true;
  if (m != nullptr && (m == sm || m == sp) && !m->hasOutlines) return true;
  return false;
}

// Pieces of one solid that share a vertex are skipped only if all four faces lack outlines. A
// single face with outlines keeps the pair in, since such pieces may cross again away from the
// vertex.
bool SkipFirstPassPair(const MbDetachCurve& r, const MbDetachCurve& s) {
  if (!SameMatrix(r, s)) return false;
  const MbDetachSurface *rp = r.edge->plus, *rm = r.edge->minus, *sp = s.edge->plus, *sm = s.edge->minus;
  if (SharesPlainFace(rp, rm, sp, sm)) return true;
  if (!HasOutlines(rp) && !HasOutlines(rm) && !HasOutlines(sp) && !HasOutlines(sm))
    return ShareEndVertex(r, s);
  return false;
}

bool SkipSecondPassPair(const MbDetachCurve& v, const MbDetachCurve& c) {
  if (!SameMatrix(v, c)) return false;
  const MbDetachSurface *vp = v.edge->plus, *vm = v.edge->minus, *cp = c.edge->plus, *cm = c.edge->minus;
  if (SharesPlainFace(vp, vm, cp, cm)) return true;
  if (!HasOutlines(vp) && !HasOutlines(vm)) return ShareEndVertex(v, c);
  return false;
}

// v brought into [lo, hi]; a window with lo above hi moves only a value strictly between them, to lo.
double IntoWindow(double v, double lo, double hi) {
  // A window turns round when the sample lies further than its half range outside the piece:
  // sample 0, half range 1 and piece [2, 3] give lo = 2 and hi = 1. Then 1.5 becomes 2, while 0.5
  // and 3 stay.
  if (lo <= hi) return v < lo ? lo : (v > hi ? hi : v);
  return (v < lo && v > hi) ? lo : v;
}

bool NearEnd(double t, const MbDetachCurve& c) {
  return std::fabs(t - c.tmin) < Math3D::constParamRegion || std::fabs(t - c.tmax) < Math3D::constParamRegion;
}

// A crossing's parameter on the piece: on a closed edge curve a crossing at the seam may come out
// a whole period off a piece that starts or ends there (at 0 for a piece ending at the period, or
// the other way round); it is moved onto the piece. False when it lies beyond the piece even so.
bool OntoPiece(const MbDetachCurve& c, double& t) {
  const double region = Math3D::constParamRegion;
  auto inside = [&c, region](double x) { return x > c.tmin - region && x < c.tmax + region; };
  if (inside(t)) return true;
  const MbCurve3D* curve = c.edge != nullptr ? c.edge->curve : nullptr;
  if (curve == nullptr || !curve->IsClosed()) return false;
  const double period = curve->GetTMax() - curve->GetTMin();
  if (!std::isfinite(period) || !(period > 0.0)) return false;
  // For a period of 6.283 and a piece from 5 to 6.283, a crossing found at 0 fails at -6.283 and
  // fits at 6.283.
  for (double shifted : {t - period, t + period}) {
    if (inside(shifted)) {
      t = shifted;
      return true;
    }
  }
  return false;
}

// The sweep's work list of B's hot boxes: kept for the module so that a sweep allocates nothing
// once it has grown; it never owns the boxes.
PArraySort<MbHotRect>& SweepList() {
  static PArraySort<MbHotRect> list(1, false);
  return list;
}

// Points and tangents of both pieces at the solver's unknowns, with the residual A - B.
void EvaluatePair(MbIntersectCurveDirection& d, MbIntersector& s, bool tangents) {
  // The clamped parameters are written back, so the solver goes on from values inside the windows
  // and not from its own overshoot.
  s.x[0] = IntoWindow(s.x[0], d.aLow, d.aHigh);
  s.x[1] = IntoWindow(s.x[1], d.bLow, d.bHigh);
  ProjectCurvePoint(*d.a, s.x[0], d.pointA, &d.viewA);
  ProjectCurvePoint(*d.b, s.x[1], d.pointB, &d.viewB);
  d.residualX = d.pointA.x - d.pointB.x;
  d.residualY = d.pointA.y - d.pointB.y;
  if (tangents) {
    ProjectCurveDerivative(*d.a, s.x[0], d.tangentA, &d.viewA, &d.viewTangentA);
    ProjectCurveDerivative(*d.b, s.x[1], d.tangentB, &d.viewB, &d.viewTangentB);
  }
}

void AddOrMerge(MbDetachCurve& c, int index, bool found, MbDetachVertex* v, double t, bool before,
                bool after) {
  PutBreakPoint(c, index, found ? nullptr : v, t, before, after, found);
}

} // namespace

// MbDetachBody: the two preparation steps of the occlusion passes.

void MbDetachBody::CrossFirstPassPieces() {
  // Flush comes before SetOwns(false): a list that still owns its pieces deletes them here, and
  // would only forget them if the flag were cleared first. Afterwards the list merely borrows
  // pieces from edgeCurves.
  outlineCurves.Flush(defDelete);
  outlineCurves.SetOwns(false);
  for (MbDetachCurve* c : edgeCurves)
    if (c->state == 4) outlineCurves.Add(c);
  SortOutlineCurvesByBox();
  MbCrossingBudget budget(MbCrossingBudget::ForCurves(outlineCurves.Count()));
  const unsigned n = outlineCurves.Count();
  for (unsigned i = 0; i < n && !budget.Spent(); ++i) {
    MbDetachCurve& r = *outlineCurves[i];
    for (unsigned j = i + 1; j < n && !budget.Spent(); ++j) {
      MbDetachCurve& s = *outlineCurves[j];
      if (s.box.xmin > r.box.xmax) break;
      if (!OverlapY(r.box, s.box) || SkipFirstPassPair(r, s)) continue;
      CrossPieces(*this, r, s, &budget);
    }
  }
  // Crossings are only recorded as break points during the sweep; dividing waits until it is over,
  // so the list and the boxes hold still while it runs.
  SplitOutlineCurves(false);
}

void MbDetachBody::CrossSecondPassPieces() {
  outlineCurves.Flush(defDelete);
  outlineCurves.SetOwns(false);
  outlineSideCurves.Flush(defDelete);
  outlineSideCurves.SetOwns(false);
  for (MbDetachCurve* c : edgeCurves) {
    if (c->state == 5)
      outlineCurves.Add(c);
    else if (c->state == 2 || c->state == 3)
      outlineSideCurves.Add(c);
  }
  SortOutlineCurvesByBox();
  SortOutlineSideCurvesByBox();
  MbCrossingBudget budget(MbCrossingBudget::ForCurves(outlineCurves.Count() + outlineSideCurves.Count()));
  for (MbDetachCurve* c : outlineSideCurves) {
    if (budget.Spent()) break;
    for (unsigned k = 0; k < outlineCurves.Count();) {
      MbDetachCurve* v = outlineCurves[k];
      if (v->box.xmax < c->box.xmin) {
        outlineCurves.DetachInd(k); // left of this candidate and of every later one
        continue;
      }
      if (v->box.xmin > c->box.xmax) break;
      ++k;
      // The state 5 piece has to be the first argument, because AddCrossing tells the second pass
      // by a.state and then breaks only b.
      if (OverlapY(v->box, c->box) && !SkipSecondPassPair(*v, *c)) CrossPieces(*this, *v, *c, &budget);
    }
  }
  outlineCurves.Flush(defDelete);
  SplitOutlineSideCurves(true);
}

void CrossPieces(MbDetachBody& body, MbDetachCurve& a, MbDetachCurve& b, MbCrossingBudget* budget) {
  if (budget != nullptr && !budget->Take()) return;
  // True means settled in closed form, even when nothing crosses, so two straight pieces do not
  // reach the solver.
  if (CrossStraightPieces(body, a, b)) return;
  SArray<double> ta, tb;
  IntersectPieces(a, ta, b, tb, budget);
  for (unsigned i = 0; i < ta.Count() && i < tb.Count(); ++i) AddCrossing(body, a, ta[i], b, tb[i]);
}

bool CrossStraightPieces(MbDetachBody& body, MbDetachCurve& a, MbDetachCurve& b) {
  if (!IsStraightPiece(a) || !IsStraightPiece(b)) return false;
  a.MakeHotCurves();
  b.MakeHotCurves();
  a.MakeHotRects();
  b.MakeHotRects();
  if (a.hotRects.Count() == 0 || b.hotRects.Count() == 0) return true;
  const MbHotCurve* sa = a.hotRects[0]->hotCurve;
  const MbHotCurve* sb = b.hotRects[0]->hotCurve;
  if (sa == nullptr || sb == nullptr) return true;
  const MbCartPoint &Pa = sa->point, &Pb = sb->point;
  const MbVector &Da = sa->vector, &Db = sb->vector;
  const double dx = Pa.x - Pb.x, dy = Pa.y - Pb.y;
  // Solves Pa + u * Da = Pb + w * Db by cross products; u and w count from the samples'
  // parameters. For Pa = (0, 0), Da = (1, 1), Pb = (2, 0), Db = (0, 1): dx = -2, dy = 0, la = -2,
  // det = -1, so u = 2, and w = -2 / -1 = 2, both at (2, 2).
  const double la = dx * Db.y - Db.x * dy;
  const double det = Db.x * Da.y - Da.x * Db.y;
  // The products in det carry rounding errors in proportion to their size, so the threshold grows
  // with the directions: lengths of 1000 along x and y give 1e6 * 2^-52, about 2.2e-10.
  // determinantMin is the floor for short ones.
  const double least =
      std::max((std::fabs(Da.x) + std::fabs(Da.y)) * (std::fabs(Db.x) + std::fabs(Db.y)) * 0x1p-52,
               Math3D::determinantMin);
  if (!(std::fabs(la) < Math3D::determinantMax) || !(std::fabs(det) > least)) return true;
  const double region = Math3D::constParamRegion;
  const double ua = la / det + sa->parameter;
  if (!(ua > a.tmin - region && ua < a.tmax + region)) return true;
  const double ub = (dx * Da.y - Da.x * dy) / det + sb->parameter;
  if (!(ub > b.tmin - region && ub < b.tmax + region)) return true;
  AddCrossing(body, a, ua, b, ub);
  return true;
}

void IntersectPieces(MbDetachCurve& a, SArray<double>& ta, MbDetachCurve& b, SArray<double>& tb,
                     MbCrossingBudget* budget) {
  if (a.edge == nullptr || b.edge == nullptr || a.edge->matrix == nullptr) return;
  if (budget != nullptr && budget->Spent()) return;
  // The solver belongs to the matrix and not to this call, so x, f and dx hold only until the next
  // solve; x[0] stands for a and x[1] for b.
  MbIntersector& solver = a.edge->matrix->solver;
  MbIntersectCurveDirection context(a, b);
  a.MakeHotRects();
  b.MakeHotRects();
  PArraySort<MbHotRect>& work = SweepList();
  work.Flush(defDelete);
  for (MbHotRect* r : b.hotRects) work.Add(r);
  const double region = Math3D::constParamRegion;
  bool spent = false;
  for (const MbHotRect* ra : a.hotRects) {
    if (spent) break;
    for (unsigned k = 0; k < work.Count();) {
      const MbHotRect* rb = work[k];
      // The boxes of a ascend by their low x, so a box of b left of this one is left of all that
      // follow and can go. DetachInd moves the next box to k, hence no increment.
      if (rb->box.xmax < ra->box.xmin) {
        work.DetachInd(k);
        continue;
      }
      if (rb->box.xmin > ra->box.xmax) break;
      ++k;
      // Every box pair the sweep meets is paid for, solved or not: a damaged piece can bring the
      // walk's full count of boxes into one place.
      if (budget != nullptr && !budget->Take()) {
        spent = true;
        break;
      }
      if (!OverlapY(ra->box, rb->box) || ra->hotCurve == nullptr || rb->hotCurve == nullptr) continue;
      if (!StartFromSamples(a, *ra, b, *rb)) continue;
      const double tas = ra->hotCurve->parameter, tbs = rb->hotCurve->parameter;
      // The search stays near the sample and on the piece: sample 2, half range 0.5 and a piece
      // from 1.8 to 4 give the window 1.8 to 2.5.
      context.aLow = std::max(tas - ra->parameter, a.tmin);
      context.aHigh = std::min(tas + ra->parameter, a.tmax);
      context.bLow = std::max(tbs - rb->parameter, b.tmin);
      context.bHigh = std::min(tbs + rb->parameter, b.tmax);
      solver.SetNumber(20, 20);
      solver.InitTwo(&context, CrossFunc, BlankNotDet, CrossOut);
      bool converged = solver.TwoDimIterator();
      if (!converged && std::fabs(context.residualX) < Math3D::absEpsilon &&
          std::fabs(context.residualY) < Math3D::absEpsilon) {
        // The curves touch without a clean crossing: a foot from the end that is fixed, or the
        // closest approach when neither parameter is at an end.
        const bool endA = NearEnd(solver.x[0], a), endB = NearEnd(solver.x[1], b);
        if (endA && endB) continue;
        if (endB) {
          // Here b is at its end and stays put: only the parameter of a moves, and pointB keeps
          // the value of the last pair evaluation.
          context.footMode = true;
          solver.SetNumber(8, 8);
          solver.InitOne(&context, FootFunc);
          converged = solver.OneDimIterator();
        } else if (endA) {
          context.footMode = false;
          solver.SetNumber(8, 8);
          solver.InitOne(&context, FootFunc);
          // The one-variable solve works on x[0], so the parameter of b moves there while that of
          // a waits in x[1]. A failed solve needs no swap back, since the pair is dropped right
          // after.
          std::swap(solver.x[0], solver.x[1]);
          converged = solver.OneDimIterator();
          if (converged) std::swap(solver.x[0], solver.x[1]);
        } else {
          solver.SetNumber(8, 8);
          // CrossOut still asks for a vanishing residual, so a closest approach with a gap between
          // the curves is not taken as a crossing.
          solver.InitTwo(&context, NearestFunc, BlankNotDet, CrossOut);
          converged = solver.TwoDimIterator();
        }
      }
      if (!converged) continue;
      double x0 = solver.x[0], x1 = solver.x[1];
      if (!OntoPiece(a, x0) || !OntoPiece(b, x1)) continue;
      bool duplicate = false;
      // Neighbouring boxes share a sample and can both converge to the crossing there. Agreement
      // of either parameter is enough to call it the same one.
      for (unsigned i = 0; i < ta.Count() && i < tb.Count() && !duplicate; ++i)
        duplicate = std::fabs(ta[i] - x0) < region || std::fabs(tb[i] - x1) < region;
      if (!duplicate) {
        ta.Add(x0);
        tb.Add(x1);
      }
    }
  }
  work.Flush(defDelete);
}

// Leaves the start values for the pair solve in solver.x. The linear step from both samples is
// taken when it stays within both half ranges. A longer one, below three half ranges on each
// piece, is discarded and the samples themselves serve; beyond that, or with a zero determinant,
// the box pair is given up.
bool StartFromSamples(MbDetachCurve& a, const MbHotRect& ra, MbDetachCurve& b, const MbHotRect& rb) {
  (void)b;
  if (a.edge == nullptr || a.edge->matrix == nullptr || ra.hotCurve == nullptr || rb.hotCurve == nullptr)
    return false;
  MbIntersector& solver = a.edge->matrix->solver;
  const MbHotCurve &sa = *ra.hotCurve, &sb = *rb.hotCurve;
  const double ha = ra.parameter, hb = rb.parameter;
  bool okA = false, okB = false;
  SampleNewtonStep(a, sa, ha, okA, sb, hb, okB);
  if (okA && okB) {
    solver.x[0] = sa.parameter - solver.dx[0];
    solver.x[1] = sb.parameter - solver.dx[1];
    return true;
  }
  if (solver.degenerate) return false;
  if (std::fabs(solver.dx[0]) < 3.0 * ha && std::fabs(solver.dx[1]) < 3.0 * hb) {
    solver.x[0] = sa.parameter;
    solver.x[1] = sb.parameter;
    return true;
  }
  return false;
}

// One Newton step on A - B from the samples' points and tangents, without evaluating the curves.
// df is filled by unknown first, then coordinate, and dx is to be subtracted. With a at (0, 0)
// along (1, 0) and b at (2, -1) along (0, 1), f = (-2, 1) and dx = (-2, -1): a moves on by 2 and b
// by 1, meeting at (2, 0).
void SampleNewtonStep(MbDetachCurve& a, const MbHotCurve& sa, double ha, bool& okA, const MbHotCurve& sb,
                      double hb, bool& okB) {
  okA = okB = false;
  if (a.edge == nullptr || a.edge->matrix == nullptr) return;
  MbIntersector& solver = a.edge->matrix->solver;
  solver.degenerate = false;
  solver.recompute = true;
  solver.f[0] = sa.point.x - sb.point.x;
  solver.f[1] = sa.point.y - sb.point.y;
  solver.df[0][0] = sa.vector.x;
  solver.df[0][1] = sa.vector.y;
  solver.df[1][0] = -sb.vector.x;
  solver.df[1][1] = -sb.vector.y;
  solver.TwoDimNewtonDelta();
  if (solver.det == 0.0) {
    solver.degenerate = true;
    return;
  }
  okA = std::fabs(solver.dx[0]) < ha;
  okB = std::fabs(solver.dx[1]) < hb;
}

// Records one crossing as break points, in four stages: find breaks or ends already at the
// parameters, decide by depth which piece is in front, flag the part of the back piece on one side
// of the front one, and store. In the second pass only b is broken; in the first both pieces are,
// at one common vertex.
void AddCrossing(MbDetachBody& body, MbDetachCurve& a, double ta, MbDetachCurve& b, double tb) {
  const bool front5 = a.state == 5;
  bool aBefore = true, aAfter = true, bBefore = true, bAfter = true;
  int ia = -1, ib = -1;
  bool foundA = false, foundB = false, aStart = false, aFinish = false, bStart = false, bFinish = false;
  LocateBreakPoint(a, ta, ia, foundA, aStart, aFinish);
  LocateBreakPoint(b, tb, ib, foundB, bStart, bFinish);
  const bool aEnd = aStart || aFinish, bEnd = bStart || bFinish;
  if (!front5 && ((foundA && foundB) || (aEnd && bEnd))) return;

  a.MakeBox();
  b.MakeBox();
  const double size = (a.box.xmax - a.box.xmin + a.box.ymax - a.box.ymin) +
                      (b.box.xmax - b.box.xmin + b.box.ymax - b.box.ymin);
  // Boxes of 300 by 100 and 50 by 50 add up to 500 and allow a depth difference of 0.5; below a
  // sum of 1 the tolerance stays at 0.001.
  const double tol = size >= 1.0 ? 0.001 * size : 0.001;
  // The depths on copies: CurveDepth corrects its parameter into the curve's range, which would
  // move a crossing at a closed curve's seam a whole period off the piece.
  double da = ta, db = tb;
  const double za = CurveDepth(a, da), zb = CurveDepth(b, db);
  const bool aFront = za > zb;
  bool near = std::fabs(za - zb) < tol;
  // Besides equal depths, near covers crossings that are to leave all flags set: the front piece
  // ends there, or in the second pass a is not the one in front.
  if (!near) near = front5 ? (!aFront || aEnd) : (aFront ? aEnd : bEnd);
  bool tangential = false;
  if (!near) {
    MbDetachCurve& front = aFront ? a : b;
    MbDetachCurve& back = aFront ? b : a;
    const double tf = aFront ? ta : tb, tk = aFront ? tb : ta;
    MbVector normal, tangent;
    ProjectedCurveNormal(front, tf, normal);
    ProjectedCurveTangent(back, tk, tangent);
    // Positive when the back piece runs towards the side the front's normal points to. Normal (0,
    // 1) and tangent (0.6, 0.8) give 0.8, which clears the flag of the part after the crossing;
    // the reversed tangent gives -0.8 and clears the one before.
    const double v = tangent * normal;
    bool& backBefore = aFront ? bBefore : aBefore;
    bool& backAfter = aFront ? bAfter : aAfter;
    if (v > Math3D::angleRegion) {
      backAfter = false;
    } else if (v < -Math3D::angleRegion) {
      backBefore = false;
    } else {
      near = true;
      tangential = true;
    }
  }
  if (front5) {
    MbDetachVertex* v = nullptr;
    if (!foundB) {
      v = body.AddCrossingVertex(nullptr);
      v->kind = near ? 3 : 2;
    }
    AddOrMerge(b, ib, foundB, v, tb, bBefore, bAfter);
    return;
  }
  if (tangential) return;
  MbDetachVertex* v = nullptr;
  // An existing vertex is preferred, breaks before ends, so that both pieces meet at one vertex
  // and no second one arises at the same spot.
  if (foundA) v = a.breaks[static_cast<unsigned>(ia)]->vertex;
  if (v == nullptr && foundB) v = b.breaks[static_cast<unsigned>(ib)]->vertex;
  if (v == nullptr && aStart) v = a.start;
  if (v == nullptr && aFinish) v = a.finish;
  if (v == nullptr && bStart) v = b.start;
  if (v == nullptr && bFinish) v = b.finish;
  if (v == nullptr) v = body.AddCrossingVertex(nullptr);
  if (v->kind != 4 && v->kind != 5) v->kind = near ? 3 : 2;
  AddOrMerge(b, ib, foundB, v, tb, bBefore, bAfter);
  // The two pieces are different ones, so the insertion into b leaves the index ia valid.
  AddOrMerge(a, ia, foundA, v, ta, aBefore, aAfter);
}

void CrossFunc(MbIntersector& s) {
  MbIntersectCurveDirection& d = *static_cast<MbIntersectCurveDirection*>(s.data);
  EvaluatePair(d, s, s.recompute);
  s.f[0] = d.residualX;
  s.f[1] = d.residualY;
  if (s.recompute) {
    s.df[0][0] = d.tangentA.x;
    s.df[0][1] = d.tangentA.y;
    s.df[1][0] = -d.tangentB.x;
    s.df[1][1] = -d.tangentB.y;
  }
}

void FootFunc(MbIntersector& s) {
  MbIntersectCurveDirection& d = *static_cast<MbIntersectCurveDirection*>(s.data);
  if (d.footMode) {
    s.x[0] = IntoWindow(s.x[0], d.aLow, d.aHigh);
    ProjectCurvePoint(*d.a, s.x[0], d.pointA, &d.viewA);
    ProjectCurveDerivative(*d.a, s.x[0], d.tangentA, &d.viewA, &d.viewTangentA);
  } else {
    s.x[0] = IntoWindow(s.x[0], d.bLow, d.bHigh);
    ProjectCurvePoint(*d.b, s.x[0], d.pointB, &d.viewB);
    ProjectCurveDerivative(*d.b, s.x[0], d.tangentB, &d.viewB, &d.viewTangentB);
  }
  const MbVector r = d.pointA - d.pointB;
  d.residualX = r.x;
  d.residualY = r.y;
  if (d.footMode) {
    s.f[0] = r * d.tangentA;
    if (s.recompute) {
      ProjectCurveSecondDerivative(*d.a, s.x[0], d.curvatureA, &d.viewA, &d.viewTangentA);
      s.df[0][0] = d.curvatureA * r + d.tangentA * d.tangentA;
    }
  } else {
    s.f[0] = r * d.tangentB;
    if (s.recompute) {
      ProjectCurveSecondDerivative(*d.b, s.x[0], d.curvatureB, &d.viewB, &d.viewTangentB);
      s.df[0][0] = d.curvatureB * r - d.tangentB * d.tangentB;
    }
  }
}

// Closest approach: both components vanish when A - B is perpendicular to both tangents. Moving b
// changes r by -tangentB, which gives df[1][0] its minus, so the matrix is not symmetric.
void NearestFunc(MbIntersector& s) {
  MbIntersectCurveDirection& d = *static_cast<MbIntersectCurveDirection*>(s.data);
  EvaluatePair(d, s, true);
  const MbVector r(d.residualX, d.residualY);
  s.f[0] = r * d.tangentA;
  s.f[1] = r * d.tangentB;
  if (s.recompute) {
    ProjectCurveSecondDerivative(*d.a, s.x[0], d.curvatureA, &d.viewA, &d.viewTangentA);
    ProjectCurveSecondDerivative(*d.b, s.x[1], d.curvatureB, &d.viewB, &d.viewTangentB);
    const double ab = d.tangentA * d.tangentB;
    s.df[0][0] = d.curvatureA * r + d.tangentA * d.tangentA;
    s.df[0][1] = ab;
    s.df[1][0] = -ab;
    s.df[1][1] = d.curvatureB * r - d.tangentB * d.tangentB;
  }
}

void CrossOut(MbIntersector& s) {
  const MbIntersectCurveDirection& d = *static_cast<const MbIntersectCurveDirection*>(s.data);
  // A small step alone could be a stall and a small residual alone a mere near pass, so both are
  // needed.
  s.success = std::fabs(s.dx[0]) < Math3D::constParamEpsilon &&
              std::fabs(s.dx[1]) < Math3D::constParamEpsilon && std::fabs(d.residualX) < Math3D::absEpsilon &&
              std::fabs(d.residualY) < Math3D::absEpsilon;
  // This can only turn recomputation off: derivatives are renewed while count is below fullCount,
  // and after that the last matrix serves.
  if (s.recompute && !s.success) s.recompute = static_cast<int>(s.count) < static_cast<int>(s.fullCount);
}
