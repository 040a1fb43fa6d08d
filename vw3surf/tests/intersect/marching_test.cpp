// The marching steps: 200 steps along every crossing curve of the fixture kit, each accepted point
// on both surfaces by the closed-form distances and no farther from the last than the step length
// allows; seam crossings kept continuous; failed steps that commit nothing; the bounded plane's
// dispatch; the direction's length on near-tangent cylinders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testkit/surface_pairs.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intersect/marching.h"
#include "vw3surf/surface/param_point_list.h"
#include "vw3surf/tests/surface/surface_projection_fixture.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"

namespace {

using surface_projection_test::At;
using testkit::SurfacePair;

// The state of a march.
struct March {
  double u1 = 0, v1 = 0, u2 = 0, v2 = 0;
  MbVector3D t;
};

// A start on the curve near q: the feet of q on both surfaces, refined to a common point, and the
// direction N1 x N2 there.
bool StartAt(const SurfacePair& k, const MbCartPoint3D& q, March& m) {
  k.s1->NearPointProjection(q, m.u1, m.v1, false);
  k.s2->NearPointProjection(q, m.u2, m.v2, false);
  for (int sel = 0; sel < 2; ++sel) {
    March n = m;
    if (k.s1->SurfaceIntersectNewton(*k.s2, sel, Math3D::metricEpsilon, 8, n.u1, n.v1, n.u2, n.v2, false,
                                     false) == 1) {
      m = n;
      MbVector3D n1, n2;
      k.s1->Normal(m.u1, m.v1, n1);
      k.s2->Normal(m.u2, m.v2, n2);
      m.t = n1 | n2;
      if (m.t.Length() < 1e-3) return false;
      m.t.Normalize();
      return true;
    }
  }
  return false;
}

bool Step(const SurfacePair& k, March& m) {
  const MbSurface &a = *k.s1, &b = *k.s2;
  double r[8] = {a.GetUMin(), a.GetUMax(), a.GetVMin(), a.GetVMax(),
                 b.GetUMin(), b.GetUMax(), b.GetVMin(), b.GetVMax()};
  return a.NextIntersection(b, m.t, Math3D::deviateSag, r[0], r[1], r[2], r[3], a.IsUClosed(), a.IsVClosed(),
                            r[4], r[5], r[6], r[7], b.IsUClosed(), b.IsVClosed(), m.u1, m.v1, m.u2, m.v2,
                            false, false);
}

// The longest metric step either surface allows at the current point.
double LongestStep(const SurfacePair& k, const March& m) {
  MbVector3D d[4];
  double u = m.u1, v = m.v1;
  k.s1->DeriveU(u, v, d[0]);
  k.s1->DeriveV(u, v, d[1]);
  u = m.u2, v = m.v2;
  k.s2->DeriveU(u, v, d[2]);
  k.s2->DeriveV(u, v, d[3]);
  const double s = Math3D::deviateSag;
  return std::max({k.s1->DeviationStepU(m.u1, m.v1, s) * d[0].Length(),
                   k.s1->DeviationStepV(m.u1, m.v1, s) * d[1].Length(),
                   k.s2->DeviationStepU(m.u2, m.v2, s) * d[2].Length(),
                   k.s2->DeviationStepV(m.u2, m.v2, s) * d[3].Length()});
}

TEST(NextIntersection, MarchesAlongEveryKitCurve) {
  for (const auto& k : testkit::SurfacePairKit()) {
    if (k->kind != SurfacePair::crossing) continue;
    March start;
    ASSERT_TRUE(StartAt(*k, k->curve[1], start)) << k->name;
    // Both ways from the start: an open branch ends where a step runs off a range.
    int steps = 0, seams = 0;
    for (int way = 0; way < 2; ++way) {
      March m = start;
      if (way == 1) m.t = -m.t;
      for (int i = 0; i < 100; ++i, ++steps) {
        const March before = m;
        const double longest = LongestStep(*k, m);
        if (!Step(*k, m)) {
          // Nothing committed: the evaluation at the start left everything in the range.
          EXPECT_EQ(m.u1, before.u1) << k->name;
          EXPECT_EQ(m.v1, before.v1) << k->name;
          EXPECT_EQ(m.u2, before.u2) << k->name;
          EXPECT_EQ(m.v2, before.v2) << k->name;
          EXPECT_EQ(m.t.x, before.t.x) << k->name;
          break;
        }
        const MbCartPoint3D p1 = At(*k->s1, m.u1, m.v1), p2 = At(*k->s2, m.u2, m.v2);
        const std::string what = k->name + " step " + std::to_string(steps);
        EXPECT_LT(p1.DistanceToPoint(p2), Math3D::metricRegion) << what;
        EXPECT_LT(testkit::DistanceToSurface(*k->s2, k->signed2, p1), Math3D::metricRegion) << what;
        EXPECT_LT(testkit::DistanceToSurface(*k->s1, k->signed1, p2), Math3D::metricRegion) << what;
        EXPECT_LE(At(*k->s1, before.u1, before.v1).DistanceToPoint(p1), 2.0 * longest + Math3D::metricRegion)
            << what;
        EXPECT_GE(m.t.Length(), 0.5 - 1e-12) << what;
        EXPECT_LE(m.t.Length(), 1.0 + 1e-12) << what;
        // A closed parameter stays continuous: a step across the seam counts one period less.
        const MbSurface* s[4] = {k->s1, k->s1, k->s2, k->s2};
        const double was[4] = {before.u1, before.v1, before.u2, before.v2}, now[4] = {m.u1, m.v1, m.u2, m.v2};
        for (int c = 0; c < 4; ++c) {
          const bool u = c % 2 == 0;
          if (!(u ? s[c]->IsUClosed() : s[c]->IsVClosed())) continue;
          const double lo = u ? s[c]->GetUMin() : s[c]->GetVMin(), hi = u ? s[c]->GetUMax() : s[c]->GetVMax();
          if (std::fabs(now[c] - was[c]) > 0.5 * (hi - lo)) ++seams;
          EXPECT_LT(ParamDelta(true, lo, hi, was[c], now[c], true), 0.25 * (hi - lo)) << what << " " << c;
        }
      }
    }
    // Closed loops march all 200 steps; open branches (and the great circle through the sphere's
    // poles, which ends at them) until they leave: the straight ones in a few long steps.
    const bool loop = k->name == "plane x cylinder" || k->name == "cylinders 5 x 4" ||
                      k->name == "torus x plane" || k->name == "seam cut" || k->name == "sphere x torus";
    EXPECT_GE(steps, loop ? 200 : 3) << k->name;
    if (k->name == "seam cut" || k->name == "cylinders 5 x 4") {
      EXPECT_GT(seams, 0) << k->name;
    }
  }
}

TEST(NextIntersection, NearTangentCylindersKeepTheDirectionsLength) {
  // N1 x N2 is short there (about 0.045): the new direction is lengthened to 0.5 each step.
  const auto k = testkit::MakeSurfacePair("near-tangent cylinders");
  March m;
  ASSERT_TRUE(StartAt(*k, k->curve[12], m)); // at z = 0.36: room both ways
  m.t = m.t * 0.5;
  int steps = 0;
  for (int way = 0; way < 2; ++way) {
    March n = m;
    if (way == 1) n.t = -n.t;
    for (int i = 0; i < 50 && Step(*k, n); ++i, ++steps) EXPECT_NEAR(n.t.Length(), 0.5, 1e-12) << i;
  }
  EXPECT_GT(steps, 2);
}

TEST(NextIntersection, EqualCylindersMayChangeBranchAtTheBranchPoint) {
  // The branches x = z and x = -z meet at (0, +-4, 0); every accepted point still lies on both.
  const auto k = testkit::MakeSurfacePair("cylinders 4 x 4");
  March m;
  ASSERT_TRUE(StartAt(*k, k->curve[0], m));
  for (int i = 0; i < 200; ++i) {
    if (!Step(*k, m)) break;
    const MbCartPoint3D p = At(*k->s1, m.u1, m.v1);
    EXPECT_LT(std::fabs(k->signed2(p)), Math3D::metricRegion) << i;
    EXPECT_NEAR(std::fabs(p.x), std::fabs(p.z), 1e-6) << i;
  }
}

TEST(NextIntersection, AFailedStepCommitsNothing) {
  // A sphere far from a plane: no candidate meets anything; with extension nothing moves at all.
  MbSphereSurface ball(MbCartPoint3D(0, 0, 5), 1.0);
  MbPlane floor(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  floor.SetLimit(-10, -10, 10, 10);
  double r[8] = {0, 6.283185307179586, -1.5707963267948966, 1.5707963267948966, -10, 10, -10, 10};
  for (int who = 0; who < 2; ++who) {
    double u1 = 0.3, v1 = -0.2, u2 = 0.1, v2 = 0.2;
    MbVector3D t(0.6, 0.8, 0.0);
    const bool ok = who == 0
                        ? ball.NextIntersection(floor, t, 0.1, r[0], r[1], r[2], r[3], true, false, r[4],
                                                r[5], r[6], r[7], false, false, u1, v1, u2, v2, true, true)
                        : floor.NextIntersection(ball, t, 0.1, r[4], r[5], r[6], r[7], false, false, r[0],
                                                 r[1], r[2], r[3], true, false, u2, v2, u1, v1, true, true);
    EXPECT_FALSE(ok) << who;
    EXPECT_EQ(u1, 0.3);
    EXPECT_EQ(v1, -0.2);
    EXPECT_EQ(u2, 0.1);
    EXPECT_EQ(v2, 0.2);
    EXPECT_EQ(t.x, 0.6);
    EXPECT_EQ(t.y, 0.8);
    EXPECT_EQ(t.z, 0.0);
  }
  // A non-finite direction: false, nothing moved.
  const auto k = testkit::MakeSurfacePair("cylinders 5 x 4");
  March m;
  ASSERT_TRUE(StartAt(*k, k->curve[0], m));
  const March before = m;
  m.t = MbVector3D(std::nan(""), 0, 0);
  EXPECT_FALSE(Step(*k, m));
  EXPECT_EQ(m.u1, before.u1);
  EXPECT_EQ(m.v2, before.v2);
}

TEST(NextIntersection, ABoundedPlaneStepsWithThePlanesAlgorithm) {
  // The same step from the same start on the plane and on a bounded plane over it.
  const auto k = testkit::MakeSurfacePair("plane x cylinder");
  MbCurveBoundedSurface bounded(*k->s1, -5.0, 5.0, -5.0, 5.0);
  March m;
  ASSERT_TRUE(StartAt(*k, k->curve[3], m));
  const MbSurface& b = *k->s2;
  double r[8] = {-5, 5, -5, 5, b.GetUMin(), b.GetUMax(), b.GetVMin(), b.GetVMax()};
  March p = m, q = m;
  ASSERT_TRUE(k->s1->NextIntersection(b, p.t, 0.1, r[0], r[1], r[2], r[3], false, false, r[4], r[5], r[6],
                                      r[7], true, false, p.u1, p.v1, p.u2, p.v2, false, false));
  ASSERT_TRUE(bounded.NextIntersection(b, q.t, 0.1, r[0], r[1], r[2], r[3], false, false, r[4], r[5], r[6],
                                       r[7], true, false, q.u1, q.v1, q.u2, q.v2, false, false));
  EXPECT_EQ(p.u1, q.u1);
  EXPECT_EQ(p.v1, q.v1);
  EXPECT_EQ(p.u2, q.u2);
  EXPECT_EQ(p.v2, q.v2);
  EXPECT_EQ(p.t.x, q.t.x);
  EXPECT_EQ(p.t.z, q.t.z);
}

} // namespace

namespace {

// A cylinder recording the selector of every Newton call made on it.
class SelectorCylinder : public MbCylinderSurface {
public:
  using MbCylinderSurface::MbCylinderSurface;
  mutable std::vector<int> selectors;
  int SurfaceIntersectNewton(const MbSurface& other, int free, double eps, int n, double& u1, double& v1,
                             double& u2, double& v2, bool e1, bool e2) const override {
    selectors.push_back(free);
    return MbCylinderSurface::SurfaceIntersectNewton(other, free, eps, n, u1, v1, u2, v2, e1, e2);
  }
};

} // namespace

TEST(SmoothNextIntersection, HoldsVUnlessUCarriesThreeTimesTheComponent) {
  // The cylinders 5 x 4 at (3, 4, 0) of the first (u1 = atan2(4, 3), v1 = 0.5), the second
  // recording. The first call of a step is the second surface's solver holding a parameter of
  // the first (the first surface leads): selector 1 holds u1, 0 holds v1. A direction with the u
  // component twice the v component: the default step holds u1, the smooth step v1; with four
  // times, both hold u1.
  const MbCylinderSurface up(
      MbPlacement3D(MbCartPoint3D(0, 0, -20), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 5.0, 40.0);
  const SelectorCylinder across(
      MbPlacement3D(MbCartPoint3D(-20, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 4.0, 40.0);
  const double u1 = std::atan2(4.0, 3.0);
  MbVector3D eu(-4.0 / 5.0, 3.0 / 5.0, 0.0), ev(0, 0, 1);
  double r[8] = {up.GetUMin(),     up.GetUMax(),     up.GetVMin(),     up.GetVMax(),
                 across.GetUMin(), across.GetUMax(), across.GetVMin(), across.GetVMax()};
  struct Row {
    double ratio;
    int byDefault, bySmooth;
  };
  const Row rows[] = {{2.0, 1, 0}, {4.0, 1, 1}, {0.5, 0, 0}};
  for (const Row& row : rows) {
    for (int smooth = 0; smooth < 2; ++smooth) {
      MbVector3D t = eu * row.ratio + ev;
      t.Normalize();
      double a = u1, b = 0.5, c = 0.0, d = 23.0 / 40.0;
      across.selectors.clear();
      if (smooth == 0)
        up.NextIntersection(across, t, 0.1, r[0], r[1], r[2], r[3], true, false, r[4], r[5], r[6], r[7], true,
                            false, a, b, c, d, false, false);
      else
        SmoothNextIntersection(up, across, t, 0.1, r[0], r[1], r[2], r[3], true, false, r[4], r[5], r[6],
                               r[7], true, false, a, b, c, d, false, false);
      ASSERT_FALSE(across.selectors.empty()) << row.ratio;
      EXPECT_EQ(across.selectors.front(), smooth == 0 ? row.byDefault : row.bySmooth)
          << row.ratio << " " << smooth;
    }
  }
}

TEST(NextIntersection, ASeamCrossingLandsOnTheSeam) {
  // The seam cut: the cylinder (surface two, closed in u) just below its seam, the step running
  // up in u2. The step is clipped to land on u2 = 2 pi, wrapped to 0, and ParamDelta counts the
  // short way across.
  const auto k = testkit::MakeSurfacePair("seam cut");
  const double a = 20.0 * 3.141592653589793 / 180.0, t0 = -0.05;
  const MbCartPoint3D q(2.0 * std::cos(t0), 2.0 * std::sin(t0), -2.0 * std::cos(t0) * std::tan(a));
  March m;
  ASSERT_TRUE(StartAt(*k, q, m));
  ASSERT_NEAR(m.u2, 2.0 * 3.141592653589793 + t0, 1e-6);
  if (m.t.y < 0.0) m.t = -m.t; // up in u2 at (2, 0): along +Y
  const MbSurface &s1 = *k->s1, &s2 = *k->s2;
  double r[8] = {s1.GetUMin(), s1.GetUMax(), s1.GetVMin(), s1.GetVMax(),
                 s2.GetUMin(), s2.GetUMax(), s2.GetVMin(), s2.GetVMax()};
  const double before = m.u2;
  ASSERT_TRUE(s1.NextIntersection(s2, m.t, 0.3, r[0], r[1], r[2], r[3], false, false, r[4], r[5], r[6], r[7],
                                  true, false, m.u1, m.v1, m.u2, m.v2, false, false));
  EXPECT_EQ(m.u2, 0.0) << "landed on the seam and wrapped to the start of the range";
  EXPECT_NEAR(ParamDelta(true, r[4], r[5], before, m.u2, false), -t0, 1e-9);
  EXPECT_LT(At(s1, m.u1, m.v1).DistanceToPoint(At(s2, m.u2, m.v2)), Math3D::metricRegion);
}

// A chamfer steps by the blends' rule: its own NextIntersection is SmoothNextIntersection with the
// chamfer as surface one, bit for bit, and the step lands on both surfaces. The corner chamfer
// P(u, v) = (v - 1, 3u, -v) meets the plane y = 1.5 along u = 0.5, the line (v - 1, 1.5, -v).
TEST(SmoothNextIntersection, IsTheChamfersOwnStep) {
  blend::Held<MbChamferSurface> chamfer(blend::CornerChamfer());
  MbPlane cut(MbCartPoint3D(0, 1.5, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1));
  struct Run {
    double r[8];
    double u1 = 0.5, v1 = 0.3, u2 = -0.7, v2 = -0.3;
    MbVector3D t{0.1, 0.0, -0.1};
    bool ok = false;
  } own, free;
  for (Run* run : {&own, &free}) {
    const double r[8] = {chamfer->GetUMin(), chamfer->GetUMax(), chamfer->GetVMin(), chamfer->GetVMax(),
                         cut.GetUMin(),      cut.GetUMax(),      cut.GetVMin(),      cut.GetVMax()};
    std::copy(r, r + 8, run->r);
  }
  own.ok = chamfer->NextIntersection(cut, own.t, 0.01, own.r[0], own.r[1], own.r[2], own.r[3], false, false,
                                     own.r[4], own.r[5], own.r[6], own.r[7], false, false, own.u1, own.v1,
                                     own.u2, own.v2, false, false);
  free.ok = SmoothNextIntersection(*chamfer, cut, free.t, 0.01, free.r[0], free.r[1], free.r[2], free.r[3],
                                   false, false, free.r[4], free.r[5], free.r[6], free.r[7], false, false,
                                   free.u1, free.v1, free.u2, free.v2, false, false);
  ASSERT_TRUE(own.ok);
  EXPECT_TRUE(free.ok);
  EXPECT_EQ(own.u1, free.u1);
  EXPECT_EQ(own.v1, free.v1);
  EXPECT_EQ(own.u2, free.u2);
  EXPECT_EQ(own.v2, free.v2);
  EXPECT_EQ(own.t.x, free.t.x);
  EXPECT_EQ(own.t.z, free.t.z);
  EXPECT_GT(own.v1, 0.3);
  EXPECT_NEAR(own.u1, 0.5, 1e-9);
  MbCartPoint3D p, q;
  chamfer->PointOn(own.u1, own.v1, p);
  cut.PointOn(own.u2, own.v2, q);
  EXPECT_LT(p.DistanceToPoint(q), Math3D::metricRegion);
  EXPECT_NEAR(p.x, own.v1 - 1.0, 1e-9);
  EXPECT_NEAR(p.z, -own.v1, 1e-9);
}
