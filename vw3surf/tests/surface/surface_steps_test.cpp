// Sample counts and parameter steps of the surface defaults, against the closed forms of the test
// surfaces: circles and straight lines of the tube, the parabolas of the paraboloid, the apex of
// the cone cap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/numeric/thresholds.h"
#include "testkit/expect_surface.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/tests/surface/surface_grid_shapes.h"

namespace {

using surface_grid_test::FlatSheet;

constexpr double kTwoPi = 2.0 * detail::kPi;

TEST(SurfaceSteps, CountsByClosedness) {
  struct Case {
    bool uclosed, vclosed;
    int u, v;
  } cases[] = {{false, false, 12, 12}, {true, false, 48, 12}, {false, true, 12, 48}, {true, true, 48, 48}};
  for (const Case& c : cases) {
    FlatSheet s(0.0, 1.0, 0.0, 1.0, c.uclosed, c.vclosed);
    EXPECT_EQ(s.GetUCount(), c.u);
    EXPECT_EQ(s.GetVCount(), c.v);
  }
}

TEST(SurfaceSteps, StraightIsoLineTakesTheLargestStep) {
  // The tube's v lines are straight (open, span 3); the sheet's lines are straight in both
  // directions, closed in u (span 2).
  TestTube tube(1.5, 0.0, 0.0, -1.0, 2.0);
  FlatSheet sheet(0.0, 2.0, 0.0, 4.0, true, false);
  const double sags[] = {1e-3, 0.1, 10.0, 1e6};
  for (double sag : sags) {
    EXPECT_DOUBLE_EQ(tube.StepV(0.3, 0.5, sag), 0.25 * 3.0) << sag;
    EXPECT_DOUBLE_EQ(tube.DeviationStepV(0.3, 0.5, sag), 0.25 * 3.0) << sag;
    EXPECT_DOUBLE_EQ(sheet.StepU(0.5, 1.0, sag), 0.05 * 2.0) << sag;
    EXPECT_DOUBLE_EQ(sheet.StepV(0.5, 1.0, sag), 0.25 * 4.0) << sag;
    EXPECT_DOUBLE_EQ(sheet.DeviationStepU(0.5, 1.0, sag), 0.05 * 2.0) << sag;
  }
}

TEST(SurfaceSteps, CircleStepsByTheChordFormula) {
  // The u lines of a tube of radius r are circles: curvature 1 / r, |Pu| = r. The step's length is
  // sqrt(2 sag r - sag^2) for sag < r / 2, 0.5 sag beyond; the turn step is the angle itself
  // (w = 1). Both within [0.005, 0.05] of the span 2 pi.
  const double h = Math3D::paramDeltaMin * kTwoPi, H = 0.05 * kTwoPi;
  struct Case {
    double r, sag;
  } cases[] = {{1.0, 1e-3}, {1.0, 1e-2}, {2.0, 1e-4}, {10.0, 0.05}, {1.0, 0.6}, {1.0, 1e-7}};
  for (const Case& c : cases) {
    TestTube tube(c.r, 0.0, 0.0, -1.0, 1.0);
    double expected = (c.sag < 0.5 * c.r ? std::sqrt(2.0 * c.sag * c.r - c.sag * c.sag) : 0.5 * c.sag) / c.r;
    expected = std::fmin(H, std::fmax(h, expected));
    EXPECT_NEAR(tube.StepU(1.0, 0.2, c.sag), expected, Math3D::paramEpsilon * expected)
        << c.r << " " << c.sag;
  }
  TestTube tube(1.0, 0.0, 0.0, -1.0, 1.0);
  EXPECT_NEAR(tube.DeviationStepU(1.0, 0.2, 0.1), 0.1, Math3D::paramEpsilon);
  EXPECT_DOUBLE_EQ(tube.DeviationStepU(1.0, 0.2, 1.0), H);
  EXPECT_DOUBLE_EQ(tube.DeviationStepU(1.0, 0.2, 1e-6), h);
}

TEST(SurfaceSteps, ChordOfAStepStaysWithinTheSag) {
  // The paraboloid's u lines are parabolas of curvature 2a / (1 + (2a u + c v)^2)^(3/2): the chord
  // over one step deviates from the arc by no more than the sag.
  TestParaboloid s(2.0, 0.5, 0.3, -1.0, 1.0, -1.0, 1.0);
  for (double sag : {1e-2, 1e-3, 1e-4}) {
    for (double u = -0.9; u < 0.9; u += 0.15) {
      const double v = 0.3, step = s.StepU(u, v, sag);
      ASSERT_GT(step, 0.0);
      const MbCartPoint3D a = testkit::At(s, u, v), b = testkit::At(s, u + step, v);
      const MbVector3D chord = b - a;
      double worst = 0.0;
      for (int k = 1; k < 64; ++k) {
        const MbVector3D w = testkit::At(s, u + step * k / 64.0, v) - a;
        worst = std::fmax(worst, (w | chord).Length() / chord.Length());
      }
      EXPECT_LE(worst, sag) << sag << " " << u;
    }
  }
}

TEST(SurfaceSteps, BeyondAnOpenBorder) {
  // Span 2: H = 0.5, h = 0.01.
  TestParaboloid s(2.0, 0.5, 0.3, -1.0, 1.0, -3.0, 1.0);
  const double h = Math3D::paramDeltaMin * 2.0;
  EXPECT_DOUBLE_EQ(s.StepU(1.0 + 2.0 * h, 0.0, 1e-3), 0.5);
  EXPECT_DOUBLE_EQ(s.StepU(5.0, 0.0, 1e-3), 0.5);
  EXPECT_NEAR(s.StepU(-1.0 - 2.0 * h, 0.0, 1e-3), 2.0 * h, Math3D::lengthEpsilon);
  EXPECT_DOUBLE_EQ(s.StepU(-4.0, 0.0, 1e-3), 3.0);
  EXPECT_DOUBLE_EQ(s.DeviationStepU(-4.0, 0.0, 0.1), 3.0);
  EXPECT_DOUBLE_EQ(s.StepV(0.0, 3.0, 1e-3), 1.0);
  EXPECT_DOUBLE_EQ(s.StepV(0.0, -7.0, 1e-3), 4.0);
  // A closed direction has no beyond: the tube wraps u and steps by the circle.
  TestTube tube(1.0, 0.0, 0.0, -1.0, 1.0);
  EXPECT_DOUBLE_EQ(tube.StepU(-10.0, 0.0, 0.6), tube.StepU(0.5, 0.0, 0.6));
}

TEST(SurfaceSteps, StationaryPointProbesOneStepMore) {
  // The cone cap of order 2 has Pv = 0 at the apex v = 0 and Pv != 0 just after: the smallest
  // step. Of order 1, Pu vanishes all along v = 0: the largest step.
  TestConeCap square(1.0, 2, 0.0, kTwoPi, 1.0, true);
  const double hv = Math3D::paramDeltaMin * 1.0;
  EXPECT_DOUBLE_EQ(square.StepV(0.5, -hv, 1e-3), hv);
  EXPECT_DOUBLE_EQ(square.DeviationStepV(0.5, -hv, 0.1), hv);
  TestConeCap cone(1.0, 1, 0.0, kTwoPi, 1.0, true);
  EXPECT_DOUBLE_EQ(cone.StepU(0.5, 0.0, 1e-3), 0.05 * kTwoPi);
  EXPECT_DOUBLE_EQ(cone.DeviationStepU(0.5, 0.0, 0.1), 0.05 * kTwoPi);
}

TEST(SurfaceSteps, ZeroSpanAndBadSags) {
  // A span of 0 gives a step of 0 (the walks end on it); a sag that is not a positive number
  // gives the smallest step; nothing is NaN.
  FlatSheet flat(1.0, 1.0, 0.0, 2.0);
  EXPECT_EQ(flat.StepU(1.0, 1.0, 0.1), 0.0);
  EXPECT_EQ(flat.DeviationStepU(1.0, 1.0, 0.1), 0.0);
  EXPECT_EQ(flat.StepU(3.0, 1.0, 0.1), 0.0);
  TestTube tube(1.0, 0.0, 0.0, -1.0, 1.0);
  const double h = Math3D::paramDeltaMin * kTwoPi;
  for (double sag : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_DOUBLE_EQ(tube.StepU(1.0, 0.0, sag), h) << sag;
    EXPECT_DOUBLE_EQ(tube.DeviationStepU(1.0, 0.0, sag), h) << sag;
  }
}

} // namespace
