// The walk of DistanceAlong on a curve of constant speed, whose arc length is known in closed
// form: lengths walked either way and beyond the ends, the guard on lengths that are not finite,
// a walk that makes no progress.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/numeric/distance_along.h"

namespace {

// x = speed · t over [tmin, tmax] (and beyond), with a chosen deviation step.
struct Straight {
  struct Vec {
    double l;
    double Length() const { return l; }
  };
  double speed, tmin, tmax, step;
  bool closed = false;
  double GetTMin() const { return tmin; }
  double GetTMax() const { return tmax; }
  bool IsClosed() const { return closed; }
  void _FirstDer(double, Vec& d) const { d.l = speed; }
  double DeviationStep(double, double) const { return step; }
  double Length(double a, double b) const { return speed * (b - a); }
};

const detail::DistanceTolerances kTol{2e-7, 1e-8, 0.1};

bool Along(const Straight& c, double& t, double len, int sense) {
  return detail::DistanceAlongWalk<Straight::Vec>(c, t, len, sense, kTol,
                                                  [&c](double a, double b) { return c.Length(a, b); });
}

TEST(DistanceAlongWalk, WalksTheClosedFormLength) {
  struct Case {
    double t, len;
    int sense;
    double out;
  } cases[] = {
      {1.0, 3.0, 1, 2.5},   {9.0, 3.0, -1, 7.5}, // speed 2: 1.5 of parameter
      {1.0, -3.0, 1, 2.5},                       // the sense gives the direction, not the sign
      {9.5, 3.0, 1, 11.0},                       // on beyond the end of an open curve
      {0.5, 3.0, -1, -1.0},                      // and before its start
  };
  const Straight c{2.0, 0.0, 10.0, 0.3};
  for (const Case& k : cases) {
    double t = k.t;
    EXPECT_TRUE(Along(c, t, k.len, k.sense)) << k.t;
    EXPECT_NEAR(t, k.out, kTol.region * std::fabs(k.len)) << k.t;
  }
}

TEST(DistanceAlongWalk, RefusesWhatCannotBeWalked) {
  const Straight c{2.0, 0.0, 10.0, 0.3};
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (double len : {inf, -inf, nan}) {
    double t = 1.0;
    EXPECT_FALSE(Along(c, t, len, 1)) << len;
    EXPECT_EQ(t, 1.0);
  }
  double t = nan;
  EXPECT_FALSE(Along(c, t, 1.0, 1));
  EXPECT_TRUE(std::isnan(t));
  t = 1.0;
  EXPECT_TRUE(Along(c, t, 0.0, 1));
  EXPECT_EQ(t, 1.0);
  // Steps far below paramEpsilon make no progress: false, t at the last parameter reached.
  const Straight stuck{2.0, 0.0, 10.0, 1e-12};
  t = 1.0;
  EXPECT_FALSE(Along(stuck, t, 3.0, 1));
  EXPECT_NEAR(t, 1.0, 1e-11);
}

} // namespace
