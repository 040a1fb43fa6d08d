// The seven pair handlers of the cone, sphere and torus rows: for each, recognised positions whose
// pairs lie on both surfaces (closed forms at 100 parameters of every curve) and unrecognised ones
// and wrong kinds that answer false with the lists untouched; the torus pair's minor-circle stage
// on coplanar and perpendicular tori.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "platform/vw2math/analytic/ellipse.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/revolution_handlers.h"
#include "vw3surf/tests/intersect/pair_test_support.h"

namespace {

using pairtest::CurveAt;
using pairtest::ExpectSameSpaceCurves;
using pairtest::Frame;
using pairtest::Held;

constexpr double kPi = 3.141592653589793;
const MbVector3D kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

using Handler = bool (*)(const MbSurface&, bool, PArray<MbCurve2D>&, const MbSurface&, bool,
                         PArray<MbCurve2D>&, int);

MbSurface* Torus(const MbCartPoint3D& o, const MbVector3D& z, const MbVector3D& x, double R, double r,
                 double umin = 0.0, double umax = 2 * kPi) {
  auto* t = new MbTorusSurface(Frame(o, z, x), R, r);
  t->SetLimit(umin, -kPi, umax, kPi);
  return t;
}

MbSurface* Sphere(const MbCartPoint3D& o, const MbVector3D& z, const MbVector3D& x, double r,
                  double umax = 2 * kPi) {
  auto* s = new MbSphereSurface(Frame(o, z, x), r);
  s->SetLimit(0.0, -kPi / 2, umax, kPi / 2);
  return s;
}

struct Fixtures {
  const MbPlacement3D onZ = Frame(MbCartPoint3D(0, 0, 0), kZ, kX);
  // Cones on the Z axis: rho = 1 + z tan 30 for z in [0, 4], and one downwards from z = 6.
  Held cone{new MbConeSurface(1.0, kPi / 6, 1.0, onZ, 0.0, 4.0)};
  Held coneDown{new MbConeSurface(1.0, 0.3, 1.0, Frame(MbCartPoint3D(0, 0, 6), -kZ, kY), 0.0, 6.0)};
  Held coneAside{new MbConeSurface(1.0, 0.3, 1.0, Frame(MbCartPoint3D(0.5, 0, 0), kZ, kX), 0.0, 6.0)};
  Held cylinder{new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, -1), kZ, kX), 2.0, 10.0)};
  Held cylinderAside{new MbCylinderSurface(Frame(MbCartPoint3D(0.5, 0, -1), kZ, kX), 2.0, 10.0)};
  Held sphereOnAxis{Sphere(MbCartPoint3D(0, 0, 2), kZ, kX, 2.5)};
  // A half sphere centred on the cone's top, its axis across the cone's, its rim the top parallel.
  Held sphereCap{Sphere(MbCartPoint3D(0, 0, 4), kX, kY, 1.0 + 4.0 * std::tan(kPi / 6), kPi)};
  Held sphereAside{Sphere(MbCartPoint3D(1, 0, 0), kZ, kX, 2.5)};
  Held sphereHigh{Sphere(MbCartPoint3D(0, 0, 4), kZ, kX, 2.0)};
  // Centres on the X axis, Z axes along Z: not on one axis line.
  Held sphereA{Sphere(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0)};
  Held sphereB{Sphere(MbCartPoint3D(2, 0, 0), kZ, kX, 2.0)};
  Held torusOnAxis{Torus(MbCartPoint3D(0, 0, 1), kZ, kX, 2.0, 1.0)};
  Held torusTilted{Torus(MbCartPoint3D(0, 0, 2), kX, kY, 2.0, 1.0)};
  Held torusWide{Torus(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0, 1.0)};
  // The sphere r = 0.5 on the spine of the quarter torus R = 2, r = 0.5 at its end u = pi / 2.
  Held sphereOnSpine{Sphere(MbCartPoint3D(0, 2, 0), kZ, -kY, 0.5)};
  Held torusQuarter{Torus(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0, 0.5, 0.0, kPi / 2)};
  Held torusSpine{Torus(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0, 0.5)};
  Held torusFlat{Torus(MbCartPoint3D(0, 0, 0), kZ, kX, 0.0, 0.5)}; // R = 0
  Held sphereTiny{Sphere(MbCartPoint3D(0, 0, 2), kZ, kX, 0.5 * Math3D::lengthRegion)};
};

// A cone on the Z axis downwards from z = 6 whose placement's Z axis is 2 long.
MbSurface* LongAxisCone() {
  MbPlacement3D pl = Frame(MbCartPoint3D(0, 0, 6), -kZ, kY);
  pl.axisZ = pl.axisZ * 2.0;
  return new MbConeSurface(1.0, 0.3, 1.0, pl, 0.0, 6.0);
}

struct Case {
  std::string name;
  Handler handler;
  MbSurface *s1, *s2;
  bool answered;
  int pairs; // -1: at least one
};

void ExpectHandled(const Case& c) {
  SCOPED_TRACE(c.name);
  PArray<MbCurve2D> c1(4), c2(4);
  c1.Add(new MbEllipse()); // the lists are never cleared
  c2.Add(new MbEllipse());
  EXPECT_EQ(c.handler(*c.s1, true, c1, *c.s2, false, c2, 1), c.answered);
  ASSERT_EQ(c1.Count(), c2.Count());
  if (!c.answered) {
    EXPECT_EQ(c1.Count(), 1u);
    return;
  }
  c1.RemoveInd(0);
  c2.RemoveInd(0);
  if (c.pairs < 0)
    EXPECT_GT(c1.Count(), 0u);
  else
    EXPECT_EQ(c1.Count(), static_cast<unsigned>(c.pairs));
  ExpectSameSpaceCurves(*c.s1, c1, *c.s2, c2, 10 * Math3D::metricRegion);
}

TEST(RevolutionHandlers, RecognisedAndUnrecognisedPositions) {
  Fixtures f;
  Held coneLong(LongAxisCone());
  const Case cases[] = {
      {"cone cone coaxial", ConeConeIntersection, f.cone.s, f.coneDown.s, true, -1},
      {"cone cone axis of length 2", ConeConeIntersection, f.cone.s, coneLong.s, false, 0},
      {"cone cone parallel axes", ConeConeIntersection, f.cone.s, f.coneAside.s, false, 0},
      {"cone cylinder coaxial", ConeCylinderIntersection, f.cone.s, f.cylinder.s, true, 1},
      {"cone of axis length 2, cylinder", ConeCylinderIntersection, coneLong.s, f.cylinder.s, true, -1},
      {"cone cylinder parallel axes", ConeCylinderIntersection, f.cone.s, f.cylinderAside.s, false, 0},
      {"cone sphere coaxial", ConeSphereIntersection, f.cone.s, f.sphereOnAxis.s, true, 1},
      {"cone sphere rim", ConeSphereIntersection, f.cone.s, f.sphereCap.s, true, 2},
      {"cone sphere aside", ConeSphereIntersection, f.cone.s, f.sphereAside.s, false, 0},
      {"cone sphere tiny", ConeSphereIntersection, f.cone.s, f.sphereTiny.s, false, 0},
      {"cone torus coaxial", ConeTorusIntersection, f.cone.s, f.torusOnAxis.s, true, -1},
      {"cone torus tilted", ConeTorusIntersection, f.cone.s, f.torusTilted.s, false, 0},
      {"sphere sphere coaxial", SphereSphereIntersection, f.sphereOnAxis.s, f.sphereHigh.s, true, 1},
      {"sphere sphere centres on a line", SphereSphereIntersection, f.sphereA.s, f.sphereB.s, false, 0},
      {"sphere torus contact", SphereTorusIntersection, f.sphereOnSpine.s, f.torusQuarter.s, true, 2},
      {"sphere torus both closed, coaxial", SphereTorusIntersection, f.sphereA.s, f.torusWide.s, true, -1},
      {"sphere torus aside", SphereTorusIntersection, f.sphereAside.s, f.torusTilted.s, false, 0},
      {"sphere torus of no major radius", SphereTorusIntersection, f.sphereOnAxis.s, f.torusFlat.s, false, 0},
      {"torus torus coaxial", TorusTorusIntersection, f.torusOnAxis.s, f.torusWide.s, true, -1},
      {"torus torus tilted", TorusTorusIntersection, f.torusOnAxis.s, f.torusTilted.s, false, 0},
      {"torus torus of no major radius", TorusTorusIntersection, f.torusFlat.s, f.torusFlat.s, false, 0},
      // Wrong kinds: every handler checks both.
      {"cone cone given a cylinder", ConeConeIntersection, f.cone.s, f.cylinder.s, false, 0},
      {"cone cylinder given a cone", ConeCylinderIntersection, f.cone.s, f.coneDown.s, false, 0},
      {"cone sphere reversed", ConeSphereIntersection, f.sphereOnAxis.s, f.cone.s, false, 0},
      {"cone torus given a sphere", ConeTorusIntersection, f.cone.s, f.sphereOnAxis.s, false, 0},
      {"sphere sphere given a torus", SphereSphereIntersection, f.sphereOnAxis.s, f.torusOnAxis.s, false, 0},
      {"sphere torus reversed", SphereTorusIntersection, f.torusQuarter.s, f.sphereOnSpine.s, false, 0},
      {"torus torus given a cone", TorusTorusIntersection, f.torusOnAxis.s, f.cone.s, false, 0},
  };
  for (const Case& c : cases) ExpectHandled(c);
}

// The rim from ConeSphereIntersection is the sphere's: its meridians go to the second list.
TEST(RevolutionHandlers, ConeSphereRimKeepsEachListWithItsSurface) {
  Fixtures f;
  PArray<MbCurve2D> c1(4), c2(4);
  ASSERT_TRUE(ConeSphereIntersection(*f.cone, true, c1, *f.sphereCap, true, c2, 1));
  ASSERT_EQ(c1.Count(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    // The cone's curves lie on its top parallel v = 4; the sphere's are meridians (u constant).
    EXPECT_NEAR(CurveAt(*c1[i], 0.5).y, 4.0, Math3D::paramRegion);
    EXPECT_EQ(CurveAt(*c2[i], 0).x, CurveAt(*c2[i], 1).x);
  }
}

// ---- the minor circles two tori share ------------------------------------------------------

TEST(TorusTorusIntersection, SharedMinorCircles) {
  const MbCartPoint3D o(0, 0, 0), far(4, 0, 0);
  Held whole(Torus(o, kZ, kX, 2.0, 0.5));
  // Coplanar, spines touching at (2, 0, 0), each a half turn ending there.
  Held left(Torus(o, kZ, kX, 2.0, 0.5, -kPi, 0.0));
  Held right(Torus(far, kZ, kX, 2.0, 0.5, 0.0, kPi));
  // The second ends at the touching point, the first passes through it inside its range (at
  // u = 2 pi) and starts where the line of centres meets its spine again (u = pi, a point whose
  // angle about the second torus is the second's own bound).
  Held around(Torus(o, kZ, kX, 2.0, 0.5, kPi, 2.5 * kPi));
  Held down(Torus(far, kZ, kX, 2.0, 0.5, kPi, 1.5 * kPi));
  // Perpendicular planes z = 0 and y = 2, both spines touching their line at (0, 2, 0).
  Held ending(Torus(o, kZ, kX, 2.0, 0.5, 0.0, kPi / 2));
  Held passing(Torus(o, kZ, kX, 2.0, 0.5, 0.0, kPi));
  Held upright(Torus(MbCartPoint3D(0, 2, 2), kY, kX, 2.0, 0.5));
  // Coplanar, spines touching at (2, 0, 0), neither range reaching it: answered, nothing to report.
  Held away(Torus(o, kZ, kX, 2.0, 0.5, kPi / 2, kPi));
  Held short_(Torus(far, kZ, kX, 2.0, 0.5, 0.0, kPi / 2));
  const Case cases[] = {
      {"the same torus twice", TorusTorusIntersection, whole.s, whole.s, true, 1},
      {"coplanar half turns", TorusTorusIntersection, left.s, right.s, true, 1},
      {"coplanar, a bound meeting the other's bound by its angle only", TorusTorusIntersection, around.s,
       down.s, true, 1},
      {"perpendicular, one ending there", TorusTorusIntersection, ending.s, upright.s, true, 1},
      {"perpendicular, one ending there, swapped", TorusTorusIntersection, upright.s, ending.s, true, 1},
      {"perpendicular, neither ending there", TorusTorusIntersection, passing.s, upright.s, false, 0},
      {"coplanar touching, no bound there", TorusTorusIntersection, away.s, short_.s, true, 0},
  };
  for (const Case& c : cases) ExpectHandled(c);

  // The same torus twice: the minor circle at its lower u bound on both.
  PArray<MbCurve2D> c1(2), c2(2);
  ASSERT_TRUE(TorusTorusIntersection(*whole, true, c1, *whole, true, c2, 1));
  ASSERT_EQ(c1.Count(), 1u);
  EXPECT_NEAR(std::remainder(CurveAt(*c1[0], 0).x - whole->GetUMin(), 2 * kPi), 0.0, Math3D::paramRegion);
  EXPECT_NEAR(std::remainder(CurveAt(*c2[0], 0).x - whole->GetUMin(), 2 * kPi), 0.0, Math3D::paramRegion);
  // The half turns: the circle at the touching point, on both bounds.
  PArray<MbCurve2D> h1(2), h2(2);
  ASSERT_TRUE(TorusTorusIntersection(*left, true, h1, *right, true, h2, 1));
  ASSERT_EQ(h1.Count(), 1u);
  EXPECT_NEAR(CurveAt(*h1[0], 0).x, 0.0, Math3D::paramRegion);
  EXPECT_NEAR(CurveAt(*h2[0], 0).x, kPi, Math3D::paramRegion);
}

// Seeded tori in any frame (either hand, any X axis) touching along one minor circle, one of them
// ending there: coplanar spines touching outside or inside, and spines in planes at an angle,
// touching the planes' line at one point. One pair, the minor circle at the touching point.
TEST(TorusTorusIntersection, SeededSharedCircles) {
  std::mt19937 rng(1192);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  for (int seed = 0; seed < 36; ++seed) {
    SCOPED_TRACE(seed);
    MbVector3D z1(uni(rng), uni(rng), uni(rng)), x1(uni(rng), uni(rng), uni(rng));
    z1.Normalize();
    const MbCartPoint3D o1(2 * uni(rng), 2 * uni(rng), 2 * uni(rng));
    const double R1 = 2.0 + std::fabs(uni(rng)), r = 0.2 + 0.5 * std::fabs(uni(rng));
    const int kind = seed % 3; // 0 coplanar outside, 1 coplanar inside, 2 planes at an angle
    const double R2 = kind == 1 ? R1 - 0.5 - 0.5 * std::fabs(uni(rng)) : 1.5 + std::fabs(uni(rng));
    MbSurface* t1 = new MbTorusSurface(Frame(o1, z1, x1, uni(rng) < 0), R1, r);
    Held h1(t1);
    const MbPlacement3D& p1 = static_cast<MbTorusSurface*>(t1)->GetPlacement();
    const double at = kPi * uni(rng);
    const MbVector3D dir = p1.GetAxisX() * std::cos(at) + p1.GetAxisY() * std::sin(at);
    const MbCartPoint3D f = o1 + dir * R1;
    const MbVector3D t = z1 | dir; // the spines' common tangent at f
    MbCartPoint3D o2;
    MbVector3D z2;
    if (kind == 2) {
      const double phi = 0.3 + 2.5 * std::fabs(uni(rng));
      const MbVector3D w = -dir * std::cos(phi) + z1 * std::sin(phi);
      o2 = f + w * R2;
      z2 = t | w;
    } else {
      o2 = kind == 0 ? f + dir * R2 : f - dir * R2;
      z2 = uni(rng) < 0 ? z1 : -z1;
    }
    MbSurface* t2 =
        new MbTorusSurface(Frame(o2, z2, MbVector3D(uni(rng), uni(rng), uni(rng)), uni(rng) < 0), R2, r);
    Held h2(t2);
    // One of them ends at the touching circle, the other runs through it.
    MbCartPoint3D q = f;
    const double uf1 = static_cast<MbTorusSurface*>(t1)->MinorCentreProjection(q);
    q = f;
    const double uf2 = static_cast<MbTorusSurface*>(t2)->MinorCentreProjection(q);
    const double span = 0.5 + std::fabs(uni(rng));
    if (seed % 2 == 0) {
      t1->SetLimit(uf1 - span, -kPi, uf1, kPi);
      t2->SetLimit(uf2 - span, -kPi, uf2 + span, kPi);
    } else {
      t1->SetLimit(uf1 - span, -kPi, uf1 + span, kPi);
      t2->SetLimit(uf2, -kPi, uf2 + span, kPi);
    }
    PArray<MbCurve2D> c1(2), c2(2);
    ASSERT_TRUE(TorusTorusIntersection(*t1, true, c1, *t2, false, c2, 1));
    ASSERT_EQ(c1.Count(), 1u);
    ExpectSameSpaceCurves(*t1, c1, *t2, c2, 10 * Math3D::metricRegion);
    EXPECT_NEAR(std::remainder(CurveAt(*c1[0], 0).x - uf1, 2 * kPi), 0.0, Math3D::paramRegion);
  }
}

} // namespace
