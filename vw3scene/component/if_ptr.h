// Holders of interface pointers.
#pragma once

#include "vw3scene/component/something.h"

// Holds one interface `Interface` (answering number `id`) of an object, with a reference.
// Assigning an object asks it for `id`; the holder is null when the object does not answer it.
template <class Interface, unsigned id>
class IfPtr {
public:
  IfPtr() = default;
  explicit IfPtr(IfSomething* object) : p_(Query(object)) {}
  IfPtr(const IfPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ~IfPtr() {
    if (p_) p_->Release();
  }

  // Asks `object` (null: none) for the interface and then gives back the pointer held before, so
  // that assigning the object already held never destroys it.
  IfPtr& operator=(IfSomething* object) {
    Interface* old = p_;
    p_ = Query(object);
    if (old) old->Release();
    return *this;
  }
  IfPtr& operator=(const IfPtr& other) { return *this = static_cast<IfSomething*>(other.p_); }

  Interface* operator->() const { return p_; }
  operator Interface*() const { return p_; }
  bool operator!() const { return p_ == nullptr; }

  // True when both hold the same pointer, or both objects give the same identity (number 0).
  template <class Other, unsigned otherId>
  bool operator==(const IfPtr<Other, otherId>& other) const {
    return SameObject(p_, static_cast<Other*>(other));
  }
  template <class Other, unsigned otherId>
  bool operator!=(const IfPtr<Other, otherId>& other) const {
    return !(*this == other);
  }

private:
  static Interface* Query(IfSomething* object) {
    return object ? static_cast<Interface*>(object->QueryInterface(id)) : nullptr;
  }
  static bool SameObject(IfSomething* a, IfSomething* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    IfSomething* ia = a->QueryInterface(IID_IfIdentity);
    IfSomething* ib = b->QueryInterface(IID_IfIdentity);
    const bool same = ia && ia == ib;
    if (ia) ia->Release();
    if (ib) ib->Release();
    return same;
  }

  Interface* p_ = nullptr;
};
