/*
 * Checks how the foot of a point on a 2D curve is found, both by the general projection and by the
 * Newton iteration called directly. The parameter goes in by reference and is overwritten, while
 * the return value tells whether a foot was reached. The last argument decides whether a foot
 * beyond the curve's range counts. One t often runs through several calls, so the result of one
 * call is the input of the next.
 */
#include "vw3curve/curve2d/curve2d_projection.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "testkit/parabola2d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_step.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kPi = Math::PI;
const double kEps = Math3D::metricEpsilon;

// (P(t) - p) . P'(t): zero at a foot.
double FootResidual(const MbCurve2D& c, double t, const MbCartPoint& p) {
  MbCartPoint q;
  MbVector v;
  c._PointOn(t, q);
  c._FirstDer(t, v);
  // The vector runs from p to the curve, so this is half the derivative of the squared distance:
  // negative while the curve still approaches p.
  return MbVector(p, q) * v;
}

// The foot of (2, 1) is at t = 2, outside [0, 1]. Without extension the call returns false and
// leaves t on the nearer end; with it the call returns true and t = 2.
TEST(NearPointProjection, SegmentEnds) {
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(1, 0));
  double t = 0.3;
  EXPECT_FALSE(NearPointProjection(seg, MbCartPoint(2, 1), kEps, kEps, t, false));
  EXPECT_EQ(t, 1.0);
  EXPECT_TRUE(NearPointProjection(seg, MbCartPoint(2, 1), kEps, kEps, t, true));
  EXPECT_DOUBLE_EQ(t, 2.0);
  EXPECT_TRUE(NearPointProjection(seg, MbCartPoint(0.25, -3), kEps, kEps, t, false));
  EXPECT_DOUBLE_EQ(t, 0.25);
  EXPECT_FALSE(NearPointProjection(seg, MbCartPoint(-1, 1), kEps, kEps, t, false));
  EXPECT_EQ(t, 0.0);

  MbLineSeg trimmed(MbCartPoint(0, 0), MbCartPoint(2, 0)); // range [0, 2]
  EXPECT_FALSE(NearPointProjection(trimmed, MbCartPoint(3, 1), kEps, kEps, t, false));
  EXPECT_DOUBLE_EQ(t, 2.0);
  EXPECT_TRUE(NearPointProjection(trimmed, MbCartPoint(3, 1), kEps, kEps, t, true));
  EXPECT_DOUBLE_EQ(t, 3.0);

  // A line has no ends, so the foot at -7 counts even without extension.
  MbLine line(MbCartPoint(0, 0), MbCartPoint(0, 1));
  EXPECT_TRUE(NearPointProjection(line, MbCartPoint(5, -7), kEps, kEps, t, false));
  EXPECT_DOUBLE_EQ(t, -7.0);
}

TEST(NearPointProjection, CirclesAndArcs) {
  MbCircle circle(MbCartPoint(0, 0), 1.0);
  double t = 0;
  EXPECT_TRUE(NearPointProjection(circle, MbCartPoint(3, 3), kEps, kEps, t, false));
  EXPECT_NEAR(t, kPi / 4, 1e-14);
  EXPECT_TRUE(NearPointProjection(circle, MbCartPoint(1, -1), kEps, kEps, t, false));
  EXPECT_NEAR(t, 7 * kPi / 4, 1e-14);

  MbArc arc(MbCartPoint(0, 0), 1.0, 0.0, kPi / 2, 1);
  EXPECT_TRUE(NearPointProjection(arc, MbCartPoint(2, 2), kEps, kEps, t, false));
  EXPECT_NEAR(t, kPi / 4, 1e-14);
  EXPECT_FALSE(NearPointProjection(arc, MbCartPoint(2, -0.5), kEps, kEps, t, false));
  EXPECT_EQ(t, 0.0);
  // Both ends of the arc lie sqrt(5) from (-1, -1); the upper one is expected.
  EXPECT_FALSE(NearPointProjection(arc, MbCartPoint(-1, -1), kEps, kEps, t, false)); // a tie
  EXPECT_EQ(t, kPi / 2);
  // With ext the foot on the circle beyond the arc is taken, as the nearest repetition.
  EXPECT_TRUE(NearPointProjection(arc, MbCartPoint(2, -0.5), kEps, kEps, t, true));
  EXPECT_NEAR(t, std::atan2(-0.5, 2.0), 1e-14);

  // The full turn is mapped onto [0, 1], so the angle pi / 2 comes back as 0.25.
  MbReparamCurve re(*new MbCircle(MbCartPoint(0, 0), 1.0), 0.0, 1.0);
  EXPECT_TRUE(NearPointProjection(re, MbCartPoint(0, 4), kEps, kEps, t, false));
  EXPECT_NEAR(t, 0.25, 1e-14);

  MbPointCurve dot(MbCartPoint(1, 1), 2.0, 3.0, false);
  EXPECT_TRUE(NearPointProjection(dot, MbCartPoint(5, 5), kEps, kEps, t, false));
  EXPECT_EQ(t, 2.0);
}

TEST(NearPointProjection, GeneralKindByNewton) {
  TestParabola2D parabola(1.0, -1.0, 1.0);
  const MbCartPoint p(0.5, 0.5); // foot where 2 t^3 = 0.5
  double t = 0.0;
  EXPECT_TRUE(NearPointProjection(parabola, p, kEps, kEps, t, false));
  EXPECT_NEAR(t, std::cbrt(0.25), 1e-7);
  // (2, 3) lies on the tangent line at the end (1, 1): found on the extension only.
  t = 0.0;
  EXPECT_TRUE(NearPointProjection(parabola, MbCartPoint(2, 3), kEps, kEps, t, true));
  EXPECT_NEAR(t, 2.0, 1e-7);
  t = 0.0;
  // Within [-1, 1] the residual 2 t^3 - 5 t - 2 vanishes only near t = -0.43, where the distance
  // is largest, so no nearest foot exists there.
  EXPECT_FALSE(NearPointProjection(parabola, MbCartPoint(2, 3), kEps, kEps, t, false));
}

TEST(CurvePointProjectionNewton, ResultsOneZeroMinusOne) {
  TestParabola2D parabola(1.0, -1.0, 1.0);
  const MbCartPoint p(0.5, 0.5);
  double t = 0.9;
  EXPECT_EQ(CurvePointProjectionNewton(parabola, p, kEps, kEps, 8, t, false), 1);
  EXPECT_NEAR(t, std::cbrt(0.25), 1e-7);
  EXPECT_NEAR(FootResidual(parabola, t, p), 0.0, 1e-7);

  t = -0.9; // one step allowed: not yet there
  EXPECT_EQ(CurvePointProjectionNewton(parabola, p, kEps, kEps, 0, t, false), 0);

  // At t = 0.3 the Newton derivative vanishes for this point while the residual does not.
  const double t0 = 0.3;
  // With y = t^2, q is (-0.7, 0.77): the derivative 1.36 + 2 (0.09 - 0.77) is 0, while the
  // residual 1 - 0.68 * 0.6 is 0.592, so no Newton step can be formed.
  const MbCartPoint q(t0 - 1.0, t0 * t0 + (1 + 4 * t0 * t0) / 2);
  t = t0;
  EXPECT_EQ(CurvePointProjectionNewton(parabola, q, kEps, kEps, 8, t, false), -1);

  MbPointCurve dot(MbCartPoint(1, 1), 0.0, 1.0, false);
  t = 7.0;
  // A point curve has a zero derivative, so the residual is zero at any t and the result is 1, not
  // -1.
  EXPECT_EQ(CurvePointProjectionNewton(dot, MbCartPoint(5, 5), kEps, kEps, 8, t, false), 1);
  EXPECT_EQ(t, 1.0); // clamped by PointOn
  t = 7.0;
  EXPECT_EQ(CurvePointProjectionNewton(dot, MbCartPoint(5, 5), kEps, kEps, 8, t, true), 1);
  EXPECT_EQ(t, 7.0);
}

} // namespace
