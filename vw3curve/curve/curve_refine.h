// What the Newton refinements of the default curve algorithms share (internal to vw3curve/curve).
#pragma once

#include "vw3curve/curve/curve3d.h"

namespace curve_refine {

// Fixed threshold of the sign-change, near-parallel and near-orthogonality tests (pi * 4e-7), not
// the settable angle.
constexpr double kSignRegion = 1.2566370614359173e-6;

// Point and first two derivatives, by the non-correcting forms with ext, else by the correcting
// ones (which may move t).
inline void Evaluate2(const MbCurve3D& c, bool ext, double& t, MbCartPoint3D& p, MbVector3D& d1,
                      MbVector3D& d2) {
  if (ext) {
    c._PointOn(t, p);
    c._FirstDer(t, d1);
    c._SecondDer(t, d2);
  } else {
    c.PointOn(t, p);
    c.FirstDer(t, d1);
    c.SecondDer(t, d2);
  }
}

// Point and first derivative at t by the correcting forms, each from t itself.
inline void PointAndDer(const MbCurve3D& c, double t, MbCartPoint3D& p, MbVector3D& d) {
  double u = t;
  c.PointOn(u, p);
  u = t;
  c.FirstDer(u, d);
}

// The per-curve data every refinement uses: whether the curve is not a line (its steps are
// limited), the step limit L (a tenth of the range) and the parameter tolerance at the start.
struct CurveData {
  bool notLine;
  double L;
  double eps;
  CurveData(const MbCurve3D& c, double t)
      : notLine(c.IsA() != gt_Line3D), L(0.1 * (c.GetTMax() - c.GetTMin())), eps(c.GetTEpsilon(t)) {}
};

} // namespace curve_refine
