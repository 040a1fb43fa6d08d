// The small-block pools of persistent objects: every block is its own, aligned, reused once given
// back, and blocks given back on another thread are taken again there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/vw3doc/detail/object_pool.h"
#include "platform/vw3doc/tape.h"

namespace {

struct Block {
  char* at;
  size_t size;
};

bool Overlap(const Block& a, const Block& b) { return a.at < b.at + b.size && b.at < a.at + a.size; }

} // namespace

TEST(ObjectPool, BlocksAreDistinctAlignedAndKeepTheirBytes) {
  std::vector<Block> blocks;
  for (size_t size : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(48), size_t(200),
                      detail::kPoolFineSize, detail::kPoolFineSize + 1, size_t(424), size_t(1248),
                      detail::kPoolMaxSize, detail::kPoolMaxSize + 1, size_t(4000)})
    for (int k = 0; k < 40; ++k) {
      char* p = static_cast<char*>(detail::PoolAllocate(size));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
      std::memset(p, int(blocks.size() % 251), std::max<size_t>(size, 1));
      blocks.push_back({p, std::max<size_t>(size, 1)});
    }
  // No two blocks share a byte (sorted by address, each ends before the next starts).
  std::vector<Block> sorted = blocks;
  std::sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.at < b.at; });
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_FALSE(Overlap(sorted[i - 1], sorted[i]));
  for (size_t i = 0; i < blocks.size(); ++i)
    for (size_t j = 0; j < blocks[i].size; ++j) ASSERT_EQ(blocks[i].at[j], char(i % 251));
  for (const Block& b : blocks) detail::PoolFree(b.at, b.size == 1 ? 0 : b.size);
  detail::PoolFree(nullptr, 16);
}

TEST(ObjectPool, ABlockGivenBackIsTakenAgain) {
  void* a = detail::PoolAllocate(40);
  void* b = detail::PoolAllocate(40);
  EXPECT_NE(a, b);
  detail::PoolFree(a, 40);
  // The same class (33 to 48 bytes) takes it again; another class does not.
  void* c = detail::PoolAllocate(64);
  void* d = detail::PoolAllocate(33);
  EXPECT_NE(c, a);
  EXPECT_EQ(d, a);
  detail::PoolFree(b, 40);
  detail::PoolFree(c, 64);
  detail::PoolFree(d, 33);
  // Above the fine sizes a class spans 64 bytes (385 to 448).
  void* e = detail::PoolAllocate(424);
  detail::PoolFree(e, 424);
  void* f = detail::PoolAllocate(449);
  void* g = detail::PoolAllocate(385);
  EXPECT_NE(f, e);
  EXPECT_EQ(g, e);
  detail::PoolFree(f, 449);
  detail::PoolFree(g, 385);
}

TEST(ObjectPool, ClassesCoverEverySizeWithoutGaps) {
  // Every size up to the largest lands in a class whose blocks hold it, and the next size never
  // lands in an earlier class.
  size_t last = 0;
  for (size_t size = 1; size <= detail::kPoolMaxSize; ++size) {
    const size_t c = detail::PoolClass(size);
    ASSERT_LT(c, detail::kPoolClasses) << size;
    ASSERT_GE(detail::PoolBlockSize(c), size) << size;
    ASSERT_GE(c, last) << size;
    if (c > 0) {
      ASSERT_LT(detail::PoolBlockSize(c - 1), size) << size;
    }
    EXPECT_EQ(detail::PoolBlockSize(c) % 16, 0u) << size;
    last = c;
  }
  EXPECT_EQ(detail::PoolBlockSize(detail::kPoolClasses - 1), detail::kPoolMaxSize);
}

TEST(ObjectPool, BlocksMayGoBackOnAnotherThread) {
  std::vector<void*> made;
  for (int i = 0; i < 100; ++i) made.push_back(detail::PoolAllocate(24));
  std::set<void*> given(made.begin(), made.end());
  std::vector<void*> again;
  std::thread other([&] {
    for (void* p : made) detail::PoolFree(p, 24);
    for (int i = 0; i < 100; ++i) again.push_back(detail::PoolAllocate(24));
    for (void* p : again) detail::PoolFree(p, 24);
  });
  other.join();
  // The other thread took back exactly the blocks it was given.
  EXPECT_EQ(std::set<void*>(again.begin(), again.end()), given);
}

namespace {
class Pooled : public TapeBase {
public:
  explicit Pooled(int v) : value(v) {}
  int value;
  double pad[5] = {};
};
} // namespace

TEST(ObjectPool, PersistentObjectsAreNewAndDeletedEachOnItsOwn) {
  std::vector<std::unique_ptr<TapeBase>> objects;
  for (int i = 0; i < 1000; ++i) objects.push_back(std::make_unique<Pooled>(i));
  for (int i = 0; i < 1000; i += 2) objects[size_t(i)].reset();
  for (int i = 1; i < 1000; i += 2) EXPECT_EQ(static_cast<Pooled&>(*objects[size_t(i)]).value, i);
  std::unique_ptr<TapeBase> base(new Pooled(7));
  EXPECT_EQ(static_cast<Pooled&>(*base).value, 7);
}
