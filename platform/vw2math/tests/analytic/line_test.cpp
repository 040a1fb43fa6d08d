// Straight kinds: MbLine, MbLineSegment, MbLineSeg, and the point curve.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "testkit/expect.h"

using namespace testkit;

// Checks the straight curves and the point curve against coordinates worked out by hand. The kinds
// differ in their parameter: MbLine and MbLineSeg measure arc length, while MbLineSegment runs
// from 0 to 1 whatever its length. The tests therefore follow what reversal, scaling, trimming and
// extension do to the parameter as well as to the points. Inputs without a direction, such as
// coincident points, are covered for each of the three line kinds.
TEST(Line, ThroughTwoPointsIsArcLengthFromFirst) {
  MbLine line(MbCartPoint(1, 2), MbCartPoint(4, 6));
  EXPECT_EQ(line.IsA(), mt_Line);
  ExpectPoint(At(line, 0.0), 1, 2);
  ExpectPoint(At(line, 5.0), 4, 6);
  ExpectPoint(At(line, -5.0), -2, -2);
  // The line takes any parameter: no correction, far beyond the nominal range too.
  double t = 3 * MbLine::lineRange;
  MbCartPoint p;
  line.PointOn(t, p);
  EXPECT_EQ(t, 3 * MbLine::lineRange);
  ExpectExtendingDerivatives(line, 1.5);
}

TEST(Line, ProjectionIsTheParameterOfTheFoot) {
  MbLine line(MbCartPoint(1, 2), MbCartPoint(4, 6));
  EXPECT_NEAR(line.PointProjection(MbCartPoint(4, 6)), 5.0, 1e-12);
  // The offset (-4, 3) is perpendicular to the direction (3, 4), so the foot stays at (4, 6), 5
  // from the first point.
  EXPECT_NEAR(line.PointProjection(MbCartPoint(4 - 4, 6 + 3)), 5.0, 1e-12); // off the line
  EXPECT_NEAR(line.DistanceToPoint(MbCartPoint(1 - 4, 2 + 3)), 5.0, 1e-12);
}

TEST(Line, CoincidentPointsGiveALineAlongX) {
  // Coincident points give no direction, so the line takes (1, 0), and parameter 2 leads from (1,
  // 1) to (3, 1).
  MbLine degenerate(MbCartPoint(1, 1), MbCartPoint(1, 1));
  ExpectPoint(At(degenerate, 2.0), 3, 1);
}

TEST(Line, PointRelativeIsPositiveOnTheLeft) {
  MbLine axis(MbCartPoint(0, 0), MbCartPoint(10, 0));
  EXPECT_EQ(axis.PointRelative(MbCartPoint(5, 1)), 1);
  EXPECT_EQ(axis.PointRelative(MbCartPoint(5, -1)), -1);
  // A point nearer than LengthEps counts as on the line and gives 0, not a side.
  EXPECT_EQ(axis.PointRelative(MbCartPoint(5, 0.1 * Math::LengthEps)), 0);
  // Reversal swaps left and right but keeps the origin of the parameter, so (3, 0) is now at -3.
  axis.Inverse();
  EXPECT_EQ(axis.PointRelative(MbCartPoint(5, 1)), -1);
  ExpectPoint(At(axis, -3.0), 3, 0);
}

TEST(Line, ScaleReportsTheParameterFactor) {
  MbLine line(MbCartPoint(1, 1), MbDirection(1, 0));
  double k = 0;
  // The line runs along x, so only the x factor enters k. The point (3, 1) at parameter 2 moves to
  // (9, 2) at 2 * 3 = 6.
  EXPECT_TRUE(line.Scale(3, 2, k));
  EXPECT_DOUBLE_EQ(k, 3.0);
  // The point that was at t is now at t·k.
  ExpectPoint(At(line, 2.0 * k), 3 * 3.0, 2.0);
}

TEST(Line, TrimmedIsASegmentFollowingTheSense) {
  MbLine line(MbCartPoint(0, 0), MbCartPoint(1, 1));
  // The sense sets the order, not the arguments: with 1 the piece starts at the smaller parameter,
  // with -1 at the larger.
  std::unique_ptr<MbCurve2D> fwd(line.Trimmed(3.0, 1.0, 1));
  ASSERT_TRUE(fwd);
  EXPECT_EQ(fwd->IsA(), mt_LineSegment);
  EXPECT_NEAR(At(*fwd, 0).x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(At(*fwd, 1).x, 3 * std::sqrt(0.5), 1e-12);
  std::unique_ptr<MbCurve2D> back(line.Trimmed(1.0, 3.0, -1));
  EXPECT_NEAR(At(*back, 0).x, 3 * std::sqrt(0.5), 1e-12);
  // A line is open, so equal ends leave nothing to return and the result is null, where a circle
  // would give a whole turn.
  EXPECT_EQ(line.Trimmed(1.0, 1.0, 1), nullptr);
}

TEST(LineSegment, EvaluatesAndClamps) {
  MbLineSegment s(MbCartPoint(1, 1), MbCartPoint(3, 5));
  EXPECT_EQ(s.IsA(), mt_LineSegment);
  ExpectPoint(At(s, 0.5), 2, 3);
  double t = 1.7;
  MbCartPoint p;
  // PointOn corrects t in the caller's variable, so 1.7 comes back as 1.0 along with the end
  // point.
  s.PointOn(t, p);
  EXPECT_EQ(t, 1.0);
  ExpectPoint(p, 3, 5);
  // The extending form continues the line.
  ExpectPoint(At(s, 1.5), 4, 7);
  ExpectExtendingDerivativesOver(s);
  ExpectFormsAgree(s);
}

TEST(LineSegment, LengthAndBoxInClosedForm) {
  MbLineSegment s(MbCartPoint(1, 1), MbCartPoint(3, 5));
  EXPECT_NEAR(s.GetMetricLength(), std::sqrt(20.0), 1e-12);
  // Speed is constant along the segment, so half of the parameter range is half of the length.
  EXPECT_NEAR(s.CalculateLength(0.25, 0.75), 0.5 * std::sqrt(20.0), 1e-12);
  MbRect r;
  s.AddYourGabaritTo(r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 1);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.top, 5);
}

TEST(LineSegment, InitExtendsTheSameObject) {
  MbLineSegment s(MbCartPoint(0, 0), MbCartPoint(2, 0));
  // The arguments are parameters of the old segment: -0.5 * 2 = -1 and 1.5 * 2 = 3 become the new
  // ends, and the range is again 0 to 1.
  s.Init(-0.5, 1.5);
  ExpectPoint(s.GetPoint1(), -1, 0);
  ExpectPoint(s.GetPoint2(), 3, 0);
  EXPECT_EQ(s.GetTMax(), 1.0);
}

TEST(LineSegment, ProjectionReportsWhetherTheFootIsOnTheSegment) {
  MbLineSegment s(MbCartPoint(0, 0), MbCartPoint(4, 0));
  struct Case {
    double x, y, t;
    bool on;
  } cases[] = {{1, 3, 0.25, true}, {4, -1, 1.0, true}, {6, 1, 1.5, false}, {-2, 0, -0.5, false}};
  // The foot is at t = x / 4 whatever y is. Beyond an end, t is reported unclamped with false: x =
  // 6 gives 1.5. An exact end, x = 4, still counts as on the segment.
  for (const Case& c : cases) {
    double t = 0;
    EXPECT_EQ(s.PointProjection(MbCartPoint(c.x, c.y), t), c.on) << c.x;
    EXPECT_NEAR(t, c.t, 1e-12) << c.x;
  }
  EXPECT_NEAR(s.PointProjection(MbCartPoint(6, 1)), 1.0, 1e-12); // the virtual one clamps
  double t = 0;
  // A segment without length has no direction to project on, so the call reports false.
  EXPECT_FALSE(MbLineSegment(MbCartPoint(1, 1), MbCartPoint(1, 1)).PointProjection(MbCartPoint(0, 0), t));
}

TEST(LineSegment, InverseAndTrimmed) {
  MbLineSegment s(MbCartPoint(0, 0), MbCartPoint(4, 0));
  std::unique_ptr<MbCurve2D> inv(s.InverseDuplicate());
  ExpectPoint(At(*inv, 0.25), 3, 0);
  // The ends are sorted for sense 1, so the piece runs from 0.25, at x = 1, to 0.75, at x = 3.
  std::unique_ptr<MbCurve2D> piece(s.Trimmed(0.75, 0.25, 1));
  ExpectPoint(At(*piece, 0), 1, 0);
  ExpectPoint(At(*piece, 1), 3, 0);
  std::unique_ptr<MbCurve2D> rev(s.Trimmed(0.25, 0.75, -1));
  ExpectPoint(At(*rev, 0), 3, 0);
}

TEST(LineSeg, IsATrimmedLineByArcLength) {
  MbLineSeg s(MbCartPoint(1, 1), MbCartPoint(4, 5));
  EXPECT_EQ(s.IsA(), mt_LineSeg);
  EXPECT_EQ(s.GetBasisCurve().IsA(), mt_Line);
  EXPECT_NEAR(s.GetTMax(), 5.0, 1e-12);
  // Half of the length 5 along (0.6, 0.8) adds (1.5, 2) to the first point.
  ExpectPoint(At(s, 2.5), 2.5, 3);
  EXPECT_TRUE(s.IsStraight());
  EXPECT_NEAR(s.GetMetricLength(), 5.0, 1e-12);
  ExpectExtendingDerivativesOver(s);
}

TEST(LineSeg, PiecesStayTrimmedLines) {
  MbLineSeg s(MbCartPoint(1, 1), MbCartPoint(4, 5));
  // Parameters are lengths here: 1 adds (0.6, 0.8) to (1, 1), and 4 adds (2.4, 3.2).
  std::unique_ptr<MbCurve2D> piece(s.Trimmed(1, 4, 1));
  EXPECT_EQ(piece->IsA(), mt_LineSeg);
  ExpectPoint(At(*piece, 0), 1.6, 1.8);
  ExpectPoint(At(*piece, piece->GetTMax()), 3.4, 4.2);
}

TEST(LineSeg, CoincidentPointsGiveAnEmptyRange) {
  // The direction (1, 0) and an empty range.
  MbLineSeg d(MbCartPoint(2, 2), MbCartPoint(2, 2));
  EXPECT_EQ(d.GetTMax(), 0.0);
  EXPECT_TRUE(d.IsDegenerate());
}

TEST(PointCurve, StaysAtItsPoint) {
  // The range is given with its larger end first and must come out sorted, from 1 to 5.
  MbPointCurve c(MbCartPoint(2, 3), 5.0, 1.0, false);
  EXPECT_EQ(c.IsA(), mt_PointCurve);
  EXPECT_EQ(c.GetTMin(), 1.0);
  EXPECT_EQ(c.GetTMax(), 5.0);
  ExpectPoint(At(c, 3.0), 2, 3);
  MbVector d;
  // The point does not move with the parameter, so the derivative is zero; code that divides by
  // its length must allow for that.
  c._FirstDer(2.0, d);
  EXPECT_EQ(d.Length(), 0.0);
  c.Init(0.0, 2.0, true);
  EXPECT_TRUE(c.IsClosed());
  EXPECT_EQ(c.GetTMax(), 2.0);
  EXPECT_TRUE(c.IsDegenerate());
  EXPECT_EQ(c.GetMetricLength(), 0.0);
}

TEST(LineSeg, TransformKeepsTheEndsUnderAnyAffineMap) {
  // The basis line keeps measuring arc length, so a map that stretches it must stretch the trims
  // too: the ends stay the images of the old ends (and the parameter stays the arc length).
  MbMatrix scale;
  scale.Scale(2.0, 3.0);
  MbMatrix shear;
  shear.el[0][0] = 1.0;
  shear.el[0][1] = 0.4;
  shear.el[1][0] = -0.7;
  shear.el[1][1] = 2.0;
  shear.el[2][0] = 1.0;
  shear.el[2][1] = 2.0;
  MbMatrix mirror;
  mirror.Symmetry(MbCartPoint(0, 1), MbVector(1, 2));
  for (const MbMatrix* m : {&scale, &shear, &mirror}) {
    MbLineSeg s(MbCartPoint(1, 1), MbCartPoint(4, 5));
    // The ends are taken before Transform, which changes s in place. Under the scaling they become
    // (2, 3) and (8, 15), so the length grows from 5 to about 13.416.
    MbCartPoint a = At(s, 0.0), b = At(s, s.GetTMax());
    a.Transform(*m);
    b.Transform(*m);
    s.Transform(*m);
    ExpectPoint(At(s, 0.0), a.x, a.y, 1e-12);
    ExpectPoint(At(s, s.GetTMax()), b.x, b.y, 1e-12);
    // The range must equal the new distance between the ends, or the parameter would no longer be
    // arc length.
    EXPECT_NEAR(s.GetTMax(), a.DistanceToPoint(b), 1e-12);
  }
}
