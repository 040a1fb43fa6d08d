// The foundations of the section solvers: the normal's derivatives against finite differences of
// the surfaces' own normals, and the offsets of two edge distances against the geometry of two
// planes and the closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intcurve/section_solvers.h"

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
