#include "vw3curve/curve2d/curve2d_area.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/parabola2d.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testkit::MakePolyline;

namespace {

const double kPi = Math::PI;
const double kSag = Math3D::deviateSag;

TEST(AreaSign, ClosedForms) {
  MbCircle unit(MbCartPoint(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(AreaSign(unit, kSag, false), kPi);
  MbCircle moved(MbCartPoint(3, -2), 2.0);
  EXPECT_DOUBLE_EQ(AreaSign(moved, kSag, true), 4 * kPi);
  MbEllipse ellipse(3.0, 2.0, MbCartPoint(1, 1), 0.4);
  EXPECT_DOUBLE_EQ(AreaSign(ellipse, kSag, false), 6 * kPi);
  ellipse.Inverse();
  EXPECT_DOUBLE_EQ(AreaSign(ellipse, kSag, false), -6 * kPi);
  EXPECT_EQ(AreaSign(MbPointCurve(MbCartPoint(1, 1), 0, 1, false), kSag, true), 0.0);
}

// An inverted (mirrored) circle runs clockwise: its area is negative, as an ellipse's is.
TEST(AreaSign, InvertedCircleIsClockwise) {
  MbCircle c(MbCartPoint(1, 0), 2.0);
  c.Inverse();
  ASSERT_TRUE(c.IsLeft());
  EXPECT_DOUBLE_EQ(AreaSign(c, kSag, false), -4 * kPi);
}

TEST(AreaSign, PolylineSquare) {
  MbPolyline ccw = MakePolyline({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true);
  EXPECT_DOUBLE_EQ(AreaSign(ccw, kSag, false), 1.0);
  MbPolyline cw = MakePolyline({{1, 2}, {2, 2}, {2, 1}, {1, 1}}, true);
  EXPECT_DOUBLE_EQ(AreaSign(cw, kSag, false), -1.0);
  MbPolyline open = MakePolyline({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, false);
  EXPECT_DOUBLE_EQ(AreaSign(open, kSag, true), 1.0);  // closed by the chord back
  EXPECT_DOUBLE_EQ(AreaSign(open, kSag, false), 1.5); // the open sweep from the origin
  MbPolyline sq = MakePolyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
  EXPECT_DOUBLE_EQ(AreaSign(sq, kSag, false), 1.0);
}

TEST(AreaSign, Arcs) {
  MbArc upper(MbCartPoint(0, 0), 1.0, 0.0, kPi, 1);
  EXPECT_NEAR(AreaSign(upper, kSag, false), kPi / 2, 1e-15);
  EXPECT_NEAR(AreaSign(upper, kSag, true), kPi / 2, 1e-15); // the closing chord passes the origin
  MbArc back(MbCartPoint(0, 0), 1.0, kPi, 0.0, -1);
  EXPECT_NEAR(AreaSign(back, kSag, true), -kPi / 2, 1e-15);

  // Closed forms against the numeric rule of a trimmed curve on the same circles, both senses and
  // both orientations of the circle.
  for (bool mirrored : {false, true}) {
    for (int sense : {1, -1}) {
      MbCircle circle(MbCartPoint(2, 1), 1.5);
      if (mirrored) circle.Inverse();
      MbArc arc(circle, 0.5, 2.5, sense);
      MbTrimmedCurve numeric(*circle.Duplicate(), 0.5, 2.5, sense);
      ASSERT_EQ(numeric.IsA(), mt_TrimmedCurve);
      EXPECT_NEAR(AreaSign(arc, kSag, true), AreaSign(numeric, kSag, true), 1e-12)
          << "mirrored " << mirrored << " sense " << sense;
    }
  }
  // An elliptic arc of a round ellipse takes the closed form, a flat one the numeric rule.
  for (double b : {1.5, 0.7}) {
    MbEllipse e(1.5, b, MbCartPoint(-1, 2), 0.3);
    MbEllipseArc arc(e, 0.2, 2.0, -1);
    MbTrimmedCurve numeric(*e.Duplicate(), 0.2, 2.0, -1);
    EXPECT_NEAR(AreaSign(arc, kSag, true), AreaSign(numeric, kSag, true), 1e-12) << b;
  }
}

TEST(AreaSign, NumericRule) {
  TestEllipse2D ellipse(MbCartPoint(1, 2), 2.0, 1.0);
  EXPECT_NEAR(AreaSign(ellipse, kSag, false), 2 * kPi, 1e-12);
  // y = t^2 on [-1, 1] closed by its chord: 2 - 2/3, counter-clockwise.
  TestParabola2D parabola(1.0, -1.0, 1.0);
  EXPECT_NEAR(AreaSign(parabola, kSag, true), 4.0 / 3.0, 1e-12);
  MbReparamCurve re(*new TestParabola2D(1.0, -1.0, 1.0), 0.0, 1.0);
  EXPECT_NEAR(AreaSign(re, kSag, true), 4.0 / 3.0, 1e-12);
}

TEST(AreaSign, ContourAddsGaps) {
  MbContour c;
  c.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  c.AddSegment(new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(0, 1))); // does not meet the first
  EXPECT_DOUBLE_EQ(AreaSign(c, kSag, false), 0.0 + 0.5 + 0.5);
  c.SetClosed(true); // the gap back to the start counts too (0 here: it passes the origin)
  EXPECT_DOUBLE_EQ(AreaSign(c, kSag, false), 1.0);

  MbContour ring;
  ring.AddSegment(new MbArc(MbCartPoint(5, 5), 1.0, 0.0, kPi, 1));
  ring.AddSegment(new MbArc(MbCartPoint(5, 5), 1.0, kPi, 2 * kPi, 1));
  ring.Calculate();
  EXPECT_NEAR(AreaSign(ring, kSag, false), kPi, 1e-12);
}

TEST(AreaSign, TinyAreaIsZero) {
  MbPolyline tiny = MakePolyline({{0, 0}, {1e-5, 0}, {0, 2e-6}}, true); // area 1e-11
  EXPECT_EQ(AreaSign(tiny, kSag, false), 0.0);
  MbPolyline small = MakePolyline({{0, 0}, {1e-4, 0}, {0, 2e-5}}, true); // area 1e-9 stays
  EXPECT_NEAR(AreaSign(small, kSag, false), 1e-9, 1e-22);
}

// A useless deviation step ends the walk in one Gauss pass, exact for this polynomial integrand.
TEST(AreaSign, WalkEndsForBadDeviationSteps) {
  for (double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), 1e-300}) {
    BadStepParabola2D curve(step);
    EXPECT_NEAR(AreaSign(curve, kSag, true), 4.0 / 3.0, 1e-14) << step;
  }
}

} // namespace
