#pragma once
// The sampling of a 2D curve that its default algorithms share: the smooth stretches between
// the breaks of GetBreakInfo, the deviation walk inside each stretch, the arc length of a piece,
// and the nodes that a point projection brackets its feet with.

#include <algorithm>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/detail/smooth_stretches.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"

namespace detail {

// Calls f(a, b) for each interval of the deviation walk from t1 to t2 (nothing unless t1 < t2).
// The smallest step, Math::paramDeltaMin of the curve's range and at least a kMaxWalkIntervals-th
// of [t1, t2], keeps the walk within the cap; a walk ends exactly at t2.
template <class F>
void WalkCurve(const MbCurve2D& c, double t1, double t2, F&& f) {
  if (!(t2 > t1)) return;
  double range = c.GetTMax() - c.GetTMin();
  WalkRule rule;
  rule.endEps = Math::paramEpsilon;
  rule.minStep = Math::paramDeltaMin * (range > 0.0 ? range : (t2 - t1));
  rule.minStep = std::max(rule.minStep, (t2 - t1) / kMaxWalkIntervals);
  Walk(
      t1, t2, rule, [&c](double a) { return c.DeviationStep(a, Math::deviateSag); }, f);
}

// The deviation walk of every smooth stretch of [t1, t2] in turn (SmoothStretches), f(a, b) for
// each interval in ascending order: no interval crosses a break, and the smallest step of the
// walk applies inside a stretch only.
template <class F>
void WalkStretches(const MbCurve2D& c, double t1, double t2, F&& f) {
  SArray<double> bounds(0, 8);
  SmoothStretches(c, t1, t2, bounds);
  for (unsigned i = 0; i + 1 < bounds.Count(); ++i) WalkCurve(c, bounds[i], bounds[i + 1], f);
}

// Relative accuracy of the adaptive arc length of one walk interval.
constexpr double kLengthAccuracy = 1e-13;

// Arc length of c over [a, b] (a ≤ b) by the adaptive 7-point rule on |_FirstDer|, for a piece
// that crosses no break; beyond the ends of an open curve the piece is cut at the end, where the
// speed of the extension has a kink.
double PieceLength(const MbCurve2D& c, double a, double b);
// The same, its splits drawn from the budget of a walk (AdaptiveGaussIntegral).
double PieceLength(const MbCurve2D& c, double a, double b, int& budget);
// Arc length over [a, b] (a ≤ b), the pieces cut at the ascending bounds that lie inside.
// The splits are drawn from the budget of a walk.
double PieceLength(const MbCurve2D& c, double a, double b, const SArray<double>& bounds, int& budget);

// One node of a projection sampling.
struct ProjectionNode {
  double t;      // the node's parameter (a break's own at the end of a stretch)
  double u;      // where it was evaluated: t, or just inside the stretch from a break
  MbCartPoint p; // point and derivatives at u
  MbVector d1, d2;
  mutable double arc; // arc length to the next node, negative until needed
  bool candidate;     // an end of a stretch (a corner, a knot, an end): compared by itself
  bool last;          // the last node of its stretch: no interval follows
};

// The nodes along a curve that a point projection works from: they do not depend on the point,
// so a curve that knows when it changes keeps them (MbPolyCurve); others sample per call.
class ProjectionSampling {
public:
  // Samples c anew over its range: every smooth stretch walked by the deviation walk, each
  // interval halved while its tangent turns by more than kProjectionTurn; the ends of a stretch
  // are evaluated just inside it, so that a corner shows both of its sides.
  void Build(const MbCurve2D& c);
  bool IsBuilt() const { return built; }
  const std::vector<ProjectionNode>& Nodes() const { return nodes; }
  // The distances from the point of the current call, one per node.
  std::vector<double>& Distances() const { return distances; }

private:
  std::vector<ProjectionNode> nodes;
  mutable std::vector<double> distances;
  bool built = false;
};

// Parameter t of the point of c nearest to p, from the sampling s of c: every sign change of the
// distance's derivative from falling to rising inside a stretch is bracketed and refined, and the
// ends of the stretches compete as they stand; intervals that cannot come nearer than a point
// already known are skipped. With ext an open curve's continuations are searched too. True when
// the nearest point is a foot (the distance's derivative vanishes there).
bool NearestPoint(const MbCurve2D& c, const ProjectionSampling& s, const MbCartPoint& p, double& t, bool ext);

} // namespace detail
