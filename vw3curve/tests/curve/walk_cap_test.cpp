// Every walk over a curve counts its intervals against one cap: a curve whose steps are finite
// but far too short to cover its range (2e9 steps of 1e-9 over [-1, 1]) still ends, within the
// cap, exactly at its end; the walks of one length over many stretches share it. The 2D walks
// and the 3D walks in one place.
#include <gtest/gtest.h>

#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "testkit/parabola2d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve2d/curve2d_area.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/curve2d/plane_polygon.h"

namespace {

const double kShortStep = 1e-9;
const unsigned kMaxPoints = detail::kMaxWalkIntervals + 1;

// The straight line from the origin along (3, 4, 0) over [-1, 1] (speed 5), stepping by 1e-9.
class ShortStepStraight3D : public TestStraight3D {
public:
  ShortStepStraight3D() : TestStraight3D(MbCartPoint3D(0, 0, 0), MbVector3D(3, 4, 0), -1.0, 1.0) {}
  double Step(double, double) const override { return kShortStep; }
  double DeviationStep(double, double) const override { return kShortStep; }
  MbCurve3D* Duplicate() const override { return new ShortStepStraight3D(*this); }
};

TEST(WalkCap, ThreeDWalksEndAtTheEndWithinTheCap) {
  ShortStepStraight3D line;
  MbPolygon3D poly;
  line.CalculatePolygon(0.01, poly);
  ASSERT_GE(poly.Count(), 2u);
  EXPECT_LE(poly.Count(), kMaxPoints);
  EXPECT_NEAR(poly[poly.Count() - 1].x, 3.0, Math3D::lengthEpsilon);
  EXPECT_NEAR(poly[poly.Count() - 1].y, 4.0, Math3D::lengthEpsilon);
  // Straight: every interval is measured exactly, the long last one too.
  EXPECT_NEAR(line.CalculateLength(-1.0, 1.0), 10.0, Math3D::metricRegion);
  EXPECT_NEAR(line.GetLengthEvaluation(), 10.0, Math3D::metricRegion);
  MbCube box;
  line.CalculateGabarit(box);
  EXPECT_NEAR(box.pmax.x, 3.0, Math3D::lengthEpsilon);
  EXPECT_NEAR(box.pmin.y, -4.0, Math3D::lengthEpsilon);
  double t = -1.0;
  EXPECT_TRUE(line.NearPointProjection(MbCartPoint3D(3, 4, 1), t, false));
  EXPECT_NEAR(t, 1.0, Math3D::paramRegion);
}

// Breaks that cut [-1, 1] into kBreaks smooth stretches.
const unsigned kBreaks = 1000;
bool ManyBreaks(MbBreakInfo& info) {
  info.Flush();
  for (unsigned i = 1; i < kBreaks; ++i) info.Add(-1.0 + 2.0 * i / kBreaks, 3);
  return true;
}

// The same line broken into many smooth stretches (as a trimmed curve running many periods along
// a closed basis is), counting the steps it is asked for.
class BrokenShortStepStraight3D : public ShortStepStraight3D {
public:
  bool GetBreakInfo(MbBreakInfo& info) const override { return ManyBreaks(info); }
  double DeviationStep(double t, double angle) const override {
    ++steps;
    return ShortStepStraight3D::DeviationStep(t, angle);
  }
  MbCurve3D* Duplicate() const override { return new BrokenShortStepStraight3D(*this); }
  mutable long steps = 0;
};

// A length walks every stretch, but all of them draw on one cap: past it each stretch left is one
// interval, and the length is still the whole of it (straight: each interval is exact).
TEST(WalkCap, ALengthOverManyStretchesSharesOneCap) {
  BrokenShortStepStraight3D line;
  EXPECT_NEAR(line.CalculateLength(-1.0, 1.0), 10.0, Math3D::metricRegion);
  EXPECT_LE(line.steps, long(detail::kMaxWalkIntervals) + long(kBreaks));
  line.steps = 0;
  EXPECT_NEAR(line.GetMetricLength(), 10.0, Math3D::metricRegion);
  EXPECT_LE(line.steps, long(detail::kMaxWalkIntervals) + long(kBreaks));
}

TEST(WalkCap, TwoDWalksEndAtTheEndWithinTheCap) {
  BadStepParabola2D parabola(kShortStep); // y = t^2 over [-1, 1]
  MbPolygon3D poly;
  CalculatePolygon(parabola, MbPlacement3D(), 0.01, poly);
  ASSERT_GE(poly.Count(), 2u);
  EXPECT_LE(poly.Count(), kMaxPoints);
  EXPECT_NEAR(poly[poly.Count() - 1].x, 1.0, Math3D::lengthEpsilon);
  EXPECT_NEAR(poly[poly.Count() - 1].y, 1.0, Math3D::lengthEpsilon);
  // The midpoint sums end too, and cover the range: at least the chord, at most the polyline of
  // the samples' bound (|y'| <= 2, so the speed is at most sqrt(5)).
  const double chord = 2.0, bound = 2.0 * std::sqrt(5.0);
  const double estimate = GetLengthEvaluation(parabola);
  EXPECT_GE(estimate, chord);
  EXPECT_LE(estimate, bound);
  // The Gauss sums of the area end: the closing chord makes it the region under y = 1 above y = t^2.
  EXPECT_NEAR(AreaSign(parabola, Math3D::deviateSag, true), 4.0 / 3.0, Math3D::metricRegion);
}

// The parabola of BadStepParabola2D broken into many smooth stretches, counting its steps.
class BrokenShortStepParabola2D : public BadStepParabola2D {
public:
  BrokenShortStepParabola2D() : BadStepParabola2D(kShortStep) {}
  bool GetBreakInfo(MbBreakInfo& info) const override { return ManyBreaks(info); }
  double DeviationStep(double t, double angle) const override {
    ++steps;
    return BadStepParabola2D::DeviationStep(t, angle);
  }
  mutable long steps = 0;
};

// The area's walks over the stretches share one cap too.
TEST(WalkCap, TwoDAreaOverManyStretchesSharesOneCap) {
  BrokenShortStepParabola2D parabola;
  EXPECT_NEAR(AreaSign(parabola, Math3D::deviateSag, true), 4.0 / 3.0, Math3D::metricRegion);
  EXPECT_LE(parabola.steps, long(detail::kMaxWalkIntervals) + long(kBreaks));
}

} // namespace

namespace {

// Two curves whose walks both reach the cap compare their samples within one joint budget of pairs
// (the product of two capped walks, 10^10 pairs, would never end): the line and a copy turned
// about the z axis through its middle still meet there, as nearest points and as an intersection.
TEST(WalkCap, PairSearchesOfTwoCappedWalksShareOneBudget) {
  ShortStepStraight3D line, turned;
  turned.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.3);
  double t1 = 0.0, t2 = 0.0, dist = -1.0;
  line.NearestPoints(turned, t1, t2, false, false, dist);
  EXPECT_LE(dist, Math3D::metricRegion);
  EXPECT_NEAR(t1, 0.0, Math3D::paramRegion);
  EXPECT_NEAR(t2, 0.0, Math3D::paramRegion);
  SArray<double> t1s, t2s;
  line.CurveIntersection(turned, t1s, t2s);
  ASSERT_EQ(t1s.Count(), t2s.Count());
  bool atMiddle = false;
  for (unsigned k = 0; k < t1s.Count(); ++k) {
    MbCartPoint3D p1, p2;
    double a = t1s[k], b = t2s[k];
    line.PointOn(a, p1);
    turned.PointOn(b, p2);
    EXPECT_LE(p1.DistanceToPoint(p2), Math3D::metricRegion) << k;
    atMiddle = atMiddle || std::fabs(t1s[k]) < Math3D::paramRegion;
  }
  EXPECT_TRUE(atMiddle);
}

} // namespace
