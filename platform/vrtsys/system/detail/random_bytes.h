// The system's random source (getrandom), for type numbers and temporary file names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace detail {

// Fills `n` bytes from the system's random source; the kernel's pool (getrandom), or /dev/urandom
// where that call is missing.
void RandomBytes(void* data, size_t n);
// 64 random bits.
uint64_t RandomWord();

} // namespace detail
