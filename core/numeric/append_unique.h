#pragma once
// Appending a parameter to a list of results unless it repeats one within a tolerance: the rule
// every collecting search (crossings, feet, extremes, isoclines) uses.

#include <cmath>
#include <iterator>
#include <set>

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

// The same rule for a search that appends many values to one list: the items from index `from`
// on are kept in order beside the list, so that an append compares t with its two neighbours in
// value only (the nearest from below and from above, which are within eps of t whenever any item
// is, |x − t| growing with the distance of x from t) instead of with every item. The answers are
// exactly those of AppendUnique over the same list. The list must grow only through this object
// while it is in use.
class UniqueAppender {
public:
  explicit UniqueAppender(SArray<double>& items, unsigned from = 0) : items_(items) {
    for (unsigned i = from, n = items.Count(); i < n; ++i) Index(items[i]);
  }

  // AppendUnique(items, t, eps, from): t is appended unless an item lies within eps (|item − t| <
  // eps); true when it was.
  bool Append(double t, double eps) {
    return Add(t, [eps](double d) { return d < eps; });
  }
  // The same with the tolerance inclusive (|item − t| <= eps).
  bool AppendWithin(double t, double eps) {
    return Add(t, [eps](double d) { return d <= eps; });
  }

  // Whether an item lies within eps of t (|item − t| <= eps), nothing appended.
  bool HoldsWithin(double t, double eps) const {
    return Holds(t, [eps](double d) { return d <= eps; });
  }
  // Appends t without comparing it.
  void Add(double t) {
    items_.Add(t);
    Index(t);
  }

private:
  // Values that are not finite are never within any tolerance of another (their differences are
  // infinite or not numbers): they are appended and not kept in order.
  void Index(double t) {
    if (std::isfinite(t)) order_.insert(t);
  }

  template <class Near>
  bool Holds(double t, Near near) const {
    if (!std::isfinite(t)) return false;
    auto above = order_.lower_bound(t);
    if (above != order_.end() && near(std::fabs(*above - t))) return true;
    return above != order_.begin() && near(std::fabs(*std::prev(above) - t));
  }

  template <class Near>
  bool Add(double t, Near near) {
    if (Holds(t, near)) return false;
    Add(t);
    return true;
  }

  SArray<double>& items_;
  std::multiset<double> order_;
};

} // namespace detail
