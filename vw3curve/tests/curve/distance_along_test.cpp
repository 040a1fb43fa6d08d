// Moving a parameter by an arc length, the 2D and the 3D curve in one table: closed-form lengths
// walked, and the one guard against a length or start that is not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "testkit/parabola2d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"

namespace {

// The parabola y = 0.7 t^2 over [-1, 1] as a 2D and as a 3D curve.
struct Kind {
  const char* name;
  std::function<bool(double&, double, int)> along;
  std::function<double(double, double)> exact;
};

class DistanceAlongKinds : public ::testing::Test {
protected:
  TestParabola2D p2{0.7, -1.0, 1.0};
  TestParabola3D p3{0.7, -1.0, 1.0};
  Kind kinds[2] = {
      {"2D", [this](double& t, double len, int sense) { return p2.DistanceAlong(t, len, sense); },
       [this](double a, double b) { return p2.ExactLength(a, b); }},
      {"3D", [this](double& t, double len, int sense) { return p3.DistanceAlong(t, len, sense); },
       [this](double a, double b) { return p3.ExactLength(a, b); }},
  };
};

TEST_F(DistanceAlongKinds, WalksTheClosedFormLength) {
  struct Case {
    double t, len;
    int sense;
  } cases[] = {{-0.8, 1.0, 1}, {0.9, 1.5, -1}, {-0.2, -0.7, 1}, {0.1, 0.3, -1}};
  for (const Kind& k : kinds) {
    for (const Case& c : cases) {
      double t = c.t;
      ASSERT_TRUE(k.along(t, c.len, c.sense)) << k.name << " from " << c.t;
      const double walked = c.sense >= 0 ? k.exact(c.t, t) : k.exact(t, c.t);
      EXPECT_NEAR(walked, std::fabs(c.len), 10 * Math3D::paramRegion * std::fabs(c.len))
          << k.name << " from " << c.t;
    }
  }
}

// An infinite length used to pass the walk's test at once and a NaN one to fail every test: the
// 3D curve reported success with t unchanged. Both refuse, t unchanged.
TEST_F(DistanceAlongKinds, RefusesALengthOrStartThatIsNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Kind& k : kinds) {
    for (double len : {inf, -inf, nan}) {
      for (int sense : {1, -1}) {
        double t = 0.3;
        EXPECT_FALSE(k.along(t, len, sense)) << k.name << " " << len;
        EXPECT_EQ(t, 0.3) << k.name << " " << len;
      }
    }
    for (double start : {inf, -inf, nan}) {
      double t = start;
      EXPECT_FALSE(k.along(t, 0.5, 1)) << k.name << " from " << start;
      EXPECT_TRUE(t == start || (std::isnan(t) && std::isnan(start))) << k.name;
    }
    double t = 0.3;
    EXPECT_TRUE(k.along(t, 0.0, 1)) << k.name; // nothing to walk
    EXPECT_EQ(t, 0.3);
  }
}

} // namespace
