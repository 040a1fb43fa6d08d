// Fuzz target over stored bodies: the bytes are read as one face shell, wrapped in a solid as the
// viewer wraps it, used with bounded effort, written back and read again.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Runs one input as the target does: null when every check held, otherwise what failed (the
// target aborts on it). Nothing read is left behind either way.
const char* CheckBodyFuzzInput(const uint8_t* data, size_t size);
