// Projection of points onto curves: the Newton foot, all feet, the nearest foot and the tests on
// them, checked on test curves with closed-form feet.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/containers/sarray.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"

namespace {

const double kPi = 3.141592653589793;

// Counts the evaluations of the point, one per Newton iteration.
class CountingParabola : public TestParabola3D {
public:
  using TestCurve3D::PointOn;
  using TestParabola3D::TestParabola3D;
  void PointOn(double& t, MbCartPoint3D& p) const override {
    ++calls;
    TestParabola3D::PointOn(t, p);
  }
  mutable int calls = 0;
};

} // namespace

TEST(CurveProjection, NewtonFindsTheFoot) {
  const double r = 2.0, c = 0.3;
  TestHelix3D helix(r, c, 0.0, 10.0);
  // A point on the curve: found at once.
  double t0 = 2.5;
  MbCartPoint3D on = helix.PointOn(t0);
  double t = 2.45;
  EXPECT_EQ(helix.PointProjectionNewton(on, 8, t, false), 1);
  EXPECT_NEAR(t, 2.5, 1e-9);
  // A point on the axis at height c s projects to s (the circle point straight out).
  t = 3.2;
  EXPECT_EQ(helix.PointProjectionNewton(MbCartPoint3D(0, 0, c * 3.0), 8, t, false), 1);
  EXPECT_NEAR(t, 3.0, 1e-9);
  // At a stationary point the distance function has no curvature (m = 0): found all the same.
  TestStraight3D still(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 0), 0.0, 1.0);
  t = 0.5;
  EXPECT_EQ(still.PointProjectionNewton(MbCartPoint3D(1, 2, 3), 8, t, false), 1);
  EXPECT_EQ(t, 0.5);
  // A point off the curve: the connecting vector is orthogonal to the tangent.
  MbCartPoint3D off(3.0, 1.0, 0.9);
  t = 0.4;
  EXPECT_EQ(helix.PointProjectionNewton(off, 8, t, false), 1);
  double u = t;
  MbVector3D r1 = helix.PointOn(u) - off;
  u = t;
  EXPECT_NEAR(r1 * helix.FirstDer(u), 0.0, 1e-9);
}

TEST(CurveProjection, NewtonDoublesItsBudgetOnce) {
  // Far from the foot every step is limited to one unit, so the budget of one iteration is
  // raised once to two, which allows three iterations in all (2n + 1) before giving up.
  CountingParabola par(1.0, -100.0, 100.0);
  double t = 90.0;
  EXPECT_EQ(par.PointProjectionNewton(MbCartPoint3D(0, 0, 0), 1, t, false), 0);
  EXPECT_EQ(par.calls, 3);
  EXPECT_NEAR(t, 87.0, 1e-12); // the last iterate, three unit steps on
  // With a larger budget the same start converges.
  t = 90.0;
  EXPECT_EQ(par.PointProjectionNewton(MbCartPoint3D(0, 0, 0), 200, t, false), 1);
  EXPECT_NEAR(t, 0.0, 1e-9);
}

TEST(CurveProjection, AllFeet) {
  // Off-centre point in the plane of a circle: the nearest foot at 0 (the seam) and the
  // farthest at pi; the seam is reported once.
  TestHelix3D circle(1.0, 0.0, 0.0, 2 * kPi, true);
  SArray<double> params;
  circle.PointProjection(MbCartPoint3D(0.5, 0.0, 0.3), params, false);
  ASSERT_EQ(params.Count(), 2u);
  EXPECT_NEAR(params[0], 0.0, 1e-9);
  EXPECT_NEAR(params[1], kPi, 1e-9);
  // Appends and skips what is held: again, nothing new.
  circle.PointProjection(MbCartPoint3D(0.5, 0.0, 0.3), params, false);
  EXPECT_EQ(params.Count(), 2u);
  SArray<double> held;
  held.Add(kPi + 0.1 * circle.GetTRegion());
  circle.PointProjection(MbCartPoint3D(0.5, 0.0, 0.3), held, false);
  ASSERT_EQ(held.Count(), 2u);
  EXPECT_NEAR(held[1], 0.0, 1e-9);

  // A helix of three turns seen from a point on its axis: one foot, at the height.
  TestHelix3D helix(1.0, 0.2, 0.0, 6 * kPi);
  SArray<double> feet;
  helix.PointProjection(MbCartPoint3D(0, 0, 0.2 * 7.0), feet, false);
  ASSERT_EQ(feet.Count(), 1u);
  EXPECT_NEAR(feet[0], 7.0, 1e-8);

  // With ext an open curve is continued: a point beyond the end has its foot there.
  TestStraight3D line(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), 0.0, 1.0);
  SArray<double> ext, plain;
  line.PointProjection(MbCartPoint3D(3.0, 1.0, 0.0), ext, true);
  line.PointProjection(MbCartPoint3D(3.0, 1.0, 0.0), plain, false);
  ASSERT_EQ(ext.Count(), 1u);
  EXPECT_NEAR(ext[0], 3.0, 1e-9);
  EXPECT_EQ(plain.Count(), 0u);
}

TEST(CurveProjection, NearestPointAndDistance) {
  const double r = 1.5, c = 0.25;
  TestHelix3D helix(r, c, 0.0, 12.0);
  double t = -1.0;
  EXPECT_TRUE(helix.NearPointProjection(MbCartPoint3D(0, 0, c * 5.0), t, false));
  EXPECT_NEAR(t, 5.0, 1e-8);
  EXPECT_NEAR(helix.DistanceToPoint(MbCartPoint3D(0, 0, c * 5.0)), r, 1e-12);
  // The nearest of several feet: a point just outside the curve at t = 8.
  MbCartPoint3D out(2.0 * std::cos(8.0), 2.0 * std::sin(8.0), c * 8.0);
  EXPECT_TRUE(helix.NearPointProjection(out, t, false));
  EXPECT_NEAR(t, 8.0, 1e-6);

  // Beyond the end of an open curve: the end, and false, unless the curve is continued.
  TestStraight3D line(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), 0.0, 1.0);
  EXPECT_FALSE(line.NearPointProjection(MbCartPoint3D(3.0, 1.0, 0.0), t, false));
  EXPECT_EQ(t, 1.0);
  EXPECT_TRUE(line.NearPointProjection(MbCartPoint3D(3.0, 1.0, 0.0), t, true));
  EXPECT_NEAR(t, 3.0, 1e-9);
  EXPECT_NEAR(line.DistanceToPoint(MbCartPoint3D(3.0, 1.0, 0.0)), std::sqrt(5.0), 1e-12);

  double u = 4.0;
  MbCartPoint3D on = helix.PointOn(u);
  EXPECT_TRUE(helix.IsPointOn(on));
  EXPECT_FALSE(helix.IsPointOn(on + MbVector3D(0, 0, 1e-4)));
}

TEST(CurveProjection, SpaceSame) {
  TestHelix3D helix(1.0, 0.3, 0.0, 10.0);
  TestHelix3D piece(1.0, 0.3, 2.0, 5.0);
  EXPECT_TRUE(helix.IsSpaceSame(helix, false));
  EXPECT_TRUE(piece.IsSpaceSame(helix, false));
  EXPECT_FALSE(helix.IsSpaceSame(piece, false));
  TestHelix3D wider(1.0 + 1e-3, 0.3, 2.0, 5.0);
  EXPECT_FALSE(wider.IsSpaceSame(helix, false));
  // A reversed copy occupies the same space.
  std::unique_ptr<MbCurve3D> back(helix.InverseDuplicate());
  EXPECT_TRUE(back->IsSpaceSame(helix, false));

  // A straight curve is the continuation of a shorter one on the same line only with ext.
  TestStraight3D shortLine(MbCartPoint3D(0, 0, 0), MbVector3D(1, 2, 0), 0.0, 1.0);
  TestStraight3D longLine(MbCartPoint3D(0, 0, 0), MbVector3D(1, 2, 0), -1.0, 3.0);
  EXPECT_FALSE(longLine.IsSpaceSame(shortLine, false));
  EXPECT_TRUE(longLine.IsSpaceSame(shortLine, true));
}
