// Sorted pointer arrays: insertion and search by halving, against a sorted set on seeded inputs.
#include "platform/vw3doc/containers/sparray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// A value ordered by its number; counts its live objects.
struct Num {
  explicit Num(int n) : v(n) { ++live; }
  ~Num() { --live; }
  bool operator<(const Num& o) const { return v < o.v; }
  bool operator==(const Num& o) const { return v == o.v; }
  int v;
  static int live;
};
int Num::live = 0;

std::vector<int> Values(const SPArray<Num>& a) {
  std::vector<int> out;
  for (unsigned i = 0; i < a.Count(); ++i) out.push_back(a[i]->v);
  return out;
}

// The array comes back raw and the caller owns it. The result of Add is dropped here, so the
// values must be distinct: an equal item is refused, stays outside the array and would leak.
SPArray<Num>* Holding(std::initializer_list<int> values) {
  auto* a = new SPArray<Num>();
  for (int v : values) a->Add(new Num(v));
  return a;
}

} // namespace

TEST(SPArray, AddPlacesAndRefusesEqualItems) {
  std::unique_ptr<SPArray<Num>> a(Holding({1, 3, 7, 9}));
  unsigned index = 99;
  Num* five = new Num(5);
  EXPECT_EQ(a->Add(five, index), five);
  EXPECT_EQ(index, 2u);
  // An object on the stack can be offered here only because 3 is already held and Add refuses it.
  // Had the array taken it, the array would later delete an object that did not come from new. The
  // index still reports where the equal item stands, 1 in 1, 3, 5, 7, 9.
  Num three(3);
  EXPECT_EQ(a->Add(&three, index), nullptr);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(Values(*a), (std::vector<int>{1, 3, 5, 7, 9}));
}

TEST(SPArray, FindIndexAndFind) {
  struct Case {
    std::vector<int> held;
    int item;
    unsigned index;
    bool found;
  };
  // For an item that is not held, the index is the place where it would be inserted. 8 against 1,
  // 3, 7, 9 gives 3, the place of the 9, and 10 gives 4, one past the end. Lengths zero, one, two,
  // three and four reach both ends of the halving.
  const Case cases[] = {
      {{}, 4, 0, false},          {{1, 3, 7, 9}, 10, 4, false}, {{1, 3, 7, 9}, 0, 0, false},
      {{1, 3, 7, 9}, 7, 2, true}, {{1, 3, 7, 9}, 8, 3, false},  {{5}, 5, 0, true},
      {{1, 4}, 1, 0, true},       {{1, 4}, 4, 1, true},         {{1, 4}, 2, 1, false},
      {{1, 3, 5}, 1, 0, true},    {{1, 3, 5}, 5, 2, true},      {{1, 3, 5}, 4, 2, false},
  };
  for (const Case& c : cases) {
    SPArray<Num> a;
    for (int v : c.held) a.Add(new Num(v));
    Num item(c.item);
    // Starts as the opposite of the expected answer, so a FindIndex that left it unwritten would
    // fail the check.
    bool found = !c.found;
    EXPECT_EQ(a.FindIndex(&item, found), c.index) << c.item;
    EXPECT_EQ(found, c.found) << c.item;
    EXPECT_EQ(a.Find(&item), c.found ? static_cast<int>(c.index) : -1) << c.item;
  }
}

TEST(SPArray, AgreesWithASortedSetOnSeededInserts) {
  std::mt19937 rng(20240);
  for (int round = 0; round < 40; ++round) {
    SPArray<Num> a;
    std::set<int> truth;
    // The range widens with the round, from 0..10 to 0..205. In the first round 60 picks among 11
    // values must give at least 49 repeats, while the late rounds mostly insert new values.
    std::uniform_int_distribution<int> pick(0, 10 + round * 5);
    for (int k = 0; k < 60; ++k) {
      const int v = pick(rng);
      // The distance to the lower bound is the number of held values below v, which is the index
      // expected from Add for a new value and for a repeated one. It has to be taken before v goes
      // into the set.
      const auto at = static_cast<unsigned>(std::distance(truth.begin(), truth.lower_bound(v)));
      const bool present = truth.count(v) != 0;
      Num* item = new Num(v);
      unsigned index = 0;
      Num* added = a.Add(item, index);
      EXPECT_EQ(index, at);
      if (present) {
        EXPECT_EQ(added, nullptr);
        // A refused item still belongs to the caller; without this delete the live count after the
        // last round would not be zero.
        delete item;
      } else {
        EXPECT_EQ(added, item);
        truth.insert(v);
      }
      Num probe(pick(rng));
      bool found = false;
      const unsigned where = a.FindIndex(&probe, found);
      EXPECT_EQ(found, truth.count(probe.v) != 0);
      EXPECT_EQ(where, static_cast<unsigned>(std::distance(truth.begin(), truth.lower_bound(probe.v))));
    }
    EXPECT_EQ(Values(a), std::vector<int>(truth.begin(), truth.end()));
  }
  EXPECT_EQ(Num::live, 0);
}

TEST(SPArray, OwnsItsItemsAsAPointerArray) {
  const int before = Num::live;
  {
    std::unique_ptr<SPArray<Num>> owning(Holding({4, 2, 8}));
    EXPECT_EQ(Num::live, before + 3);
    owning->RemoveInd(0); // 2, deleted by an owning array
    EXPECT_EQ(Num::live, before + 2);
  }
  EXPECT_EQ(Num::live, before);
  Num kept(1);
  {
    // With false as the third argument the array does not own its items. The object on the stack
    // has to outlive it, which is why the count afterwards is one above the start.
    SPArray<Num> borrowing(4, 1, false);
    borrowing.Add(&kept);
  }
  EXPECT_EQ(Num::live, before + 1);
}
