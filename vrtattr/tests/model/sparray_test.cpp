// The sorted pointer arrays of the attribute library: types in number order, external file uses.
#include "platform/vw3doc/containers/sparray.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "platform/vw3doc/document/doc_external_file_use.h"
#include "vrtattr/model/attribute_type.h"

namespace {

// The caller owns the new type until an array accepts it. A refused Add leaves it with the caller,
// who has to delete it.
AtAttributeType* Type(double number) {
  auto* t = new AtAttributeType(TapeInit());
  t->SetNumber(number);
  return t;
}

// A sorted array of types numbered `numbers` (in that order of insertion).
void Fill(SPArray<AtAttributeType>& a, std::initializer_list<double> numbers) {
  // The numbers must be distinct, since a duplicate makes Add return null and fails the check.
  for (double n : numbers) EXPECT_NE(a.Add(Type(n)), nullptr);
}

std::vector<double> Numbers(const SPArray<AtAttributeType>& a) {
  std::vector<double> out;
  for (const AtAttributeType* t : a) out.push_back(t->GetNumber());
  return out;
}

} // namespace

TEST(SPArrayOfTypes, InsertAndSearch) {
  SPArray<AtAttributeType> a;
  Fill(a, {9, 1, 7, 3});
  EXPECT_EQ(Numbers(a), (std::vector<double>{1, 3, 7, 9}));
  // Starts at a position the array cannot return here, so an Add that left it unset would show.
  unsigned index = 99;
  AtAttributeType* five = Type(5);
  EXPECT_EQ(a.Add(five, index), five);
  // 5 goes between 3 and 7 in {1, 3, 7, 9}, which is position 2. The refused 3 below reports
  // position 1, where its equal already stands.
  EXPECT_EQ(index, 2u);
  AtAttributeType* three = Type(3);
  EXPECT_EQ(a.Add(three, index), nullptr);
  EXPECT_EQ(index, 1u);
  delete three; // refused, still ours
  struct Case {
    double number;
    unsigned index;
    bool found;
  };
  // The array is now {1, 3, 5, 7, 9}. For an absent number the index is where it would be
  // inserted: 4 gives 2, 8 gives 4, and 10 gives 5, one past the end.
  for (const Case& c : {Case{10, 5, false}, Case{0, 0, false}, Case{5, 2, true}, Case{4, 2, false},
                        Case{9, 4, true}, Case{1, 0, true}, Case{8, 4, false}}) {
    AtAttributeType probe(TapeInit{});
    probe.SetNumber(c.number);
    // Starts as the opposite of the expected answer, so FindIndex has to write it.
    bool found = !c.found;
    EXPECT_EQ(a.FindIndex(&probe, found), c.index) << c.number;
    EXPECT_EQ(found, c.found) << c.number;
    EXPECT_EQ(a.Find(&probe), c.found ? static_cast<int>(c.index) : -1);
  }
}

TEST(SPArrayOfTypes, FindIndexInTheIssuesArray) {
  SPArray<AtAttributeType> a;
  Fill(a, {1, 3, 7, 9});
  AtAttributeType probe(TapeInit{});
  bool found = true;
  probe.SetNumber(10);
  EXPECT_EQ(a.FindIndex(&probe, found), 4u);
  EXPECT_FALSE(found);
  probe.SetNumber(0);
  EXPECT_EQ(a.FindIndex(&probe, found), 0u);
  EXPECT_FALSE(found);
}

// 1e-17 counts as equal to 0.0 and is refused, while 1e-15 is a number of its own, so the
// tolerance lies between them.
TEST(SPArrayOfTypes, NumbersCloserThanTheToleranceAreOneType) {
  SPArray<AtAttributeType> a;
  Fill(a, {0.0, 1.0});
  AtAttributeType* near = Type(1e-17);
  EXPECT_EQ(a.Add(near), nullptr);
  delete near;
  EXPECT_NE(a.Add(Type(1e-15)), nullptr);
  EXPECT_EQ(a.Count(), 3u);
}

TEST(SPArrayOfTypes, AgreesWithASetOnRandomNumbers) {
  std::mt19937 rng(105);
  for (int round = 0; round < 40; ++round) {
    SPArray<AtAttributeType> a;
    std::set<int> model;
    for (int i = 0; i < 60; ++i) {
      // Sixty draws from fifty values must repeat at least ten times, so each round exercises
      // refusals too.
      const int n = static_cast<int>(rng() % 50);
      AtAttributeType* t = Type(n);
      unsigned index = 0;
      const bool inserted = a.Add(t, index) != nullptr;
      EXPECT_EQ(inserted, model.insert(n).second);
      // The model holds n by now whether or not it was new, so the same formula gives the expected
      // index for an insertion and for a duplicate.
      EXPECT_EQ(index, static_cast<unsigned>(std::distance(model.begin(), model.find(n))));
      if (!inserted) delete t;
    }
    std::vector<double> expected(model.begin(), model.end());
    EXPECT_EQ(Numbers(a), expected);
  }
}

TEST(SPArrayOfExternalFileUses, KindThenNameWithoutCase) {
  SPArray<VrtDocExternalFileUse> uses;
  EXPECT_NE(uses.Add(new VrtDocExternalFileUse(2, "a.dat")), nullptr);
  EXPECT_NE(uses.Add(new VrtDocExternalFileUse(1, "zz.dat")), nullptr);
  auto* same = new VrtDocExternalFileUse(1, "ZZ.DAT");
  EXPECT_EQ(uses.Add(same), nullptr); // equal: the same kind, names differing in case only
  delete same;
  auto* cyrillic = new VrtDocExternalFileUse(2, "Деталь.m3d");
  EXPECT_NE(uses.Add(cyrillic), nullptr);
  VrtDocExternalFileUse lower(2, "деталь.M3D");
  // Case is ignored for Cyrillic letters as well. The match is at 2, after the entry of kind 1 and
  // after a.dat of the same kind.
  EXPECT_EQ(uses.Find(&lower), 2);
  ASSERT_EQ(uses.Count(), 3u);
  EXPECT_EQ(uses[0]->GetKind(), 1); // kind 1 before kind 2 whatever the names
  EXPECT_EQ(uses[1]->GetFileName(), "a.dat");
}
