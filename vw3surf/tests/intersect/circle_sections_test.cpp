// The circle intersections of the cylinder and the sphere through the sections of the circle's
// plane: closed cases, and seeded random circles checked against the crossings found by dense
// sampling of the circle's distance to the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/tests/intersect/pair_test_support.h"

namespace {

using pairtest::At;
using pairtest::Frame;
using pairtest::Implicit;

constexpr double kPi = 3.141592653589793;
const MbVector3D kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

MbCartPoint3D OnCircle(const MbCircle3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// The circle parameters where the closed-form distance to s changes sign (the crossings), from
// 20000 samples refined by bisection.
std::vector<double> Crossings(const MbSurface& s, const MbCircle3D& c) {
  std::vector<double> result;
  const int n = 20000;
  auto f = [&](double t) { return Implicit(s, OnCircle(c, t)); };
  double t0 = 0, f0 = f(0);
  for (int i = 1; i <= n; ++i) {
    const double t1 = 2 * kPi * i / n, f1 = f(t1);
    if (f0 * f1 < 0) {
      double a = t0, b = t1, fa = f0;
      for (int k = 0; k < 60; ++k) {
        const double m = 0.5 * (a + b), fm = f(m);
        if (fa * fm <= 0) {
          b = m;
        } else {
          a = m, fa = fm;
        }
      }
      result.push_back(0.5 * (a + b));
    }
    t0 = t1, f0 = f1;
  }
  return result;
}

// Every answered point lies on both and at its circle parameter; the answers are the crossings.
void ExpectCrossings(const MbSurface& s, const MbCircle3D& c, const SArray<MbCartPoint>& uv,
                     const SArray<double>& tt, const std::vector<double>& truth) {
  ASSERT_EQ(uv.Count(), tt.Count());
  EXPECT_EQ(tt.Count(), truth.size());
  for (unsigned i = 0; i < tt.Count(); ++i) {
    EXPECT_LE((At(s, uv[i]) - OnCircle(c, tt[i])).Length(), 1e-7) << i;
    double nearest = 1e300;
    for (double t : truth) nearest = std::min(nearest, std::fabs(std::remainder(t - tt[i], 2 * kPi)));
    EXPECT_LE(nearest, 1e-6) << tt[i];
  }
}

TEST(CylinderCircleIntersection, CircleAcrossTheAxisMeetsTheParallel) {
  const MbCylinderSurface c(MbPlacement3D(), 1.0, 4.0);
  // About the axis, inside: handled, nothing; about a point off the axis: two crossings.
  const MbCircle3D inside(Frame(MbCartPoint3D(0, 0, 2), kZ, kX), 0.5);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  EXPECT_TRUE(MbCylinderSurface::CylinderCircleIntersection(c, inside, uv, tt, false));
  EXPECT_EQ(uv.Count(), 0u);
  const MbCircle3D off(Frame(MbCartPoint3D(1, 0, 2), kZ, kX), 0.5);
  EXPECT_TRUE(MbCylinderSurface::CylinderCircleIntersection(c, off, uv, tt, false));
  ExpectCrossings(c, off, uv, tt, Crossings(c, off));
  EXPECT_EQ(uv.Count(), 2u);
  // Above the cylinder: nothing unless extended.
  const MbCircle3D above(Frame(MbCartPoint3D(1, 0, 6), kZ, kX), 0.5);
  uv.Flush();
  tt.Flush();
  EXPECT_TRUE(MbCylinderSurface::CylinderCircleIntersection(c, above, uv, tt, false));
  EXPECT_EQ(uv.Count(), 0u);
  EXPECT_TRUE(MbCylinderSurface::CylinderCircleIntersection(c, above, uv, tt, true));
  EXPECT_EQ(uv.Count(), 2u);
}

TEST(CylinderCircleIntersection, RandomCirclesMatchTheSampledCrossings) {
  std::mt19937 random(47);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int handled = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const MbCylinderSurface c(MbPlacement3D(), trial % 5 == 0 ? -1.0 : 1.0, 40.0);
    MbCylinderSurface& moved = const_cast<MbCylinderSurface&>(c);
    moved.SetLimit(0, -1, 2 * kPi, 2);
    // Across the axis (a third of the trials) or oblique.
    const MbVector3D n =
        trial % 3 == 0 ? kZ : MbVector3D(unit(random), unit(random), 0.3 + std::fabs(unit(random)));
    const MbCircle3D circle(Frame(MbCartPoint3D(unit(random), unit(random), 20 + 4 * unit(random)), n,
                                  MbVector3D(unit(random), unit(random), unit(random))),
                            0.3 + 1.5 * std::fabs(unit(random)));
    SArray<MbCartPoint> uv;
    SArray<double> tt;
    if (!MbCylinderSurface::CylinderCircleIntersection(c, circle, uv, tt, false)) continue;
    ++handled;
    ExpectCrossings(c, circle, uv, tt, Crossings(c, circle));
  }
  EXPECT_GT(handled, 150);
}

// The cylinder's (u, v) of a point on it by its closed form in an orthonormal frame: v the height
// over h, u the polar angle over the sign of r, brought into [umin, umin + 2 pi).
MbCartPoint ClosedFormUV(const MbCylinderSurface& c, const MbCartPoint3D& p) {
  const MbPlacement3D& pl = c.GetPlacement();
  const MbVector3D d = p - pl.GetOrigin();
  const double r = c.GetRadius();
  double u = std::atan2((d * pl.GetAxisY()) / r, (d * pl.GetAxisX()) / r);
  u -= std::floor((u - c.GetUMin()) / (2 * kPi)) * 2 * kPi;
  return MbCartPoint(u, (d * pl.GetAxisZ()) / c.GetHeight());
}

TEST(CylinderCircleIntersection, CrossingsInsideBothRangesMatchTheDenseSampling) {
  // Seeded cylinders in random frames (either hand, either sign of r), whole or partial in u,
  // their v ranges cutting through the circles' section; circles across the axis or oblique,
  // crossing the surface. Truth: the sign changes of the closed-form distance along the circle,
  // kept where the cylinder's closed-form (u, v) lies inside its rectangle.
  std::mt19937 random(115);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), share(0.0, 1.0);
  auto direction = [&]() {
    MbVector3D v(unit(random), unit(random), unit(random));
    while (v.Length() < 0.2) v = MbVector3D(unit(random), unit(random), unit(random));
    v.Normalize();
    return v;
  };
  int handled = 0, cutByRange = 0, kept = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const MbVector3D z = direction();
    const MbVector3D x = direction() | z;
    const bool left = share(random) < 0.5;
    const double r = (0.5 + 2 * share(random)) * (share(random) < 0.3 ? -1.0 : 1.0);
    const double h = 0.5 + 2 * share(random);
    const MbCartPoint3D o(3 * unit(random), 3 * unit(random), 3 * unit(random));
    MbCylinderSurface c(Frame(o, z, x, left), r, h);
    const bool whole = trial % 2 == 0;
    const double umin = whole ? 0.0 : 2 * kPi * share(random);
    const double umax = whole ? 2 * kPi : umin + 1.0 + 4.0 * share(random);
    const double vmid = 2 * unit(random);
    const double vmin = vmid - 1.5 * share(random) / h, vmax = vmid + 1.5 * share(random) / h;
    c.SetLimit(umin, vmin, umax, vmax);
    // The circle about a point near the surface, within reach of both v borders.
    MbCartPoint3D near;
    c._PointOn(2 * kPi * share(random), vmid + 0.5 * unit(random) / h, near);
    const MbVector3D n = trial % 3 == 0 ? z : direction();
    const double rc = 0.3 + 1.5 * share(random);
    const MbCircle3D circle(Frame(near + direction() * (0.5 * share(random)), n, direction() | n), rc);
    const std::vector<double> crossings = Crossings(c, circle);
    std::vector<double> inside;
    bool nearBorder = false;
    for (unsigned i = 0; i < crossings.size(); ++i) {
      const MbCartPoint uv = ClosedFormUV(c, OnCircle(circle, crossings[i]));
      const double border =
          std::min({std::fabs(uv.x - umin), std::fabs(uv.x - umax), std::fabs(uv.x - umin - 2 * kPi),
                    std::fabs(uv.y - vmin), std::fabs(uv.y - vmax)});
      nearBorder = nearBorder || border < 1e-6;
      for (unsigned j = 0; j < i; ++j) nearBorder = nearBorder || crossings[i] - crossings[j] < 1e-5;
      if (uv.x <= umax && uv.y >= vmin && uv.y <= vmax) inside.push_back(crossings[i]);
    }
    if (nearBorder) continue;
    SArray<MbCartPoint> uv;
    SArray<double> tt;
    if (!MbCylinderSurface::CylinderCircleIntersection(c, circle, uv, tt, false)) continue;
    ++handled;
    SCOPED_TRACE(trial);
    if (inside.size() < crossings.size()) ++cutByRange;
    kept += static_cast<int>(inside.size());
    ExpectCrossings(c, circle, uv, tt, inside);
    for (unsigned i = 0; i < uv.Count(); ++i) {
      EXPECT_GE(uv[i].x, umin - Math3D::paramRegion);
      EXPECT_LE(uv[i].x, umax + Math3D::paramRegion);
      EXPECT_GE(uv[i].y, vmin - Math3D::paramRegion);
      EXPECT_LE(uv[i].y, vmax + Math3D::paramRegion);
    }
    // Extended, every crossing of the unbounded surface.
    SArray<MbCartPoint> uvAll;
    SArray<double> ttAll;
    EXPECT_TRUE(MbCylinderSurface::CylinderCircleIntersection(c, circle, uvAll, ttAll, true));
    ExpectCrossings(c, circle, uvAll, ttAll, crossings);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(handled, 200);
  EXPECT_GT(cutByRange, 60);
  EXPECT_GT(kept, 150);
}

TEST(SphereCircleIntersection, ConcentricCircleHasNoCrossing) {
  const MbSphereSurface s(MbPlacement3D(), 1.0);
  const MbCircle3D circle(MbPlacement3D(), 3.0);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  EXPECT_TRUE(MbSphereSurface::SphereCircleIntersection(s, circle, uv, tt, false));
  EXPECT_EQ(uv.Count(), 0u);
  // The great circle itself lies on the sphere: left to the default search.
  const MbCircle3D equator(MbPlacement3D(), 1.0);
  EXPECT_FALSE(MbSphereSurface::SphereCircleIntersection(s, equator, uv, tt, false));
  s.CurveIntersection(circle, uv, tt, false, false);
  EXPECT_EQ(uv.Count(), tt.Count());
}

TEST(SphereCircleIntersection, RandomCirclesMatchTheSampledCrossings) {
  std::mt19937 random(49);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int handled = 0;
  const MbSphereSurface s(Frame(MbCartPoint3D(0.2, -0.1, 0.3), MbVector3D(0.2, 0.1, 1), kX), 1.5);
  for (int trial = 0; trial < 200; ++trial) {
    const MbCircle3D circle(Frame(MbCartPoint3D(unit(random), unit(random), unit(random)),
                                  MbVector3D(unit(random), unit(random), unit(random)),
                                  MbVector3D(unit(random), unit(random), unit(random))),
                            0.3 + 1.5 * std::fabs(unit(random)));
    SArray<MbCartPoint> uv;
    SArray<double> tt;
    if (!MbSphereSurface::SphereCircleIntersection(s, circle, uv, tt, false)) continue;
    ++handled;
    ExpectCrossings(s, circle, uv, tt, Crossings(s, circle));
    // The default search finds each of them too (it may report one twice near a seam).
    SArray<MbCartPoint> uv2;
    SArray<double> tt2;
    s.MbSurface::CurveIntersection(circle, uv2, tt2, false, false);
    for (double t : tt) {
      double nearest = 1e300;
      for (double t2 : tt2) nearest = std::min(nearest, std::fabs(std::remainder(t - t2, 2 * kPi)));
      EXPECT_LE(nearest, 1e-6) << trial;
    }
  }
  EXPECT_GT(handled, 100);
}

} // namespace
