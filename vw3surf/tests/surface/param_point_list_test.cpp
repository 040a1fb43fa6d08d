#include "vw3surf/surface/param_point_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/containers/parray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/sampling.h"
#include "testkit/test_surface.h"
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

TEST(ParamPointList, NumericCasesOfThePeriodRoutines) {
  // ParamDelta and ShiftParamIntoPeriod on the cases their contract names, as one table.
  struct Delta {
    bool closed;
    double from, to;
    bool absolute;
    double expected;
  };
  const Delta deltas[] = {
      {true, 2.9, 0.1, false, 0.2},  {false, 2.9, 0.1, false, -2.8}, {true, 0.1, 2.9, false, -0.2},
      {true, 0.1, 2.9, true, 0.2},   {true, 1.2, 1.8, false, 0.6},   {false, 0.1, 2.9, true, 2.8},
      {true, 2.5, 1.5, false, -1.0},
  };
  for (const Delta& c : deltas)
    EXPECT_NEAR(ParamDelta(c.closed, 0.0, 3.0, c.from, c.to, c.absolute), c.expected, 1e-12)
        << c.from << " -> " << c.to << (c.closed ? " closed" : " open");
  struct Shift {
    double t, after, returned;
  };
  const Shift shifts[] = {
      {2.00005, 0.0, 2.0}, {0.99995, 0.99995, 0.0}, {-0.25, 0.75, -1.0}, {0.5, 0.5, 0.0},
      {1.0, 0.0, 1.0},     {1e9 + 0.5, 0.5, 1e9},   {-3.5, 0.5, -4.0},
  };
  for (const Shift& c : shifts) {
    double t = c.t;
    const double s = ShiftParamIntoPeriod(t, 0.0, 1.0, 1e-4);
    EXPECT_NEAR(t, c.after, 1e-6) << c.t;
    EXPECT_NEAR(s, c.returned, 1e-6) << c.t;
    EXPECT_NEAR(c.t - s, t, c.t == 2.00005 ? 1e-4 : 1e-6) << "new t = old t - s";
  }
  double exact = 2.00005;
  ShiftParamIntoPeriod(exact, 0.0, 1.0, 1e-4);
  EXPECT_EQ(exact, 0.0);
}

TEST(ShiftParamIntoPeriod, EndsOnValuesAndPeriodsThatAreNotFinite) {
  // The loop of whole periods never ends on these: they are left alone.
  for (double bad : {kNaN, kInf, -kInf}) {
    double t = bad;
    EXPECT_EQ(ShiftParamIntoPeriod(t, 0.0, 1.0, 1e-4), 0.0);
    EXPECT_TRUE(std::isnan(bad) ? std::isnan(t) : t == bad);
  }
  for (double hi : {0.0, -1.0, kNaN, kInf}) {
    double t = 5.0;
    EXPECT_EQ(ShiftParamIntoPeriod(t, 0.0, hi, 1e-4), 0.0);
    EXPECT_EQ(t, 5.0);
  }
}

TEST(CheckLinePoints, ReducesStraightProportionalPairsAndKeepsTheEnds) {
  auto list = [](std::vector<MbCartPoint> pts) {
    SArray<MbCartPoint> a(0, 4);
    for (const MbCartPoint& p : pts) a.Add(p);
    return a;
  };
  // Straight on both with proportional steps: two points each.
  SArray<MbCartPoint> a = list({{0, 0}, {1, 0}, {3, 0}, {4, 0}}),
                      b = list({{0, 1}, {0, 1.5}, {0, 2.5}, {0, 3}});
  CheckLinePoints(a, b);
  ASSERT_EQ(a.Count(), 2u);
  ASSERT_EQ(b.Count(), 2u);
  EXPECT_EQ(a[1].x, 4.0);
  EXPECT_EQ(b[1].y, 3.0);
  // Straight but spaced in different proportions: all points kept.
  a = list({{0, 0}, {1, 0}, {3, 0}, {4, 0}});
  b = list({{0, 0}, {0, 2}, {0, 2.5}, {0, 3}});
  CheckLinePoints(a, b);
  EXPECT_EQ(a.Count(), 4u);
  // A bent list with near-duplicates (also at both ends): they go, the first and last stay.
  a = list({{0, 0}, {0.00001, 0}, {1, 1}, {2, 0}, {2.00002, 0.00001}});
  b = list({{5, 5}, {6, 5}, {7, 7}, {8, 5}, {9, 5}});
  CheckLinePoints(a, b);
  ASSERT_EQ(a.Count(), 3u);
  ASSERT_EQ(b.Count(), 3u);
  EXPECT_EQ(a[0].x, 0.0);
  EXPECT_EQ(a[2].x, 2.00002);
  EXPECT_EQ(b[0].x, 5.0);
  EXPECT_EQ(b[2].x, 9.0);
  // Unequal lengths: untouched.
  a = list({{0, 0}, {1, 0}, {2, 0}});
  b = list({{0, 0}, {1, 0}});
  CheckLinePoints(a, b);
  EXPECT_EQ(a.Count(), 3u);
}

TEST(RemoveCoveredPointPairs, DropsThePairsOnTheOtherBranchOnly) {
  SArray<MbCartPoint> a(0, 4), b(0, 4), c(0, 4), d(0, 4);
  for (int i = 0; i <= 10; ++i) {
    c.Add(MbCartPoint(0.1 * i, 0.0));
    d.Add(MbCartPoint(0.0, 0.2 * i));
  }
  // On both branches, on the first only, and far away.
  a.Add(MbCartPoint(0.35, 0.001));
  b.Add(MbCartPoint(0.0, 0.7));
  a.Add(MbCartPoint(0.55, 0.0));
  b.Add(MbCartPoint(3.0, 3.0));
  a.Add(MbCartPoint(0.5, 0.5));
  b.Add(MbCartPoint(0.0, 1.0));
  RemoveCoveredPointPairs(a, b, c, d);
  ASSERT_EQ(a.Count(), 2u);
  EXPECT_EQ(a[0].x, 0.55);
  EXPECT_EQ(a[1].x, 0.5);
}

TEST(CheckPoint, TellsAPointAheadFromOneBehindOrBeside) {
  TestParaboloid flat(0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  struct Row {
    double u2, v2;
    bool ahead;
  };
  // From (0, 0) to (0.1, 0): ahead, back, beside, and beyond the range (the extending form).
  const Row rows[] = {{0.2, 0.0, true}, {0.0, 0.0, false}, {0.1, 0.1, false}, {1.5, 0.2, true}};
  for (const Row& r : rows) EXPECT_EQ(CheckPoint(flat, 0.0, 0.0, 0.1, 0.0, r.u2, r.v2), r.ahead) << r.u2;
  // The product must exceed pi 1e-8: steps of 1e-4 give 1e-8, not enough.
  EXPECT_FALSE(CheckPoint(flat, 0.0, 0.0, 1e-4, 0.0, 2e-4, 0.0));
}

TEST(SurfaceNormalCurvature, MatchesTheClosedFormsAndDegenerateDirections) {
  // z = a u^2 + b v^2 + c u v at the origin: 2a along u, 2b along v, (2a + 2b + 2c) / 2 along the
  // diagonal; the sign follows Su x Sv = +Z.
  TestParaboloid par(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 1.0);
  EXPECT_NEAR(SurfaceNormalCurvature(par, 0.0, 0.0, 1.0, 0.0), 1.0, 1e-12);
  EXPECT_NEAR(SurfaceNormalCurvature(par, 0.0, 0.0, 0.0, 2.0), -0.5, 1e-12);
  EXPECT_NEAR(SurfaceNormalCurvature(par, 0.0, 0.0, 1.0, 1.0), (1.0 - 0.5 + 0.6) / 2.0, 1e-12);
  EXPECT_NEAR(SurfaceNormalCurvature(par, 0.0, 0.0, 1.0, 0.0), par.NormalCurvature(0.0, 0.0, 1.0, 0.0),
              1e-12);
  EXPECT_EQ(SurfaceNormalCurvature(par, 0.0, 0.0, 0.0, 0.0), 0.0);
  // The apex of a cone cap (n = 2): Su and Sv vanish, no normal.
  TestConeCap cap(1.0, 2, 0.0, 6.283185307179586, 1.0, true);
  EXPECT_EQ(SurfaceNormalCurvature(cap, 0.3, 0.0, 1.0, 1.0), 0.0);
}

TEST(CurveLiesAlongCurve, SamplesTheFirstCurveAgainstTheSecond) {
  MbLineSegment whole(MbCartPoint(0, 0), MbCartPoint(10, 0)), part(MbCartPoint(2, 0), MbCartPoint(7, 0));
  // The distance is measured against the derivative length (10 on these segments over [0, 1]).
  MbLineSegment near(MbCartPoint(0, 1), MbCartPoint(10, 1)), far(MbCartPoint(0, 20), MbCartPoint(10, 20));
  EXPECT_TRUE(CurveLiesAlongCurve(part, whole));
  EXPECT_TRUE(CurveLiesAlongCurve(whole, whole));
  EXPECT_TRUE(CurveLiesAlongCurve(near, whole)) << "1 apart: within the derivative length";
  EXPECT_FALSE(CurveLiesAlongCurve(far, whole)) << "20 apart: beyond it";
  // The far part of `whole` lies off `part`: its distance 3 stays below the derivative length 10,
  // so the test (distance against speed) still answers true, as the rule has it.
  EXPECT_TRUE(CurveLiesAlongCurve(whole, part));
  MbArc ring(MbCartPoint(0, 0), 2.0, 0.0, 6.283185307179586, 1);
  EXPECT_TRUE(CurveLiesAlongCurve(ring, ring));
}

TEST(RemoveDuplicateCurvePairs, KeepsTheLaterOfTwoDuplicatesAndTheOrder) {
  PArray<MbCurve2D> one(4), two(4);
  one.Add(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0))); // 0: a duplicate of 2
  two.Add(new MbLineSegment(MbCartPoint(0, 5), MbCartPoint(0, 6)));
  one.Add(new MbLineSegment(MbCartPoint(0, 3), MbCartPoint(1, 3))); // 1: another branch
  two.Add(new MbLineSegment(MbCartPoint(3, 5), MbCartPoint(3, 6)));
  one.Add(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0))); // 2
  two.Add(new MbLineSegment(MbCartPoint(0, 5), MbCartPoint(0, 6)));
  MbCurve2D* later = one[2];
  MbCurve2D* other = one[1];
  RemoveDuplicateCurvePairs(one, 1e-6, 1e-6, two, 1e-6, 1e-6);
  ASSERT_EQ(one.Count(), 2u);
  ASSERT_EQ(two.Count(), 2u);
  EXPECT_EQ(one[0], other);
  EXPECT_EQ(one[1], later);
  // Unequal lengths: untouched.
  two.Add(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  RemoveDuplicateCurvePairs(one, 1e-6, 1e-6, two, 1e-6, 1e-6);
  EXPECT_EQ(one.Count(), 2u);
}

namespace {
// A segment whose deviation step is a fixed value (0 or NaN): the walk must still end.
class FixedStepSegment : public MbLineSegment {
public:
  FixedStepSegment(double step) : MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0)), step_(step) {}
  double DeviationStep(double, double) const override { return step_; }

private:
  double step_;
};
} // namespace

TEST(CurveLiesAlongCurve, EndsOnAZeroOrNonFiniteStep) {
  MbLineSegment whole(MbCartPoint(0, 0), MbCartPoint(10, 0));
  for (double step : {0.0, -1.0, kNaN, kInf}) {
    FixedStepSegment c(step);
    EXPECT_TRUE(CurveLiesAlongCurve(c, whole)) << step;
  }
}
