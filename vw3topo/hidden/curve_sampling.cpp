/*
 * Covers parameter-plane curves with sorted boxes and finds where two such curves cross.
 * MbDetachCurve2D::IntersectWith makes both sets of boxes on demand, rejects curves whose whole
 * boxes are apart, then lets IntersectSampledCurves sweep the small boxes and start a Newton solve
 * for each promising pair, with Cross2DFunc evaluating the system. Boxes are made once and kept
 * with their curve, while the solver lives for one call of IntersectWith. The sweep relies on both
 * lists being in the order of CompareBoxLowX.
 */
#include "vw3topo/hidden/curve_sampling.h"

#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/detach_edge.h"

int CompareBoxLowX(const void* a, const void* b) {
  const MbHotRect* ra = *static_cast<MbHotRect* const*>(a);
  const MbHotRect* rb = *static_cast<MbHotRect* const*>(b);
  return ra->box.xmin >= rb->box.xmin ? 1 : -1;
}

namespace detail {

// Gaps of 0.2 before and 0.4 after the sample give h = 0.3; the first sample has only the gap
// after it, the last only the gap before. The sample's own point needs no Add, as it lies midway
// between the two tangent points.
double SampleBox(MbHotCurve* const* s, unsigned i, unsigned m, RangeBox& box) {
  box.SetEmpty();
  const MbHotCurve& c = *s[i];
  double hp = 0.0, hn = 0.0;
  if (i > 0) {
    box.Add(s[i - 1]->point.x, s[i - 1]->point.y);
    hp = std::fabs(c.parameter - s[i - 1]->parameter);
  }
  if (i < m) {
    box.Add(s[i + 1]->point.x, s[i + 1]->point.y);
    hn = std::fabs(c.parameter - s[i + 1]->parameter);
  }
  const double h = (i > 0 && i < m) ? (hp + hn) / 2.0 : (i > 0 ? hp : hn);
  const MbCartPoint lo = c.point - h * c.vector, hi = c.point + h * c.vector;
  box.Add(lo.x, lo.y);
  box.Add(hi.x, hi.y);
  // Without this margin a box around a straight stretch parallel to an axis would have no width or
  // no height.
  const double w = Math3D::constParamRegion;
  box.xmin -= w;
  box.xmax += w;
  box.ymin -= w;
  box.ymax += w;
  return h;
}

void BoxOfHotRects(const PArraySort<MbHotRect>& rects, RangeBox& box) {
  const double e = Math3D::lengthEpsilon;
  // A side moves only when a box passes it, and then goes e beyond, so the result exceeds the true
  // extent by at most e. With xmax at 5 + e, a box ending at 5 + e/2 changes nothing.
  for (const MbHotRect* r : rects) {
    const double xs[2] = {r->box.xmin, r->box.xmax}, ys[2] = {r->box.ymin, r->box.ymax};
    for (double x : xs) {
      if (x > box.xmax) box.xmax = x + e;
      if (x < box.xmin) box.xmin = x - e;
    }
    for (double y : ys) {
      if (y > box.ymax) box.ymax = y + e;
      if (y < box.ymin) box.ymin = y - e;
    }
  }
}

} // namespace detail

void SampleCurve2D(const MbCurve2D& c, PArraySort<MbHotRect>& boxes, detail::RangeBox& box) {
  if (boxes.Count() == 0) {
    const double tmin = c.GetTMin(), tmax = c.GetTMax();
    const double tend = tmax - Math3D::constParamRegion;
    // The negated test also returns for a NaN bound. Past this line the walk gives at least tmin
    // and tmax, so m below is at least 1 and each sample has a neighbour.
    if (!(tend > tmin) || !std::isfinite(tmin) || !std::isfinite(tmax)) return;
    SArray<double> params;
    detail::SampleWalk(
        tmin, tmax, Math3D::constParamRegion,
        [&c](double t) { return c.DeviationStep(t, Math3D::deviateSag); }, params);
    // This list does not own the samples: each passes to the box made for it.
    PArraySort<MbHotCurve> samples(10, false);
    for (unsigned k = 0; k < params.Count(); ++k) {
      MbCartPoint p;
      MbVector d;
      c._PointOn(params[k], p);
      c._FirstDer(params[k], d);
      samples.Add(new MbHotCurve(p, d, params[k]));
    }
    const unsigned m = samples.Count() - 1;
    for (unsigned i = 0; i <= m; ++i) {
      detail::RangeBox b;
      const double h = detail::SampleBox(samples.GetAddr(), i, m, b);
      boxes.Add(new MbHotRect(samples[i], true, b, h));
    }
    boxes.Sort(CompareBoxLowX);
    box.SetEmpty();
  }
  // Also reached when the boxes were kept from an earlier call but the curve box has been emptied
  // since.
  if (box.IsEmpty()) detail::BoxOfHotRects(boxes, box);
}

namespace {

// v brought into [lo, hi]; a window with lo above hi moves only a value strictly between them, to lo.
double IntoWindow(double v, double lo, double hi) {
  if (lo <= hi) return v < lo ? lo : (v > hi ? hi : v);
  return (v < lo && v > hi) ? lo : v;
}

// Boxes that only touch count as overlapping.
bool Overlap(const detail::RangeBox& a, const detail::RangeBox& b) {
  return std::fmax(a.xmin, b.xmin) <= std::fmin(a.xmax, b.xmax) &&
         std::fmax(a.ymin, b.ymin) <= std::fmin(a.ymax, b.ymax);
}

} // namespace

void IntersectSampledCurves(MbIntersector& solver, const MbCurve2D& a, const PArraySort<MbHotRect>& ra,
                            SArray<double>& ta, const MbCurve2D& b, const PArraySort<MbHotRect>& rb,
                            SArray<double>& tb, MbCrossingBudget* budget) {
  if (budget != nullptr && budget->Spent()) return;
  // The sweep removes entries as it goes, so it works on borrowed pointers and leaves rb whole.
  PArraySort<MbHotRect> work(1, false);
  for (MbHotRect* r : rb) work.Add(r);
  const double aMin = a.GetTMin(), aMax = a.GetTMax(), bMin = b.GetTMin(), bMax = b.GetTMax();
  const double region = Math3D::constParamRegion;
  bool spent = false;
  for (const MbHotRect* boxA : ra) {
    if (spent) break;
    const MbHotCurve* sa = boxA->hotCurve;
    if (sa == nullptr) continue;
    for (unsigned k = 0; k < work.Count();) {
      const MbHotRect* boxB = work[k];
      // Later boxes of a start no further left than boxA, so a box ending before boxA cannot meet
      // them either. The next entry moves into place k, which therefore stays.
      if (boxB->box.xmax < boxA->box.xmin) {
        work.DetachInd(k);
        continue;
      }
      if (boxB->box.xmin > boxA->box.xmax) break;
      // Advanced here so that each continue below moves on to the next box. The budget is charged
      // before the y ranges are compared, so pairs that overlap only in x cost one as well.
      ++k;
      if (budget != nullptr && !budget->Take()) {
        spent = true;
        break;
      }
      const MbHotCurve* sb = boxB->hotCurve;
      if (sb == nullptr ||
          std::fmax(boxA->box.ymin, boxB->box.ymin) > std::fmin(boxA->box.ymax, boxB->box.ymax))
        continue;
      // The linear step from the two samples.
      solver.degenerate = false;
      solver.recompute = true;
      solver.f[0] = sa->point.x - sb->point.x;
      solver.f[1] = sa->point.y - sb->point.y;
      solver.df[0][0] = sa->vector.x;
      solver.df[0][1] = sa->vector.y;
      solver.df[1][0] = -sb->vector.x;
      solver.df[1][1] = -sb->vector.y;
      // With f = A - B the step is subtracted. For A(t) = (t, 0) sampled at 1 and B(s) = (2, s)
      // sampled at 0.5, f = (-1, -0.5) and dx = (-1, 0.5), so the start becomes 2 and 0, the
      // crossing itself.
      solver.TwoDimNewtonDelta();
      const double ha = boxA->parameter, hb = boxB->parameter;
      // The negated comparisons also drop a step that is NaN.
      if (solver.det == 0.0 || !(std::fabs(solver.dx[0]) < 3.0 * ha) || !(std::fabs(solver.dx[1]) < 3.0 * hb))
        continue;
      detail::Cross2DData data;
      data.a = &a;
      data.b = &b;
      // The window reaches one half span to either side of the sample, cut to the curve's range.
      // The start may lie up to three half spans away; Cross2DFunc pulls it into the window.
      data.aLow = std::fmax(sa->parameter - ha, aMin);
      data.aHigh = std::fmin(sa->parameter + ha, aMax);
      data.bLow = std::fmax(sb->parameter - hb, bMin);
      data.bHigh = std::fmin(sb->parameter + hb, bMax);
      solver.x[0] = sa->parameter - solver.dx[0];
      solver.x[1] = sb->parameter - solver.dx[1];
      solver.SetNumber(10, 5);
      solver.InitTwo(&data, Cross2DFunc);
      if (!solver.TwoDimIterator()) continue;
      const double x0 = solver.x[0], x1 = solver.x[1];
      bool duplicate = false;
      // Windows of neighbouring samples overlap, so several box pairs can converge to one
      // crossing. Entries that ta and tb held before the call are compared too.
      for (unsigned i = 0; i < ta.Count() && i < tb.Count() && !duplicate; ++i)
        duplicate = std::fabs(ta[i] - x0) < region || std::fabs(tb[i] - x1) < region;
      if (!duplicate) {
        ta.Add(x0);
        tb.Add(x1);
      }
    }
  }
}

void Cross2DFunc(MbIntersector& s) {
  const detail::Cross2DData& d = *static_cast<const detail::Cross2DData*>(s.data);
  s.x[0] = IntoWindow(s.x[0], d.aLow, d.aHigh);
  s.x[1] = IntoWindow(s.x[1], d.bLow, d.bHigh);
  MbCartPoint pa, pb;
  d.a->_PointOn(s.x[0], pa);
  d.b->_PointOn(s.x[1], pb);
  const MbVector r = pa - pb;
  s.f[0] = r.x;
  s.f[1] = r.y;
  const double region = Math3D::constParamRegion;
  if (!s.degenerate && s.count >= 1 && std::fabs(r.x) < region && std::fabs(r.y) < region &&
      std::fabs(s.dx[0]) > 0.004 && std::fabs(s.dx[1]) > 0.004)
    s.degenerate = true;
  MbVector da, db;
  if (s.degenerate) {
    MbVector sa, sb;
    d.a->_FirstDer(s.x[0], da);
    d.b->_FirstDer(s.x[1], db);
    d.a->_SecondDer(s.x[0], sa);
    d.b->_SecondDer(s.x[1], sb);
    s.f[0] = da * r;
    s.f[1] = db * r;
    // The first index of df is the unknown, the second the equation: df[0][1] is the derivative of
    // B'·r by x[0], which is B'·A'. The minus signs in the second row come from r = A - B.
    s.df[0][0] = sa * r + da * da;
    s.df[0][1] = db * da;
    s.df[1][0] = -(da * db);
    s.df[1][1] = sb * r - db * db;
    s.recompute = true; // the closest-approach system is never stepped with an old inverse
  } else if (s.recompute) {
    // In iterations without recompute df keeps its earlier values and only the two points are
    // evaluated.
    d.a->_FirstDer(s.x[0], da);
    d.b->_FirstDer(s.x[1], db);
    s.df[0][0] = da.x;
    s.df[0][1] = da.y;
    s.df[1][0] = -db.x;
    s.df[1][1] = -db.y;
  }
}

// MbDetachCurve2D: the hot boxes of its curves and the crossings of its curves with another's.

void MbDetachCurve2D::MakeHotRects() {
  if (plusCurve != nullptr) SampleCurve2D(*plusCurve, plusHotRects, plusBox);
  if (minusCurve != nullptr) SampleCurve2D(*minusCurve, minusHotRects, minusBox);
}

void MbDetachCurve2D::IntersectWith(SArray<double>& ta, MbDetachCurve2D& other, SArray<double>& tb, bool plus,
                                    MbCrossingBudget* budget) {
  // Tested before MakeHotRects, so a spent budget also saves the sampling.
  if (budget != nullptr && budget->Spent()) return;
  const MbCurve2D* a = plus ? plusCurve : minusCurve;
  const MbCurve2D* b = other.plusCurve;
  if (a == nullptr || b == nullptr) return;
  MakeHotRects();
  other.MakeHotRects();
  const detail::RangeBox& boxA = plus ? plusBox : minusBox;
  if (!Overlap(boxA, other.plusBox)) return;
  MbIntersector solver;
  IntersectSampledCurves(solver, *a, plus ? plusHotRects : minusHotRects, ta, *b, other.plusHotRects, tb,
                         budget);
}
