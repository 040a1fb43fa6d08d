// A library for the loader's tests: two symbols and a piece of data whose address it tells.
#include <cstdint>

namespace {
const char anchor = 'a';
} // namespace

extern "C" int32_t dynload_test_answer() { return 42; }

extern "C" const void* dynload_test_address() { return &anchor; }
