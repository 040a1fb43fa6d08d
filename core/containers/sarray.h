#pragma once
// Growable array of plain values: SArray<T>.
//
// Items are copied, moved and compared byte for byte; no constructor, destructor or assignment of T
// ever runs. Items beyond the count, and items added without a value, hold undefined bytes. Storage is
// one block resized with keep-the-leading-items semantics, so pointers to items stay valid only until
// the next change of capacity.
//
// When storage cannot be obtained the operation throws std::bad_alloc and the array keeps its old block,
// capacity and count (nothing is half-changed).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace vw_array_detail {

// Places added when an insertion finds the array full: the delta when it is 3 or more; otherwise 4 below
// 32 items and an eighth of the count from there on, capped at 1024 (reached at 8192 items). Large arrays
// thus keep about one eighth of headroom without ever jumping by more than 1024 items.
inline unsigned GrowthStep(unsigned count, uint16_t delta) {
  if (delta >= 3) return delta;
  if (count < 32) return 4;
  unsigned step = count / 8;
  return step > 1024 ? 1024u : step;
}

// Sum of a count and an addition, refusing to wrap around 32 bits (such a size cannot be held anyway).
inline unsigned CheckedSum(unsigned a, unsigned b) {
  if (b > 0xFFFFFFFFu - a) throw std::bad_alloc();
  return a + b;
}

// Resizes a block of `oldCount` items of `itemSize` bytes to `newCount` items, keeping the leading
// items. Zero releases the block and gives null. Growth that fails throws std::bad_alloc with the old
// block untouched; a shrink that the allocator refuses keeps the old, larger block, which still serves.
inline void* ResizeBlock(void* block, size_t oldCount, size_t newCount, size_t itemSize) {
  if (newCount == 0) {
    std::free(block);
    return nullptr;
  }
  if (newCount > SIZE_MAX / itemSize) throw std::bad_alloc();
  void* fresh = std::realloc(block, newCount * itemSize);
  if (fresh == nullptr) {
    if (block != nullptr && newCount <= oldCount) return block;
    throw std::bad_alloc();
  }
  return fresh;
}

// Storage of exactly n items of a value or pointer array; the count is left for the caller to fix.
template <class Item>
void SetCapacity(Item*& items, unsigned& capacity, unsigned n) {
  if (n == capacity) return;
  items = static_cast<Item*>(ResizeBlock(items, capacity, n, sizeof(Item)));
  capacity = n;
}

// Room for one more item by one growth step when the array is full.
template <class Item>
void GrowForOne(Item*& items, unsigned& capacity, unsigned count, uint16_t delta) {
  if (count == capacity) SetCapacity(items, capacity, CheckedSum(capacity, GrowthStep(count, delta)));
}

// Whether ReserveLarge(n) must grow exactly: fewer than n places are free, and the free places
// plus the growth step the next insertion takes would still be fewer.
inline bool ReserveLargeGrows(unsigned count, unsigned capacity, uint16_t delta, unsigned n) {
  const unsigned free = capacity - count;
  return free < n && static_cast<uint64_t>(free) + GrowthStep(count, delta) < n;
}

} // namespace vw_array_detail

template <class T>
class SArray {
  static_assert(std::is_trivially_copyable<T>::value, "SArray holds trivially copyable items only");
  static_assert(alignof(T) <= alignof(std::max_align_t), "SArray storage comes from malloc");

protected:
  unsigned count_;
  unsigned capacity_;
  uint16_t delta_;
  T* items_;

  // Makes room for one more item by one growth step when the array is full.
  void GrowForOne() { vw_array_detail::GrowForOne(items_, capacity_, count_, delta_); }
  // Resizes the storage to exactly n items; the count is left for the caller to fix.
  void SetCapacity(unsigned n) { vw_array_detail::SetCapacity(items_, capacity_, n); }

public:
  // Count 0, delta 1, no storage.
  SArray() : count_(0), capacity_(0), delta_(1), items_(nullptr) {}
  // Count 0, the given delta (0, 1 and 2 mean automatic growth), storage for maxCount items.
  explicit SArray(unsigned maxCount, uint16_t delta = 1)
      : count_(0), capacity_(0), delta_(delta), items_(nullptr) {
    SetCapacity(maxCount);
  }
  // The source's delta, capacity and count; all capacity items copied (an empty source without
  // storage gives an array without storage).
  SArray(const SArray& other) : count_(0), capacity_(0), delta_(other.delta_), items_(nullptr) {
    if (other.capacity_ != 0) {
      SetCapacity(other.capacity_);
      std::memcpy(static_cast<void*>(items_), other.items_, sizeof(T) * other.capacity_);
      count_ = other.count_;
    }
  }
  // Releases the storage.
  virtual ~SArray() { SetMaxCount(0, true); }

  // Accessors. Items are read and written directly, without a range check.
  unsigned Count() const { return count_; }
  unsigned Capacity() const { return capacity_; }
  uint16_t Delta() const { return delta_; }
  void SetDelta(uint16_t delta) { delta_ = delta; }
  T* GetAddr() const { return items_; }
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  T* begin() { return items_; }
  T* end() { return items_ + count_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }

  // Count 0; the storage is kept.
  void Flush() { count_ = 0; }
  // Count n: a smaller n drops the trailing items (storage kept); a larger n adds items of undefined
  // bytes, the storage growing exactly to n when it is smaller.
  void SetCount(unsigned n) {
    if (capacity_ < n) SetCapacity(n);
    count_ = n;
  }

  // Storage resized to exactly n items when n differs from the capacity (shrinking as well as growing;
  // 0 releases it); then the count becomes 0 when clear is set, else min(count, n).
  void SetMaxCount(unsigned n, bool clear) {
    SetCapacity(n);
    if (clear)
      count_ = 0;
    else if (count_ > n)
      count_ = n;
  }
  // When fewer than n places are free, grows exactly to count + n.
  void Reserve(unsigned n) {
    if (capacity_ - count_ < n) SetMaxCount(vw_array_detail::CheckedSum(count_, n), false);
  }
  // Grows exactly to count + n only when the free places plus one growth step would still not hold n;
  // otherwise nothing (the step taken by the next insertion gives the room).
  void ReserveLarge(unsigned n) {
    if (vw_array_detail::ReserveLargeGrows(count_, capacity_, delta_, n))
      SetMaxCount(vw_array_detail::CheckedSum(count_, n), false);
  }
  // Trims the capacity to the count.
  void Adjust() {
    if (count_ < capacity_) SetMaxCount(count_, false);
  }

  // Appends an item of undefined bytes (one growth step when full); returns its address.
  T* Add() {
    GrowForOne();
    return items_ + count_++;
  }
  // Appends a copy of the value (which may be an item of this array); returns the new item.
  T* Add(const T& value) {
    const T copy = value; // the value may live in the block that growth moves
    GrowForOne();
    std::memcpy(static_cast<void*>(items_ + count_), &copy, sizeof(T));
    return items_ + count_++;
  }
  // n = 0: null, nothing changes. Else Reserve(n), count + n; returns the first new item (undefined bytes).
  T* AddItems(unsigned n) {
    if (n == 0) return nullptr;
    Reserve(n);
    T* first = items_ + count_;
    count_ += n;
    return first;
  }
  // Inserts a copy of the value at index + 1, the later items moving up; returns the new item.
  // An index at or beyond the last item (or an empty array) appends.
  T* AddAfter(const T& value, unsigned index) {
    if (count_ == 0 || index >= count_ - 1) return Add(value);
    return InsertInd(index + 1, value);
  }
  // Inserts a copy of the value at the index, the items from there moving up; returns the new item.
  // An index beyond the count appends.
  T* InsertInd(unsigned index, const T& value) {
    const T copy = value;
    if (index > count_) index = count_;
    GrowForOne();
    std::memmove(static_cast<void*>(items_ + index + 1), items_ + index, sizeof(T) * (count_ - index));
    std::memcpy(static_cast<void*>(items_ + index), &copy, sizeof(T));
    ++count_;
    return items_ + index;
  }
  // Inserts the value in front of the first item byte-equal to at; null and nothing inserted when none is.
  T* InsertObj(const T& at, const T& value) {
    int i = Find(at);
    if (i < 0) return nullptr;
    return InsertInd(static_cast<unsigned>(i), value);
  }
  // Index of the first item byte-equal to the value, -1 if none.
  int Find(const T& value) const {
    for (unsigned i = 0; i < count_; ++i)
      if (std::memcmp(items_ + i, &value, sizeof(T)) == 0) return static_cast<int>(i);
    return -1;
  }
  bool IsExist(const T& value) const { return Find(value) != -1; }
  // Removes the first byte-equal item (later items move down); nothing when absent.
  void RemoveObj(const T& value) {
    int i = Find(value);
    if (i >= 0) RemoveInd(static_cast<unsigned>(i));
  }
  // Removes the item at the index (later items move down); nothing for an index not below the count.
  void RemoveInd(unsigned index) {
    if (index >= count_) return;
    std::memmove(static_cast<void*>(items_ + index), items_ + index + 1, sizeof(T) * (count_ - index - 1));
    --count_;
  }
  // Count n, every item a copy of the value (exact growth); unchanged when growth fails.
  void Fill(unsigned n, const T& value) {
    const T copy = value;
    if (capacity_ < n) SetCapacity(n); // what count 0 and Reserve would give, count kept on failure
    for (unsigned i = 0; i < n; ++i) std::memcpy(static_cast<void*>(items_ + i), &copy, sizeof(T));
    count_ = n;
  }

  // The source's items; the own delta stays and the capacity never shrinks. Self-assignment changes
  // nothing. On failed growth the array is left unchanged.
  SArray& operator=(const SArray& other) {
    if (&other == this) return *this;
    if (capacity_ < other.count_) SetCapacity(other.count_); // what count 0 and Reserve would give
    if (other.count_ != 0) std::memcpy(static_cast<void*>(items_), other.items_, sizeof(T) * other.count_);
    count_ = other.count_;
    return *this;
  }
  // Appends the source's items (exact growth); the source may be this array itself.
  SArray& operator+=(const SArray& other) {
    const unsigned n = other.count_; // taken before growth, which may be of the source itself
    if (n == 0) return *this;
    Reserve(n);
    std::memcpy(static_cast<void*>(items_ + count_), other.items_, sizeof(T) * n);
    count_ += n;
    return *this;
  }

  // Sorts the items with the runtime's qsort and the comparison.
  void Sort(int (*compare)(const T*, const T*)) {
    if (count_ < 2) return;
    // qsort takes no context: the comparison travels in a per-thread slot, restored afterwards so that a
    // comparison that itself sorts does not lose it.
    int (*saved)(const T*, const T*) = sortCompare_;
    sortCompare_ = compare;
    std::qsort(items_, count_, sizeof(T), &SortThunk);
    sortCompare_ = saved;
  }

private:
  static inline thread_local int (*sortCompare_)(const T*, const T*) = nullptr;
  static int SortThunk(const void* a, const void* b) {
    return sortCompare_(static_cast<const T*>(a), static_cast<const T*>(b));
  }
};
