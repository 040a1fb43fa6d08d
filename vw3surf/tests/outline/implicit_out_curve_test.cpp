// Exact outline points and view normals: the silhouette function and its derivatives against the
// model-space formula and finite differences, the Newton correction's result codes, the view
// normals against their closed forms, and the fillet's difference derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/outline/implicit_out_curve.h"
#include "vw3surf/outline/view_normal.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/tests/outline/outline_fixture.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"
#include "vw3surf/tests/swept/extrusion_fixture.h"

namespace {

using namespace outline_fixture;
using swept::Held;

// Checks the outline and view-normal code by comparing each result with an independently written
// value. Samples supplies four surfaces with one parameter point each, and Views supplies six
// viewing set-ups; two tests run over every pair of them. The Newton test instead uses a sphere
// whose outline is known by hand, and the difference test uses a plane and a torus, which have
// analytic derivatives to compare with. The fillet gets wider tolerances or its own normal
// wherever its values come from differences.
const double kPi = Math::PI;

// The contact curves fit a fillet of radius 2: the floor arc has radius 7 = 5 + 2, and the drum
// line lies at 0.2 of the height 10, which is 2. The reparametrised segment runs over 0 to pi like
// the arc, so equal parameters on both curves face each other. The caller takes the new surface
// into a Held.
MbFilletSurface* DrumFillet() {
  MbPlane* floor = blend::TopPlane();
  MbCylinderSurface* drum = new MbCylinderSurface(MbPlacement3D(), 5.0, 10.0);
  return new MbFilletSurface(
      *new MbSurfaceCurve(*floor, *new MbArc(MbCartPoint(0, 0), 7.0, 0.0, kPi, 1), true),
      *new MbSurfaceCurve(*drum, *new MbReparamCurve(*blend::Segment(0, 0.2, kPi, 0.2), 0.0, kPi), true), 2.0,
      2.0);
}

// Surfaces of several kinds with a parameter point inside each.
struct Sample {
  std::string name;
  Held<MbSurface> s;
  double u, v;
};

std::vector<std::unique_ptr<Sample>> Samples() {
  std::vector<std::unique_ptr<Sample>> out;
  // The axis (1, 2, 2) / 3 has unit length and is perpendicular to (2, -1, 0), since 2 - 2 + 0 =
  // 0. No model axis lines up with it, so swapped or dropped components show up in the results.
  const MbPlacement3D tilted(MbCartPoint3D(0.5, -1.0, 0.3), MbVector3D(1.0, 2.0, 2.0) / 3.0,
                             MbVector3D(2, -1, 0), false);
  out.emplace_back(new Sample{"torus", Held<MbSurface>(new MbTorusSurface(tilted, 3.0, 1.0)), 0.7, 2.1});
  out.emplace_back(new Sample{"sphere", Held<MbSurface>(new MbSphereSurface(tilted, 2.0)), 1.1, 0.4});
  out.emplace_back(
      new Sample{"cylinder", Held<MbSurface>(new MbCylinderSurface(tilted, 2.0, 3.0)), 2.3, 0.6});
  out.emplace_back(new Sample{"fillet", Held<MbSurface>(DrumFillet()), 1.2, 0.4});
  return out;
}

std::vector<View> Views() {
  // The fixed seed gives the same views in every run, so a failure can be repeated.
  std::mt19937 rng(11);
  std::vector<View> views;
  for (int i = 0; i < 6; ++i) {
    // The eye stands 14 from the origin, outside all the samples, which keeps depths positive in
    // perspective. Odd indices are perspective, even ones parallel.
    const MbVector3D d = RandomUnit(rng);
    views.push_back(Looking(MbCartPoint3D(14 * d.x, 14 * d.y, 14 * d.z), MbCartPoint3D(0, 0, 0), i % 2 == 1));
  }
  return views;
}

TEST(ImplicitOutCurve, SilhouetteAndItsDerivatives) {
  const MbLineSegment approx(MbCartPoint(0, 0), MbCartPoint(1, 1));
  for (const auto& smp : Samples())
    for (const View& w : Views()) {
      const MbMatrix3D m = w.Matrix();
      const MbImplicitOutCurve c(*smp->s, approx, m, w.perspective, w.distance);
      const bool fillet = smp->s->IsA() == gt_FilletSurface;
      const std::string what = smp->name + (w.perspective ? " perspective" : " parallel");
      MbCartPoint uv(smp->u, smp->v);
      double f0, f, fu, fv, scale;
      c.NormalZ(uv, f0);
      c.NormalZUV(uv, f, fu, fv);
      // Exact equality: NormalZUV must arrive at the same bits for f as NormalZ, not merely a
      // close value.
      EXPECT_EQ(f, f0) << what;
      const double truth = Silhouette(*smp->s, w, smp->u, smp->v, &scale);
      // the fillet's u-derivative is the difference one, good to about 1e-9 of the size
      EXPECT_NEAR(f, truth, (fillet ? 1e-7 : 1e-12) * scale) << what;
      // Central differences err by about h^2 = 1e-10 from truncation and about 1e-16 / h = 1e-11
      // from rounding, so this step suits the 1e-7 tolerance below.
      const double h = 1e-5;
      auto at = [&](double u, double v) {
        MbCartPoint p(u, v);
        double g;
        c.NormalZ(p, g);
        return g;
      };
      const double du = (at(smp->u + h, smp->v) - at(smp->u - h, smp->v)) / (2 * h);
      const double dv = (at(smp->u, smp->v + h) - at(smp->u, smp->v - h)) / (2 * h);
      // Adding scale keeps the tolerance meaningful where both slopes are near zero. For the
      // fillet, noise of 1e-9 in f divided by h = 1e-5 becomes 1e-4, hence the factor 1e-3.
      const double tol = (fillet ? 1e-3 : 1e-7) * (std::fabs(du) + std::fabs(dv) + scale);
      EXPECT_NEAR(fu, du, tol) << what;
      EXPECT_NEAR(fv, dv, tol) << what;
    }
}

TEST(ImplicitOutCurve, NewtonIterResultCodes) {
  // the sphere of radius 2 seen along z: f = 4 cos v sin v, the outline is the equator v = 0
  Held<MbSurface> sphere(new MbSphereSurface(MbPlacement3D(), 2.0));
  const View w = Looking(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), false);
  const MbMatrix3D m = w.Matrix();
  // In the last case the midpoint is (1.000001, 0.3) and the segment runs almost along v. Across
  // it f changes by only about 3.3e-6 per unit while f is about 1.13, so the Newton step would be
  // near 3e5 and is refused.
  const struct {
    const char* name;
    MbCartPoint a, b;
    double t;
    // 1 means corrected onto the outline, 2 a node returned as it stands even though f is not zero
    // there. 0 and -1 are failures; -1 comes back even when the starting point happens to lie on
    // the outline, as (1, 0) does.
    int result;
    double u, v; // the answer's parameters (NAN: not checked)
  } cases[] = {
      {"across", {0.2, 0.05}, {2.5, 0.1}, 0.5, 1, NAN, 0.0},
      {"at a node", {0.2, 0.05}, {2.5, 0.1}, 0.0, 2, 0.2, 0.05},
      {"zero tangent, along v", {1.3, 0.2}, {1.3, 0.2}, 0.5, 1, 1.3, 0.0},
      {"no slope across", {1.0, -0.3}, {1.0, 0.3}, 0.5, -1, 1.0, 0.0},
      {"step above deltaMax", {1.0, -0.7}, {1.0 + 2e-6, 1.3}, 0.5, 0, NAN, NAN},
  };
  for (const auto& c : cases) {
    const MbLineSegment approx(c.a, c.b);
    const MbImplicitOutCurve curve(*sphere, approx, m, false, 1.0);
    double t = c.t;
    // Values outside every expected answer, so a uv that was never written fails the checks.
    MbCartPoint uv(-9, -9);
    EXPECT_EQ(curve.NewtonIter(t, uv, Math3D::constParamEpsilon), c.result) << c.name;
    EXPECT_EQ(t, c.t) << c.name;
    if (!std::isnan(c.u)) {
      EXPECT_NEAR(uv.x, c.u, 1e-12) << c.name;
    }
    if (!std::isnan(c.v)) {
      // Only result 1 is an iterated root, good to the requested epsilon; the other codes leave
      // the segment's own point, which is exact up to rounding.
      EXPECT_NEAR(uv.y, c.v, c.result == 1 ? Math3D::constParamEpsilon : 1e-12) << c.name;
    }
    // A recognisable start value: a failing ExPointOn must leave the point untouched.
    MbCartPoint3D p(7, 7, 7);
    MbCartPoint q;
    const bool on = curve.ExPointOn(t, p, q);
    EXPECT_EQ(on, c.result > 0) << c.name;
    if (on) {
      const MbCartPoint3D e = testkit::At(*sphere, q.x, q.y);
      EXPECT_EQ(p.x, e.x);
      EXPECT_EQ(p.z, e.z);
    } else {
      EXPECT_EQ(p.x, 7.0) << c.name;
    }
  }
}

TEST(ViewNormal, NormalZAndNormalAgainstTheirClosedForms) {
  for (const auto& smp : Samples())
    for (const View& w : Views()) {
      const MbMatrix3D m = w.Matrix();
      const std::string what = smp->name + (w.perspective ? " perspective" : " parallel");
      const bool fillet = smp->s->IsA() == gt_FilletSurface;
      MbVector3D n;
      if (fillet)
        _FilletNormal(*smp->s, smp->u, smp->v, n); // the fillet's normal is the difference one
      else
        smp->s->_Normal(smp->u, smp->v, n);
      MbCartPoint3D p;
      smp->s->_PointOn(smp->u, smp->v, p);
      const MbVector3D ray(p.x - w.eye.x, p.y - w.eye.y, p.z - w.eye.z);
      // The model normal expressed in the view's axes by dot products; this is already the full
      // answer for a parallel view.
      MbVector3D expected(n * w.ex, n * w.ey, n * w.ez);
      if (w.perspective) {
        const double pz = ray * w.ez;
        // The z component vanishes exactly where the line of sight is tangent to the surface, n *
        // ray = 0. It has to be set before normalising, because it changes the length that x and y
        // are divided by.
        expected.z = -w.distance * (n * ray) / (pz * pz);
        expected.Normalize();
      }
      const double z = NormalZ(smp->u, smp->v, *smp->s, m, w.distance, w.perspective, true);
      EXPECT_NEAR(z, expected.z, 1e-12) << what;
      // Reversing the sense may only flip the sign, so the comparison is exact.
      EXPECT_EQ(NormalZ(smp->u, smp->v, *smp->s, m, w.distance, w.perspective, false), -z) << what;
      for (bool sense : {true, false}) {
        MbVector3D got;
        Normal(smp->u, smp->v, *smp->s, m, w.distance, w.perspective, sense, got);
        const double k = sense ? 1.0 : -1.0;
        if (w.perspective) {
          // PspNormal turns the negated normal into the negated image
          EXPECT_NEAR(got.x, k * expected.x, 1e-12) << what;
          EXPECT_NEAR(got.z, k * expected.z, 1e-12) << what;
        } else {
          EXPECT_NEAR(got.x, k * expected.x, 1e-12) << what;
          EXPECT_NEAR(got.y, k * expected.y, 1e-12) << what;
          // Compared with NormalZ rather than the closed form: the two functions must agree almost
          // to the last bit.
          EXPECT_NEAR(got.z, k * z, 1e-15) << what;
        }
      }
    }
}

TEST(FilletDifferences, AgainstTheAnalyticDerivatives) {
  // The sides are (1.5, 0, 0) and (0, 2, 0.5), so every second and third derivative is truly zero
  // and whatever a difference returns is its own error.
  Held<MbSurface> plane(
      new MbPlane(MbCartPoint3D(1, 2, 3), MbCartPoint3D(2.5, 2, 3), MbCartPoint3D(1, 4, 3.5)));
  const MbPlacement3D tilted(MbCartPoint3D(0.5, -1.0, 0.3), MbVector3D(1.0, 2.0, 2.0) / 3.0,
                             MbVector3D(2, -1, 0), false);
  Held<MbSurface> torus(new MbTorusSurface(tilted, 3.0, 1.0));
  const double u = 0.7, v = 2.1;
  MbVector3D d, e;
  // a plane O + u X + v Y: X up to rounding
  _FilletDeriveU(*plane, u, v, d);
  plane->_DeriveU(u, v, e);
  EXPECT_NEAR((d - e).Length(), 0.0, 1e-9);
  _FilletDeriveUV(*plane, u, v, d);
  // Exactly zero, not just small: on a plane the differenced terms must cancel completely. The UU
  // difference below keeps rounding noise, magnified by 1 / h^2, and so gets a tolerance.
  EXPECT_EQ(d.Length(), 0.0);
  _FilletDeriveUVV(*plane, u, v, d);
  EXPECT_EQ(d.Length(), 0.0);
  _FilletDeriveUUV(*plane, u, v, d);
  EXPECT_EQ(d.Length(), 0.0);
  _FilletDeriveUU(*plane, u, v, d);
  EXPECT_LT(d.Length(), 1e-3);
  _FilletDeriveUUU(*plane, u, v, d);
  // A third difference divides rounding by h^3, so no useful bound on its size is asked for, only
  // that it is finite.
  EXPECT_TRUE(std::isfinite(d.Length()));
  // a torus: the first differences to 1e-8, the second ones to the rounding of h^2
  const struct {
    const char* name;
    void (*diff)(const MbSurface&, double, double, MbVector3D&);
    // Calls through this member pointer still dispatch virtually, so the torus's own derivatives
    // are used as the reference.
    void (MbSurface::*exact)(double, double, MbVector3D&) const;
    double tol;
  } cases[] = {
      {"U", _FilletDeriveU, &MbSurface::_DeriveU, 1e-8},
      {"UV", _FilletDeriveUV, &MbSurface::_DeriveUV, 1e-8},
      {"UU", _FilletDeriveUU, &MbSurface::_DeriveUU, 1e-3},
      {"UVV", _FilletDeriveUVV, &MbSurface::_DeriveUVV, 1e-8},
      {"UUV", _FilletDeriveUUV, &MbSurface::_DeriveUUV, 1e-3},
  };
  for (const auto& c : cases) {
    c.diff(*torus, u, v, d);
    ((*torus).*c.exact)(u, v, e);
    EXPECT_NEAR((d - e).Length(), 0.0, c.tol) << c.name;
  }
  // the difference normal: unit, along the surface's own
  _FilletNormal(*torus, u, v, d);
  torus->_Normal(u, v, e);
  // Length is held to rounding because the normal is normalised last; its direction, checked next,
  // carries the error of the differences.
  EXPECT_NEAR(d.Length(), 1.0, 1e-14);
  EXPECT_NEAR((d - e).Length(), 0.0, 1e-8);
}

} // namespace
