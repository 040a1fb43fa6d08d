// The attribute library's singly linked list: ListItem<T>, List<T>, its iterator LIterator<T>, and
// EntryList, a list of catalog entries.
//
// A list holds pointers to values, not values; one that owns its values deletes them when it
// flushes or is destroyed (DelType as for the pointer arrays: defDelete deletes when the list owns
// its values, noDelete never, doDelete always). Values are found by identity (the pointer).
//
// A list may be closed into a ring (the tail's next is the head), so that an iterator runs round it
// without end. A ring is for reading: every change to the list, through the list or an iterator,
// opens the ring first. Walks that look for a value take at most count steps, so they end on a
// ring too.
#pragma once

#include <cstdint>

#include "core/containers/parray.h"
#include "platform/vw3doc/catalog/entry.h"

template <class T>
struct ListItem {
  explicit ListItem(T* v) : next(nullptr), value(v) {}

  ListItem* next; // the following item, null at the end
  T* value;
};

template <class T>
class LIterator;

template <class T>
class List {
public:
  // Empty; owning unless told otherwise.
  explicit List(bool owns = true)
      : owns_(owns), count_(0), head_(nullptr), tail_(nullptr), itemInDeletion_(nullptr),
        valueInDeletion_(nullptr) {}
  // Copying would share (and so twice delete) owned values.
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  // Flush(defDelete).
  virtual ~List() { Flush(defDelete); }

  int32_t Count() const { return count_; }
  bool Owns() const { return owns_; }
  void SetOwns(bool owns) { owns_ = owns; }
  ListItem<T>* GetHead() const { return head_; }
  ListItem<T>* GetTail() const { return tail_; }
  // The item being freed and the value being deleted while a removal runs; null otherwise.
  ListItem<T>* ItemInDeletion() const { return itemInDeletion_; }
  T* ValueInDeletion() const { return valueInDeletion_; }

  // Appends an item holding `value`.
  void Add(T* value) {
    OpenRing();
    Link(tail_, new ListItem<T>(value));
  }
  // Inserts an item directly after the first item holding `after`; appends when `after` is null or
  // held by no item.
  void AddAfter(T* value, T* after) {
    OpenRing();
    ListItem<T>* before = nullptr;
    ListItem<T>* at = after != nullptr ? Find(after, before) : nullptr;
    Link(at != nullptr ? at : tail_, new ListItem<T>(value));
  }
  // Inserts an item holding `value` at the head.
  void AddFirst(T* value) {
    OpenRing();
    Link(nullptr, new ListItem<T>(value));
  }
  // Appends `value` when no item holds it; true when it was appended.
  bool AddUnique(T* value) {
    if (IsExist(value)) return false;
    Add(value);
    return true;
  }
  // Appends an item made with new and held by no list; the list takes it (its next becomes null).
  void AddItem(ListItem<T>* item) {
    if (item == nullptr) return;
    OpenRing();
    item->next = nullptr;
    Link(tail_, item);
  }
  // Moves every item of `other` to the end of this list; `other` is left empty.
  void Append(List& other) {
    OpenRing();
    Splice(tail_, other);
  }
  // Moves every item of `other` to the front of this list; `other` is left empty.
  void Prepend(List& other) {
    OpenRing();
    Splice(nullptr, other);
  }
  // True when some item holds `value`.
  bool IsExist(const T* value) const {
    ListItem<T>* before = nullptr;
    return Find(value, before) != nullptr;
  }
  // Unlinks and frees the first item holding `value`; the value itself stays. False when absent.
  bool Detach(T* value) { return Remove(value, noDelete); }
  // Detach, then the value is deleted for doDelete, or for defDelete when the list owns its values.
  // False when absent.
  bool Remove(T* value, DelType del = defDelete) {
    OpenRing();
    ListItem<T>* before = nullptr;
    ListItem<T>* item = Find(value, before);
    if (item == nullptr) return false;
    Unlink(before, item);
    Free(item, del);
    return true;
  }
  // Empties the list (head, tail and count first), then frees every item in order, deleting its
  // value under the rule of Remove.
  void Flush(DelType del = defDelete) {
    OpenRing();
    ListItem<T>* item = head_;
    int32_t n = count_;
    head_ = tail_ = nullptr;
    count_ = 0;
    while (item != nullptr && n-- > 0) {
      ListItem<T>* next = item->next;
      Free(item, del);
      item = next;
    }
  }
  // Closes a non-empty list into a ring: the tail's next becomes the head.
  void CloseRing() {
    if (tail_ != nullptr) tail_->next = head_;
  }
  // Opens the ring again: the tail's next becomes null.
  void OpenRing() {
    if (tail_ != nullptr) tail_->next = nullptr;
  }
  // True while the list is closed into a ring.
  bool IsRing() const { return tail_ != nullptr && tail_->next != nullptr; }

private:
  friend class LIterator<T>;

  bool Deletes(DelType del) const { return del == doDelete || (del == defDelete && owns_); }

  // The first item holding `value` and the item before it (null for the head); null when absent.
  ListItem<T>* Find(const T* value, ListItem<T>*& before) const {
    before = nullptr;
    ListItem<T>* item = head_;
    for (int32_t n = count_; item != nullptr && n > 0; --n) {
      if (item->value == value) return item;
      before = item;
      item = item->next;
    }
    before = nullptr;
    return nullptr;
  }
  // The item before `item` (null for the head, the tail for null); the ring is open.
  ListItem<T>* Before(const ListItem<T>* item) const {
    if (item == nullptr) return tail_;
    ListItem<T>* before = nullptr;
    ListItem<T>* at = head_;
    for (int32_t n = count_; at != nullptr && at != item && n > 0; --n) {
      before = at;
      at = at->next;
    }
    return at == item ? before : nullptr;
  }
  // Links `item` in directly after `before` (at the head for null).
  void Link(ListItem<T>* before, ListItem<T>* item) {
    if (before == nullptr) {
      item->next = head_;
      head_ = item;
      if (tail_ == nullptr) tail_ = item;
    } else {
      item->next = before->next;
      before->next = item;
      if (before == tail_) tail_ = item;
    }
    ++count_;
  }
  // Unlinks `item`, which follows `before` (null: the head).
  void Unlink(ListItem<T>* before, ListItem<T>* item) {
    if (before == nullptr)
      head_ = item->next;
    else
      before->next = item->next;
    if (tail_ == item) tail_ = before;
    item->next = nullptr;
    --count_;
  }
  // Moves every item of `other` in directly after `before` (at the head for null).
  void Splice(ListItem<T>* before, List& other) {
    if (&other == this || other.head_ == nullptr) return;
    other.OpenRing();
    ListItem<T>* first = other.head_;
    ListItem<T>* last = other.tail_;
    const int32_t n = other.count_;
    other.head_ = other.tail_ = nullptr;
    other.count_ = 0;
    if (before == nullptr) {
      last->next = head_;
      head_ = first;
      if (tail_ == nullptr) tail_ = last;
    } else {
      last->next = before->next;
      before->next = first;
      if (before == tail_) tail_ = last;
    }
    count_ += n;
  }
  // Frees an unlinked item, deleting its value under the rule of Remove. The item and the value are
  // shown as in deletion meanwhile (a value's destructor may remove others).
  void Free(ListItem<T>* item, DelType del) {
    ListItem<T>* savedItem = itemInDeletion_;
    T* savedValue = valueInDeletion_;
    itemInDeletion_ = item;
    if (Deletes(del) && item->value != nullptr) {
      valueInDeletion_ = item->value;
      delete item->value;
    }
    delete item;
    itemInDeletion_ = savedItem;
    valueInDeletion_ = savedValue;
  }

  bool owns_;
  int32_t count_;
  ListItem<T>* head_;
  ListItem<T>* tail_;
  ListItem<T>* itemInDeletion_;
  T* valueInDeletion_;
};

// Steps through a list: current is the item the next step returns (null at the end), previous the
// one the last step returned (null before the first step). It owns nothing, and stays valid while
// the list changes only through it.
template <class T>
class LIterator {
public:
  // Current at the head, previous null.
  explicit LIterator(List<T>& list) : list_(&list), current_(list.head_), previous_(nullptr) {}
  virtual ~LIterator() = default;

  ListItem<T>* GetCurrent() const { return current_; }
  ListItem<T>* GetPrevious() const { return previous_; }

  // The value of current, previous moving to current and current to the following item; null at
  // the end (previous then stays).
  T* Next() {
    if (current_ == nullptr) return nullptr;
    previous_ = current_;
    current_ = current_->next;
    return previous_->value;
  }
  // Inserts an item directly after current (the tail moves when current was the tail); appends when
  // current is null.
  void AddAfterCurrent(T* value) {
    list_->OpenRing();
    list_->Link(current_ != nullptr ? current_ : list_->tail_, new ListItem<T>(value));
  }
  // Inserts an item directly before current and makes it previous; before the first step the item
  // goes to the head of the list and previous stays null.
  void AddBeforeCurrent(T* value) {
    list_->OpenRing();
    ListItem<T>* item = new ListItem<T>(value);
    list_->Link(list_->Before(current_), item);
    if (previous_ != nullptr) previous_ = item;
  }
  // Moves every item of `other` directly after current (to the end when current is null); `other`
  // is left empty.
  void InsertListAfterCurrent(List<T>& other) {
    list_->OpenRing();
    list_->Splice(current_ != nullptr ? current_ : list_->tail_, other);
  }
  // Moves every item of `other` directly before current (to the front before the first step), the
  // last moved item becoming previous; `other` is left empty.
  void InsertListBeforeCurrent(List<T>& other) {
    if (&other == list_ || other.head_ == nullptr) return;
    list_->OpenRing();
    ListItem<T>* last = other.tail_;
    list_->Splice(list_->Before(current_), other);
    previous_ = last;
  }
  // Deletes current's value under the rule of List::Remove, unlinks and frees current; the following
  // item becomes current and the one before it previous. Nothing when current is null.
  void RemoveCurrent(DelType del = defDelete) {
    if (current_ == nullptr) return;
    list_->OpenRing();
    ListItem<T>* item = current_;
    ListItem<T>* before = list_->Before(item);
    ListItem<T>* next = item->next;
    list_->Unlink(before, item);
    current_ = next;
    previous_ = before;
    list_->Free(item, del);
  }

private:
  List<T>* list_;
  ListItem<T>* current_;
  ListItem<T>* previous_;
};

// A list of catalog entries. The entries belong to their catalog: the list never deletes them (it
// does not own them; callers never flush it with doDelete).
class EntryList : public List<Entry> {
public:
  EntryList() : List<Entry>(false) {}
};
