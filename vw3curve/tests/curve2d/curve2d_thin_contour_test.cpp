/*
 * Checks contours built from a chain of line segments: thickened into a closed ring, carried to an
 * axis and offset, or closed along that axis. Each test builds its input from corner points with
 * Chain, calls one creation function, takes ownership of the returned contour and tests it for
 * null before use in most cases. Where the exact shape is known, ExpectChain compares it corner by
 * corner; otherwise only end heights, joints or segment indices are checked.
 */
#include "vw3curve/curve2d/curve2d_thin_contour.h"

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/expect.h"
#include "vw3curve/base/math3d.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testkit::ExpectPoint;

namespace {

// Comparisons allow a thousand times the tolerance that is passed to the functions under test, so
// rounding built up during construction does not fail a test.
const double kEps = Math::LengthEps * 1000;
const double kTol = Math::LengthEps;

std::unique_ptr<MbContour> Chain(const std::vector<MbCartPoint>& p) {
  auto c = std::make_unique<MbContour>();
  for (size_t i = 0; i + 1 < p.size(); ++i) c->AddSegment(new MbLineSegment(p[i], p[i + 1]));
  return c;
}

// A closed contour must be listed with its first point repeated at the end, since n points stand
// for n - 1 segments. The list must not be empty, or the unsigned size wraps. A failed count
// leaves only this helper; the calling test runs on.
void ExpectChain(const MbContour& c, const std::vector<MbCartPoint>& p) {
  ASSERT_EQ(c.GetSegmentsCount(), p.size() - 1);
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectPoint(c.GetSegment(i)->GetLimitPoint(1), p[i], kEps);
    ExpectPoint(c.GetSegment(i)->GetLimitPoint(2), p[i + 1], kEps);
  }
}

TEST(CreateThinClosedContour, SegmentThickenedToBothSides) {
  auto seg = Chain({{0, 0}, {10, 0}});
  std::unique_ptr<MbContour> thin(CreateThinClosedContour(*seg, 1.0, 1.0, kTol, kTol));
  ASSERT_NE(thin, nullptr);
  EXPECT_TRUE(thin->IsClosed());
  ExpectChain(*thin, {{0, -1}, {10, -1}, {10, 1}, {0, 1}, {0, -1}});
  // Unequal thicknesses show which argument drives which side: the second one moves the left side,
  // to y = 1, while the first keeps the right side on the segment.
  std::unique_ptr<MbContour> half(CreateThinClosedContour(*seg, 0.0, 1.0, kTol, kTol));
  ASSERT_NE(half, nullptr);
  EXPECT_TRUE(half->IsClosed());
  ExpectChain(*half, {{0, 0}, {10, 0}, {10, 1}, {0, 1}, {0, 0}});
  // Both sides zero: the caps are point curves, the count stays.
  std::unique_ptr<MbContour> flat(CreateThinClosedContour(*seg, 0.0, 0.0, kTol, kTol));
  ASSERT_EQ(flat->GetSegmentsCount(), 4u);
  EXPECT_EQ(flat->GetSegment(1)->IsA(), mt_PointCurve);
}

TEST(CreateAxisOffsetOpenContour, StretchExtendAndCut) {
  const MbCartPoint p1(0, 0), p2(10, 0);
  // Below the axis, perpendicular to it at both ends and short of it: the end segments are
  // stretched.
  auto upright = Chain({{2, -1}, {2, -5}, {6, -5}, {6, -1}});
  std::unique_ptr<MbContour> stretched(CreateAxisOffsetOpenContour(*upright, p1, p2, 0.0, kTol, kTol));
  ASSERT_NE(stretched, nullptr);
  ExpectChain(*stretched, {{2, 0}, {2, -5}, {6, -5}, {6, 0}});
  // At an angle, short of it: new segments from and to the feet.
  auto slanted = Chain({{2, -1}, {3, -5}});
  std::unique_ptr<MbContour> extended(CreateAxisOffsetOpenContour(*slanted, p1, p2, 0.0, kTol, kTol));
  ASSERT_NE(extended, nullptr);
  ExpectPoint(extended->GetLimitPoint(1), MbCartPoint(2, 0), kEps);
  // One segment becomes three: (2, -1) and (3, -5) drop perpendicularly to (2, 0) and (3, 0), and
  // the slanted piece stays unchanged between them.
  ExpectChain(*extended, {{2, 0}, {2, -1}, {3, -5}, {3, 0}});
  // Crosses over to the positive side (left of the axis direction): cut at the crossing.
  auto crossing = Chain({{2, 1}, {2, -3}, {5, -3}, {5, 0}});
  std::unique_ptr<MbContour> cut(CreateAxisOffsetOpenContour(*crossing, p1, p2, 0.0, kTol, kTol));
  ASSERT_NE(cut, nullptr);
  ExpectChain(*cut, {{2, 0}, {2, -3}, {5, -3}, {5, 0}});
  // Offset after reaching the axis: the offset reaches it again.
  auto down = Chain({{2, -1}, {2, -5}, {6, -5}, {6, -1}});
  std::unique_ptr<MbContour> offset(CreateAxisOffsetOpenContour(*down, p1, p2, -1.0, kTol, kTol));
  ASSERT_NE(offset, nullptr);
  EXPECT_NEAR(offset->GetLimitPoint(1).y, 0.0, kEps);
  EXPECT_NEAR(offset->GetLimitPoint(2).y, 0.0, kEps);
}

TEST(CreateAxisOffsetClosedContour, ClosedAlongTheAxis) {
  auto cup = Chain({{2, -1}, {2, -5}, {6, -5}, {6, -1}});
  std::unique_ptr<MbContour> closed(CreateAxisOffsetClosedContour(*cup, {0, 0}, {10, 0}, 0.0, kTol, kTol));
  ASSERT_NE(closed, nullptr);
  EXPECT_TRUE(closed->IsClosed());
  ExpectChain(*closed, {{2, 0}, {2, -5}, {6, -5}, {6, 0}, {2, 0}});
}

TEST(CreateAxisThinClosedContour, SidesAndTheirStarts) {
  auto cup = Chain({{2, -1}, {2, -5}, {6, -5}, {6, -1}});
  // Starting at -1 makes an index that is never written fail the checks below.
  int first = -1, second = -1;
  std::unique_ptr<MbContour> thin(
      CreateAxisThinClosedContour(*cup, {0, 0}, {10, 0}, 0.5, 0.5, first, second, kTol, kTol));
  ASSERT_NE(thin, nullptr);
  EXPECT_TRUE(thin->IsClosed());
  EXPECT_EQ(first, 0);
  ASSERT_GT(second, 1);
  // The joints meet, all the way round.
  size_t n = thin->GetSegmentsCount();
  for (size_t i = 0; i < n; ++i)
    ExpectPoint(thin->GetSegment(i)->GetLimitPoint(2), thin->GetSegment((i + 1) % n)->GetLimitPoint(1), kEps);
  // Each side has (n - 2) / 2 segments and is followed by one joint. With three per side, n = 8:
  // the first side is 0 to 2, the joint 3, and the second side starts at 4.
  EXPECT_EQ(size_t(second), (n - 2) / 2 + 1);
}

} // namespace
