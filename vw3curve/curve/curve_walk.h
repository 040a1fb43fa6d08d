// The walk along a curve shared by the default algorithms (internal to vw3curve/curve).
#pragma once

#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"

namespace curve_walk {

// Calls visit(a, b) for the intervals t0 = from, t(k+1) = t(k) + step(t(k)), the last one ending
// exactly at to (a point within Math3D::paramEpsilon of it is taken as it). visit returns false to
// end the walk. A step that is not finite, or that makes no progress, ends the walk with what
// it has: a curve whose step function misbehaves must not hang the caller. Returns whether the
// walk reached `to`.
template <class StepFn, class VisitFn>
bool Walk(double from, double to, double endEps, StepFn step, VisitFn visit) {
  double t = from;
  for (;;) {
    double h = step(t);
    if (!std::isfinite(h)) return false;
    double n = t + h;
    bool last = false;
    if (n > to - endEps) {
      n = to;
      last = true;
    } else if (!(n > t)) {
      return false;
    }
    if (!visit(t, n)) return last;
    if (last) return true;
    t = n;
  }
}

// The default walk of a curve over [from, to]: steps by DeviationStep(t, Math3D::deviateSag).
template <class VisitFn> bool WalkCurve(const MbCurve3D& curve, double from, double to, VisitFn visit) {
  return Walk(
      from, to, Math3D::paramEpsilon,
      [&curve](double t) { return curve.DeviationStep(t, Math3D::deviateSag); }, visit);
}

// The parameters of the default walk over the whole curve, tmin first and tmax last (fewer when
// the walk stops early). Appends to params.
template <class Array> void WalkParams(const MbCurve3D& curve, Array& params) {
  double tmin = curve.GetTMin();
  params.push_back(tmin);
  WalkCurve(curve, tmin, curve.GetTMax(), [&params](double, double b) {
    params.push_back(b);
    return true;
  });
}

} // namespace curve_walk
