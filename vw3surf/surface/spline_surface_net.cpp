// The spline surface's parameter nets: parameter lists along u and along v in which the tangents of
// the iso-curves turn by at most the net angle between neighbours, built once from angle walks along
// chosen iso-curves and merged; they give the sample counts, the display grid and the angle steps.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/containers/parray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/param_interval.h"
#include "platform/vw2math/curve/functions.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/spline_surface_data.h"

namespace {

// The length bound of the sag walks along the iso-curves.
constexpr double kWalkTurnLimit = 0.3;
// The summed turn of the net up to which rows are passed over by the u stage.
constexpr double kFlatRowsLimit = 0.15;

using Lists = PArray<SArray<double>>;

// The walk along an iso-curve of the surface (owned here, may be null).
void StepCurveParams(bool angleMode, double x, const MbParamInterval& interval, SArray<double>& list,
                     MbCurve3D* curve, detail::WalkBudget* budget = nullptr) {
  list.Flush();
  std::unique_ptr<MbCurve3D> owned(curve);
  // a sag or an angle that is not finite and positive has no walk: the interval's ends
  if (curve == nullptr || curve->IsA() != gt_Nurbs3D || !std::isfinite(x) || !(x > 0.0)) {
    list.Add(interval.begin);
    list.Add(interval.end);
    return;
  }
  const MbNurbs3D& nurbs = static_cast<const MbNurbs3D&>(*curve);
  const bool closed = nurbs.IsClosed();
  double t = interval.begin;
  if (!closed && nurbs.GetTMin() > t) t = nurbs.GetTMin();
  double end = interval.end;
  if (!closed && nurbs.GetTMax() < end) end = nurbs.GetTMax();
  end -= Math3D::paramRegion;
  list.Add(interval.begin);
  detail::WalkRule rule;
  rule.endEps = std::max(interval.end - end, 0.0);
  auto step = [&](double at) {
    return angleMode ? nurbs.DeviationStepDPlus(at, x) : nurbs.StepDPlus(at, x, true, kWalkTurnLimit);
  };
  auto add = [&](double, double b) { list.Add(b); };
  if (budget != nullptr)
    budget->Walk(t, interval.end, rule, step, add);
  else
    detail::Walk(t, interval.end, rule, step, add);
}

// Moves a net's end a third of the way towards its neighbour at a pole side.
void ShiftAtPoles(SArray<double>& net, bool poleMin, bool poleMax) {
  const unsigned n = net.Count();
  if (n < 2) return;
  if (poleMin) net[0] += (net[1] - net[0]) / 3.0;
  if (poleMax) net[n - 1] -= (net[n - 1] - net[n - 2]) / 3.0;
}

// The interval's ends corrected as evaluation parameters: wrapped by the period when closed,
// clamped and put in ascending order when open.
void CorrectInterval(double tmin, double tmax, bool closed, MbParamInterval& interval) {
  auto correct = [&](double& t) {
    if (!std::isfinite(t)) t = tmin;
    if (closed) {
      const double period = tmax - tmin;
      if (period > 0.0 && (t < tmin || t > tmax)) t -= period * std::floor((t - tmin) / period);
      t = std::clamp(t, tmin, tmax);
    } else {
      t = std::clamp(t, tmin, tmax);
    }
  };
  correct(interval.begin);
  correct(interval.end);
  if (!closed && interval.end < interval.begin) std::swap(interval.begin, interval.end);
}

} // namespace

int MbSplineSurface::GetUCount() const { return CreateParamNet() ? int(data->uNet.Count()) : uPointCount; }

int MbSplineSurface::GetVCount() const { return CreateParamNet() ? int(data->vNet.Count()) : vPointCount; }

void MbSplineSurface::GetTesselation(double x, int kind, double ua, double ub, double va, double vb,
                                     SArray<double>& us, SArray<double>& vs) const {
  SArray<double> uSel(0, 16), vSel(0, 16);
  MbParamInterval ui(ua, ub), vi(va, vb);
  if (!GetParamNet(uSel, vSel, &ui, &vi)) {
    us.Flush();
    vs.Flush();
    MbSurface::GetTesselation(x, kind, ua, ub, va, vb, us, vs);
    return;
  }
  const bool angleMode = kind > 0;
  if (!angleMode) x = std::fmax(x, SagFloor());
  // The walks along the iso-curves of one direction share one budget of as many intervals as a
  // direction of a lattice may have, and the lines of both directions one budget of points (see
  // FitLines).
  Lists uLists(vSel.Count(), 8, true);
  detail::WalkBudget uBudget(detail::kMaxSampleCount);
  for (double v : vSel) {
    auto* list = new SArray<double>(0, 0);
    StepCurveParams(angleMode, x, ui, *list, IsoCurve(true, v, nullptr), &uBudget);
    uLists.Add(list);
  }
  if (!CreateStepParams(uLists, us)) return;
  Lists vLists(uSel.Count(), 8, true);
  detail::WalkBudget vBudget(detail::kMaxSampleCount);
  for (double u : uSel) {
    auto* list = new SArray<double>(0, 0);
    StepCurveParams(angleMode, x, vi, *list, IsoCurve(false, u, nullptr), &vBudget);
    vLists.Add(list);
  }
  CreateStepParams(vLists, vs);
  detail::FitLines(us, 0, vs, 0);
}

bool MbSplineSurface::CreateParamNet() const {
  if (uDegree <= 0 || uPointCount <= 0 || vPointCount <= 0) return false;
  MbSplineSurfaceData& d = Data();
  // Both nets are built together or not at all (a failed v stage drops the u net too).
  if (d.uNet.Count() > 0 && d.vNet.Count() > 0) return true;
  d.uNet.Flush();
  d.vNet.Flush();
  const double vmin = GetVMin(), vmax = GetVMax();
  const double vStart = GetPoleVMin() ? vmin + Math3D::constParamRegion : vmin;
  const double vEnd = GetPoleVMax() ? vmax - Math3D::constParamRegion : vmax;
  const MbParamInterval uRange(GetUMin(), GetUMax()), vRange(vmin, vmax);

  // u stage: the iso-curves at both v ends and at the rows where the net turns.
  const int bound = vPointCount - 1 + (vClosed ? vDegree - 1 : 0);
  // The walks of each stage share one budget of as many intervals as a direction of a lattice may
  // have (as the display grid's walks do): no count of rows or net values multiplies them.
  Lists uLists(unsigned(bound + 2), 8, true);
  detail::WalkBudget uBudget(detail::kMaxSampleCount);
  double v = vStart;
  bool atEnd = false;
  for (int i = 0; uLists.Count() <= unsigned(bound + 1);) {
    auto* list = new SArray<double>(0, 16);
    StepCurveParams(true, d.netAngle, uRange, *list, IsoCurve(true, v, nullptr), &uBudget);
    uLists.Add(list);
    if (atEnd) break;
    ++i;
    if (i < bound) SkipFlatRows(points, kFlatRowsLimit, bound, i);
    if (i >= bound) {
      v = vEnd;
      atEnd = true;
    } else {
      double sum = 0.0;
      for (int k = i + 1; k <= i + vDegree - 1; ++k) sum += vKnots[unsigned(k)];
      v = sum / double(vDegree - 1); // the Greville abscissa of row i
    }
  }
  if (!CreateStepParams(uLists, d.uNet)) {
    DropNets();
    return false;
  }
  ShiftAtPoles(d.uNet, GetPoleUMin(), GetPoleUMax());

  // v stage: the iso-curves at every value of the u net.
  Lists vLists(d.uNet.Count(), 8, true);
  detail::WalkBudget vBudget(detail::kMaxSampleCount);
  for (double u : d.uNet) {
    auto* list = new SArray<double>(0, 16);
    StepCurveParams(true, d.netAngle, vRange, *list, IsoCurve(false, u, nullptr), &vBudget);
    vLists.Add(list);
  }
  if (!CreateStepParams(vLists, d.vNet) || d.uNet.Count() == 0 || d.vNet.Count() == 0) {
    DropNets();
    return false;
  }
  ShiftAtPoles(d.vNet, GetPoleVMin(), GetPoleVMax());
  d.uNet.Adjust();
  d.vNet.Adjust();
  return true;
}

bool MbSplineSurface::GetParamNet(SArray<double>& uList, SArray<double>& vList, MbParamInterval* uInterval,
                                  MbParamInterval* vInterval) const {
  uList.Flush();
  vList.Flush();
  if (!CreateParamNet()) return false;
  const double umin = GetUMin(), umax = GetUMax(), vmin = GetVMin(), vmax = GetVMax();
  if (uInterval != nullptr) {
    CorrectInterval(umin, umax, uClosed, *uInterval);
    SelectNetParams(data->uNet, umin, umax, uClosed, *uInterval, uList);
  } else {
    uList = data->uNet;
  }
  if (vInterval != nullptr) {
    CorrectInterval(vmin, vmax, vClosed, *vInterval);
    SelectNetParams(data->vNet, vmin, vmax, vClosed, *vInterval, vList);
  } else {
    vList = data->vNet;
  }
  return true;
}

void MbSplineSurface::StepCurveUParams(bool angleMode, const MbSplineSurface& surface, double x, double v,
                                       const MbParamInterval& interval, SArray<double>& list) {
  StepCurveParams(angleMode, x, interval, list, surface.IsoCurve(true, v, nullptr));
}

void MbSplineSurface::StepCurveVParams(bool angleMode, const MbSplineSurface& surface, double x, double u,
                                       const MbParamInterval& interval, SArray<double>& list) {
  StepCurveParams(angleMode, x, interval, list, surface.IsoCurve(false, u, nullptr));
}

void MbSplineSurface::SkipFlatRows(const Array2<MbCartPoint3D>& net, double limit, int bound, int& i) {
  const int rows = int(net.RowCount()), cols = int(net.ColumnCount());
  if (i < 1) i = 1;
  if (rows <= 0 || cols <= 0) return;
  double sum = 0.0;
  while (i < bound) {
    const unsigned r = unsigned(i % rows), rm = unsigned((i - 1) % rows), rp = unsigned((i + 1) % rows);
    double largest = 0.0;
    for (int j = 0; j < cols && largest <= limit; ++j) {
      const MbVector3D a = net[r][j] - net[rm][j], b = net[rp][j] - net[r][j];
      const double la = a.Length(), lb = b.Length();
      if (la < Math3D::determinantMin || lb < Math3D::determinantMin) return;
      largest = std::max(largest, (a | b).Length() / (la * lb));
    }
    sum += largest;
    if (sum > limit) return;
    ++i;
  }
}

void MbSplineSurface::SelectNetParams(const SArray<double>& net, double tmin, double tmax, bool closed,
                                      MbParamInterval& interval, SArray<double>& list) {
  const double start = interval.begin;
  if (closed && interval.end <= start + Math3D::constDoubleRegion) interval.end += tmax - tmin;
  const double end = interval.end;
  const int n = int(net.Count());
  int i = 0;
  ArFind(net, start, i);
  if (i > 0) {
    list.Add(start);
    if (i < n && net[unsigned(i)] - start < Math3D::constParamEpsilon) ++i;
  }
  bool ranOut = true;
  for (int pass = 0; pass < (closed ? 2 : 1) && ranOut; ++pass) {
    const double shift = pass == 0 ? 0.0 : tmax - tmin;
    for (int j = pass == 0 ? i : 1; j < n; ++j) {
      const double t = net[unsigned(j)] + shift;
      if (t > end - Math3D::constParamEpsilon) {
        ranOut = false;
        break;
      }
      list.Add(t);
    }
  }
  if (closed || !ranOut) list.Add(end);
}

void MbSplineSurface::DropNets() const {
  if (data == nullptr) return;
  data->uNet.Flush();
  data->vNet.Flush();
  data->sagFloor = -1.0;
}
