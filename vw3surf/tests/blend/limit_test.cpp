// Chart nodes and limits: equality within the absolute tolerance, kinds and counts, the
// transformations of points and tangents, and the parameter scalings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/blend/limit.h"

namespace {

// Builds small limits with known numbers and checks comparison, copying, transformation and
// parameter scaling against results worked out by hand. Node fixes everything but the x coordinate
// and the parameter, and MakeLimit chains such nodes. In the transformation and scaling tests the
// calls act in turn on one limit, so an expectation also depends on the steps before it.
MbHeptaVector Node(double x, double t) {
  MbHeptaVector n;
  n.point = MbCartPoint3D(x, 1.0, 2.0);
  n.firstU = 1.0, n.firstV = 2.0, n.secondU = 3.0, n.secondV = 4.0;
  n.tangent = MbVector3D(0.0, 4.0, 0.0);
  n.parameter = t;
  return n;
}

// Parameters count up from 1 because t is raised before it is passed: {1.0, 2.0} gives parameters
// 1 and 2. An empty list gives a limit of that kind without nodes.
MbLimit MakeLimit(char kind, std::initializer_list<double> xs) {
  MbLimit l(kind);
  double t = 0.0;
  for (double x : xs) l.nodes.Add(Node(x, t += 1.0));
  return l;
}

} // namespace

TEST(Limit, EqualityComparesKindCountAndPointsWithinAbsEpsilon) {
  const double e = Math3D::absEpsilon;
  const MbLimit base = MakeLimit('T', {1.0, 2.0});
  MbLimit other = MakeLimit('T', {1.0 + 0.5 * e, 2.0});
  other.nodes[0].parameter = 7.0; // parameters and tangents are not compared
  other.nodes[1].tangent = MbVector3D(1, 1, 1);
  EXPECT_TRUE(base == other);
  EXPECT_FALSE(base == MakeLimit('T', {1.0 + 2.0 * e, 2.0}));
  EXPECT_FALSE(base == MakeLimit('H', {1.0, 2.0}));
  EXPECT_FALSE(base == MakeLimit('T', {1.0}));
  EXPECT_TRUE(MakeLimit('H', {}) == MakeLimit('H', {}));
  // A NaN coordinate must make a limit unequal even to itself, which rules out a shortcut for
  // identical addresses.
  MbLimit bad = MakeLimit('T', {std::numeric_limits<double>::quiet_NaN(), 2.0});
  EXPECT_FALSE(bad == bad);
}

TEST(Limit, CopyKeepsKindNodesCapacityAndDelta) {
  MbLimit a = MakeLimit('T', {1.0, 2.0, 3.0});
  EXPECT_EQ(a.nodes.Delta(), 1);
  const MbLimit b(a);
  EXPECT_EQ(b.kind, 'T');
  EXPECT_EQ(b.nodes.Count(), 3u);
  EXPECT_EQ(b.nodes.Capacity(), a.nodes.Capacity());
  EXPECT_EQ(b.nodes.Delta(), a.nodes.Delta());
  EXPECT_TRUE(a == b);
  double t = 0.0;
  // The value matches the first node's parameter, 1; without nodes the call returns false.
  EXPECT_TRUE(b.GetParameter(t));
  EXPECT_EQ(t, 1.0);
  EXPECT_FALSE(MbLimit('H').GetParameter(t));
}

TEST(Limit, TransformationsMovePointsAndTurnTangents) {
  MbLimit l = MakeLimit('T', {1.0});
  l.Move(MbVector3D(1.0, 0.0, -1.0));
  testkit::ExpectPoint(l.nodes[0].point, 2.0, 1.0, 1.0);
  testkit::ExpectVector(l.nodes[0].tangent, 0.0, 4.0, 0.0);
  // A quarter turn about Z takes (x, y) to (-y, x): the moved point (2, 1, 1) becomes (-1, 2, 1),
  // and the tangent (0, 4, 0) becomes (-4, 0, 0).
  l.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), 1.5707963267948966);
  testkit::ExpectPoint(l.nodes[0].point, -1.0, 2.0, 1.0, 1e-15);
  testkit::ExpectVector(l.nodes[0].tangent, -4.0, 0.0, 0.0, 1e-15);
  MbMatrix3D m;
  m.Move(MbVector3D(0.0, 0.0, 5.0));
  l.Transform(m);
  testkit::ExpectPoint(l.nodes[0].point, -1.0, 2.0, 6.0, 1e-15);
  testkit::ExpectVector(l.nodes[0].tangent, -4.0, 0.0, 0.0, 1e-15);
  l.Scale(2.0);
  testkit::ExpectPoint(l.nodes[0].point, -2.0, 4.0, 12.0, 1e-15);
  testkit::ExpectVector(l.nodes[0].tangent, -8.0, 0.0, 0.0, 1e-15);
}

TEST(Limit, ParameterScalings) {
  MbLimit l = MakeLimit('T', {1.0, 2.0});
  // Tangents are derivatives by the parameter, so doubling the parameter halves them: 4 becomes 2.
  l.ScaleParam(2.0);
  EXPECT_EQ(l.nodes[0].parameter, 2.0);
  EXPECT_EQ(l.nodes[1].parameter, 4.0);
  testkit::ExpectVector(l.nodes[1].tangent, 0.0, 2.0, 0.0);
  // A factor of 0 or one that is not finite would make the tangents infinite: nothing changes.
  for (double k : {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    l.ScaleParam(k);
    EXPECT_EQ(l.nodes[1].parameter, 4.0);
    testkit::ExpectVector(l.nodes[1].tangent, 0.0, 2.0, 0.0);
  }
  l.ScaleFirstParams(2.0, 3.0);
  l.ScaleSecondParams(0.5, -1.0);
  EXPECT_EQ(l.nodes[1].firstU, 2.0);
  EXPECT_EQ(l.nodes[1].firstV, 6.0);
  EXPECT_EQ(l.nodes[1].secondU, 1.5);
  EXPECT_EQ(l.nodes[1].secondV, -4.0);
}
