// Topological names and their makers: name versions, the lists of Names under each version, the
// names beyond a list, and the makers of names and sequences.
#include <gtest/gtest.h>

#include <memory>

#include "vw3topo/tests/topology/id_lists.h"
#include "vw3topo/topology/name.h"

using topotest::IdsOf;
using Ids = std::vector<unsigned int>;

namespace {

// Adds the ids straight to the name's own list and sets the version there, without going through
// Names, so the name starts with no alternative list whatever version is asked for.
MbName NameOf(const Ids& ids, unsigned char version = 4) {
  MbName name;
  for (unsigned int id : ids) name.Ids().Add(id);
  name.Ids().SetVersion(version);
  return name;
}

// The main name is held apart from the ids, so a maker built from {5, 6} counts two ids. A version
// of 255 goes through the constructor, which turns it into 4.
MbSNameMaker MakerOf(unsigned int mainName, const Ids& ids, unsigned char version = 4) {
  MbSNameMaker maker(mainName, version);
  for (unsigned int id : ids) maker.Add(id);
  return maker;
}

} // namespace

// Neighbouring rows stand on both sides of each step: 0x0580001C still gives 0 and 0x0580001D
// gives 1. Negative versions are not all alike: −1 means current, while INT32_MIN counts as very
// old.
TEST(NameVersion, DocumentVersionsMapToNameVersions) {
  const struct {
    int32_t document;
    unsigned char name;
  } cases[] = {
      {-1, 4},
      {INT32_MIN, 0},
      {0, 0},
      {0x0580000C, 0},
      {0x0580001C, 0},
      {0x0580001D, 1},
      {0x058000F4, 1},
      {0x058000F5, 2},
      {0x05900019, 2},
      {0x0590001A, 3},
      {0x05900022, 3},
      {0x05900023, 4},
      {TAPE_CURRENT_VERSION, 4},
      {INT32_MAX, 4},
  };
  for (const auto& k : cases)
    EXPECT_EQ(MbNameVersion::GetVersion(k.document), k.name) << std::hex << k.document;
  EXPECT_EQ(MbNameVersion::GetDefVersion(), 4);
}

TEST(Name, ANewNameIsEmptyAndCurrent) {
  MbName name;
  EXPECT_EQ(name.Ids().Count(), 0u);
  EXPECT_EQ(name.Ids().GetVersion(), 4);
  EXPECT_EQ(name.Ids().GetTag(), 0);
  EXPECT_EQ(name.AltIds(), nullptr);
  EXPECT_EQ(name.GetMainName(), 0u);
}

// Asking an older name for its current list moves nothing out of Ids: that list is raised to
// version 4 in place, and a copy with the old version, tag and ids becomes the alternative.
TEST(Name, NamesUnderTheCurrentVersionKeepTheOlderIdsAside) {
  MbName name = NameOf({1, 2}, 2);
  name.Ids().SetTag(1);
  MbVerIdArr& list = name.Names(4);
  EXPECT_EQ(&list, &name.Ids());
  EXPECT_EQ(name.Ids().GetVersion(), 4);
  ASSERT_NE(name.AltIds(), nullptr);
  EXPECT_EQ(name.AltIds()->GetVersion(), 2);
  EXPECT_EQ(name.AltIds()->GetTag(), 1);
  EXPECT_EQ(IdsOf(*name.AltIds()), (Ids{1, 2}));
  // Asked again, nothing more changes; 255 stands for 4.
  const MbVerIdArr* alt = name.AltIds();
  EXPECT_EQ(&name.Names(255), &name.Ids());
  EXPECT_EQ(name.AltIds(), alt);
}

// The ids keep their version 4 and the caller gets a separate list, so edits for an old document
// do not reach the current ids.
TEST(Name, NamesUnderAnOlderVersionGiveAnAlternativeOfThatVersion) {
  MbName name = NameOf({1, 2}, 4);
  MbVerIdArr& two = name.Names(2);
  EXPECT_EQ(&two, name.AltIds());
  EXPECT_EQ(two.GetVersion(), 2);
  EXPECT_EQ(IdsOf(two), (Ids{1, 2}));
  EXPECT_EQ(name.Ids().GetVersion(), 4);
  two.Add(3); // written under version 2: the ids stay
  EXPECT_EQ(IdsOf(name.Ids()), (Ids{1, 2}));
  // The same version again: the same list.
  EXPECT_EQ(&name.Names(2), &two);
  // The added 3 is still there, so a repeated request reuses the alternative instead of copying
  // the ids again.
  EXPECT_EQ(IdsOf(name.Names(2)), (Ids{1, 2, 3}));
  // Another older version replaces it by a fresh copy of the ids.
  MbVerIdArr& three = name.Names(3);
  // The copy is taken from the ids and not from the previous alternative, so the 3 added under
  // version 2 is lost. The reference two is not used from here on, because its list has been
  // replaced.
  EXPECT_EQ(&three, name.AltIds());
  EXPECT_EQ(three.GetVersion(), 3);
  EXPECT_EQ(IdsOf(three), (Ids{1, 2}));
  EXPECT_EQ(name.Ids().GetVersion(), 4);
}

TEST(Name, NamesUnderTheIdsOwnOlderVersionGiveTheIds) {
  MbName name = NameOf({1}, 2);
  EXPECT_EQ(&name.Names(2), &name.Ids());
  EXPECT_EQ(name.AltIds(), nullptr);
}

// Past the end, the result is the last id plus the distance from the last index: for {10, 20, 30}
// and index 5 that is 30 + (5 − 2) = 33. An empty list gives the index itself. Unsigned arithmetic
// wraps, so 0xFFFFFFFF + 2 gives 1.
TEST(Name, NamesBeyondTheListContinueFromTheLastId) {
  const struct {
    Ids ids;
    unsigned int index;
    unsigned int expect;
  } cases[] = {
      {{10, 20, 30}, 0, 10}, {{10, 20, 30}, 2, 30}, {{10, 20, 30}, 5, 33}, {{10, 20, 30}, 3, 31}, {{}, 5, 5},
      {{0xFFFFFFFFu}, 2, 1}, // wrapping
  };
  for (const auto& k : cases) {
    EXPECT_EQ(NameOf(k.ids).GetName(k.index, 4), k.expect);
    // Makers follow the same rule over their added ids; the main name, 0 here, takes no part.
    EXPECT_EQ(MakerOf(0, k.ids).GetName(k.index), k.expect);
  }
}

TEST(Name, MainNameComesFromTheIdsOrTheAlternative) {
  MbName name = NameOf({}, 4);
  name.Names(2).Add(7); // alternative 7, 8 under version 2
  name.Names(2).Add(8);
  EXPECT_EQ(name.Ids().Count(), 0u);
  EXPECT_EQ(name.GetMainName(), 7u);
  // Both lists are written: the empty ids gain 50 as their first entry, while the alternative {7,
  // 8} has only its first entry replaced.
  name.SetMainName(50);
  EXPECT_EQ(IdsOf(name.Ids()), (Ids{50}));
  EXPECT_EQ(IdsOf(*name.AltIds()), (Ids{50, 8}));
  EXPECT_EQ(name.GetMainName(), 50u);
}

TEST(Name, CutAndCopyIndices) {
  MbName name = NameOf({1});
  // The cut index belongs at position 2, so the gap at position 1 is filled with 0. The next call
  // finds that position taken and overwrites it, and the list does not grow.
  name.SetCutIndex(9, 4);
  EXPECT_EQ(IdsOf(name.Ids()), (Ids{1, 0, 9}));
  name.SetCutIndex(8, 4);
  EXPECT_EQ(IdsOf(name.Ids()), (Ids{1, 0, 8}));
  name.SetCopyIndex(5);
  EXPECT_EQ(IdsOf(name.Ids()), (Ids{1, 0, 8, 5}));
  // With alternative ids both lists take the copy index.
  name.Names(1);
  // Unlike the cut index, a copy index is inserted at position 3 and pushes the earlier one back:
  // 5 moves to position 4 when 6 arrives.
  name.SetCopyIndex(6);
  EXPECT_EQ(IdsOf(name.Ids()), (Ids{1, 0, 8, 6, 5}));
  EXPECT_EQ(IdsOf(*name.AltIds()), (Ids{1, 0, 8, 6, 5}));
  // A cut index under an older version goes into the alternative list.
  MbName old = NameOf({4, 5, 6, 7});
  // Version 2 is older than the ids' version 4, so an alternative is first copied from {4, 5, 6,
  // 7}, and only its entry at position 2 changes from 6 to 3.
  old.SetCutIndex(3, 2);
  EXPECT_EQ(IdsOf(old.Ids()), (Ids{4, 5, 6, 7}));
  EXPECT_EQ(IdsOf(*old.AltIds()), (Ids{4, 5, 3, 7}));
}

TEST(Name, AddNamesAppends) {
  MbName name = NameOf({3, 4});
  SArray<unsigned int> out;
  out.Add(1);
  name.AddNames(out, 4);
  EXPECT_EQ(IdsOf(out), (Ids{1, 3, 4}));
}

TEST(Name, CopiesHoldTheirOwnAlternative) {
  MbName name = NameOf({1, 2}, 2);
  name.Names(4);
  MbName copy(name);
  ASSERT_NE(copy.AltIds(), nullptr);
  EXPECT_NE(copy.AltIds(), name.AltIds());
  EXPECT_TRUE(copy.AltIds()->IsSame(*name.AltIds()));
  EXPECT_TRUE(copy.Ids().IsSame(name.Ids()));
  MbName assigned = NameOf({9}, 3);
  // The target already has an alternative of its own, of version 1, which the assignment must
  // replace with a copy of the source's.
  assigned.Names(1);
  assigned = name;
  EXPECT_TRUE(assigned.AltIds()->IsSame(*name.AltIds()));
  MbName plain;
  // The source has no alternative, so the target must drop the one it holds; keeping it would
  // leave old ids beside the new empty list.
  assigned = plain;
  EXPECT_EQ(assigned.AltIds(), nullptr);
  EXPECT_EQ(assigned.Ids().Count(), 0u);
  // Self-assignment must not free the alternative before copying from it.
  MbName& self = name;
  name = self;
  EXPECT_NE(name.AltIds(), nullptr);
}

// The main name goes first and the extra ids follow. The starting lists are empty, shorter than
// the result and longer than it, so leftovers from a longer list would show.
TEST(NameMaker, MakeNameReplacesWhatTheListHeld) {
  const MbNameMaker maker(100);
  MbIdArr extra;
  extra.Add(3);
  extra.Add(4);
  for (const Ids& before : {Ids{}, Ids{1}, Ids{7, 7, 7, 7, 7, 7, 7}}) {
    MbName name = NameOf(before);
    maker.MakeName(extra, name);
    EXPECT_EQ(IdsOf(name.Ids()), (Ids{100, 3, 4}));
    maker.MakeName(5, name);
    EXPECT_EQ(IdsOf(name.Ids()), (Ids{100, 5}));
    EXPECT_EQ(name.Ids().Room(), 2u);
    maker.MakeName(6, name);
    EXPECT_EQ(IdsOf(name.Ids()), (Ids{100, 6}));
  }
  // Through the library's two-slot list.
  EXPECT_EQ(IdsOf(MbIdArrBuff_2::Buffer()), (Ids{100, 6}));
}

// Source and destination are the same list here, so the ids must survive until they have been
// placed after the main name.
TEST(NameMaker, MakeNameFromTheNamesOwnIds) {
  const MbNameMaker maker(100);
  MbName name = NameOf({3, 4});
  maker.MakeName(name.Ids(), name);
  EXPECT_EQ(IdsOf(name.Ids()), (Ids{100, 3, 4}));
}

// A list holds at most 254 ids. The main name and 254 extras make 255, so the last extra is
// dropped and the main name stays first.
TEST(NameMaker, MakeNameLeavesOutWhatAListCannotHold) {
  const MbNameMaker maker(100);
  MbIdArr extra;
  ASSERT_TRUE(extra.SetCount(254));
  MbName name;
  maker.MakeName(extra, name);
  EXPECT_EQ(name.Ids().Count(), 254u);
  EXPECT_EQ(name.Ids()[0], 100u);
}

// The maker's version picks the list through the same rule as Names: version 2 against ids of
// version 4 writes to the alternative.
TEST(NameMaker, AnOlderMakerWritesTheAlternative) {
  const MbNameMaker maker(100, 2);
  MbName name = NameOf({1, 2});
  maker.MakeName(5, name);
  EXPECT_EQ(IdsOf(name.Ids()), (Ids{1, 2}));
  ASSERT_NE(name.AltIds(), nullptr);
  EXPECT_EQ(name.AltIds()->GetVersion(), 2);
  EXPECT_EQ(IdsOf(*name.AltIds()), (Ids{100, 5}));
}

// With no main name a maker reports 0xFFFFFFFF, whereas an empty name reports 0.
TEST(SNameMaker, ANewMakerHasNoMainName) {
  MbSNameMaker maker;
  EXPECT_EQ(maker.Count(), 0u);
  EXPECT_EQ(maker.GetMainName(), 0xFFFFFFFFu);
  EXPECT_EQ(maker.GetVersion(), 4);
  EXPECT_EQ(maker.GetFlag(), 0);
  EXPECT_EQ(maker.GetEndFaceOffset(), 0u);
  EXPECT_EQ(maker.Delta(), 2);
}

// The second id is (main name + offset) × factor, kept to 32 bits: (10 + 5) × 3 = 45. In the
// second row the sum wraps to 1 and gives 3; in the third, 0x40000000 × 8 is 2^33 and gives 0.
TEST(SNameMaker, EndFaceNamesWrapIn32Bits) {
  const struct {
    unsigned int mainName;
    unsigned int offset;
    int k;
    unsigned int id;
  } cases[] = {
      {10, 5, 3, 45},
      {0x80000000u, 0x80000001u, 3, 3}, // the sum wraps
      {0x40000000u, 0, 8, 0},           // the product wraps
      {7, 0, -1, 0xFFFFFFF9u},          // a negative factor
      {0xFFFFFFFFu, 1, 12345, 0},
  };
  for (const auto& k : cases) {
    MbSNameMaker maker(k.mainName);
    maker.SetEndFaceOffset(k.offset);
    MbName name;
    maker.SetButtFaceName(name, k.k);
    EXPECT_EQ(IdsOf(name.Ids()), (Ids{k.mainName, k.id}));
  }
}

TEST(SNameMaker, AnOlderEndFaceNameFillsEmptyIdsFromTheAlternative) {
  MbSNameMaker maker(0, 2);
  // The ids are empty: they take the alternative list that the older maker wrote.
  MbName empty;
  empty.Ids().SetTag(1);
  maker.SetButtFaceName(empty, 3);
  ASSERT_NE(empty.AltIds(), nullptr);
  // The maker writes main name 0 and (0 + 0) × 3 = 0 to the alternative, and the empty ids then
  // take that whole list, including its version 2.
  EXPECT_EQ(IdsOf(empty.Ids()), (Ids{0, 0}));
  EXPECT_EQ(empty.Ids().GetVersion(), 2);
  EXPECT_TRUE(empty.Ids().IsSame(*empty.AltIds()));
  // Ids that begin with something else stay.
  MbName named = NameOf({9, 9});
  maker.SetButtFaceName(named, 3);
  EXPECT_EQ(IdsOf(named.Ids()), (Ids{9, 9}));
  EXPECT_EQ(named.Ids().GetVersion(), 4);
  // A current maker never replaces.
  MbName zero = NameOf({0});
  zero.Names(2);
  MbSNameMaker current(0, 255);
  current.SetButtFaceName(zero, 1);
  EXPECT_EQ(zero.Ids().GetVersion(), 4);
}

// Inverse reverses the added ids and leaves the main name alone. Joining another maker appends
// just its ids, so the flag 3 and main name 2 of the other are not taken over.
TEST(SNameMaker, InverseAndAdd) {
  MbSNameMaker maker = MakerOf(1, {5, 6, 7});
  maker.Inverse();
  EXPECT_EQ(IdsOf(maker), (Ids{7, 6, 5}));
  MbSNameMaker other = MakerOf(2, {1, 2});
  other.SetFlag(3);
  maker.AddSNameMaker(other);
  EXPECT_EQ(IdsOf(maker), (Ids{7, 6, 5, 1, 2}));
  EXPECT_EQ(maker.GetMainName(), 1u);
  EXPECT_EQ(maker.GetFlag(), 0);
  // Appending a maker to itself must stop at the count from before the call; a loop following the
  // growing count would not end.
  maker.AddSNameMaker(maker);
  EXPECT_EQ(IdsOf(maker), (Ids{7, 6, 5, 1, 2, 7, 6, 5, 1, 2}));
  MbSNameMaker empty;
  empty.Inverse();
  EXPECT_EQ(empty.Count(), 0u);
}

// The first id is GetName(from), present even beyond the list: 8 + (9 − 3) = 14. Later indices are
// taken while below both to and the count minus one, so from 1 to 10 over four ids gives {6, 7}
// and leaves out 8.
TEST(SNameMaker, GetSNameMakerFromStopsBelowCountMinusOne) {
  const struct {
    Ids ids;
    unsigned int from, to;
    Ids expect;
  } cases[] = {
      {{5, 6, 7, 8}, 1, 10, {6, 7}},
      {{5, 6, 7, 8}, 0, 10, {5, 6, 7}},
      {{5, 6, 7, 8}, 0, 2, {5, 6}},
      {{5, 6, 7, 8}, 2, 2, {7}},
      {{5, 6, 7, 8}, 9, 20, {14}}, // beyond the ids: the first id is always there
      {{}, 3, 10, {3}},
      {{5, 6, 7, 8}, 0, 0x80000000u, {5}}, // to is negative as a signed number
  };
  for (const auto& k : cases) {
    MbSNameMaker maker = MakerOf(77, k.ids, 255);
    maker.SetFlag(2);
    maker.SetEndFaceOffset(9);
    // The caller owns the returned maker and must delete it.
    std::unique_ptr<MbSNameMaker> made(maker.GetSNameMakerFrom(k.from, k.to));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(IdsOf(*made), k.expect) << k.from << " " << k.to;
    EXPECT_EQ(made->GetMainName(), 77u);
    EXPECT_EQ(made->GetVersion(), 4);
    EXPECT_EQ(made->GetFlag(), 2);
    EXPECT_EQ(made->GetEndFaceOffset(), 9u);
  }
}
