#pragma once
// LiSArray<T>: a small array of plain values with a one-byte count, for the id lists of
// topological names.
//
// The storage always has room for the count rounded up to an even number (0, 2, 4, ... items) and
// is reallocated only when that rounded number changes, so a list grown one item at a time is
// reallocated at every second append; room for 0 items is no storage at all (null). The count is
// one byte and its rounding must stay a byte, so a list holds at most 254 items: what would take
// it beyond is refused (false, list unchanged).
//
// Items are copied and compared byte for byte; no constructor, destructor or assignment of T ever
// runs. When storage cannot be obtained the operation throws std::bad_alloc and the list is left
// as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/containers/sarray.h"

template <class T>
class LiSArray {
  static_assert(std::is_trivially_copyable<T>::value, "LiSArray holds trivially copyable items only");
  static_assert(alignof(T) <= alignof(std::max_align_t), "LiSArray storage comes from malloc");

public:
  // The most items a list holds.
  static constexpr unsigned maxCount = 254;
  // Room the storage has for n items: n rounded up to an even number.
  static constexpr unsigned RoomFor(unsigned n) { return (n + 1u) & ~1u; }

  // Count 0, no storage.
  LiSArray() : count_(0), items_(nullptr) {}
  // Storage for the source's count, its items copied.
  LiSArray(const LiSArray& other) : count_(0), items_(nullptr) { CopyFrom(other); }
  // The source's items (storage for its count); self-assignment changes nothing.
  LiSArray& operator=(const LiSArray& other) {
    if (&other != this) CopyFrom(other);
    return *this;
  }
  // Frees the storage.
  virtual ~LiSArray() { std::free(items_); }

  unsigned Count() const { return count_; }
  // Items the storage has room for (RoomFor(Count())).
  unsigned Room() const { return RoomFor(count_); }
  bool IsEmpty() const { return count_ == 0; }
  bool IsFull() const { return count_ == maxCount; }
  // The storage, null for an empty list. Valid until the room changes.
  T* GetAddr() const { return items_; }
  // Items are read and written directly, without a range check.
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }

  // Count 0 and the storage freed.
  void Flush() { SetRoom(0); }
  // Count n (at most maxCount, else false and nothing changes): a smaller n drops the trailing
  // items, a larger one appends items of zero bytes.
  bool SetCount(unsigned n) {
    if (n > maxCount) return false;
    const unsigned old = count_;
    SetRoom(n);
    if (n > old) std::memset(static_cast<void*>(items_ + old), 0, sizeof(T) * (n - old));
    return true;
  }
  // Appends a copy of the value (which may be an item of this list); false, nothing changed, when
  // the list is full.
  bool Add(const T& value) { return InsertInd(count_, value); }
  // Inserts a copy of the value at the index, the items from there moving up (an index beyond the
  // count appends); false, nothing changed, when the list is full.
  bool InsertInd(unsigned index, const T& value) {
    if (count_ == maxCount) return false;
    const T copy = value; // the value may live in the block that growth moves
    if (index > count_) index = count_;
    const unsigned old = count_;
    SetRoom(old + 1);
    std::memmove(static_cast<void*>(items_ + index + 1), items_ + index, sizeof(T) * (old - index));
    std::memcpy(static_cast<void*>(items_ + index), &copy, sizeof(T));
    return true;
  }
  // Removes the item at the index (later items move down); nothing for an index not below the count.
  void RemoveInd(unsigned index) {
    if (index >= count_) return;
    std::memmove(static_cast<void*>(items_ + index), items_ + index + 1, sizeof(T) * (count_ - index - 1));
    SetRoom(count_ - 1u);
  }
  // Same count and the same item bytes.
  bool operator==(const LiSArray& other) const {
    return count_ == other.count_ &&
           (count_ == 0 || std::memcmp(items_, other.items_, sizeof(T) * count_) == 0);
  }
  bool operator!=(const LiSArray& other) const { return !(*this == other); }

protected:
  // Count n (at most maxCount), the storage resized when its room changes; items past the old
  // count hold undefined bytes.
  void SetRoom(unsigned n) {
    const unsigned room = RoomFor(n);
    if (room != RoomFor(count_))
      items_ = static_cast<T*>(vw_array_detail::ResizeBlock(items_, RoomFor(count_), room, sizeof(T)));
    count_ = static_cast<uint8_t>(n);
  }

private:
  void CopyFrom(const LiSArray& other) {
    SetRoom(other.count_);
    if (count_ != 0) std::memcpy(static_cast<void*>(items_), other.items_, sizeof(T) * count_);
  }

  uint8_t count_;
  T* items_;
};
