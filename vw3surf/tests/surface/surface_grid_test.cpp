// Display data of the surface defaults: polylines of parameter segments and iso-lines (within
// their sag, checked by dense sampling of the surface), the border mesh, the parameter lines of a
// grid with their end rule, and the quadrangle grid with its offsets, sense and float parameters.
// Every walk ends, on a zero span, a step of 0 or NaN, a count of 0 or a NaN sag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/spline_surfaces.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/tests/surface/surface_grid_shapes.h"

namespace {

using surface_grid_test::FlatSheet;
using testkit::ExpectPoint;

constexpr double kTwoPi = 2.0 * detail::kPi;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> ListOf(const SArray<double>& a) { return std::vector<double>(a.begin(), a.end()); }

// Distance from p to the polyline (its segments, in double).
double DistanceToPolyline(const MbPolygon3D& poly, const MbCartPoint3D& p) {
  double best = std::numeric_limits<double>::infinity();
  for (unsigned i = 0; i < poly.Count(); ++i) {
    const MbCartPoint3D a = poly[i].GetCartPoint();
    best = std::fmin(best, p.DistanceToPoint(a));
    if (i + 1 == poly.Count()) break;
    const MbVector3D d = poly[i + 1].GetCartPoint() - a;
    const double l2 = d.Length2();
    if (l2 == 0.0) continue;
    const double t = std::fmin(1.0, std::fmax(0.0, ((p - a) * d) / l2));
    best = std::fmin(best, p.DistanceToPoint(a + d * t));
  }
  return best;
}

// The float rounding of a point of size about r.
double FloatSlack(double r) { return 4.0 * std::numeric_limits<float>::epsilon() * (1.0 + r); }

// ---- polylines ------------------------------------------------------------------------------------

TEST(SurfacePolygon, IsoLinesStayWithinTheSag) {
  // The tube's u lines are circles of radius r(v), its v lines parabolas in the plane of the axis;
  // the paraboloid's lines are parabolas of changing curvature; the cone cap's u lines are circles
  // shrinking to the apex, its v lines straight. Every point of the line (sampled densely) lies
  // within the sag of the polyline, which runs from the point at t1 to the point at t2.
  TestTube tube(1.0, 0.3, 0.4, -1.0, 1.5);
  TestParaboloid paraboloid(2.0, -0.75, 1.5, -1.0, 1.0, -1.0, 2.0);
  TestConeCap cap(0.7, 1, 0.0, kTwoPi, 2.0, true);
  struct Case {
    const MbSurface* s;
    int direction;
    double t1, t2;
    std::vector<double> fixed;
  } cases[] = {
      {&tube, 0, 0.0, kTwoPi, {-1.0, 0.2, 1.5}},     {&tube, 1, -1.0, 1.5, {0.0, 2.5}},
      {&paraboloid, 0, -1.0, 1.0, {-1.0, 0.5, 2.0}}, {&paraboloid, 1, -1.0, 2.0, {-0.75, 1.0}},
      {&cap, 0, 0.0, kTwoPi, {0.0, 0.1, 2.0}},       {&cap, 1, 0.0, 2.0, {1.0}},
  };
  for (const Case& c : cases) {
    for (double sag : {0.05, 1e-2, 1e-3}) {
      for (double fixed : c.fixed) {
        auto at = [&](double t) {
          return c.direction == 0 ? testkit::At(*c.s, t, fixed) : testkit::At(*c.s, fixed, t);
        };
        MbPolygon3D poly;
        c.s->CalculatePolygon(c.t1, c.t2, fixed, c.direction, sag, poly);
        ASSERT_GE(poly.Count(), 2u);
        ExpectPoint(poly[0].GetCartPoint(), at(c.t1), FloatSlack(10.0));
        ExpectPoint(poly[poly.Count() - 1].GetCartPoint(), at(c.t2), FloatSlack(10.0));
        double worst = 0.0;
        const int n = 1500;
        for (int k = 0; k <= n; ++k)
          worst = std::fmax(worst, DistanceToPolyline(poly, at(c.t1 + (c.t2 - c.t1) * k / n)));
        EXPECT_LE(worst, sag + FloatSlack(10.0))
            << "surface " << c.s->IsA() << " sag " << sag << " direction " << c.direction << " at " << fixed;
      }
    }
  }
}

TEST(SurfacePolygon, IsoLineEnds) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  struct Case {
    double t1, t2;
    int direction;
    unsigned atMost; // 1: the single point at t1
    double end;      // the t of the last point
  } cases[] = {
      {0.5, 0.2, 0, 1, 0.5},     // t1 above t2
      {1.5, 3.0, 0, 1, 1.5},     // t1 above the clipped t2
      {0.0, 3.0, 0, 1000, 1.0},  // clipped to umax
      {-0.5, 5.0, 1, 1000, 2.0}, // clipped to vmax
      {0.25, 0.25 + 0.5 * Math3D::paramEpsilon, 0, 1, 0.25},
      {0.0, kNaN, 0, 1, 0.0},
      {-3.0, -2.0, 0, 1000, -2.0}, // below the range: the continuation
  };
  for (const Case& c : cases) {
    MbPolygon3D poly;
    s.CalculatePolygon(c.t1, c.t2, 0.5, c.direction, 1e-3, poly);
    ASSERT_GE(poly.Count(), 1u);
    if (c.atMost == 1) {
      EXPECT_EQ(poly.Count(), 1u) << c.t1 << " " << c.t2;
    }
    const MbCartPoint3D last = c.direction == 0 ? testkit::At(s, c.end, 0.5) : testkit::At(s, 0.5, c.end);
    ExpectPoint(poly[poly.Count() - 1].GetCartPoint(), last, FloatSlack(3.0));
  }
  MbPolygon3D none;
  s.CalculatePolygon(kNaN, 1.0, 0.5, 0, 1e-3, none);
  s.CalculatePolygon(0.0, 1.0, kNaN, 1, 1e-3, none);
  EXPECT_EQ(none.Count(), 0u);
}

TEST(SurfacePolygon, AWalkOfLeastStepsEndsAtTheLatticeCap) {
  // A sag of 1e-12 on a quarter cylinder of radius 1 asks for tens of thousands of steps along the
  // arc: the polyline stops at as many intervals as a lattice direction has, its last running to
  // the end, and the polygon's own growth step is kept.
  std::unique_ptr<MbSplineSurface> s(testkit::QuarterCylinderSurface(1.0, 2.0));
  const double u1 = s->GetUMin(), u2 = s->GetUMax(), v = 0.5 * (s->GetVMin() + s->GetVMax());
  MbPolygon3D poly;
  const uint16_t delta = poly.Delta();
  s->CalculatePolygon(u1, u2, v, 0, 1e-12, poly);
  EXPECT_EQ(poly.Count(), unsigned(detail::kMaxSampleCount) + 1);
  ExpectPoint(poly[poly.Count() - 1].GetCartPoint(), testkit::At(*s, u2, v), FloatSlack(10.0));
  EXPECT_EQ(poly.Delta(), delta);
  MbPolygon3D segment;
  s->CalculatePolygon(u1, s->GetVMin(), u2, s->GetVMax(), 1e-12, segment);
  EXPECT_GE(segment.Count(), 2u);
  EXPECT_LE(segment.Count(), unsigned(detail::kMaxSampleCount) + 1);
  ExpectPoint(segment[segment.Count() - 1].GetCartPoint(), testkit::At(*s, u2, s->GetVMax()),
              FloatSlack(10.0));
}

TEST(SurfacePolygon, SegmentWalksTheLongerParameter) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  struct Case {
    double ua, va, ub, vb;
    double endU, endV;
  } cases[] = {
      {-1.0, -1.0, 1.0, 0.5, 1.0, 0.5},   // mostly along u
      {0.5, 2.0, -0.5, -1.0, -0.5, -1.0}, // mostly along v, backwards
      {-1.0, 0.0, 3.0, 4.0, 1.0, 2.0},    // clipped at umax and vmax
      {0.2, 0.2, 0.2, 0.2, 0.2, 0.2},     // one point
  };
  for (const Case& c : cases) {
    MbPolygon3D poly;
    s.CalculatePolygon(c.ua, c.va, c.ub, c.vb, 1e-3, poly);
    ASSERT_GE(poly.Count(), 1u);
    ExpectPoint(poly[0].GetCartPoint(), testkit::At(s, c.ua, c.va), FloatSlack(3.0));
    ExpectPoint(poly[poly.Count() - 1].GetCartPoint(), testkit::At(s, c.endU, c.endV), FloatSlack(3.0));
    if (c.ua == c.ub && c.va == c.vb) {
      EXPECT_EQ(poly.Count(), 1u);
    }
    // Every point lies on the straight parameter line, in order: the paraboloid's x and y are u, v.
    const double du = c.endU - c.ua, dv = c.endV - c.va, l2 = du * du + dv * dv;
    double prev = -1.0;
    for (const MbFloatPoint3D& f : poly) {
      const double x = f.x - c.ua, y = f.y - c.va;
      EXPECT_NEAR(x * dv - y * du, 0.0, FloatSlack(3.0) * 3.0);
      if (l2 == 0.0) continue;
      const double at = (x * du + y * dv) / l2;
      EXPECT_GT(at, prev);
      prev = at;
    }
  }
}

TEST(SurfacePolygon, StepsThatDoNotAdvanceEndAtTheEnd) {
  // Steps of 0, below 0 or NaN would never reach the end: the walk takes its end instead.
  for (double step : {0.0, -0.5, kNaN, std::numeric_limits<double>::infinity()}) {
    FlatSheet s(0.0, 2.0, 0.0, 3.0);
    s.scripted = true;
    s.uStep = s.vStep = step;
    MbPolygon3D iso, segment;
    s.CalculatePolygon(0.0, 2.0, 1.0, 0, 0.1, iso);
    ASSERT_EQ(iso.Count(), 2u) << step;
    ExpectPoint(iso[1], 2.0, 1.0, 0.0);
    s.CalculatePolygon(0.0, 0.0, 1.0, 3.0, 0.1, segment);
    ASSERT_EQ(segment.Count(), 2u) << step;
    ExpectPoint(segment[1], 1.0, 3.0, 0.0);
  }
}

// ---- border mesh --------------------------------------------------------------------------------

TEST(SurfaceMesh, BorderLinesOfOpenDirections) {
  struct Case {
    bool uclosed, vclosed;
    std::vector<std::vector<double>> lines; // start u, v and end u, v of each polygon
  } cases[] = {
      {false, false, {{0, -1, 2, -1}, {0, 3, 2, 3}, {0, -1, 0, 3}, {2, -1, 2, 3}}},
      {true, false, {{0, -1, 2, -1}, {0, 3, 2, 3}}},
      {false, true, {{0, -1, 0, 3}, {2, -1, 2, 3}}},
      {true, true, {}},
  };
  for (const Case& c : cases) {
    FlatSheet s(0.0, 2.0, -1.0, 3.0, c.uclosed, c.vclosed);
    MbMesh mesh;
    s.CalculateHideMesh(0.01, mesh);
    EXPECT_EQ(mesh.item, &s);
    EXPECT_EQ(mesh.itemType, mit_Surface);
    ASSERT_EQ(mesh.PolygonsCount(), c.lines.size());
    for (unsigned i = 0; i < mesh.PolygonsCount(); ++i) {
      const MbPolygon3D& p = *mesh.GetPolygon(i);
      ASSERT_GE(p.Count(), 2u);
      ExpectPoint(p[0], c.lines[i][0], c.lines[i][1], 0.0);
      ExpectPoint(p[p.Count() - 1], c.lines[i][2], c.lines[i][3], 0.0);
    }
    // CalculateMesh is the same, appended.
    s.CalculateMesh(0.01, mesh);
    EXPECT_EQ(mesh.PolygonsCount(), 2 * c.lines.size());
  }
}

TEST(SurfaceMesh, TubeKeepsItsCircles) {
  // Closed in u: the two circles at vmin and vmax, and no seam lines.
  TestTube tube(1.0, 0.3, 0.4, -1.0, 1.5);
  MbMesh mesh;
  tube.CalculateHideMesh(1e-3, mesh);
  ASSERT_EQ(mesh.PolygonsCount(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    const double v = i == 0 ? -1.0 : 1.5, r = tube.Radius(v);
    for (const MbFloatPoint3D& f : *mesh.GetPolygon(i)) {
      EXPECT_NEAR(std::hypot(f.x, f.y), r, FloatSlack(r));
      EXPECT_NEAR(f.z, v, FloatSlack(r));
    }
  }
}

// ---- parameter lines ----------------------------------------------------------------------------

TEST(SurfaceTesselation, PlanarGivesTheBounds) {
  FlatSheet s(0.0, 2.0, -1.0, 3.0);
  s.planar = true;
  SArray<double> us, vs;
  s.GetTesselation(0.01, 0, 2.0, 0.5, 3.0, -1.0, us, vs);
  EXPECT_EQ(ListOf(us), (std::vector<double>{0.5, 2.0}));
  EXPECT_EQ(ListOf(vs), (std::vector<double>{-1.0, 3.0}));
  MbGrid grid;
  s.CalculateGrid(0.01, grt_PointsNormals, grid, 1);
  ASSERT_EQ(grid.points.Count(), 4u);
  ASSERT_EQ(grid.quadrangles.Count(), 1u);
  EXPECT_EQ(grid.triangles.Count(), 0u);
}

TEST(SurfaceTesselation, EndRule) {
  // Scripted steps over [0, 1]: a step ending beyond the bound, or within a quarter step of it,
  // ends there, and the interior value before it moves to the middle.
  struct Case {
    double step;
    std::vector<double> expected;
  } cases[] = {
      {0.3, {0.0, 0.3, 0.6, 0.8, 1.0}},     // 0.9 stays below 1 - 0.075; 1.2 ends, 0.9 moves
      {0.26, {0.0, 0.26, 0.52, 0.76, 1.0}}, // 0.78 stays; 1.04 ends, 0.78 moves
      {0.22, {0.0, 0.22, 0.44, 0.66, 0.83, 1.0}},
      {0.45, {0.0, 0.5, 1.0}}, // 0.9 lies within a quarter step of 1: it ends, 0.45 moves
      {2.0, {0.0, 1.0}},       // only the lower bound before the end: nothing moves
      {1.0, {0.0, 1.0}},
  };
  for (const Case& c : cases) {
    FlatSheet s(0.0, 1.0, 0.0, 1.0);
    s.scripted = true;
    s.uStep = s.vStep = c.step;
    s.uTurn = s.vTurn = 100.0;
    SArray<double> us, vs;
    s.GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 1.0, us, vs);
    ASSERT_EQ(us.Count(), c.expected.size()) << c.step;
    ASSERT_EQ(vs.Count(), c.expected.size()) << c.step;
    for (unsigned i = 0; i < us.Count(); ++i) {
      EXPECT_NEAR(us[i], c.expected[i], Math3D::paramEpsilon) << c.step << " " << i;
      EXPECT_NEAR(vs[i], c.expected[i], Math3D::paramEpsilon) << c.step << " " << i;
    }
    // Reversed bounds give the same lists.
    SArray<double> ru, rv;
    s.GetTesselation(0.01, 0, 1.0, 0.0, 1.0, 0.0, ru, rv);
    EXPECT_EQ(ListOf(ru), ListOf(us));
    EXPECT_EQ(ListOf(rv), ListOf(vs));
  }
}

TEST(SurfaceTesselation, KindChoosesTheSteps) {
  FlatSheet s(0.0, 1.0, 0.0, 2.0);
  s.scripted = true;
  s.uStep = 0.5;
  s.vStep = 1.0;
  s.uTurn = 0.25;
  s.vTurn = 0.5;
  SArray<double> us, vs;
  s.GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 2.0, us, vs);
  EXPECT_EQ(ListOf(us), (std::vector<double>{0.0, 0.5, 1.0}));
  EXPECT_EQ(ListOf(vs), (std::vector<double>{0.0, 1.0, 2.0}));
  us.Flush();
  vs.Flush();
  s.GetTesselation(0.01, 1, 0.0, 1.0, 0.0, 2.0, us, vs);
  EXPECT_EQ(ListOf(us), (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(ListOf(vs), (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0}));
}

TEST(SurfaceTesselation, SmallestStepAcrossTheSampleLines) {
  // The tube's v-lines (u fixed) step by the smallest step over the u sample lines: its
  // curvature does not depend on u, so the lists follow the walk at any one u.
  TestTube tube(1.0, 0.3, 0.4, -1.0, 1.5);
  SArray<double> us, vs;
  tube.GetTesselation(1e-3, 0, 0.0, kTwoPi, -1.0, 1.5, us, vs);
  ASSERT_GE(vs.Count(), 3u);
  EXPECT_EQ(vs[0], -1.0);
  EXPECT_EQ(vs[vs.Count() - 1], 1.5);
  for (unsigned j = 1; j + 2 < vs.Count(); ++j)
    EXPECT_NEAR(vs[j] - vs[j - 1], tube.StepV(0.0, vs[j - 1], 1e-3), Math3D::paramEpsilon) << j;
  // u lines: each interval the smallest circle step over the v sample lines (the largest radius).
  double smallest = std::numeric_limits<double>::infinity();
  for (int j = 0; j <= 12; ++j) smallest = std::fmin(smallest, tube.StepU(0.0, -1.0 + 2.5 * j / 12, 1e-3));
  ASSERT_GE(us.Count(), 3u);
  EXPECT_NEAR(us[1] - us[0], smallest, Math3D::paramEpsilon);
}

TEST(SurfaceTesselation, CountsBelowOneAreOne) {
  std::vector<double> reference;
  std::vector<double> referenceV;
  for (int count : {1, 0, -5, std::numeric_limits<int>::min()}) {
    // The paraboloid's steps depend on the sample line, so the count shows in the lists.
    struct Counted : TestParaboloid {
      explicit Counted(int n) : TestParaboloid(2.0, -0.25, 3.0, -1.0, 1.0, -1.0, 2.0), n_(n) {}
      int GetUCount() const override { return n_; }
      int GetVCount() const override { return n_; }
      int n_;
    } s(count);
    SArray<double> us, vs;
    s.GetTesselation(1e-3, 0, -1.0, 1.0, -1.0, 2.0, us, vs);
    if (reference.empty()) {
      reference = ListOf(us);
      referenceV = ListOf(vs);
    } else {
      EXPECT_EQ(ListOf(us), reference) << count;
      EXPECT_EQ(ListOf(vs), referenceV) << count;
    }
    // The parameter grid is spaced by turning angle.
    SArray<double> au, av;
    s.GetTesselation(1e-3, 1, -1.0, 1.0, -1.0, 2.0, au, av);
    MbGrid grid;
    s.CalculateGrid(1e-3, grt_Params, grid, 1);
    EXPECT_EQ(grid.params.Count(), au.Count() * av.Count());
  }
}

TEST(SurfaceTesselation, AppendsWithoutMovingTheCallersValues) {
  FlatSheet s(0.0, 1.0, 0.0, 1.0);
  s.scripted = true;
  s.uStep = s.vStep = 2.0; // one step past the end: only the lower bound of this call before it
  SArray<double> us, vs;
  us.Add(5.0);
  us.Add(6.0);
  vs.Add(-7.0);
  s.GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 1.0, us, vs);
  EXPECT_EQ(ListOf(us), (std::vector<double>{5.0, 6.0, 0.0, 1.0}));
  EXPECT_EQ(ListOf(vs), (std::vector<double>{-7.0, 0.0, 1.0}));
  s.uStep = s.vStep = 0.45;
  s.GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 1.0, us, vs);
  EXPECT_EQ(ListOf(us), (std::vector<double>{5.0, 6.0, 0.0, 1.0, 0.0, 0.5, 1.0}));
}

TEST(SurfaceTesselation, AddTesselationOfAStraightParameter) {
  FlatSheet s(0.0, 1.0, 0.0, 1.0);
  s.scripted = true;
  s.uStep = 0.3;
  s.vStep = 0.26;
  s.uTurn = 0.5;
  s.vTurn = 0.45;
  struct Case {
    int uBoundsOnly, kind;
    std::vector<double> us, vs;
  } cases[] = {
      {1, 0, {0.0, 1.0}, {0.0, 0.26, 0.52, 0.76, 1.0}},  {1, 1, {0.0, 1.0}, {0.0, 0.5, 1.0}},
      {0, 0, {0.0, 0.3, 0.6, 0.8, 1.0}, {0.0, 1.0}},     {0, 1, {0.0, 0.5, 1.0}, {0.0, 1.0}},
      {-3, 0, {0.0, 1.0}, {0.0, 0.26, 0.52, 0.76, 1.0}},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SArray<double> us, vs;
      if (reversed)
        s.AddTesselation(0.01, c.uBoundsOnly, c.kind, 1.0, 0.0, 1.0, 0.0, us, vs);
      else
        s.AddTesselation(0.01, c.uBoundsOnly, c.kind, 0.0, 1.0, 0.0, 1.0, us, vs);
      ASSERT_EQ(us.Count(), c.us.size()) << c.uBoundsOnly << c.kind;
      ASSERT_EQ(vs.Count(), c.vs.size()) << c.uBoundsOnly << c.kind;
      for (unsigned i = 0; i < us.Count(); ++i) EXPECT_NEAR(us[i], c.us[i], Math3D::paramEpsilon);
      for (unsigned i = 0; i < vs.Count(); ++i) EXPECT_NEAR(vs[i], c.vs[i], Math3D::paramEpsilon);
    }
  }
}

TEST(SurfaceTesselation, NothingHangs) {
  // Zero spans (steps of 0), scripted steps of 0 and NaN, a NaN sag: every walk ends at its
  // bounds.
  FlatSheet zero(1.0, 1.0, 2.0, 2.0);
  SArray<double> us, vs;
  zero.GetTesselation(0.01, 0, zero.GetUMin(), zero.GetUMax(), zero.GetVMin(), zero.GetVMax(), us, vs);
  EXPECT_EQ(ListOf(us), (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(ListOf(vs), (std::vector<double>{2.0, 2.0}));
  // A wider region asked of a surface of zero span: its steps are 0.
  us.Flush();
  vs.Flush();
  // Before the surface the step goes back to its border; there it is 0 and the walk ends.
  zero.GetTesselation(0.01, 1, 0.0, 3.0, 0.0, 4.0, us, vs);
  EXPECT_EQ(ListOf(us), (std::vector<double>{0.0, 1.5, 3.0}));
  EXPECT_EQ(ListOf(vs), (std::vector<double>{0.0, 2.0, 4.0}));
  MbGrid grid;
  zero.CalculateGrid(0.01, grt_PointsNormals, grid, 1);
  EXPECT_EQ(grid.points.Count(), 4u);
  for (double step : {0.0, kNaN, -1.0}) {
    FlatSheet s(0.0, 1.0, 0.0, 1.0);
    s.scripted = true;
    s.uStep = s.vStep = s.uTurn = s.vTurn = step;
    us.Flush();
    vs.Flush();
    s.GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 1.0, us, vs);
    EXPECT_EQ(ListOf(us), (std::vector<double>{0.0, 1.0})) << step;
    EXPECT_EQ(ListOf(vs), (std::vector<double>{0.0, 1.0})) << step;
  }
  TestTube tube(1.0, 0.3, 0.4, -1.0, 1.5);
  MbGrid g;
  tube.CalculateGrid(kNaN, grt_PointsNormals, g, 1);
  EXPECT_GT(g.points.Count(), 0u);
  us.Flush();
  vs.Flush();
  tube.GetTesselation(0.01, 0, kNaN, 1.0, 0.0, 1.0, us, vs);
  EXPECT_EQ(us.Count(), 0u);
}

// ---- the grid -----------------------------------------------------------------------------------

TEST(SurfaceGrid, VerticesRowByRow) {
  TestTube tube(1.0, 0.3, 0.4, -1.0, 1.5);
  SArray<double> us, vs;
  tube.GetTesselation(0.01, 0, 0.0, kTwoPi, -1.0, 1.5, us, vs);
  const unsigned nu = us.Count(), nv = vs.Count();
  MbGrid grid;
  tube.CalculateGrid(0.01, grt_PointsNormals, grid, 1);
  ASSERT_EQ(grid.points.Count(), nu * nv);
  ASSERT_EQ(grid.normals.Count(), nu * nv);
  EXPECT_EQ(grid.params.Count(), 0u);
  ASSERT_EQ(grid.quadrangles.Count(), (nu - 1) * (nv - 1));
  for (unsigned j = 0; j < nv; ++j) {
    for (unsigned i = 0; i < nu; ++i) {
      const unsigned k = j * nu + i;
      ExpectPoint(grid.points[k].GetCartPoint(), testkit::At(tube, us[i], vs[j]), FloatSlack(3.0));
      MbVector3D n;
      tube._Normal(us[i], vs[j], n);
      testkit::ExpectVector(grid.normals[k].GetVector(), n, FloatSlack(1.0));
    }
  }
  const MbQuadrangle& q = grid.quadrangles[nu - 1 + 1]; // i = 1, j = 1 when nu - 1 quads a row
  const uint32_t a = nu + 1;
  EXPECT_EQ(q.j0, a);
  EXPECT_EQ(q.j1, a + 1);
  EXPECT_EQ(q.j2, a + nu + 1);
  EXPECT_EQ(q.j3, a + nu);
  // Each quadrangle turns so that its normal agrees with the surface normal.
  for (const MbQuadrangle& quad : grid.quadrangles) {
    const MbCartPoint3D p0 = grid.points[quad.j0].GetCartPoint(), p1 = grid.points[quad.j1].GetCartPoint();
    const MbCartPoint3D p2 = grid.points[quad.j2].GetCartPoint(), p3 = grid.points[quad.j3].GetCartPoint();
    const MbVector3D turn = (p2 - p0) | (p3 - p1);
    EXPECT_GT(turn * grid.normals[quad.j0].GetVector(), 0.0);
  }
}

TEST(SurfaceGrid, SenseReversesNormalsAndTurning) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  MbGrid forward, backward;
  s.CalculateGrid(0.01, grt_PointsNormals, forward, 1);
  s.CalculateGrid(0.01, grt_PointsNormals, backward, -1);
  ASSERT_EQ(forward.points.Count(), backward.points.Count());
  ASSERT_EQ(forward.quadrangles.Count(), backward.quadrangles.Count());
  for (unsigned k = 0; k < forward.points.Count(); ++k) {
    ExpectPoint(backward.points[k].GetCartPoint(), forward.points[k].GetCartPoint(), 0.0);
    testkit::ExpectVector(backward.normals[k].GetVector(), -forward.normals[k].GetVector(), 0.0);
  }
  for (unsigned k = 0; k < forward.quadrangles.Count(); ++k) {
    const MbQuadrangle &f = forward.quadrangles[k], &b = backward.quadrangles[k];
    // (A, A+1, B+1, B) against (B, B+1, A+1, A).
    EXPECT_EQ(b.j0, f.j3);
    EXPECT_EQ(b.j1, f.j2);
    EXPECT_EQ(b.j2, f.j1);
    EXPECT_EQ(b.j3, f.j0);
  }
}

TEST(SurfaceGrid, IndicesFollowWhatTheGridHeld) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  struct Case {
    MbeGridType type;
    unsigned held; // items already in the array the indices count into
  } cases[] = {{grt_PointsNormals, 5}, {grt_Params, 3}, {grt_ParamsPoints, 7}};
  for (const Case& c : cases) {
    MbGrid grid;
    for (unsigned k = 0; k < c.held; ++k) {
      if (c.type == grt_PointsNormals) {
        grid.points.Add(MbFloatPoint3D(9.0, 9.0, 9.0));
        grid.normals.Add(MbFloatPoint3D(0.0, 0.0, 1.0));
      } else {
        grid.params.Add(MbFloatPoint(9.0f, 9.0f));
        if (c.type == grt_ParamsPoints) grid.points.Add(MbFloatPoint3D(9.0, 9.0, 9.0));
      }
    }
    s.CalculateGrid(0.01, c.type, grid, 1);
    MbGrid fresh;
    s.CalculateGrid(0.01, c.type, fresh, 1);
    ASSERT_EQ(grid.quadrangles.Count(), fresh.quadrangles.Count()) << c.type;
    for (unsigned k = 0; k < grid.quadrangles.Count(); ++k) {
      EXPECT_EQ(grid.quadrangles[k].j0, fresh.quadrangles[k].j0 + c.held);
      EXPECT_EQ(grid.quadrangles[k].j2, fresh.quadrangles[k].j2 + c.held);
    }
    // The arrays the type fills, and only those.
    const unsigned n = std::max(fresh.params.Count(), fresh.points.Count());
    EXPECT_EQ(grid.params.Count(), c.type == grt_PointsNormals ? 0u : c.held + n);
    EXPECT_EQ(grid.points.Count(), c.type == grt_Params ? 0u : c.held + n);
    EXPECT_EQ(grid.normals.Count(), c.type == grt_PointsNormals ? c.held + n : 0u);
    EXPECT_EQ(grid.triangles.Count(), 0u);
  }
}

TEST(SurfaceGrid, ParametersAsFloats) {
  // Planar, so the parameters are the bounds: tiny values become 0, huge ones the largest float.
  const double big = 1e39, tiny = 0.5 * std::numeric_limits<float>::epsilon();
  FlatSheet s(tiny, 1.5, -big, big);
  s.planar = true;
  MbGrid grid;
  s.CalculateGrid(0.01, grt_Params, grid, 1);
  ASSERT_EQ(grid.params.Count(), 4u);
  const float fmax = std::numeric_limits<float>::max();
  const float expected[4][2] = {{0.0f, -fmax}, {1.5f, -fmax}, {0.0f, fmax}, {1.5f, fmax}};
  for (unsigned k = 0; k < 4; ++k) {
    EXPECT_EQ(grid.params[k].x, expected[k][0]) << k;
    EXPECT_EQ(grid.params[k].y, expected[k][1]) << k;
  }
  // The points of a parameters-and-points grid are the surface's.
  FlatSheet t(0.25, 1.5, -1.0, 2.0);
  t.planar = true;
  MbGrid both;
  t.CalculateGrid(0.01, grt_ParamsPoints, both, 1);
  ASSERT_EQ(both.points.Count(), 4u);
  ExpectPoint(both.points[3], 1.5, 2.0, 0.0);
  EXPECT_EQ(both.params[3].x, 1.5f);
  EXPECT_EQ(both.params[3].y, 2.0f);
}

} // namespace
