// The holder of an interface pointer that the holder was handed with its reference.
#pragma once

#include "vw3scene/component/something.h"

// Takes over the reference of the pointer it is given (as QueryInterface, GetTopComponent and
// FindSubComponent hand them out) and gives it back when destroyed or given another pointer.
template <class Interface>
class IfEnv {
public:
  explicit IfEnv(Interface* p = nullptr) : p_(p) {}
  ~IfEnv() {
    if (p_) p_->Release();
  }
  IfEnv(const IfEnv&) = delete;
  IfEnv& operator=(const IfEnv&) = delete;

  // Takes `p` (with its reference) and gives back the pointer held before.
  IfEnv& operator=(Interface* p) {
    Interface* old = p_;
    p_ = p;
    if (old) old->Release();
    return *this;
  }
  // Hands the pointer and its reference to the caller; the holder is null afterwards.
  Interface* Detach() {
    Interface* p = p_;
    p_ = nullptr;
    return p;
  }

  Interface* operator->() const { return p_; }
  operator Interface*() const { return p_; }
  bool operator!() const { return p_ == nullptr; }

private:
  Interface* p_;
};
