#pragma once
// PArray<T>: an RPArray<T> that may own its items. An owning array deletes them (through T's virtual
// destructor when it has one) when they are removed or flushed by default and when it is destroyed.
// An owning array holds each item at most once; null entries are skipped.

#include "core/containers/rparray.h"

// The deletion choice of removal and flushing; any other value acts as noDelete.
enum DelType { defDelete = 0, noDelete = 1, doDelete = 2 };

template <class T>
class PArray : public RPArray<T> {
  bool owns_;
  T* guard_; // the item whose deletion is under way; null at all other times

  bool Deletes(DelType del) const { return del == doDelete || (del == defDelete && owns_); }
  void DeleteGuarded(T* item) {
    guard_ = item;
    delete item;
    guard_ = nullptr;
  }

public:
  // Empty, owning, no storage.
  PArray() : RPArray<T>(), owns_(true), guard_(nullptr) {}
  // As RPArray(maxCount, delta), then the owning flag; guard null.
  explicit PArray(unsigned maxCount, uint16_t delta = 1, bool owns = true)
      : RPArray<T>(maxCount, delta), owns_(owns), guard_(nullptr) {}
  // Copying would share (and so twice delete) owned items.
  PArray(const PArray&) = delete;
  PArray& operator=(const PArray&) = delete;
  // Deletes the remaining items when owning.
  ~PArray() override {
    if (owns_) HardFlush();
  }

  bool Owns() const { return owns_; }
  // Sets the owning flag (holders turn it off when they take the items over, readers take it from a
  // stream); nothing is deleted or kept by the change itself.
  void SetOwns(bool owns) { owns_ = owns; }
  // The item being deleted, null when no deletion runs.
  T* Guard() const { return guard_; }

  // Deletes every item whatever the owning flag, first to last; count 0, storage kept. The count is 0
  // and each entry null before its item is deleted, so a destructor that looks into the array finds
  // nothing to touch.
  void HardFlush() {
    const unsigned n = this->count_;
    this->count_ = 0;
    for (unsigned i = 0; i < n; ++i) {
      T* item = this->items_[i];
      this->items_[i] = nullptr;
      guard_ = item;
      if (item != nullptr) delete item;
      guard_ = nullptr;
    }
  }
  using RPArray<T>::Flush;
  // HardFlush for doDelete, and for defDelete when owning; otherwise count 0, items left alone.
  void Flush(DelType del) {
    if (Deletes(del))
      HardFlush();
    else
      this->count_ = 0;
  }
  // Takes the entry at the index out (later entries move down). When del deletes (doDelete, or
  // defDelete when owning) the item is deleted under the guard and the result is null; otherwise the
  // item is returned. An index not below the count changes nothing and gives null.
  T* RemoveInd(unsigned index, DelType del = defDelete) {
    if (index >= this->count_) return nullptr;
    T* item = this->items_[index];
    this->DetachInd(index);
    if (!Deletes(del)) return item;
    if (item != nullptr) DeleteGuarded(item);
    return nullptr;
  }
  // Null when the pointer is absent; else RemoveInd of its first occurrence.
  T* RemoveObj(T* item, DelType del = defDelete) {
    int i = this->Find(item);
    if (i < 0) return nullptr;
    return RemoveInd(static_cast<unsigned>(i), del);
  }
  // Storage for exactly n entries. With clear the items are flushed first (deleted when owning). Entries
  // cut off by a smaller n are deleted when owning: from the last one backwards, or, for n = 0, from the
  // first one forwards; a non-owning array deletes nothing.
  void SetMaxCount(unsigned n, bool clear = false) {
    if (clear && this->count_ != 0) Flush(defDelete);
    if (n < this->count_) {
      if (owns_ && n > 0) {
        while (this->count_ > n) RemoveInd(this->count_ - 1, defDelete);
      } else if (owns_) {
        Flush(defDelete);
      }
      this->count_ = n;
    }
    RPArray<T>::SetMaxCount(n);
  }
};
