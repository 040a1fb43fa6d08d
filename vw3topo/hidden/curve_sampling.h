#pragma once
// The hot boxes of parameter-plane curves and the crossings of two sampled curves.
//
// A curve is covered by a chain of small boxes, one around each sample of a deviation walk
// (Math3D::deviateSag); crossings are solved by Newton only where a box of one curve overlaps a
// box of the other. The boxes of a list are sorted by lowest x, so that a sweep drops boxes to the
// left of the current one for good and stops at the first one to its right.
//
// Bounds of the walk: a step below a millionth of the range is raised to it, a step that is not
// finite ends the walk, and a curve gets at most kMaxCurveSamples samples; a walk that ends early
// still takes its last sample at the end of the range.
//
// A solver serves one solve at a time; the crossing code keeps nothing between calls besides it.

#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3surf/surface/intersector.h"
#include "vw3topo/hidden/crossing_budget.h"
#include "vw3topo/hidden/detail/range_box.h"
#include "vw3topo/hidden/hot_rect.h"
#include "vw3topo/hidden/parray_sort.h"

// The most samples one curve gets (its last sample, at the end of the range, included).
constexpr unsigned kMaxCurveSamples = 100000;

namespace detail {
// The intervals each piece adds to its solid's sampling budget (SampleParams): a solid's pieces
// share one walk's cap beyond their allowances, so many ordinary pieces keep their samples.
constexpr int kSampleIntervalsPerPiece = 256;
} // namespace detail

// Boxes ordered by lowest x: 1 when the first box's lowest x is greater than or equal to the
// second's, -1 otherwise (never 0; PArraySort::Sort orders by it safely).
int CompareBoxLowX(const void* a, const void* b);

namespace detail {
// Appends the parameters of the sampling walk: tmin, then t + step(t) while below tmax - endEps,
// then tmax. A step below a millionth of the range is raised to it, a step that is not finite ends
// the walk, and at most kMaxCurveSamples parameters come (tmax the last). Nothing when tmin or tmax
// is not finite; tmin and tmax alone when tmax - endEps is not above tmin. With a budget, the walk
// draws its intervals from it (shared with the walks of other curves of one calculation): once it
// is spent, a curve gets tmin and tmax alone.
template <class StepFn>
void SampleWalk(double tmin, double tmax, double endEps, StepFn&& step, SArray<double>& out,
                WalkBudget* budget = nullptr) {
  if (!std::isfinite(tmin) || !std::isfinite(tmax)) return;
  WalkRule rule;
  rule.endEps = endEps;
  rule.maxIntervals = static_cast<int>(kMaxCurveSamples) - 1;
  const double minStep = (tmax - tmin) * 1e-6;
  auto raised = [&step, minStep](double t) {
    const double h = step(t);
    return std::isfinite(h) && h < minStep ? minStep : h;
  };
  auto visit = [&out](double a, double) { out.Add(a); };
  if (budget != nullptr)
    budget->Walk(tmin, tmax, rule, raised, visit);
  else
    Walk(tmin, tmax, rule, raised, visit);
  out.Add(tmax);
}
// The box of sample i of the samples s[0 .. m] (m >= 1): the neighbour points, the points
// P ± h·D with h the half span (the mean of the parameter gaps to the neighbours, or the one gap
// at an end), widened by Math3D::constParamRegion on all four sides. Returns h.
double SampleBox(MbHotCurve* const* s, unsigned i, unsigned m, RangeBox& box);
// The union of the boxes, each side widened by Math3D::lengthEpsilon.
void BoxOfHotRects(const PArraySort<MbHotRect>& rects, RangeBox& box);
} // namespace detail

// When the list is empty: samples of c from GetTMin by DeviationStep(t, Math3D::deviateSag) while
// t < GetTMax - Math3D::constParamRegion, then one at GetTMax; one owning box per sample (as
// detail::SampleBox), sorted by lowest x; the curve box made empty. Nothing when the range is not
// longer than Math3D::constParamRegion or not finite, or fewer than two samples come. Then, when
// the curve box is empty, it becomes the union of the boxes (detail::BoxOfHotRects).
void SampleCurve2D(const MbCurve2D& c, PArraySort<MbHotRect>& boxes, detail::RangeBox& box);

// The crossings of a and b found from their overlapping boxes (ra, rb sorted by lowest x, as
// SampleCurve2D makes them): per pair a linear step from the two samples, dropped when singular or
// longer than three half spans, then at most 10 Newton iterations (fresh derivatives in the first
// 5) on Cross2DFunc inside the two boxes' parameter windows. A converged result is appended to ta
// and tb pairwise unless an earlier pair lies within Math3D::constParamRegion in either
// parameter. A converged closest approach of nearly tangent curves counts as a crossing.
// With a budget every box pair the sweep meets takes one from it; once it is spent the sweep ends,
// keeping the crossings found so far.
void IntersectSampledCurves(MbIntersector& solver, const MbCurve2D& a, const PArraySort<MbHotRect>& ra,
                            SArray<double>& ta, const MbCurve2D& b, const PArraySort<MbHotRect>& rb,
                            SArray<double>& tb, MbCrossingBudget* budget = nullptr);

namespace detail {
// The problem record of one 2D crossing solve: the curves and their parameter windows (empty:
// lowest 1e300, highest -1e300).
struct Cross2DData {
  const MbCurve2D* a = nullptr;
  const MbCurve2D* b = nullptr;
  double aLow = 1e300, aHigh = -1e300;
  double bLow = 1e300, bHigh = -1e300;
};
} // namespace detail

// The solver's function for a detail::Cross2DData: x[0] on a, x[1] on b brought into their windows;
// f = A(x0) - B(x1) with the columns A' and -B'. When the residual falls below
// Math3D::constParamRegion in x and y from the second iteration on while both last steps exceed
// 0.004, the solver's degenerate flag is set, and from then on the system is the closest approach
// (A'·r, B'·r) with its exact Jacobian, always fresh.
void Cross2DFunc(MbIntersector& s);
