// The cutting of a 2D curve by the view of the faces of lumps.
#include "vw3topo/hidden/cut_limit_curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/detach_vis_lines.h"
#include "vw3topo/hidden/detail/cut_parameters.h"
#include "vw3topo/hidden/occlusion.h"

namespace detail {

// For a range of 0 to 10 and crossings at 7, 3, 7 and 10 the result is 0, 3, 7, 10: the crossing
// at 10 is too near the end, and the second 7 goes in the unique step.
std::vector<double> CutParameters(const MbCurve2D& curve, const SArray<MbCrossPoint>& crossPoints) {
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  std::vector<double> t;
  t.push_back(tmin);
  for (const MbCrossPoint& p : crossPoints) {
    double s = 0.0;
    if (p.on1.curve == &curve)
      s = p.on1.t;
    else if (p.on2.curve == &curve)
      s = p.on2.t;
    else
      continue;
    if (!std::isfinite(s)) continue;
    if (s < tmin + Math3D::constParamRegion || s > tmax - Math3D::constParamRegion) continue;
    t.push_back(s);
  }
  t.push_back(tmax);
  // Only the inner values are sorted; they lie inside the range, so the two ends are already in
  // place.
  std::sort(t.begin() + 1, t.end() - 1);
  t.erase(std::unique(t.begin(), t.end()), t.end());
  return t;
}

// covered[i] speaks for the interval from t[i] to t[i + 1]. For t = 0, 2, 5, 8, 10 and flags 1, 0,
// 0, 1 an open curve gives the runs 0 to 2 and 8 to 10, a closed one the single run 8 to 2, where
// from above to means that it passes the seam.
std::vector<CoveredRun> CoveredRuns(const std::vector<double>& t, const std::vector<char>& covered,
                                    bool closed) {
  std::vector<CoveredRun> runs;
  const size_t n = covered.size();
  if (n == 0 || t.size() != n + 1) return runs;
  size_t stop = n; // the forward walk ends before the run that crosses the seam
  if (closed) {
    while (stop > 0 && covered[stop - 1]) --stop;
    if (stop == 0) {
      runs.push_back(CoveredRun{t[0], t[n], true});
      return runs;
    }
  }
  size_t i = 0;
  if (stop < n) {
    size_t j = 0;
    while (j < stop && covered[j]) ++j;
    // With no covered interval at the start (j == 0) the run ends at the seam itself. The walk
    // below then begins at j, so the leading intervals are not reported twice.
    runs.push_back(CoveredRun{t[stop], j == 0 ? t[n] : t[j], false});
    i = j;
  }
  while (i < stop) {
    if (!covered[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < stop && covered[j]) ++j;
    runs.push_back(CoveredRun{t[i], t[j], false});
    i = j;
  }
  return runs;
}

} // namespace detail

namespace {

void Append(PArray<MbCurve2D>& covered, MbCurve2D* c) {
  if (c != nullptr) covered.Add(c);
}

} // namespace

void CutLimitCurve(const MbPlacement3D& place, SArray<MbLump>& lumps, double distance,
                   const MbCurve2D& limitCurve, const SArray<MbCrossPoint>& crossPoints,
                   PArray<MbCurve2D>& covered) {
  const double tmin = limitCurve.GetTMin(), tmax = limitCurve.GetTMax();
  if (!std::isfinite(tmin) || !std::isfinite(tmax) || !(tmin < tmax)) return;
  MbCurve2D& curve = const_cast<MbCurve2D&>(limitCurve);
  curve.AddRef();
  MbDetachVisLines3D* engine = new MbDetachVisLines3D();
  engine->SetPlacement(place);
  engine->SetDistance(distance);
  engine->SetLumps(lumps);
  engine->TakeSolids(false);
  // The order is built from the body's surfaces as they stand at this moment, so this follows
  // TakeSolids.
  OrderSurfacesByDepth(engine->body);

  const std::vector<double> t = detail::CutParameters(limitCurve, crossPoints);
  const size_t n = t.size() - 1; // intervals
  std::vector<char> isCovered(n);
  for (size_t i = 0; i < n; ++i) {
    // One middle point decides for the whole interval, so the cross points have to include the
    // places where the cover changes.
    double middle = 0.5 * (t[i] + t[i + 1]);
    MbCartPoint p;
    limitCurve.PointOn(middle, p);
    // A point that is not finite counts as uncovered.
    isCovered[i] = std::isfinite(p.x) && std::isfinite(p.y) &&
                   !IsPointUncovered(engine->body, MbCartPoint3D(p.x, p.y, 0.0));
  }

  delete engine;
  for (const detail::CoveredRun& run : detail::CoveredRuns(t, isCovered, limitCurve.IsClosed()))
    Append(covered, run.whole ? limitCurve.Duplicate() : limitCurve.Trimmed(run.from, run.to, 1));
  curve.DecRef();
}
