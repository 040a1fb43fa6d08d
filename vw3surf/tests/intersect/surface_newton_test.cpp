// The three-unknown point solvers of two surfaces: common points from seeded starts near the
// curves of the fixture kit (checked by the closed-form distances, not by the solvers), the
// restore rules, tangency through the fallbacks, poles, damaged values and bounded budgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "testkit/nurbs_shapes.h"
#include "testkit/surface_pairs.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intersect/touch_newton.h"
#include "vw3surf/surface/surface_pair_newton.h"
#include "vw3surf/tests/surface/surface_projection_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using testkit::SurfacePair;

using surface_projection_test::At;
using surface_projection_test::Draws;

// Parameters of the point of s nearest to p: the nearest node of a lattice, then the foot from it.
void Foot(const MbSurface& s, const MbCartPoint3D& p, double& u, double& v) {
  const int n = 24;
  double best = 1e300;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const double a = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * i / n;
      const double b = s.GetVMin() + (s.GetVMax() - s.GetVMin()) * j / n;
      const double d = At(s, a, b).DistanceToPoint(p);
      if (d < best) {
        best = d;
        u = a;
        v = b;
      }
    }
  s.NearPointProjection(p, u, v, false);
}

struct Four {
  double u1, v1, u2, v2;
  bool operator==(const Four& o) const { return u1 == o.u1 && v1 == o.v1 && u2 == o.u2 && v2 == o.v2; }
  bool Finite() const {
    return std::isfinite(u1) && std::isfinite(v1) && std::isfinite(u2) && std::isfinite(v2);
  }
};

// Starts within spread of the curve point q: the feet of one point near q on each surface.
Four StartNear(const SurfacePair& k, const MbCartPoint3D& q, Draws& d, double spread) {
  const MbCartPoint3D p(q.x + d.Next(-spread, spread), q.y + d.Next(-spread, spread),
                        q.z + d.Next(-spread, spread));
  Four f{0, 0, 0, 0};
  Foot(*k.s1, p, f.u1, f.v1);
  Foot(*k.s2, p, f.u2, f.v2);
  return f;
}

// A found pair lies on both surfaces: the closed-form (or densely sampled) distances of the first
// point to both surfaces and the distance of the two points.
void ExpectOnBoth(const SurfacePair& k, const Four& f, const std::string& what) {
  const MbCartPoint3D p1 = At(*k.s1, f.u1, f.v1), p2 = At(*k.s2, f.u2, f.v2);
  EXPECT_LT(p1.DistanceToPoint(p2), Math3D::metricRegion) << what;
  EXPECT_LT(testkit::DistanceToSurface(*k.s2, k.signed2, p1), Math3D::metricRegion) << what;
  EXPECT_LT(testkit::DistanceToSurface(*k.s1, k.signed1, p2), Math3D::metricRegion) << what;
}

using Solver = int (*)(const MbSurface&, const MbSurface&, int, Four&);

int Intersect(const MbSurface& a, const MbSurface& b, int sel, Four& f) {
  return a.SurfaceIntersectNewton(b, sel, Math3D::metricEpsilon, 8, f.u1, f.v1, f.u2, f.v2, false, false);
}
int Touch(const MbSurface& a, const MbSurface& b, int sel, Four& f) {
  return IntersectNewtonTouch(a, b, sel, Math3D::metricEpsilon, 12, f.u1, f.v1, f.u2, f.v2, false, false);
}

TEST(SurfaceIntersectNewton, SeededStartsNearTheKitCurvesLandOnBothSurfaces) {
  struct Row {
    const char* name;
    Solver solve;
  };
  const Row rows[] = {{"SurfaceIntersectNewton", Intersect}, {"IntersectNewtonTouch", Touch}};
  Draws d(3 * 4096, 93);
  for (const auto& k : testkit::SurfacePairKit()) {
    if (k->kind != SurfacePair::crossing) continue;
    ASSERT_FALSE(k->curve.empty()) << k->name;
    for (const Row& row : rows) {
      // A start counts as solved when one of the four ways (either surface first, either
      // selector) converges: an isoline that runs along the curve has no point to find.
      int points = 0, solved = 0;
      for (size_t c = 0; c < k->curve.size(); c += 2) {
        const Four start = StartNear(*k, k->curve[c], d, 0.01);
        ++points;
        bool any = false;
        for (int swap = 0; swap < 2; ++swap)
          for (int sel = 0; sel < 2; ++sel) {
            Four f = swap == 0 ? start : Four{start.u2, start.v2, start.u1, start.v1};
            const Four before = f;
            const int r = swap == 0 ? row.solve(*k->s1, *k->s2, sel, f) : row.solve(*k->s2, *k->s1, sel, f);
            const std::string what = k->name + " " + row.name + " point " + std::to_string(c) +
                                     (swap != 0 ? " swapped" : "") + " selector " + std::to_string(sel);
            EXPECT_TRUE(r == 1 || r == 0 || r == -1) << what;
            if (r == -1) {
              EXPECT_TRUE(f == before) << what;
            }
            if (r != 1) continue;
            any = true;
            ASSERT_TRUE(f.Finite()) << what;
            ExpectOnBoth(*k, swap == 0 ? f : Four{f.u2, f.v2, f.u1, f.v1}, what);
          }
        if (any) ++solved;
      }
      EXPECT_GE(solved, points * 9 / 10) << k->name << " " << row.name;
    }
  }
}

TEST(SurfaceIntersectNewton, StartOnTheSolutionReturnsItUnchanged) {
  // The cylinders 5 x 4 at a closed-form point of their curve: y = 4 sin t, z = 4 cos t.
  const auto k = testkit::MakeSurfacePair("cylinders 5 x 4");
  const double t = 0.7, y = 4.0 * std::sin(t), z = 4.0 * std::cos(t), x = std::sqrt(25.0 - y * y);
  // Cylinder 1: (5 cos u, 5 sin u, -20 + 40 v); cylinder 2 along X with X axis Y: (-20 + 40 v,
  // 4 cos u, 4 sin u) about X (placement Z = X, X = Y, Y = Z).
  const Four exact{std::atan2(y, x), (z + 20.0) / 40.0, std::atan2(z, y), (x + 20.0) / 40.0};
  ASSERT_LT(At(*k->s1, exact.u1, exact.v1).DistanceToPoint(At(*k->s2, exact.u2, exact.v2)), 1e-12);
  for (int sel = 0; sel < 2; ++sel) {
    Four f = exact;
    EXPECT_EQ(Intersect(*k->s1, *k->s2, sel, f), 1);
    EXPECT_TRUE(f == exact);
    f = exact;
    EXPECT_EQ(Touch(*k->s1, *k->s2, sel, f), 1);
    EXPECT_TRUE(f == exact);
  }
  // The tangency solver's start on a tangent point (a plane on a sphere's equator) too.
  MbSphereSurface ball(MbCartPoint3D(0, 0, 0), 2.0);
  MbPlane side(MbCartPoint3D(2, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  side.SetLimit(-5, -5, 5, 5);
  Four f{0.0, 0.0, 0.0, 0.0};
  EXPECT_EQ(
      ball.SurfaceTangentNewton(side, 0, Math3D::metricEpsilon, 8, f.u1, f.v1, f.u2, f.v2, false, false), 1);
  EXPECT_TRUE((f == Four{0.0, 0.0, 0.0, 0.0}));
}

// ---- test surfaces -----------------------------------------------------------------------------

// A flat patch (u, v, 0) over [-1, 1]^2 that counts its evaluations and answers NaN where u > cut
// (a surface evaluated at a damaged parameter).
class Flat : public TestParaboloid {
public:
  explicit Flat(double cut = 1e300) : TestParaboloid(0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0), cut_(cut) {}
  mutable int evaluations = 0;

protected:
  void Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const override {
    ++evaluations;
    TestParaboloid::Eval(u, v, p, d);
    if (u > cut_) {
      const double nan = std::nan("");
      p.Init(nan, nan, nan);
      for (int i = 0; i < kDerivatives; ++i) d[i].Init(nan, nan, nan);
    }
  }

private:
  double cut_;
};

// The default tangency body on a cylinder, recording the budgets it is handed.
class RecordingCylinder : public MbCylinderSurface {
public:
  using MbCylinderSurface::MbCylinderSurface;
  mutable std::vector<int> budgets;
  int SurfaceTangentNewton(const MbSurface& other, int free, double eps, int iterations, double& u1,
                           double& v1, double& u2, double& v2, bool ext1, bool ext2) const override {
    budgets.push_back(iterations);
    return MbSurface::SurfaceTangentNewton(other, free, eps, iterations, u1, v1, u2, v2, ext1, ext2);
  }
};

TEST(SurfaceIntersectNewton, RestoreRulesPerSolver) {
  // Each row: a solver, a pair, a start, a budget, the result and whether the parameters are the
  // start values on return.
  MbSphereSurface ball(MbCartPoint3D(0, 0, 3), 1.0);
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  floor.SetLimit(-10, -10, 10, 10);
  const auto cyl = testkit::MakeSurfacePair("cylinders 5 x 4");
  Flat damaged(0.0);
  // The sphere (0.5, 0, 0) r 0.5 crosses the damaged patch where u > 0 only.
  MbSphereSurface small(MbCartPoint3D(0.5, 0, 0), MbCartPoint3D(1.5, 0, 0), MbCartPoint3D(0.5, 0.5, 0));
  auto sphereFoot = [](const MbSurface& s, const MbCartPoint3D& p) {
    Four f{0, 0, 0, 0};
    Foot(s, p, f.u2, f.v2);
    return f;
  };
  // The sphere's lowest point (v = -pi/2 would be its pole: u, v at the side instead).
  const Four aboveFloor{1.0, 2.0, 0.3, -kPi / 2 + 0.2};
  Four offCurve{0.6, 0.6, 0.9, 0.55};
  Four nearDamage = sphereFoot(small, MbCartPoint3D(0.5, 0.5, 0));
  nearDamage.u1 = -0.3;
  nearDamage.v1 = 0.5;
  // A bowl 0.5 above a patch damaged where u > -0.1: their nearest pair (0, 0) lies in the damage.
  Flat holed(-0.1);
  TestParaboloid bowl(0.5, 0.5, 0.0, -1.0, 1.0, -1.0, 1.0);
  bowl.Move(MbVector3D(0, 0, 0.5));
  const Four underBowl{-0.5, 0.2, -0.5, 0.2};
  enum Who { sin, stn, touch, toutch, nearest };
  struct Row {
    const char* name;
    Who who;
    const MbSurface* s1;
    const MbSurface* s2;
    Four start;
    int budget;
    int result;
    bool restored;
  };
  const Row rows[] = {
      // No common point: the tangency fallback finds the nearest pair, 2 apart: -1, restored.
      {"intersect, disjoint", sin, &ball, &floor, aboveFloor, 8, -1, true},
      // Budget 0 from far: the one step is applied and the 10-fold test fails: 0, last iterate.
      {"intersect, budget 0", sin, cyl->s1, cyl->s2, offCurve, 0, 0, false},
      {"tangent, budget 0", stn, cyl->s1, cyl->s2, offCurve, 0, 0, false},
      // A damaged value on the way: -1, restored by the solvers that restore.
      {"intersect, damaged", sin, &damaged, &small, nearDamage, 8, -1, true},
      {"tangent, damaged", stn, &damaged, &small, nearDamage, 8, -1, true},
      {"touch, damaged", touch, &damaged, &small, nearDamage, 8, -1, true},
      // The four-unknown solvers never restore: the damaged value ends them at the iterate.
      {"toutch, damaged", toutch, &damaged, &small, nearDamage, 8, -1, false},
      {"nearest, damaged", nearest, &holed, &bowl, underBowl, 8, -1, false},
      // The alternating solver's budget spent: 0 and the last iterate.
      {"touch, budget 0", touch, cyl->s1, cyl->s2, offCurve, 0, 0, false},
  };
  for (const Row& row : rows) {
    Four f = row.start;
    const double e = Math3D::metricEpsilon;
    int r = 9;
    switch (row.who) {
    case sin:
      r = row.s1->SurfaceIntersectNewton(*row.s2, 0, e, row.budget, f.u1, f.v1, f.u2, f.v2, false, false);
      break;
    case stn:
      r = row.s1->SurfaceTangentNewton(*row.s2, 0, e, row.budget, f.u1, f.v1, f.u2, f.v2, false, false);
      break;
    case touch:
      r = IntersectNewtonTouch(*row.s1, *row.s2, 0, e, row.budget, f.u1, f.v1, f.u2, f.v2, false, false);
      break;
    case toutch:
      r = SurfaceToutchNewton(*row.s1, *row.s2, e, row.budget, f.u1, f.v1, f.u2, f.v2, false, false);
      break;
    case nearest:
      r = SurfacesNearestNewton(*row.s1, *row.s2, e, row.budget, f.u1, f.v1, f.u2, f.v2, false, false);
      break;
    }
    EXPECT_EQ(r, row.result) << row.name;
    EXPECT_EQ(f == row.start, row.restored) << row.name;
  }
}

TEST(SurfaceIntersectNewton, TangentPlaneAndCylinderGoThroughTheFallbackWithTwiceTheBudget) {
  // The cylinder r = 2 along Z touches the plane x = 2 along the line u = 0.
  RecordingCylinder cyl(
      MbPlacement3D(MbCartPoint3D(0, 0, -5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 2.0, 10.0);
  MbPlane wall(MbCartPoint3D(2, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  wall.SetLimit(-10, -10, 10, 10);
  for (int sel = 0; sel < 2; ++sel) {
    cyl.budgets.clear();
    Four f{0.02, 0.4, 0.03, -0.9};
    const int r =
        cyl.SurfaceIntersectNewton(wall, sel, Math3D::metricEpsilon, 8, f.u1, f.v1, f.u2, f.v2, false, false);
    ASSERT_FALSE(cyl.budgets.empty()) << sel;
    EXPECT_EQ(cyl.budgets.front() % 8, 0);
    EXPECT_GE(cyl.budgets.front(), 16) << "twice the budget as it stands";
    if (r == 1) {
      EXPECT_LT(At(cyl, f.u1, f.v1).DistanceToPoint(At(wall, f.u2, f.v2)), Math3D::metricEpsilon * 2);
      EXPECT_NEAR(At(cyl, f.u1, f.v1).x, 2.0, Math3D::metricRegion);
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_TRUE((f == Four{0.02, 0.4, 0.03, -0.9}));
    }
  }
  // The alternating solver reaches the touch solver with twice the budget and finds the touch.
  MbCylinderSurface plain(
      MbPlacement3D(MbCartPoint3D(0, 0, -5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 2.0, 10.0);
  Four f{0.01, 0.4, 0.02, -0.9};
  EXPECT_EQ(
      IntersectNewtonTouch(plain, wall, 0, Math3D::metricEpsilon, 8, f.u1, f.v1, f.u2, f.v2, false, false),
      1);
  EXPECT_LT(At(plain, f.u1, f.v1).DistanceToPoint(At(wall, f.u2, f.v2)), Math3D::metricRegion);
  EXPECT_NEAR(At(plain, f.u1, f.v1).x, 2.0, Math3D::metricRegion);
}

TEST(SurfaceIntersectNewton, PoleStartGivesNoNaN) {
  const auto k = testkit::MakeSurfacePair("sphere x plane");
  // The plane x = 0 through both poles of the sphere: start exactly at the north pole.
  const double pole = kPi / 2;
  for (int sel = 0; sel < 2; ++sel)
    for (int who = 0; who < 4; ++who) {
      Four f{0.0, pole, 0.0, 3.0};
      // The plane is (u Y + v Z): its point (0, 3) is the pole.
      const double e = Math3D::metricEpsilon;
      int r = 9;
      if (who == 0)
        r = k->s1->SurfaceIntersectNewton(*k->s2, sel, e, 8, f.u1, f.v1, f.u2, f.v2, false, false);
      if (who == 1) r = k->s1->SurfaceTangentNewton(*k->s2, sel, e, 8, f.u1, f.v1, f.u2, f.v2, false, false);
      if (who == 2) r = IntersectNewtonTouch(*k->s1, *k->s2, sel, e, 8, f.u1, f.v1, f.u2, f.v2, false, false);
      if (who == 3) r = SurfaceToutchNewton(*k->s1, *k->s2, e, 8, f.u1, f.v1, f.u2, f.v2, false, false);
      EXPECT_TRUE(r == 1 || r == 0 || r == -1) << who;
      EXPECT_TRUE(f.Finite()) << who << " " << sel;
      // Every solver but the tangency one finds common points.
      if (r == 1 && who != 1) {
        EXPECT_LT(At(*k->s1, f.u1, f.v1).DistanceToPoint(At(*k->s2, f.u2, f.v2)), Math3D::metricRegion)
            << who;
      }
    }
}

TEST(SurfaceIntersectNewton, NonFiniteStartsFailAtOnce) {
  const auto k = testkit::MakeSurfacePair("cylinders 5 x 4");
  const double nan = std::nan(""), inf = INFINITY;
  for (double bad : {nan, inf, -inf})
    for (int at = 0; at < 4; ++at) {
      Four f{0.5, 0.5, 0.5, 0.5};
      (at == 0 ? f.u1 : at == 1 ? f.v1 : at == 2 ? f.u2 : f.v2) = bad;
      const double e = Math3D::metricEpsilon;
      Four g = f;
      EXPECT_EQ(k->s1->SurfaceIntersectNewton(*k->s2, 0, e, 8, g.u1, g.v1, g.u2, g.v2, false, false), -1);
      g = f;
      EXPECT_EQ(k->s1->MbSurface::SurfaceTangentNewton(*k->s2, 0, e, 8, g.u1, g.v1, g.u2, g.v2, false, false),
                -1);
      g = f;
      EXPECT_EQ(k->s1->SurfaceTangentNewton(*k->s2, 0, e, 8, g.u1, g.v1, g.u2, g.v2, false, false), -1)
          << "the cylinder's own tangency search";
      g = f;
      EXPECT_EQ(IntersectNewtonTouch(*k->s1, *k->s2, 0, e, 8, g.u1, g.v1, g.u2, g.v2, false, false), -1);
      g = f;
      EXPECT_EQ(SurfaceToutchNewton(*k->s1, *k->s2, e, 8, g.u1, g.v1, g.u2, g.v2, false, false), -1);
      g = f;
      EXPECT_EQ(SurfacesNearestNewton(*k->s1, *k->s2, e, 8, g.u1, g.v1, g.u2, g.v2, false, false), -1);
    }
}

TEST(SurfaceIntersectNewton, ConvergedFirstStepIsNotAppliedAndBudgetsBound) {
  // Two counting flat patches crossing at right angles along the v line u = 0: (u, v, 0) and the
  // second turned about Y, (0, v, -u). A start on the line converges in its first step: the
  // evaluations of one step, the parameters untouched; a start off the line takes more.
  Flat a, b;
  MbMatrix3D turn;
  turn.el[0][0] = 0.0;
  turn.el[0][2] = -1.0;
  turn.el[2][0] = 1.0;
  turn.el[2][2] = 0.0;
  b.Transform(turn);
  ASSERT_LT(At(a, 0.0, 0.3).DistanceToPoint(At(b, 0.0, 0.3)), 1e-15);
  const double e = Math3D::metricEpsilon;
  auto count = [&](Four f, int budget, Four* out) {
    a.evaluations = b.evaluations = 0;
    const int r = a.SurfaceIntersectNewton(b, 0, e, budget, f.u1, f.v1, f.u2, f.v2, false, false);
    if (out != nullptr) *out = f;
    return std::make_pair(r, a.evaluations + b.evaluations);
  };
  Four f;
  const auto on = count(Four{0.0, 0.3, 0.0, 0.3}, 8, &f);
  EXPECT_EQ(on.first, 1);
  EXPECT_TRUE((f == Four{0.0, 0.3, 0.0, 0.3}));
  const auto oneStep = count(Four{0.2, 0.3, 0.1, 0.3}, 0, nullptr);
  EXPECT_EQ(on.second, oneStep.second) << "one round of evaluations, whose step is not applied";
  const auto off = count(Four{0.2, 0.3, 0.1, 0.3}, 8, &f);
  EXPECT_EQ(off.first, 1);
  EXPECT_GT(off.second, on.second);
  EXPECT_NEAR(f.u1, 0.0, Math3D::paramRegion);
  // Budgets bound every call: the nearest-point solver from a start that cannot converge within
  // them takes at most N + 1 rounds of the evaluations of its first.
  a.evaluations = b.evaluations = 0;
  Four g{0.9, -0.9, -0.8, 0.9};
  SurfacesNearestNewton(a, b, e, 0, g.u1, g.v1, g.u2, g.v2, true, true);
  const int round = a.evaluations + b.evaluations;
  for (int n : {1, 5, 40, 1 << 30}) {
    a.evaluations = b.evaluations = 0;
    g = Four{0.9, -0.9, -0.8, 0.9};
    SurfacesNearestNewton(a, b, e, n, g.u1, g.v1, g.u2, g.v2, true, true);
    EXPECT_LE(a.evaluations + b.evaluations, round * (std::min(n, 1 << 20) + 1)) << n;
  }
}

} // namespace
