// Objects of the window system reached by their handles.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace detail {

// Owns objects under handles of type `Handle` (an opaque pointer type). Handles are numbers counted
// up from a start and never given twice, so a stale handle finds nothing.
template <class Object, class Handle>
class HandleTable {
public:
  Handle Add(std::unique_ptr<Object> object) {
    next_ += step;
    const Handle handle = reinterpret_cast<Handle>(next_);
    objects_[next_] = std::move(object);
    return handle;
  }

  // The object of `handle`, or null.
  Object* Find(Handle handle) const {
    auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    return it == objects_.end() ? nullptr : it->second.get();
  }

  // Takes the object of `handle` out of the table (null when there is none).
  std::unique_ptr<Object> Remove(Handle handle) {
    auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<Object> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

private:
  static constexpr uintptr_t step = 4; // looks like an address, and never an odd one
  uintptr_t next_ = 0x10000;
  std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects_;
};

} // namespace detail
