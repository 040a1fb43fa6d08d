#include "platform/vrtsys/system/random.h"

#include <cstdint>

#include "platform/vrtsys/system/detail/random_bytes.h"

double RandNumber() {
  constexpr uint64_t first = 100000000000ull; // 1e11
  constexpr uint64_t span = 900000000000ull;  // up to 1e12
  // Draws above the largest multiple of the span are drawn again, so that every number is as likely.
  constexpr uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t draw = 0;
  do {
    draw = detail::RandomWord();
  } while (draw >= limit);
  return static_cast<double>(first + draw % span);
}
