// The outer object of the component scheme: the use count that every interface of one object
// shares.
#pragma once

#include <cstdint>

#include "vw3scene/component/something.h"

// Answers the identity (number 0) itself and no other number; the classes built on it ask their
// own interfaces first and fall back on it. A new object starts at count 0 and belongs to its
// creator, who adds the first reference; the last Release deletes it.
class OuterSomethingImp : public IfSomething {
public:
  OuterSomethingImp() : useCount_(0) {}
  // A copy is a new object: count 0.
  OuterSomethingImp(const OuterSomethingImp&) : IfSomething(), useCount_(0) {}
  OuterSomethingImp& operator=(const OuterSomethingImp&) { return *this; }

  // Number 0: this object with a reference added; null for any other number.
  IfSomething* QueryInterface(unsigned id) override {
    if (id != IID_IfIdentity) return nullptr;
    AddRef();
    return this;
  }
  unsigned AddRef() override { return ++useCount_; }
  // At a count of 0 or 1 the object is deleted and the answer is 0; otherwise the new count.
  unsigned Release() override {
    if (useCount_ <= 1) {
      useCount_ = 0;
      delete this;
      return 0;
    }
    return --useCount_;
  }
  virtual ~OuterSomethingImp() = default;

  uint32_t GetUseCount() const { return useCount_; }

private:
  uint32_t useCount_;
};
