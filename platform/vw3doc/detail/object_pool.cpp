#include "platform/vw3doc/detail/object_pool.h"

#include <mutex>
#include <new>
#include <vector>

namespace detail {

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kClasses = kPoolMaxSize / kGrain;
// A class's first chunk holds few blocks and each later one twice as many, up to this size, so
// that a few objects take little memory and many take few chunks.
constexpr size_t kFirstBlocks = 8;
constexpr size_t kMaxChunk = 16 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct ThreadPool {
  FreeBlock* free[kClasses] = {};
  size_t nextBlocks[kClasses] = {};
};

// Initial-exec: the library is loaded with the program, and the general model's look-up on every
// allocation costs as much as the pool itself.
thread_local ThreadPool pool __attribute__((tls_model("initial-exec")));

// Every chunk, so that chunks stay reachable (and are not counted as leaks) whichever thread made
// them. Never destroyed: objects may be freed after static destruction has begun.
std::vector<void*>& Chunks() {
  static std::vector<void*>* chunks = new std::vector<void*>();
  return *chunks;
}
std::mutex& ChunksMutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}

size_t ClassOf(size_t size) { return (size - 1) / kGrain; }

void Refill(size_t c) {
  const size_t blockSize = (c + 1) * kGrain;
  size_t& blocks = pool.nextBlocks[c];
  if (blocks == 0) blocks = kFirstBlocks;
  const size_t count = blocks;
  if (blocks * blockSize * 2 <= kMaxChunk) blocks *= 2;
  char* chunk = static_cast<char*>(::operator new(count* blockSize));
  {
    std::lock_guard<std::mutex> lock(ChunksMutex());
    Chunks().push_back(chunk);
  }
  FreeBlock* head = pool.free[c];
  for (size_t i = count; i-- > 0;) {
    FreeBlock* b = reinterpret_cast<FreeBlock*>(chunk + i * blockSize);
    b->next = head;
    head = b;
  }
  pool.free[c] = head;
}

} // namespace

void* PoolAllocate(size_t size) {
  if (size == 0) size = 1;
  if (size > kPoolMaxSize) return ::operator new(size);
  const size_t c = ClassOf(size);
  if (!pool.free[c]) Refill(c);
  FreeBlock* b = pool.free[c];
  pool.free[c] = b->next;
  return b;
}

void PoolFree(void* block, size_t size) noexcept {
  if (!block) return;
  if (size == 0) size = 1;
  if (size > kPoolMaxSize) {
    ::operator delete(block);
    return;
  }
  const size_t c = ClassOf(size);
  FreeBlock* b = static_cast<FreeBlock*>(block);
  b->next = pool.free[c];
  pool.free[c] = b;
}

} // namespace detail
