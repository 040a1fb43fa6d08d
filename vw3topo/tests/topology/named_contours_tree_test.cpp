// The nesting tree of a profile's contours, the profile check, and the largest contour of a set.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "vw3topo/tests/topology/contours.h"
#include "vw3topo/topology/named_contours_tree.h"

using topotest::Polygon;
using topotest::Rectangle;

namespace {

// An outer square with two holes and an island in the first hole.
struct Profile {
  MbContour* outer = Rectangle(0, 0, 100, 100);
  MbContour* hole1 = Rectangle(10, 10, 40, 40);
  MbContour* hole2 = Rectangle(60, 60, 90, 90);
  MbContour* island = Rectangle(20, 20, 30, 30);
};

// A non-owning list of the contours, in the given order.
void Fill(PArray<MbContour>& list, std::initializer_list<MbContour*> contours) {
  for (MbContour* c : contours) list.Add(c);
}

} // namespace

TEST(NamedContoursTree, NestsHolesAndIslandsUnderTheirContainers) {
  for (bool withIsland : {true, false}) {
    SCOPED_TRACE(withIsland ? "with the island" : "without the island");
    Profile p;
    PArray<MbContour> list(0, 1, false);
    if (withIsland)
      Fill(list, {p.island, p.hole2, p.outer, p.hole1});
    else
      Fill(list, {p.hole2, p.outer, p.hole1});
    if (!withIsland) delete p.island;
    MbNamedContoursTree root(nullptr, true);
    root.FillTree(list);
    EXPECT_EQ(list.Count(), 0u); // moved out, nothing deleted
    EXPECT_EQ(root.GetContour(), nullptr);
    ASSERT_EQ(root.GetChildrenCount(), 1u);
    const MbNamedContoursTree* outer = root.GetChild(0);
    EXPECT_EQ(outer->GetContour(), p.outer);
    EXPECT_TRUE(outer->IsCounted());
    EXPECT_EQ(p.outer->GetUseCount(), 1);
    ASSERT_EQ(outer->GetChildrenCount(), 2u);
    // Equal sizes keep the given order.
    EXPECT_EQ(outer->GetChild(0)->GetContour(), p.hole2);
    EXPECT_EQ(outer->GetChild(1)->GetContour(), p.hole1);
    EXPECT_EQ(outer->GetChild(0)->GetChildrenCount(), 0u);
    unsigned count = 0;
    MbNamedContoursTree::GetCountInOneNode(root, count);
    if (withIsland) {
      ASSERT_EQ(outer->GetChild(1)->GetChildrenCount(), 1u);
      EXPECT_EQ(outer->GetChild(1)->GetChild(0)->GetContour(), p.island);
      EXPECT_TRUE(root.IsExistContour(*p.island));
      EXPECT_EQ(count, 4u);
      EXPECT_EQ(root.CheckProfiles(true), 25);
    } else {
      EXPECT_EQ(outer->GetChild(1)->GetChildrenCount(), 0u);
      EXPECT_EQ(count, 3u);
      EXPECT_EQ(root.CheckProfiles(true), 0);
    }
    EXPECT_EQ(root.CheckProfiles(false), 0);
    EXPECT_EQ(root.GetChild(7), nullptr);
  } // the counted tree releases (here: deletes) every contour
}

TEST(NamedContoursTree, ASingleHoleMayNotHoldAnything) {
  for (bool withIsland : {true, false}) {
    PArray<MbContour> list(0, 1, false);
    Fill(list, {Rectangle(10, 10, 40, 40), Rectangle(0, 0, 100, 100)});
    if (withIsland) list.Add(Rectangle(20, 20, 30, 30));
    MbNamedContoursTree root(nullptr, true);
    root.FillTree(list);
    ASSERT_EQ(root.GetChildrenCount(), 1u);
    ASSERT_EQ(root.GetChild(0)->GetChildrenCount(), 1u);
    EXPECT_EQ(root.CheckProfiles(true), withIsland ? 25 : 0);
  }
}

TEST(NamedContoursTree, DisjointContoursAreTwoOuterContours) {
  PArray<MbContour> keeper; // owning: an uncounted tree relies on another holder
  Fill(keeper, {Rectangle(0, 0, 10, 10), Rectangle(20, 0, 35, 10)});
  PArray<MbContour> list(0, 1, false);
  Fill(list, {keeper[0], keeper[1]});
  MbNamedContoursTree root(nullptr, false);
  root.FillTree(list);
  ASSERT_EQ(root.GetChildrenCount(), 2u);
  EXPECT_EQ(root.GetChild(0)->GetContour(), keeper[1]); // the larger first
  EXPECT_EQ(root.GetChild(1)->GetContour(), keeper[0]);
  EXPECT_FALSE(root.GetChild(0)->IsCounted());
  EXPECT_EQ(keeper[0]->GetUseCount(), 0);
  EXPECT_EQ(root.CheckProfiles(true), 25);
  EXPECT_EQ(root.CheckProfiles(false), 0);
}

TEST(NamedContoursTree, OneContourBecomesTheNodesContour) {
  MbContour* square = Rectangle(0, 0, 1, 1);
  PArray<MbContour> list(0, 1, false);
  list.Add(square);
  MbNamedContoursTree root(nullptr, true);
  root.FillTree(list);
  EXPECT_EQ(root.GetContour(), square);
  EXPECT_EQ(root.GetChildrenCount(), 0u);
  ASSERT_EQ(list.Count(), 1u); // the list keeps it
  EXPECT_EQ(list[0], square);
  EXPECT_EQ(square->GetUseCount(), 1);
  EXPECT_EQ(root.CheckProfiles(true), 0);

  // Filled again with another: the counted node takes the new one and releases the old.
  MbContour* other = Rectangle(0, 0, 2, 2);
  other->AddRef(); // held here too
  square->AddRef();
  PArray<MbContour> second(0, 1, false);
  second.Add(other);
  root.FillItem(second);
  EXPECT_EQ(root.GetContour(), other);
  EXPECT_EQ(other->GetUseCount(), 2);
  EXPECT_EQ(square->GetUseCount(), 1);
  EXPECT_EQ(square->Release(), 0);
  root.FillItem(second); // the same contour again keeps its one use
  EXPECT_EQ(other->GetUseCount(), 2);
  other->DecRef(); // the tree's release deletes it
}

TEST(NamedContoursTree, AnEmptyListChangesNothing) {
  MbContour* square = Rectangle(0, 0, 1, 1);
  MbNamedContoursTree root(square, true);
  EXPECT_EQ(square->GetUseCount(), 1);
  PArray<MbContour> empty(0, 1, false);
  root.FillTree(empty);
  root.FillItem(empty);
  EXPECT_EQ(root.GetContour(), square);
  EXPECT_EQ(root.GetChildrenCount(), 0u);
  EXPECT_EQ(square->GetUseCount(), 1);
}

TEST(FindBigContour, TheFirstOfTheLongestFiniteDiagonal) {
  PArray<MbContour> keeper;
  MbContour* small = Rectangle(0, 0, 1, 1);
  MbContour* big = Rectangle(0, 0, 3, 4);
  MbContour* sameBig = Rectangle(10, 10, 13, 14);
  MbContour* point = Polygon({MbCartPoint(2, 2), MbCartPoint(2, 2), MbCartPoint(2, 2)});
  MbContour* noSegments = new MbContour();
  MbContour* infinite = Rectangle(0, 0, 1, 1);
  infinite->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(INFINITY, 0)));
  MbContour* infiniteBox = Rectangle(0, 0, 1, 1);
  infiniteBox->SetRect(MbRect(-INFINITY, 0, 1, 1));
  Fill(keeper, {small, big, sameBig, point, noSegments, infinite, infiniteBox});

  const struct {
    std::vector<MbContour*> list;
    MbContour* expect;
  } cases[] = {
      {{}, nullptr},
      {{point}, nullptr},
      {{point, point}, nullptr},
      {{noSegments}, nullptr}, // its box stays empty
      {{infinite}, nullptr},   // a diagonal that is not finite does not count
      {{infiniteBox}, nullptr},
      {{small, big, sameBig}, big},
      {{sameBig, big}, sameBig},
      {{noSegments, infinite, infiniteBox, point, small}, small},
      {{nullptr, small}, small},
  };
  for (const auto& k : cases) {
    PArray<MbContour> list(0, 1, false);
    for (MbContour* c : k.list) list.Add(c);
    EXPECT_EQ(FindBigContour(list), k.expect);
  }
}
