#include "vw3surf/surface/param_point_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The shift after a list of values on [tmin, tmax], the flags set from the first as a caller does.
double ShiftAfter(double tmin, double tmax, const std::vector<double>& values) {
  const double third = (tmax - tmin) / 3.0;
  bool first = values[0]<tmin + third, last = values[0]> tmax - third;
  double shift = 0.0;
  for (size_t i = 1; i < values.size(); ++i) TrackPeriodShift(tmin, tmax, first, last, shift, values[i]);
  return shift;
}

} // namespace

TEST(TrackPeriodShift, CountsStraightJumpsBetweenTheOuterThirds) {
  struct Case {
    std::vector<double> values;
    double shift;
  };
  const Case cases[] = {
      {{2.5, 0.5}, 3.0},                // upper third straight into the lower: one period on
      {{0.5, 2.5}, -3.0},               // and back
      {{2.5, 1.5, 0.5}, 0.0},           // through the middle third: no crossing
      {{2.5, 0.5, 2.5}, 0.0},           // across and back again
      {{2.5, 0.5, 1.5, 2.5, 0.5}, 6.0}, // crossing, round through the middle, crossing again
      {{0.5, 0.5, 0.7}, 0.0},           // staying in one third
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ShiftAfter(0.0, 3.0, c.values), c.shift) << "case " << (&c - cases);
}

TEST(TrackPeriodShift, LeavesTheStateAloneForValuesAndPeriodsThatAreNotFinite) {
  // A value that is not finite between two others changes neither the flags nor the shift.
  EXPECT_DOUBLE_EQ(ShiftAfter(0.0, 3.0, {2.5, kNaN, 0.5}), 3.0);
  EXPECT_DOUBLE_EQ(ShiftAfter(0.0, 3.0, {2.5, kInf, -kInf, 0.5}), 3.0);
  for (double tmax : {0.0, -3.0, kInf, kNaN}) {
    bool first = true, last = true;
    double shift = 1.0;
    TrackPeriodShift(0.0, tmax, first, last, shift, 0.5);
    EXPECT_TRUE(first && last) << tmax;
    EXPECT_EQ(shift, 1.0) << tmax;
  }
}

TEST(ShiftIntoPeriod, MovesTheFirstPointIntoTheRangeByWholePeriods) {
  const double P = Math::PI2;
  // Near and very far below and above the range, and far enough that adding one period at a time
  // would take a billion steps.
  for (double u0 : {-0.5, -7.0, 7.0, 20.0, -1e9 * P + 1.0, 1e9 * P + 2.0, 3.0}) {
    SArray<MbCartPoint> pts = testkit::Points({{u0, 0.5}, {u0 + 0.3, 0.6}, {u0 + 0.5, 0.4}});
    const SArray<MbCartPoint> before = pts;
    ShiftIntoPeriod(0.0, P, 0.0, 1.0, true, false, pts);
    ASSERT_EQ(pts.Count(), 3u);
    EXPECT_GE(pts[0].x, 0.0) << u0;
    EXPECT_LE(pts[0].x, P) << u0;
    const double shift = pts[0].x - before[0].x;
    // A whole number of periods, the same for every point (to the rounding of far values).
    const double tol = Math3D::paramRegion * std::fmax(1.0, std::fabs(u0));
    EXPECT_NEAR(shift / P, std::round(shift / P), tol) << u0;
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_NEAR(pts[i].x - before[i].x, shift, tol) << u0 << " point " << i;
      EXPECT_EQ(pts[i].y, before[i].y) << u0 << " point " << i;
    }
  }
}

TEST(ShiftIntoPeriod, AListLeavingASeamOutwardsGoesToItsOtherSide) {
  const double P = Math::PI2;
  // Starts at umin and runs downward: moved up by one period.
  SArray<MbCartPoint> down = testkit::Points({{0.0, 0.5}, {-0.2, 0.5}, {-0.4, 0.5}});
  ShiftIntoPeriod(0.0, P, 0.0, 1.0, true, false, down);
  EXPECT_DOUBLE_EQ(down[0].x, P);
  EXPECT_DOUBLE_EQ(down[2].x, P - 0.4);
  // Starts at umax and runs upward: moved down by one.
  SArray<MbCartPoint> up = testkit::Points({{P, 0.5}, {P + 0.2, 0.5}});
  ShiftIntoPeriod(0.0, P, 0.0, 1.0, true, false, up);
  EXPECT_DOUBLE_EQ(up[0].x, 0.0);
  EXPECT_NEAR(up[1].x, 0.2, Math3D::paramEpsilon);
  // The same in v.
  SArray<MbCartPoint> v = testkit::Points({{0.5, 1.0}, {0.5, 1.5}});
  ShiftIntoPeriod(0.0, 1.0, -1.0, 1.0, false, true, v);
  EXPECT_DOUBLE_EQ(v[0].y, -1.0);
  EXPECT_DOUBLE_EQ(v[1].y, -0.5);
}

TEST(ShiftIntoPeriod, SnapsTheEndsOntoBoundsOnlyAndOpenDirectionsAreNotShifted) {
  SArray<MbCartPoint> pts = testkit::Points({{5e-5, 1.0 - 5e-5}, {0.5, 1.0 - 5e-5}, {1.0 + 5e-5, 2.0}});
  ShiftIntoPeriod(0.0, 1.0, 0.0, 1.0, false, false, pts);
  EXPECT_EQ(pts[0].x, 0.0);
  EXPECT_EQ(pts[0].y, 1.0);
  EXPECT_EQ(pts[1].y, 1.0 - 5e-5); // an interior point keeps its value
  EXPECT_EQ(pts[2].x, 1.0);
  EXPECT_EQ(pts[2].y, 2.0); // outside an open range, and far from it: left there
}

TEST(ShiftIntoPeriod, LeavesWhatItCannotShiftAlone) {
  // Fewer than two points.
  SArray<MbCartPoint> one = testkit::Points({{-7.0, 0.5}});
  ShiftIntoPeriod(0.0, Math::PI2, 0.0, 1.0, true, true, one);
  EXPECT_EQ(one[0].x, -7.0);
  // A first value that is not finite, and periods that are not positive and finite.
  struct Case {
    double u0, umax;
  };
  for (const Case& c : {Case{kNaN, Math::PI2}, Case{-kInf, Math::PI2}, Case{-7.0, 0.0}, Case{-7.0, -1.0},
                        Case{-7.0, kInf}, Case{-7.0, kNaN}}) {
    SArray<MbCartPoint> pts = testkit::Points({{c.u0, 0.5}, {-6.0, 0.5}});
    ShiftIntoPeriod(0.0, c.umax, 0.0, 1.0, true, false, pts);
    EXPECT_EQ(pts[1].x, -6.0) << c.u0 << " " << c.umax;
  }
}

TEST(IsStraightPoints, TestsTheSineOfEveryTurn) {
  const double k = detail::kFixedAngleRegion;
  struct Case {
    double sine;
    bool straight;
  };
  for (const Case& c :
       {Case{0.0, true}, Case{0.5 * k, true}, Case{0.9 * k, true}, Case{1.1 * k, false}, Case{0.01, false}}) {
    const double co = std::sqrt(1.0 - c.sine * c.sine);
    // Unequal step lengths: the test is relative to both.
    SArray<MbCartPoint> pts = testkit::Points({{0.0, 0.0}, {3.0, 0.0}, {3.0 + 0.2 * co, 0.2 * c.sine}});
    EXPECT_EQ(IsStraightPoints(pts, true), c.straight) << c.sine;
    EXPECT_EQ(pts.Count(), c.straight ? 2u : 3u) << c.sine;
  }
}

TEST(IsStraightPoints, ReducesToTheEndsAndKeepsWhatItMayNot) {
  // Doubling back along the line counts as straight.
  SArray<MbCartPoint> back = testkit::Points({{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}, {0.5, 0.5}});
  EXPECT_TRUE(IsStraightPoints(back, true));
  ASSERT_EQ(back.Count(), 2u);
  EXPECT_EQ(back[0].x, 0.0);
  EXPECT_EQ(back[1].x, 0.5);
  // Without reduce nothing is removed.
  SArray<MbCartPoint> keep = testkit::Points({{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}});
  EXPECT_TRUE(IsStraightPoints(keep, false));
  EXPECT_EQ(keep.Count(), 3u);
  // Two points are straight and stay; one is not.
  SArray<MbCartPoint> two = testkit::Points({{0.0, 0.0}, {1.0, 5.0}});
  EXPECT_TRUE(IsStraightPoints(two, true));
  EXPECT_EQ(two.Count(), 2u);
  SArray<MbCartPoint> one = testkit::Points({{0.0, 0.0}});
  EXPECT_FALSE(IsStraightPoints(one, true));
  // A point that is not a number makes the list not straight.
  SArray<MbCartPoint> nan = testkit::Points({{0.0, 0.0}, {kNaN, 0.0}, {2.0, 0.0}});
  EXPECT_FALSE(IsStraightPoints(nan, true));
  EXPECT_EQ(nan.Count(), 3u);
}
