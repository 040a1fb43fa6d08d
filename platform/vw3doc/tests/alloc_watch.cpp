/*
 * Records the largest size asked of the global operator new while a watch lives; the constructor
 * zeroes the record before raising the flag, so earlier allocations never count.
 */
#include "platform/vw3doc/tests/alloc_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements below pair malloc with free; the compiler only sees new paired with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_watchAllocs{false};
std::atomic<size_t> g_largestAlloc{0};
} // namespace

void* operator new(size_t n) {
  if (g_watchAllocs.load(std::memory_order_relaxed)) {
    size_t seen = g_largestAlloc.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once the stored size is at least n.
    while (n > seen && !g_largestAlloc.compare_exchange_weak(seen, n)) {
    }
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

AllocWatch::AllocWatch() {
  g_largestAlloc = 0;
  g_watchAllocs = true;
}

AllocWatch::~AllocWatch() { g_watchAllocs = false; }

size_t AllocWatch::Largest() const { return g_largestAlloc; }
