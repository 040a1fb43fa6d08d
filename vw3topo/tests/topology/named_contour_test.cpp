// Named contours: their copies keep the name maker, and an inversion keeps each sequence id with
// its segment.
#include <gtest/gtest.h>

#include <memory>

#include "testkit/expect.h"
#include "vw3topo/tests/topology/contours.h"
#include "vw3topo/tests/topology/id_lists.h"
#include "vw3topo/topology/named_contour.h"

using topotest::IdsOf;
using Ids = std::vector<unsigned int>;

namespace {

// The end points of each segment, in order.
std::vector<std::pair<MbCartPoint, MbCartPoint>> Ends(const MbContour& c) {
  // The points are stored by value, so a list taken before an inversion still shows the old ends
  // afterwards.
  std::vector<std::pair<MbCartPoint, MbCartPoint>> out;
  for (size_t i = 0; i < c.GetSegmentsCount(); ++i)
    out.emplace_back(c.GetSegment(i)->GetLimitPoint(1), c.GetSegment(i)->GetLimitPoint(2));
  return out;
}

// Compares exactly, with no tolerance: an inversion is expected to swap end points, not to
// recompute them.
bool Same(const MbCartPoint& a, const MbCartPoint& b) { return a.x == b.x && a.y == b.y; }

} // namespace

// The constructor copies both the segments and the maker, so the named contour does not depend on
// the triangle's segments. The maker's ids, main name, flag and offset all have to arrive, and the
// cached closed state and parameter range must match the source.
TEST(NamedContour, MadeFromAContourAndAMaker) {
  std::unique_ptr<MbContour> triangle(
      topotest::Polygon({MbCartPoint(0, 0), MbCartPoint(4, 0), MbCartPoint(0, 3)}));
  MbSNameMaker maker(40, 255);
  for (unsigned int id : {1u, 2u, 3u}) maker.Add(id);
  maker.SetFlag(6);
  maker.SetEndFaceOffset(11);
  MbNamedContour named(*triangle, maker);
  EXPECT_EQ(named.GetSegmentsCount(), 3u);
  EXPECT_NE(named.GetSegment(0), triangle->GetSegment(0)); // duplicated, not shared
  EXPECT_EQ(named.GetUseCount(), 0);
  EXPECT_TRUE(named.IsSame(*triangle));
  EXPECT_EQ(named.IsClosed(), triangle->IsClosed());
  EXPECT_EQ(named.GetTMax(), triangle->GetTMax());
  EXPECT_EQ(IdsOf(named.GetNameMaker()), (Ids{1, 2, 3}));
  EXPECT_EQ(named.GetNameMaker().GetMainName(), 40u);
  EXPECT_EQ(named.GetNameMaker().GetVersion(), 4); // 255 made current
  EXPECT_EQ(named.GetNameMaker().GetFlag(), 6);
  EXPECT_EQ(named.GetNameMaker().GetEndFaceOffset(), 11u);

  // The copy constructor has to carry the maker along with the geometry; a copy of the contour
  // part alone would lose the ids.
  MbNamedContour copy(named);
  EXPECT_TRUE(copy.IsSame(named));
  EXPECT_EQ(IdsOf(copy.GetNameMaker()), (Ids{1, 2, 3}));
  EXPECT_EQ(copy.GetNameMaker().GetEndFaceOffset(), 11u);

  // Built from a main name only, the contour starts with no segments and no ids, and the other
  // maker values are at their defaults.
  MbNamedContour empty(77);
  EXPECT_EQ(empty.GetSegmentsCount(), 0u);
  EXPECT_EQ(empty.GetNameMaker().GetMainName(), 77u);
  EXPECT_EQ(empty.GetNameMaker().Count(), 0u);
  EXPECT_EQ(empty.GetNameMaker().GetVersion(), 4);
  EXPECT_EQ(empty.GetNameMaker().GetFlag(), 0);
  EXPECT_EQ(empty.GetNameMaker().GetEndFaceOffset(), 0u);
}

// Ids match segments by position, so reversing the segments without the ids would attach names to
// the wrong edges. The edge from (0, 0) to (4, 0) starts at index 0 with id 1 and ends at index 2,
// running from (4, 0) to (0, 0), still with id 1.
TEST(NamedContour, InverseKeepsEachIdWithItsSegment) {
  std::unique_ptr<MbContour> triangle(
      topotest::Polygon({MbCartPoint(0, 0), MbCartPoint(4, 0), MbCartPoint(0, 3)}));
  MbSNameMaker maker(40);
  for (unsigned int id : {1u, 2u, 3u}) maker.Add(id);
  MbNamedContour named(*triangle, maker);
  const auto before = Ends(named);
  named.Inverse();
  const auto after = Ends(named);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(IdsOf(named.GetNameMaker()), (Ids{3, 2, 1}));
  for (size_t i = 0; i < 3; ++i) {
    // Segment i now is the old segment 2 − i run backwards: the id at i is still its id.
    EXPECT_TRUE(Same(after[i].first, before[2 - i].second));
    EXPECT_TRUE(Same(after[i].second, before[2 - i].first));
  }
  // A second inversion restores the original id order.
  named.Inverse();
  EXPECT_EQ(IdsOf(named.GetNameMaker()), (Ids{1, 2, 3}));
}

TEST(NamedContour, ContourDuplicateIsAPlainContourOfCopies) {
  std::unique_ptr<MbContour> square(topotest::Rectangle(0, 0, 2, 2));
  MbNamedContour named(*square, MbSNameMaker(5));
  (void)named.GetMetricLength(); // cached
  MbRect box;
  named.AddYourGabaritTo(box);
  std::unique_ptr<MbContour> plain(named.ContourDuplicate());
  ASSERT_NE(plain, nullptr);
  // The duplicate must be of the plain type, without a name maker, so the cast finds no named
  // contour in it.
  EXPECT_EQ(dynamic_cast<MbNamedContour*>(plain.get()), nullptr);
  EXPECT_EQ(plain->GetUseCount(), 0);
  ASSERT_EQ(plain->GetSegmentsCount(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(plain->GetSegment(i), named.GetSegment(i));
    EXPECT_TRUE(plain->GetSegment(i)->IsSame(*named.GetSegment(i)));
  }
  EXPECT_EQ(plain->GetParamLength(), named.GetParamLength());
  // Reads the cache directly, with no length computed on the duplicate beforehand, so the 8.0 must
  // have been copied.
  EXPECT_EQ(plain->GetMetricLengthCache(), 8.0);
  EXPECT_EQ(plain->IsClosed(), named.IsClosed());
  EXPECT_EQ(plain->GetRect().left, 0.0);
  EXPECT_EQ(plain->GetRect().top, 2.0);
}

// The contour must be on the heap, because Release deletes it once the count reaches zero. AddRef
// raises the count from 0 to 1, the single Release brings it back to 0, and the pointer must not
// be used after that.
TEST(NamedContour, ReleasedLikeEveryCurve) {
  auto* named = new MbNamedContour(3);
  // The contour takes over the new segment, which is why the test never deletes it.
  named->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  named->SetNameMaker().Add(8);
  named->AddRef();
  EXPECT_EQ(named->Release(), 0); // deleted through the curve's destructor, segments and ids freed
}
