#pragma once
// RPArray<T>: growable array of pointers that never deletes what they point to. Entries are
// identified by address: searching compares pointers, never contents. Layout and growth rule are
// those of SArray: the delta when it is 3 or more, else 4 below 32 entries and count / 8 from there on,
// at most 1024.
//
// When storage cannot be obtained the operation throws std::bad_alloc and the array keeps its old
// block, capacity and count.

#include <cstring>
#include <new>

#include "core/containers/sarray.h"

template <class T>
class RPArray {
protected:
  unsigned count_;
  unsigned capacity_;
  uint16_t delta_;
  T** items_;

  void GrowForOne() { vw_array_detail::GrowForOne(items_, capacity_, count_, delta_); }
  void SetCapacity(unsigned n) { vw_array_detail::SetCapacity(items_, capacity_, n); }

public:
  // Count 0, capacity 0, delta 1, no storage.
  RPArray() : count_(0), capacity_(0), delta_(1), items_(nullptr) {}
  // Count 0, the given delta (0, 1 and 2 mean automatic growth), storage for maxCount entries.
  explicit RPArray(unsigned maxCount, uint16_t delta = 1)
      : count_(0), capacity_(0), delta_(delta), items_(nullptr) {
    SetCapacity(maxCount);
  }
  // The same pointers (shared, not owned), delta and capacity.
  RPArray(const RPArray& other) : count_(0), capacity_(0), delta_(other.delta_), items_(nullptr) {
    SetCapacity(other.capacity_);
    if (other.count_ != 0) std::memcpy(static_cast<void*>(items_), other.items_, sizeof(T*) * other.count_);
    count_ = other.count_;
  }
  // The source's pointers; the own delta stays, the capacity never shrinks; self-assignment changes nothing.
  RPArray& operator=(const RPArray& other) {
    if (&other == this) return *this;
    if (capacity_ < other.count_) SetCapacity(other.count_);
    if (other.count_ != 0) std::memcpy(static_cast<void*>(items_), other.items_, sizeof(T*) * other.count_);
    count_ = other.count_;
    return *this;
  }
  // Releases the storage; the items are not touched.
  virtual ~RPArray() { SetMaxCount(0); }

  // Accessors. Entries are read and written directly, without a range check.
  unsigned Count() const { return count_; }
  unsigned Capacity() const { return capacity_; }
  uint16_t Delta() const { return delta_; }
  void SetDelta(uint16_t delta) { delta_ = delta; }
  T** GetAddr() const { return items_; }
  T*& operator[](size_t i) { return items_[i]; }
  T* operator[](size_t i) const { return items_[i]; }
  T** begin() { return items_; }
  T** end() { return items_ + count_; }
  T* const* begin() const { return items_; }
  T* const* end() const { return items_ + count_; }

  // Storage resized to exactly n entries when n differs from the capacity; count min(count, n).
  void SetMaxCount(unsigned n) {
    SetCapacity(n);
    if (count_ > n) count_ = n;
  }
  // When fewer than n places are free, grows exactly to count + n.
  void Reserve(unsigned n) {
    if (capacity_ - count_ < n) SetMaxCount(vw_array_detail::CheckedSum(count_, n));
  }
  // Grows exactly to count + n only when the free places plus one growth step would still not hold n.
  void ReserveLarge(unsigned n) {
    if (vw_array_detail::ReserveLargeGrows(count_, capacity_, delta_, n))
      SetMaxCount(vw_array_detail::CheckedSum(count_, n));
  }
  // Trims the capacity to the count.
  void Adjust() {
    if (count_ < capacity_) SetMaxCount(count_);
  }

  // Appends the pointer (one growth step when full); its index is the old count.
  void Add(T* item) {
    GrowForOne();
    items_[count_++] = item;
  }
  // Stores the pointer at index + 1, the later entries moving up; the index is clamped to the last
  // entry, and an empty array appends.
  void AddAfter(T* item, unsigned index) {
    if (count_ == 0 || index >= count_ - 1) {
      Add(item);
      return;
    }
    InsertInd(index + 1, item);
  }
  // Stores the pointer at the index, clamped to the count, the entries from there moving up.
  void InsertInd(unsigned index, T* item) {
    GrowForOne();
    if (index > count_) index = count_;
    std::memmove(static_cast<void*>(items_ + index + 1), items_ + index, sizeof(T*) * (count_ - index));
    items_[index] = item;
    ++count_;
  }
  // Appends all of the other array's pointers (exact growth); the other may be this array itself.
  void AddArray(const RPArray& other) {
    const unsigned n = other.count_; // taken before growth, which may be of the source itself
    if (n == 0) return;
    Reserve(n);
    std::memcpy(static_cast<void*>(items_ + count_), other.items_, sizeof(T*) * n);
    count_ += n;
  }
  // Inserts all of the other array's pointers, in order, at the index clamped to the count (exact
  // growth); the other may be this array itself.
  void InsertArray(const RPArray& other, unsigned index) {
    const unsigned n = other.count_;
    if (n == 0) return;
    if (index > count_) index = count_;
    Reserve(n);
    const unsigned tail = count_ - index;
    std::memmove(static_cast<void*>(items_ + index + n), items_ + index, sizeof(T*) * tail);
    if (&other == this) {
      // The source is split around the gap: its head stayed in front, its tail moved up behind the gap.
      std::memcpy(static_cast<void*>(items_ + index), items_, sizeof(T*) * index);
      std::memcpy(static_cast<void*>(items_ + 2 * index), items_ + index + n, sizeof(T*) * tail);
    } else {
      std::memcpy(static_cast<void*>(items_ + index), other.items_, sizeof(T*) * n);
    }
    count_ += n;
  }

  // Index of the first entry equal to the pointer, -1 if none.
  int Find(const T* item) const {
    for (unsigned i = 0; i < count_; ++i)
      if (items_[i] == item) return static_cast<int>(i);
    return -1;
  }
  bool IsExist(const T* item) const { return Find(item) != -1; }
  // Takes the entry at the index out (the later entries move down); nothing is deleted. The index must
  // be below the count; beyond it nothing happens.
  void DetachInd(unsigned index) {
    if (index >= count_) return;
    std::memmove(static_cast<void*>(items_ + index), items_ + index + 1, sizeof(T*) * (count_ - index - 1));
    --count_;
  }
  // false when the pointer is absent; else its first occurrence is taken out and true.
  bool DetachObj(const T* item) {
    int i = Find(item);
    if (i < 0) return false;
    DetachInd(static_cast<unsigned>(i));
    return true;
  }
  // Count 0; storage kept, nothing deleted.
  void Flush() { count_ = 0; }

  // Calls the function for every entry, first to last.
  void ForEach(void (*fn)(T*)) {
    for (unsigned i = 0; i < count_; ++i) fn(items_[i]);
  }
  void ForEach(void (*fn)(T*, void*), void* arg) {
    for (unsigned i = 0; i < count_; ++i) fn(items_[i], arg);
  }
  // Index of the first entry from start on for which the test is nonzero; -1 when none is or the
  // start is not below the count.
  int FirstThat(int (*test)(T*, void*), void* arg, unsigned start) const {
    for (unsigned i = start; i < count_; ++i)
      if (test(items_[i], arg) != 0) return static_cast<int>(i);
    return -1;
  }
};
