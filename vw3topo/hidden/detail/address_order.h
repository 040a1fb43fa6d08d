#pragma once
// The order of the hidden-line keys that are object addresses. Addresses are compared as whole
// unsigned words (uintptr_t): cut to 32 bits, two distinct objects of a 64-bit process could
// compare equal and be taken for one. Only the grouping matters, not which address comes first.

#include <cstdint>

namespace detail {

// 1 when a's address is the greater, -1 when the smaller, 0 when both are the same object.
inline int CompareAddress(const void* a, const void* b) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x > y ? 1 : x < y ? -1 : 0;
}

} // namespace detail
