#pragma once
// The step operations of the point-defined curves: the fixed values they share, and the two-way
// march of the NURBS and the cubic spline over the per-span routines of sur_step.h.

#include <algorithm>
#include <cmath>

namespace detail {

// Smallest step the step operations return: the 3D kernel's fixed parameter region
// (Math3D::constParamRegion), which this layer cannot read.
constexpr double kMinParamStep = 1e-5;
// The turn limit of the sag step (Step is StepD with the turn flag and this limit): fixed by the
// system, about 22 degrees of tangent turn per step.
constexpr double kSagStepTurnLimit = 0.39;
// A march stops when an allowance falls below this share of its start (the floors passed to the
// per-span routines): the system's fixed floor, the same for the NURBS and the spline steps.
constexpr double kMarchFloorShare = 0.1;
// The curvature allowance an angle step starts with (the relative change of the second derivative
// it may accumulate at knots).
constexpr double kCurvatureAllowance = 1.0;
// Upper bound of the rounds of a two-way march: every round moves a running march, so only a
// parameter stuck at a rounding limit reaches it.
constexpr int kMarchRoundLimit = 100000;

// A march (Run) keeps its start t0, its running t, the distance step marched, the last code and its
// direction fwd. After each routine call: step is the distance marched; a march longer than the
// range stops there with endCode; on a closed curve a march that reached the end of the range
// (endCode) goes on from the other end (t0 and t moved by the range) with wrapCode.
template <class Run>
void SurMarchMoved(Run& r, double range, bool closed, int endCode, int wrapCode) {
  r.step = std::fabs(r.t - r.t0);
  if (r.step > range) {
    r.step = range;
    r.code = endCode;
  } else if (closed && r.code == endCode) {
    double sh = r.fwd ? -range : range;
    r.t0 += sh;
    r.t += sh;
    r.code = wrapCode;
  }
}

// The step the two marches give (at least minStep): the sum when both reached the end of the range
// (endCode), the other one's when one did, else the shorter.
template <class Run>
double SurMarchStep(const Run& forward, const Run& backward, int endCode, double minStep) {
  double r;
  if (forward.code == endCode && backward.code == endCode)
    r = forward.step + backward.step;
  else if (forward.code == endCode)
    r = backward.step;
  else if (backward.code == endCode)
    r = forward.step;
  else
    r = std::min(forward.step, backward.step);
  return std::max(r, minStep);
}

} // namespace detail
