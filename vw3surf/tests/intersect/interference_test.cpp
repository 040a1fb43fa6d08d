// The interference of two surfaces by patch subdivision: section points on both surfaces for the
// kit's crossing pairs, every crossing of a dense sign scan near a section point, detection on
// disjoint, touching, border-touching and crossing pairs, self mode (the same surface, equal data,
// a bounded surface on its basis, and two distinct planes that are not one), the splitting rules,
// the border-first order of the section points, bound snapping, and partition ownership.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "testkit/surface_pairs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intersect/interference.h"
#include "vw3surf/intersect/surface_partition.h"

namespace {

const MbCartPoint3D O(0, 0, 0);
const MbVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

struct Held {
  MbSurface* s;
  explicit Held(MbSurface* surface) : s(surface) { ++s->useCount; }
  ~Held() { s->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

MbPlane* Plane(const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y, double u0, double v0,
               double u1, double v1) {
  MbPlane* p = new MbPlane(o, x, y);
  p->SetLimit(u0, v0, u1, v1);
  return p;
}

std::unique_ptr<MbIntfInterference> Whole(const MbSurface& a, const MbSurface& b) {
  return std::make_unique<MbIntfInterference>(a, a.GetUMin(), a.GetUMax(), a.GetVMin(), a.GetVMax(), b,
                                              b.GetUMin(), b.GetUMax(), b.GetVMin(), b.GetVMax());
}

MbCartPoint3D At(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

struct Points {
  SArray<MbCartPoint> one, two;
};

Points StartPoints(MbIntfInterference& f) {
  f.Perform();
  Points p;
  f.ComputeBeginSectionPoints(p.one, p.two);
  return p;
}

TEST(Interference, SectionPointsLieOnBothSurfacesAndFollowEveryCrossing) {
  for (const char* name : {"plane x plane", "plane x cylinder", "cylinders 5 x 4", "sphere x plane",
                           "torus x plane", "seam cut", "sphere x torus", "spline x plane"}) {
    std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair(name);
    ASSERT_TRUE(k) << name;
    const MbSurface &s1 = *k->s1, &s2 = *k->s2;
    auto f = Whole(s1, s2);
    EXPECT_FALSE(f->IsSelfIntersect()) << name;
    const Points p = StartPoints(*f);
    ASSERT_GT(p.one.Count(), 0u) << name;
    ASSERT_EQ(p.one.Count(), p.two.Count());
    for (unsigned i = 0; i < p.one.Count(); ++i) {
      const MbCartPoint3D a = At(s1, p.one[i]), b = At(s2, p.two[i]);
      EXPECT_LE((a - b).Length(), Math3D::metricRegion) << name << " " << i;
      EXPECT_LE(testkit::DistanceToSurface(s2, k->signed2, a), Math3D::metricRegion) << name << " " << i;
    }
    if (!k->signed2) continue;
    // A 400 x 400 sign scan of surface two's distance over surface one: every crossing cell has a
    // section point within two minimal steps.
    double du1, dv1, du2, dv2;
    f->GetDeltaUVMin(du1, dv1, du2, dv2);
    const int n = 400;
    const double u0 = s1.GetUMin(), u1 = s1.GetUMax(), v0 = s1.GetVMin(), v1 = s1.GetVMax();
    std::vector<double> d((n + 1) * (n + 1));
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j)
        d[i * (n + 1) + j] = k->signed2(At(s1, MbCartPoint(u0 + (u1 - u0) * i / n, v0 + (v1 - v0) * j / n)));
    // Crossing cells, grouped into branches (8-connected, across a closed u seam).
    std::vector<int> cell(n * n, -1);
    auto crossingAt = [&](int i, int j) {
      const double a = d[i * (n + 1) + j], b = d[(i + 1) * (n + 1) + j], c = d[i * (n + 1) + j + 1],
                   e = d[(i + 1) * (n + 1) + j + 1];
      return !((a < 0) == (b < 0) && (a < 0) == (c < 0) && (a < 0) == (e < 0));
    };
    auto nearPoint = [&](int i, int j) {
      const double u = u0 + (u1 - u0) * (i + 0.5) / n, v = v0 + (v1 - v0) * (j + 0.5) / n;
      for (unsigned q = 0; q < p.one.Count(); ++q) {
        double du = std::fabs(p.one[q].x - u), dv = std::fabs(p.one[q].y - v);
        if (s1.IsUClosed()) du = std::min(du, (u1 - u0) - du);
        if (du <= 2.0 * du1 + (u1 - u0) / n && dv <= 2.0 * dv1 + (v1 - v0) / n) return true;
      }
      return false;
    };
    int crossings = 0, branches = 0, unmatched = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (!crossingAt(i, j)) continue;
        ++crossings;
        if (cell[i * n + j] >= 0) continue;
        // A new branch: flood it, noting whether a section point lies near any of its cells.
        bool matched = false;
        std::vector<std::pair<int, int>> stack{{i, j}};
        cell[i * n + j] = branches;
        while (!stack.empty()) {
          const auto [a, b] = stack.back();
          stack.pop_back();
          matched = matched || nearPoint(a, b);
          for (int da = -1; da <= 1; ++da)
            for (int db = -1; db <= 1; ++db) {
              int x = a + da;
              const int y = b + db;
              if (s1.IsUClosed()) x = (x + n) % n;
              if (x < 0 || x >= n || y < 0 || y >= n || cell[x * n + y] >= 0 || !crossingAt(x, y)) continue;
              cell[x * n + y] = branches;
              stack.push_back({x, y});
            }
        }
        ++branches;
        if (!matched) ++unmatched;
      }
    EXPECT_GT(crossings, 0) << name;
    EXPECT_GT(branches, 0) << name;
    EXPECT_EQ(unmatched, 0) << name << ": branches without a section point, of " << branches;
  }
}

struct DetectionCase {
  const char* name;
  std::function<std::pair<MbSurface*, MbSurface*>()> make;
  bool found, touch;
};

TEST(Interference, DetectionAgainstTheClosedAnswers) {
  const DetectionCase cases[] = {
      {"disjoint planes",
       [] {
         return std::make_pair<MbSurface*, MbSurface*>(Plane(O, X, Y, 0, 0, 1, 1),
                                                       Plane(MbCartPoint3D(0, 0, 1), X, Y, 0, 0, 1, 1));
       },
       false, false},
      {"crossing planes (two distinct planes)",
       [] {
         return std::make_pair<MbSurface*, MbSurface*>(Plane(O, X, Y, -1, -1, 1, 1),
                                                       Plane(O, Y, MbVector3D(1, 0, 1), -1, -1, 1, 1));
       },
       true, false},
      {"planes meeting along both borders",
       [] {
         return std::make_pair<MbSurface*, MbSurface*>(Plane(O, X, Y, 0, 0, 1, 1),
                                                       Plane(MbCartPoint3D(1, 0, 0), Y, Z, 0, 0, 1, 1));
       },
       true, true},
      {"crossing cylinders",
       [] {
         return std::make_pair<MbSurface*, MbSurface*>(
             new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -20), Z, X, false), 5.0, 40.0),
             new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(-20, 0, 0), X, Y, false), 4.0, 40.0));
       },
       true, false},
      {"a plane touching a sphere at its pole",
       [] {
         return std::make_pair<MbSurface*, MbSurface*>(Plane(MbCartPoint3D(0, 0, 3), X, Y, -2, -2, 2, 2),
                                                       new MbSphereSurface(O, 3.0));
       },
       true, false},
      {"a cone's apex on a plane",
       [] {
         return std::make_pair<MbSurface*, MbSurface*>(
             Plane(O, X, Y, -2, -2, 2, 2), new MbConeSurface(MbPlacement3D(O, Z, X, false), 0.0, 0.5, 3.0));
       },
       true, false},
  };
  for (const DetectionCase& c : cases) {
    auto pair = c.make();
    Held a(pair.first), b(pair.second);
    auto f = Whole(*a.s, *b.s);
    bool touch = true;
    EXPECT_EQ(f->IntersectDetection(touch), c.found) << c.name;
    EXPECT_EQ(touch, c.touch) << c.name;
    EXPECT_FALSE(f->IsSelfIntersect()) << c.name;
    EXPECT_EQ(f->GetPoints1().Count(), 0u) << c.name << ": a detection stores no point";
  }
}

TEST(Interference, AnInteriorAnswerStopsTheSearchEarly) {
  Held a(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -20), Z, X, false), 5.0, 40.0));
  Held b(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(-20, 0, 0), X, Y, false), 4.0, 40.0));
  auto all = Whole(*a.s, *b.s);
  all->Perform();
  const int every = all->GetTerminalPairCount();
  auto f = Whole(*a.s, *b.s);
  bool touch = true;
  ASSERT_TRUE(f->IntersectDetection(touch));
  EXPECT_EQ(f->GetDetectionResult(), 1);
  EXPECT_LT(f->GetTerminalPairCount(), every / 4);
  // The flags stay set: a second Perform runs as a detection, and finds no pair once stopped.
  f->Perform();
  EXPECT_EQ(f->GetTerminalPairCount(), 0);
  EXPECT_EQ(f->GetDomains1().Count(), 0u);
}

TEST(Interference, SelfMode) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(O, Z, X, false), 2.0, 5.0));
  // The same surface: only real self-crossings, so a cylinder gives no section point.
  auto same = Whole(*cyl.s, *cyl.s);
  EXPECT_TRUE(same->IsSelfIntersect());
  const Points p = StartPoints(*same);
  EXPECT_EQ(p.one.Count(), 0u);
  EXPECT_GT(same->GetTerminalPairCount(), 0) << "coincident surfaces subdivide everywhere";
  // A bounded surface on its basis.
  Held bounded(new MbCurveBoundedSurface(*cyl.s, 0.0, M_PI, 0.0, 5.0));
  EXPECT_TRUE(Whole(*cyl.s, *bounded.s)->IsSelfIntersect());
  // An equal copy (the same data) counts as the same surface; two distinct planes do not.
  Held copy(cyl.s->Duplicate());
  EXPECT_TRUE(Whole(*cyl.s, *copy.s)->IsSelfIntersect());
  Held p1(Plane(O, X, Y, -1, -1, 1, 1)), p2(Plane(O, Y, MbVector3D(1, 0, 1), -1, -1, 1, 1));
  auto planes = Whole(*p1.s, *p2.s);
  EXPECT_FALSE(planes->IsSelfIntersect());
  const Points line = StartPoints(*planes);
  ASSERT_GT(line.one.Count(), 0u);
  // The crossing line x = z = 0 passes through the origin, where both planes have the parameters
  // (0, 0): a self mode would reject it there.
  bool atOrigin = false;
  for (unsigned i = 0; i < line.one.Count(); ++i)
    atOrigin |= std::fabs(line.one[i].y) < 0.1 && std::fabs(line.two[i].x) < 0.1;
  EXPECT_TRUE(atOrigin);
}

TEST(Interference, TerminalPairsOfCoincidentCylinders) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(O, Z, X, false), 2.0, 5.0));
  Held copy(cyl.s->Duplicate());
  auto f = Whole(*cyl.s, *copy.s);
  f->Perform();
  // Every patch at its minimal size against its neighbours: 96 x 24 steps a surface.
  EXPECT_GT(f->GetTerminalPairCount(), 96 * 24);
  EXPECT_EQ(int(f->GetDomains1().Count()), f->GetTerminalPairCount());
}

TEST(Interference, SplittingRules) {
  Held p1(Plane(O, X, Y, 0, 0, 12, 12)), p2(Plane(MbCartPoint3D(0, 0, 1), X, Y, 0, 0, 12, 12));
  auto f = Whole(*p1.s, *p2.s);
  f->ComputeDeltaUVMin();
  double du1, dv1, du2, dv2;
  f->GetDeltaUVMin(du1, dv1, du2, dv2);
  // Half a count's share of the range (1/24 of an open range with the base's count of 12).
  EXPECT_DOUBLE_EQ(du1, 12.0 * 0.5 / std::max(p1.s->GetUCount(), 3));
  Held cyl(new MbCylinderSurface(MbPlacement3D(O, Z, X, false), 2.0, 5.0));
  auto g = Whole(*cyl.s, *p1.s);
  g->ComputeDeltaUVMin();
  g->GetDeltaUVMin(du1, dv1, du2, dv2);
  EXPECT_DOUBLE_EQ(du1, 2.0 * M_PI * 0.5 / std::max(cyl.s->GetUCount(), 3));
  // Equal comparison 0 splits surface two's patch; equal spans in steps split in v.
  const MbIntfPatch a(*p1.s, MbParameterDomain(0, 2, 0, 2)), b(*p2.s, MbParameterDomain(0, 2, 0, 2));
  f->GetDeltaUVMin(du1, dv1, du2, dv2);
  EXPECT_EQ(f->CompareSurfacePatches(a, b), 0.0);
  MbIntfPatch *first = nullptr, *second = nullptr;
  f->SplitPatch(a, 1, first, second);
  std::unique_ptr<MbIntfPatch> h1(first), h2(second);
  EXPECT_EQ(first->domain.umax, 2.0);
  EXPECT_EQ(first->domain.vmax, 1.0);
  EXPECT_EQ(second->domain.vmin, 1.0);
  EXPECT_FALSE(first->box.IsEmpty());
  // Terminal sizes: below the step plus the region in both directions.
  EXPECT_TRUE(f->IsTerminatePatch(MbIntfPatch(*p1.s, MbParameterDomain(0, du1, 0, dv1)), 1));
  EXPECT_FALSE(f->IsTerminatePatch(MbIntfPatch(*p1.s, MbParameterDomain(0, du1 * 1.01, 0, dv1)), 1));
}

TEST(Interference, BorderPointsComeFirstDuplicatesAndPoles) {
  Held p1(Plane(O, X, Y, 0, 0, 10, 10)), p2(Plane(O, X, Z, 0, 0, 10, 10));
  auto f = Whole(*p1.s, *p2.s);
  f->ComputeDeltaUVMin();
  SArray<MbCartPoint> one, two;
  int border = 0;
  MbCartPoint a(5, 0), b(5, 0);
  EXPECT_TRUE(f->CorrectAppendSectionPoint(a, false, false, b, false, false, border, false, one, two));
  MbCartPoint c(0, 0), d(0, 0);
  EXPECT_TRUE(f->CorrectAppendSectionPoint(c, false, false, d, false, false, border, true, one, two));
  ASSERT_EQ(one.Count(), 2u);
  EXPECT_EQ(one[0].x, 0.0); // the border point at the head
  EXPECT_EQ(one[1].x, 5.0); // the interior point moved to the end
  EXPECT_EQ(border, 1);
  // A duplicate is rejected; a border twin farther from both centres replaces its older twin.
  MbCartPoint e(5.01, 0), g(5.01, 0);
  EXPECT_FALSE(f->CorrectAppendSectionPoint(e, false, false, g, false, false, border, false, one, two));
  MbCartPoint h(0.0, 0.0), i(0.0, 0.0);
  EXPECT_FALSE(f->CorrectAppendSectionPoint(h, false, false, i, false, false, border, true, one, two));
  EXPECT_EQ(one.Count(), 2u);
  // A stale count larger than the lists is clamped: the insert lands at the end.
  int stale = 99;
  MbCartPoint j(10, 0), k(10, 0);
  EXPECT_TRUE(f->CorrectAppendSectionPoint(j, false, false, k, false, false, stale, true, one, two));
  EXPECT_EQ(one.Count(), 3u);
  EXPECT_EQ(one[2].x, 10.0);
  EXPECT_EQ(stale, 3);
  // A start point at a sphere's pole is rejected.
  Held sphere(new MbSphereSurface(O, 3.0));
  auto s = Whole(*sphere.s, *p1.s);
  SArray<MbCartPoint> s1, s2;
  int none = 0;
  MbCartPoint pole(1.0, M_PI / 2), other(0, 0);
  EXPECT_FALSE(s->CorrectAppendSectionPoint(pole, true, false, other, false, false, none, false, s1, s2));
  EXPECT_EQ(s1.Count(), 0u);
}

TEST(Interference, SnapParamToBound) {
  const double period = 2.0 * M_PI;
  struct Case {
    bool closed;
    double t, tolerance, expected;
    bool snapped;
  };
  const Case cases[] = {
      {true, period - 1e-8, 0.01, 0.0, true},        // wrapped down a period, snapped to the seam
      {true, period + 0.5, 0.01, 0.5, false},        // one period down
      {true, -3.0 * period + 0.2, 0.01, 0.2, false}, // up by whole periods
      {true, 1e300, 0.01, 1e300, false},             // too far for whole periods: left
      {false, 0.005, 0.01, 0.0, true},
      {false, period - 0.005, 0.01, period, true},
      {false, 0.02, 0.01, 0.02, false},
  };
  for (const Case& c : cases) {
    double t = c.t;
    bool snapped = !c.snapped;
    SnapParamToBound(c.closed, 0.0, period, t, snapped, c.tolerance);
    EXPECT_NEAR(t, c.expected, 1e-12) << c.t;
    EXPECT_EQ(snapped, c.snapped) << c.t;
  }
  // Both ends within the tolerance: the upper end wins.
  double t = 0.5;
  bool snapped = false;
  SnapParamToBound(false, 0.0, 1.0, t, snapped, 0.6);
  EXPECT_EQ(t, 1.0);
}

TEST(Interference, PartitionsOwnedOrBorrowed) {
  Held a(Plane(O, X, Y, 0, 0, 1, 1)), b(Plane(O, X, Z, 0, 0, 1, 1));
  MbSurfacePartition pa(*a.s, 0, 1, 0, 1), pb(*b.s, 0, 1, 0, 1);
  {
    MbIntfInterference borrowed(*a.s, *b.s, pa, pb);
    bool touch = false;
    EXPECT_TRUE(borrowed.IntersectDetection(touch));
  }
  EXPECT_EQ(pa.GetPatchCount(), 1);   // the caller's partitions outlive the object
  { auto owned = Whole(*a.s, *b.s); } // the object's own are released with it (leak check)
}

} // namespace
