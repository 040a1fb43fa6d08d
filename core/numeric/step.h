#pragma once
// What the default step functions of the 2D and the 3D curves share: the bounds of a step, the
// answer beyond the ends of an open curve and the step at a stationary point.

namespace detail {

// The largest step, as a share of the range: a closed curve is walked in at least twenty steps,
// an open one in at least four.
constexpr double kClosedStepShare = 0.05;
constexpr double kOpenStepShare = 0.25;

// The bounds of a step over [tmin, tmax]: S the largest (kClosedStepShare or kOpenStepShare of
// the range), s the smallest (deltaMin of it). True, with the step in `known`, when t lies more
// than s beyond an open curve: S after its end, the way back to tmin before its start.
inline bool StepRange(double tmin, double tmax, bool closed, double deltaMin, double t, double& S, double& s,
                      double& known) {
  const double d = tmax - tmin;
  S = (closed ? kClosedStepShare : kOpenStepShare) * d;
  s = deltaMin * d;
  if (!closed) {
    if (t > tmax + s) {
      known = S;
      return true;
    }
    if (t < tmin - s) {
      known = tmin - t;
      return true;
    }
  }
  return false;
}

// The step at a stationary point tp: s when the curve moves (|FirstDer| above lengthEps) one
// smallest step on (back, near the end), else S.
template <class Vector, class Curve>
double StationaryStep(const Curve& c, double tp, double S, double s, double lengthEps) {
  double t = (c.GetTMax() - s > tp) ? tp + s : tp - s;
  Vector d;
  c.FirstDer(t, d);
  return d.Length() > lengthEps ? s : S;
}

} // namespace detail
