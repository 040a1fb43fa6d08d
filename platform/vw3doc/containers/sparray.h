// SPArray<T>: a pointer array kept in ascending order of T's operator<, in which T's operator==
// decides identity; it never holds two equal items. It is a PArray<T> (core/containers/parray.h),
// owning by default: count, indexing, the owning flag, flushing, removal and growth are PArray's.
// Inserting through the base's unsorted operations would break the order: callers do not.
//
// The search halves the range testing both of its ends and its middle for equality, so the
// position reported for an item equal to several held ones is the one that search meets first.
#pragma once

#include "core/containers/parray.h"

template <class T>
class SPArray : public PArray<T> {
public:
  // Empty, owning.
  SPArray() : PArray<T>() {}
  // Storage for maxCount entries, the growth delta and the owning flag.
  explicit SPArray(unsigned maxCount, uint16_t delta = 1, bool owns = true)
      : PArray<T>(maxCount, delta, owns) {}

  // Inserts the item at its place and returns it, `index` being its position. When an equal item is
  // held nothing is inserted: the result is null and `index` is the equal item's position.
  T* Add(T* item, unsigned& index) {
    bool found = false;
    index = Search(item, found);
    if (found) return nullptr;
    this->InsertInd(index, item);
    return item;
  }
  // The same without the position.
  T* Add(T* item) {
    unsigned index = 0;
    return Add(item, index);
  }
  // The position of an equal item, or -1.
  int Find(const T* item) const {
    bool found = false;
    unsigned index = Search(item, found);
    return found ? static_cast<int>(index) : -1;
  }
  // The position of an equal item (`found` true), or the position at which Add would insert the
  // item (`found` false): 0 below the first item, the count above the last.
  unsigned FindIndex(const T* item, bool& found) const { return Search(item, found); }

private:
  bool Less(const T* a, const T* b) const { return *a < *b; }
  bool Equal(const T* a, const T* b) const { return *a == *b; }
  const T* At(unsigned i) const { return (*this)[i]; }

  // The common search of Add, Find and FindIndex.
  unsigned Search(const T* item, bool& found) const {
    found = false;
    const unsigned n = this->Count();
    if (n == 0) return 0;
    if (Less(item, At(0))) return 0;
    if (Less(At(n - 1), item)) return n;
    if (n == 1) {
      found = true; // neither less nor greater
      return 0;
    }
    if (n == 2) {
      if (Equal(item, At(0))) {
        found = true;
        return 0;
      }
      found = Equal(item, At(1));
      return 1;
    }
    unsigned lo = 0;
    unsigned hi = n - 1;
    for (;;) {
      if (lo + 1 >= hi) return hi;
      if (Equal(item, At(lo))) {
        found = true;
        return lo;
      }
      if (Equal(item, At(hi))) {
        found = true;
        return hi;
      }
      const unsigned mid = (lo + hi) / 2;
      if (Less(At(mid), item)) {
        lo = mid;
      } else if (Less(item, At(mid))) {
        hi = mid;
      } else {
        found = true;
        return mid;
      }
    }
  }
};
