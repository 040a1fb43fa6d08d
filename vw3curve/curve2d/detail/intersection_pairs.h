// What the 2D intersection handlers share: the range data of a curve they bound, the tests and
// removals on the result pairs appended by the current call, the unit tangent that may be zero and
// the sample walk along a curve.
#pragma once

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"

namespace detail {

// Range of a curve within a handler: tmin, tmax, the closed flag and the parameter region
// (GetTRegion with the handler's metric tolerances).
struct CurveRange {
  double tmin;
  double tmax;
  double region;
  bool closed;

  CurveRange(const MbCurve2D& curve, double xEpsilon, double yEpsilon);

  // tmin − region < t < tmax + region, both strict.
  bool InWindow(double t) const { return tmin - region < t && t < tmax + region; }
  // CorrectParameter(false, closed, tmin, tmax, t, region): snapped to an end within the region,
  // wrapped by periods when closed; an open curve's t outside the range stays outside.
  void Correct(double& t) const;
  // t lies within the region of tmin or of tmax (inclusive).
  bool NearEnd(double t) const;
};

// Number of whole pairs: the smaller count of the two arrays (callers keep them equal; nothing
// reads past the shorter one when they do not).
inline unsigned PairCount(const SArray<double>& params1, const SArray<double>& params2) {
  return params1.Count() < params2.Count() ? params1.Count() : params2.Count();
}

// Whether a pair from index `from` on repeats (t1, t2) in either parameter: |t1 − params1[i]| ≤ eps1
// or |t2 − params2[i]| ≤ eps2. The pairs before `from` are not compared.
bool RepeatsPair(const SArray<double>& params1, const SArray<double>& params2, unsigned from, double t1,
                 double eps1, double t2, double eps2);

// Appends the pair (t1 to params1, t2 to params2).
void AppendPair(SArray<double>& params1, SArray<double>& params2, double t1, double t2);

// Appends the pair unless RepeatsPair(from, ...); true when appended.
bool AppendNewPair(SArray<double>& params1, SArray<double>& params2, unsigned from, double t1, double eps1,
                   double t2, double eps2);

// Removes pair i from both arrays (the later pairs move down by one).
void RemovePair(SArray<double>& params1, SArray<double>& params2, unsigned i);

// The vector divided by its length, or (0, 0) when its length is zero.
MbVector UnitOrZero(const MbVector& v);

// Unit first derivative of the curve at t by the correcting form (t is taken by value), zero where
// the derivative is.
MbVector UnitTangent(const MbCurve2D& curve, double t);

// Calls visit(t, step) at t = tmin and then at t += step, step = DeviationStep(t, Math3D::deviateSag),
// until a step reaches tmax − endEps: the last sample is the one before that step, tmax itself is
// not visited. The walk is the guarded one of core/numeric/walk.h (a bad step or the interval cap
// ends it; a range that is not finite gives no sample). Returns whether the range was walked.
template <class Visit>
bool WalkSamples(const MbCurve2D& curve, double endEps, Visit&& visit) {
  WalkRule rule;
  rule.endEps = endEps;
  double step = 0.0;
  const WalkEnd end = Walk(
      curve.GetTMin(), curve.GetTMax(), rule,
      [&](double t) {
        step = curve.DeviationStep(t, Math3D::deviateSag);
        return step;
      },
      [&](double a, double) { visit(a, step); });
  return end != WalkEnd::BadRange;
}

} // namespace detail
