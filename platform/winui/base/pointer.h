// The class library's owning pointer.
#pragma once

// Owns at most one object and deletes it when destroyed or given another. Not copyable.
template <class T>
class TPointer {
public:
  TPointer(T* p = nullptr) : p_(p) {}
  ~TPointer() { delete p_; }
  TPointer(const TPointer&) = delete;
  TPointer& operator=(const TPointer&) = delete;

  // Takes `p` and deletes the object held before (unless it is `p` itself). The new object is in
  // place before the old one's destructor runs.
  TPointer& operator=(T* p) {
    if (p != p_) {
      T* old = p_;
      p_ = p;
      delete old;
    }
    return *this;
  }

  operator T*() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  bool operator!() const { return p_ == nullptr; }

  // Gives up the object without deleting it; the pointer is empty afterwards.
  T* Relinquish() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }

private:
  T* p_;
};
