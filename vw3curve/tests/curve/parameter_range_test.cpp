// Bringing a parameter into the range of a curve, the 2D and the 3D curve in one table: one rule
// (snap, clamp or wrap, then clamp against the wrap's rounding).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "testkit/parabola2d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"

namespace {

// A closed 2D curve over any range (only the range matters to the correction).
class ClosedRange2D : public TestEllipse2D {
public:
  ClosedRange2D(double tmin, double tmax)
      : TestEllipse2D(MbCartPoint(0, 0), 1.0, 1.0), tmin_(tmin), tmax_(tmax) {}
  double GetTMin() const override { return tmin_; }
  double GetTMax() const override { return tmax_; }

private:
  double tmin_, tmax_;
};

// The corrected parameter of t on a closed curve over [tmin, tmax]; false when refused.
struct Kind {
  const char* name;
  std::function<bool(double tmin, double tmax, double& t)> correct;
};

const Kind kKinds[] = {
    {"2D CorrectParameter",
     [](double tmin, double tmax, double& t) {
       ClosedRange2D c(tmin, tmax);
       c.CorrectParameter(t);
       return true;
     }},
    {"3D SetInParamRegion",
     [](double tmin, double tmax, double& t) {
       return TestHelix3D(1.0, 0.0, tmin, tmax, true).SetInParamRegion(t);
     }},
};

// Inputs exactly one to three periods outside used to land outside [tmin, tmax] by up to 4e-15 in
// 3D (and, below tmin, in 2D): the wrap's rounding. 1,200 inputs per kind.
TEST(ParameterIntoRange, WholePeriodsOutsideLandInside) {
  for (const Kind& k : kKinds) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> start(-10.0, 10.0), width(0.1, 10.0);
    int outside = 0, count = 0;
    for (int i = 0; i < 200; ++i) {
      const double tmin = start(rng), tmax = tmin + width(rng), d = tmax - tmin;
      for (int n = 1; n <= 3; ++n) {
        for (double t0 : {tmin - n * d, tmax + n * d}) {
          double t = t0;
          ASSERT_TRUE(k.correct(tmin, tmax, t)) << k.name;
          if (!(t >= tmin && t <= tmax)) ++outside;
          // The same point of the period: at an end, within the rounding of the shift.
          EXPECT_LE(std::min(std::fabs(t - tmin), std::fabs(t - tmax)), Math3D::lengthEpsilon) << k.name;
          ++count;
        }
      }
    }
    EXPECT_EQ(count, 1200);
    EXPECT_EQ(outside, 0) << k.name;
  }
}

TEST(ParameterIntoRange, WrapsSnapsAndClampsAlike) {
  struct Case {
    double in, closedOut;
  } cases[] = {{-0.25, 0.75},
               {2.5, 0.5},
               {0.4, 0.4},
               {-7.25, 0.75},
               {0.5 * Math3D::paramEpsilon, 0.0},
               {1.0 - 0.5 * Math3D::paramEpsilon, 1.0}};
  for (const Kind& k : kKinds) {
    for (const Case& c : cases) {
      double t = c.in;
      ASSERT_TRUE(k.correct(0.0, 1.0, t)) << k.name;
      EXPECT_NEAR(t, c.closedOut, Math3D::lengthEpsilon) << k.name << " " << c.in;
      EXPECT_GE(t, 0.0);
      EXPECT_LE(t, 1.0);
    }
  }
  // Open curves clamp, in 2D and 3D.
  TestParabola2D p2(1.0, 0.0, 1.0);
  TestParabola3D p3(1.0, 0.0, 1.0);
  for (double in : {-3.0, 4.5}) {
    double a = in, b = in;
    p2.CorrectParameter(a);
    EXPECT_TRUE(p3.SetInParamRegion(b));
    EXPECT_EQ(a, in < 0 ? 0.0 : 1.0);
    EXPECT_EQ(b, a);
  }
}

} // namespace
