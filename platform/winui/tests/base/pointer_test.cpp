/*
 * Pins down the ownership rules of TPointer: it deletes its object on replacement, on reset and at
 * the end of its scope, but not after Relinquish. Tracked objects write their ids to a shared list
 * as they die, so the list shows both which objects were deleted and in what order.
 */
#include "platform/winui/base/pointer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records its destruction, and what the pointer that held it held at that moment.
struct Tracked {
  Tracked(int id, std::vector<int>& deleted, TPointer<Tracked>* holder = nullptr)
      : id(id), deleted(deleted), holder(holder) {}
  ~Tracked() {
    deleted.push_back(id);
    if (holder) heldAtDeath = static_cast<Tracked*>(*holder);
  }
  int id;
  std::vector<int>& deleted;
  TPointer<Tracked>* holder;
  static Tracked* heldAtDeath;
};

Tracked* Tracked::heldAtDeath = nullptr;

} // namespace

TEST(TPointer, OwnsOneObject) {
  // Declared before the pointer so that it outlives it: the destructor of object 3 still writes
  // here when the scope ends.
  std::vector<int> deleted;
  {
    TPointer<Tracked> p;
    EXPECT_TRUE(!p);
    EXPECT_EQ(static_cast<Tracked*>(p), nullptr);
    p = new Tracked(1, deleted);
    EXPECT_FALSE(!p);
    EXPECT_EQ(p->id, 1);
    EXPECT_EQ((*p).id, 1);
    Tracked* same = p;
    // Deleting first here would leave p with a dangling pointer.
    p = same; // the object it holds: kept
    EXPECT_TRUE(deleted.empty());
    p = new Tracked(2, deleted);
    EXPECT_EQ(deleted, std::vector<int>{1});
    p = nullptr; // the reset that closes what it holds
    EXPECT_EQ(deleted, (std::vector<int>{1, 2}));
    p = new Tracked(3, deleted);
  }
  EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
}

TEST(TPointer, RelinquishGivesUpWithoutDeleting) {
  std::vector<int> deleted;
  Tracked* raw = nullptr;
  {
    TPointer<Tracked> p(new Tracked(4, deleted));
    raw = p.Relinquish();
    EXPECT_TRUE(!p);
  }
  EXPECT_TRUE(deleted.empty());
  delete raw;
  EXPECT_EQ(deleted, std::vector<int>{4});
}

TEST(TPointer, TheNewObjectIsInPlaceWhenTheOldOneDies) {
  std::vector<int> deleted;
  TPointer<Tracked> p;
  p = new Tracked(5, deleted, &p);
  // This one gets no holder, so its own death at the end of the test does not look into p.
  Tracked* next = new Tracked(6, deleted);
  p = next;
  EXPECT_EQ(Tracked::heldAtDeath, next);
}
