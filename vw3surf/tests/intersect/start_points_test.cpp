// The start points of a surface intersection: points on both surfaces for every pair of the kit,
// every crossing of a scanned isoline found (dense sampling of the closed-form distance as the
// oracle), the list order of the rings, the ring walk itself (order, first samples, poles,
// closedness, the two-cell minimum), the bounded plane, the blend search and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "testkit/surface_pairs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/start_points.h"
#include "vw3surf/tests/elementary/bounded_region_fixture.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"

namespace {

struct Lists {
  SArray<MbCartPoint> one, two;
};

// The whole ranges of both surfaces with their closedness.
void Search(const MbSurface& s1, const MbSurface& s2, Lists& l) {
  s1.InitIntersection(s2, s1.GetUMin(), s1.GetUMax(), s1.GetVMin(), s1.GetVMax(), s1.IsUClosed(),
                      s1.IsVClosed(), s2.GetUMin(), s2.GetUMax(), s2.GetVMin(), s2.GetVMax(), s2.IsUClosed(),
                      s2.IsVClosed(), l.one, l.two);
}

MbCartPoint3D At(const MbSurface& s, const MbCartPoint& uv) {
  double u = uv.x, v = uv.y;
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  return p;
}

// Every entry lies on both surfaces (the two points agree, and each lies on the other surface by
// its closed form or a dense projection) and no two entries repeat within the regions.
void ExpectOnBoth(const testkit::SurfacePair& k, const Lists& l) {
  ASSERT_EQ(l.one.Count(), l.two.Count());
  for (unsigned i = 0; i < l.one.Count(); ++i) {
    const MbCartPoint3D p1 = At(*k.s1, l.one[i]), p2 = At(*k.s2, l.two[i]);
    EXPECT_LE((p1 - p2).Length(), Math3D::metricRegion) << k.name << " " << i;
    EXPECT_LE(testkit::DistanceToSurface(*k.s1, k.signed1, p2), Math3D::metricRegion) << k.name << " " << i;
    EXPECT_LE(testkit::DistanceToSurface(*k.s2, k.signed2, p1), Math3D::metricRegion) << k.name << " " << i;
    for (unsigned j = 0; j < i; ++j) {
      const bool same = std::fabs(l.one[i].x - l.one[j].x) <= k.s1->GetURegion() &&
                        std::fabs(l.one[i].y - l.one[j].y) <= k.s1->GetVRegion() &&
                        std::fabs(l.two[i].x - l.two[j].x) <= k.s2->GetURegion() &&
                        std::fabs(l.two[i].y - l.two[j].y) <= k.s2->GetVRegion();
      EXPECT_FALSE(same) << k.name << " " << i << " repeats " << j;
    }
  }
}

TEST(StartPoints, KitPairsGivePointsOnBothSurfacesWithoutRepeats) {
  for (const auto& k : testkit::SurfacePairKit()) {
    Lists l;
    Search(*k->s1, *k->s2, l);
    if (k->kind == testkit::SurfacePair::crossing) {
      EXPECT_GT(l.one.Count(), 0u) << k->name;
    }
    ExpectOnBoth(*k, l);
    // Entries present on entry take part in the repeat test: a second search adds nothing.
    const unsigned n = l.one.Count();
    Search(*k->s1, *k->s2, l);
    EXPECT_EQ(l.one.Count(), n) << k->name;
  }
}

// The counts of a whole range as the search takes them, written out here on their own.
int Count(int count) { return std::max(2, count + 1); }

// The distance in one parameter, across the seam of a closed direction.
double Apart(double a, double b, bool closed, double period) {
  double d = std::fabs(a - b);
  if (closed) d = std::min(d, std::fabs(period - d));
  return d;
}

// Brute force: every scanned isoline of s2 sampled 10^4 times per segment; wherever the closed-form
// distance to s1 changes sign there must be a start point within two steps in s2's parameters.
TEST(StartPoints, EveryCrossingOfAScannedIsolineGetsAStartPoint) {
  const char* names[] = {
      "plane x plane", "plane x cylinder", "cylinders 5 x 4", "sphere x plane", "torus x plane",
      "seam cut",      "sphere x torus",   "cylinders 4 x 4", "cones",          "near-tangent cylinders"};
  for (const char* name : names) {
    std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair(name);
    ASSERT_TRUE(k && k->signed1) << name;
    const MbSurface& s2 = *k->s2;
    Lists l;
    Search(*k->s1, s2, l);
    const double u0 = s2.GetUMin(), u1 = s2.GetUMax(), v0 = s2.GetVMin(), v1 = s2.GetVMax();
    const int nu = Count(s2.GetUCount()), nv = Count(s2.GetVCount());
    const double du = (u1 - u0) / nu, dv = (v1 - v0) / nv;
    const bool uc = s2.IsUClosed(), vc = s2.IsVClosed();
    int crossings = 0;
    auto segment = [&](int dir, double ua, double va, int first, int last) {
      const int samples = 10000;
      const double h = dir == 0 ? du : dv, span = h * (last - first);
      double pu = ua, pv = va, pf = 0.0;
      for (int i = 0; i <= samples; ++i) {
        const double t = span * i / samples;
        const double u = dir == 0 ? ua + t : ua, v = dir == 0 ? va : va + t;
        MbCartPoint3D p;
        s2._PointOn(u, v, p);
        const double f = k->signed1(p);
        if (i > 0 && (f < 0.0) != (pf < 0.0)) {
          ++crossings;
          const double cu = 0.5 * (u + pu), cv = 0.5 * (v + pv);
          bool near = false;
          for (unsigned j = 0; j < l.two.Count() && !near; ++j)
            near =
                Apart(l.two[j].x, cu, uc, u1 - u0) <= 2 * du && Apart(l.two[j].y, cv, vc, v1 - v0) <= 2 * dv;
          EXPECT_TRUE(near) << name << " crossing at (" << cu << ", " << cv << ")";
        }
        pu = u;
        pv = v;
        pf = f;
      }
    };
    for (int r = 0; r <= nv - r && r <= nu - r; ++r) {
      if (r > 0 || !s2.GetPoleVMin()) segment(0, u0 + r * du, v0 + r * dv, r, nu - r);
      if ((r > 0 || !s2.GetPoleVMax()) && (!vc || (0 < r && r < nv - r)))
        segment(0, u0 + r * du, v1 - r * dv, r, nu - r);
      if (r > 0 || !s2.GetPoleUMin()) segment(1, u0 + r * du, v0 + r * dv, r, nv - r);
      if ((r > 0 || !s2.GetPoleUMax()) && (!uc || (0 < r && r < nu - r)))
        segment(1, u1 - r * du, v0 + r * dv, r, nv - r);
    }
    EXPECT_GT(crossings, 0) << name;
  }
}

// The torus R = 6, r = 2 about Z cut by the plane z = 0 over [-7, 7]^2: the circle of radius 8
// crosses the plane's boundary (the outermost ring), the circle of radius 4 only inner isolines.
TEST(StartPoints, OutermostRingPointsComeFirst) {
  bounded_fixture::Held<MbTorusSurface> torus(new MbTorusSurface(MbPlacement3D(), 6.0, 2.0));
  bounded_fixture::Held<MbPlane> plane(
      new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  plane->SetLimit(-7, -7, 7, 7);
  Lists l;
  Search(*torus, *plane, l);
  ASSERT_GT(l.two.Count(), 0u);
  bool inner = false;
  unsigned outer = 0, small = 0;
  for (unsigned i = 0; i < l.two.Count(); ++i) {
    const double rho = std::hypot(l.two[i].x, l.two[i].y);
    const bool big = std::fabs(rho - 8.0) < 1e-6;
    EXPECT_TRUE(big || std::fabs(rho - 4.0) < 1e-6) << rho;
    if (big && !inner) ++outer;
    if (!big) inner = true, ++small;
    // An inner-ring point of the big circle may follow, but never an outer one after a small one.
  }
  EXPECT_GT(outer, 0u);
  EXPECT_GT(small, 0u);
}

// Records the segments and the grid the default search hands to SurfaceIntersection.
struct Segment {
  int direction;
  double u2, v2, along, across;
  int first, last;
};

class RecordingCylinder : public MbCylinderSurface {
public:
  RecordingCylinder() : MbCylinderSurface(MbPlacement3D(), 2.0, 3.0) {}
  void SurfaceIntersection(const MbSurface&, int direction, SArray<MbCartPoint3D>& points,
                           SArray<MbVector3D>&, SArray<MbVector3D>&, SArray<double>&, SArray<double>&,
                           SArray<MbCartPoint3D>&, SArray<MbCartPoint3D>&, double&, double&, double&, double&,
                           bool, bool, double&, double&, double&, double&, bool, bool, double du1, double dv1,
                           double u2, double v2, double along, double across, int first, int last,
                           SArray<MbCartPoint>&, SArray<MbCartPoint>&) const override {
    segments.push_back({direction, u2, v2, along, across, first, last});
    nodes = points.Count();
    steps[0] = du1;
    steps[1] = dv1;
  }
  mutable std::vector<Segment> segments;
  mutable unsigned nodes = 0;
  mutable double steps[2] = {0, 0};
};

TEST(StartPoints, RingWalkOrderPolesClosednessAndTwoCells) {
  bounded_fixture::Held<RecordingCylinder> first(new RecordingCylinder());
  // A sphere: u closed, poles at both v ends.
  bounded_fixture::Held<MbSphereSurface> sphere(new MbSphereSurface(MbCartPoint3D(0, 0, 0), 3.0));
  const MbSurface& s2 = *sphere;
  Lists l;
  // A rectangle under one count interval in both directions.
  first->InitIntersection(s2, 0.0, 1e-3, 0.0, 1e-3, false, false, s2.GetUMin(), s2.GetUMax(), s2.GetVMin(),
                          s2.GetVMax(), true, false, l.one, l.two);
  EXPECT_EQ(first->nodes, 9u);
  EXPECT_DOUBLE_EQ(first->steps[0], 0.5e-3);
  EXPECT_DOUBLE_EQ(first->steps[1], 0.5e-3);
  const int nu = Count(s2.GetUCount()), nv = Count(s2.GetVCount());
  const double du = (s2.GetUMax() - s2.GetUMin()) / nu, dv = (s2.GetVMax() - s2.GetVMin()) / nv;
  std::vector<Segment> expect;
  for (int k = 0; k <= nv - k && k <= nu - k; ++k) {
    const double a = s2.GetUMin() + k * du, b = s2.GetVMin() + k * dv;
    if (k > 0) expect.push_back({0, a, b, du, dv, k, nu - k});                     // bottom: pole at k = 0
    if (k > 0) expect.push_back({0, a, s2.GetVMax() - k * dv, du, dv, k, nu - k}); // top: pole
    expect.push_back({1, a, b, dv, du, k, nv - k});                                // left
    if (0 < k && k < nu - k)
      expect.push_back({1, s2.GetUMax() - k * du, b, dv, du, k, nv - k}); // right: closed
  }
  ASSERT_EQ(first->segments.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i) {
    const Segment& g = first->segments[i];
    const Segment& e = expect[i];
    EXPECT_EQ(g.direction, e.direction) << i;
    EXPECT_EQ(g.u2, e.u2) << i;
    EXPECT_EQ(g.v2, e.v2) << i;
    EXPECT_EQ(g.along, e.along) << i;
    EXPECT_EQ(g.across, e.across) << i;
    EXPECT_EQ(g.first, e.first) << i;
    EXPECT_EQ(g.last, e.last) << i;
  }
}

TEST(StartPoints, BoundedPlaneGivesExactlyItsBasisPlanesPoints) {
  std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair("plane x cylinder");
  ASSERT_TRUE(k);
  const MbSurface& plane = *k->s1;
  bounded_fixture::Held<MbCurveBoundedSurface> bounded(
      bounded_fixture::Bounded(plane, {bounded_fixture::Rect(-1, -1, 1, 1, true)}));
  const MbSurface& s2 = *k->s2;
  Lists a, b;
  const double r[4] = {-10, 10, -10, 10};
  plane.InitIntersection(s2, r[0], r[1], r[2], r[3], false, false, s2.GetUMin(), s2.GetUMax(), s2.GetVMin(),
                         s2.GetVMax(), true, false, a.one, a.two);
  bounded->InitIntersection(s2, r[0], r[1], r[2], r[3], false, false, s2.GetUMin(), s2.GetUMax(),
                            s2.GetVMin(), s2.GetVMax(), true, false, b.one, b.two);
  ASSERT_GT(a.one.Count(), 0u);
  ASSERT_EQ(a.one.Count(), b.one.Count());
  for (unsigned i = 0; i < a.one.Count(); ++i) {
    EXPECT_EQ(a.one[i].x, b.one[i].x);
    EXPECT_EQ(a.one[i].y, b.one[i].y);
    EXPECT_EQ(a.two[i].x, b.two[i].x);
    EXPECT_EQ(a.two[i].y, b.two[i].y);
  }
}

// The chamfer P(u, v) = (v - 1, 3u, -v) cut by the plane y = 1.5: the ruling u = 0.5.
TEST(StartPoints, ChamferSearchFindsTheRuling) {
  blend::Held<MbChamferSurface> chamfer(blend::CornerChamfer());
  bounded_fixture::Held<MbPlane> plane(
      new MbPlane(MbCartPoint3D(0, 1.5, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  plane->SetLimit(-3, -3, 3, 3);
  Lists l;
  Search(*chamfer, *plane, l);
  ASSERT_GT(l.one.Count(), 0u);
  for (unsigned i = 0; i < l.one.Count(); ++i) {
    EXPECT_NEAR(l.one[i].x, 0.5, 1e-7);
    const MbCartPoint3D p = At(*chamfer, l.one[i]), q = At(*plane, l.two[i]);
    EXPECT_LE((p - q).Length(), Math3D::metricRegion);
    EXPECT_NEAR(q.y, 1.5, Math3D::metricRegion);
  }
}

// Two faces of one base surface: a surface against itself gives no trivial point.
TEST(StartPoints, OneBaseSurfaceGivesNoTrivialPoint) {
  std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair("sphere x torus");
  ASSERT_TRUE(k);
  for (const MbSurface* s : {k->s1, k->s2}) {
    Lists l;
    Search(*s, *s, l);
    for (unsigned i = 0; i < l.one.Count(); ++i)
      EXPECT_FALSE(std::fabs(l.one[i].x - l.two[i].x) <= s->GetURegion() &&
                   std::fabs(l.one[i].y - l.two[i].y) <= s->GetVRegion());
  }
}

// Non-finite rectangles give nothing; absurd and zero-width ones end, bounded, with points on both.
TEST(StartPoints, DamagedRectanglesGiveNothingOrStayBounded) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  blend::Held<MbChamferSurface> chamfer(blend::CornerChamfer());
  for (const char* name : {"sphere x torus", "plane x cylinder"}) {
    std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair(name);
    ASSERT_TRUE(k);
    const MbSurface& s2 = *k->s2;
    for (const MbSurface* s1 :
         {static_cast<const MbSurface*>(k->s1), static_cast<const MbSurface*>(&*chamfer)}) {
      for (double bad : {nan, inf, -inf}) {
        Lists l;
        s1->InitIntersection(s2, 0.0, bad, 0.0, 1.0, false, false, s2.GetUMin(), s2.GetUMax(), s2.GetVMin(),
                             s2.GetVMax(), false, false, l.one, l.two);
        s1->InitIntersection(s2, 0.0, 1.0, 0.0, 1.0, false, false, bad, s2.GetUMax(), s2.GetVMin(),
                             s2.GetVMax(), false, false, l.one, l.two);
        EXPECT_EQ(l.one.Count(), 0u) << name;
        EXPECT_EQ(l.two.Count(), 0u) << name;
      }
      // A huge first rectangle (counts capped) and a zero-width one: the search ends.
      for (double hi : {1e300, 0.0}) {
        Lists l;
        s1->InitIntersection(s2, 0.0, hi, 0.0, 1.0, false, false, s2.GetUMin(), s2.GetUMax(), s2.GetVMin(),
                             s2.GetVMax(), s2.IsUClosed(), false, l.one, l.two);
        EXPECT_EQ(l.one.Count(), l.two.Count());
        EXPECT_LE(l.one.Count(), 4u * 65536u);
      }
    }
  }
}

} // namespace

namespace {

// A plane point outside the plane's rectangle is not recorded: the ellipse of the plane and the
// cylinder r = 2 lies outside [-1, 1]^2 of the plane and inside [-10, 10]^2.
TEST(StartPoints, PlanePointsOutsideThePlanesRectangleAreRejected) {
  std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair("plane x cylinder");
  ASSERT_TRUE(k);
  const MbSurface &plane = *k->s1, &s2 = *k->s2;
  for (double half : {1.0, 10.0}) {
    Lists l;
    plane.InitIntersection(s2, -half, half, -half, half, false, false, s2.GetUMin(), s2.GetUMax(),
                           s2.GetVMin(), s2.GetVMax(), true, false, l.one, l.two);
    if (half < 2.0)
      EXPECT_EQ(l.one.Count(), 0u);
    else
      EXPECT_GT(l.one.Count(), 0u);
  }
}

// A cylinder whose points are not finite for u > pi: those nodes and samples are skipped, the
// other half still gives its points.
class HalfCylinder : public MbCylinderSurface {
public:
  HalfCylinder()
      : MbCylinderSurface(
            MbPlacement3D(MbCartPoint3D(0, 0, -5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 2.0,
            10.0) {}
  void _PointOn(double u, double v, MbCartPoint3D& p) const override {
    MbCylinderSurface::_PointOn(u, v, p);
    if (u > M_PI) p.x = std::nan("");
  }
};

TEST(StartPoints, NonFiniteEvaluationsAreSkipped) {
  std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair("plane x cylinder");
  ASSERT_TRUE(k);
  bounded_fixture::Held<HalfCylinder> half(new HalfCylinder());
  for (int order = 0; order < 2; ++order) {
    const MbSurface& s1 = order == 0 ? *k->s1 : static_cast<const MbSurface&>(*half);
    const MbSurface& s2 = order == 0 ? static_cast<const MbSurface&>(*half) : *k->s1;
    Lists l;
    Search(s1, s2, l);
    EXPECT_GT(l.one.Count(), 0u) << order;
    const SArray<MbCartPoint>& onHalf = order == 0 ? l.two : l.one;
    for (unsigned i = 0; i < l.one.Count(); ++i) {
      EXPECT_LE(onHalf[i].x, M_PI + 1.0) << order; // no sample beyond pi, a solve may step over it
      EXPECT_LE((At(s1, l.one[i]) - At(s2, l.two[i])).Length(), Math3D::metricRegion) << order;
    }
  }
}

} // namespace

namespace {

// The grid of the default search written out: (n + 1)^2 nodes over the whole ranges, boxes of
// P +- 0.6 du Su +- 0.6 dv Sv.
struct Grid {
  SArray<MbCartPoint3D> points, lows, highs;
  SArray<MbVector3D> dus, dvs;
  SArray<double> us, vs;
  double du = 0, dv = 0;
  Grid(const MbSurface& s, int n) {
    du = (s.GetUMax() - s.GetUMin()) / n;
    dv = (s.GetVMax() - s.GetVMin()) / n;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double u = s.GetUMin() + i * du, v = s.GetVMin() + j * dv;
        MbCartPoint3D p;
        MbVector3D a, b;
        s._PointOn(u, v, p);
        s._DeriveU(u, v, a);
        s._DeriveV(u, v, b);
        const MbVector3D ea = a * (0.6 * du), eb = b * (0.6 * dv);
        MbCartPoint3D lo = p, hi = p;
        for (int c = 0; c < 4; ++c) {
          const MbCartPoint3D q = p + ea * (c & 1 ? 1.0 : -1.0) + eb * (c & 2 ? 1.0 : -1.0);
          lo = MbCartPoint3D(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
          hi = MbCartPoint3D(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
        }
        points.Add(p);
        dus.Add(a);
        dvs.Add(b);
        us.Add(u);
        vs.Add(v);
        lows.Add(lo);
        highs.Add(hi);
      }
  }
};

// The sphere r = 3 against the line y = 0, z = 0 of the plane z = 0, scanned from x = -5 to 5:
// found at x = -3 and then x = 3. On the outermost ring each is inserted at index 0 (the last found
// first), on an inner ring appended; a second scan adds nothing, the entries present taking part.
TEST(StartPoints, OuterRingInsertsInFrontInnerRingsAppend) {
  bounded_fixture::Held<MbSphereSurface> sphere(new MbSphereSurface(MbCartPoint3D(0, 0, 0), 3.0));
  bounded_fixture::Held<MbPlane> plane(
      new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  plane->SetLimit(-5, -5, 5, 5);
  const MbSurface& s1 = *sphere;
  Grid g(s1, 16);
  for (int first : {0, 1}) {
    Lists l;
    double r1[4] = {s1.GetUMin(), s1.GetUMax(), s1.GetVMin(), s1.GetVMax()}, r2[4] = {-5, 5, -5, 5};
    const int last = first + 40;
    for (int pass = 0; pass < 2; ++pass)
      s1.SurfaceIntersection(*plane, 0, g.points, g.dus, g.dvs, g.us, g.vs, g.lows, g.highs, r1[0], r1[1],
                             r1[2], r1[3], true, false, r2[0], r2[1], r2[2], r2[3], false, false, g.du, g.dv,
                             -5.0, 0.0, 0.25, 0.25, first, last, l.one, l.two);
    ASSERT_EQ(l.two.Count(), 2u) << first;
    const double expectFirst = first == 0 ? 3.0 : -3.0;
    EXPECT_NEAR(l.two[0].x, expectFirst, 1e-7) << first;
    EXPECT_NEAR(l.two[1].x, -expectFirst, 1e-7) << first;
    for (unsigned i = 0; i < 2; ++i)
      EXPECT_LE((At(s1, l.one[i]) - At(*plane, l.two[i])).Length(), Math3D::metricRegion);
  }
}

} // namespace
