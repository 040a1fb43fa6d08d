// Rim and contact circles: the sphere capping a boundary parallel of a cylinder, cone or torus, the
// sphere on a torus's spine, and the minor circle shared by two tori; every pair against the
// closed forms of both surfaces at 100 parameters, and the positions that are not these refused
// with the lists untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/ellipse.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/rim_circles.h"
#include "vw3surf/tests/intersect/pair_test_support.h"

namespace {

using pairtest::At;
using pairtest::CurveAt;
using pairtest::ExpectSameSpaceCurves;
using pairtest::Frame;
using pairtest::Held;

constexpr double kPi = 3.141592653589793;

struct Lists {
  PArray<MbCurve2D> c1{4}, c2{4};
};

const MbVector3D kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// ---- CentredSphereIntersection -------------------------------------------------------------

// A sphere centred on the other surface's axis, its Z axis across it, whose boundary meridians lie
// on a boundary parallel of the other: two pairs, each one half circle on both surfaces, the first
// from the sphere's pole along its Z axis.
TEST(CentredSphereIntersection, RimOnABoundaryParallel) {
  // The hemisphere (u over a half turn) of radius 1 on the top of the cylinder r = 1, z in [0, 2].
  Held cyl(new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, 0), kZ, kX), 1.0, 2.0));
  Held cap(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 2), kX, kY), 1.0));
  cap->SetLimit(0, -kPi / 2, kPi, kPi / 2);
  // The same cap cut to half its latitudes: its meridians still run pole to pole, the caller cuts.
  Held cut(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 2), kX, kY), 1.0));
  cut->SetLimit(0, 0, kPi, kPi / 2);
  // A full sphere of radius 4 on the outer equator v = 0 of a torus R = 3, r = 1 limited to
  // v in [0, pi].
  Held torus(new MbTorusSurface(3.0, 1.0, Frame(MbCartPoint3D(0, 0, 0), kZ, kX), 0.0, kPi));
  Held round(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, 0), kY, kX), 4.0));
  // The cone rho = |z| across its apex, v in [-2, 1]: its lower boundary parallel (z = -2, radius
  // 2) lies beyond the apex, at u + pi of the direction it is seen in. (The cone's nearest point
  // of a point on that nappe is not the point itself, so the rim may go unrecognised; when it is
  // recognised, the pairs must hold.)
  Held cone(new MbConeSurface(0.0, kPi / 4, 1.0, Frame(MbCartPoint3D(0, 0, 0), kZ, kX), -2.0, 1.0));
  Held below(new MbSphereSurface(Frame(MbCartPoint3D(0, 0, -2), kX, kY), 2.0));
  below->SetLimit(kPi, -kPi / 2, 2 * kPi, kPi / 2);
  struct Case {
    MbSurface *sphere, *other;
    double v;       // the other's boundary parallel
    bool mayRefuse; // false, nothing appended, is an answer too
  } cases[] = {
      {cap.s, cyl.s, 1.0, false},
      {cut.s, cyl.s, 1.0, false},
      {round.s, torus.s, 0.0, false},
      {below.s, cone.s, -2.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other->IsA());
    Lists l;
    l.c1.Add(new MbEllipse()); // never cleared
    l.c2.Add(new MbEllipse());
    const bool answered = CentredSphereIntersection(*c.sphere, true, l.c1, *c.other, false, l.c2, -1);
    if (!answered && c.mayRefuse) {
      EXPECT_EQ(l.c1.Count() + l.c2.Count(), 2u);
      continue;
    }
    ASSERT_TRUE(answered);
    ASSERT_EQ(l.c1.Count(), 3u);
    ASSERT_EQ(l.c2.Count(), 3u);
    l.c1.RemoveInd(0);
    l.c2.RemoveInd(0);
    ExpectSameSpaceCurves(*c.sphere, l.c1, *c.other, l.c2, Math3D::metricRegion);
    const auto& sp = static_cast<const MbSphereSurface&>(*c.sphere);
    const MbCartPoint3D pole = sp.GetPlacement().GetOrigin() + sp.GetPlacement().GetAxisZ() * sp.GetRadius();
    EXPECT_LE((At(*c.sphere, CurveAt(*l.c1[0], 0)) - pole).Length(), Math3D::metricRegion);
    EXPECT_LE((At(*c.sphere, CurveAt(*l.c1[1], 1)) - pole).Length(), Math3D::metricRegion);
    for (unsigned i = 0; i < 2; ++i) {
      // The sphere's curves are its boundary meridians, the other's lie on the boundary parallel
      // and together make one turn.
      // (A whole sphere's second meridian lies half a turn from its bound.)
      const double u = CurveAt(*l.c1[i], 0).x;
      EXPECT_LT(std::fabs(std::remainder(u - c.sphere->GetUMin(), kPi)), Math3D::paramRegion) << u;
      EXPECT_NEAR(CurveAt(*l.c2[i], 0).y, c.v, Math3D::paramRegion);
      EXPECT_NEAR(CurveAt(*l.c2[i], 1).y, c.v, Math3D::paramRegion);
      EXPECT_NEAR(std::fabs(CurveAt(*l.c2[i], 1).x - CurveAt(*l.c2[i], 0).x), kPi, Math3D::paramEpsilon);
    }
    EXPECT_NEAR(std::fabs(CurveAt(*l.c2[1], 1).x - CurveAt(*l.c2[0], 0).x), 2 * kPi, Math3D::paramEpsilon);
  }
}

TEST(CentredSphereIntersection, OtherPositionsAreNotRecognised) {
  Held cyl(new MbCylinderSurface(Frame(MbCartPoint3D(0, 0, 0), kZ, kX), 1.0, 2.0));
  auto sphere = [](const MbCartPoint3D& o, const MbVector3D& z, const MbVector3D& x, double r, double umax) {
    auto* s = new MbSphereSurface(Frame(o, z, x), r);
    s->SetLimit(0, -kPi / 2, umax, kPi / 2);
    return s;
  };
  Held low(sphere(MbCartPoint3D(0, 0, 1.5), kX, kY, 1.0, kPi));       // the rim off the end parallel
  Held along(sphere(MbCartPoint3D(0, 0, 2), kZ, kX, 1.0, kPi));       // its axis along the other's
  Held aside(sphere(MbCartPoint3D(0.1, 0, 2), kX, kY, 1.0, kPi));     // centred off the axis
  Held third(sphere(MbCartPoint3D(0, 0, 2), kX, kY, 1.0, 1.5 * kPi)); // no whole half turn
  Held bigger(sphere(MbCartPoint3D(0, 0, 2), kX, kY, 1.5, kPi));      // the rim off the cylinder
  Held tiny(sphere(MbCartPoint3D(0, 0, 2), kX, kY, 0.5 * Math3D::lengthRegion, kPi));
  for (MbSurface* s : {low.s, along.s, aside.s, third.s, bigger.s, tiny.s}) {
    Lists l;
    l.c2.Add(new MbEllipse());
    EXPECT_FALSE(CentredSphereIntersection(*s, true, l.c1, *cyl, true, l.c2, 1));
    EXPECT_EQ(l.c1.Count(), 0u);
    EXPECT_EQ(l.c2.Count(), 1u);
  }
  // The first surface must be the sphere.
  Held cap(sphere(MbCartPoint3D(0, 0, 2), kX, kY, 1.0, kPi));
  Lists l;
  EXPECT_FALSE(CentredSphereIntersection(*cyl, true, l.c1, *cap, true, l.c2, 1));
  EXPECT_EQ(l.c1.Count() + l.c2.Count(), 0u);
}

// ---- SphereTorusContact --------------------------------------------------------------------

struct ContactCase {
  MbCartPoint3D centre;
  MbVector3D sphereZ, sphereX; // the sphere's seam meridian lies along sphereX
  double sphereRadius;
  double tumin, tumax; // the torus's u range (the sphere's is a whole turn)
};

// The torus R = 2, r = 0.5 on Z at the origin.
bool Contact(const ContactCase& c, Lists& l, Held*& sphereOut, Held*& torusOut) {
  sphereOut = new Held(new MbSphereSurface(Frame(c.centre, c.sphereZ, c.sphereX), c.sphereRadius));
  torusOut = new Held(new MbTorusSurface(Frame(MbCartPoint3D(0, 0, 0), kZ, kX), 2.0, 0.5));
  (*torusOut)->SetLimit(c.tumin, -kPi, c.tumax, kPi);
  const auto& s = static_cast<const MbSphereSurface&>(**sphereOut);
  const auto& t = static_cast<const MbTorusSurface&>(**torusOut);
  return SphereTorusContact(s, s.GetUMin(), s.GetUMax(), true, l.c1, t, t.GetUMin(), t.GetUMax(), true, l.c2,
                            1);
}

TEST(SphereTorusContact, ContactCircleOnABoundOfTheTorus) {
  const ContactCase cases[] = {
      {MbCartPoint3D(0, 2, 0), kZ, -kY, 0.5, 0, kPi / 2},                            // at umax
      {MbCartPoint3D(0, -2, 0), kZ, kY, 0.5, kPi, 1.5 * kPi},                        // atan2 gives -pi/2
      {MbCartPoint3D(2, 0, 0), MbVector3D(1, 0, 1) * std::sqrt(0.5), kY, 0.5, 0, 1}, // at umin, tilted
      {MbCartPoint3D(2, 0, 0), kX, kY, 0.5, -1, 0},                                  // axis radial
  };
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre.x << " " << c.centre.y);
    Lists l;
    Held *s = nullptr, *t = nullptr;
    const bool answered = Contact(c, l, s, t);
    EXPECT_TRUE(answered);
    ASSERT_EQ(l.c2.Count(), 2u);
    // The torus's curves first in each pair: its minor circle at the bound, one v period in all.
    ExpectSameSpaceCurves(**t, l.c2, **s, l.c1, Math3D::metricRegion);
    for (unsigned i = 0; i < 2; ++i) {
      const double u = CurveAt(*l.c2[i], 0).x;
      EXPECT_NEAR(u, CurveAt(*l.c2[i], 1).x, 0.0);
      EXPECT_TRUE(std::fabs(std::remainder(u - c.tumin, 2 * kPi)) < Math3D::paramRegion ||
                  std::fabs(std::remainder(u - c.tumax, 2 * kPi)) < Math3D::paramRegion)
          << u;
    }
    for (unsigned i = 0; i < 2; ++i)
      EXPECT_NEAR(CurveAt(*l.c2[i], 1).y - CurveAt(*l.c2[i], 0).y, kPi, Math3D::paramEpsilon);
    // The first pair starts at the sphere's pole opposite its Z axis.
    const MbCartPoint3D south = c.centre - c.sphereZ * c.sphereRadius;
    EXPECT_LE((At(**s, CurveAt(*l.c1[0], 0)) - south).Length(), Math3D::metricRegion);
    delete s;
    delete t;
  }
}

TEST(SphereTorusContact, AnsweredWithoutCurvesOrNotRecognised) {
  struct Case {
    ContactCase c;
    bool answered;
  } cases[] = {
      {{MbCartPoint3D(0, 2, 0), kZ, kY, 0.5, 0, 2 * kPi}, true},     // both whole turns
      {{MbCartPoint3D(0, 2, 0), kZ, -kY, 0.5, 0, kPi}, true},        // inside both ranges
      {{MbCartPoint3D(0, 2, 0), kZ, -kY, 0.6, 0, kPi / 2}, false},   // radius not the minor radius
      {{MbCartPoint3D(0, 2.1, 0), kZ, -kY, 0.5, 0, kPi / 2}, false}, // off the spine
      {{MbCartPoint3D(0, 2, 0), kX, kY, 0.5, 0, kPi / 2}, false},    // axis across the meridian plane
      // At the major radius from the centre but on the axis, and above the torus's plane: no
      // point of the spine, so no contact circle (the angles made of them are meaningless).
      {{MbCartPoint3D(0, 0, 2), kX, kY, 0.5, 0, kPi / 2}, false},
      {{MbCartPoint3D(std::sqrt(2.0), 0, std::sqrt(2.0)), kZ, kY, 0.5, 0, kPi / 2}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.c.centre.x << " " << k.c.centre.y << " " << k.c.centre.z);
    Lists l;
    Held *s = nullptr, *t = nullptr;
    EXPECT_EQ(Contact(k.c, l, s, t), k.answered);
    EXPECT_EQ(l.c1.Count(), 0u);
    EXPECT_EQ(l.c2.Count(), 0u);
    delete s;
    delete t;
  }
}

// ---- seeded positions ----------------------------------------------------------------------

// A seeded rigid motion of space.
struct Motion {
  MbVector3D x, y, z;
  MbCartPoint3D o;
  explicit Motion(std::mt19937& rng) {
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    z = MbVector3D(uni(rng), uni(rng), uni(rng));
    z.Normalize();
    x = z | MbVector3D(uni(rng), uni(rng), uni(rng));
    x.Normalize();
    y = z | x;
    o = MbCartPoint3D(3 * uni(rng), 3 * uni(rng), 3 * uni(rng));
  }
  MbVector3D V(const MbVector3D& v) const { return x * v.x + y * v.y + z * v.z; }
  MbCartPoint3D P(const MbCartPoint3D& p) const { return o + V(MbVector3D(p.x, p.y, p.z)); }
};

// Dense sampling of the first surface over its range: every sample nearer than band to the second
// surface (by its closed form) lies near a point of the appended curves of the first; at least one
// sample does.
void ExpectNoOtherContact(const MbSurface& s1, const PArray<MbCurve2D>& c1, const MbSurface& s2,
                          double band) {
  std::vector<MbCartPoint3D> on;
  for (unsigned i = 0; i < c1.Count(); ++i)
    for (int j = 0; j <= 400; ++j) on.push_back(At(s1, CurveAt(*c1[i], j / 400.0)));
  const int nu = 160, nv = 80;
  int near = 0;
  for (int i = 0; i <= nu; ++i)
    for (int j = 0; j <= nv; ++j) {
      const double u = s1.GetUMin() + (s1.GetUMax() - s1.GetUMin()) * i / nu;
      const double v = s1.GetVMin() + (s1.GetVMax() - s1.GetVMin()) * j / nv;
      const MbCartPoint3D p = At(s1, MbCartPoint(u, v));
      if (std::fabs(pairtest::Implicit(s2.GetSurface(), p)) > band) continue;
      ++near;
      double best = 1e300;
      for (const MbCartPoint3D& q : on) best = std::min(best, (p - q).Length());
      // A tangent contact: the band is sqrt(2 band radius) wide about the circle.
      EXPECT_LT(best, 4.0 * std::sqrt(band * 4.0) + 0.05) << u << " " << v;
    }
  EXPECT_GT(near, 0);
}

TEST(CentredSphereIntersection, SeededRimsOnCylinderTops) {
  std::mt19937 rng(119);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  for (int seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    const Motion m(rng);
    const double rho = 0.5 + 1.5 * std::fabs(uni(rng)), h = 1.0 + std::fabs(uni(rng));
    const double phi = kPi * uni(rng), turn = kPi * uni(rng);
    const MbVector3D zs(std::cos(phi), std::sin(phi), 0); // across the cylinder's axis
    const MbVector3D xs = kZ | zs;                        // the equator at u = 0 on the top circle
    Held cyl(new MbCylinderSurface(Frame(m.P(MbCartPoint3D(0, 0, 0)), m.V(kZ),
                                         m.V(MbVector3D(std::cos(turn), std::sin(turn), 0)), seed % 2 == 1),
                                   rho, h));
    auto* sphere =
        new MbSphereSurface(Frame(m.P(MbCartPoint3D(0, 0, h)), m.V(zs), m.V(xs), seed % 3 == 1), rho);
    sphere->SetLimit(0.0, -kPi / 2, seed % 4 == 3 ? 2 * kPi : kPi, kPi / 2);
    Held cap(sphere);
    Lists l;
    ASSERT_TRUE(CentredSphereIntersection(*cap, true, l.c1, *cyl, true, l.c2, 1));
    ASSERT_EQ(l.c1.Count(), 2u);
    ExpectSameSpaceCurves(*cap, l.c1, *cyl, l.c2, 10 * Math3D::metricRegion);
    ExpectNoOtherContact(*cap, l.c1, *cyl, 1e-4);
  }
}

TEST(SphereTorusContact, SeededContactsAtATorusBound) {
  std::mt19937 rng(1191);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  for (int seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    const Motion m(rng);
    const double R = 2.0 + std::fabs(uni(rng)), r = 0.3 + 0.7 * std::fabs(uni(rng));
    const double u0 = kPi * uni(rng), span = 0.5 + 2.0 * std::fabs(uni(rng)), psi = kPi * uni(rng);
    const bool atMin = seed % 2 == 0;
    Held torus(new MbTorusSurface(Frame(m.P(MbCartPoint3D(0, 0, 0)), m.V(kZ), m.V(kX), seed % 3 == 2), R, r));
    const auto& tp = static_cast<const MbTorusSurface&>(*torus).GetPlacement();
    torus->SetLimit(atMin ? u0 : u0 - span, -kPi, atMin ? u0 + span : u0, kPi);
    // The centre on the spine at u0, the axis in the meridian plane there at the angle psi.
    const MbVector3D n = tp.GetAxisX() * std::cos(u0) + tp.GetAxisY() * std::sin(u0);
    const MbVector3D zs = n * std::cos(psi) + tp.GetAxisZ() * std::sin(psi);
    Held sphere(new MbSphereSurface(Frame(tp.GetOrigin() + n * R, zs, tp.GetAxisZ() | n), r));
    const auto& s = static_cast<const MbSphereSurface&>(*sphere);
    const auto& t = static_cast<const MbTorusSurface&>(*torus);
    Lists l;
    ASSERT_TRUE(SphereTorusContact(s, s.GetUMin(), s.GetUMax(), true, l.c1, t, t.GetUMin(), t.GetUMax(),
                                   false, l.c2, 1));
    ASSERT_EQ(l.c2.Count(), 2u);
    ExpectSameSpaceCurves(*torus, l.c2, *sphere, l.c1, 10 * Math3D::metricRegion);
    ExpectNoOtherContact(*sphere, l.c1, *torus, 1e-4);
  }
}

// ---- AddCommonMeridianPair -----------------------------------------------------------------

// Two tori in perpendicular planes sharing the minor circle at F = (0, 2, 0): the second torus
// placed both ways round (its minor circle run the same way or the other way).
TEST(AddCommonMeridianPair, OnePairRunTheSameWay) {
  Held t1(new MbTorusSurface(Frame(MbCartPoint3D(0, 0, 0), kZ, kX), 2.0, 0.5));
  const MbCartPoint3D f(0, 2, 0);
  for (int k = 0; k < 4; ++k) {
    const MbVector3D z2 = k % 2 == 0 ? kY : -kY;
    Held t2(new MbTorusSurface(Frame(MbCartPoint3D(0, 2, 2), z2, k < 2 ? kX : kZ, k == 3), 2.0, 0.5));
    MbCartPoint3D p = f;
    const double u2 = static_cast<MbTorusSurface&>(*t2).MinorCentreProjection(p);
    Lists l;
    AddCommonMeridianPair(static_cast<MbTorusSurface&>(*t1), kPi / 2, true, l.c1,
                          static_cast<MbTorusSurface&>(*t2), u2, true, l.c2, f, 1);
    ASSERT_EQ(l.c1.Count(), 1u);
    ExpectSameSpaceCurves(*t1, l.c1, *t2, l.c2, Math3D::metricRegion);
    EXPECT_NEAR(CurveAt(*l.c1[0], 0).x, kPi / 2, 0.0);
    EXPECT_NEAR(std::fabs(CurveAt(*l.c2[0], 1).y - CurveAt(*l.c2[0], 0).y), 2 * kPi, Math3D::paramEpsilon);
  }
}

} // namespace
