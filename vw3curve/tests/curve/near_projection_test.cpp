// The default nearest-point projection of 3D curves against brute force: a foot near an end that
// the sampling ties with the end itself is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "testkit/nurbs_shapes.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/tests/curve/curve_check3d.h"

using curve3d_test::BruteDistance;
using curve3d_test::ProjectedDistance;

namespace {

MbMatrix3D Rows(const double r[4][3]) {
  MbMatrix3D m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) m.SetEl(i, j, r[i][j]);
  return m;
}

} // namespace

TEST(NearPointProjection3D, FootNearAnEndBeatsTheEnd) {
  TestHelix3D helix(1.8032296996601402, 0.0, -2.3186833083821927, 3.9645019987973935);
  const double rows[4][3] = {{0.71855845531161111, -0.10604206653390302, -0.68733458113600743},
                             {-0.66269576597874558, 0.19540200991376089, -0.72294700793039202},
                             {0.21096935335264955, 0.9749734020202202, 0.070134137900762061},
                             {-8.1529130015263469, 6.6795047360472957, -6.6136484499862824}};
  helix.Transform(Rows(rows));
  const MbCartPoint3D p(-8.1415997563374258, 6.8505352359219822, -5.9039213765278262);
  const double truth = BruteDistance(helix, p, 20000);
  EXPECT_NEAR(truth, 1.1281326760760171, Math3D::metricEpsilon);
  double t = helix.GetTMin();
  EXPECT_TRUE(helix.NearPointProjection(p, t, false));
  EXPECT_NEAR(t, 3.9161744240598479, Math3D::paramRegion);
  EXPECT_NEAR(helix.DistanceToPoint(p), truth, Math3D::metricEpsilon);
}

TEST(NearPointProjection3D, RandomHelicesAgainstBruteForce) {
  std::mt19937 gen(115);
  std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 3.0);
  for (int k = 0; k < 400; ++k) {
    const double r = pos(gen), c = (k % 2) ? 0.0 : 0.3 * u(gen), t1 = 3.0 * u(gen),
                 t2 = t1 + 1.0 + 5.0 * pos(gen);
    TestHelix3D helix(r, c, t1, t2);
    helix.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(u(gen), u(gen), 1.0)), 3.0 * u(gen));
    const MbCartPoint3D p(3.0 * u(gen), 3.0 * u(gen), 3.0 * u(gen));
    SCOPED_TRACE("case " + std::to_string(k));
    bool found = false;
    const double d = ProjectedDistance(helix, p, found);
    EXPECT_NEAR(d, BruteDistance(helix, p), Math3D::metricRegion);
  }
}

TEST(NearPointProjection3D, WideHelicesFindTheFootBetweenSamples) {
  // On a wide helix the samples lie far apart along the curve: the nearest foot can sit in a dip
  // whose samples are all farther than the best sample of another turn.
  std::mt19937 gen(36);
  std::uniform_real_distribution<double> u(-1.0, 1.0), f(0.0, 1.0), r(3.0, 8.0), pitch(0.1, 0.5);
  for (int k = 0; k < 300; ++k) {
    const double t1 = 3.0 * u(gen);
    TestHelix3D helix(r(gen), pitch(gen), t1, t1 + 6.0 + 20.0 * f(gen));
    MbCartPoint3D q;
    double s = helix.GetTMin() + f(gen) * (helix.GetTMax() - helix.GetTMin());
    helix.PointOn(s, q);
    const MbCartPoint3D p(q.x + u(gen), q.y + u(gen), q.z + u(gen));
    SCOPED_TRACE("case " + std::to_string(k));
    bool found = false;
    EXPECT_NEAR(ProjectedDistance(helix, p, found), BruteDistance(helix, p, 20000), Math3D::metricRegion);
  }
}

// A curve that leaves projection to the defaults, over the helix spline of ten turns (radius 10,
// pitch 2): points off the curve by rho <= 1 along a normal, whose nearest point lies at most rho
// away, on its own turn. The default once answered a foot on the next turn, up to 2 farther, for
// two dozen of them. Checked against brute force: a dense sampling of the whole curve refined by
// golden sections about its best samples.
TEST(NearPointProjection3D, HelixSplineFootOnItsOwnTurn) {
  MbNurbs3D* spline = HelixNurbs3D(false);
  TestCurveOver3D curve(*spline);
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  const int dense = 20000;
  std::vector<MbCartPoint3D> samples(dense + 1);
  for (int i = 0; i <= dense; ++i)
    samples[size_t(i)] = curve3d_test::At(curve, tmin + (tmax - tmin) * i / dense);
  const std::vector<double> draws = SplitMixUnits(4 * 10000, 143);
  int wrong = 0;
  for (int k = 0; k < 10000; ++k) {
    const double* d = &draws[size_t(4 * k)];
    double t = tmin + (tmax - tmin) * d[0];
    MbCartPoint3D c;
    MbVector3D tangent, n1, n2;
    curve.PointOn(t, c);
    curve.FirstDer(t, tangent);
    tangent.Normalize();
    // a normal: any direction orthogonal to the tangent
    n1 = tangent | MbVector3D(0.0, 0.0, 1.0);
    n1.Normalize();
    n2 = tangent | n1;
    const double rho = d[1], turn = 2.0 * M_PI * d[2];
    const MbCartPoint3D q = c + (n1 * std::cos(turn) + n2 * std::sin(turn)) * rho;
    // brute force
    double best = 1e300, at = tmin;
    int bestI = 0;
    for (int i = 0; i <= dense; ++i) {
      const double e = samples[size_t(i)].DistanceToPoint(q);
      if (e < best) best = e, bestI = i;
    }
    double lo = tmin + (tmax - tmin) * std::max(0, bestI - 1) / dense,
           hi = tmin + (tmax - tmin) * std::min(dense, bestI + 1) / dense;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int it = 0; it < 60; ++it) {
      const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
      if (curve3d_test::At(curve, x1).DistanceToPoint(q) < curve3d_test::At(curve, x2).DistanceToPoint(q))
        hi = x2;
      else
        lo = x1;
    }
    at = 0.5 * (lo + hi);
    best = std::min(best, curve3d_test::At(curve, at).DistanceToPoint(q));
    double u = tmin;
    EXPECT_TRUE(curve.NearPointProjection(q, u, false));
    const double found = curve3d_test::At(curve, u).DistanceToPoint(q);
    if (!(found <= best + Math3D::metricRegion && best <= rho + Math3D::metricRegion)) {
      ++wrong;
      ADD_FAILURE() << "point " << k << ": rho " << rho << ", nearest " << best << " at " << at << ", answer "
                    << found << " at " << u;
    }
    if (wrong > 30) break;
  }
  EXPECT_EQ(wrong, 0);
}
