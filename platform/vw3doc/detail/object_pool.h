// Small blocks for persistent objects. A reader makes one object per record, by the ten thousand,
// and use counts free them one at a time: the system allocator's cost per call is most of what
// reading small objects spends beside the bytes. Blocks come in size classes of 16 bytes up to
// kPoolFineSize and of 64 bytes from there up to kPoolMaxSize (a surface with its placement and
// box is 400 to 500 bytes, a spline surface over 1,200), each a free list of the calling thread,
// carved from chunks that stay with the process; larger blocks go to operator new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace detail {

constexpr size_t kPoolFineSize = 256;
constexpr size_t kPoolGrain = 16;
constexpr size_t kPoolMaxSize = 1280;
constexpr size_t kPoolCoarseGrain = 64;
constexpr size_t kPoolFineClasses = kPoolFineSize / kPoolGrain;
constexpr size_t kPoolClasses = kPoolFineClasses + (kPoolMaxSize - kPoolFineSize) / kPoolCoarseGrain;

// The size class of a block of 1 to kPoolMaxSize bytes, and the size of its blocks.
inline size_t PoolClass(size_t size) {
  return size <= kPoolFineSize ? (size - 1) / kPoolGrain
                               : kPoolFineClasses + (size - kPoolFineSize - 1) / kPoolCoarseGrain;
}
inline size_t PoolBlockSize(size_t c) {
  return c < kPoolFineClasses ? (c + 1) * kPoolGrain
                              : kPoolFineSize + (c + 1 - kPoolFineClasses) * kPoolCoarseGrain;
}

struct PoolBlock {
  PoolBlock* next;
};

// The calling thread's free lists, one per size class.
struct PoolLists {
  PoolBlock* free[kPoolClasses];
  uint32_t nextBlocks[kPoolClasses]; // blocks the class's next chunk holds (0: none made yet)
};

// Initial-exec: the library is loaded with the program, and the general model's look-up on every
// allocation costs as much as the pool itself. __thread: zero at thread start without a
// constructor, so that no use goes through a thread-local initialiser first.
extern __thread PoolLists poolLists __attribute__((tls_model("initial-exec")));

// Carves a new chunk for size class c into its free list (bad_alloc as operator new).
void PoolRefill(size_t c);

// A block of at least `size` bytes, aligned as operator new aligns (16 bytes); bad_alloc as
// operator new when memory runs out.
inline void* PoolAllocate(size_t size) {
  if (size == 0) size = 1;
  if (size > kPoolMaxSize) return ::operator new(size);
  const size_t c = PoolClass(size);
  PoolLists& lists = poolLists;
  if (!lists.free[c]) PoolRefill(c);
  PoolBlock* b = lists.free[c];
  lists.free[c] = b->next;
  return b;
}

// Gives back a block that PoolAllocate gave for the same size; null is ignored. Any thread may
// give it back: it joins that thread's free list.
inline void PoolFree(void* block, size_t size) noexcept {
  if (!block) return;
  if (size == 0) size = 1;
  if (size > kPoolMaxSize) {
    ::operator delete(block);
    return;
  }
  const size_t c = PoolClass(size);
  PoolBlock* b = static_cast<PoolBlock*>(block);
  PoolLists& lists = poolLists;
  b->next = lists.free[c];
  lists.free[c] = b;
}

} // namespace detail
