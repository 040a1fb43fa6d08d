// Owning pointer arrays: ownership and deletion order.
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/parray.h"

namespace {

// An item that records its deletion and what the array it belongs to showed at that moment.
struct Probe {
  // The hooks are static because a destructor takes no arguments. Each stays null unless a
  // DeletionLog is alive, and the destructor tests them before use, so probes may also be deleted
  // with no log installed.
  static std::vector<int>* log;
  static const PArray<Probe>* watched;
  static std::vector<unsigned>* countSeen;
  static std::vector<bool>* guardSeen;

  explicit Probe(int id) : id(id) {}
  virtual ~Probe() {
    if (log) log->push_back(id);
    // Reads the array in the middle of its own removal, which shows whether the entry had already
    // left the count when the item was deleted.
    if (watched && countSeen) countSeen->push_back(watched->Count());
    if (watched && guardSeen) guardSeen->push_back(watched->Guard() == this);
  }
  int id;
};
std::vector<int>* Probe::log = nullptr;
const PArray<Probe>* Probe::watched = nullptr;
std::vector<unsigned>* Probe::countSeen = nullptr;
std::vector<bool>* Probe::guardSeen = nullptr;

// Deleted through the base's virtual destructor: its own part must run too.
struct DerivedProbe : Probe {
  static int destroyed;
  explicit DerivedProbe(int id) : Probe(id) {}
  ~DerivedProbe() override { ++destroyed; }
};
int DerivedProbe::destroyed = 0;

// Installs a deletion log for one test and removes it afterwards.
struct DeletionLog {
  std::vector<int> ids;
  std::vector<unsigned> counts;
  std::vector<bool> guards;
  // Without an array, counts and guards stay empty, because Probe checks watched first. Logs do
  // not nest: a second one would take over the hooks, and its destructor sets them to null instead
  // of restoring the first. Declared before an array, a log outlives it and so also records what
  // the array's destructor deletes.
  explicit DeletionLog(const PArray<Probe>* array = nullptr) {
    Probe::log = &ids;
    Probe::watched = array;
    Probe::countSeen = &counts;
    Probe::guardSeen = &guards;
  }
  ~DeletionLog() {
    Probe::log = nullptr;
    Probe::watched = nullptr;
    Probe::countSeen = nullptr;
    Probe::guardSeen = nullptr;
  }
};

void Fill(PArray<Probe>& a, int n) {
  for (int i = 0; i < n; ++i) a.Add(new Probe(i));
}

} // namespace

TEST(PArray, RemovalFollowsOwnershipAndDelType) {
  struct Case {
    bool owns;
    DelType del;
    bool deletes;
  };
  // defDelete follows the ownership flag, while noDelete and doDelete override it.
  const Case cases[] = {
      {true, defDelete, true},
      {true, noDelete, false},
      {true, doDelete, true},
      {false, defDelete, false},
      {false, noDelete, false},
      {false, doDelete, true},
      {true, static_cast<DelType>(3), false}, // unknown values act as noDelete
  };
  for (const Case& c : cases) {
    DeletionLog log;
    PArray<Probe> a(0, 0, c.owns);
    Fill(a, 3);
    Probe* item = a[1];
    Probe* result = a.RemoveInd(1, c.del);
    EXPECT_EQ(a.Count(), 2u);
    // [0, 1, 2] without index 1 is [0, 2]: the last item moved down to close the gap.
    EXPECT_EQ(a[1]->id, 2);
    EXPECT_EQ(log.ids, c.deletes ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(result, c.deletes ? nullptr : item) << c.owns << " " << c.del;
    // A removal that does not delete hands the item back, and the caller must free it. This waits
    // until the log has been compared, since the delete itself logs id 1.
    if (!c.deletes) delete result;
    // On the stack and not in the array: even doDelete has to leave it alone and return null.
    Probe stranger(9);
    EXPECT_EQ(a.RemoveObj(&stranger, c.del), nullptr);
    EXPECT_EQ(a.Count(), 2u);
    Probe* first = a[0];
    result = a.RemoveObj(first, c.del);
    EXPECT_EQ(result, c.deletes ? nullptr : first);
    if (!c.deletes) delete result;
    // Item 2 is still held. An owning array deletes it in its destructor; a non-owning one would
    // leave it behind.
    if (!c.owns) a.HardFlush();
  }
}

TEST(PArray, FlushFollowsOwnershipAndDelType) {
  for (bool owns : {true, false}) {
    for (DelType del : {defDelete, noDelete, doDelete}) {
      DeletionLog log;
      PArray<Probe> a(8, 0, owns);
      Fill(a, 3);
      // Copied before the flush, since the emptied array no longer lists the items that the
      // non-deleting cases must free.
      std::vector<Probe*> kept(a.begin(), a.end());
      a.Flush(del);
      EXPECT_EQ(a.Count(), 0u);
      EXPECT_EQ(a.Capacity(), 8u);
      bool deletes = del == doDelete || (del == defDelete && owns);
      EXPECT_EQ(log.ids, deletes ? (std::vector<int>{0, 1, 2}) : std::vector<int>{});
      if (!deletes)
        for (Probe* p : kept) delete p;
    }
  }
}

TEST(PArray, SetMaxCountDeletesInOrder) {
  {
    DeletionLog log;
    PArray<Probe> a(0, 0, true);
    Fill(a, 5);
    // Shrinking drops the tail from the last item backwards, whereas reducing to 0 below goes
    // forwards.
    a.SetMaxCount(2, false);
    EXPECT_EQ(log.ids, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_EQ(a.Capacity(), 2u);
    a.SetMaxCount(6);
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_EQ(a.Capacity(), 6u);
  }
  {
    DeletionLog log;
    PArray<Probe> a(0, 0, true);
    Fill(a, 4);
    a.SetMaxCount(0, false); // from the first forwards
    EXPECT_EQ(log.ids, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(a.Capacity(), 0u);
  }
  {
    DeletionLog log;
    PArray<Probe> a(0, 0, true);
    Fill(a, 3);
    // Passing true empties the array first, although 10 places would hold all three items.
    a.SetMaxCount(10, true);
    EXPECT_EQ(log.ids, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Capacity(), 10u);
  }
  {
    DeletionLog log;
    PArray<Probe> a(0, 0, false);
    Fill(a, 5);
    std::vector<Probe*> all(a.begin(), a.end());
    a.SetMaxCount(2, false);
    EXPECT_TRUE(log.ids.empty());
    EXPECT_EQ(a.Count(), 2u);
    // Also frees the two items the array still lists; its destructor leaves them alone because it
    // does not own them.
    for (Probe* p : all) delete p;
  }
}

TEST(PArray, HardFlushGuard) {
  PArray<Probe> a(0, 0, false); // HardFlush deletes whatever the flag
  DeletionLog log(&a);
  a.Add(new Probe(0));
  a.Add(nullptr);
  a.Add(new Probe(2));
  a.Add(nullptr);
  unsigned cap = a.Capacity();
  a.HardFlush();
  EXPECT_EQ(log.ids, (std::vector<int>{0, 2}));
  // One entry for each non-null item: the count was already 0 when the first destructor ran, and
  // the null entries were skipped.
  EXPECT_EQ(log.counts, (std::vector<unsigned>{0, 0}));
  EXPECT_EQ(log.guards, (std::vector<bool>{true, true}));
  EXPECT_EQ(a.Guard(), nullptr);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Capacity(), cap);
  EXPECT_EQ(a[0], nullptr); // entries cleared before their items go

  Probe* item = new Probe(5);
  a.Add(item);
  log.guards.clear();
  // A single removal sets the guard around the delete as well and resets it afterwards.
  a.RemoveInd(0, doDelete);
  EXPECT_EQ(log.guards, (std::vector<bool>{true}));
  EXPECT_EQ(a.Guard(), nullptr);
}

TEST(PArray, DestructorDeletesOwnedItemsVirtually) {
  DeletionLog log;
  DerivedProbe::destroyed = 0;
  {
    PArray<Probe> owning;
    EXPECT_TRUE(owning.Owns());
    owning.Add(new DerivedProbe(1));
    owning.Add(new Probe(2));
  }
  EXPECT_EQ(log.ids, (std::vector<int>{1, 2}));
  EXPECT_EQ(DerivedProbe::destroyed, 1);
  Probe outside(3);
  {
    PArray<Probe> borrowing(0, 1, false);
    borrowing.Add(&outside);
    borrowing.Flush(); // the plain flush never deletes
    // Added again so that the destructor, too, meets an item it must not delete; deleting a stack
    // object would be undefined behaviour.
    borrowing.Add(&outside);
  }
  EXPECT_EQ(log.ids, (std::vector<int>{1, 2}));
}

TEST(PArray, OwningFlagSetByTheHolder) {
  DeletionLog log;
  Probe outside(7);
  {
    PArray<Probe> taken; // owning by default; the holder turns it off before handing items in
    taken.SetOwns(false);
    EXPECT_FALSE(taken.Owns());
    taken.Add(&outside);
    EXPECT_EQ(taken.RemoveInd(0, defDelete), &outside);
    taken.Add(&outside);
  }
  EXPECT_TRUE(log.ids.empty());
  {
    PArray<Probe> read(0, 1, false); // a reader takes the flag from the stream
    read.SetOwns(true);
    read.Add(new Probe(8));
  }
  EXPECT_EQ(log.ids, (std::vector<int>{8}));
}
