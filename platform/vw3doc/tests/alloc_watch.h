// Allocation watch of the damaged-input tests: they check that no single allocation grows with a
// count read from the input rather than with the input's size. The test binary replaces the global
// operator new to see every allocation.
#pragma once

#include <cstddef>

// The largest single allocation made while the watch lives (one watch at a time).
struct AllocWatch {
  AllocWatch();
  ~AllocWatch();
  size_t Largest() const;
};
