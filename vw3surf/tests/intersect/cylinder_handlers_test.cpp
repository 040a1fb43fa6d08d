// The cylinder row of the pair table: parallel cylinders (generator pairs), crossing cylinders of
// equal radii (cosinusoid pieces) checked by brute force on seeded pairs, and the sphere and torus
// positions with a closed form.
#include "vw3surf/intersect/cylinder_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/curve_pair_tools.h"
#include "vw3surf/tests/intersect/pair_test_support.h"

namespace {

using pairtest::At;
using pairtest::CurveAt;
using pairtest::ExpectSameSpaceCurves;
using pairtest::Frame;
using pairtest::Held;
using pairtest::Implicit;

constexpr double kPi = 3.141592653589793;
const MbVector3D kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

struct Lists {
  PArray<MbCurve2D> c1{4, 4, true}, c2{4, 4, true};
};

MbSurface* Cylinder(const MbCartPoint3D& o, const MbVector3D& z, const MbVector3D& x, double r, double h,
                    double vmin, double vmax, bool left = false, double umin = 0.0, double umax = 2 * kPi) {
  auto* c = new MbCylinderSurface(Frame(o, z, x, left), r, h);
  c->SetLimit(umin, vmin, umax, vmax);
  return c;
}

// Every piece lies inside both v ranges.
void ExpectInsideVRanges(const MbSurface& s1, const PArray<MbCurve2D>& c1, const MbSurface& s2,
                         const PArray<MbCurve2D>& c2) {
  for (unsigned i = 0; i < c1.Count(); ++i)
    for (int j = 0; j <= 20; ++j) {
      const double y1 = CurveAt(*c1[i], j / 20.0).y, y2 = CurveAt(*c2[i], j / 20.0).y;
      EXPECT_GE(y1, s1.GetVMin() - 1e-9);
      EXPECT_LE(y1, s1.GetVMax() + 1e-9);
      EXPECT_GE(y2, s2.GetVMin() - 1e-9);
      EXPECT_LE(y2, s2.GetVMax() + 1e-9);
    }
}

// Every sign change of cylinder 2's closed form along C1's rectangle (n x n samples) where the
// point lies well inside cylinder 2's v range lies within two cells of a returned curve of C1.
void ExpectNothingMissed(const MbSurface& s1, const PArray<MbCurve2D>& c1, const MbSurface& s2, int n) {
  std::vector<MbCartPoint> samples;
  for (unsigned i = 0; i < c1.Count(); ++i)
    for (int j = 0; j <= 400; ++j) samples.push_back(CurveAt(*c1[i], j / 400.0));
  const double u0 = s1.GetUMin(), du = (s1.GetUMax() - u0) / n;
  const double v0 = s1.GetVMin(), dv = (s1.GetVMax() - v0) / n;
  auto f = [&](int i, int j) {
    return Implicit(s2.GetSurface(), At(s1, MbCartPoint(u0 + i * du, v0 + j * dv)));
  };
  auto inside2 = [&](const MbCartPoint3D& p) {
    double u = 0, v = 0;
    s2.NearPointProjection(p, u, v, true);
    const double margin = 3 * dv * (s1.GetVMax() - s1.GetVMin()) + 1e-6;
    return v > s2.GetVMin() + margin && v < s2.GetVMax() - margin;
  };
  int changes = 0;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < n; ++j) {
      if ((f(i, j) < 0) == (f(i, j + 1) < 0)) continue;
      const MbCartPoint q(u0 + i * du, v0 + (j + 0.5) * dv);
      if (!inside2(At(s1, q))) continue;
      ++changes;
      double best = 1e300;
      for (const MbCartPoint& s : samples) {
        double ddu = std::fabs(s.x - q.x);
        ddu = std::min(ddu, std::fabs(ddu - 2 * kPi));
        best = std::min(best, std::hypot(ddu / du, (s.y - q.y) / dv));
      }
      ASSERT_LE(best, 2.0) << "curves " << c1.Count() << " sign change at (" << q.x << ", " << q.y
                           << ") missed";
    }
  (void)changes;
}

TEST(CylinderCylinderIntersection, ParallelAxesGiveGeneratorPairs) {
  struct Case {
    const char* name;
    MbCartPoint3D o2;
    double r2, vmin2, vmax2;
    unsigned pairs;
  };
  // Cylinder 1: radius 2 about Z over z in [0, 4] (h 1).
  const Case cases[] = {
      {"crossing", MbCartPoint3D(3, 0, -1), 2.0, 0.0, 3.0, 2},
      {"touching inside", MbCartPoint3D(1, 0, -1), 1.0, 0.0, 3.0, 1},
      {"touching inside aside", MbCartPoint3D(0, 1, -1), 1.0, 0.0, 3.0, 1},
      {"touching outside (r1 + r2 = d counts as apart)", MbCartPoint3D(3, 0, -1), 1.0, 0.0, 3.0, 0},
      {"inside", MbCartPoint3D(0.5, 0, -1), 1.0, 0.0, 3.0, 0},
      {"apart", MbCartPoint3D(5, 0, 0), 1.0, 0.0, 3.0, 0},
      {"v ranges meet in a point", MbCartPoint3D(3, 0, 4), 2.0, 0.0, 3.0, 0},
      {"v ranges apart", MbCartPoint3D(3, 0, 5), 2.0, 0.0, 3.0, 0},
  };
  for (const Case& c : cases) {
    for (bool flip : {false, true}) {
      Held s1(Cylinder(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0, 1.0, 0.0, 4.0));
      // The second axis runs either way.
      Held s2(flip ? Cylinder(c.o2 + kZ * c.vmax2, -kZ, kY, c.r2, 1.0, c.vmin2, c.vmax2, true)
                   : Cylinder(c.o2, kZ, kY, c.r2, 1.0, c.vmin2, c.vmax2));
      Lists l;
      ASSERT_TRUE(CylinderCylinderIntersection(*s1, true, l.c1, *s2, false, l.c2, 1)) << c.name;
      ASSERT_EQ(l.c1.Count(), c.pairs) << c.name;
      ExpectSameSpaceCurves(*s1, l.c1, *s2, l.c2, 1e-9);
      ExpectInsideVRanges(*s1, l.c1, *s2, l.c2);
      if (c.pairs > 0) {
        // Over the common height z in [max(0, o2.z), min(4, o2.z + 3)].
        const double zlo = std::max(0.0, c.o2.z), zhi = std::min(4.0, c.o2.z + 3.0);
        EXPECT_NEAR(std::fabs(CurveAt(*l.c1[0], 1).y - CurveAt(*l.c1[0], 0).y), zhi - zlo, 1e-9) << c.name;
      }
    }
  }
}

TEST(CylinderCylinderIntersection, PartialURangesKeepOnlyTheirPoints) {
  // The crossing pair of the table, cylinder 1 only over u in [-1, 1] (x > 0 side: both points at
  // x = 2.25 - ..., angles +-0.7227 on cylinder 1).
  Held s1(Cylinder(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0, 1.0, 0.0, 4.0, false, 0.0, 1.0));
  Held s2(Cylinder(MbCartPoint3D(3, 0, 0), kZ, kX, 2.0, 1.0, 0.0, 4.0));
  Lists l;
  ASSERT_TRUE(CylinderCylinderIntersection(*s1, true, l.c1, *s2, true, l.c2, 1));
  ASSERT_EQ(l.c1.Count(), 1u);
  EXPECT_NEAR(CurveAt(*l.c1[0], 0).x, std::acos(0.75), 1e-9);
  ExpectSameSpaceCurves(*s1, l.c1, *s2, l.c2, 1e-9);
}

TEST(CylinderCylinderIntersection, SeamGeneratorsMoveAsTheDomainsDecide) {
  // Touching inside at (2, 0, z): u = 0 on both, the seams.
  for (bool sense : {false, true})
    for (int n : {-1, 1}) {
      Held s1(Cylinder(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0, 1.0, 0.0, 4.0));
      Held s2(Cylinder(MbCartPoint3D(1, 0, 0), kZ, kX, 1.0, 1.0, 0.0, 4.0));
      Lists l;
      ASSERT_TRUE(CylinderCylinderIntersection(*s1, sense, l.c1, *s2, true, l.c2, n));
      ASSERT_EQ(l.c1.Count(), 1u);
      const double u = CurveAt(*l.c1[0], 0.5).x;
      EXPECT_TRUE(std::fabs(u) < 1e-9 || std::fabs(u - 2 * kPi) < 1e-9) << u;
      ExpectSameSpaceCurves(*s1, l.c1, *s2, l.c2, 1e-9);
    }
}

// The seam decisions pinned per combination. Cylinder A (radius 2 about the z axis, its seam
// u = 0 the generator through (2, 0)) and cylinder B (radius 1 about (2, 1)) cross on A's seam
// generator; B's outward normal there is -y, across the seam. A's direction into its domain at
// u = 0 is +y (-y when A is left-handed), so A's generator moves to u = 2 pi exactly when that
// direction points against B's normal as the pair orients it (reversed when B's sense equals
// (n < 0)): for a right-handed A when B's sense differs from (n < 0). A's own sense has no say
// (the normals are not tangent to each other). The table holds the expected u for every
// combination, with A first and with A second (A's curves then go to the second list, decided
// by the first sense, B's).
TEST(CylinderCylinderIntersection, SeamDecisionTable) {
  struct Row {
    bool left;
    bool senseA, senseB;
    int n;
    double u; // A's seam generator
  };
  const double P = 2 * kPi;
  const Row rows[] = {
      {false, true, true, 1, P},     {false, false, true, 1, P},   {false, true, true, -1, 0.0},
      {false, false, true, -1, 0.0}, {false, true, false, 1, 0.0}, {false, false, false, 1, 0.0},
      {false, true, false, -1, P},   {false, false, false, -1, P}, {true, true, true, 1, 0.0},
      {true, false, true, 1, 0.0},   {true, true, true, -1, P},    {true, false, true, -1, P},
      {true, true, false, 1, P},     {true, false, false, 1, P},   {true, true, false, -1, 0.0},
      {true, false, false, -1, 0.0},
  };
  for (const Row& row : rows)
    for (bool aFirst : {true, false}) {
      SCOPED_TRACE(testing::Message() << "left " << row.left << " senses " << row.senseA << row.senseB
                                      << " n " << row.n << " A first " << aFirst);
      Held a(Cylinder(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0, 1.0, 0.0, 4.0, row.left));
      Held b(Cylinder(MbCartPoint3D(2, 1, 0), kZ, kX, 1.0, 1.0, 0.0, 4.0));
      Lists l;
      if (aFirst)
        ASSERT_TRUE(CylinderCylinderIntersection(*a, row.senseA, l.c1, *b, row.senseB, l.c2, row.n));
      else
        ASSERT_TRUE(CylinderCylinderIntersection(*b, row.senseB, l.c1, *a, row.senseA, l.c2, row.n));
      ASSERT_EQ(l.c1.Count(), 2u);
      const PArray<MbCurve2D>& onA = aFirst ? l.c1 : l.c2;
      // The generator through (2, 0): the one whose u is nearest a multiple of 2 pi.
      int seam = -1;
      for (unsigned i = 0; i < onA.Count(); ++i) {
        const double u = CurveAt(*onA[i], 0.5).x;
        if (std::fabs(std::remainder(u, P)) < 1e-9) seam = static_cast<int>(i);
      }
      ASSERT_GE(seam, 0);
      EXPECT_NEAR(CurveAt(*onA[seam], 0.0).x, row.u, 1e-12);
      EXPECT_NEAR(CurveAt(*onA[seam], 1.0).x, row.u, 1e-12);
      // The same decision through the generator builder itself.
      PArray<MbCurve2D> list(2, 2, true);
      AddGeneratorSegment(*a, 0.0, 0.0, 4.0, row.senseA, *b, 1.5 * kPi, 0.0, row.senseB, row.n, list);
      ASSERT_EQ(list.Count(), 1u);
      EXPECT_NEAR(CurveAt(*list[0], 0.5).x, row.u, 1e-12);
      ExpectSameSpaceCurves(aFirst ? *a : *b, l.c1, aFirst ? *b : *a, l.c2, 1e-9);
    }
  // Touching inside along (2, 0, z), the seam of both: the normals are tangent to each other, so
  // the side is probed from the generator's start, which lies on the partner's v border (both
  // ranges start at v = 0): no probe comes out inside, and for every combination of senses and n
  // both generators stay at u = 0.
  for (bool sense1 : {true, false})
    for (bool sense2 : {true, false})
      for (int n : {1, -1}) {
        SCOPED_TRACE(testing::Message() << "touching, senses " << sense1 << sense2 << " n " << n);
        Held a(Cylinder(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0, 1.0, 0.0, 4.0));
        Held b(Cylinder(MbCartPoint3D(1, 0, 0), kZ, kX, 1.0, 1.0, 0.0, 4.0));
        Lists l;
        ASSERT_TRUE(CylinderCylinderIntersection(*a, sense1, l.c1, *b, sense2, l.c2, n));
        ASSERT_EQ(l.c1.Count(), 1u);
        EXPECT_EQ(CurveAt(*l.c1[0], 0.5).x, 0.0);
        EXPECT_EQ(CurveAt(*l.c2[0], 0.5).x, 0.0);
      }
}

MbVector3D RandomUnit(std::mt19937& rng) {
  std::normal_distribution<double> g;
  MbVector3D v(g(rng), g(rng), g(rng));
  v.Normalize();
  return v;
}

TEST(CylinderCylinderIntersection, CrossingEqualCylindersAgreeWithBruteForce) {
  std::mt19937 rng(1150);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  int withCurves = 0;
  for (int k = 0; k < 500; ++k) {
    const MbVector3D z1 = RandomUnit(rng);
    MbVector3D z2 = RandomUnit(rng);
    if ((z1 | z2).Length() < 0.2) continue;
    const MbCartPoint3D cross(4 * uni(rng) - 2, 4 * uni(rng) - 2, 4 * uni(rng) - 2);
    const double r = 0.5 + 2 * uni(rng), h1 = 0.5 + uni(rng), h2 = 0.5 + uni(rng);
    const double a1 = 3 * uni(rng) + 0.5, a2 = 3 * uni(rng) + 0.5;
    const double vlo1 = -(a1 + 3 * uni(rng)) / h1, vhi1 = (3 * uni(rng) + 0.2) / h1;
    const double vlo2 = -(3 * uni(rng) + 0.2) / h2, vhi2 = (a2 + 3 * uni(rng)) / h2;
    MbVector3D x1 = RandomUnit(rng) | z1, x2 = RandomUnit(rng) | z2;
    const MbCartPoint3D o1 = cross - z1 * (a1 * uni(rng)), o2 = cross + z2 * (a2 * uni(rng));
    const bool left1 = uni(rng) < 0.5, left2 = uni(rng) < 0.5;
    Held s1(Cylinder(o1, z1, x1, r, h1, vlo1, vhi1, left1));
    Held s2(Cylinder(o2, z2, x2, r, h2, vlo2, vhi2, left2));
    {
      // Untrimmed (both ranges far beyond the ellipses): the two whole ellipses, paired.
      Held w1(Cylinder(o1, z1, x1, r, h1, -1e3, 1e3, left1)),
          w2(Cylinder(o2, z2, x2, r, h2, -1e3, 1e3, left2));
      Lists w;
      ASSERT_TRUE(CylinderCylinderIntersection(*w1, true, w.c1, *w2, true, w.c2, 1));
      ASSERT_GE(w.c1.Count(), 2u) << k;
      ExpectSameSpaceCurves(*w1, w.c1, *w2, w.c2, 1e-9);
      if (::testing::Test::HasFailure()) return;
    }
    Lists l;
    const bool sense1 = uni(rng) < 0.5, sense2 = uni(rng) < 0.5;
    ASSERT_TRUE(CylinderCylinderIntersection(*s1, sense1, l.c1, *s2, sense2, l.c2, 1)) << k;
    if (l.c1.Count() > 0) ++withCurves;
    ExpectSameSpaceCurves(*s1, l.c1, *s2, l.c2, 1e-9);
    ExpectInsideVRanges(*s1, l.c1, *s2, l.c2);
    if (k % 10 == 0) {
      SCOPED_TRACE(k);
      ExpectNothingMissed(*s1, l.c1, *s2, 200);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(withCurves, 300);
}

TEST(CylinderCylinderIntersection, HalfTurnCutsAndWholeCosinusoids) {
  // Radius 5 about Z and about X through the origin, both over -20 to 20. The second cylinder's
  // u = 0 direction sets where the sections are cut: along Z or -Z one ellipse is cut at half a
  // turn (the ambiguous order, repaired) and the other at no turn (a whole cosinusoid, reversed on
  // the second cylinder as the handedness decides); along Y or -Y both are cut in two.
  struct Case {
    MbVector3D x2;
    unsigned pairs;
  };
  const Case cases[] = {{kY, 4}, {-kY, 4}, {kZ, 3}, {-kZ, 3}};
  for (const Case& c : cases)
    for (bool left1 : {false, true})
      for (bool left2 : {false, true}) {
        Held s1(Cylinder(MbCartPoint3D(0, 0, 0), kZ, kX, 5.0, 1.0, -20.0, 20.0, left1));
        Held s2(Cylinder(MbCartPoint3D(0, 0, 0), kX, c.x2, 5.0, 1.0, -20.0, 20.0, left2));
        Lists l;
        ASSERT_TRUE(CylinderCylinderIntersection(*s1, true, l.c1, *s2, true, l.c2, 1));
        EXPECT_EQ(l.c1.Count(), c.pairs) << c.x2.z << " " << left1 << left2;
        ExpectSameSpaceCurves(*s1, l.c1, *s2, l.c2, 1e-9);
        ExpectNothingMissed(*s1, l.c1, *s2, 100);
      }
}

TEST(CylinderCylinderIntersection, UnsolvedPositionsAnswerFalse) {
  Held s1(Cylinder(MbCartPoint3D(0, 0, 0), kZ, kX, 2.0, 1.0, -4.0, 4.0));
  struct Case {
    const char* name;
    MbSurface* s2;
    bool result;
  };
  const Case cases[] = {
      {"different radii", Cylinder(MbCartPoint3D(0, 0, 0), kX, kY, 1.5, 1.0, -4.0, 4.0), false},
      {"skew", Cylinder(MbCartPoint3D(0, 0.5, 0), kX, kY, 2.0, 1.0, -4.0, 4.0), false},
      {"apart", Cylinder(MbCartPoint3D(0, 6, 0), kX, kY, 2.0, 1.0, -4.0, 4.0), true},
      {"zero height", Cylinder(MbCartPoint3D(0, 0, 0), kX, kY, 2.0, 0.0, -4.0, 4.0), false},
      // Crossing nearly parallel: the amplitudes are huge, and nothing non-finite comes out.
      {"nearly parallel", Cylinder(MbCartPoint3D(0, 0, 0), MbVector3D(1e-13, 0, 1), kX, 2.0, 1.0, -4.0, 4.0),
       true},
  };
  for (const Case& c : cases) {
    Held s2(c.s2);
    Lists l;
    EXPECT_EQ(CylinderCylinderIntersection(*s1, true, l.c1, *s2, true, l.c2, 1), c.result) << c.name;
    if (!c.result) {
      EXPECT_EQ(l.c1.Count() + l.c2.Count(), 0u) << c.name;
    }
    for (unsigned i = 0; i < l.c1.Count(); ++i)
      for (int j = 0; j <= 10; ++j) {
        const MbCartPoint p = CurveAt(*l.c1[i], j / 10.0), q = CurveAt(*l.c2[i], j / 10.0);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(q.x) && std::isfinite(q.y))
            << c.name;
      }
  }
  Held sphere(new MbSphereSurface(MbPlacement3D(), 1.0));
  Lists l;
  EXPECT_FALSE(CylinderCylinderIntersection(*s1, true, l.c1, *sphere, true, l.c2, 1));
}

TEST(CylinderSphereIntersection, CoaxialParallelsAndTheRimCircle) {
  Held cyl(Cylinder(MbCartPoint3D(0, 0, -3), kZ, kX, 1.0, 1.0, 0.0, 6.0));
  Held sphere(new MbSphereSurface(MbPlacement3D(), 2.0));
  Lists l;
  ASSERT_TRUE(CylinderSphereIntersection(*cyl, true, l.c1, *sphere, true, l.c2, 1));
  EXPECT_EQ(l.c1.Count(), 2u); // z = +-sqrt(3)
  ExpectSameSpaceCurves(*cyl, l.c1, *sphere, l.c2, 1e-9);
  // Not coaxial, no rim on a border: the sphere's rim routine declines.
  Held aside(new MbSphereSurface(MbPlacement3D(MbCartPoint3D(0.3, 0, 0), kZ, kX, false), 2.0));
  Lists m;
  EXPECT_FALSE(CylinderSphereIntersection(*cyl, true, m.c1, *aside, true, m.c2, 1));
  EXPECT_EQ(m.c1.Count() + m.c2.Count(), 0u);
}

TEST(CylinderTorusIntersection, TheTubeCircleOnABorder) {
  // Torus R 5, r 1 about Z; the cylinder of radius 1 along X through the tube centre (0, 5, 0) (the
  // torus's u = pi / 2, inside its u range), its v range starting there (vmin) or running across
  // it (no border).
  Held torus(new MbTorusSurface(MbPlacement3D(), 5.0, 1.0));
  for (bool flipped : {false, true}) {
    Held cyl(flipped ? Cylinder(MbCartPoint3D(0, 5, 0), -kX, kZ, 1.0, 1.0, 0.0, 3.0)
                     : Cylinder(MbCartPoint3D(0, 5, 0), kX, kZ, 1.0, 1.0, 0.0, 3.0));
    Lists l;
    ASSERT_TRUE(CylinderTorusIntersection(*cyl, true, l.c1, *torus, true, l.c2, 1));
    ASSERT_EQ(l.c1.Count(), 1u);
    EXPECT_NEAR(CurveAt(*l.c1[0], 0.5).y, 0.0, 1e-12);
    EXPECT_NEAR(CurveAt(*l.c2[0], 0.5).x, kPi / 2, 1e-12); // the meridian u = pi / 2
    ExpectSameSpaceCurves(*cyl, l.c1, *torus, l.c2, 1e-9);
  }
  Held across(Cylinder(MbCartPoint3D(-1, 5, 0), kX, kZ, 1.0, 1.0, 0.0, 3.0));
  Lists l;
  EXPECT_FALSE(CylinderTorusIntersection(*across, true, l.c1, *torus, true, l.c2, 1));
  Held coaxial(Cylinder(MbCartPoint3D(0, 0, -2), kZ, kX, 5.0, 1.0, 0.0, 4.0));
  Lists c;
  ASSERT_TRUE(CylinderTorusIntersection(*coaxial, true, c.c1, *torus, true, c.c2, 1));
  EXPECT_EQ(c.c1.Count(), 2u); // the tube's top and bottom circles... touching at z = +-1
  ExpectSameSpaceCurves(*coaxial, c.c1, *torus, c.c2, 1e-6);
}

} // namespace
