/*
 * Checks the reference counting of the smart interface pointer against an object that counts its
 * own references and reports its death through a flag. The object starts at count 0, so the first
 * holder's query makes it 1 and the last release deletes it. A second interface lives in a
 * sub-object that forwards to the outer one, which lets the tests compare holders of different
 * interfaces of one object.
 */
#include "vw3scene/component/if_ptr.h"

#include <gtest/gtest.h>

namespace {

enum : unsigned { iidFirst = 7001, iidSecond = 7002 };

class IfFirst : public IfSomething {
public:
  virtual int First() = 0;

protected:
  // Protected, so code holding the interface cannot delete through it and has to use Release.
  ~IfFirst() = default;
};

class IfSecond : public IfSomething {
public:
  virtual int Second() = 0;

protected:
  ~IfSecond() = default;
};

// An object answering 0 and iidFirst itself and iidSecond through a sub-object sharing its count;
// `alive` tells whether it still exists.
class Thing : public IfFirst {
public:
  explicit Thing(bool& alive, bool answersSecond = true) : alive_(alive), answersSecond_(answersSecond) {
    alive_ = true;
    second_.outer = this;
  }
  virtual ~Thing() { alive_ = false; }

  IfSomething* QueryInterface(unsigned id) override {
    IfSomething* p = nullptr;
    // The identity query and the first interface give the same pointer, whichever interface the
    // question came through.
    if (id == IID_IfIdentity || id == iidFirst) p = static_cast<IfFirst*>(this);
    if (id == iidSecond && answersSecond_) p = &second_;
    if (p) AddRef();
    return p;
  }
  unsigned AddRef() override { return ++count_; }
  unsigned Release() override {
    // A count of 0 also deletes, so an object that was never referenced can be disposed of by one
    // Release.
    if (count_ <= 1) {
      delete this;
      return 0;
    }
    return --count_;
  }
  int First() override { return 1; }
  unsigned Count() const { return count_; }

private:
  struct SecondPart : IfSecond {
    Thing* outer = nullptr;
    IfSomething* QueryInterface(unsigned id) override { return outer->QueryInterface(id); }
    unsigned AddRef() override { return outer->AddRef(); }
    unsigned Release() override { return outer->Release(); }
    int Second() override { return 2; }
  };

  // Written by the destructor, so the flag has to outlive the object.
  bool& alive_;
  bool answersSecond_;
  unsigned count_ = 0;
  SecondPart second_;
};

} // namespace

TEST(IfPtr, AssigningQueriesAndDestructionReleases) {
  bool alive = false;
  Thing* thing = new Thing(alive);
  {
    IfPtr<IfSecond, iidSecond> second;
    second = thing;
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Second(), 2);
    EXPECT_EQ(thing->Count(), 1u);
    IfPtr<IfFirst, iidFirst> first(thing);
    EXPECT_EQ(first->First(), 1);
    EXPECT_EQ(thing->Count(), 2u);
    IfPtr<IfFirst, iidFirst> copy(first);
    EXPECT_EQ(thing->Count(), 3u);
  }
  // Three references were held; leaving the block gives them back one by one, and the last one
  // deletes.
  EXPECT_FALSE(alive);
}

TEST(IfPtr, AnObjectNotAnsweringLeavesItNull) {
  bool alive = false;
  Thing* thing = new Thing(alive, false);
  // A reference of the test's own keeps the object alive, since the failed query adds none.
  thing->AddRef();
  {
    IfPtr<IfSecond, iidSecond> second(thing);
    EXPECT_TRUE(!second);
    EXPECT_EQ(static_cast<IfSecond*>(second), nullptr);
    EXPECT_EQ(thing->Count(), 1u);
  }
  EXPECT_TRUE(alive);
  thing->Release();
  EXPECT_FALSE(alive);
}

TEST(IfPtr, ReassigningTheHeldObjectKeepsIt) {
  bool alive = false;
  Thing* thing = new Thing(alive);
  IfPtr<IfFirst, iidFirst> first(thing);
  ASSERT_EQ(thing->Count(), 1u);
  first = thing; // queried before the old reference goes
  EXPECT_TRUE(alive);
  EXPECT_EQ(thing->Count(), 1u);
  const IfPtr<IfFirst, iidFirst>& same = first;
  first = same;
  EXPECT_TRUE(alive);
  EXPECT_EQ(thing->Count(), 1u);
  first = nullptr;
  EXPECT_FALSE(alive);
}

TEST(IfPtr, HoldersOfOneObjectCompareEqualThroughItsIdentity) {
  bool aliveA = false, aliveB = false;
  Thing* a = new Thing(aliveA);
  Thing* b = new Thing(aliveB);
  {
    IfPtr<IfFirst, iidFirst> firstA(a), firstB(b), firstA2(a);
    IfPtr<IfSecond, iidSecond> secondA(a);
    IfPtr<IfSecond, iidSecond> none;
    IfPtr<IfFirst, iidFirst> none2;
    // Three holders refer to the first object here; comparing must leave that number as it was.
    const unsigned countA = a->Count();
    EXPECT_TRUE(firstA == firstA2);
    EXPECT_TRUE(firstA == secondA); // two interfaces, one identity
    EXPECT_TRUE(secondA == firstA);
    EXPECT_FALSE(firstA == firstB);
    EXPECT_TRUE(firstA != firstB);
    EXPECT_FALSE(firstA == none);
    EXPECT_TRUE(none == none2);
    EXPECT_EQ(a->Count(), countA); // identities given back
  }
  EXPECT_FALSE(aliveA);
  EXPECT_FALSE(aliveB);
}
