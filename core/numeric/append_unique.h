#pragma once
// Appending a parameter to a list of results unless it repeats one within a tolerance: the rule
// every collecting search (crossings, feet, extremes, isoclines) uses.

#include <cmath>

#include "core/containers/sarray.h"

namespace detail {

// Appends t to items unless an item from index `from` on lies within eps of it (|item − t| <
// eps). Returns whether t was appended; the items before `from` are not compared.
inline bool AppendUnique(SArray<double>& items, double t, double eps, unsigned from = 0) {
  for (unsigned i = from, n = items.Count(); i < n; ++i)
    if (std::fabs(items[i] - t) < eps) return false;
  items.Add(t);
  return true;
}

} // namespace detail
