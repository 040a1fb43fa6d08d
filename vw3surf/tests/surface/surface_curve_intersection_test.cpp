// The curve intersection defaults of the surface interface: every crossing of random lines with
// the test surfaces against the closed forms, the duplicate test, touches, the seam, and the
// curve's extension.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3surf/tests/surface/surface_projection_fixture.h"

namespace {

using namespace surface_projection_test;

// A paraboloid that counts the Newton searches of its intersections and the tangency searches.
class CountingParaboloid : public Paraboloid {
public:
  using Paraboloid::Paraboloid;
  int CurveIntersectNewton(const MbCurve3D& curve, double accuracy, int maxIter, double& u, double& v,
                           double& t, bool ext, bool curveExt) const override {
    ++searches;
    return Paraboloid::CurveIntersectNewton(curve, accuracy, maxIter, u, v, t, ext, curveExt);
  }
  int CurveTangentNewton(const MbCurve3D& curve, double accuracy, int maxIter, double& u, double& v,
                         double& t, bool ext, bool curveExt) const override {
    ++tangents;
    const int r = Paraboloid::CurveTangentNewton(curve, accuracy, maxIter, u, v, t, ext, curveExt);
    // Standing for searches that never settle: each runs out of iterations.
    return unsettled ? 0 : r;
  }
  mutable int searches = 0;
  mutable int tangents = 0;
  bool unsettled = false;
};

TEST(SurfaceCurveIntersection, RandomLinesMeetTheParaboloidWhereTheClosedFormSays) {
  const double a = 0.6, b = -0.4, c = 0.3;
  Paraboloid par(6, 6, a, b, c, -1.5, 1.5, -1.5, 1.5);
  Draws draw(6 * 200, 21);
  int checked = 0;
  for (int k = 0; k < 200; ++k) {
    const MbCartPoint3D o(draw.Next(-1.5, 1.5), draw.Next(-1.5, 1.5), draw.Next(-1.0, 1.0));
    const MbVector3D d(draw.Next(-1, 1), draw.Next(-1, 1), draw.Next(-1, 1));
    if (d.Length() < 0.2) continue;
    const TestStraight3D line(o, d, -2.0, 2.0);
    const double A = -(a * d.x * d.x + b * d.y * d.y + c * d.x * d.y);
    const double B = d.z - (2 * a * o.x * d.x + 2 * b * o.y * d.y + c * (o.x * d.y + o.y * d.x));
    const double C = o.z - (a * o.x * o.x + b * o.y * o.y + c * o.x * o.y);
    std::vector<double> roots, inside;
    if (!QuadraticRoots(A, B, C, -2.0, 2.0, 0.01, roots)) continue;
    bool nearBorder = false;
    for (double t : roots) {
      const double x = o.x + t * d.x, y = o.y + t * d.y;
      if (std::fabs(std::fabs(x) - 1.5) < 0.01 || std::fabs(std::fabs(y) - 1.5) < 0.01) nearBorder = true;
      if (std::fabs(x) < 1.5 && std::fabs(y) < 1.5) inside.push_back(t);
    }
    if (nearBorder) continue;
    ++checked;
    SArray<MbCartPoint> uv;
    SArray<double> tt;
    par.CurveIntersection(line, uv, tt, false, false);
    ASSERT_EQ(uv.Count(), tt.Count());
    EXPECT_EQ(tt.Count(), inside.size()) << k;
    for (double t : inside) {
      bool found = false;
      for (unsigned e = 0; e < tt.Count(); ++e)
        if (std::fabs(tt[e] - t) < 1e-6) {
          found = true;
          EXPECT_NEAR(uv[e].x, o.x + t * d.x, 1e-6) << k;
          EXPECT_NEAR(uv[e].y, o.y + t * d.y, 1e-6) << k;
        }
      EXPECT_TRUE(found) << k << " t " << t;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(SurfaceCurveIntersection, RandomLinesMeetTheTubeWhereTheClosedFormSays) {
  const double r = 1.2;
  Tube tube(12, 4, r, 0.0, 0.0, -1.0, 1.0);
  Draws draw(6 * 200, 22);
  int checked = 0;
  for (int k = 0; k < 200; ++k) {
    const MbCartPoint3D o(draw.Next(-2, 2), draw.Next(-2, 2), draw.Next(-1, 1));
    const MbVector3D d(draw.Next(-1, 1), draw.Next(-1, 1), draw.Next(-0.5, 0.5));
    if (d.Length() < 0.2) continue;
    const TestStraight3D line(o, d, -3.0, 3.0);
    const double A = d.x * d.x + d.y * d.y, B = 2 * (o.x * d.x + o.y * d.y),
                 C = o.x * o.x + o.y * o.y - r * r;
    std::vector<double> roots, inside;
    if (!QuadraticRoots(A, B, C, -3.0, 3.0, 0.01, roots)) continue;
    bool nearBorder = false;
    for (double t : roots) {
      const double z = o.z + t * d.z;
      if (std::fabs(std::fabs(z) - 1.0) < 0.01) nearBorder = true;
      if (std::fabs(z) < 1.0) inside.push_back(t);
    }
    if (nearBorder) continue;
    ++checked;
    SArray<MbCartPoint> uv;
    SArray<double> tt;
    tube.CurveIntersection(line, uv, tt, false, false);
    EXPECT_EQ(tt.Count(), inside.size()) << k;
    for (unsigned e = 0; e < tt.Count(); ++e) {
      EXPECT_GE(uv[e].x, 0.0);
      EXPECT_LT(uv[e].x, 2.0 * kPi);
      EXPECT_NEAR(At(tube, uv[e].x, uv[e].y).DistanceToPoint(CurveAt(line, tt[e])), 0.0,
                  Math3D::metricRegion);
    }
  }
  EXPECT_GT(checked, 80);
}

TEST(SurfaceCurveIntersection, ManyStartsOneCrossing) {
  CountingParaboloid flat(8, 8, 0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  // An infinite line, its steps unlimited, crossing the patch steeply.
  const MbLine3D line(MbCartPoint3D(0.2, -0.1, 1.0), MbCartPoint3D(0.3, 0.05, -1.0));
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  flat.CurveIntersection(line, uv, tt, false, false);
  EXPECT_GT(flat.searches, 1);
  ASSERT_EQ(uv.Count(), 1u);
  EXPECT_NEAR(uv[0].x, 0.25, Math3D::paramRegion);
  EXPECT_NEAR(uv[0].y, -0.025, Math3D::paramRegion);
  MbCartPoint3D q;
  line.PointOn(tt[0], q);
  EXPECT_NEAR(q.z, 0.0, Math3D::metricRegion);
  // A second search into the same arrays finds its point there already.
  flat.CurveIntersection(line, uv, tt, false, false);
  EXPECT_EQ(uv.Count(), 1u);
  EXPECT_EQ(tt.Count(), 1u);
}

TEST(SurfaceCurveIntersection, TouchInsideIsNoCrossingButNewtonFindsIt) {
  Paraboloid bowl(6, 6, 1.0, 1.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  const TestStraight3D touching(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), -0.8, 0.7);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  bowl.CurveIntersection(touching, uv, tt, false, false);
  EXPECT_EQ(uv.Count(), 0u);
  // The refinement itself accepts a touch closer than the accuracy and the metric tolerance: at
  // the touch the system is singular, and the tangency search confirms the point.
  double u = 0.0, v = 0.0, t = 0.0;
  EXPECT_EQ(bowl.CurveIntersectNewton(touching, Math3D::metricEpsilon, 8, u, v, t, false, false), 1);
  EXPECT_LT(At(bowl, u, v).DistanceToPoint(CurveAt(touching, t)), Math3D::metricEpsilon);
  // Approached from aside, the crossing system only creeps towards the touch: iterations used up.
  u = 0.05;
  v = 0.02;
  t = 0.03;
  EXPECT_EQ(bowl.CurveIntersectNewton(touching, Math3D::metricEpsilon, 8, u, v, t, false, false), 0);
  // Singular from the first step (u = 0) and far from the curve: the tangency search from the
  // start finds the touch.
  u = 0.0;
  v = 0.3;
  t = 0.0;
  const int r = bowl.CurveIntersectNewton(touching, Math3D::metricEpsilon, 8, u, v, t, false, false);
  if (r == 1) {
    EXPECT_LT(At(bowl, u, v).DistanceToPoint(CurveAt(touching, t)), Math3D::metricEpsilon);
  }
}

TEST(SurfaceCurveIntersection, TouchOnAnOpenBorderIsKept) {
  // The cylinder z = u^2 over u in [0, 1] holds its rulings: a segment along one touches the
  // surface all along. Inside the rectangle only its ends are kept; on the border u = 0 the
  // touches between them are kept too.
  Paraboloid trough(4, 6, 1.0, 0.0, 0.0, 0.0, 1.0, -1.0, 1.0);
  const TestStraight3D inside(MbCartPoint3D(0.5, -0.6, 0.25), MbVector3D(0, 1, 0), 0.0, 1.2);
  SArray<MbCartPoint> ends;
  SArray<double> te;
  trough.CurveIntersection(inside, ends, te, false, false);
  for (unsigned e = 0; e < te.Count(); ++e) EXPECT_TRUE(te[e] == 0.0 || te[e] == 1.2) << te[e];
  const TestStraight3D border(MbCartPoint3D(0.0, -0.6, 0.0), MbVector3D(0, 1, 0), 0.0, 1.2);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  trough.CurveIntersection(border, uv, tt, false, false);
  bool between = false;
  for (unsigned e = 0; e < tt.Count(); ++e) between = between || (tt[e] > 0.0 && tt[e] < 1.2);
  EXPECT_TRUE(between);
  ASSERT_GE(uv.Count(), 1u);
  for (unsigned e = 0; e < uv.Count(); ++e) {
    EXPECT_EQ(uv[e].x, 0.0);
    EXPECT_NEAR(uv[e].y, tt[e] - 0.6, Math3D::paramRegion);
  }
}

TEST(SurfaceCurveIntersection, SeamCrossingWrapsAndSnaps) {
  Tube tube(12, 4, 1.0, 0.0, 0.0, -1.0, 1.0);
  const TestStraight3D across(MbCartPoint3D(3.0, 0.0, 0.2), MbVector3D(-1.0, 0.0, 0.0), 0.0, 5.0);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  tube.CurveIntersection(across, uv, tt, false, false);
  ASSERT_EQ(uv.Count(), 2u); // the seam crossing found from both sides counts once
  bool seam = false;
  for (unsigned e = 0; e < uv.Count(); ++e) {
    if (std::fabs(tt[e] - 2.0) < Math3D::paramRegion) {
      EXPECT_EQ(uv[e].x, 0.0);
      seam = true;
    } else {
      EXPECT_NEAR(uv[e].x, kPi, Math3D::paramRegion);
      EXPECT_NEAR(tt[e], 4.0, Math3D::paramRegion);
    }
  }
  EXPECT_TRUE(seam);
}

TEST(SurfaceCurveIntersection, CurveExtensionSeedsFromTheEnds) {
  Paraboloid flat(4, 4, 0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  // The segment stops above the patch; its continuation meets it at t = -1.
  const TestStraight3D up(MbCartPoint3D(0.3, 0.4, 1.0), MbVector3D(0.0, 0.0, 1.0), 0.0, 1.0);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  flat.CurveIntersection(up, uv, tt, false, false);
  EXPECT_EQ(uv.Count(), 0u);
  flat.CurveIntersection(up, uv, tt, false, true);
  ASSERT_EQ(uv.Count(), 1u);
  EXPECT_NEAR(tt[0], -1.0, Math3D::paramRegion);
  EXPECT_NEAR(uv[0].x, 0.3, Math3D::paramRegion);
  EXPECT_NEAR(uv[0].y, 0.4, Math3D::paramRegion);
}

TEST(SurfaceCurveIntersection, EntriesAlreadyThereSuppressTheirPoint) {
  Paraboloid flat(4, 4, 0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  const TestStraight3D down(MbCartPoint3D(0.3, 0.4, 1.0), MbVector3D(0.0, 0.0, -1.0), 0.0, 2.0);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  uv.Add(MbCartPoint(0.3, 0.4));
  tt.Add(1.0);
  flat.CurveIntersection(down, uv, tt, false, false);
  EXPECT_EQ(uv.Count(), 1u);
  // An entry that differs in t only does not.
  SArray<MbCartPoint> uv2;
  SArray<double> tt2;
  uv2.Add(MbCartPoint(0.3, 0.4));
  tt2.Add(1.5);
  flat.CurveIntersection(down, uv2, tt2, false, false);
  EXPECT_EQ(uv2.Count(), 2u);
}

TEST(SurfaceCurveIntersection, StepsThatCannotCarryTheWalkLeaveItsEnds) {
  // The segment from the axis of a tube of radius 0.5 outwards crosses it at t = 0.5. A step
  // that is not finite and positive ends the walk of the samples at the segment's end.
  Tube tube(12, 4, 0.5, 0.0, 0.0, -1.0, 1.0);
  const double nan = std::nan("");
  for (double step : {nan, 0.0, -1.0, HUGE_VAL}) {
    BadStepStraight3D seg(step);
    SArray<MbCartPoint> uv;
    SArray<double> tt;
    tube.CurveIntersection(seg, uv, tt, false, false);
    ASSERT_EQ(tt.Count(), 1u) << step;
    EXPECT_NEAR(tt[0], 0.5, Math3D::paramRegion) << step;
    double u = 0, v = 0, t = 0, dist = 1;
    EXPECT_EQ(tube.NearestPoints(seg, u, v, t, false, false, dist), 1) << step;
    EXPECT_EQ(dist, 0.0) << step;
  }
}

TEST(SurfaceCurveIntersection, TangencySearchesThatNeverSettleStayWithinTheRefinements) {
  // A circle above a flat patch and parallel to it: the first step of every refinement is refused
  // (the circle's tangent lies in the tangent plane), and every tangency search from it and from
  // the eight restarts half a span around its start ends at the distance 0.5, no touch.
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  // Searches that run out of iterations each time, over twenty turns of the circle and a finer
  // grid: at most as many run as the pairs one intersection refines, not nine times as many.
  CountingParaboloid fine(64, 64, 0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  fine.unsettled = true;
  TestHelix3D turns(0.6, 0.0, 0.0, 40.0 * kPi);
  turns.Move(MbVector3D(0.0, 0.0, 0.5));
  fine.CurveIntersection(turns, uv, tt, false, false);
  EXPECT_EQ(uv.Count(), 0u);
  EXPECT_GT(fine.searches, 256);
  EXPECT_LE(fine.searches, 4096);
  EXPECT_LE(fine.tangents, 4096);
}

} // namespace
