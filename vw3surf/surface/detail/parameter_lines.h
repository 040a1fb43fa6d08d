#pragma once
// The parameter lines of a display grid walked along one direction: the one walk of the surface
// base's tesselation and of the classes whose lines follow steps of their own.

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"

namespace detail {

// Appends a, then the values a walk from a to b takes by step(t) (at most maxIntervals, at least
// one), then b. A value that would come beyond b or within a quarter of its step before b is taken
// as b, and the last interior value appended before it moves to the middle between its predecessor
// and b. Only what this call appended is moved. A range that is not finite appends nothing.
template <class StepFn>
void AddLines(double a, double b, int maxIntervals, StepFn step, SArray<double>& list) {
  if (!std::isfinite(a) || !std::isfinite(b)) return;
  const unsigned start = list.Count();
  list.Add(a);
  double last = 0.0;
  WalkRule rule;
  rule.maxIntervals = std::max(maxIntervals, 1);
  Walk(
      a, b, rule,
      [&](double t) {
        last = step(t);
        return last;
      },
      [&](double, double t) {
        if (t >= b || t > b - 0.25 * last) {
          const unsigned n = list.Count();
          if (n - start > 1) list[n - 1] = 0.5 * (list[n - 2] + b);
          list.Add(b);
          return false;
        }
        list.Add(t);
        return true;
      });
}

} // namespace detail
