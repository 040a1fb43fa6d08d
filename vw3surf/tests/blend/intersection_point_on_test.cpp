// The four-variable Newton of a point common to two surfaces: closed-form pairs from seeded
// starts (checked by the pairs' closed-form distances), the plane that fixes the point, a plane
// row without a u1 term, offset surfaces, tangency, damage and a zero plane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "testkit/expect3d.h"
#include "testkit/surface_pairs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/blend/intersection_point_on.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/tests/blend/blend_fixture.h"

namespace {

using blend_test::Held;

// The plane tolerance of the refinement for a plane direction t.
double PlaneTolerance(const MbVector3D& t) {
  const double dTol = 0.1 * Math3D::absEpsilon;
  return std::max((std::fabs(t.x) + std::fabs(t.y) + std::fabs(t.z)) * dTol, Math3D::constDoubleRegion);
}

// A plane that counts the evaluations of its points (still a plane to the refinement).
class CountingPlane : public MbPlane {
public:
  using MbPlane::MbPlane;
  void _PointOn(double u, double v, MbCartPoint3D& p) const override {
    ++calls;
    MbPlane::_PointOn(u, v, p);
  }
  mutable int calls = 0;
};

// A cylinder that counts the deviation steps the refinement asks of it (still a cylinder to it).
class CountingCylinder : public MbCylinderSurface {
public:
  using MbCylinderSurface::MbCylinderSurface;
  double DeviationStepU(double u, double v, double angle) const override {
    ++stepsU;
    return MbCylinderSurface::DeviationStepU(u, v, angle);
  }
  double DeviationStepV(double u, double v, double angle) const override {
    ++stepsV;
    return MbCylinderSurface::DeviationStepV(u, v, angle);
  }
  mutable int stepsU = 0, stepsV = 0;
};

// The feet of p on the pair's surfaces, by the surfaces' own projection from their lattices.
bool Feet(const testkit::SurfacePair& k, const MbCartPoint3D& p, double& u1, double& v1, double& u2,
          double& v2) {
  u1 = k.s1->GetUMin(), v1 = k.s1->GetVMin(), u2 = k.s2->GetUMin(), v2 = k.s2->GetVMin();
  return k.s1->NearPointProjection(p, u1, v1, false) && k.s2->NearPointProjection(p, u2, v2, false);
}

// The curve tangent at p: N1 x N2.
MbVector3D Tangent(const testkit::SurfacePair& k, double u1, double v1, double u2, double v2) {
  MbVector3D n1, n2;
  k.s1->_Normal(u1, v1, n1);
  k.s2->_Normal(u2, v2, n2);
  return n1 | n2;
}

} // namespace

TEST(IntersectionPointNewton, TwoPlanesConvergeInTwoIterations) {
  // z = 0 and x = z, crossing at a right angle along the Y axis; an oblique start.
  Held<CountingPlane> a(new CountingPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<CountingPlane> b(new CountingPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(1, 0, 1)));
  MbIntersectionPointOn r(*a, *b);
  r.planeOrigin = MbCartPoint3D(0.0, 2.0, 0.0);
  r.planeDirection = MbVector3D(0.3, 1.0, 0.2);
  r.u1 = 1.5, r.v1 = -0.7, r.u2 = 3.0, r.v2 = 0.4;
  ASSERT_TRUE(IntersectionPointNewton(r));
  EXPECT_EQ(a->calls, 2);
  EXPECT_EQ(b->calls, 2);
  MbCartPoint3D p;
  a->_PointOn(r.u1, r.v1, p);
  testkit::ExpectPoint(p, MbCartPoint3D(0.0, 2.0, 0.0), 1e-12);
  EXPECT_LE(std::fabs(r.planeResidual), PlaneTolerance(r.planeDirection));
}

TEST(IntersectionPointNewton, SingularSystemStopsAtOnce) {
  // A zero plane direction leaves the fourth row empty: the first system is singular and nothing
  // would change in the iterations after it.
  Held<CountingPlane> a(new CountingPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<CountingPlane> b(new CountingPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(1, 0, 1)));
  MbIntersectionPointOn r(*a, *b);
  r.u1 = 1.5, r.v1 = -0.7, r.u2 = 3.0, r.v2 = 0.4;
  EXPECT_FALSE(IntersectionPointNewton(r));
  EXPECT_EQ(a->calls, 1);
  EXPECT_EQ(r.u1, 1.5);
  EXPECT_EQ(r.v2, 0.4);
}

TEST(IntersectionPointNewton, ThousandStartsNearACylinderPlaneCurve) {
  auto k = testkit::MakeSurfacePair("plane x cylinder");
  ASSERT_TRUE(k);
  std::mt19937 random(106);
  std::uniform_real_distribution<double> off(-0.05, 0.05);
  std::uniform_int_distribution<size_t> which(0, k->curve.size() - 1);
  int converged = 0;
  for (int i = 0; i < 1000; ++i) {
    const MbCartPoint3D c = k->curve[which(random)];
    double u1, v1, u2, v2;
    ASSERT_TRUE(Feet(*k, c, u1, v1, u2, v2));
    MbIntersectionPointOn r(*k->s1, *k->s2);
    r.planeOrigin = c;
    r.planeDirection = Tangent(*k, u1, v1, u2, v2);
    r.u1 = u1 + off(random), r.v1 = v1 + off(random), r.u2 = u2 + off(random), r.v2 = v2 + off(random);
    if (!IntersectionPointNewton(r)) continue;
    ++converged;
    MbCartPoint3D p1, p2;
    k->s1->_PointOn(r.u1, r.v1, p1);
    k->s2->_PointOn(r.u2, r.v2, p2);
    EXPECT_LE(std::fabs(k->signed1(p1)), 1e-7);
    EXPECT_LE(std::fabs(k->signed2(p1)), 1e-7);
    EXPECT_LE(std::fabs(k->signed2(p2)), 1e-7);
    EXPECT_LE(std::fabs(MbVector3D(c, p1) * r.planeDirection), PlaneTolerance(r.planeDirection));
  }
  EXPECT_EQ(converged, 1000);
}

TEST(IntersectionPointNewton, PlaneRowWithoutAU1TermContinues) {
  // On the cylinder along Z the u derivative is horizontal: a plane direction along Z makes
  // a = Su1 . T zero at every iterate, and the point is fixed by the height alone.
  auto k = testkit::MakeSurfacePair("plane x cylinder");
  MbSurface* cylinder = k->s2;
  MbSurface* plane = k->s1;
  ASSERT_EQ(cylinder->IsA(), gt_CylinderSurface);
  const MbCartPoint3D c = k->curve[3];
  double u1 = 0.0, v1 = 0.0, u2 = 0.0, v2 = 0.0;
  ASSERT_TRUE(cylinder->NearPointProjection(c, u1, v1, false));
  ASSERT_TRUE(plane->NearPointProjection(c, u2, v2, false));
  MbIntersectionPointOn r(*cylinder, *plane);
  r.planeOrigin = c;
  r.planeDirection = MbVector3D(0, 0, 1);
  r.u1 = u1 + 0.03, r.v1 = v1 - 0.02, r.u2 = u2 + 0.04, r.v2 = v2 - 0.03;
  MbVector3D su;
  cylinder->_DeriveU(r.u1, r.v1, su);
  ASSERT_EQ(su * r.planeDirection, 0.0);
  ASSERT_TRUE(IntersectionPointNewton(r));
  EXPECT_EQ(r.derU1 * r.planeDirection, 0.0);
  MbCartPoint3D p;
  cylinder->_PointOn(r.u1, r.v1, p);
  testkit::ExpectPoint(p, c, 1e-7);
}

TEST(IntersectionPointNewton, FarStartOnACylinderClampsOnlyU) {
  // The cylinder r = 2 along Z and the plane z = 1: the circle z = 1, fixed by the plane y = 0 at
  // (2, 0, 1). From u 1.4 away the u steps are clamped to the cylinder's deviation step; v steps
  // are never clamped on a cylinder, nor any step on a plane.
  Held<CountingCylinder> cyl(new CountingCylinder(
      MbPlacement3D(MbCartPoint3D(0, 0, -5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 2.0, 10.0));
  Held<MbPlane> plane(new MbPlane(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  MbIntersectionPointOn r(*cyl, *plane);
  r.planeOrigin = MbCartPoint3D(2, 0, 1);
  r.planeDirection = MbVector3D(0, 1, 0);
  r.u1 = 1.4, r.v1 = 0.9, r.u2 = 1.0, r.v2 = 1.0;
  ASSERT_TRUE(IntersectionPointNewton(r));
  EXPECT_GT(cyl->stepsU, 0);
  EXPECT_EQ(cyl->stepsV, 0);
  MbCartPoint3D p;
  cyl->_PointOn(r.u1, r.v1, p);
  testkit::ExpectPoint(p, MbCartPoint3D(2, 0, 1), 1e-7);
}

TEST(IntersectionPointNewton, OffsetSphereMeetsAPlaneAtTheOffsetDistance) {
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbCartPoint3D(0, 0, 0), 2.0));
  Held<MbOffsetSurface> offset(new MbOffsetSurface(*sphere, 0.5, true));
  Held<MbPlane> plane(new MbPlane(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  // The circle z = 1, radius sqrt(2.5^2 - 1), fixed by the plane y = 0 near +x.
  MbIntersectionPointOn r(*offset, *plane);
  r.planeOrigin = MbCartPoint3D(2.2, 0, 1);
  r.planeDirection = MbVector3D(0, 1, 0);
  double u1 = 0.0, v1 = 0.0;
  offset->NearPointProjection(MbCartPoint3D(2.3, 0.1, 1.1), u1, v1, false); // the nearest point, on or off
  r.u1 = u1, r.v1 = v1, r.u2 = 2.2, r.v2 = 0.1;
  ASSERT_TRUE(IntersectionPointNewton(r));
  MbCartPoint3D p;
  offset->_PointOn(r.u1, r.v1, p);
  EXPECT_NEAR(MbVector3D(p).Length(), 2.5, 1e-7);
  EXPECT_NEAR(p.z, 1.0, 1e-7);
  EXPECT_NEAR(p.x, std::sqrt(2.5 * 2.5 - 1.0), 1e-7);
  EXPECT_NEAR(r.normal1.Length(), 1.0, 1e-12);
  EXPECT_NEAR(MbVector3D(r.point1).Length(), 2.5, 1e-7);
}

TEST(IntersectionPointNewton, AnOffsetPlaneMovesFreely) {
  // The floor offset by 0.5 meets the upright cylinder of radius 2 in the circle z = 0.5. The
  // offset plane has no deviation step (0): a clamp to it would hold its parameters where they
  // start, however far from the point.
  Held<MbPlane> floor(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<MbOffsetSurface> lifted(new MbOffsetSurface(*floor, 0.5, true));
  Held<MbCylinderSurface> cylinder(new MbCylinderSurface(MbPlacement3D(), 2.0, 3.0));
  ASSERT_EQ(lifted->DeviationStepU(0.0, 0.0, 0.3), 0.0);
  MbIntersectionPointOn r(*lifted, *cylinder);
  r.planeOrigin = MbCartPoint3D(0, 0, 0);
  r.planeDirection = MbVector3D(0, 1, 0); // the point in y = 0, at x = 2
  r.u1 = 2.3, r.v1 = 0.2, r.u2 = 0.1, r.v2 = 0.2;
  ASSERT_TRUE(IntersectionPointNewton(r));
  EXPECT_NEAR(r.u1, 2.0, 1e-7);
  EXPECT_NEAR(r.v1, 0.0, 1e-7);
  MbCartPoint3D p;
  cylinder->_PointOn(r.u2, r.v2, p);
  EXPECT_NEAR(p.x, 2.0, 1e-7);
  EXPECT_NEAR(p.z, 0.5, 1e-7);
}

TEST(IntersectionPointNewton, TwoCylindersFromCloseStarts) {
  auto k = testkit::MakeSurfacePair("cylinders 5 x 4");
  std::mt19937 random(7);
  std::uniform_real_distribution<double> off(-0.01, 0.01);
  for (size_t i = 0; i < k->curve.size(); i += 5) {
    const MbCartPoint3D c = k->curve[i];
    double u1, v1, u2, v2;
    ASSERT_TRUE(Feet(*k, c, u1, v1, u2, v2));
    MbIntersectionPointOn r(*k->s1, *k->s2);
    r.planeOrigin = c;
    r.planeDirection = Tangent(*k, u1, v1, u2, v2);
    r.u1 = u1 + off(random), r.v1 = v1 + off(random), r.u2 = u2 + off(random), r.v2 = v2 + off(random);
    ASSERT_TRUE(IntersectionPointNewton(r)) << i;
    EXPECT_LE(std::fabs(k->signed1(r.point1)), 1e-7);
    EXPECT_LE(std::fabs(k->signed2(r.point1)), 1e-7);
  }
}

TEST(IntersectionPointNewton, FailsOnTangencyZeroPlaneAndDamage) {
  // Touching spheres: both tangent planes are x = 2 at the touch point, the system is singular.
  auto k = testkit::MakeSurfacePair("spheres outside");
  const MbCartPoint3D touch = k->curve[0];
  double u1, v1, u2, v2;
  ASSERT_TRUE(Feet(*k, touch, u1, v1, u2, v2));
  {
    MbIntersectionPointOn r(*k->s1, *k->s2);
    r.planeOrigin = touch;
    r.planeDirection = MbVector3D(0, 1, 0);
    r.u1 = u1, r.v1 = v1, r.u2 = u2, r.v2 = v2;
    EXPECT_FALSE(IntersectionPointNewton(r));
  }
  // A zero plane direction leaves the fourth row empty.
  auto p = testkit::MakeSurfacePair("plane x plane");
  {
    MbIntersectionPointOn r(*p->s1, *p->s2);
    r.u1 = 0.1, r.v1 = 0.2, r.u2 = 0.3, r.v2 = 0.1;
    EXPECT_FALSE(IntersectionPointNewton(r));
  }
  // Non-finite starts and planes are damage.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double u1, v1;
    MbVector3D t;
  };
  const Case cases[] = {{nan, 0.0, MbVector3D(0, 1, 0)},
                        {0.0, inf, MbVector3D(0, 1, 0)},
                        {0.0, 0.0, MbVector3D(0, nan, 0)},
                        {1e300, 0.0, MbVector3D(0, 1, 0)}};
  for (const Case& c : cases) {
    MbIntersectionPointOn r(*p->s1, *p->s2);
    r.planeDirection = c.t;
    r.u1 = c.u1, r.v1 = c.v1, r.u2 = 0.0, r.v2 = 0.0;
    EXPECT_FALSE(IntersectionPointNewton(r));
  }
  // No surfaces.
  MbIntersectionPointOn r(*p->s1, *p->s2);
  r.surface2 = nullptr;
  r.planeDirection = MbVector3D(0, 1, 0);
  EXPECT_FALSE(IntersectionPointNewton(r));
}

TEST(IntersectionPointNewton, LongPlaneDirectionLoosensThePlaneTest) {
  auto k = testkit::MakeSurfacePair("plane x cylinder");
  const MbCartPoint3D c = k->curve[5];
  double u1, v1, u2, v2;
  ASSERT_TRUE(Feet(*k, c, u1, v1, u2, v2));
  MbVector3D t = Tangent(*k, u1, v1, u2, v2);
  t.Normalize();
  for (double length : {1.0, 1000.0}) {
    MbIntersectionPointOn r(*k->s1, *k->s2);
    r.planeOrigin = c;
    r.planeDirection = t * length;
    r.u1 = u1 + 0.02, r.v1 = v1 - 0.01, r.u2 = u2 + 0.01, r.v2 = v2 + 0.02;
    ASSERT_TRUE(IntersectionPointNewton(r));
    EXPECT_LE(std::fabs(r.planeResidual), PlaneTolerance(r.planeDirection));
  }
}
