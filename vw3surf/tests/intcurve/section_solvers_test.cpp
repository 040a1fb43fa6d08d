// The foundations of the section solvers: the normal's derivatives against finite differences of
// the surfaces' own normals, and the offsets of two edge distances against the geometry of two
// planes and the closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intcurve/section_solvers.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Derivatives {
  MbCartPoint3D p;
  MbVector3D su, sv, n, nu, nv, suu, svv, suv;
};

Derivatives At(const MbSurface& s, double u, double v) {
  Derivatives d;
  SurfaceDerivativesAt(s, u, v, d.p, d.su, d.sv, d.n, d.nu, d.nv, d.suu, d.svv, d.suv);
  return d;
}

MbVector3D NormalAt(const MbSurface& s, double u, double v) {
  MbVector3D n;
  s._Normal(u, v, n);
  return n;
}

void ExpectNear(const MbVector3D& a, const MbVector3D& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(SurfaceDerivativesAt, NormalDerivativesMatchFiniteDifferences) {
  const MbPlacement3D turned(MbCartPoint3D(1, -2, 0.5), MbVector3D(0.3, 1, 0.2), MbVector3D(1, 0, -0.4),
                             false);
  MbSphereSurface sphere(turned, 1.7);
  MbCylinderSurface cylinder(turned, 0.8, 2.0);
  MbTorusSurface torus(turned, 3.0, 1.0);
  const MbSurface* surfaces[] = {&sphere, &cylinder, &torus};
  std::mt19937 rng(91);
  const double h = 1e-6;
  for (const MbSurface* s : surfaces) {
    std::uniform_real_distribution<double> U(s->GetUMin(), s->GetUMax());
    std::uniform_real_distribution<double> V(s->GetVMin() + 0.2 * (s->GetVMax() - s->GetVMin()),
                                             s->GetVMax() - 0.2 * (s->GetVMax() - s->GetVMin()));
    for (int k = 0; k < 20; ++k) {
      const double u = U(rng), v = V(rng);
      const Derivatives d = At(*s, u, v);
      ExpectNear(d.n, NormalAt(*s, u, v), 1e-12);
      ExpectNear(d.nu, (NormalAt(*s, u + h, v) - NormalAt(*s, u - h, v)) / (2 * h), 1e-6);
      ExpectNear(d.nv, (NormalAt(*s, u, v + h) - NormalAt(*s, u, v - h)) / (2 * h), 1e-6);
    }
  }
}

TEST(SurfaceDerivativesAt, PlaneAndPole) {
  MbPlane plane(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0.5, 0), MbVector3D(0, 1, 0.3));
  const Derivatives d = At(plane, 0.4, -2.0);
  EXPECT_EQ(d.nu.Length(), 0.0);
  EXPECT_EQ(d.nv.Length(), 0.0);
  // At a pole of the sphere su vanishes: the surface's own normal and derivatives stand.
  MbSphereSurface sphere(MbPlacement3D(), 2.0);
  for (double v : {sphere.GetVMin(), sphere.GetVMax()}) {
    const Derivatives p = At(sphere, 0.7, v);
    MbVector3D n, nu, nv;
    sphere._Normal(0.7, v, n);
    sphere._NormalU(0.7, v, nu);
    sphere._NormalV(0.7, v, nv);
    ExpectNear(p.n, n, 0.0);
    ExpectNear(p.nu, nu, 0.0);
    ExpectNear(p.nv, nv, 0.0);
    EXPECT_NEAR(std::fabs(p.n.z), 1.0, 1e-12);
  }
}

TEST(EdgeDistancesToOffsets, TwoPlanesPutTheContactsAtTheDistances) {
  // Planes through the z axis with unit normals n1, n2 in the x-y plane; the centre C solves
  // C.n1 = o1, C.n2 = o2 (the contacts are C - o1 n1 and C - o2 n2).
  for (double angle : {0.3, 1.0, kPi / 2 - 0.01, 2.0, 2.9}) {
    for (double r1 : {0.7, -0.7}) {
      for (double r2 : {1.3, -1.3}) {
        SCOPED_TRACE(testing::Message() << angle << " " << r1 << " " << r2);
        const MbVector3D n1(0, 1, 0), n2(std::sin(angle), -std::cos(angle), 0);
        double o1 = 0, o2 = 0;
        EdgeDistancesToOffsets(n1, n2, r1, r2, o1, o2);
        const double det = n1.x * n2.y - n1.y * n2.x;
        const double cx = (o1 * n2.y - o2 * n1.y) / det, cy = (n1.x * o2 - n2.x * o1) / det;
        const MbVector3D c(cx, cy, 0);
        const MbVector3D p1 = c - n1 * o1, p2 = c - n2 * o2;
        EXPECT_NEAR(p1.Length(), std::fabs(r2), 1e-9);
        EXPECT_NEAR(p2.Length(), std::fabs(r1), 1e-9);
      }
    }
  }
}

TEST(EdgeDistancesToOffsets, RightAngleWindowClampAndClosedForm) {
  const MbVector3D n1(1, 0, 0);
  double o1 = 0, o2 = 0;
  // Perpendicular, and within pi 1e-8 of it: unchanged.
  for (double off : {0.0, 0.5e-8 * kPi, -0.9e-8 * kPi}) {
    EdgeDistancesToOffsets(n1, MbVector3D(std::cos(kPi / 2 + off), std::sin(kPi / 2 + off), 0), 2.0, 3.0, o1,
                           o2);
    EXPECT_EQ(o1, 2.0);
    EXPECT_EQ(o2, 3.0);
  }
  // Just outside the window the formula is used.
  const double off = 2e-8 * kPi;
  EdgeDistancesToOffsets(n1, MbVector3D(std::cos(kPi / 2 + off), std::sin(kPi / 2 + off), 0), 2.0, 3.0, o1,
                         o2);
  EXPECT_NE(o1, 2.0);
  EXPECT_NEAR(o1, 2.0, 1e-6);
  // Parallel and opposite normals: the angle is clamped, large but finite offsets.
  const double clamp = 1.0 / std::sin(4 * kPi * 1e-7);
  EXPECT_NEAR(clamp, 7.96e5, 0.01e5);
  // Parallel normals with distances of one sign, and opposite ones with distances of two signs,
  // meet at the smallest angle; opposite normals with one sign at the largest.
  EdgeDistancesToOffsets(n1, MbVector3D(1, 0, 0), 1.0, 1.0, o1, o2);
  EXPECT_NEAR(o1, clamp * (1 + std::cos(4 * kPi * 1e-7)), 1.0);
  EXPECT_NEAR(o2, o1, 1e-6);
  EdgeDistancesToOffsets(n1, MbVector3D(-1, 0, 0), 1.0, -1.0, o1, o2);
  EXPECT_NEAR(o1, clamp * (1 + std::cos(4 * kPi * 1e-7)), 1.0);
  EXPECT_NEAR(o2, -o1, 1e-6);
  EdgeDistancesToOffsets(n1, MbVector3D(-1, 0, 0), 1.0, 1.0, o1, o2);
  EXPECT_TRUE(std::isfinite(o1) && std::isfinite(o2));
  EXPECT_LT(std::fabs(o1), 1e-5);
  // c = d = r: o = r (1 + cos phi) / sin phi, phi the angle between the normals.
  for (double phi : {0.4, 1.2, 2.5}) {
    EdgeDistancesToOffsets(n1, MbVector3D(std::cos(phi), std::sin(phi), 0), 0.5, 0.5, o1, o2);
    EXPECT_NEAR(o1, 0.5 * (1 + std::cos(phi)) / std::sin(phi), 1e-12);
    EXPECT_NEAR(o2, o1, 1e-12);
  }
  // A zero distance gives finite offsets: the other distance adds nothing.
  EdgeDistancesToOffsets(n1, MbVector3D(std::cos(1.0), std::sin(1.0), 0), 0.0, 2.0, o1, o2);
  EXPECT_EQ(o1, 0.0);
  EXPECT_NEAR(o2, 2.0 / std::sin(1.0), 1e-12);
  EdgeDistancesToOffsets(n1, MbVector3D(std::cos(1.0), std::sin(1.0), 0), 0.0, 0.0, o1, o2);
  EXPECT_EQ(o1, 0.0);
  EXPECT_EQ(o2, 0.0);
}

// ---- the free section ------------------------------------------------------------------------

namespace {

using Solver = int (*)(const MbSurface&, const MbSurface&, int, double, int, double, double, double&, double&,
                       double&, double&, MbCartPoint3D&, MbCartPoint3D&, MbVector3D&);

double Dist(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

MbCartPoint3D Point(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  return p;
}

} // namespace

TEST(SectionNewton, PerpendicularPlanesInBothForms) {
  // The floor z = 0 (normal +z, parameters x, y) and the wall x = 0 (normal +x, parameters y, z):
  // their line is the y axis.
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbPlane wall(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  struct Case {
    const char* name;
    Solver solve;
    bool alternate;
    double r1, r2, want1, want2; // the contacts' distances from the line
  } cases[] = {
      {"offset alternate", OffsetSectionAlternateNewton, true, 0.5, 0.5, 0.5, 0.5},
      {"offset", OffsetSectionNewton, false, 0.5, 0.5, 0.5, 0.5},
      {"distance alternate", DistanceSectionAlternateNewton, true, 1.0, 2.0, 2.0, 1.0},
      {"distance", DistanceSectionNewton, false, 1.0, 2.0, 2.0, 1.0},
  };
  for (const Case& k : cases) {
    // which 0 solves for the wall's y with its z held: singular at once. The alternating solver
    // gives up there (nothing moved); the fixed one falls back on the alternating with which 1.
    for (int which : {1, 0}) {
      SCOPED_TRACE(testing::Message() << k.name << " which " << which);
      double u1 = 3.0, v1 = 0.7, u2 = 0.7, v2 = 0.2;
      MbCartPoint3D p1, p2;
      MbVector3D dir;
      const int result = k.solve(floor, wall, which, 1e-10, 20, k.r1, k.r2, u1, v1, u2, v2, p1, p2, dir);
      if (k.alternate && which == 0) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(u1, 3.0);
        EXPECT_EQ(v2, 0.2);
        continue;
      }
      ASSERT_EQ(result, 1);
      EXPECT_NEAR(std::hypot(p1.x, p1.z), k.want1, 1e-9);
      EXPECT_NEAR(std::hypot(p2.x, p2.z), k.want2, 1e-9);
      EXPECT_NEAR(p1.z, 0.0, 1e-12);
      EXPECT_NEAR(p2.x, 0.0, 1e-12);
      // dir runs along the line.
      EXPECT_NEAR(std::fabs(dir.y), dir.Length(), 1e-12);
      EXPECT_GT(dir.Length(), 0.5);
      // The contacts are the surfaces' points at the answer.
      EXPECT_LT(Dist(p1, Point(floor, u1, v1)), 1e-9);
      EXPECT_LT(Dist(p2, Point(wall, u2, v2)), 1e-9);
    }
  }
}

TEST(SectionNewton, BallOnAPlaneBesideACylinder) {
  // The ball of radius r resting on the floor against the outside of an upright cylinder of radius
  // R: its centre at distance R + r from the axis and at height r.
  const double R = 2.0, r = 0.5;
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbCylinderSurface cylinder(MbPlacement3D(), R, 3.0);
  for (Solver solve : {OffsetSectionNewton, OffsetSectionAlternateNewton}) {
    double u1 = 2.3, v1 = 0.4, u2 = 0.3, v2 = 0.05;
    MbCartPoint3D p1, p2;
    MbVector3D dir;
    const int which = 1; // the cylinder's angle held, its height solved
    ASSERT_EQ(solve(floor, cylinder, which, 1e-10, 30, r, r, u1, v1, u2, v2, p1, p2, dir), 1);
    MbVector3D n1, n2;
    floor._Normal(u1, v1, n1);
    cylinder._Normal(u2, v2, n2);
    const MbCartPoint3D c1(p1.x + r * n1.x, p1.y + r * n1.y, p1.z + r * n1.z);
    const MbCartPoint3D c2(p2.x + r * n2.x, p2.y + r * n2.y, p2.z + r * n2.z);
    EXPECT_LT(Dist(c1, c2), 1e-9);
    EXPECT_NEAR(std::hypot(c1.x, c1.y), R + r, 1e-9);
    EXPECT_NEAR(c1.z, r, 1e-9);
    EXPECT_NEAR(p1.z, 0.0, 1e-12);
    EXPECT_NEAR(std::hypot(p2.x, p2.y), R, 1e-9);
    // Along the band: the circle about the axis, tangent there.
    EXPECT_NEAR(dir.x * c1.x + dir.y * c1.y, 0.0, 1e-9);
  }
}

TEST(SectionNewton, BudgetsAndHostileStarts) {
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbCylinderSurface cylinder(MbPlacement3D(), 2.0, 3.0);
  MbCartPoint3D p1, p2;
  MbVector3D dir;
  // A budget of 0 allows one step: the variables moved once, the budget spent.
  double u1 = 2.3, v1 = 0.4, u2 = 0.3, v2 = 0.05;
  EXPECT_EQ(OffsetSectionAlternateNewton(floor, cylinder, 1, 1e-12, 0, 0.5, 0.5, u1, v1, u2, v2, p1, p2, dir),
            0);
  EXPECT_NE(v2, 0.05);
  // A start that is not finite ends with -1.
  double bad = std::nan("");
  for (Solver solve : {OffsetSectionNewton, OffsetSectionAlternateNewton, DistanceSectionNewton,
                       DistanceSectionAlternateNewton}) {
    double a = 1, b = 1, c = bad, d = 1;
    EXPECT_EQ(solve(floor, cylinder, 1, 1e-10, 10, 0.5, 0.5, a, b, c, d, p1, p2, dir), -1);
  }
  // Parallel planes have no section of these offsets: never 1, and the solvers end.
  MbPlane lid(MbCartPoint3D(0, 0, 5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  double a = 0, b = 0, c = 0, d = 0;
  EXPECT_NE(OffsetSectionNewton(floor, lid, 0, 1e-10, 10, 0.5, 0.5, a, b, c, d, p1, p2, dir), 1);
}

TEST(SectionNewton, AnAcceptedDegenerateIterateFillsTheContacts) {
  // which 0 is singular on the two planes; started at the solution, the degenerate exit accepts it
  // and hands on its contacts and direction, not what the outputs held.
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbPlane wall(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  for (Solver solve : {OffsetSectionNewton, OffsetSectionAlternateNewton, DistanceSectionNewton,
                       DistanceSectionAlternateNewton}) {
    double u1 = 0.5, v1 = 0.7, u2 = 0.7, v2 = 0.5;
    MbCartPoint3D p1(9, 9, 9), p2(9, 9, 9);
    MbVector3D dir(9, 9, 9);
    ASSERT_EQ(solve(floor, wall, 0, 1e-10, 5, 0.5, 0.5, u1, v1, u2, v2, p1, p2, dir), 1);
    EXPECT_LT(Dist(p1, MbCartPoint3D(0.5, 0.7, 0)), 1e-12);
    EXPECT_LT(Dist(p2, MbCartPoint3D(0, 0.7, 0.5)), 1e-12);
    EXPECT_NEAR(std::fabs(dir.y), 1.0, 1e-12);
  }
}

// ---- the section in a plane ------------------------------------------------------------------

TEST(PlaneSectionNewton, PlanesAndACylinderInBothForms) {
  using PlaneSolver = int (*)(const MbSurface&, const MbSurface&, const MbCartPoint3D&, MbVector3D&, double,
                              int, double, double, double&, double&, double&, double&);
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbPlane wall(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  struct Case {
    PlaneSolver solve;
    double r1, r2, want1, want2;
  } cases[] = {
      {OffsetPlaneSectionNewton, 0.5, 0.5, 0.5, 0.5},
      {DistancePlaneSectionNewton, 1.0, 2.0, 2.0, 1.0},
  };
  for (const Case& k : cases) {
    MbVector3D dir(0, 2, 0);
    const MbCartPoint3D p0(0.3, 1.5, -0.2);
    double u1 = 3.0, v1 = 0.7, u2 = 0.1, v2 = 0.2;
    ASSERT_EQ(k.solve(floor, wall, p0, dir, 1e-12, 20, k.r1, k.r2, u1, v1, u2, v2), 1);
    EXPECT_DOUBLE_EQ(dir.Length(), 1.0); // normalised in place
    const MbCartPoint3D p1 = Point(floor, u1, v1), p2 = Point(wall, u2, v2);
    EXPECT_NEAR(std::hypot(p1.x, p1.z), k.want1, 1e-9);
    EXPECT_NEAR(std::hypot(p2.x, p2.z), k.want2, 1e-9);
    EXPECT_NEAR(p1.y, 1.5, 1e-9); // the section lies in the plane y = 1.5
    EXPECT_NEAR(p2.y, 1.5, 1e-9);
    // Started at the solution: 1 at once, nothing moved.
    const double a = u1, b = v1, c = u2, d = v2;
    ASSERT_EQ(k.solve(floor, wall, p0, dir, 1e-9, 20, k.r1, k.r2, u1, v1, u2, v2), 1);
    EXPECT_EQ(u1, a);
    EXPECT_EQ(v1, b);
    EXPECT_EQ(u2, c);
    EXPECT_EQ(v2, d);
  }
  // The ball beside the cylinder, in the plane x = 0.
  const double R = 2.0, r = 0.5;
  MbCylinderSurface cylinder(MbPlacement3D(), R, 3.0);
  MbVector3D dir(1, 0, 0);
  double u1 = 0.2, v1 = 2.3, u2 = 1.3, v2 = 0.05;
  ASSERT_EQ(
      OffsetPlaneSectionNewton(floor, cylinder, MbCartPoint3D(0, 0, 0), dir, 1e-12, 30, r, r, u1, v1, u2, v2),
      1);
  const MbCartPoint3D p1 = Point(floor, u1, v1), p2 = Point(cylinder, u2, v2);
  EXPECT_NEAR(p1.x, 0.0, 1e-9);
  EXPECT_NEAR(p1.y, R + r, 1e-9);
  EXPECT_NEAR(std::hypot(p2.x, p2.y), R, 1e-9);
  EXPECT_NEAR(p2.z, r, 1e-9);
  // A budget of 0 allows one step.
  u1 = 0.2, v1 = 2.3, u2 = 1.3, v2 = 0.05;
  EXPECT_EQ(
      OffsetPlaneSectionNewton(floor, cylinder, MbCartPoint3D(0, 0, 0), dir, 1e-12, 0, r, r, u1, v1, u2, v2),
      0);
  EXPECT_NE(v2, 0.05);
}

// ---- the second contact on a curve -----------------------------------------------------------

TEST(CurveSectionNewton, TheBallTouchesTheCylinderOnItsGenerator) {
  // The generator u = pi/2 of the upright cylinder as a 2D segment (s over [0, 1], z = 3 s).
  const double R = 2.0, r = 0.5;
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbCylinderSurface cylinder(MbPlacement3D(), R, 3.0);
  MbLineSegment generator(MbCartPoint(kPi / 2, 0.0), MbCartPoint(kPi / 2, 1.0));
  using CurveSolver = int (*)(const MbSurface&, const MbSurface&, const MbCurve2D&, double, int, double,
                              double, double&, double&, double&);
  for (CurveSolver solve : {OffsetCurveSectionNewton, DistanceCurveSectionNewton}) {
    double u1 = 0.4, v1 = 2.2, s = 0.4;
    ASSERT_EQ(solve(floor, cylinder, generator, 1e-10, 30, r, r, u1, v1, s), 1);
    MbCartPoint uv;
    generator._PointOn(s, uv);
    const MbCartPoint3D p1 = Point(floor, u1, v1), p2 = Point(cylinder, uv.x, uv.y);
    if (solve == OffsetCurveSectionNewton) {
      // The ball of radius r: centre at (0, R + r, r).
      EXPECT_NEAR(p1.x, 0.0, 1e-9);
      EXPECT_NEAR(p1.y, R + r, 1e-9);
      EXPECT_NEAR(p2.z, r, 1e-9);
    } else {
      // Perpendicular normals: the distance form's offsets are the distances themselves.
      EXPECT_NEAR(p1.y, R + r, 1e-9);
      EXPECT_NEAR(p2.z, r, 1e-9);
    }
    EXPECT_NEAR(std::hypot(p2.x, p2.y), R, 1e-12);
  }
  // A budget of 0 allows one step; a start that is not finite gives -1.
  double u1 = 0.4, v1 = 2.2, s = 0.4;
  EXPECT_EQ(OffsetCurveSectionNewton(floor, cylinder, generator, 1e-12, 0, r, r, u1, v1, s), 0);
  EXPECT_NE(s, 0.4);
  s = std::nan("");
  EXPECT_EQ(OffsetCurveSectionNewton(floor, cylinder, generator, 1e-12, 5, r, r, u1, v1, s), -1);
}

// ---- the section at a point ------------------------------------------------------------------

TEST(PointSectionNewton, TheCentreAtADistanceFromThePointInItsPlane) {
  // The floor z = 0, the point (0, 0, 1), the section plane x = 0: the centre (0, y, 0.5) at
  // distance 1 from the point, so y = sqrt(0.75).
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  const MbCartPoint3D c(0, 0, 1);
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    MbVector3D dir(3, 0, 0);
    double u = 0.2, v = 0.6;
    const int result = form == 0 ? OffsetPointSectionNewton(floor, c, dir, 1e-12, 20, 0.5, -1.0, u, v)
                                 : DistancePointSectionNewton(floor, c, dir, MbVector3D(0, 1, 0), 1e-12, 20,
                                                              0.5, 1.0, u, v); // perpendicular: as given
    ASSERT_EQ(result, 1);
    EXPECT_DOUBLE_EQ(dir.Length(), 1.0);
    EXPECT_NEAR(u, 0.0, 1e-9);
    EXPECT_NEAR(v, std::sqrt(0.75), 1e-9);
  }
  // On a sphere the centre is checked in space: |Q - c| = rho and in the plane.
  MbSphereSurface sphere(MbPlacement3D(), 2.0);
  MbVector3D dir(0, 1, 0);
  double u = 0.3, v = 0.4;
  const MbCartPoint3D far(0, 0, 3.5);
  ASSERT_EQ(OffsetPointSectionNewton(sphere, far, dir, 1e-12, 30, 0.5, 1.5, u, v), 1);
  MbCartPoint3D p;
  MbVector3D n;
  sphere._PointOn(u, v, p);
  sphere._Normal(u, v, n);
  const MbCartPoint3D q(p.x + 0.5 * n.x, p.y + 0.5 * n.y, p.z + 0.5 * n.z);
  EXPECT_NEAR(Dist(q, far), 1.5, 1e-9);
  EXPECT_NEAR(q.y, 0.0, 1e-9);
  // A budget of 0 allows one step.
  u = 0.3, v = 0.4;
  EXPECT_EQ(OffsetPointSectionNewton(sphere, far, dir, 1e-14, 0, 0.5, 1.5, u, v), 0);
  EXPECT_NE(v, 0.4);
}

// ---- the section at a spine ------------------------------------------------------------------

TEST(SpineSectionNewton, TheCentreInTheSpinesNormalPlane) {
  // The spine: the y axis, where the floor z = 0 meets the wall x = 0. The contact runs on the
  // floor's line y = 0.6; the centre 0.5 above it at distance 1 from the spine: x = sqrt(0.75).
  // The edge holds its surfaces by their counts: they live on the heap, held here too.
  MbPlane* floorHeld = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbPlane* wallHeld = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  ++floorHeld->useCount;
  ++wallHeld->useCount;
  const MbPlane& floor = *floorHeld;
  const MbPlane& wall = *wallHeld;
  MbLineSegment3D axis(MbCartPoint3D(0, -5, 0), MbCartPoint3D(0, 5, 0));
  auto edgeHeld = std::make_unique<MbSurfaceIntersectionCurve>(
      floor, MbLineSegment(MbCartPoint(0, -5), MbCartPoint(0, 5)), wall,
      MbLineSegment(MbCartPoint(-5, 0), MbCartPoint(5, 0)), 0, false, false);
  const MbSurfaceIntersectionCurve& edge = *edgeHeld;
  MbLineSegment across(MbCartPoint(-3, 0.6), MbCartPoint(3, 0.6));
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    double t = 0.4, u = 0, v = 0, s = 0.8;
    // The distance form with the wall's normal (perpendicular to the floor's): the offsets as given.
    const int result =
        form == 0 ? OffsetSpineSectionNewton(axis, floor, across, 1e-12, 30, 1.0, 0.5, t, u, v, s)
                  : DistanceSpineSectionNewton(edge, true, floor, across, 1e-12, 30, 1.0, 0.5, t, u, v, s);
    ASSERT_EQ(result, 1);
    MbCartPoint uv;
    across._PointOn(s, uv);
    EXPECT_NEAR(uv.x, std::sqrt(0.75), 1e-9);
    EXPECT_NEAR(u, uv.x, 1e-9);
    EXPECT_NEAR(v, 0.6, 1e-12);
    MbCartPoint3D C;
    (form == 0 ? static_cast<const MbCurve3D&>(axis) : edge)._PointOn(t, C);
    EXPECT_NEAR(C.y, 0.6, 1e-9);
  }
  double t = std::nan(""), u = 0, v = 0, s = 0.8;
  EXPECT_EQ(OffsetSpineSectionNewton(axis, floor, across, 1e-12, 30, 1.0, 0.5, t, u, v, s), -1);
  edgeHeld.reset();
  floorHeld->Release();
  wallHeld->Release();
}

// ---- estimates of a section at a curve parameter ---------------------------------------------

TEST(SectionEstimate, PerpendicularPlanesInBothFormsAndByProjection) {
  // The edge along the y axis between the floor (parameters x, y) and the wall (y, z).
  MbPlane* floorHeld = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbPlane* wallHeld = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  ++floorHeld->useCount;
  ++wallHeld->useCount;
  {
    const MbSurfaceIntersectionCurve edge(*floorHeld, MbLineSegment(MbCartPoint(0, -5), MbCartPoint(0, 5)),
                                          *wallHeld, MbLineSegment(MbCartPoint(-5, 0), MbCartPoint(5, 0)), 0,
                                          false, false);
    using Estimator = bool (*)(const MbSurfaceIntersectionCurve&, double, double, double, MbCartPoint3D&,
                               MbVector3D&, MbCartPoint&, MbCartPoint&);
    struct Case {
      const char* name;
      Estimator estimate;
      double r1, r2, x1, z2; // the floor's x and the wall's z of the estimate
    } cases[] = {
        {"offset", OffsetSectionEstimate, 0.5, 0.5, 0.25, 0.25},   // half of r / k, k = 1
        {"distance", DistanceSectionEstimate, 1.0, 2.0, 1.0, 0.5}, // half of |r2| and |r1|
        {"offset projection", OffsetSectionProjection, 0.5, 0.5, 0.5, 0.5},
        {"distance projection", DistanceSectionProjection, 1.0, 2.0, 2.0, 1.0},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      MbCartPoint3D mid;
      MbVector3D tangent;
      MbCartPoint uv1, uv2;
      ASSERT_TRUE(k.estimate(edge, 0.3, k.r1, k.r2, mid, tangent, uv1, uv2));
      EXPECT_NEAR(mid.y, -2.0, 1e-12);
      EXPECT_NEAR(std::fabs(tangent.y), 1.0, 1e-12);
      EXPECT_NEAR(uv1.x, k.x1, 1e-9);
      EXPECT_NEAR(uv1.y, -2.0, 1e-9);
      EXPECT_NEAR(uv2.x, -2.0, 1e-9);
      EXPECT_NEAR(uv2.y, k.z2, 1e-9);
    }
  }
  floorHeld->Release();
  wallHeld->Release();
}

TEST(SectionEstimate, TheProjectionStaysNextToTheCurveAtTheSeam) {
  // The level circle of an upright cylinder: its image on the cylinder runs up to the seam.
  MbCylinderSurface* cylHeld = new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0);
  MbPlane* levelHeld = new MbPlane(MbCartPoint3D(0, 0, 0.5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  ++cylHeld->useCount;
  ++levelHeld->useCount;
  {
    const MbSurfaceIntersectionCurve edge(*levelHeld, MbCircle(MbCartPoint(0, 0), 2.0), *cylHeld,
                                          MbLineSegment(MbCartPoint(0, 0.5), MbCartPoint(2 * kPi, 0.5)), 0,
                                          false, false);
    for (double t : {edge.GetTMin() + 1e-4, edge.GetTMax() - 1e-4, edge.GetTMax() - 1e-7}) {
      SCOPED_TRACE(t);
      MbCartPoint a, b;
      ASSERT_TRUE(edge.PointOn(t, a, b));
      MbCartPoint3D mid;
      MbVector3D tangent;
      MbCartPoint uv1, uv2;
      ASSERT_TRUE(OffsetSectionProjection(edge, t, 0.3, 0.3, mid, tangent, uv1, uv2));
      EXPECT_NEAR(uv2.x, b.x, 1e-6); // the same angle, on the curve's side of the seam
      EXPECT_NEAR(uv2.y, 0.5 + 0.3, 1e-9);
      EXPECT_NEAR(std::hypot(uv1.x, uv1.y), 2.3, 1e-9);
    }
  }
  cylHeld->Release();
  levelHeld->Release();
}

// ---- the search for a first section ----------------------------------------------------------

namespace {

// An intersection curve over two heap surfaces held by their counts, the way edges hold them.
template <class Curve = MbSurfaceIntersectionCurve>
struct HeldEdge {
  MbSurface* s1;
  MbSurface* s2;
  std::unique_ptr<Curve> curve;
  HeldEdge(MbSurface* a, const MbCurve2D& c1, MbSurface* b, const MbCurve2D& c2) : s1(a), s2(b) {
    ++s1->useCount;
    ++s2->useCount;
    curve = std::make_unique<Curve>(*s1, c1, *s2, c2, 0, false, false);
  }
  ~HeldEdge() {
    curve.reset();
    s1->Release();
    s2->Release();
  }
};

// An edge whose deviation step is whatever the test sets; it counts the steps asked for.
class SteppedEdge : public MbSurfaceIntersectionCurve {
public:
  using MbSurfaceIntersectionCurve::MbSurfaceIntersectionCurve;
  double DeviationStep(double, double) const override {
    ++asked;
    return step;
  }
  double step = 0.0;
  mutable int asked = 0;
};

MbVector3D Normal(const MbSurface& s, const MbCartPoint& uv) {
  MbVector3D n;
  s._Normal(uv.x, uv.y, n);
  return n;
}

MbCartPoint3D Point(const MbSurface& s, const MbCartPoint& uv) { return Point(s, uv.x, uv.y); }

MbCartPoint3D Moved(const MbCartPoint3D& p, const MbVector3D& d, double a) {
  return MbCartPoint3D(p.x + a * d.x, p.y + a * d.y, p.z + a * d.z);
}

// What every found section must be, checked against the surfaces, not the solver: the contacts are
// the surfaces' points at the parameters, and in the offset form the two centres p + r n meet.
void ExpectOffsetSection(const MbSurface& s1, const MbSurface& s2, double r1, double r2,
                         const MbCartPoint& uv1, const MbCartPoint& uv2, const MbCartPoint3D& p1,
                         const MbCartPoint3D& p2) {
  EXPECT_LT(Dist(p1, Point(s1, uv1)), 1e-7);
  EXPECT_LT(Dist(p2, Point(s2, uv2)), 1e-7);
  EXPECT_LT(Dist(Moved(p1, Normal(s1, uv1), r1), Moved(p2, Normal(s2, uv2), r2)), 1e-7);
}

struct Domain {
  double umin, umax, vmin, vmax;
  bool uc, vc;
  explicit Domain(const MbSurface& s)
      : umin(s.GetUMin()), umax(s.GetUMax()), vmin(s.GetVMin()), vmax(s.GetVMax()), uc(s.IsUClosed()),
        vc(s.IsVClosed()) {}
};

using AlongSearch = bool (*)(const MbSurfaceIntersectionCurve&, double, double, double, const double&,
                             const double&, const double&, const double&, bool, bool, const double&,
                             const double&, const double&, const double&, bool, bool, MbCartPoint3D&,
                             MbCartPoint3D&, MbVector3D&, MbCartPoint&, MbCartPoint&, double&);
using NearSearch = bool (*)(const MbSurface&, const MbSurface&, double, double, const double&, const double&,
                            const double&, const double&, bool, bool, const double&, const double&,
                            const double&, const double&, bool, bool, MbCartPoint3D&, MbCartPoint3D&,
                            MbVector3D&, MbCartPoint&, MbCartPoint&);

struct Found {
  bool ok = false;
  MbCartPoint3D p1, p2;
  MbVector3D dir;
  MbCartPoint uv1, uv2;
  double t = 0.0;
};

Found Along(AlongSearch search, const MbSurfaceIntersectionCurve& curve, double r1, double r2) {
  const Domain a(*curve.GetOneSurfacePnt()), b(*curve.GetTwoSurfacePnt());
  Found f;
  f.ok = search(curve, r1, r2, Math3D::deviateSag, a.umin, a.umax, a.vmin, a.vmax, a.uc, a.vc, b.umin, b.umax,
                b.vmin, b.vmax, b.uc, b.vc, f.p1, f.p2, f.dir, f.uv1, f.uv2, f.t);
  return f;
}

Found Near(NearSearch search, const MbSurface& s1, const MbSurface& s2, double r1, double r2) {
  const Domain a(s1), b(s2);
  Found f;
  f.ok = search(s1, s2, r1, r2, a.umin, a.umax, a.vmin, a.vmax, a.uc, a.vc, b.umin, b.umax, b.vmin, b.vmax,
                b.uc, b.vc, f.p1, f.p2, f.dir, f.uv1, f.uv2);
  return f;
}

// The floor z = 0 and the plane through the y axis rising at angle alpha from the floor's +x side.
// Their edge is the y axis; the floor's 2D line x = 0 and the slope's u = y, v = 0.
HeldEdge<> Wedge(double alpha) {
  return HeldEdge<>(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)),
                    MbLineSegment(MbCartPoint(0, -5), MbCartPoint(0, 5)),
                    new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0),
                                MbVector3D(std::cos(alpha), 0, std::sin(alpha))),
                    MbLineSegment(MbCartPoint(-5, 0), MbCartPoint(5, 0)));
}

// The distance of a point from the y axis.
double FromAxis(const MbCartPoint3D& p) { return std::hypot(p.x, p.z); }

} // namespace

TEST(SectionStartAlong, TheBallBetweenTwoPlanesAtAnAngle) {
  // A ball of radius r touching both sides of a wedge of opening theta touches each at r / tan(theta / 2)
  // from the edge; the distance form puts the contacts at |r2| and |r1| from it.
  for (double alpha : {kPi / 2, 1.0, 2.2}) {
    const HeldEdge<> edge = Wedge(alpha);
    for (double r1 : {0.4, -0.4}) {
      for (double r2 : {0.4, -0.4}) {
        SCOPED_TRACE(testing::Message() << alpha << " " << r1 << " " << r2);
        const Found f = Along(OffsetSectionStartAlong, *edge.curve, r1, r2);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.t, edge.curve->GetTMin()); // the first point admits a section
        ExpectOffsetSection(*edge.s1, *edge.s2, r1, r2, f.uv1, f.uv2, f.p1, f.p2);
        // The centre's side of each plane is that of its sign: the wedge it sits in opens at alpha or
        // pi - alpha.
        const double theta = r1 * r2 > 0 ? alpha : kPi - alpha;
        EXPECT_NEAR(FromAxis(f.p1), 0.4 / std::tan(theta / 2), 1e-7);
        EXPECT_NEAR(FromAxis(f.p2), 0.4 / std::tan(theta / 2), 1e-7);
        EXPECT_NEAR(std::fabs(f.dir.y), f.dir.Length(), 1e-9); // along the edge
        EXPECT_GT(f.dir.y, 0.0);                               // and turned along the curve
        const Found d = Along(DistanceSectionStartAlong, *edge.curve, 2 * r1, r2);
        ASSERT_TRUE(d.ok);
        EXPECT_LT(Dist(d.p1, Point(*edge.s1, d.uv1)), 1e-7);
        EXPECT_NEAR(FromAxis(d.p1), std::fabs(r2), 1e-7);
        EXPECT_NEAR(FromAxis(d.p2), std::fabs(2 * r1), 1e-7);
      }
    }
  }
}

TEST(SectionStartAlong, TheBallBetweenAPlaneAndACylinder) {
  // The level circle where the plane z = 0.5 cuts the upright cylinder of radius R: a ball of radius
  // r in each of the four corners has its centre at |R +- r| from the axis and 0.5 +- r high.
  const double R = 2.0, r = 0.3;
  HeldEdge<> edge(new MbPlane(MbCartPoint3D(0, 0, 0.5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)),
                  MbCircle(MbCartPoint(0, 0), R), new MbCylinderSurface(MbPlacement3D(), R, 1.0),
                  MbLineSegment(MbCartPoint(0, 0.5), MbCartPoint(2 * kPi, 0.5)));
  for (double r1 : {r, -r}) {
    for (double r2 : {r, -r}) {
      SCOPED_TRACE(testing::Message() << r1 << " " << r2);
      for (AlongSearch search : {OffsetSectionStartAlong, DistanceSectionStartAlong}) {
        const Found f = Along(search, *edge.curve, r1, r2);
        ASSERT_TRUE(f.ok);
        EXPECT_LT(Dist(f.p1, Point(*edge.s1, f.uv1)), 1e-7);
        EXPECT_LT(Dist(f.p2, Point(*edge.s2, f.uv2)), 1e-7);
        EXPECT_NEAR(f.p1.z, 0.5, 1e-12);
        EXPECT_NEAR(std::hypot(f.p2.x, f.p2.y), R, 1e-9);
        // Both normals are perpendicular: the distance form's offsets are its values, and both
        // forms find the same ball.
        const MbCartPoint3D c = Moved(f.p1, Normal(*edge.s1, f.uv1), r1);
        EXPECT_LT(Dist(c, Moved(f.p2, Normal(*edge.s2, f.uv2), r2)), 1e-7);
        EXPECT_NEAR(std::fabs(c.z - 0.5), r, 1e-7);
        EXPECT_NEAR(std::fabs(std::hypot(c.x, c.y) - R), r, 1e-7);
        // The parameters are inside the boxes.
        EXPECT_GE(f.uv2.x, edge.s2->GetUMin());
        EXPECT_LT(f.uv2.x, edge.s2->GetUMax());
      }
    }
  }
}

TEST(SectionStartAlong, TheWalkEndsOnEveryStep) {
  // Two coincident planes: no trial can be made (N1 x N2 = 0), so the walk runs to the end. The
  // curve is 1e-3 long, so that its least step (GetTRegion) is a few thousandths of its range.
  const MbLineSegment line(MbCartPoint(0, 0), MbCartPoint(1e-3, 0));
  HeldEdge<SteppedEdge> edge(
      new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)), line,
      new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)), line);
  SteppedEdge& curve = *edge.curve;
  const double span = curve.GetTMax() - curve.GetTMin();
  MbCartPoint end1, end2;
  ASSERT_TRUE(curve.PointOn(curve.GetTMax(), end1, end2));
  struct Case {
    const char* name;
    double step;
    int most; // the steps the walk may ask for
  } cases[] = {
      {"zero step: raised to the least step", 0.0, int(span / curve.GetTRegion()) + 2},
      {"no number", std::nan(""), 1},
      {"infinite", HUGE_VAL, 1},
      {"negative", -1.0, int(span / curve.GetTRegion()) + 2},
      {"longer than the curve: a quarter, then the end", 10 * span, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (AlongSearch search : {OffsetSectionStartAlong, DistanceSectionStartAlong}) {
      curve.step = k.step;
      curve.asked = 0;
      const Found f = Along(search, curve, 0.1, 0.1);
      EXPECT_FALSE(f.ok);
      EXPECT_GE(curve.asked, 1);
      EXPECT_LE(curve.asked, k.most);
      if (k.most > 1) {
        // The last trial was made at the end.
        EXPECT_NEAR(f.uv1.x, end1.x, 1e-12);
        EXPECT_NEAR(f.uv2.x, end2.x, 1e-12);
      }
    }
  }
  // A step of 4 ranges asks twice: at the start and, a quarter on, at the end.
  curve.step = 4 * span;
  curve.asked = 0;
  EXPECT_FALSE(Along(OffsetSectionStartAlong, curve, 0.1, 0.1).ok);
  EXPECT_EQ(curve.asked, 2);
}

TEST(SectionStartAlong, HostileValuesEndTheWalk) {
  const HeldEdge<> edge = Wedge(1.0);
  for (double bad : {std::nan(""), HUGE_VAL}) {
    for (AlongSearch search : {OffsetSectionStartAlong, DistanceSectionStartAlong}) {
      EXPECT_FALSE(Along(search, *edge.curve, bad, 0.3).ok);
      EXPECT_FALSE(Along(search, *edge.curve, 0.3, bad).ok);
    }
  }
}

namespace {

// Surfaces that remember where their normal was asked for.
template <class Base>
class Recording : public Base {
public:
  using Base::Base;
  void _Normal(double u, double v, MbVector3D& n) const override {
    asked.push_back(MbCartPoint(u, v));
    Base::_Normal(u, v, n);
  }
  mutable std::vector<MbCartPoint> asked;
};

} // namespace

TEST(SectionStartNear, TriesTheEightSignPatternsInTurn) {
  // The floor z = 0 and a ball of radius 1 below it with its axis along x, so that its nearest
  // point (1, 2, -4) lies on its equator. No section of offsets 0.1 exists: every pattern is
  // tried, and the normals asked for last are the eight trials.
  const int want[8][4] = {{1, 1, 1, 1},     {-1, 1, 1, 1},   {-1, -1, 1, 1}, {-1, -1, -1, 1},
                          {-1, -1, -1, -1}, {1, -1, -1, -1}, {1, 1, -1, -1}, {1, 1, 1, -1}};
  const double r1 = 0.1, r2 = -0.15;
  for (NearSearch search : {OffsetSectionStartNear, DistanceSectionStartNear}) {
    Recording<MbPlane> floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
    Recording<MbSphereSurface> ball(
        MbPlacement3D(MbCartPoint3D(1, 2, -5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 1.0);
    EXPECT_FALSE(Near(search, floor, ball, r1, r2).ok);
    ASSERT_GE(floor.asked.size(), 8u);
    ASSERT_GE(ball.asked.size(), 8u);
    const MbCartPoint* a = &floor.asked[floor.asked.size() - 8];
    const MbCartPoint* b = &ball.asked[ball.asked.size() - 8];
    // The nearest points and the trial offsets r / |S| (the floor's derivatives are unit, the
    // ball's of length 1 at its equator).
    const MbCartPoint base1((a[0].x + a[4].x) / 2, (a[0].y + a[4].y) / 2);
    const MbCartPoint base2((b[0].x + b[4].x) / 2, (b[0].y + b[4].y) / 2);
    EXPECT_NEAR(base1.x, 1.0, 1e-6);
    EXPECT_NEAR(base1.y, 2.0, 1e-6);
    EXPECT_LT(Dist(Point(ball, base2), MbCartPoint3D(1, 2, -4)), 1e-6);
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(a[i].x - base1.x, want[i][0] * r1, 1e-6);
      EXPECT_NEAR(a[i].y - base1.y, want[i][1] * r1, 1e-6);
      EXPECT_NEAR(b[i].x - base2.x, want[i][2] * r2, 1e-6);
      EXPECT_NEAR(b[i].y - base2.y, want[i][3] * r2, 1e-6);
    }
  }
}

TEST(SectionStartNear, TheBallBetweenTwoPlanesAndBesideACylinder) {
  // Surfaces that meet: the nearest points are a common point, and the ball is found beside it.
  for (double alpha : {kPi / 2, 1.0}) {
    SCOPED_TRACE(alpha);
    const HeldEdge<> edge = Wedge(alpha);
    const Found f = Near(OffsetSectionStartNear, *edge.s1, *edge.s2, 0.4, 0.4);
    ASSERT_TRUE(f.ok);
    ExpectOffsetSection(*edge.s1, *edge.s2, 0.4, 0.4, f.uv1, f.uv2, f.p1, f.p2);
    EXPECT_NEAR(FromAxis(f.p1), 0.4 / std::tan(alpha / 2), 1e-7);
    EXPECT_NEAR(std::fabs(f.dir.y), f.dir.Length(), 1e-9);
    const Found d = Near(DistanceSectionStartNear, *edge.s1, *edge.s2, 1.0, 0.5);
    ASSERT_TRUE(d.ok);
    EXPECT_NEAR(FromAxis(d.p1), 0.5, 1e-7);
    EXPECT_NEAR(FromAxis(d.p2), 1.0, 1e-7);
  }
  const double R = 2.0, r = 0.3;
  MbPlane floor(MbCartPoint3D(0, 0, 0.5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbCylinderSurface cylinder(MbPlacement3D(), R, 1.0);
  const Found f = Near(OffsetSectionStartNear, floor, cylinder, r, r);
  ASSERT_TRUE(f.ok);
  ExpectOffsetSection(floor, cylinder, r, r, f.uv1, f.uv2, f.p1, f.p2);
  const MbCartPoint3D c = Moved(f.p1, Normal(floor, f.uv1), r);
  EXPECT_NEAR(std::fabs(std::hypot(c.x, c.y) - R), r, 1e-7);
  EXPECT_NEAR(std::fabs(c.z - 0.5), r, 1e-7);
}

TEST(SectionStartNear, APoleGivesNoTrialOffsetAlongItsVanishingDerivative) {
  // The ball of radius 2 about (0, 0, -3) comes nearest to the floor z = 0 at its pole, where the
  // derivative along u all but vanishes. A ball of radius r touching both (outside the first, below
  // the floor) has its centre r below the floor at 2 + r from (0, 0, -3). A trial offset of r / |Su|
  // there throws u out by r 1e8 / 2, where the Newton steps of u no longer register.
  MbSphereSurface ball(MbCartPoint3D(0, 0, -3), 2.0);
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  for (double r : {0.8, 5.0}) {
    SCOPED_TRACE(r);
    const Found f = Near(OffsetSectionStartNear, ball, floor, r, -r);
    ASSERT_TRUE(f.ok);
    ExpectOffsetSection(ball, floor, r, -r, f.uv1, f.uv2, f.p1, f.p2);
    const MbCartPoint3D c = Moved(f.p2, Normal(floor, f.uv2), -r);
    EXPECT_NEAR(c.z, -r, 1e-7);
    EXPECT_NEAR(std::hypot(c.x, c.y), std::sqrt((2 + r) * (2 + r) - (3 - r) * (3 - r)), 1e-7);
    EXPECT_GE(f.uv1.x, ball.GetUMin());
    EXPECT_LE(f.uv1.x, ball.GetUMax());
  }
}

TEST(SectionStartNear, HostileValuesGiveFalse) {
  const HeldEdge<> edge = Wedge(1.0);
  for (double bad : {std::nan(""), HUGE_VAL})
    for (NearSearch search : {OffsetSectionStartNear, DistanceSectionStartNear}) {
      EXPECT_FALSE(Near(search, *edge.s1, *edge.s2, bad, 0.3).ok);
      EXPECT_FALSE(Near(search, *edge.s1, *edge.s2, 0.3, bad).ok);
    }
}
