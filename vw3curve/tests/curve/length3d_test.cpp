// The default 3D length takes no quadrature interval across a break: beyond the ends of an open
// curve the extension's speed has a kink at the end.
#include <gtest/gtest.h>

#include <cmath>

#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"

TEST(Length3D, BeyondTheEndsAlongTheTangents) {
  TestParabola3D c(1.0, -1.0, 1.0);
  // The extension continues at the end's speed sqrt(1 + 4 a² t²) = sqrt(5).
  const double truth = c.ExactLength(-1.0, 1.0) + 0.5 * std::sqrt(5.0) + 0.7 * std::sqrt(5.0);
  EXPECT_NEAR(c.CalculateLength(-1.5, 1.7), truth, Math3D::metricEpsilon);
  EXPECT_NEAR(c.CalculateLength(-1.0, 1.0), c.ExactLength(-1.0, 1.0), Math3D::metricEpsilon);
}
