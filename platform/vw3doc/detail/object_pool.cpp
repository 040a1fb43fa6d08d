#include "platform/vw3doc/detail/object_pool.h"

#include <mutex>
#include <new>
#include <vector>

namespace detail {

__thread PoolLists poolLists __attribute__((tls_model("initial-exec")));

namespace {

// A class's first chunk holds few blocks and each later one twice as many, up to this size, so
// that a few objects take little memory and many take few chunks.
constexpr size_t kFirstBlocks = 8;
constexpr size_t kMaxChunk = 64 * 1024;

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

} // namespace

void PoolRefill(size_t c) {
  const size_t blockSize = PoolBlockSize(c);
  PoolLists& lists = poolLists;
  uint32_t& blocks = lists.nextBlocks[c];
  if (blocks == 0) blocks = kFirstBlocks;
  const size_t count = blocks;
  if (blocks * blockSize * 2 <= kMaxChunk) blocks *= 2;
  char* chunk = static_cast<char*>(::operator new(count* blockSize));
  {
    std::lock_guard<std::mutex> lock(ChunksMutex());
    Chunks().push_back(chunk);
  }
  PoolBlock* head = lists.free[c];
  for (size_t i = count; i-- > 0;) {
    PoolBlock* b = reinterpret_cast<PoolBlock*>(chunk + i * blockSize);
    b->next = head;
    head = b;
  }
  lists.free[c] = head;
}

} // namespace detail
