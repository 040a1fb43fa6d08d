// The default walk of a 3D curve, on the shared walk of core/numeric (internal to vw3curve).
#pragma once

#include "core/numeric/walk.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"

namespace curve_walk {

// The walk's end rule: a step ending within endEps before the end ends there.
inline detail::WalkRule EndRule(double endEps) {
  detail::WalkRule rule;
  rule.endEps = endEps;
  return rule;
}

// The default walk of a curve over [from, to]: steps by DeviationStep(t, Math3D::deviateSag),
// ending within Math3D::paramEpsilon. Returns how it ended (see detail::Walk).
template <class VisitFn>
detail::WalkEnd WalkCurve(const MbCurve3D& curve, double from, double to, VisitFn&& visit) {
  return detail::Walk(
      from, to, EndRule(Math3D::paramEpsilon),
      [&curve](double t) { return curve.DeviationStep(t, Math3D::deviateSag); }, visit);
}

// The same walk drawing its intervals from a budget that other walks of one algorithm share.
template <class VisitFn>
detail::WalkEnd WalkCurve(const MbCurve3D& curve, double from, double to, detail::WalkBudget& budget,
                          VisitFn&& visit) {
  return budget.Walk(
      from, to, EndRule(Math3D::paramEpsilon),
      [&curve](double t) { return curve.DeviationStep(t, Math3D::deviateSag); }, visit);
}

// The parameters of the default walk over the whole curve, tmin first and tmax last (only tmin
// for a range that is not finite). Appends to params.
template <class Array>
void WalkParams(const MbCurve3D& curve, Array& params) {
  double tmin = curve.GetTMin();
  params.push_back(tmin);
  WalkCurve(curve, tmin, curve.GetTMax(), [&params](double, double b) { params.push_back(b); });
}

} // namespace curve_walk
