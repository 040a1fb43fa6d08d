// Small blocks for persistent objects. A reader makes one object per record, by the ten thousand,
// and use counts free them one at a time: the system allocator's cost per call is most of what
// reading small objects spends beside the bytes. Blocks come in size classes of 16 bytes up to
// kPoolMaxSize, each a free list of the calling thread, carved from chunks that stay with the
// process; larger blocks go to operator new.
#pragma once

#include <cstddef>

namespace detail {

constexpr size_t kPoolMaxSize = 256;

// A block of at least `size` bytes, aligned as operator new aligns (16 bytes); bad_alloc as
// operator new when memory runs out.
void* PoolAllocate(size_t size);
// Gives back a block that PoolAllocate gave for the same size; null is ignored. Any thread may
// give it back: it joins that thread's free list.
void PoolFree(void* block, size_t size) noexcept;

} // namespace detail
