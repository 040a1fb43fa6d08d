/*
 * Checks the repair and comparison of closed 2D contours: closing small gaps, setting the closed
 * flag, turning clockwise contours round and telling whether one contour holds another. The
 * contours are mostly chains of line segments from one builder, which can shift the start of one
 * segment to open a gap. That builder marks its result closed whatever the gap, so tests that need
 * an open contour clear the flag first.
 */
#include "vw3curve/curve2d/curve2d_contour_correct.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_area.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The closed chain of line segments through the corners, the start of segment `gapAt` shifted by
// the gap.
std::unique_ptr<MbContour> Polygon(const std::vector<MbCartPoint>& p, size_t gapAt = 99,
                                   MbVector gap = MbVector()) {
  auto c = std::make_unique<MbContour>();
  for (size_t i = 0; i < p.size(); ++i) {
    MbCartPoint a = p[i];
    // Only the start moves; the previous segment still ends on the corner, so the gap lies between
    // the two. The default index 99 matches no corner, and index 0 puts the gap at the seam.
    if (i == gapAt) a += gap;
    c->AddSegment(new MbLineSegment(a, p[(i + 1) % p.size()]));
  }
  c->SetClosed(true);
  return c;
}

std::unique_ptr<MbContour> Square(double x, double y, double size) {
  return Polygon({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
}

// A gap is closed only when it is neither negligible (1e-8) nor large (1e-3); one large component
// is enough to leave both alone, as in {5e-5, 1e-3}.
TEST(ContourCorrect, ClosesSmallGapsOnly) {
  const std::vector<MbCartPoint> corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Case {
    MbVector gap;
    bool moved;
  } cases[] = {
      {{5e-5, 0}, true},
      {{1e-3, 1e-3}, false},
      {{1e-8, 0}, false},
      {{5e-5, 1e-3}, false},
  };
  for (const Case& c : cases) {
    auto contour = Polygon(corners, 2, c.gap);
    ContourCorrect(*contour, false);
    MbCartPoint start = static_cast<MbLineSegment*>(contour->GetSegment(2))->GetPoint1();
    // A closed gap puts the start exactly on the previous segment's end, (1, 1); otherwise the
    // start must stay untouched, hence the exact comparisons.
    MbCartPoint expected = c.moved ? corners[2] : corners[2] + c.gap;
    EXPECT_EQ(start.x, expected.x) << c.gap.x;
    EXPECT_EQ(start.y, expected.y) << c.gap.y;
  }
}

TEST(ContourCorrect, ClosedFlagFollowsTheGeometry) {
  auto contour = Square(0, 0, 1);
  contour->SetClosed(false);
  ContourCorrect(*contour, false);
  EXPECT_TRUE(contour->IsClosed());
  EXPECT_EQ(contour->GetRect().right, 1.0);
  // The gap at the start is closed only when asked.
  auto open = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0, MbVector(5e-5, 0));
  open->SetClosed(false);
  ContourCorrect(*open, false);
  EXPECT_FALSE(open->IsClosed());
  // The same contour goes in again, so the first call must have left the seam gap in place.
  ContourCorrect(*open, true);
  EXPECT_TRUE(open->IsClosed());
}

TEST(NormalizeOrientation, ReversesClockwiseClosedContours) {
  auto clockwise = Polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  NormalizeOrientation(*clockwise);
  EXPECT_NEAR(AreaSign(*clockwise, Math3D::deviateSag, true), 1.0, Math3D::paramRegion);
  auto open = Polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  open->DeleteSegment(3);
  open->SetClosed(false);
  // Reversal would move the start from (0, 0) to (1, 0), so x is what shows it.
  MbCartPoint before = open->GetLimitPoint(1);
  NormalizeOrientation(*open);
  EXPECT_EQ(open->GetLimitPoint(1).x, before.x);
  EXPECT_EQ(open->GetLimitPoint(1).y, before.y);
  MbContour circle;
  // Equal end angles give the full circle here: radius 2, area 4 pi once turned counter-clockwise.
  auto* arc = new MbArc(MbCartPoint(0, 0), 2.0, 0.0, 0.0, 1);
  arc->Inverse();
  circle.AddSegment(arc);
  circle.SetClosed(true);
  ASSERT_LT(AreaSign(circle, Math3D::deviateSag, true), 0.0);
  NormalizeOrientation(circle);
  EXPECT_NEAR(AreaSign(circle, Math3D::deviateSag, true), 4 * Math::PI, 1e-9);
}

// The result is 1 when the second contour lies inside the first, -1 when they are apart, and 0
// when they cross or coincide.
TEST(IsContourContainContour, FourCases) {
  auto big = Square(-2, -2, 5);
  auto unit = Square(0, 0, 1);
  auto far = Square(10, 10, 1);
  auto overlapping = Square(0.5, 0.5, 1);
  const double eps = Math::LengthEps;
  EXPECT_EQ(IsContourContainContour(*big, *unit, eps, eps), 1);
  EXPECT_EQ(IsContourContainContour(*unit, *far, eps, eps), -1);
  EXPECT_EQ(IsContourContainContour(*unit, *overlapping, eps, eps), 0);
  EXPECT_EQ(IsContourContainContour(*unit, *unit, eps, eps), 0);
  // Boxes that overlap, contours that do not: an L around a square.
  auto ell = Polygon({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}});
  // This square spans 2 to 2.5 both ways, inside the L's box of 0 to 3 but in its notch, so boxes
  // alone cannot decide.
  auto corner = Square(2, 2, 0.5);
  EXPECT_EQ(IsContourContainContour(*ell, *corner, eps, eps), -1);
}

} // namespace
