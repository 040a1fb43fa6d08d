#pragma once
// PArraySort<T>: the pointer array of the hidden-line working sets. A PArray<T> (same ownership
// rule: an owning array deletes its items when it is destroyed, flushed or asked to remove them)
// with two additions:
// - a growth step that rises with the count while the automatic step flag is set: a full array of
//   more than 100 items raises its delta to at least 5, from a count of 1000 to at least 50, from
//   10^4 to at least 500 and from 10^5 to at least 5000, when the flag is cleared for good; while the
//   flag is set the step is the delta as it stands (a delta of 1 grows one item at a time up to a
//   capacity of 101); with the flag clear it is the PArray rule;
// - searches and insertions that keep the items in the order of a compare function of the caller.
//   The array does not know the order by itself: Add and InsertInd store where they are told,
//   AddSorted keeps the order and Sort restores it.
//
// Compare functions receive the addresses of two item pointers (the key's first), as qsort passes
// them, and return a positive value when the first sorts after the second, a negative one when
// before, 0 when equal. Some of the system's orders never return 0 (an item against itself gives 1,
// or -1 both ways); Sort therefore sorts by the strict weak order derived from any such function:
// a before b exactly when compare(a, b) < 0 and compare(b, a) > 0, so items of one key stay together
// in an unspecified relative order, and no function can make the sort read outside the array.
//
// Searches never copy, delete or take over the probe they are given.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/containers/parray.h"

template <class T>
class PArraySort : public PArray<T> {
public:
  typedef int (*CompareFunc)(const void*, const void*);

  // Empty (capacity 0), the growth delta and owning flag given, the automatic step flag set.
  explicit PArraySort(uint16_t delta = 1, bool owns = true) : PArray<T>(0, delta, owns), autoStep_(true) {}

  bool AutoStep() const { return autoStep_; }

  // Appends the item (growing first when full).
  void Add(T* item) {
    Grow();
    RPArray<T>::Add(item);
  }
  // Inserts the item before position index (beyond the count: appends); the items from there move
  // up by one. Grows like Add.
  void InsertInd(size_t index, T* item) {
    Grow();
    RPArray<T>::InsertInd(index > this->count_ ? this->count_ : static_cast<unsigned>(index), item);
  }

  // Binary search for the key (bisection while the step is at least 16, then a linear tail).
  // -2: the array is empty, index untouched. 0: an equal item exists, index is the first of them.
  // -1: no equal item, index is the first item that sorts after the key. 2: the key sorts after
  // every item, index is the last position.
  int FindIndex(const T* key, CompareFunc compare, size_t& index) const {
    const unsigned n = this->count_;
    if (n == 0) return -2;
    T* const* items = this->items_;
    unsigned lo = 0, hi = n - 1, s = n - 1;
    while (s >= 16) {
      s /= 2;
      unsigned m = lo + s;
      const int c = compare(&key, &items[m]);
      if (c > 0) {
        lo = m;
      } else if (c < 0) {
        hi = m;
      } else {
        while (m > 0 && compare(&key, &items[m - 1]) == 0) --m;
        index = m;
        return 0;
      }
    }
    for (unsigned i = lo; i <= hi; ++i) {
      const int c = compare(&key, &items[i]);
      if (c <= 0) {
        index = i;
        return c == 0 ? 0 : -1;
      }
    }
    index = hi;
    return 2;
  }

  // FindIndex, then the item is stored where it belongs (appended on 2 and on -2, inserted at index
  // on -1). Returns the item, now at index; null when an equal item was present (nothing stored,
  // index names that item): the caller then deletes its probe.
  T* AddSorted(T* item, CompareFunc compare, size_t& index) {
    switch (FindIndex(item, compare, index)) {
    case 0:
      return nullptr;
    case 2:
      index = this->count_;
      Add(item);
      return item;
    case -2:
      index = 0;
      Add(item);
      return item;
    default:
      InsertInd(index, item);
      return item;
    }
  }

  // Sorts the items from position from to position to (clamped to the last position) by the strict
  // weak order derived from compare (see above); nothing when the count is below 2, from >= to or
  // from is not below the last position.
  void Sort(CompareFunc compare, size_t from = 0, size_t to = SIZE_MAX) {
    const unsigned n = this->count_;
    if (n < 2) return;
    const size_t last = n - 1;
    if (to > last) to = last;
    if (from >= to || from >= last) return;
    T** first = this->items_ + from;
    std::sort(first, this->items_ + to + 1,
              [compare](T* const& a, T* const& b) { return compare(&a, &b) < 0 && compare(&b, &a) > 0; });
  }

  // Search for a position by a three-valued test: test(key, item) gives 0 when the item lies before
  // the key (search on to the right), 1 when after it (stop), 2 when it matches (stop, found).
  // index := SIZE_MAX (-1) and false when the array is empty, from >= count or to < from. Otherwise
  // to is clamped to the last position, the window [from, to] is bisected while it spans 16 or more
  // and then tested item by item: true when the search stops on a match; index is where it stopped
  // (on a 1 or a 2), or to + 1 when no item stopped it (then false).
  template <class Key>
  bool FindPlace(Key key, int (*test)(Key, const T*), size_t& index, size_t from, size_t to) const {
    index = SIZE_MAX;
    const unsigned n = this->count_;
    if (n == 0 || from >= n || to < from) return false;
    if (to > n - 1) to = n - 1;
    index = to + 1;
    T* const* items = this->items_;
    while (to - from >= 16) {
      const size_t m = from + (to - from) / 2;
      if (test(key, items[m]) != 0)
        to = m;
      else
        from = m;
    }
    for (size_t i = from; i <= to; ++i) {
      const int r = test(key, items[i]);
      if (r != 0) {
        index = i;
        return r == 2;
      }
    }
    return false;
  }

private:
  bool autoStep_;

  // Room for one more item: the step of the rule above; a step of 0 is followed by one PArray step.
  void Grow() {
    const unsigned count = this->count_;
    if (count != this->capacity_) return;
    unsigned step;
    if (autoStep_) {
      if (count > 100) {
        const uint16_t least = count < 1000 ? 5 : count < 10000 ? 50 : count < 100000 ? 500 : 5000;
        if (this->delta_ < least) this->delta_ = least;
        if (count >= 100000) autoStep_ = false;
      }
      step = autoStep_ ? this->delta_ : vw_array_detail::GrowthStep(count, this->delta_);
    } else {
      step = vw_array_detail::GrowthStep(count, this->delta_);
    }
    this->SetCapacity(vw_array_detail::CheckedSum(this->capacity_, step));
    if (this->count_ == this->capacity_)
      this->SetCapacity(
          vw_array_detail::CheckedSum(this->capacity_, vw_array_detail::GrowthStep(count, this->delta_)));
  }
};
