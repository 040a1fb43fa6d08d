// The unit normal's derivatives by surface kind, against central differences of the unit normal
// taken from the first derivatives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testkit/spline_surfaces.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3surf/blend/normal_derivatives.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/tests/blend/blend_fixture.h"

namespace {

using blend_test::Held;

// Compares the analytic derivatives of a surface's unit normal with a numeric reference.
// UnitNormal rebuilds the normal as the normalized cross product of the first derivatives, and
// ExpectNormalDerivatives differences it around a point and compares component by component. The
// first test runs this over several surface kinds; the second checks that a blended edge's result
// equals what its own normal methods return.
MbVector3D UnitNormal(const MbSurface& s, double u, double v) {
  MbVector3D su, sv;
  s._DeriveU(u, v, su);
  s._DeriveV(u, v, sv);
  return (su | sv).Normalize();
}

void ExpectNormalDerivatives(const MbSurface& s, double u, double v, const std::string& name) {
  MbVector3D su, sv, nu, nv;
  s._DeriveU(u, v, su);
  s._DeriveV(u, v, sv);
  const MbVector3D n = su | sv;
  // The normal goes in with its full length and the reciprocal of that length beside it, so the
  // point must be regular: parallel or zero first derivatives would make this a division by zero.
  NormalDerivatives(s, u, v, n, 1.0 / n.Length(), su, sv, nu, nv);
  // The error of a central difference falls with h squared, about 1e-10 here, while rounding adds
  // about 1e-16 / h = 1e-11; both stay well below the 1e-6 tolerance for derivatives of moderate
  // size.
  const double h = 1e-5;
  const MbVector3D fu = (UnitNormal(s, u + h, v) - UnitNormal(s, u - h, v)) / (2 * h);
  const MbVector3D fv = (UnitNormal(s, u, v + h) - UnitNormal(s, u, v - h)) / (2 * h);
  for (int k = 0; k < 3; ++k) {
    const double a[3] = {nu.x, nu.y, nu.z}, b[3] = {fu.x, fu.y, fu.z};
    const double c[3] = {nv.x, nv.y, nv.z}, d[3] = {fv.x, fv.y, fv.z};
    EXPECT_NEAR(a[k], b[k], 1e-6) << name << " Nu at " << u << ", " << v;
    EXPECT_NEAR(c[k], d[k], 1e-6) << name << " Nv at " << u << ", " << v;
  }
}

} // namespace

TEST(NormalDerivatives, AgreeWithCentralDifferencesOfTheUnitNormal) {
  const MbPlacement3D place(MbCartPoint3D(1, 2, 3), MbVector3D(0.2, 0.1, 1), MbVector3D(1, 0, 0), false);
  Held<MbSurface> cylinder(new MbCylinderSurface(place, 2.0, 3.0));
  Held<MbSurface> cone(new MbConeSurface(place, 2.0, 0.4, 3.0));
  Held<MbSurface> sphere(new MbSphereSurface(place, 2.0));
  Held<MbSurface> torus(new MbTorusSurface(place, 5.0, 1.5));
  Held<MbSurface> extrusion(new MbExtrusionSurface(
      *new MbArc3D(MbCartPoint3D(), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 2.0, 2.0),
      MbVector3D(0.3, 0, 2), true));
  Held<MbSurface> spline(testkit::BenchSplineSurface(false));
  struct Case {
    const char* name;
    const MbSurface* s;
  };
  const Case cases[] = {{"cylinder", cylinder.get()},   {"cone", cone.get()},
                        {"sphere", sphere.get()},       {"torus", torus.get()},
                        {"extrusion", extrusion.get()}, {"spline", spline.get()}};
  for (const Case& c : cases) {
    // Fractions of the range keep the samples off the borders: on a range from 0 to 10, i = 0.3
    // gives u = 3.
    const double u0 = c.s->GetUMin(), u1 = c.s->GetUMax(), v0 = c.s->GetVMin(), v1 = c.s->GetVMax();
    for (double i : {0.3, 0.6})
      for (double j : {0.35, 0.7})
        ExpectNormalDerivatives(*c.s, u0 + i * (u1 - u0), v0 + j * (v1 - v0), c.name);
  }
}

TEST(NormalDerivatives, BlendedEdgeTakesItsOwn) {
  testkit::TestBlendFunScope scope;
  Held<MbBlendedEdge> e(blend_test::MakeEdge(false));
  const double u = 1.1, v = 0.4;
  MbVector3D su, sv, nu, nv, own;
  e->_DeriveU(u, v, su);
  e->_DeriveV(u, v, sv);
  const MbVector3D n = su | sv;
  NormalDerivatives(*e, u, v, n, 1.0 / n.Length(), su, sv, nu, nv);
  e->_NormalU(u, v, own);
  // Exact equality is intended: a separate computation from su and sv could differ in the last
  // bits.
  EXPECT_EQ(nu.x, own.x);
  EXPECT_EQ(nu.y, own.y);
  EXPECT_EQ(nu.z, own.z);
  e->_NormalV(u, v, own);
  EXPECT_EQ(nv.z, own.z);
}
