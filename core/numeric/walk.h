#pragma once

// The walk along a parameter range, shared by every algorithm that samples a curve (lengths,
// areas, boxes, polygons, projections, crossings). One guard policy for all of them:
// - intervals are counted against one cap, so no step function can make a walk endless or
//   a polygon unbounded;
// - a step that is not finite, or that does not move the parameter, ends the walk;
// - a range whose ends are not finite is not walked at all;
// - the walks of one algorithm over many pieces (the smooth stretches of a length) can share one
//   cap through a WalkBudget, so that no count of pieces multiplies the work either.
// A walk that ends early for a step or the cap still ends exactly at `to`: its last interval
// runs from where it stands to the end, so every caller sees the whole range covered.

#include <cmath>
#include <limits>
#include <type_traits>

namespace detail {

// The cap of every walk. Also what the 2D defaults divide a range by for their smallest step,
// so that their walks are never cut by it.
constexpr int kMaxWalkIntervals = 100000;

// How a walk ended.
enum class WalkEnd {
  Reached,  // every step was usable; the last interval ends at `to`
  BadStep,  // a step was not finite or did not move: its interval was taken to `to`
  Capped,   // maxIntervals intervals: the last one was taken to `to`
  Stopped,  // the visitor asked to stop
  BadRange, // `from` or `to` is not finite: nothing visited
};

struct WalkRule {
  // A step that ends at or beyond to − endEps ends at `to` (the last interval).
  double endEps = 0.0;
  // A step below minStep (NaN too) is raised to it; no raising when minStep is not positive.
  double minStep = 0.0;
  // At most this many intervals (a finite range always gets at least one).
  int maxIntervals = kMaxWalkIntervals;
};

namespace walk_detail {
template <class VisitFn>
bool Visit(VisitFn& visit, double a, double b) {
  if constexpr (std::is_void_v<std::invoke_result_t<VisitFn&, double, double>>) {
    visit(a, b);
    return true;
  } else {
    return static_cast<bool>(visit(a, b));
  }
}
} // namespace walk_detail

// Calls visit(a, b) for the intervals t0 = from, t(k+1) = t(k) + step(t(k)), in order; visit
// returns nothing, or false to stop the walk. A `to` at or below `from` gives the one interval
// (from, to). Every interval after the first starts where the one before ended.
template <class StepFn, class VisitFn>
WalkEnd Walk(double from, double to, const WalkRule& rule, StepFn&& step, VisitFn&& visit) {
  if (!std::isfinite(from) || !std::isfinite(to)) return WalkEnd::BadRange;
  double t = from;
  for (int k = 1;; ++k) {
    double h = step(t);
    if (rule.minStep > 0.0 && !(h >= rule.minStep)) h = rule.minStep;
    double n = t + h;
    WalkEnd end = WalkEnd::Reached;
    bool last = true;
    if (!std::isfinite(h) || !(n > t))
      end = WalkEnd::BadStep;
    else if (n >= to - rule.endEps)
      end = WalkEnd::Reached;
    else if (k >= rule.maxIntervals)
      end = WalkEnd::Capped;
    else
      last = false;
    if (last) n = to;
    if (!walk_detail::Visit(visit, t, n)) return WalkEnd::Stopped;
    if (last) return end;
    t = n;
  }
}

// One cap shared by the walks of one algorithm over several pieces of a range: each walk may take
// what is left of it (at least one interval, as every finite range gets), and what it visited is
// taken off. A budget that is spent leaves each piece still to come its one interval to its end.
class WalkBudget {
public:
  explicit WalkBudget(int total = kMaxWalkIntervals) : left_(total) {}
  // Intervals still to spend (never below 1: a walk always covers its range).
  int Left() const { return left_ > 1 ? left_ : 1; }
  // Adds n intervals (saturating): an algorithm whose pieces each bring an allowance of their own
  // grows its budget with its input, so that only pieces far beyond their allowance share the cap.
  void Grant(int n) {
    if (n > 0)
      left_ = left_ > std::numeric_limits<int>::max() - n ? std::numeric_limits<int>::max() : left_ + n;
  }

  // Walk(from, to, rule, step, visit) with its cap lowered to what is left, which it then spends.
  template <class StepFn, class VisitFn>
  WalkEnd Walk(double from, double to, WalkRule rule, StepFn&& step, VisitFn&& visit) {
    if (rule.maxIntervals > Left()) rule.maxIntervals = Left();
    int visited = 0;
    auto counted = [&visit, &visited](double a, double b) {
      ++visited;
      return walk_detail::Visit(visit, a, b);
    };
    WalkEnd end = detail::Walk(from, to, rule, step, counted);
    left_ -= visited;
    return end;
  }

private:
  int left_;
};

} // namespace detail
