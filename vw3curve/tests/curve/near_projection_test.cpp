// The default nearest-point projection of 3D curves against brute force: a foot near an end that
// the sampling ties with the end itself is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/freeform/hermit3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3curve/tests/curve/curve_check3d.h"

using curve3d_test::At;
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

// The classes with a nearest point of their own keep the promise of the default: the answer is
// the nearest point (brute force: dense sampling refined by golden sections), never farther than
// a foot PointProjection lists nor than the nearer end of an open curve. Order-2 NURBS curves,
// whose long straight spans have samples only at their ends and kinks at their knots, Hermite
// curves, plane curves on a rational 2D NURBS and polylines; seeded, after the cases that showed
// an answer farther than that.
TEST(NearPointProjection3D, ClassesAnswerNoFartherThanTheirFeetAndEnds) {
  std::mt19937 gen(1143);
  std::uniform_real_distribution<double> u(-10.0, 10.0), f(0.0, 1.0);
  auto point = [&]() { return MbCartPoint3D(u(gen), u(gen), u(gen)); };
  struct Case {
    std::unique_ptr<MbCurve3D> curve;
    MbCartPoint3D p;
  };
  std::vector<Case> cases;
  {
    SArray<MbCartPoint3D> q(0, 2);
    q.Add(MbCartPoint3D(-5.9136947440027736, 8.4279897188889876, -2.2953313761716077));
    q.Add(MbCartPoint3D(1.4912693320493879, -2.0446829828459867, -0.86380654767892473));
    q.Add(MbCartPoint3D(-2.4972639153312448, -4.2000117220409461, -9.8635421859553762));
    SArray<double> w(0, 2), k(0, 2);
    for (int i = 0; i < 3; ++i) w.Add(1);
    for (double x : {-1.2754754924667635, -1.2754754924667635, 0.39896999815389522, 0.48263510652881925,
                     0.48263510652881925})
      k.Add(x);
    auto n = std::make_unique<MbNurbs3D>();
    ASSERT_TRUE(n->Init(2, false, q, w, k, NurbsCurveForm(0)));
    cases.push_back(
        {std::move(n), MbCartPoint3D(-2.9356167637411748, 2.2036672303206681, -1.4290483350911358)});
  }
  {
    const double P[4][3] = {{-1.5884113313544219, -5.4463715291573855, 1.9020559730736668},
                            {-4.6997574425207649, -8.4392723203530586, -1.511045511921207},
                            {8.6888892145755356, -8.143379254107721, -9.885244288620278},
                            {0.043345069293474481, -8.9129702968414897, 0.84375210698396685}};
    SArray<MbCartPoint3D> pts(0, 2);
    for (auto& q : P) pts.Add(MbCartPoint3D(q[0], q[1], q[2]));
    cases.push_back({std::make_unique<MbPolyline3D>(pts, false),
                     MbCartPoint3D(-3.2655669657521642, -9.0191095794641374, 4.1928332011189386)});
  }
  {
    MbPlacement3D pl(MbCartPoint3D(-3.0060924145300945, 3.7748005735340122, -0.54916947199851407),
                     MbVector3D(-0.51584094298259564, -0.32768626893783553, -0.7915363735751042),
                     MbVector3D(0.57758169426171424, 0.54935079257996644, -0.60383200738742759), false);
    const double P[6][2] = {
        {5.2898873076395727, 0.49570970937049985},   {1.0526231297599953, -7.2996990713760717},
        {-5.3871077058883063, -0.50330217814177658}, {1.5708517919587717, -3.7206849413120686},
        {-7.6115775027158428, 1.0002115001287102},   {-3.3340469637210308, 0.64326933577955714}};
    const double W[6] = {1.2024058947176384, 1.9730616985032818,  1.5674973881800536,
                         1.1475759598026392, 0.60076087410369305, 1.0269460801399473};
    SArray<MbCartPoint> p2(0, 2);
    SArray<double> w2(0, 2);
    for (int i = 0; i < 6; ++i) p2.Add(MbCartPoint(P[i][0], P[i][1])), w2.Add(W[i]);
    cases.push_back({std::make_unique<MbPlaneCurve>(pl, *new MbNurbs(4, p2, w2, false), true),
                     MbCartPoint3D(-2.7793466490922527, 3.1925663151614567, -0.18708732990075783)});
  }
  for (int k = 0; k < 160; ++k) {
    const int n = 3 + k % 5;
    SArray<MbCartPoint3D> pts(0, 2);
    for (int i = 0; i < n; ++i) pts.Add(point());
    std::unique_ptr<MbCurve3D> c;
    switch (k % 4) {
    case 0: { // order 2 on uneven knots: long and short straight spans
      SArray<double> w(0, 2), kn(0, 2);
      for (int i = 0; i < n; ++i) w.Add(1.0);
      double v = u(gen);
      kn.Add(v);
      kn.Add(v);
      for (int i = 1; i < n; ++i) kn.Add(v += 0.05 + 3.0 * f(gen));
      kn.Add(v);
      auto nurbs = std::make_unique<MbNurbs3D>();
      ASSERT_TRUE(nurbs->Init(2, false, pts, w, kn, NurbsCurveForm(0)));
      c = std::move(nurbs);
      break;
    }
    case 1:
      c = std::make_unique<MbHermit3D>(pts, false, MbVector3D(0, 0, 0), MbVector3D(0, 0, 0));
      break;
    case 2: {
      SArray<MbCartPoint> p2(0, 2);
      SArray<double> w2(0, 2);
      for (int i = 0; i < n + 1; ++i) p2.Add(MbCartPoint(u(gen), u(gen))), w2.Add(0.5 + 1.5 * f(gen));
      MbVector3D z(u(gen), u(gen), u(gen)), x(u(gen), u(gen), u(gen));
      c = std::make_unique<MbPlaneCurve>(MbPlacement3D(point(), z, x, false),
                                         *new MbNurbs(std::min(4, n + 1), p2, w2, false), true);
      break;
    }
    default:
      c = std::make_unique<MbPolyline3D>(pts, false);
      break;
    }
    cases.push_back({std::move(c), point()});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const MbCurve3D& c = *cases[i].curve;
    const MbCartPoint3D& p = cases[i].p;
    SCOPED_TRACE(::testing::Message() << "case " << i << ", type " << c.IsA());
    double t = c.GetTMin();
    c.NearPointProjection(p, t, false);
    // the answer where the curve has it: a polyline's t may lie beyond an end (then false)
    MbCartPoint3D q;
    c.PointOn(t, q);
    const double answer = q.DistanceToPoint(p), truth = BruteDistance(c, p, 20000);
    EXPECT_NEAR(answer, truth, Math3D::metricRegion);
    EXPECT_NEAR(c.DistanceToPoint(p), truth, Math3D::metricRegion);
    SArray<double> feet(0, 4);
    c.PointProjection(p, feet, false);
    for (double foot : feet) EXPECT_LE(answer, At(c, foot).DistanceToPoint(p) + Math3D::metricRegion);
    EXPECT_LE(answer, std::min(At(c, c.GetTMin()).DistanceToPoint(p), At(c, c.GetTMax()).DistanceToPoint(p)) +
                          Math3D::metricRegion);
  }
}
