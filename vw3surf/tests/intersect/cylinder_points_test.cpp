// The line and cylinder points: against the quadratic of the distance from the axis, and the
// edge positions of a line (along the axis, missing, touching, across the axis).
#include "vw3surf/intersect/cylinder_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/tests/intersect/pair_test_support.h"

namespace {

using pairtest::At;
using pairtest::Frame;
using pairtest::Held;

constexpr double kPi = 3.141592653589793;

// The cast is unchecked, so h must hold an MbCylinderSurface; with another surface type the
// behaviour is undefined.
const MbCylinderSurface& Cyl(const Held& h) { return static_cast<const MbCylinderSurface&>(*h); }

// The roots s of |(P + s D - O) x z|^2 = r^2 (z unit): the closed form of the line's crossings.
std::vector<double> QuadraticRoots(const MbCartPoint3D& O, const MbVector3D& z, double r,
                                   const MbCartPoint3D& P, const MbVector3D& D) {
  const MbVector3D w = P - O;
  // Taking away the part along z leaves the components across the axis, whose length equals that
  // of the cross product with z. This holds only for a unit z, so the caller normalizes the axis
  // first.
  const MbVector3D dp = D - z * (D * z), wp = w - z * (w * z);
  const double a = dp * dp, b = 2 * (dp * wp), c = wp * wp - r * r;
  const double disc = b * b - 4 * a * c;
  // A negative discriminant means the line stays farther than r from the axis. The result thus
  // holds no roots or two, and a D parallel to z is not allowed because a would be 0 in the
  // divisions below.
  if (disc < 0) return {};
  const double q = std::sqrt(disc);
  std::vector<double> s{(-b - q) / (2 * a), (-b + q) / (2 * a)};
  std::sort(s.begin(), s.end());
  return s;
}

TEST(LineCylinderPoints, AgreesWithTheQuadraticOnSeededLines) {
  std::mt19937 rng(115);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int crossings = 0;
  for (int k = 0; k < 300; ++k) {
    MbVector3D z(unit(rng), unit(rng), unit(rng)), x(unit(rng), unit(rng), unit(rng));
    // Nearly parallel z and x leave the direction of the X axis poorly determined, so such draws
    // are skipped.
    if ((z | x).Length() < 0.1) continue;
    const MbCartPoint3D O(3 * unit(rng), 3 * unit(rng), 3 * unit(rng));
    // With unit in [-1, 1), r lies in [1, 5) and h in [0.5, 2.5); two draws of 0 give r = 3 and h
    // = 1.5.
    const double r = 1.0 + 2.0 * (unit(rng) + 1.0), h = 0.5 + (unit(rng) + 1.0);
    Held cyl(new MbCylinderSurface(Frame(O, z, x, k % 2 == 1), r, h));
    const MbCartPoint3D P(4 * unit(rng), 4 * unit(rng), 4 * unit(rng));
    const MbVector3D D(unit(rng), unit(rng), unit(rng));
    SArray<MbCartPoint> uv;
    SArray<double> s;
    uv.Add(MbCartPoint(-7, -7)); // appended to, never emptied
    const bool found = LineCylinderPoints(Cyl(cyl), P, D, uv, s);
    // The random z has any length, so the axis is read back from the placement and normalized for
    // the quadratic.
    MbVector3D zu = Cyl(cyl).GetPlacement().GetAxisZ();
    zu.Normalize();
    const std::vector<double> want = QuadraticRoots(O, zu, r, P, D);
    ASSERT_EQ(uv.Count(), s.Count() + 1);
    EXPECT_EQ(uv[0].x, -7);
    // The quadratic ignores the height, so crossings beyond the cylinder's ends must be reported
    // too.
    EXPECT_EQ(found, !want.empty()) << k;
    if (want.empty()) continue;
    ++crossings;
    ASSERT_EQ(s.Count(), 2u) << k;
    // Only this copy is sorted: the order of the roots is left open, while s itself must stay in
    // step with uv.
    std::vector<double> got{s[0], s[1]};
    std::sort(got.begin(), got.end());
    // The tolerance grows with the root: 1e-9 near 0, about 1e-7 for a root of 100.
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(got[i], want[i], 1e-9 * (1 + std::fabs(want[i]))) << k;
    for (unsigned i = 0; i < s.Count(); ++i) {
      const MbCartPoint3D onLine = P + D * s[i];
      // The entry put in beforehand shifts uv by one, so s[i] belongs to uv[i + 1].
      EXPECT_LE((At(*cyl, uv[i + 1]) - onLine).Length(), 1e-9) << k;
      EXPECT_GE(uv[i + 1].x, 0.0);
      EXPECT_LT(uv[i + 1].x, 2 * kPi);
    }
  }
  // Without enough crossings the loop could pass having compared hardly any points.
  EXPECT_GT(crossings, 50);
}

TEST(LineCylinderPoints, EdgePositionsOfTheLine) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 3.0));
  struct Case {
    MbCartPoint3D p;
    MbVector3D d;
    unsigned count;
  };
  const Case cases[] = {
      {MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), 0},   // along the axis
      {MbCartPoint3D(1, 0, 0), MbVector3D(0, 0, 1), 0},   // parallel inside
      {MbCartPoint3D(0, 5, 1), MbVector3D(1, 0, 0), 0},   // missing
      {MbCartPoint3D(0, 2, 1), MbVector3D(1, 0, 0), 1},   // touching
      {MbCartPoint3D(0, 0, 1.5), MbVector3D(1, 0, 0), 2}, // across the axis
  };
  for (const Case& c : cases) {
    SArray<MbCartPoint> uv;
    SArray<double> s;
    EXPECT_EQ(LineCylinderPoints(Cyl(cyl), c.p, c.d, uv, s), c.count > 0);
    ASSERT_EQ(uv.Count(), c.count);
    ASSERT_EQ(s.Count(), c.count);
    for (unsigned i = 0; i < c.count; ++i) {
      EXPECT_LE((At(*cyl, uv[i]) - (c.p + c.d * s[i])).Length(), 1e-9);
    }
    if (c.count == 1) {
      // The line y = 2 at height 1 touches the circle of radius 2 at (0, 2), which is the angle pi
      // / 2.
      EXPECT_NEAR(uv[0].x, kPi / 2, 1e-6);
    }
    if (c.count == 2) {
      // The crossings (2, 0) and (-2, 0) lie half a turn apart, in either order; v is height over
      // length, 1.5 / 3 = 0.5.
      EXPECT_NEAR(std::fabs(uv[0].x - uv[1].x), kPi, 1e-12);
      EXPECT_NEAR(uv[0].y, 0.5, 1e-12);
      EXPECT_NEAR(uv[1].y, 0.5, 1e-12);
    }
  }
}

TEST(LineCylinderPoints, AnAngleBelowUminIsWrappedIntoTheRange) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  // The arguments are umin, vmin, umax, vmax: u runs over one whole turn from 1 to about 7.283, so
  // every angle has a place in the range.
  cyl->SetLimit(1.0, 0.0, 1.0 + 2 * kPi, 1.0);
  ASSERT_TRUE(cyl->IsUClosed());
  // The line x = cos 0.9 along y meets the circle at the angles 0.9 and -0.9.
  SArray<MbCartPoint> uv;
  SArray<double> s;
  ASSERT_TRUE(LineCylinderPoints(Cyl(cyl), MbCartPoint3D(std::cos(0.9), 0, 0.5), MbVector3D(0, 1, 0), uv, s));
  ASSERT_EQ(uv.Count(), 2u);
  std::vector<double> u{uv[0].x, uv[1].x};
  // Both angles move up by one period: 0.9 becomes about 7.183 and -0.9 about 5.383, so sorting
  // puts the second one first.
  std::sort(u.begin(), u.end());
  EXPECT_NEAR(u[1], 0.9 + 2 * kPi, 1e-9); // 0.9 lies just below umin
  EXPECT_NEAR(u[0], 2 * kPi - 0.9, 1e-9);
}

TEST(GeneratorCylinderPoints, UsesTheOtherSurfacesLineAtVZeroAndIsReentrant) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0));
  // A second cylinder across: axis X through (0, 0, 0.5), radius 1, height 2; its generators run
  // along X.
  Held other(new MbCylinderSurface(Frame(MbCartPoint3D(-5, 0, 0.5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)),
                                   1.0, 2.0));
  auto run = [&](std::vector<double>& out) {
    for (int i = 0; i < 200; ++i) {
      // Declared inside the loop, u starts each round at the same value even if the call changes
      // it.
      double u = 0.5 + 2 * kPi; // wrapped into the range
      SArray<MbCartPoint> a, b;
      if (!GeneratorCylinderPoints(Cyl(cyl), *other, u, other->GetUMin(), other->GetUMax(), true, a, b))
        return;
      // Only the first round is checked and recorded, so out ends with one entry per point and not
      // 200 times as many.
      if (i == 0) {
        for (unsigned k = 0; k < a.Count(); ++k) {
          EXPECT_NEAR(b[k].x, 0.5, 1e-12);
          // At u = 0.5 the generator has y = cos 0.5, about 0.878, and meets radius 2 at x of
          // about -1.797 and 1.797. On the other cylinder that is v of about 1.601 and 3.399,
          // beyond its end at 1: the generator counts as an unbounded line.
          EXPECT_LE((At(*cyl, a[k]) - At(*other, b[k])).Length(), 1e-9);
          out.push_back(b[k].y);
        }
      }
    }
  };
  std::vector<double> r1, r2;
  // Each thread fills its own vector and the surfaces are shared; the vectors are read only after
  // both joins.
  std::thread t1([&] { run(r1); }), t2([&] { run(r2); });
  t1.join();
  t2.join();
  ASSERT_EQ(r1.size(), 2u);
  // The comparison is exact, in value and order, since both threads make the same calls with the
  // same input.
  EXPECT_EQ(r1, r2);
}

TEST(CylinderExtremeGeneratorPoints, FindsTheTouchingGeneratorsOfCrossedCylinders) {
  // Radius 1 about Z and radius 1 about X through (0, 0, 0) shifted 2 along Y: they touch at
  // (0, 1, 0)... along the common perpendicular Y.
  Held c1(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held c2(new MbCylinderSurface(Frame(MbCartPoint3D(0, 2, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)), 1.0,
                                1.0));
  SArray<MbCartPoint> p1, p2;
  EXPECT_TRUE(CylinderExtremeGeneratorPoints(*c1, *c2, p1, p2));
  ASSERT_EQ(p1.Count(), p2.Count());
  bool touch = false;
  for (unsigned i = 0; i < p1.Count(); ++i) {
    EXPECT_LE((At(*c1, p1[i]) - At(*c2, p2[i])).Length(), 1e-9);
    // Further common points are allowed, but at least one must be the touching point.
    touch = touch || (At(*c1, p1[i]) - MbCartPoint3D(0, 1, 0)).Length() < 1e-6;
  }
  EXPECT_TRUE(touch);
  // This is a cylinder equal to c1, so the two axes coincide.
  Held plane(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  SArray<MbCartPoint> q1, q2;
  EXPECT_FALSE(CylinderExtremeGeneratorPoints(*c1, *plane, q1, q2)); // parallel axes: no generator crosses
}

} // namespace
