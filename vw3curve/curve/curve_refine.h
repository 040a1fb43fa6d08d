// What the Newton refinements of the default curve algorithms share (internal to vw3curve/curve).
#pragma once

#include "core/numeric/newton.h"
#include "vw3curve/curve/curve3d.h"

namespace curve_refine {

using detail::Evaluate2;

// Point and first derivative at t by the correcting forms, each from t itself.
inline void PointAndDer(const MbCurve3D& c, double t, MbCartPoint3D& p, MbVector3D& d) {
  double u = t;
  c.PointOn(u, p);
  u = t;
  c.FirstDer(u, d);
}

// The per-curve data every refinement uses: whether the curve is not a line (its steps are
// limited), the step limit L (detail::kNewtonRangeShare of the range) and the parameter tolerance
// at the start.
struct CurveData {
  bool notLine;
  double L;
  double eps;
  CurveData(const MbCurve3D& c, double t)
      : notLine(c.IsA() != gt_Line3D), L(detail::kNewtonRangeShare * (c.GetTMax() - c.GetTMin())),
        eps(c.GetTEpsilon(t)) {}
};

} // namespace curve_refine
