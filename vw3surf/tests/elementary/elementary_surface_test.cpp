// The elementary surface base: the even spacing of parameter lines, the placement transformations
// and the box they carry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/elementary/plane.h"

namespace {

using testkit::ExpectPoint;

std::vector<double> Values(const SArray<double>& list) {
  std::vector<double> out;
  for (unsigned i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

// The step is a target, not the exact spacing. The span divided by the step, plus 0.5, is
// truncated to a count of intervals, and the parameters run upwards from the smaller bound. A step
// of 0.25 gives 4.5, so 4 intervals and 5 values.
TEST(AddTesselation, SpacesRoundedIntervalsEvenly) {
  struct Case {
    double step, a, b;
    std::vector<double> expected;
  };
  const double third = 1.0 / 3.0;
  const Case cases[] = {
      {0.3, 1.0, 0.0, {0.0, third, 2.0 * third, 1.0}}, // 3.33 + 0.5 truncated to 3; the ends swapped
      {0.3, 0.0, 1.0, {0.0, third, 2.0 * third, 1.0}},
      {0.25, 0.0, 1.0, {0.0, 0.25, 0.5, 0.75, 1.0}},
      {10.0, 0.0, 1.0, {0.0, 1.0}},                        // 0 intervals raised to 1
      {0.5, 2.0, 2.0, {2.0, 2.0}},                         // an empty span gives its point twice
      {0.4, -1.0, 1.0, {-1.0, -0.6, -0.2, 0.2, 0.6, 1.0}}, // 5.5 truncated to 5
  };
  const MbPlane plane;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    SArray<double> list;
    plane.AddTesselation(c.step, c.a, c.b, list);
    const std::vector<double> got = Values(list);
    // This must stop the test on a mismatch, because the loop below indexes the expected values by
    // the size of the result.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], Math3D::lengthEpsilon) << i;
  }
}

TEST(AddTesselation, AppendsWithoutEmptying) {
  const MbPlane plane;
  SArray<double> list;
  list.Add(-7.0);
  // 1 / 0.5 + 0.5 = 2.5 gives 2 intervals, so 0, 0.5 and 1 follow the old entry and make four.
  plane.AddTesselation(0.5, 0.0, 1.0, list);
  const std::vector<double> got = Values(list);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], -7.0);
  EXPECT_EQ(got[1], 0.0);
  EXPECT_NEAR(got[3], 1.0, Math3D::lengthEpsilon);
}

// Steps that would give no count or an undefined one: the two ends only.
TEST(AddTesselation, StepThatIsNotPositiveGivesTheEnds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const MbPlane plane;
  // 1e300 and infinity are positive, but their quotient is practically 0, so the count is raised
  // to 1. NaN fails every ordered comparison, so a plain test for step <= 0 would let it through.
  for (double step : {0.0, -0.3, nan, inf, 1e300, -inf}) {
    SCOPED_TRACE(step);
    SArray<double> list;
    plane.AddTesselation(step, 0.0, 1.0, list);
    const std::vector<double> got = Values(list);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], 0.0);
    EXPECT_EQ(got[1], 1.0);
  }
}

TEST(AddTesselation, CountIsCapped) {
  const MbPlane plane;
  SArray<double> list;
  // The quotient of 1e300 fits no integer type, and converting it would be undefined in C++, so
  // the limit has to act before the conversion.
  plane.AddTesselation(1e-300, 0.0, 1.0, list);
  // The cap counts intervals; the list holds one value more.
  ASSERT_EQ(list.Count(), static_cast<unsigned>(MbElementarySurface::kMaxTesselationIntervals) + 1);
  EXPECT_EQ(list[0], 0.0);
  EXPECT_NEAR(list[list.Count() - 1], 1.0, Math3D::approxEpsilon);

  SArray<double> wide;
  // An infinite span falls back to the two ends, not to the cap.
  plane.AddTesselation(1.0, 0.0, std::numeric_limits<double>::infinity(), wide);
  EXPECT_EQ(wide.Count(), 2u);
}

TEST(ElementaryMove, CarriesAFilledBoxAndLeavesAnEmptyOne) {
  MbPlane plane;
  plane.SetLimit(0.0, 0.0, 1.0, 1.0);
  const MbVector3D shift(1.5, -2.0, 0.25);
  plane.Move(shift);
  EXPECT_TRUE(plane.gabarit.IsEmpty());
  ExpectPoint(plane.GetPlacement().origin, 1.5, -2.0, 0.25, 0.0);

  // The box is set by hand and need not match the plane, since only its shift is checked.
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 0));
  plane.Move(shift);
  ExpectPoint(plane.gabarit.pmin, 1.5, -2.0, 0.25, 0.0);
  ExpectPoint(plane.gabarit.pmax, 2.5, -1.0, 0.25, 0.0);
}

TEST(ElementaryTransform, EmptiesTheBoxAndMovesThePlacement) {
  MbPlane plane;
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 0));
  // A quarter turn about z takes the x axis to y, within a tolerance because the cosine of a
  // rounded pi/2 is not exactly 0.
  plane.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.5 * detail::kPi);
  EXPECT_TRUE(plane.gabarit.IsEmpty());
  testkit::ExpectVector(plane.GetPlacement().axisX, 0, 1, 0, Math3D::lengthEpsilon);

  // Filled again because Rotate emptied it; otherwise the next check would pass even if Transform
  // left the box alone.
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 0));
  MbMatrix3D m;
  m.Move(MbVector3D(0, 0, 3));
  // Even a matrix that only shifts empties the box, unlike Move.
  plane.Transform(m);
  EXPECT_TRUE(plane.gabarit.IsEmpty());
  ExpectPoint(plane.GetPlacement().origin, 0, 0, 3, 0.0);
}

// The base's own scaling scales the placement and a filled box and reports no rescaled parameters.
TEST(ElementaryScale, KeepsTheParametersAndTheFactors) {
  MbPlane plane;
  plane.SetLimit(0.0, 0.0, 1.0, 1.0);
  plane.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 0));
  // Marker values, so that any write to the factors would show.
  double ru = -1.0, rv = -2.0;
  // The qualified call runs the base version even if the plane overrides Scale.
  EXPECT_FALSE(plane.MbElementarySurface::Scale(2.0, 3.0, 4.0, ru, rv));
  EXPECT_EQ(ru, -1.0);
  EXPECT_EQ(rv, -2.0);
  testkit::ExpectVector(plane.GetPlacement().axisX, 2, 0, 0, 0.0);
  ExpectPoint(plane.gabarit.pmax, 2, 3, 0, 0.0);
  // The axis now has length 2 while the limit stays 1, so the patch grows through its axes.
  EXPECT_EQ(plane.GetUMax(), 1.0);
}

} // namespace
