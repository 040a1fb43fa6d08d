// The torus's projections on the meridians of a point, the tube centre circle and the two
// tangency searches: closed-form edge cases, the nearest foot against dense sampling and against
// the surface's default projection, and touching planes and lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/torus.h"

namespace {

using testkit::ExpectPoint;

const double kTol = Math3D::lengthEpsilon;
const double kPi = Math::PI;
const double k2Pi = Math::PI2;

MbCartPoint3D P(const MbSurface& s, double u, double v) { return testkit::At(s, u, v); }

// A turned and moved frame: the local coordinates of its points are those given.
MbPlacement3D Frame() {
  MbVector3D z(1, 2, 2), x(2, -2, 1);
  z /= 3.0;
  x /= 3.0;
  return MbPlacement3D(MbCartPoint3D(1, -2, 3), z, x, false);
}

MbCartPoint3D World(const MbPlacement3D& f, double x, double y, double z) {
  return f.origin + f.axisX * x + f.axisY * y + f.axisZ * z;
}

TEST(TorusProjection, FourFeetInTheirOrder) {
  const MbPlacement3D f = Frame();
  const MbTorusSurface s(f, 2.0, 1.0);
  SArray<MbCartPoint> feet;
  s.PointProjection(World(f, 3, 0, 1), feet, true);
  ASSERT_EQ(feet.Count(), 4u);
  const double expected[4][2] = {
      {0.0, kPi / 4}, {0.0, -3 * kPi / 4}, {kPi, std::atan2(1.0, -5.0)}, {kPi, std::atan2(-1.0, 5.0)}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(feet[size_t(i)].x, expected[i][0], 1e-14) << i;
    EXPECT_NEAR(feet[size_t(i)].y, expected[i][1], 1e-14) << i;
  }
  EXPECT_NEAR(feet[2].y, 2.944, 1e-3);
  EXPECT_NEAR(feet[3].y, -0.197, 1e-3);
  // Each foot is a foot: the distance's gradient vanishes there.
  for (size_t i = 0; i < feet.Count(); ++i) {
    MbVector3D du, dv;
    s._DeriveU(feet[i].x, feet[i].y, du);
    s._DeriveV(feet[i].x, feet[i].y, dv);
    const MbVector3D w = World(f, 3, 0, 1) - P(s, feet[i].x, feet[i].y);
    EXPECT_NEAR(w * du, 0.0, kTol) << i;
    EXPECT_NEAR(w * dv, 0.0, kTol) << i;
  }
  EXPECT_NEAR(s.DistanceToPoint(World(f, 3, 0, 1)), std::sqrt(2.0) - 1.0, kTol);
}

TEST(TorusProjection, AxisCentreCircleAndBand) {
  const MbTorusSurface s(MbPlacement3D(), 2.0, 1.0);
  // On the axis both meridians are u = 0.
  SArray<MbCartPoint> feet;
  s.PointProjection(MbCartPoint3D(0, 0, 0.5), feet, true);
  ASSERT_EQ(feet.Count(), 4u);
  for (size_t i = 0; i < feet.Count(); ++i) EXPECT_EQ(feet[i].x, 0.0);
  double u = 9, v = 9;
  EXPECT_TRUE(s.NearPointProjection(MbCartPoint3D(0, 0, 0.5), u, v, false));
  EXPECT_EQ(u, 0.0);
  EXPECT_NEAR(P(s, u, v).DistanceToPoint(MbCartPoint3D(0, 0, 0.5)), std::sqrt(4.25) - 1.0, kTol);
  // On the tube centre circle: the single v = 0 on the own meridian, two on the opposite one.
  feet.Flush();
  s.PointProjection(MbCartPoint3D(0, 2, 0), feet, true);
  ASSERT_EQ(feet.Count(), 3u);
  EXPECT_NEAR(feet[0].x, kPi / 2, 1e-15);
  EXPECT_EQ(feet[0].y, 0.0);
  EXPECT_NEAR(feet[1].x, 3 * kPi / 2, 1e-15);
  EXPECT_TRUE(s.NearPointProjection(MbCartPoint3D(0, 2, 0), u, v, false));
  EXPECT_EQ(v, 0.0);
  EXPECT_NEAR(s.DistanceToPoint(MbCartPoint3D(0, 2, 0)), 1.0, kTol);

  // The band v in [0, pi/2]: only the foot in the band is kept.
  MbTorusSurface band(MbPlacement3D(), 2.0, 1.0);
  band.SetLimit(0.0, 0.0, k2Pi, kPi / 2);
  feet.Flush();
  band.PointProjection(MbCartPoint3D(3, 0, 1), feet, false);
  ASSERT_EQ(feet.Count(), 1u);
  EXPECT_NEAR(feet[0].y, kPi / 4, 1e-15);
  EXPECT_FALSE(band.NearPointProjection(MbCartPoint3D(3, 0, -1), u, v, false));
  EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(band.NearPointProjection(MbCartPoint3D(3, 0, -1), u, v, true));
  EXPECT_NEAR(v, -kPi / 4, 1e-15);
  // A point that is no number has no foot and leaves (u, v).
  u = 0.25;
  v = 0.5;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(s.NearPointProjection(MbCartPoint3D(nan, 0, 0), u, v, true));
  EXPECT_EQ(u, 0.25);
  feet.Flush();
  s.PointProjection(MbCartPoint3D(nan, 0, 0), feet, true);
  EXPECT_EQ(feet.Count(), 0u);
}

TEST(TorusProjection, MinorCentre) {
  const MbPlacement3D f = Frame();
  const MbTorusSurface s(f, 2.0, 1.0);
  MbCartPoint3D p = World(f, 0, -1, 5);
  const MbCartPoint3D kept = p;
  EXPECT_NEAR(s.MinorCentreProjection(p), 3 * kPi / 2, 1e-14);
  EXPECT_EQ(p.x, kept.x);
  MbCartPoint3D axis(0, 0, 2);
  EXPECT_EQ(MbTorusSurface(MbPlacement3D(), 2.0, 1.0).MinorCentreProjection(axis), 0.0);
  MbCartPoint3D c;
  s.GetMinorCentre(kPi / 3, c);
  ExpectPoint(c, World(f, 1.0, std::sqrt(3.0), 0.0), kTol);
}

// The nearest foot against dense sampling on seeded points, points on the axis and on the tube
// centre circle among them, for ring tori on a turned frame of either hand.
TEST(TorusProjection, NearestFootAgreesWithBruteForce) {
  std::mt19937 rng(7919);
  std::uniform_real_distribution<double> coord(-5.0, 5.0), angle(0.0, k2Pi);
  for (bool left : {false, true}) {
    MbPlacement3D f = Frame();
    if (left) {
      f.axisY = -f.axisY;
      f.left = true;
    }
    const MbTorusSurface s(f, 2.5, 1.0);
    std::vector<MbCartPoint3D> points;
    for (int i = 0; i < 20; ++i) points.push_back(World(f, coord(rng), coord(rng), coord(rng)));
    for (int i = 0; i < 4; ++i) {
      const double a = angle(rng);
      points.push_back(World(f, 0, 0, coord(rng)));
      points.push_back(World(f, 2.5 * std::cos(a), 2.5 * std::sin(a), 0));
    }
    for (size_t k = 0; k < points.size(); ++k) {
      const MbCartPoint3D& p = points[k];
      double best = 1e300;
      const int n = 360, m = 180;
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j)
          best = std::min(best, P(s, k2Pi * i / n, -kPi + k2Pi * j / m).DistanceToPoint(p));
      double u = 0, v = 0;
      EXPECT_TRUE(s.NearPointProjection(p, u, v, false)) << k;
      const double got = P(s, u, v).DistanceToPoint(p);
      EXPECT_LE(got, best + kTol) << k;
      EXPECT_GE(got, best - 3.5 * (k2Pi / n + k2Pi / m)) << k;
      EXPECT_NEAR(s.DistanceToPoint(p), got, kTol) << k;
      // The default projection of the surface finds no nearer foot than the closed form's list.
      SArray<MbCartPoint> mine, general;
      s.PointProjection(p, mine, false);
      s.MbSurface::PointProjection(p, general, false);
      double nearMine = 1e300, nearGeneral = 1e300;
      for (size_t i = 0; i < mine.Count(); ++i)
        nearMine = std::min(nearMine, P(s, mine[i].x, mine[i].y).DistanceToPoint(p));
      for (size_t i = 0; i < general.Count(); ++i)
        nearGeneral = std::min(nearGeneral, P(s, general[i].x, general[i].y).DistanceToPoint(p));
      EXPECT_NEAR(nearMine, got, kTol) << k;
      if (general.Count() > 0) {
        EXPECT_LE(nearMine, nearGeneral + kTol) << k;
      }
    }
  }
}

// With ext false the nearest point of a partial torus is that of the bounded patch: never
// farther than the dense minimum over the patch, for u ranges, v ranges and both, on seeded
// points inside and outside the patch.
TEST(TorusProjection, PartialTorusNearestAgreesWithBruteForce) {
  struct Case {
    double u0, v0, u1, v1;
  };
  const Case cases[] = {{0.0, -kPi, kPi / 2, kPi},  {0.5, -kPi, 4.0, kPi}, {0.0, 0.0, k2Pi, kPi / 2},
                        {0.0, -kPi / 3, k2Pi, 2.5}, {0.3, -0.4, 2.0, 1.2}, {-1.0, 2.0, 1.5, 4.0}};
  std::mt19937 rng(104729);
  std::uniform_real_distribution<double> coord(-4.5, 4.5), unit(0.0, 1.0);
  const MbPlacement3D f = Frame();
  for (size_t c = 0; c < sizeof(cases) / sizeof(cases[0]); ++c) {
    const Case& k = cases[c];
    MbTorusSurface s(f, 2.5, 1.0);
    s.SetLimit(k.u0, k.v0, k.u1, k.v1);
    const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
    std::vector<MbCartPoint3D> points;
    for (int i = 0; i < 12; ++i) points.push_back(World(f, coord(rng), coord(rng), coord(rng)));
    // Points near the patch, off either side of its surface.
    for (int i = 0; i < 6; ++i) {
      const double a = umin + (umax - umin) * unit(rng), b = vmin + (vmax - vmin) * unit(rng);
      MbVector3D n;
      s._Normal(a, b, n);
      points.push_back(P(s, a, b) + n * (i % 2 == 0 ? 0.4 : -0.4));
    }
    const int n = 400, m = 400;
    const double du = (umax - umin) / n, dv = (vmax - vmin) / m;
    for (size_t q = 0; q < points.size(); ++q) {
      const MbCartPoint3D& p = points[q];
      double best = 1e300;
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j)
          best = std::min(best, P(s, umin + du * i, vmin + dv * j).DistanceToPoint(p));
      double u = 0, v = 0;
      s.NearPointProjection(p, u, v, false);
      EXPECT_GE(u, umin - Math3D::paramRegion) << c << " " << q;
      EXPECT_LE(u, umax + Math3D::paramRegion) << c << " " << q;
      EXPECT_GE(v, vmin - Math3D::paramRegion) << c << " " << q;
      EXPECT_LE(v, vmax + Math3D::paramRegion) << c << " " << q;
      const double got = P(s, u, v).DistanceToPoint(p);
      EXPECT_LE(got, best + Math3D::metricEpsilon) << c << " " << q;
      EXPECT_NEAR(s.DistanceToPoint(p), got, kTol) << c << " " << q;
    }
  }
}

// ---- tangency ------------------------------------------------------------------------------

TEST(TorusTangency, PlaneTouchingTheOuterEquator) {
  const MbTorusSurface s(MbPlacement3D(), 2.0, 1.0);
  // The plane x = R + r (its points (3, u, v)) touches the tube at u = 0, v = 0. Its limits are
  // all 0: a plane's step is held neither to its range nor by the runaway test on it.
  const MbPlane plane(MbPlacement3D(MbCartPoint3D(3, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false));
  EXPECT_EQ(plane.GetUMax() - plane.GetUMin(), 0.0);
  for (int n : {0, 1}) {
    SCOPED_TRACE(n);
    double u1 = 0.3, v1 = 0.5, u2 = n == 0 ? 0.5 : 0.0, v2 = n == 0 ? 0.0 : 0.4;
    EXPECT_EQ(s.SurfaceTangentNewton(plane, n, Math3D::metricEpsilon, 20, u1, v1, u2, v2, false, true), 1);
    EXPECT_NEAR(u1, 0.0, 1e-8);
    EXPECT_NEAR(v1, 0.0, 1e-8);
    EXPECT_NEAR(u2, 0.0, 1e-8);
    EXPECT_NEAR(v2, 0.0, 1e-8);
    MbCartPoint3D q;
    plane._PointOn(u2, v2, q);
    EXPECT_LT(P(s, u1, v1).DistanceToPoint(q), 1e-8);
  }
  // A start that is no number fails.
  double u1 = std::numeric_limits<double>::quiet_NaN(), v1 = 0.5, u2 = 0.5, v2 = 0.0;
  EXPECT_EQ(s.SurfaceTangentNewton(plane, 0, Math3D::metricEpsilon, 20, u1, v1, u2, v2, false, true), -1);
}

TEST(TorusTangency, LineTangentToTheTube) {
  const MbTorusSurface s(MbPlacement3D(), 2.0, 1.0);
  // The line (3, 0, t) touches the tube at u = 0, v = 0, t = 0; a line's step is not held to its
  // range.
  const MbLine3D line(MbCartPoint3D(3, 0, 0), MbVector3D(0, 0, 1));
  double u = 0.3, v = 1.0, t = 0.5;
  EXPECT_EQ(s.CurveTangentNewton(line, Math3D::metricEpsilon, 20, u, v, t, false, true), 1);
  EXPECT_NEAR(u, 0.0, 1e-8);
  EXPECT_NEAR(v, 0.0, 1e-8);
  EXPECT_NEAR(t, 0.0, 1e-8);
  // A segment of the same line takes steps held to a tenth of its range, and gets there too.
  const MbLineSegment3D segment(MbCartPoint3D(3, 0, -1), MbCartPoint3D(3, 0, 1));
  u = 0.3, v = 1.0, t = 0.9;
  EXPECT_EQ(s.CurveTangentNewton(segment, Math3D::metricEpsilon, 40, u, v, t, false, true), 1);
  EXPECT_NEAR(t, 0.5, 1e-8);
  EXPECT_NEAR(u, 0.0, 1e-8);
  // A start that is no number fails.
  t = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(s.CurveTangentNewton(line, Math3D::metricEpsilon, 20, u, v, t, false, true), -1);
}

} // namespace
