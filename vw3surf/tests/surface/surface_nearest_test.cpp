// The nearest-point defaults of the surface interface: a surface and a curve (crossings, near
// misses, the tie rule, the distances that never extend a range) and two surfaces (sampling and
// polishing), against closed forms and dense sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/tests/surface/surface_projection_fixture.h"

namespace {

using namespace surface_projection_test;

TEST(SurfaceNearestCurve, CrossingGivesZeroAndItsParameters) {
  Paraboloid par(6, 6, 0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5);
  TestStraight3D down(MbCartPoint3D(0.4, -0.7, 3.0), MbVector3D(0.0, 0.0, -1.0), 0.0, 6.0);
  double u = 9, v = 9, t = 9, dist = -1;
  EXPECT_EQ(par.NearestPoints(down, u, v, t, false, false, dist), 1);
  EXPECT_EQ(dist, 0.0);
  EXPECT_NEAR(u, 0.4, Math3D::paramRegion);
  EXPECT_NEAR(v, -0.7, Math3D::paramRegion);
  EXPECT_NEAR(At(par, u, v).DistanceToPoint(CurveAt(down, t)), 0.0, Math3D::metricRegion);
  // Across the tube's seam: u comes back into [0, 2 pi).
  Tube tube(12, 4, 1.0, 0.0, 0.0, -1.0, 1.0);
  TestStraight3D across(MbCartPoint3D(3.0, -1e-9, 0.2), MbVector3D(-1.0, 0.0, 0.0), 0.0, 2.5);
  EXPECT_EQ(tube.NearestPoints(across, u, v, t, false, false, dist), 1);
  EXPECT_EQ(dist, 0.0);
  EXPECT_GE(u, 0.0);
  EXPECT_LT(u, 2.0 * kPi);
  EXPECT_NEAR(t, 2.0, Math3D::paramRegion);
}

TEST(SurfaceNearestCurve, NearMissGivesTheClosestApproach) {
  // A line parallel to the tube's axis outside it, and a skew line passing above the paraboloid.
  Tube tube(12, 4, 1.0, 0.0, 0.0, -1.0, 1.0);
  TestStraight3D parallel(MbCartPoint3D(2.5 * std::cos(1.0), 2.5 * std::sin(1.0), -0.5), MbVector3D(0, 0, 1),
                          0.0, 1.0);
  double u = 0, v = 0, t = 0, dist = 0;
  tube.NearestPoints(parallel, u, v, t, false, false, dist);
  EXPECT_NEAR(dist, 1.5, Math3D::metricRegion);
  EXPECT_NEAR(u, 1.0, Math3D::paramRegion);

  Paraboloid bowl(6, 6, 1.0, 1.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  TestStraight3D skew(MbCartPoint3D(-1.0, 0.0, -0.5), MbVector3D(1.0, 0.0, 0.0), 0.0, 2.0);
  tube.NearestPoints(parallel, u, v, t, false, false, dist);
  // z = u^2 - the line at height -0.5: the nearest point of the bowl is its vertex.
  const int r = bowl.NearestPoints(skew, u, v, t, false, false, dist);
  EXPECT_NE(r, -1);
  EXPECT_NEAR(dist, 0.5, Math3D::metricRegion);
  EXPECT_NEAR(u, 0.0, 1e-4);
  EXPECT_NEAR(t, 1.0, 1e-4);
}

TEST(SurfaceNearestCurve, RandomCurvesAgainstDenseSampling) {
  Paraboloid par(6, 6, 0.6, -0.4, 0.3, -1.5, 1.5, -1.5, 1.5);
  Tube tube(12, 4, 1.0, 0.2, 0.1, -1.0, 1.0);
  struct Case {
    std::string name;
    MbSurface* s;
  };
  const std::vector<Case> cases = {{"paraboloid", &par}, {"tube", &tube}};
  Draws draw(2 * 6 * 12, 31);
  for (const Case& c : cases) {
    for (int k = 0; k < 12; ++k) {
      const MbCartPoint3D o(draw.Next(-2, 2), draw.Next(-2, 2), draw.Next(-1, 2));
      const MbVector3D d(draw.Next(-1, 1), draw.Next(-1, 1), draw.Next(-1, 1));
      TestStraight3D seg(o, d, 0.0, 1.0);
      double u = 0, v = 0, t = 0, dist = 0;
      c.s->NearestPoints(seg, u, v, t, false, false, dist);
      // dist is the distance of the pair it returns, never more than the sampled nearest.
      EXPECT_NEAR(dist, At(*c.s, u, v).DistanceToPoint(CurveAt(seg, t)), Math3D::metricRegion) << c.name << k;
      EXPECT_LE(dist, DenseCurveDistance(*c.s, seg) + Math3D::metricPrecision) << c.name << " " << k;
    }
  }
}

TEST(SurfaceNearestCurve, TiesGoToTheFirstPairMet) {
  // A segment parallel to a flat patch: every pair below it is equally near; the first node of
  // the lattice and the first sample win, and nothing nearer exists.
  Paraboloid flat(4, 4, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  TestStraight3D above(MbCartPoint3D(0.0, 0.0, 0.5), MbVector3D(1, 0, 0), 0.0, 1.0);
  double u = 9, v = 9, t = 9, dist = 0;
  flat.NearestPoints(above, u, v, t, false, false, dist);
  EXPECT_NEAR(dist, 0.5, Math3D::metricRegion);
  EXPECT_NEAR(u, t, Math3D::paramRegion);
  EXPECT_NEAR(v, 0.0, Math3D::paramRegion);
}

TEST(SurfaceNearestCurve, DistanceToCurveNeverExtends) {
  Paraboloid flat(4, 4, 0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  // The segment stops 0.5 above the patch; its continuation would cross it.
  TestStraight3D up(MbCartPoint3D(0.3, 0.4, 0.5), MbVector3D(0, 0, 1), 0.0, 1.0);
  double u = 0, v = 0, t = 0;
  EXPECT_NEAR(flat.DistanceToCurve(up, u, v, t), 0.5, Math3D::metricRegion);
  EXPECT_NEAR(t, 0.0, Math3D::paramRegion);
  double dist = 0;
  EXPECT_EQ(flat.NearestPoints(up, u, v, t, false, true, dist), 1);
  EXPECT_EQ(dist, 0.0);
  EXPECT_NEAR(t, -0.5, Math3D::paramRegion);
}

TEST(SurfaceNearestCurve, ExtensionKeepsAClosedParameterUnwrapped) {
  // A line crossing the tube at the angle -0.1: found from the lattice node on the seam.
  Tube tube(12, 4, 1.0, 0.0, 0.0, -1.0, 1.0);
  const double a = -0.1;
  TestStraight3D radial(MbCartPoint3D(3.0 * std::cos(a), 3.0 * std::sin(a), 0.0),
                        MbVector3D(-std::cos(a), -std::sin(a), 0.0), 0.0, 2.5);
  double u = 0, v = 0, t = 0, dist = 0;
  EXPECT_EQ(tube.NearestPoints(radial, u, v, t, false, false, dist), 1);
  EXPECT_NEAR(u, 2.0 * kPi + a, Math3D::paramRegion);
  EXPECT_EQ(tube.NearestPoints(radial, u, v, t, true, false, dist), 1);
  EXPECT_NEAR(u, a, Math3D::paramRegion);
  EXPECT_NEAR(t, 2.0, Math3D::paramRegion);
}

TEST(SurfaceNearestSurface, SampledPairPolishedFromBothSides) {
  // Two parallel flat patches 0.5 apart: the first pair met wins the tie, and it is already an
  // extremum of the distance (the nearest-point solver's singular system within tolerance).
  Paraboloid low(4, 4, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  Paraboloid high(4, 4, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  high.Move(MbVector3D(0.0, 0.0, 0.5));
  double ua = 9, va = 9, ub = 9, vb = 9, dist = 0;
  EXPECT_EQ(low.NearestPoints(high, ua, va, ub, vb, false, false, dist), 1);
  EXPECT_NEAR(dist, 0.5, Math3D::metricRegion);
  EXPECT_EQ(ua, 0.0);
  EXPECT_EQ(va, 0.0);
  EXPECT_EQ(ub, 0.0);
  EXPECT_EQ(vb, 0.0);

  // A bowl under a tube lying across it: the polish moves off the lattice to the feet.
  Paraboloid bowl(6, 6, 0.5, 0.5, 0.0, -1.5, 1.5, -1.5, 1.5);
  Tube tube(12, 4, 0.5, 0.0, 0.0, -1.0, 1.0);
  MbMatrix3D lift;
  lift.el[3][2] = 1.5; // the tube's axis along z, moved up: its rim above the vertex
  tube.Transform(lift);
  const double d = bowl.DistanceToSurface(tube, ua, va, ub, vb);
  EXPECT_NEAR(d, At(bowl, ua, va).DistanceToPoint(At(tube, ub, vb)), Math3D::metricRegion);
  // Sampled and polished, never worse than the best pair of the two lattices.
  double lattice = 1e300;
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j)
      for (int k = 0; k < 12; ++k)
        for (int l = 0; l <= 4; ++l)
          lattice = std::min(lattice, At(bowl, -1.5 + 0.5 * i, -1.5 + 0.5 * j)
                                          .DistanceToPoint(At(tube, 2.0 * kPi * k / 12, -1.0 + 0.5 * l)));
  EXPECT_LE(d, lattice);
}

TEST(SurfaceNearestSurface, FineGridsShareOneBudgetOfPairs) {
  // Grids of 121 x 121 nodes meet in two hundred million pairs: they are thinned to the budget of
  // a pair search, and the answers are those of coarse grids.
  Paraboloid low(120, 120, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  Paraboloid high(120, 120, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  ASSERT_GT(int64_t(121 * 121) * (121 * 121), detail::kMaxSurfacePairs);
  high.Move(MbVector3D(0.0, 0.0, 0.5));
  double ua = 9, va = 9, ub = 9, vb = 9, dist = 0;
  EXPECT_EQ(low.NearestPoints(high, ua, va, ub, vb, false, false, dist), 1); // a converged pair
  EXPECT_NEAR(dist, 0.5, Math3D::metricRegion);
  EXPECT_EQ(ua, 0.0);
  EXPECT_EQ(va, 0.0);
  // The bowl under the tube of the test above, its grids forty times finer: the same feet.
  Paraboloid bowl(6, 6, 0.5, 0.5, 0.0, -1.5, 1.5, -1.5, 1.5),
      fineBowl(240, 240, 0.5, 0.5, 0.0, -1.5, 1.5, -1.5, 1.5);
  Tube tube(12, 4, 0.5, 0.0, 0.0, -1.0, 1.0), fineTube(480, 160, 0.5, 0.0, 0.0, -1.0, 1.0);
  MbMatrix3D lift;
  lift.el[3][2] = 1.5;
  tube.Transform(lift);
  fineTube.Transform(lift);
  const double coarse = bowl.DistanceToSurface(tube, ua, va, ub, vb);
  const double fine = fineBowl.DistanceToSurface(fineTube, ua, va, ub, vb);
  EXPECT_NEAR(fine, coarse, Math3D::metricRegion);
  EXPECT_NEAR(fine, At(fineBowl, ua, va).DistanceToPoint(At(fineTube, ub, vb)), Math3D::metricRegion);
}

TEST(SurfaceCurveIntersection, AFineGridAndALongCurveShareOneBudgetOfPairs) {
  // A grid of 151 x 151 nodes against a helix of thirty turns (some 2,400 samples) passing once
  // through the plane z = 0 at t = 0, the point (0.5, 0, 0): the pairs are thinned to the budget
  // of a pair search, and the crossing is found once, exactly.
  Paraboloid flat(150, 150, 0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  TestHelix3D helix(0.5, 0.01, -100.0, 100.0);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  flat.CurveIntersection(helix, uv, tt, false, false);
  ASSERT_EQ(uv.Count(), 1u);
  ASSERT_EQ(tt.Count(), 1u);
  EXPECT_NEAR(tt[0], 0.0, Math3D::paramRegion);
  EXPECT_NEAR(uv[0].x, 0.5, Math3D::paramRegion);
  EXPECT_NEAR(uv[0].y, 0.0, Math3D::paramRegion);
}

} // namespace
