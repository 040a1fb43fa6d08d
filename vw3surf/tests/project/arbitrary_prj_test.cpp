// The numeric projector: whole-domain answers against dense sampling on spline, offset, revolution,
// creased and degenerate surfaces; agreement with the closed forms; local search, poles, exact
// mode, offset distance, the node cache and the locked lists.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "testkit/spline_surfaces.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/base_prj.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/swept/revolution_surface.h"
#include "vw3surf/tests/swept/revolution_fixture.h"

namespace {

const double kTol = Math3D::metricRegion; // 2e-7

// Deletes a surface made new (use count 0) or held by the test.
struct Release {
  void operator()(MbSurface* s) const {
    if (s->GetUseCount() > 0)
      s->Release();
    else
      delete s;
  }
};
using SurfacePtr = std::unique_ptr<MbSurface, Release>;

void Fill(SArray<double>& list, double a, double b, int n) {
  for (int i = 0; i <= n; ++i) list.Add(a + (b - a) * i / n);
}

// A numeric projector on the surface with n + 1 evenly spaced node values in each direction.
std::unique_ptr<AnArbitraryPrj> Dense(const MbSurface& s, int n, bool exact = false, double distance = 0.0) {
  SArray<double>* us = nullptr;
  SArray<double>* vs = nullptr;
  std::unique_ptr<AnArbitraryPrj> prj(CreateArbitraryPrj(s, exact, distance, &us, &vs));
  Fill(*us, s.GetUMin(), s.GetUMax(), n);
  Fill(*vs, s.GetVMin(), s.GetVMax(), n);
  return prj;
}

// The surface sampled densely: the brute-force nearest distance of a point.
struct DenseSample {
  std::vector<MbCartPoint3D> points;
  DenseSample(const MbSurface& s, int count) : n(count) {
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        MbCartPoint3D p;
        s._PointOn(s.GetUMin() + (s.GetUMax() - s.GetUMin()) * i / n,
                   s.GetVMin() + (s.GetVMax() - s.GetVMin()) * j / n, p);
        points.push_back(p);
      }
  }
  int n = 0;
  double Nearest(const MbCartPoint3D& q) const { return Nearest(q, nullptr); }
  // With inner set to whether the nearest sample lies off the sampled rectangle's border.
  double Nearest(const MbCartPoint3D& q, bool* inner) const {
    double best = Math3D::determinantMax;
    size_t at = 0;
    for (size_t k = 0; k < points.size(); ++k) {
      const double d = (points[k] - q).Length();
      if (d < best) {
        best = d;
        at = k;
      }
    }
    if (inner != nullptr) {
      const int i = int(at) / (n + 1), j = int(at) % (n + 1);
      *inner = i > 0 && i < n && j > 0 && j < n;
    }
    return best;
  }
};

MbSplineSurface* Roof() {
  // Two planes meeting at the ridge u = 0.5 (order 2 along u): a crease across which the surface
  // is only continuous.
  std::vector<std::vector<MbCartPoint3D>> rows = {
      {MbCartPoint3D(-1, 0, 0), MbCartPoint3D(0, 0, 1), MbCartPoint3D(1, 0, 0)},
      {MbCartPoint3D(-1, 2, 0), MbCartPoint3D(0, 2, 1), MbCartPoint3D(1, 2, 0)},
  };
  return testkit::MakeSplineSurface(2, 2, false, false, rows, {}, testkit::ClampedUnitKnots(3, 2),
                                    testkit::ClampedUnitKnots(2, 2));
}

struct Shape {
  std::string name;
  std::function<MbSurface*()> make;
  double offset;  // largest distance of the points from the surface along its normal
  bool belowOnly; // off-surface points only against the normal (the concave side of a crease)
  double margin;  // the sampled parameters keep this share of the range from the borders
};

std::vector<Shape> Shapes() {
  return {
      {"spline", [] { return testkit::BenchSplineSurface(false); }, 0.3, false, 0.0},
      {"rational spline", [] { return testkit::BenchSplineSurface(true); }, 0.3, false, 0.0},
      {"offset of a spline",
       [] { return new MbOffsetSurface(*testkit::BenchSplineSurface(true), 0.3, true); }, 0.2, false, 0.0},
      {"revolution", [] { return swept::ProfileRevolution(); }, 0.5, false, 0.0},
      {"cone revolution (apex pole)", [] { return swept::ConeRevolution(); }, 0.3, false, 0.05},
      {"sphere revolution (two poles)", [] { return swept::ArcRevolution(); }, 0.5, false, 0.05},
      {"roof (creased)", [] { return Roof(); }, 0.3, true, 0.0},
  };
}

// Points on and near the surface: the whole-domain answer is never farther than the densest
// sampling of the surface, and a point on the surface is found where it is.
TEST(ArbitraryPrj, WholeDomainSearchAgainstDenseSampling) {
  std::mt19937 rng(1997);
  for (const Shape& shape : Shapes()) {
    SurfacePtr surface(shape.make());
    ASSERT_NE(surface, nullptr) << shape.name;
    const MbSurface& s = *surface;
    std::unique_ptr<AnArbitraryPrj> prj = Dense(s, 24);
    const DenseSample sample(s, 300);
    const double du = (s.GetUMax() - s.GetUMin()) * shape.margin,
                 dv = (s.GetVMax() - s.GetVMin()) * shape.margin;
    std::uniform_real_distribution<double> ru(s.GetUMin() + du, s.GetUMax() - du),
        rv(s.GetVMin() + dv, s.GetVMax() - dv), rh(-1.0, shape.belowOnly ? 0.0 : 1.0);
    int failures = 0;
    for (int k = 0; k < 150 && failures < 5; ++k) {
      const double u = ru(rng), v = rv(rng);
      const double h = k % 3 == 0 ? 0.0 : rh(rng) * shape.offset;
      MbCartPoint3D p;
      MbVector3D n;
      s._PointOn(u, v, p);
      s._Normal(u, v, n);
      const MbCartPoint3D q = p + n * h;
      prj->SetSearchAll(true);
      MbCartPoint uv;
      const std::string what =
          shape.name + " at (" + std::to_string(u) + ", " + std::to_string(v) + ") + " + std::to_string(h);
      if (!prj->Project(q, uv)) {
        ADD_FAILURE() << what << " not found";
        ++failures;
        continue;
      }
      MbCartPoint3D f;
      s._PointOn(uv.x, uv.y, f);
      const double found = (f - q).Length();
      const double brute = sample.Nearest(q);
      if (!(found <= brute + kTol)) {
        ADD_FAILURE() << what << ": found " << found << " at (" << uv.x << ", " << uv.y << "), sampled "
                      << brute;
        ++failures;
      }
      if (h == 0.0 && !(found < kTol)) {
        ADD_FAILURE() << what << ": a point of the surface found " << found << " away";
        ++failures;
      }
    }
  }
}

// Sparse node lists (the bench's 20 x 20 net of the bicubic fixture, and 9 x 9 on the other
// shapes) and points in any direction from the surface, up to twice the shape's offset away: the
// whole-domain answer is never farther than the densest sampling where that lies inside.
TEST(ArbitraryPrj, SparseNetFindsTheGlobalNearest) {
  std::mt19937 rng(2024);
  for (const Shape& shape : Shapes()) {
    SurfacePtr surface(shape.make());
    ASSERT_NE(surface, nullptr) << shape.name;
    const MbSurface& s = *surface;
    const bool bench = shape.name == "spline";
    SArray<double>* us = nullptr;
    SArray<double>* vs = nullptr;
    std::unique_ptr<AnArbitraryPrj> prj(CreateArbitraryPrj(s, false, 0.0, &us, &vs));
    Fill(*us, s.GetUMin(), s.GetUMax(), bench ? 19 : 8);
    Fill(*vs, s.GetVMin(), s.GetVMax(), bench ? 19 : 8);
    const DenseSample sample(s, 300);
    std::uniform_real_distribution<double> ru(s.GetUMin(), s.GetUMax()), rv(s.GetVMin(), s.GetVMax()),
        rd(-1.0, 1.0), rr(0.0, 2.0 * shape.offset);
    int failures = 0, inside = 0;
    for (int k = 0; k < 300 && failures < 5; ++k) {
      const double u = ru(rng), v = rv(rng);
      MbCartPoint3D p;
      MbVector3D n;
      s._PointOn(u, v, p);
      s._Normal(u, v, n);
      MbVector3D d(rd(rng), rd(rng), rd(rng));
      if (!(d.Length() > 0.1)) continue;
      // Above a crease the nearest point is the crease, where no foot lies.
      if (shape.belowOnly && d * n > 0.0) d = -d;
      const MbCartPoint3D q = p + d * (rr(rng) / d.Length());
      prj->SetSearchAll(true);
      MbCartPoint uv;
      if (!prj->Project(q, uv)) continue; // at a pole
      MbCartPoint3D f;
      s._PointOn(uv.x, uv.y, f);
      bool inner = false;
      const double found = (f - q).Length(), brute = sample.Nearest(q, &inner);
      // A point nearest to the border has no foot there: the search answers a foot beyond it.
      if (!inner) continue;
      ++inside;
      if (!(found <= brute + kTol)) {
        ADD_FAILURE() << shape.name << " at (" << q.x << ", " << q.y << ", " << q.z << "): found " << found
                      << " at (" << uv.x << ", " << uv.y << "), sampled " << brute;
        ++failures;
      }
    }
    EXPECT_GT(inside, 100) << shape.name;
  }
}

// The numeric projector with dense lists answers as the closed forms do.
TEST(ArbitraryPrj, AgreesWithTheClosedForms) {
  std::vector<std::pair<std::string, std::function<MbSurface*()>>> shapes = {
      {"cylinder", [] { return new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(1, 2, 3)), 2.0, 3.0); }},
      {"cylinder radius -2", [] { return new MbCylinderSurface(-2.0, 3.0, MbPlacement3D()); }},
      {"cone", [] { return new MbConeSurface(MbPlacement3D(), 1.0, 0.4, 2.0); }},
      {"sphere", [] { return new MbSphereSurface(MbPlacement3D(MbCartPoint3D(0, 0, 1)), 2.0); }},
      {"torus", [] { return new MbTorusSurface(MbPlacement3D(), 4.0, 1.0); }},
  };
  std::mt19937 rng(42);
  for (const auto& shape : shapes) {
    SurfacePtr surface(shape.second());
    const MbSurface& s = *surface;
    std::unique_ptr<AnBasePrj> closed(CreateSurfacePrj(&s, 0.0));
    ASSERT_EQ(dynamic_cast<AnArbitraryPrj*>(closed.get()), nullptr) << shape.first;
    std::unique_ptr<AnArbitraryPrj> numeric = Dense(s, 24);
    const double vm = 0.05 * (s.GetVMax() - s.GetVMin());
    std::uniform_real_distribution<double> ru(s.GetUMin(), s.GetUMax()),
        rv(s.GetVMin() + vm, s.GetVMax() - vm), rh(-0.3, 0.3);
    for (int k = 0; k < 200; ++k) {
      const double u = ru(rng), v = rv(rng), h = rh(rng);
      MbCartPoint3D p;
      MbVector3D n;
      s._PointOn(u, v, p);
      s._Normal(u, v, n);
      const MbCartPoint3D q = p + n * h;
      MbCartPoint a, b;
      ASSERT_TRUE(closed->Project(q, a)) << shape.first;
      numeric->SetSearchAll(true);
      ASSERT_TRUE(numeric->Project(q, b)) << shape.first << " " << u << " " << v;
      EXPECT_NEAR(std::remainder(a.x - b.x, Math::PI2), 0.0, 1e-9) << shape.first << " " << u << " " << v;
      if (s.IsVClosed())
        EXPECT_NEAR(std::remainder(a.y - b.y, Math::PI2), 0.0, 1e-9) << shape.first;
      else
        EXPECT_NEAR(a.y, b.y, 1e-9) << shape.first << " " << u << " " << v;
      MbVector3D na, nb;
      ASSERT_TRUE(closed->Normal(q, na));
      ASSERT_TRUE(numeric->Normal(q, nb));
      EXPECT_NEAR((na - nb).Length(), 0.0, 1e-9) << shape.first;
    }
  }
}

// Empty lists: only the local search can answer, from previous, which follows each answer.
TEST(ArbitraryPrj, LocalSearchFollowsACurve) {
  std::unique_ptr<MbSplineSurface> s(testkit::BenchSplineSurface(true));
  std::unique_ptr<AnArbitraryPrj> prj(CreateArbitraryPrj(*s, false, 0.0));
  MbCartPoint3D p;
  s->_PointOn(0.2, 0.3, p);
  MbCartPoint uv(-1, -1);
  EXPECT_FALSE(prj->Project(p, uv)); // searchAll after construction, and no nodes
  EXPECT_EQ(uv.x, -1);
  EXPECT_EQ(uv.y, -1);
  prj->SetPrevious(MbCartPoint(0.2, 0.3));
  prj->SetSearchAll(false);
  for (int k = 0; k <= 60; ++k) {
    const double t = k / 100.0;
    const double u = 0.2 + t, v = 0.3 + 0.5 * t * t;
    s->_PointOn(u, v, p);
    ASSERT_TRUE(prj->Project(p, uv)) << k;
    EXPECT_NEAR(uv.x, u, 1e-9) << k;
    EXPECT_NEAR(uv.y, v, 1e-9) << k;
  }
  EXPECT_EQ(prj->CachedNodes(), 0u);
}

// A first step at least as long as the deviation step of 0.4 at previous fails the local search;
// the whole-domain search then answers, or, without nodes, nothing, and uv keeps what came in.
TEST(ArbitraryPrj, LongFirstStepForcesTheWholeSearch) {
  std::unique_ptr<MbSplineSurface> s(testkit::BenchSplineSurface(false));
  MbCartPoint3D p;
  s->_PointOn(0.9, 0.8, p);
  std::unique_ptr<AnArbitraryPrj> empty(CreateArbitraryPrj(*s, false, 0.0));
  empty->SetPrevious(MbCartPoint(0.1, 0.1));
  empty->SetSearchAll(false);
  MbCartPoint uv(0.25, 0.75);
  EXPECT_FALSE(empty->Project(p, uv));
  EXPECT_EQ(uv.x, 0.25);
  EXPECT_EQ(uv.y, 0.75);
  // The failed whole-domain search leaves searchAll set: a point the local search would find
  // from previous is not looked for there.
  MbCartPoint3D nearPrevious;
  s->_PointOn(0.105, 0.1, nearPrevious);
  EXPECT_FALSE(empty->Project(nearPrevious, uv));
  empty->SetSearchAll(false);
  EXPECT_TRUE(empty->Project(nearPrevious, uv));
  EXPECT_NEAR(uv.x, 0.105, 1e-9);

  std::unique_ptr<AnArbitraryPrj> dense = Dense(*s, 20);
  dense->SetPrevious(MbCartPoint(0.1, 0.1));
  dense->SetSearchAll(false);
  EXPECT_TRUE(dense->Project(p, uv));
  EXPECT_NEAR(uv.x, 0.9, 1e-9);
  EXPECT_NEAR(uv.y, 0.8, 1e-9);
  EXPECT_GT(dense->CachedNodes(), 0u);
}

// In exact mode a local foot farther than the exact tolerance does not stand; when nothing else
// answers, uv carries the caller's value, not the rejected foot.
TEST(ArbitraryPrj, RejectedLocalFootIsNotReturned) {
  std::unique_ptr<MbSplineSurface> s(testkit::BenchSplineSurface(false));
  MbCartPoint3D p;
  MbVector3D n;
  s->_PointOn(0.5, 0.5, p);
  s->_Normal(0.5, 0.5, n);
  std::unique_ptr<AnArbitraryPrj> prj(CreateArbitraryPrj(*s, true, 0.0));
  prj->SetPrevious(MbCartPoint(0.5, 0.5));
  prj->SetSearchAll(false);
  MbCartPoint uv(0.125, 0.625);
  EXPECT_FALSE(prj->Project(p + n * 0.1, uv));
  EXPECT_EQ(uv.x, 0.125);
  EXPECT_EQ(uv.y, 0.625);
  EXPECT_TRUE(prj->IsExact());
}

TEST(ArbitraryPrj, ApexPole) {
  std::unique_ptr<MbRevolutionSurface> cone(swept::ConeRevolution());
  ASSERT_TRUE(cone->GetPoleUMin());
  for (bool all : {true, false}) {
    std::unique_ptr<AnArbitraryPrj> prj = Dense(*cone, 10);
    prj->SetSearchAll(all);
    MbCartPoint uv;
    EXPECT_FALSE(prj->Project(MbCartPoint3D(0, 0, 0), uv));
    EXPECT_EQ(uv.x, cone->GetUMin());
    EXPECT_EQ(uv.y, Math3D::determinantMax);
  }
}

// Exact mode: a point 0.1 off the surface gets the nearest foot from the whole-domain search, and
// the projector no longer reports exact answers; a point on it keeps exact mode.
TEST(ArbitraryPrj, ExactModeOffTheSurface) {
  std::unique_ptr<MbSplineSurface> s(testkit::BenchSplineSurface(false));
  MbCartPoint3D p;
  MbVector3D n;
  s->_PointOn(0.4, 0.6, p);
  s->_Normal(0.4, 0.6, n);
  std::unique_ptr<AnArbitraryPrj> prj = Dense(*s, 20, true);
  MbCartPoint uv;
  EXPECT_TRUE(prj->Project(p, uv));
  EXPECT_TRUE(prj->IsExact());
  prj->SetSearchAll(true);
  EXPECT_TRUE(prj->Project(p + n * 0.1, uv));
  EXPECT_NEAR(uv.x, 0.4, 1e-9);
  EXPECT_NEAR(uv.y, 0.6, 1e-9);
  EXPECT_FALSE(prj->IsExact());
  prj->SetSearchAll(true);
  EXPECT_TRUE(prj->Project(p, uv));
  EXPECT_FALSE(prj->IsExact()); // only from true to false
}

// With distance 2, points 2 above the surface along its unit normal project exactly.
TEST(ArbitraryPrj, OffsetDistance) {
  TestParaboloid s(0.05, -0.04, 0.02, -3, 3, -3, 3);
  std::unique_ptr<AnArbitraryPrj> prj = Dense(s, 12, true, 2.0);
  EXPECT_EQ(prj->GetDistance(), 2.0);
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> r(-2.5, 2.5);
  for (int k = 0; k < 50; ++k) {
    const double u = r(rng), v = r(rng);
    MbCartPoint3D p;
    MbVector3D n;
    s._PointOn(u, v, p);
    s._Normal(u, v, n);
    MbCartPoint uv;
    prj->SetSearchAll(k % 2 == 0);
    ASSERT_TRUE(prj->Project(p + n * 2.0, uv)) << k;
    EXPECT_NEAR(uv.x, u, 1e-9);
    EXPECT_NEAR(uv.y, v, 1e-9);
  }
  EXPECT_TRUE(prj->IsExact());
}

// A paraboloid that counts its evaluations at the nodes.
class CountingParaboloid : public TestParaboloid {
public:
  CountingParaboloid() : TestParaboloid(0.2, 0.1, 0.05, 0, 1, 0, 1) {}
  void _PointOn(double u, double v, MbCartPoint3D& p) const override {
    ++calls[std::make_pair(u, v)];
    TestParaboloid::_PointOn(u, v, p);
  }
  mutable std::map<std::pair<double, double>, int> calls;
};

TEST(ArbitraryPrj, NodesAreEvaluatedOnce) {
  CountingParaboloid s;
  std::unique_ptr<AnArbitraryPrj> prj = Dense(s, 8);
  MbCartPoint3D a, b;
  s._PointOn(0.3, 0.7, a);
  s._PointOn(0.8, 0.1, b);
  MbCartPoint uv;
  ASSERT_TRUE(prj->Project(a, uv));
  EXPECT_EQ(prj->CachedNodes(), 81u);
  EXPECT_TRUE(prj->ListsLocked());
  prj->SetSearchAll(true);
  ASSERT_TRUE(prj->Project(b, uv));
  EXPECT_NEAR(uv.x, 0.8, 1e-9);
  EXPECT_NEAR(uv.y, 0.1, 1e-9);
  EXPECT_EQ(prj->CachedNodes(), 81u);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) EXPECT_EQ(s.calls[std::make_pair(i / 8.0, j / 8.0)], 1) << i << " " << j;
}

// The lists are locked by the first whole-domain search: later edits are not followed.
TEST(ArbitraryPrj, ListsLockAfterTheFirstSearch) {
  TestParaboloid s(0.2, 0.1, 0.05, 0, 1, 0, 1);
  SArray<double>* us = nullptr;
  SArray<double>* vs = nullptr;
  std::unique_ptr<AnArbitraryPrj> prj(CreateArbitraryPrj(s, false, 0.0, &us, &vs));
  Fill(*us, 0, 1, 4);
  Fill(*vs, 0, 1, 4);
  MbCartPoint3D p;
  s._PointOn(0.6, 0.3, p);
  MbCartPoint uv;
  ASSERT_TRUE(prj->Project(p, uv));
  const unsigned kept = prj->CachedNodes();
  us->Flush();
  Fill(*us, 0.5, 0.6, 3);
  prj->SetSearchAll(true);
  EXPECT_DEBUG_DEATH(prj->Project(p, uv), "");
#ifdef NDEBUG
  EXPECT_TRUE(prj->Project(p, uv));
  EXPECT_NEAR(uv.x, 0.6, 1e-9);
  EXPECT_EQ(prj->CachedNodes(), kept);
#else
  (void)kept;
#endif
}

// A point that is no number answers false and changes nothing.
TEST(ArbitraryPrj, NonFinitePoint) {
  TestParaboloid s(0.2, 0.1, 0.05, 0, 1, 0, 1);
  std::unique_ptr<AnArbitraryPrj> prj = Dense(s, 4);
  MbCartPoint uv(0.5, 0.5);
  EXPECT_FALSE(prj->Project(MbCartPoint3D(NAN, 0, 0), uv));
  EXPECT_FALSE(prj->Project(MbCartPoint3D(0, INFINITY, 0), uv));
  EXPECT_EQ(uv.x, 0.5);
  EXPECT_EQ(uv.y, 0.5);
  EXPECT_EQ(prj->CachedNodes(), 0u);
  EXPECT_FALSE(prj->ListsLocked());
  // Still searching the whole domain, from the same previous.
  MbCartPoint3D p;
  s._PointOn(0.7, 0.2, p);
  EXPECT_TRUE(prj->Project(p, uv));
  EXPECT_EQ(prj->CachedNodes(), 25u);
}

// A closed surface's answers come next to previous once the cache is filled.
TEST(ArbitraryPrj, PeriodicAnswersNextToPrevious) {
  std::unique_ptr<MbRevolutionSurface> s(swept::ProfileRevolution());
  ASSERT_TRUE(s->IsVClosed());
  std::unique_ptr<AnArbitraryPrj> prj = Dense(*s, 24);
  const double period = s->GetVMax() - s->GetVMin();
  MbCartPoint3D p;
  MbCartPoint uv;
  s->_PointOn(0.5, s->GetVMax() - 0.05, p);
  ASSERT_TRUE(prj->Project(p, uv));
  // Across the seam by local search and by a whole-domain search from the cache.
  for (bool all : {false, true}) {
    const double v = s->GetVMin() + (all ? 0.03 : 0.01);
    s->_PointOn(0.5, v, p);
    prj->SetSearchAll(all);
    ASSERT_TRUE(prj->Project(p, uv));
    EXPECT_NEAR(uv.y, v + period, 1e-9) << all;
  }
}

// With SetUClosed (false) a foot beyond umax counts as out of range and competes by the larger of
// its distance and its range error; with nothing nearer it is still the answer.
TEST(ArbitraryPrj, FootBeyondTheRange) {
  TestParaboloid s(0, 0, 0, 0, 1, 0, 1);
  for (bool closed : {true, false}) {
    SArray<double>* us = nullptr;
    SArray<double>* vs = nullptr;
    std::unique_ptr<AnArbitraryPrj> prj(CreateArbitraryPrj(s, true, 0.0, &us, &vs));
    Fill(*us, 0, 1, 1);
    Fill(*vs, 0, 1, 1);
    prj->SetUClosed(closed);
    MbCartPoint uv;
    EXPECT_TRUE(prj->Project(MbCartPoint3D(1.8, 0.5, 0.0), uv)) << closed;
    EXPECT_NEAR(uv.x, 1.8, 1e-12);
    EXPECT_NEAR(uv.y, 0.5, 1e-12);
    EXPECT_TRUE(prj->IsExact());
  }
}

} // namespace
