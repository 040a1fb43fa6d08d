// The four-unknown solvers of two surfaces and the nearest points built on them: touching
// spheres, closed-form nearest pairs, the singular re-solve that must not report a pair that is no
// extremum, and the nearest points of disjoint surfaces against dense brute-force sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testkit/nurbs_shapes.h"
#include "testkit/surface_pairs.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/touch_newton.h"
#include "vw3surf/surface/surface_pair_newton.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

MbCartPoint3D At(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  return p;
}

MbVector3D NormalAt(const MbSurface& s, double u, double v) {
  MbVector3D n;
  s.Normal(u, v, n);
  return n;
}

// Sphere parameters of the direction d from its centre (default axes: u about Z, v the latitude).
void SphereParams(const MbVector3D& d, double& u, double& v) {
  u = std::atan2(d.y, d.x);
  if (u < 0) u += 2 * kPi;
  v = std::asin(d.z / d.Length());
}

TEST(SurfaceToutchNewton, SpheresTouchingOutsideAndInside) {
  struct Row {
    const char* pair;
    double sigma;
  };
  const Row rows[] = {{"spheres outside", -1.0}, {"spheres inside", 1.0}};
  for (const Row& row : rows) {
    const auto k = testkit::MakeSurfacePair(row.pair);
    const MbCartPoint3D touch = k->curve[0];
    // Starts a little off the touch point on each sphere.
    double u1 = 0.05, v1 = 0.04, u2 = 0, v2 = 0;
    SphereParams(MbVector3D(1.0, -0.06, 0.03) * (row.sigma < 0 ? -1.0 : 1.0), u2, v2);
    const int r =
        SurfaceToutchNewton(*k->s1, *k->s2, Math3D::metricEpsilon, 20, u1, v1, u2, v2, false, false);
    EXPECT_EQ(r, 1) << row.pair;
    const MbCartPoint3D p1 = At(*k->s1, u1, v1), p2 = At(*k->s2, u2, v2);
    // Tangent surfaces that agree within the accuracy fix the touch point only to about the
    // square root of it.
    EXPECT_LT(p1.DistanceToPoint(p2), Math3D::metricRegion) << row.pair;
    EXPECT_LT(p1.DistanceToPoint(touch), 1e-3) << row.pair;
    EXPECT_LT(p2.DistanceToPoint(touch), 1e-3) << row.pair;
    EXPECT_NEAR(NormalAt(*k->s1, u1, v1) * NormalAt(*k->s2, u2, v2), row.sigma, 1e-7) << row.pair;
    // From the touch point itself the system is singular there: 1, the parameters kept.
    double a = 0, b = 0, c = 0, d = 0;
    SphereParams(MbVector3D(row.sigma < 0 ? -1.0 : 1.0, 0, 0), c, d);
    const double c0 = c, d0 = d;
    EXPECT_EQ(SurfaceToutchNewton(*k->s1, *k->s2, Math3D::metricEpsilon, 8, a, b, c, d, false, false), 1);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, c0);
    EXPECT_EQ(d, d0);
  }
}

TEST(SurfaceToutchNewton, TangentPlaneAndCylinder) {
  // A cylinder touching a plane along a line: the touch solver from nearby lands on it with
  // parallel normals.
  const auto k = testkit::MakeSurfacePair("plane x plane"); // the plane z = 0 as s1
  MbCylinderSurface lying(
      MbPlacement3D(MbCartPoint3D(-5, 0, 2), MbVector3D(1, 0, 0), MbVector3D(0, 0, -1), false), 2.0, 10.0);
  // The lying cylinder (axis along X at height 2) touches z = 0 at u = 0 (its X is -Z).
  double u1 = 0.3, v1 = 0.2, u2 = 0.05, v2 = 0.52;
  const int r = SurfaceToutchNewton(*k->s1, lying, Math3D::metricEpsilon, 16, u1, v1, u2, v2, false, false);
  EXPECT_EQ(r, 1);
  EXPECT_LT(At(*k->s1, u1, v1).DistanceToPoint(At(lying, u2, v2)), Math3D::metricRegion);
  EXPECT_NEAR(At(lying, u2, v2).z, 0.0, Math3D::metricRegion);
}

TEST(SurfacesNearestNewton, ClosedFormNearestPairs) {
  // Two disjoint spheres and a sphere beside a cylinder: the nearest points lie on the line of
  // the centres (on the cylinder: the foot of the sphere's centre on the axis).
  MbSphereSurface a(MbCartPoint3D(0, 0, 0), 1.0), b(MbCartPoint3D(4, 1, 0.5), 1.5);
  MbCylinderSurface cyl(
      MbPlacement3D(MbCartPoint3D(0, 0, -5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 1.0, 10.0);
  MbSphereSurface c(MbCartPoint3D(3, 3, 1), 1.0);
  struct Row {
    const char* name;
    const MbSurface* s1;
    const MbSurface* s2;
    MbCartPoint3D n1, n2; // the closed-form nearest points
  };
  const MbVector3D ab = MbVector3D(4, 1, 0.5) * (1.0 / MbVector3D(4, 1, 0.5).Length());
  const MbVector3D ac = MbVector3D(3, 3, 0) * (1.0 / MbVector3D(3, 3, 0).Length());
  const Row rows[] = {
      {"spheres", &a, &b, MbCartPoint3D(0, 0, 0) + ab, MbCartPoint3D(4, 1, 0.5) - ab * 1.5},
      {"cylinder and sphere", &cyl, &c, MbCartPoint3D(ac.x, ac.y, 1.0), MbCartPoint3D(3, 3, 1) - ac},
  };
  for (const Row& row : rows) {
    double u1 = 0, v1 = 0, u2 = 0, v2 = 0;
    // Starts: the nearest points moved by about 0.1 on each surface.
    row.s1->NearPointProjection(row.n1 + MbVector3D(0.05, -0.08, 0.06), u1, v1, false);
    row.s2->NearPointProjection(row.n2 + MbVector3D(-0.07, 0.04, 0.08), u2, v2, false);
    const int r =
        SurfacesNearestNewton(*row.s1, *row.s2, Math3D::metricEpsilon, 24, u1, v1, u2, v2, false, false);
    EXPECT_EQ(r, 1) << row.name;
    EXPECT_LT(At(*row.s1, u1, v1).DistanceToPoint(row.n1), 1e-6) << row.name;
    EXPECT_LT(At(*row.s2, u2, v2).DistanceToPoint(row.n2), 1e-6) << row.name;
  }
}

// (min(u, cut), v, 1) over [-1, 1]^2: a patch whose parametrisation freezes beyond u = cut, where
// its u derivatives vanish and the nearest-point system becomes singular.
class Frozen : public TestParaboloid {
public:
  explicit Frozen(double cut) : TestParaboloid(0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0), cut_(cut) {}

protected:
  void Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const override {
    TestParaboloid::Eval(std::min(u, cut_), v, p, d);
    p.z += 1.0;
    if (u > cut_) {
      d[iU].Init(0, 0, 0);
      d[iUU].Init(0, 0, 0);
      d[iUV].Init(0, 0, 0);
    }
  }

private:
  double cut_;
};

TEST(SurfacesNearestNewton, SingularStepIsTakenNotReportedAsConverged) {
  // A bowl under a patch that freezes beyond u = -0.3: from starts whose first step carries u2
  // past the freeze, the system turns singular with the bowl's gradient far from zero. The
  // re-solved step is taken (the frozen patch then has no extremum to give: the budget runs out);
  // a 1 comes only at a pair whose segment is normal to the bowl.
  TestParaboloid bowl(0.5, 0.5, 0.0, -1.0, 1.0, -1.0, 1.0);
  Frozen lid(-0.3);
  for (double u2 : {-0.5, -0.45, -0.4, -0.35}) {
    double a = -0.6, b = 0.1, c = u2, d = 0.0;
    const int r = SurfacesNearestNewton(bowl, lid, Math3D::metricEpsilon, 24, a, b, c, d, false, false);
    EXPECT_NE(r, -1) << u2;
    if (r != 1) continue;
    MbVector3D su, sv;
    double x = a, y = b;
    bowl.DeriveU(x, y, su);
    bowl.DeriveV(x, y, sv);
    const MbVector3D gap = At(lid, c, d) - At(bowl, a, b);
    EXPECT_LT(std::fabs(gap * su), 1e-6) << u2;
    EXPECT_LT(std::fabs(gap * sv), 1e-6) << u2;
  }
}

TEST(SurfaceNearestPoints, CrossingAndDisjointPairs) {
  // Crossing: the intersection attempt answers 1 with dist 0 and a point on both.
  for (const char* name : {"cylinders 5 x 4", "torus x plane", "plane x cylinder"}) {
    const auto k = testkit::MakeSurfacePair(name);
    double ua = 0, va = 0, ub = 0, vb = 0, dist = -1;
    EXPECT_EQ(k->s1->NearestPoints(*k->s2, ua, va, ub, vb, false, false, dist), 1) << name;
    EXPECT_EQ(dist, 0.0) << name;
    EXPECT_LT(At(*k->s1, ua, va).DistanceToPoint(At(*k->s2, ub, vb)), Math3D::metricRegion) << name;
  }
  // Disjoint: the nearest-point solver's pair, at the closed-form distance.
  MbSphereSurface a(MbCartPoint3D(0, 0, 0), 1.0), b(MbCartPoint3D(4, 1, 0.5), 1.5);
  double ua = 0, va = 0, ub = 0, vb = 0, dist = -1;
  EXPECT_EQ(a.NearestPoints(b, ua, va, ub, vb, false, false, dist), 1);
  EXPECT_NEAR(dist, MbVector3D(4, 1, 0.5).Length() - 2.5, Math3D::metricRegion);
  EXPECT_NEAR(dist, At(a, ua, va).DistanceToPoint(At(b, ub, vb)), Math3D::metricRegion);
}

TEST(SurfaceNearestPoints, DisjointPairsAgainstDenseSampling) {
  // Seeded spheres and tori beside a cylinder and a sphere: NearestPoints is never farther than
  // the densest sampling of the first surface against the closed-form distance to the second, and
  // never nearer than the true distance (the closed form of the minimum over that sampling).
  const std::vector<double> u = ::SplitMixUnits(6 * 16, 94);
  size_t q = 0;
  auto next = [&](double lo, double hi) { return lo + (hi - lo) * u[q++ % u.size()]; };
  MbCylinderSurface cyl(
      MbPlacement3D(MbCartPoint3D(0, 0, -5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 1.0, 10.0);
  for (int k = 0; k < 16; ++k) {
    const double ang = next(0, 2 * kPi), far = next(3.0, 6.0), z = next(-3, 3), r = next(0.5, 1.5);
    const MbCartPoint3D centre(far * std::cos(ang), far * std::sin(ang), z);
    MbSphereSurface ball(centre, r);
    MbTorusSurface ring(
        MbPlacement3D(centre, MbVector3D(next(-1, 1), next(-1, 1), 1.0), MbVector3D(1, 0, 0), false), r, 0.3);
    for (int which = 0; which < 2; ++which) {
      MbSurface& s = which == 0 ? static_cast<MbSurface&>(ball) : static_cast<MbSurface&>(ring);
      double ua = 0, va = 0, ub = 0, vb = 0, dist = -1;
      s.NearestPoints(cyl, ua, va, ub, vb, false, false, dist);
      EXPECT_NEAR(dist, At(s, ua, va).DistanceToPoint(At(cyl, ub, vb)), Math3D::metricRegion) << k;
      // Dense sampling of s against the cylinder's closed-form distance (its finite height
      // reaches past every sample here).
      double dense = 1e300;
      const int n = 200;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= n; ++j) {
          const MbCartPoint3D p = At(s, s.GetUMin() + (s.GetUMax() - s.GetUMin()) * i / n,
                                     s.GetVMin() + (s.GetVMax() - s.GetVMin()) * j / n);
          dense = std::min(dense, std::hypot(p.x, p.y) - 1.0);
        }
      EXPECT_LE(dist, dense + Math3D::metricRegion) << k << " " << which;
      // The sampling errs by at most the squared sample spacing times the curvature: far below
      // this bound.
      EXPECT_GE(dist, dense - 1e-3) << k << " " << which;
    }
  }
}

TEST(CurveBoundedSurfaceNearest, DistanceToSurfaceRefinesThePair) {
  // A bounded patch of a sphere whose nearest point to another sphere lies inside the region:
  // the closed-form distance, with the pair on it.
  MbSphereSurface* a = new MbSphereSurface(MbCartPoint3D(0, 0, 0), 1.0); // the patch's
  MbSphereSurface b(MbCartPoint3D(4, 1, 0.5), 1.5);
  MbCurveBoundedSurface patch(*a, 0.0, 1.5, -1.0, 1.0);
  double ua = 0, va = 0, ub = 0, vb = 0;
  const double d = patch.DistanceToSurface(b, ua, va, ub, vb);
  EXPECT_NEAR(d, MbVector3D(4, 1, 0.5).Length() - 2.5, Math3D::metricRegion);
  EXPECT_NEAR(d, At(patch, ua, va).DistanceToPoint(At(b, ub, vb)), Math3D::metricRegion);
}

} // namespace
