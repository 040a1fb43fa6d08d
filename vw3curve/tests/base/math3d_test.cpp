// Global tolerances: initial table, setters with their clamps and derived families, reset.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "vw3curve/base/math3d.h"

namespace {

// The angles of the table are products of the double nearest to pi, rounded once more.
constexpr double kPi = 3.141592653589793;

// The nearest double to a value computed in extended precision.
double Nearest(long double v) { return static_cast<double>(v); }

// Within n units in the last place of the expected value.
::testing::AssertionResult WithinUlps(double actual, double expected, int n) {
  // The unit is the gap from the magnitude of the expected value to the next larger double, so the
  // sign does not matter. A NaN result fails the comparison below and is reported as a failure.
  double ulp = std::nextafter(std::fabs(expected), INFINITY) - std::fabs(expected);
  if (std::fabs(actual - expected) <= n * ulp) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not within " << n << " ulp of " << expected;
}

// The metric or parameter family for a stored epsilon, from the closed form c = (1e-4 / eps)^(1/4).
struct Family {
  // These are the stored epsilon doubled and multiplied by c once, twice and three times.
  double region, precision, accuracy;
};
// The values form a geometric series that starts at 2 * eps and would reach 2e-4 at the fourth
// power of c, whatever the epsilon. For eps = 1e-12, c is 100 and the family is 2e-10, 2e-8, 2e-6.
// Working in long double and rounding once at the end keeps the reference closer than a
// computation in double.
Family Expected(long double eps) {
  long double c = std::pow(1e-4L / eps, 0.25L);
  return {Nearest(2 * eps * c), Nearest(2 * eps * c * c), Nearest(2 * eps * c * c * c)};
}

// Every test leaves the tolerances as it found them: other tests read them.
class Math3DTest : public ::testing::Test {
protected:
  // Runs even after a failed check. It brings back only the members that SetDefaultValues covers,
  // so a test that changes others must restore them itself.
  void TearDown() override { Math3D::SetDefaultValues(); }
};

} // namespace

// Reads the tolerances without setting them first, so it relies on each earlier test in the
// process having put them back.
TEST(Math3D, InitialValues) {
  struct Case {
    const char* name;
    double value, expected;
  };
  const Case doubles[] = {
      {"constDoubleRegion", Math3D::constDoubleRegion, 2.220446049250313e-15},
      {"constParamEpsilon", Math3D::constParamEpsilon, 1e-7},
      {"constParamRegion", Math3D::constParamRegion, 1e-5},
      {"determinantMax", Math3D::determinantMax, 1e137},
      {"determinantMin", Math3D::determinantMin, 1e-171},
      {"approxEpsilon", Math3D::approxEpsilon, 1e-6},
      {"absEpsilon", Math3D::absEpsilon, 1e-5},
      {"lowRenderAng", Math3D::lowRenderAng, kPi / 6},
      {"higRenderAng", Math3D::higRenderAng, kPi / 40},
      {"lengthEpsilonByTwo", Math3D::lengthEpsilonByTwo, 1e-20},
      {"lengthMax", Math3D::lengthMax, 1e10},
      {"epsilon", Math3D::epsilon, 1e-7},
      {"lengthEpsilon", Math3D::lengthEpsilon, 1e-10},
      {"lengthRegion", Math3D::lengthRegion, 1e-9},
      {"metricEpsilon", Math3D::metricEpsilon, 1e-8},
      {"metricRegion", Math3D::metricRegion, 2e-7},
      {"metricPrecision", Math3D::metricPrecision, 2e-6},
      {"metricAccuracy", Math3D::metricAccuracy, 2e-5},
      {"metricNear", Math3D::metricNear, 1e-4},
      {"paramEpsilon", Math3D::paramEpsilon, 1e-8},
      {"paramRegion", Math3D::paramRegion, 2e-7},
      {"paramPrecision", Math3D::paramPrecision, 2e-6},
      {"paramAccuracy", Math3D::paramAccuracy, 2e-5},
      {"paramNear", Math3D::paramNear, 1e-4},
      {"angleEpsilon", Math3D::angleEpsilon, kPi * 1e-8},
      {"angleRegion", Math3D::angleRegion, kPi * 4e-7},
      {"paramDeltaMin", Math3D::paramDeltaMin, 0.005},
      {"paramDeltaMax", Math3D::paramDeltaMax, 1.0},
      {"deltaMin", Math3D::deltaMin, 0.001},
      {"deltaMax", Math3D::deltaMax, 1000.0},
      {"deviateSag", Math3D::deviateSag, kPi / 25},
      {"visualSag", Math3D::visualSag, 0.2},
  };
  // Compared exactly: the table holds fixed numbers, and a value that is off by its last bit
  // counts as a change.
  for (const Case& c : doubles) EXPECT_EQ(c.value, c.expected) << c.name;
  // Ties the decimal literal to its origin, ten times the spacing of doubles at 1, which is 2 to
  // the power -52.
  EXPECT_EQ(Math3D::constDoubleRegion, 10 * std::ldexp(1.0, -52));
  struct IntCase {
    const char* name;
    int32_t value, expected;
  };
  const IntCase ints[] = {
      {"newtonCount", Math3D::newtonCount, 8},       {"curveDegree", Math3D::curveDegree, 4},
      {"uSurfaceDegree", Math3D::uSurfaceDegree, 4}, {"vSurfaceDegree", Math3D::vSurfaceDegree, 4},
      {"drawFactor", Math3D::drawFactor, 10},        {"index", Math3D::index, 0},
      {"nameIndex", Math3D::nameIndex, 0},           {"currentIndex", Math3D::currentIndex, 0},
      {"activeHWND", Math3D::activeHWND, 0},         {"smoothCurveType", Math3D::smoothCurveType, 24},
      {"mathState", Math3D::mathState, 0},
  };
  for (const IntCase& c : ints) EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST_F(Math3DTest, EpsilonSettersClampAndDerive) {
  struct Case {
    double argument;
    long double stored;
  };
  // The sign is dropped first and the magnitude then limited to 1e-14 and 1e-5: -1e-20 is stored
  // as 1e-14 and -3.0 as 1e-5. Both limits appear as arguments too and must pass unchanged.
  const Case cases[] = {
      {-1e-8, 1e-8L}, {1e-8, 1e-8L},   {0.0, 1e-14L}, {-1e-20, 1e-14L}, {1.0, 1e-5L},
      {-3.0, 1e-5L},  {1e-14, 1e-14L}, {1e-5, 1e-5L}, {4e-7, 4e-7L},
  };
  for (const Case& c : cases) {
    const double stored = Nearest(c.stored);
    // The family is derived from the rounded double, since that is what the setter keeps; the long
    // double literal differs slightly and would shift the reference.
    const Family f = Expected(stored);
    // The setter returns the value it stored, not its argument or the previous tolerance.
    EXPECT_EQ(Math3D::SetMetricEpsilon(c.argument), stored) << c.argument;
    EXPECT_EQ(Math3D::metricEpsilon, stored);
    // Powers and products may round differently in the setter than in the closed form, so two
    // units are allowed here, while the epsilon itself has to match exactly.
    EXPECT_TRUE(WithinUlps(Math3D::metricRegion, f.region, 2)) << c.argument;
    EXPECT_TRUE(WithinUlps(Math3D::metricPrecision, f.precision, 2)) << c.argument;
    EXPECT_TRUE(WithinUlps(Math3D::metricAccuracy, f.accuracy, 2)) << c.argument;

    EXPECT_EQ(Math3D::SetParamEpsilon(c.argument), stored) << c.argument;
    EXPECT_EQ(Math3D::paramEpsilon, stored);
    EXPECT_TRUE(WithinUlps(Math3D::paramRegion, f.region, 2)) << c.argument;
    EXPECT_TRUE(WithinUlps(Math3D::paramPrecision, f.precision, 2)) << c.argument;
    EXPECT_TRUE(WithinUlps(Math3D::paramAccuracy, f.accuracy, 2)) << c.argument;
  }
  // From 1e-8 the invariant gives c = 10: the table's values, the last within one ulp.
  Math3D::SetMetricEpsilon(1e-8);
  EXPECT_EQ(Math3D::metricRegion, 2e-7);
  EXPECT_EQ(Math3D::metricPrecision, 2e-6);
  EXPECT_TRUE(WithinUlps(Math3D::metricAccuracy, 2e-5, 1));
  // A NaN keeps the tolerance it would have poisoned.
  const double region = Math3D::metricRegion;
  // Each ordered comparison with a NaN is false, so limits made of plain comparisons would let it
  // through. The old epsilon must come back instead.
  EXPECT_EQ(Math3D::SetMetricEpsilon(NAN), 1e-8);
  // The derived members must stay as well, or the family would no longer fit its epsilon.
  EXPECT_EQ(Math3D::metricRegion, region);
  // A value other than the default, so that keeping it can be told from a reset to 1e-8.
  Math3D::SetParamEpsilon(4e-7);
  EXPECT_EQ(Math3D::SetParamEpsilon(-NAN), 4e-7);
  EXPECT_EQ(Math3D::paramEpsilon, 4e-7);
  // Setting one family leaves the other alone.
  Math3D::SetDefaultValues();
  // The metric family is checked after this call on the parameter side; shared code that wrote to
  // the wrong family would show here.
  Math3D::SetParamEpsilon(1e-6);
  EXPECT_EQ(Math3D::metricEpsilon, 1e-8);
  EXPECT_EQ(Math3D::metricRegion, 2e-7);
}

TEST_F(Math3DTest, DeviateSagClamps) {
  // About 0.031 and 0.393 radians, the smallest and largest angle that is stored.
  const double lo = kPi / 100, hi = kPi / 8;
  struct Case {
    double argument, stored;
  };
  // As with the epsilons, the sign goes first: -0.2 is stored as 0.2 and -1.0 ends at the upper
  // limit. Zero becomes the lower limit.
  const Case cases[] = {
      {1.0, hi}, {0.001, lo}, {-1.0, hi}, {0.0, lo}, {-0.2, 0.2}, {0.1, 0.1}, {lo, lo}, {hi, hi},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Math3D::SetDeviateSag(c.argument), c.stored) << c.argument;
    EXPECT_EQ(Math3D::deviateSag, c.stored);
  }
  // The last row above left the upper limit in place, so hi is the value to be kept; a new order
  // of rows would change this expectation.
  EXPECT_EQ(Math3D::SetDeviateSag(NAN), hi); // a NaN keeps the last value
  EXPECT_EQ(Math3D::deviateSag, hi);
}

TEST_F(Math3DTest, SetDefaultValuesResetsOnlyItsMembers) {
  // Each member is moved off its default, as otherwise the checks after the reset would pass even
  // if it did nothing.
  Math3D::SetMetricEpsilon(3e-6);
  Math3D::SetParamEpsilon(0);
  Math3D::SetDeviateSag(0.3);
  Math3D::epsilon = 1;
  Math3D::angleRegion = 1;
  Math3D::visualSag = 1;
  Math3D::curveDegree = 7;
  Math3D::index = 5;
  Math3D::activeHWND = 5;
  Math3D::smoothCurveType = 5;
  // These two lie outside the reset, so their values are saved for the end of the test.
  const double savedDeltaMin = Math3D::paramDeltaMin, savedLengthMax = Math3D::lengthMax;
  Math3D::paramDeltaMin = 0.25;
  Math3D::lengthMax = 5;
  Math3D::newtonCount = 3;
  Math3D::mathState = 9;

  Math3D::SetDefaultValues();
  // Literals, not derived values: 2e-5 exactly although the invariant gives one ulp less.
  EXPECT_EQ(Math3D::metricEpsilon, 1e-8);
  EXPECT_EQ(Math3D::metricRegion, 2e-7);
  EXPECT_EQ(Math3D::metricPrecision, 2e-6);
  EXPECT_EQ(Math3D::metricAccuracy, 2e-5);
  EXPECT_EQ(Math3D::paramEpsilon, 1e-8);
  // SetParamEpsilon(0) had stored 1e-14 and a family to match, so the derived members have to be
  // reset along with the epsilon.
  EXPECT_EQ(Math3D::paramRegion, 2e-7);
  EXPECT_EQ(Math3D::paramPrecision, 2e-6);
  EXPECT_EQ(Math3D::paramAccuracy, 2e-5);
  EXPECT_EQ(Math3D::deviateSag, kPi / 25);
  EXPECT_EQ(Math3D::epsilon, 1e-7);
  EXPECT_EQ(Math3D::angleRegion, kPi * 4e-7);
  EXPECT_EQ(Math3D::visualSag, 0.2);
  EXPECT_EQ(Math3D::curveDegree, 4);
  EXPECT_EQ(Math3D::index, 0);
  EXPECT_EQ(Math3D::activeHWND, 0);
  EXPECT_EQ(Math3D::smoothCurveType, 24);
  // Members outside the reset keep their values.
  EXPECT_EQ(Math3D::paramDeltaMin, 0.25);
  EXPECT_EQ(Math3D::lengthMax, 5);
  EXPECT_EQ(Math3D::newtonCount, 3);
  EXPECT_EQ(Math3D::mathState, 9);
  // TearDown will not bring these four back, and InitialValues fails if it runs later in the same
  // process with them changed. The numbers for newtonCount and mathState repeat the initial table
  // and have to follow it.
  Math3D::paramDeltaMin = savedDeltaMin;
  Math3D::lengthMax = savedLengthMax;
  Math3D::newtonCount = 8;
  Math3D::mathState = 0;
}
