/*
 * Samples the space curves of detach edges in the view plane and turns the samples into boxes,
 * which let the crossing sweeps discard pairs early. The data builds up in stages: MakeHotCurves
 * fills the edge's samples, MakeHotRects boxes the sample intervals that cover one piece, and
 * MakeBox joins those into the piece's box. Samples must exist before boxes are asked for, since
 * MakeHotRects yields nothing from an empty list. Each stage returns early when its result is
 * already there, so a later change of a piece's range does not refresh its boxes by itself.
 */
#include "vw3topo/hidden/piece_boxes.h"

#include <algorithm>
#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/curve_sampling.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/detach_matrix.h"
#include "vw3topo/hidden/view_projection.h"

bool IsStraightPiece(const MbDetachCurve& piece) {
  const MbDetachEdge* e = piece.edge;
  return e != nullptr && e->curve != nullptr && e->matrix != nullptr && e->curve->IsA() == gt_LineSegment3D &&
         !e->matrix->central;
}

void SampleParams(const MbDetachCurve& piece, SArray<double>& out, double angle) {
  const MbCurve3D* c = piece.edge != nullptr ? piece.edge->curve : nullptr;
  if (c == nullptr) return;
  const double tmin = c->GetTMin(), tmax = c->GetTMax();
  const double room = 25.0 * (tmax - tmin) + 1.0;
  // A range of 2 pi gives 25 * 6.283 + 1, so 158 places are reserved. An infinite or NaN range
  // must not reach the cast to unsigned, so it takes the 2 instead.
  out.Reserve(std::isfinite(room) && room > 1.0
                  ? static_cast<unsigned>(std::min(room, static_cast<double>(kMaxCurveSamples)))
                  : 2u);
  detail::WalkBudget* budget = piece.edge->matrix != nullptr ? &piece.edge->matrix->sampleWalks : nullptr;
  if (budget != nullptr) budget->Grant(detail::kSampleIntervalsPerPiece);
  detail::SampleWalk(
      tmin, tmax, 0.005, [c, angle](double t) { return c->DeviationStep(t, angle); }, out, budget);
  out.Adjust();
}

int CompareSampleParam(const double* t, const MbHotCurve* s) {
  if (*t == s->parameter) return 2;
  return *t < s->parameter ? 1 : 0;
}

namespace {

// The position of the first sample at or after t; the count when all lie before it or none exist.
int FirstSampleAtOrAfter(const PArraySort<MbHotCurve>& samples, double t) {
  size_t index = 0;
  if (samples.Count() == 0) return 0;
  samples.FindPlace<const double*>(&t, CompareSampleParam, index, 0, samples.Count() - 1);
  return static_cast<int>(std::min<size_t>(index, samples.Count()));
}

} // namespace

int FirstSampleIndex(const MbDetachCurve& piece) {
  if (piece.edge == nullptr) return 0;
  // With samples at 0, 1, 2, 3 and tmin 1.5 the search stops at 2 and the result is 1, the
  // interval that holds tmin. A tmin exactly on sample 2 also gives 1, one interval more than
  // needed.
  return std::max(FirstSampleAtOrAfter(piece.edge->Samples(), piece.tmin) - 1, 0);
}

int LastSampleIndex(const MbDetachCurve& piece) {
  if (piece.edge == nullptr) return 0;
  return FirstSampleAtOrAfter(piece.edge->Samples(), piece.tmax);
}

int CompareBoxLow(const void* a, const void* b) {
  const MbDetachCurve* ca = *static_cast<MbDetachCurve* const*>(a);
  const MbDetachCurve* cb = *static_cast<MbDetachCurve* const*>(b);
  return ca->box.xmin >= cb->box.xmin ? 1 : -1;
}

// MbDetachCurve: its projected samples and boxes.

void MbDetachCurve::MakeHotCurves() {
  if (edge == nullptr || edge->curve == nullptr || edge->Samples().Count() != 0) return;
  PArraySort<MbHotCurve>& samples = edge->Samples();
  auto sample = [this, &samples](double t) {
    MbCartPoint p;
    MbCartPoint3D view;
    MbVector d;
    ProjectCurvePoint(*this, t, p, &view);
    ProjectCurveDerivative(*this, t, d, &view);
    samples.Add(new MbHotCurve(p, d, t));
  };
  if (IsStraightPiece(*this)) {
    sample(0.0);
    return;
  }
  SArray<double> params;
  SampleParams(*this, params, Math3D::deviateSag);
  for (unsigned k = 0; k < params.Count(); ++k) sample(params[k]);
}

void MbDetachCurve::MakeHotRects() {
  if (hotRects.Count() != 0 || edge == nullptr) return;
  const PArraySort<MbHotCurve>& samples = edge->Samples();
  const double w = Math3D::constParamRegion;
  if (IsStraightPiece(*this)) {
    if (samples.Count() == 0) return;
    detail::RangeBox b;
    // In a parallel view a segment projects to a segment, so the box of its two ends holds all of
    // it. The widening by w keeps a horizontal or vertical piece from having a box of no
    // thickness.
    for (double t : {tmin, tmax}) {
      MbCartPoint p;
      ProjectCurvePoint(*this, t, p);
      b.Add(p.x, p.y);
    }
    b.xmin -= w;
    b.xmax += w;
    b.ymin -= w;
    b.ymax += w;
    hotRects.Add(new MbHotRect(samples[0], false, b, w + 1.0));
  } else if (samples.Count() >= 2) {
    const unsigned m = samples.Count() - 1;
    const int last = LastSampleIndex(*this);
    for (int i = FirstSampleIndex(*this); i < last; ++i) {
      detail::RangeBox b;
      const double h = detail::SampleBox(samples.GetAddr(), static_cast<unsigned>(i), m, b);
      hotRects.Add(new MbHotRect(samples[i], false, b, h));
    }
  }
  // IntersectPieces stops at the first box that begins right of the current one, which is only
  // right in this order.
  hotRects.Sort(CompareBoxLowX);
}

void MbDetachCurve::MakeBox() {
  if (!box.IsEmpty()) return;
  MakeHotRects();
  detail::BoxOfHotRects(hotRects, box);
}

// MbDetachBody: the samples of its pieces and the orders by box.

void MbDetachBody::MakeAllHotCurves() {
  for (MbDetachCurve* c : edgeCurves) c->MakeHotCurves();
}

namespace {
void SortByBox(PArraySort<MbDetachCurve>& list) {
  // Boxes come first, because CompareBoxLow reads box.xmin without making it.
  for (MbDetachCurve* c : list) c->MakeBox();
  list.Sort(CompareBoxLow);
}
} // namespace

void MbDetachBody::SortOutlineCurvesByBox() { SortByBox(outlineCurves); }

void MbDetachBody::SortOutlineSideCurvesByBox() { SortByBox(outlineSideCurves); }
