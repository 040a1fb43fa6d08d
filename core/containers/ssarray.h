#pragma once
// SSArray<T>: an SArray<T> held in ascending order by T's `<`, without two items equal by T's `==`
// (for double the plain comparisons, without tolerance).
//
// The ordered members are Add(value, index), Find and FindIndex. The inherited members that insert
// (Add(value), AddAfter, InsertInd, Fill, operator+= ...) ignore the order: a caller that uses them
// keeps the order itself.

#include <cstring>

#include "core/containers/sarray.h"

template <class T>
class SSArray : public SArray<T> {
public:
  SSArray() : SArray<T>() {}
  explicit SSArray(unsigned maxCount, uint16_t delta = 1) : SArray<T>(maxCount, delta) {}
  SSArray(const SSArray& other) : SArray<T>(other) {}
  SSArray& operator=(const SSArray& other) {
    SArray<T>::operator=(other);
    return *this;
  }
  ~SSArray() override {}

  using SArray<T>::Add;

  // Inserts the value at its ordered place, sets index to it and returns the new item. When an equal
  // item exists nothing is inserted, index is that item's index and the result is null.
  T* Add(const T& value, unsigned& index) {
    bool found = false;
    index = FindIndex(value, found);
    if (found) return nullptr;
    return this->InsertInd(index, value);
  }
  // Index of an item equal to the value, -1 if none.
  int Find(const T& value) const {
    bool found = false;
    unsigned i = FindIndex(value, found);
    return found ? static_cast<int>(i) : -1;
  }
  // Index of an equal item with found true, or the index at which the value would be inserted with
  // found false (0 below the first item, the count above the last).
  unsigned FindIndex(const T& value, bool& found) const {
    const T* a = this->items_;
    const unsigned n = this->count_;
    found = false;
    if (n == 0 || value < a[0]) return 0;
    if (a[n - 1] < value) return n;
    found = true;
    if (n == 1) return 0; // neither below nor above the only item
    if (n == 2) {
      if (value == a[0]) return 0;
      if (value == a[1]) return 1;
      found = false;
      return 1;
    }
    unsigned lo = 0, hi = n - 1;
    while (hi > lo + 1) {
      if (value == a[lo]) return lo;
      if (value == a[hi]) return hi;
      unsigned mid = (lo + hi) / 2;
      if (a[mid] < value)
        lo = mid;
      else if (value < a[mid])
        hi = mid;
      else
        return mid;
    }
    found = false;
    return hi;
  }

  // The counts are equal and all items byte-equal (true for two empty arrays).
  bool operator==(const SSArray& other) const {
    if (this->count_ != other.count_) return false;
    return this->count_ == 0 || std::memcmp(this->items_, other.items_, sizeof(T) * this->count_) == 0;
  }
  bool operator!=(const SSArray& other) const { return !(*this == other); }
};
