// The curved-surface grid: quadrangles inside and front triangles along the boundary, checked
// against closed forms on sphere, cylinder, torus and cone patches (deviation by projection,
// space area, parameter area, winding, normals), holes, poles, sense, the helpers, and damaged
// or degenerate input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testkit/spline_surfaces.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/grid/curve_grid_calculator.h"
#include "vw3surf/grid/grid_calculator.h"
#include "vw3surf/grid/tesseral_loop.h"
#include "vw3surf/swept/ruled_surface.h"
#include "vw3surf/tests/elementary/bounded_region_fixture.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Box {
  double u0, u1, v0, v1;
};

// The rectangle's boundary counter-clockwise (clockwise when ccw is false), n points a side.
SArray<MbCartPoint> RectLoop(const Box& b, int n, bool ccw = true) {
  std::vector<MbCartPoint> p;
  for (int k = 0; k < n; ++k) p.emplace_back(b.u0 + (b.u1 - b.u0) * k / n, b.v0);
  for (int k = 0; k < n; ++k) p.emplace_back(b.u1, b.v0 + (b.v1 - b.v0) * k / n);
  for (int k = 0; k < n; ++k) p.emplace_back(b.u1 - (b.u1 - b.u0) * k / n, b.v1);
  for (int k = 0; k < n; ++k) p.emplace_back(b.u0, b.v1 - (b.v1 - b.v0) * k / n);
  if (!ccw) p = std::vector<MbCartPoint>(p.rbegin(), p.rend());
  SArray<MbCartPoint> a;
  for (const MbCartPoint& q : p) a.Add(q);
  return a;
}

double Cross2(const MbCartPoint& a, const MbCartPoint& b, const MbCartPoint& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double TriArea3(const MbCartPoint3D& a, const MbCartPoint3D& b, const MbCartPoint3D& c) {
  const MbVector3D ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
  const double x = ab.y * ac.z - ab.z * ac.y, y = ab.z * ac.x - ab.x * ac.z, z = ab.x * ac.y - ab.y * ac.x;
  return 0.5 * std::sqrt(x * x + y * y + z * z);
}

// A test face: a surface about the origin with z its axis, a parameter box, the distance of a
// point from the surface (closed form) and the box's area on the surface (closed form).
struct Face {
  std::string name;
  std::function<MbSurface*()> make;
  Box box;
  std::function<double(const MbCartPoint3D&)> distance;
  double area;
};

const double kR = 10.0, kr = 3.0;

double RadialOf(const MbCartPoint3D& p) { return std::hypot(p.x, p.y); }

std::vector<Face> Faces() {
  const double pi = M_PI;
  auto sphereDist = [](const MbCartPoint3D& p) {
    return std::fabs(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - kR);
  };
  auto cylDist = [](const MbCartPoint3D& p) { return std::fabs(RadialOf(p) - kR); };
  auto torusDist = [](const MbCartPoint3D& p) { return std::fabs(std::hypot(RadialOf(p) - kR, p.z) - kr); };
  auto sphereArea = [](const Box& b) { return kR * kR * (b.u1 - b.u0) * (std::sin(b.v1) - std::sin(b.v0)); };
  auto torusArea = [](const Box& b) {
    return kr * (b.u1 - b.u0) * (kR * (b.v1 - b.v0) + kr * (std::sin(b.v1) - std::sin(b.v0)));
  };
  const Box sp{0.3, 2.1, -0.7, 0.9}, cy{0.0, 2 * pi, 0.0, 1.0}, tp{0.4, 2.5, -1.0, 2.0},
      tf{0, 2 * pi, -pi, pi};
  return {
      {"sphere patch", [] { return new MbSphereSurface(MbPlacement3D(), kR); }, sp, sphereDist,
       sphereArea(sp)},
      {"cylinder full rectangle", [] { return new MbCylinderSurface(MbPlacement3D(), kR, 5.0); }, cy, cylDist,
       kR * 2 * pi * 5.0},
      {"torus patch", [] { return new MbTorusSurface(MbPlacement3D(), kR, kr); }, tp, torusDist,
       torusArea(tp)},
      {"full torus", [] { return new MbTorusSurface(MbPlacement3D(), kR, kr); }, tf, torusDist,
       torusArea(tf)},
  };
}

// The grid of one rectangular face through the protocol.
void GridOf(const MbSurface& s, const Box& b, double sag, MbeGridType type, MbGrid& grid, bool sense = true,
            const std::vector<SArray<MbCartPoint>>& holes = {}) {
  std::unique_ptr<MbGridCalculator> calc(
      CreateGridCalculator(false, s, sag, type, grid, sense, 1 + holes.size()));
  ASSERT_NE(calc, nullptr);
  ASSERT_TRUE(calc->Add(RectLoop(b, 200, true), nullptr));
  for (const SArray<MbCartPoint>& h : holes) ASSERT_TRUE(calc->Add(h, nullptr));
  calc->CalculateGrid();
}

double UvArea(const MbGrid& grid, bool sense, int* wrongWinding, bool* outside, const Box& b) {
  double a = 0.0;
  for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
    MbCartPoint p0, p1, p2;
    EXPECT_TRUE(grid.GetTriangleParams(int(i), p0, p1, p2));
    const double c = Cross2(p0, p1, p2);
    if ((c > 0) != sense) ++*wrongWinding;
    a += 0.5 * std::fabs(c);
    for (const MbCartPoint& p : {p0, p1, p2})
      if (p.x < b.u0 - 1e-5 || p.x > b.u1 + 1e-5 || p.y < b.v0 - 1e-5 || p.y > b.v1 + 1e-5) *outside = true;
  }
  for (unsigned i = 0; i < grid.quadrangles.Count(); ++i) {
    MbCartPoint p0, p1, p2, p3;
    EXPECT_TRUE(grid.GetQuadrangleParams(int(i), p0, p1, p2, p3));
    const double c = Cross2(p0, p1, p2) + Cross2(p0, p2, p3);
    if ((c > 0) != sense) ++*wrongWinding;
    a += 0.5 * std::fabs(c);
    for (const MbCartPoint& p : {p0, p1, p2, p3})
      if (p.x < b.u0 - 1e-5 || p.x > b.u1 + 1e-5 || p.y < b.v0 - 1e-5 || p.y > b.v1 + 1e-5) *outside = true;
  }
  return a;
}

// The largest distance from the surface (closed form) of the probes of every element: centroid
// and edge midpoints of every triangle, centre of every quadrangle; the space area in *area.
double WorstDeviation(const MbGrid& grid, const std::function<double(const MbCartPoint3D&)>& distance,
                      double* area) {
  double worst = 0.0;
  *area = 0.0;
  for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
    MbCartPoint3D a, b, c;
    EXPECT_TRUE(grid.GetTrianglePoints(int(i), a, b, c));
    const MbCartPoint3D probes[4] = {
        MbCartPoint3D((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3),
        MbCartPoint3D((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2),
        MbCartPoint3D((c.x + b.x) / 2, (c.y + b.y) / 2, (c.z + b.z) / 2),
        MbCartPoint3D((a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2)};
    for (const MbCartPoint3D& p : probes) worst = std::max(worst, distance(p));
    *area += TriArea3(a, b, c);
  }
  for (unsigned i = 0; i < grid.quadrangles.Count(); ++i) {
    MbCartPoint3D a, b, c, d;
    EXPECT_TRUE(grid.GetQuadranglePoints(int(i), a, b, c, d));
    const MbCartPoint3D m((a.x + b.x + c.x + d.x) / 4, (a.y + b.y + c.y + d.y) / 4,
                          (a.z + b.z + c.z + d.z) / 4);
    worst = std::max(worst, distance(m));
    *area += TriArea3(a, b, c) + TriArea3(a, c, d);
  }
  return worst;
}

TEST(CurveGrid, CoversEachFaceWithinTheSagAndItsArea) {
  // 0.002 lies below the sag where the sphere's and torus's chord steps reach their smallest angle.
  for (const double sag : {0.01, 0.002})
    for (const Face& f : Faces()) {
      SCOPED_TRACE(f.name);
      SCOPED_TRACE(sag);
      std::unique_ptr<MbSurface> s(f.make());
      MbGrid grid;
      GridOf(*s, f.box, sag, grt_ParamsPoints, grid);
      // Every face has inner cells, the cylinder's straight direction split into cells too.
      EXPECT_GT(grid.quadrangles.Count(), 0u);
      EXPECT_GT(grid.triangles.Count(), 0u);
      // Parameter area: the front closes, so the elements tile the box exactly, all wound
      // counter-clockwise and none outside it.
      int wrong = 0;
      bool outside = false;
      const double uv = UvArea(grid, true, &wrong, &outside, f.box);
      const double boxArea = (f.box.u1 - f.box.u0) * (f.box.v1 - f.box.v0);
      EXPECT_NEAR(uv, boxArea, 1e-6 * boxArea);
      EXPECT_EQ(wrong, 0);
      EXPECT_FALSE(outside);
      // Deviation by projection, within the sag of the surface; space area against the closed form.
      double area = 0.0;
      const double worst = WorstDeviation(grid, f.distance, &area);
      // Each direction's lattice lines keep half the sag, so that a cell's centre, off by about the
      // sum of both, keeps the whole.
      EXPECT_LE(worst, sag);
      // Chords lie inside a convex section: the area falls short by about the relative sag.
      EXPECT_NEAR(area, f.area, 0.01 * f.area);
    }
}

// The polygon through the corners (uv, closed), each side split evenly into as many pieces as keep
// the midpoint of every piece's image within sag of its chord in space: boundary loops as fine as
// the sag, as a face's loops are. Brute force on the surface's own points.
SArray<MbCartPoint> SagLoop(const MbSurface& s, const std::vector<MbCartPoint>& corners, double sag) {
  auto at = [&](const MbCartPoint& p) {
    MbCartPoint3D q;
    s._PointOn(p.x, p.y, q);
    return q;
  };
  SArray<MbCartPoint> loop;
  for (size_t k = 0; k < corners.size(); ++k) {
    const MbCartPoint a = corners[k], b = corners[(k + 1) % corners.size()];
    auto along = [&](double w) { return MbCartPoint(a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w); };
    int n = 1;
    for (bool fine = false; !fine && n < (1 << 16); n *= 2) {
      fine = true;
      for (int i = 0; i < n && fine; ++i) {
        const MbCartPoint3D p = at(along(double(i) / n)), q = at(along(double(i + 1) / n)),
                            m = at(along((i + 0.5) / n));
        const MbCartPoint3D chord((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2);
        fine = m.DistanceToPoint(chord) <= sag;
      }
      if (fine) break;
    }
    for (int i = 0; i < n; ++i) loop.Add(along(double(i) / n));
  }
  return loop;
}

// The grid's elements in the parameter plane: summed signed area (quadrangles as two triangles),
// the count of elements wound against the sense, and the space area of the float points.
struct ElementAreas {
  double uv = 0.0;
  int folded = 0;
  double space = 0.0;
};

ElementAreas AreasOf(const MbGrid& grid) {
  ElementAreas a;
  auto add = [&](const MbCartPoint& p0, const MbCartPoint& p1, const MbCartPoint& p2, const MbCartPoint3D& q0,
                 const MbCartPoint3D& q1, const MbCartPoint3D& q2) {
    const double c = Cross2(p0, p1, p2);
    a.uv += 0.5 * c;
    if (!(c > 0.0)) ++a.folded;
    a.space += TriArea3(q0, q1, q2);
  };
  for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
    MbCartPoint p0, p1, p2;
    MbCartPoint3D q0, q1, q2;
    EXPECT_TRUE(grid.GetTriangleParams(int(i), p0, p1, p2));
    EXPECT_TRUE(grid.GetTrianglePoints(int(i), q0, q1, q2));
    add(p0, p1, p2, q0, q1, q2);
  }
  for (unsigned i = 0; i < grid.quadrangles.Count(); ++i) {
    MbCartPoint p0, p1, p2, p3;
    MbCartPoint3D q0, q1, q2, q3;
    EXPECT_TRUE(grid.GetQuadrangleParams(int(i), p0, p1, p2, p3));
    EXPECT_TRUE(grid.GetQuadranglePoints(int(i), q0, q1, q2, q3));
    add(p0, p1, p2, q0, q1, q2);
    add(p0, p2, p3, q0, q2, q3);
  }
  return a;
}

// A table of faces with closed-form areas, gridded at several sags over loops as fine as the sag:
// the elements tile the region in the parameter plane (their signed areas add up to its area, none
// folded), and the space area falls short of the closed form by no more than a chordal grid of
// that sag explains (about the area times the sag over the smallest radius), and never exceeds it
// but for a hole whose inscribed polygon leaves a little more. The cone's lattice stops at its
// smallest angle and the sphere's at its points budget below the sags taken for them.
TEST(CurveGrid, AreasOfATableOfFacesFollowTheirClosedFormsAtEverySag) {
  const double pi = M_PI;
  const double coneR = 4.0, coneAngle = 0.3, coneH = 6.0, holeR = 2.0, quarterR = 3.0, quarterH = 2.0;
  struct Case {
    std::string name;
    std::function<MbSurface*()> make;
    std::vector<MbCartPoint> outer;
    double hole;   // the radius of a round hole about (5, 3), 0 without
    double radius; // the smallest radius of curvature
    double area;
    std::vector<double> sags;
  };
  const double cone2 = coneR + coneH * std::tan(coneAngle);
  const std::vector<Case> cases = {
      {"cylinder",
       [] { return new MbCylinderSurface(MbPlacement3D(), kR, 5.0); },
       {MbCartPoint(0, 0), MbCartPoint(2 * pi, 0), MbCartPoint(2 * pi, 1), MbCartPoint(0, 1)},
       0.0,
       kR,
       2 * pi * kR * 5.0,
       {1e-2, 1e-3, 1e-4}},
      {"cone",
       [&] { return new MbConeSurface(MbPlacement3D(), coneR, coneAngle, coneH); },
       {MbCartPoint(0, 0), MbCartPoint(2 * pi, 0), MbCartPoint(2 * pi, 1), MbCartPoint(0, 1)},
       0.0,
       coneR * std::cos(coneAngle),
       pi * (coneR + cone2) * coneH / std::cos(coneAngle),
       {1e-2, 1e-3}},
      {"sphere patch",
       [] { return new MbSphereSurface(MbPlacement3D(), kR); },
       {MbCartPoint(0.3, -0.7), MbCartPoint(2.1, -0.7), MbCartPoint(2.1, 0.9), MbCartPoint(0.3, 0.9)},
       0.0,
       kR * std::cos(0.9),
       kR * kR * 1.8 * (std::sin(0.9) - std::sin(-0.7)),
       {1e-2, 1e-3}},
      {"plane with a hole",
       [] { return new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0), MbCartPoint3D(0, 6, 0)); },
       {MbCartPoint(0, 0), MbCartPoint(10, 0), MbCartPoint(10, 6), MbCartPoint(0, 6)},
       holeR,
       holeR,
       60.0 - pi * holeR * holeR,
       {1e-2, 1e-3, 1e-4}},
      {"spline patch",
       [&] { return testkit::QuarterCylinderSurface(quarterR, quarterH); },
       {MbCartPoint(0, 0), MbCartPoint(1, 0), MbCartPoint(1, 1), MbCartPoint(0, 1)},
       0.0,
       quarterR,
       0.5 * pi * quarterR * quarterH,
       {1e-2, 1e-3, 1e-4}},
  };
  for (const Case& c : cases)
    for (const double sag : c.sags) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(sag);
      std::unique_ptr<MbSurface> s(c.make());
      ASSERT_NE(s, nullptr);
      const SArray<MbCartPoint> outer = SagLoop(*s, c.outer, sag);
      double uvArea = 0.0;
      for (size_t k = 0; k < c.outer.size(); ++k)
        uvArea += 0.5 * Cross2(MbCartPoint(0, 0), c.outer[k], c.outer[(k + 1) % c.outer.size()]);
      double holeExcess = 0.0;  // what the hole's inscribed polygon leaves more than the circle
      SArray<MbCartPoint> hole; // clockwise
      if (c.hole > 0.0) {
        const int n = int(std::ceil(pi / std::acos(1.0 - sag / c.hole)));
        for (int k = 0; k < n; ++k)
          hole.Add(MbCartPoint(5.0 + c.hole * std::cos(-2 * pi * k / n),
                               3.0 + c.hole * std::sin(-2 * pi * k / n)));
        const double polygon = 0.5 * n * c.hole * c.hole * std::sin(2 * pi / n);
        uvArea -= polygon;
        holeExcess = pi * c.hole * c.hole - polygon;
      }
      auto gridOf = [&](MbGrid& grid) {
        std::unique_ptr<MbGridCalculator> calc(
            CreateGridCalculator(false, *s, sag, grt_ParamsPoints, grid, true, c.hole > 0.0 ? 2 : 1));
        ASSERT_TRUE(calc->Add(outer, nullptr));
        if (c.hole > 0.0) {
          ASSERT_TRUE(calc->Add(hole, nullptr));
        }
        calc->CalculateGrid();
      };
      MbGrid grid, scanned;
      gridOf(grid);
      // The front's bins give the triangles of its plain scans.
      detail::SetTesseralIndex(false);
      gridOf(scanned);
      detail::SetTesseralIndex(true);
      ASSERT_EQ(scanned.triangles.Count(), grid.triangles.Count());
      for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
        const MbTriangle &x = scanned.triangles[i], &y = grid.triangles[i];
        ASSERT_TRUE(x.j0 == y.j0 && x.j1 == y.j1 && x.j2 == y.j2) << i;
      }
      const ElementAreas a = AreasOf(grid);
      EXPECT_EQ(a.folded, 0);
      EXPECT_NEAR(a.uv, uvArea, 1e-6 * uvArea);
      // Float points: the sum rounds by about their precision.
      const double rounding = 1e-6 * c.area;
      EXPECT_LE(a.space, c.area + holeExcess + rounding);
      EXPECT_GE(a.space, c.area - c.area * sag / c.radius - rounding);
    }
}

TEST(CurveGrid, NormalsAreTheSurfaceNormalsNegatedForSenseFalse) {
  for (const bool sense : {true, false}) {
    SCOPED_TRACE(sense);
    MbSphereSurface s(MbPlacement3D(), kR);
    const Box b{0.3, 2.1, -0.7, 0.9};
    MbGrid params, display;
    GridOf(s, b, 0.05, grt_ParamsPoints, params, sense);
    GridOf(s, b, 0.05, grt_PointsNormals, display, sense);
    ASSERT_EQ(params.points.Count(), display.points.Count());
    ASSERT_EQ(display.normals.Count(), display.points.Count());
    for (unsigned i = 0; i < display.points.Count(); ++i) {
      MbVector3D n;
      s._Normal(params.params[i].x, params.params[i].y, n);
      const double sign = sense ? 1.0 : -1.0;
      EXPECT_NEAR(display.normals[i].x, sign * n.x, 1e-6);
      EXPECT_NEAR(display.normals[i].y, sign * n.y, 1e-6);
      EXPECT_NEAR(display.normals[i].z, sign * n.z, 1e-6);
    }
    int wrong = 0;
    bool outside = false;
    UvArea(params, sense, &wrong, &outside, b);
    EXPECT_EQ(wrong, 0); // every element winds as the sense says
    ASSERT_GT(params.quadrangles.Count(), 0u);
    // Sense false writes (c2, c3, c1, c0): the first corner lies above the third.
    MbCartPoint q0, q1, q2, q3;
    ASSERT_TRUE(params.GetQuadrangleParams(0, q0, q1, q2, q3));
    EXPECT_EQ(q0.y > q2.y, !sense);
  }
}

TEST(CurveGrid, OneCallFormGivesTheCalculatorsGrid) {
  MbTorusSurface s(MbPlacement3D(), kR, kr);
  const Box b{0.4, 2.5, -1.0, 2.0};
  const SArray<MbCartPoint> hole = RectLoop({1.0, 1.3, 0.0, 0.4}, 3, false);
  MbGrid a, c;
  GridOf(s, b, 0.02, grt_PointsNormals, a, true, {hole});
  PArray<SArray<MbCartPoint>> loops;
  loops.Add(new SArray<MbCartPoint>(RectLoop(b, 200, true)));
  loops.Add(new SArray<MbCartPoint>(hole));
  PArray<SArray<MbFloatPoint3D>> points;
  CalculateGrid(s, 0.02, grt_PointsNormals, loops, points, c, true);
  EXPECT_EQ(loops.Count(), 0u);
  ASSERT_EQ(a.triangles.Count(), c.triangles.Count());
  ASSERT_EQ(a.quadrangles.Count(), c.quadrangles.Count());
  ASSERT_EQ(a.points.Count(), c.points.Count());
  for (unsigned i = 0; i < a.triangles.Count(); ++i) {
    EXPECT_EQ(a.triangles[i].j0, c.triangles[i].j0);
    EXPECT_EQ(a.triangles[i].j1, c.triangles[i].j1);
    EXPECT_EQ(a.triangles[i].j2, c.triangles[i].j2);
  }
}

TEST(CurveGrid, OneCallFormUsesGivenSpacePointsOnlyWhenEveryListMatches) {
  MbCylinderSurface s(MbPlacement3D(), kR, 5.0);
  const SArray<MbCartPoint> loop = RectLoop({1.0, 2.0, 0.2, 0.6}, 10);
  for (const bool match : {true, false}) {
    SCOPED_TRACE(match);
    PArray<SArray<MbCartPoint>> loops;
    loops.Add(new SArray<MbCartPoint>(loop));
    PArray<SArray<MbFloatPoint3D>> points;
    SArray<MbFloatPoint3D>* given = new SArray<MbFloatPoint3D>;
    for (unsigned k = 0; k < loop.Count() - (match ? 0 : 1); ++k)
      given->Add(MbFloatPoint3D(100.0f, 0.0f, float(k)));
    points.Add(given);
    MbGrid grid;
    CalculateGrid(s, 0.01, grt_PointsNormals, loops, points, grid, true);
    EXPECT_EQ(loops.Count(), 0u);
    EXPECT_EQ(points.Count(), 0u);
    ASSERT_GE(grid.points.Count(), loop.Count());
    for (unsigned k = 0; k < loop.Count(); ++k) {
      MbCartPoint3D q;
      s._PointOn(loop[k].x, loop[k].y, q);
      EXPECT_FLOAT_EQ(grid.points[k].x, match ? 100.0f : float(q.x));
    }
    EXPECT_EQ(grid.points.Capacity(), grid.points.Count()); // type 0 ends trimmed
  }
}

TEST(CurveGrid, HolesAreLeftUncovered) {
  MbCylinderSurface s(MbPlacement3D(), kR, 5.0);
  const Box b{0.0, 2 * M_PI, 0.0, 1.0};
  struct Case {
    const char* name;
    Box hole;
  } cases[] = {{"crossing lattice lines", {1.0, 2.0, 0.2, 0.7}},
               {"smaller than one cell", {3.0, 3.004, 0.3, 0.304}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbGrid grid;
    GridOf(s, b, 0.01, grt_ParamsPoints, grid, true, {RectLoop(c.hole, 4, false)});
    int wrong = 0;
    bool outside = false;
    const double uv = UvArea(grid, true, &wrong, &outside, b);
    const double expect = (b.u1 - b.u0) * (b.v1 - b.v0) - (c.hole.u1 - c.hole.u0) * (c.hole.v1 - c.hole.v0);
    EXPECT_NEAR(uv, expect, 1e-6 * expect);
    EXPECT_EQ(wrong, 0);
    // No element covers the hole's centre.
    const MbCartPoint m(0.5 * (c.hole.u0 + c.hole.u1), 0.5 * (c.hole.v0 + c.hole.v1));
    for (unsigned i = 0; i < grid.quadrangles.Count(); ++i) {
      MbCartPoint p0, p1, p2, p3;
      grid.GetQuadrangleParams(int(i), p0, p1, p2, p3);
      const bool in = m.x > std::min(p0.x, p2.x) && m.x < std::max(p0.x, p2.x) &&
                      m.y > std::min(p0.y, p2.y) && m.y < std::max(p0.y, p2.y) &&
                      m.x > std::min(p1.x, p3.x) && m.x < std::max(p1.x, p3.x);
      EXPECT_FALSE(in) << i;
    }
    for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
      MbCartPoint p0, p1, p2;
      grid.GetTriangleParams(int(i), p0, p1, p2);
      const bool in = Cross2(p0, p1, m) > 0 && Cross2(p1, p2, m) > 0 && Cross2(p2, p0, m) > 0;
      EXPECT_FALSE(in) << i;
    }
  }
}

// A long cylinder (radius 2, height 40, as a drilled hole) whose loop runs along the bottom and
// top circles with many points and up and down the seam with none between the corners, with and
// without a round hole in the middle: the generators are cut into long cells away from the
// circles, and every element keeps the sag.
TEST(CurveGrid, StraightGeneratorsTakeLongCellsAwayFromTheLoops) {
  const double r = 2.0, h = 40.0;
  MbCylinderSurface s(MbPlacement3D(), r, h);
  const Box b{0.0, 2 * M_PI, 0.0, 1.0};
  SArray<MbCartPoint> outer;
  for (int k = 0; k <= 120; ++k) outer.Add(MbCartPoint(b.u1 * k / 120, 0.0));
  for (int k = 0; k <= 120; ++k) outer.Add(MbCartPoint(b.u1 * (120 - k) / 120, 1.0));
  // The hole: a clockwise ellipse 0.8 wide in u and 0.1 high in v about (pi, 0.5).
  SArray<MbCartPoint> hole;
  double holeArea = 0.0;
  const int m = 64;
  for (int k = 0; k < m; ++k) {
    const double t = -2 * M_PI * k / m;
    hole.Add(MbCartPoint(M_PI + 0.4 * std::cos(t), 0.5 + 0.05 * std::sin(t)));
  }
  for (int k = 0; k < m; ++k) {
    const MbCartPoint& p = hole[unsigned(k)];
    const MbCartPoint& q = hole[unsigned((k + 1) % m)];
    holeArea -= 0.5 * (p.x * q.y - q.x * p.y);
  }
  auto distance = [&](const MbCartPoint3D& p) { return std::fabs(RadialOf(p) - r); };
  for (const bool holed : {false, true})
    for (const double sag : {0.01, 0.002}) {
      SCOPED_TRACE(holed);
      SCOPED_TRACE(sag);
      MbGrid grid;
      std::unique_ptr<MbGridCalculator> calc(
          CreateGridCalculator(false, s, sag, grt_ParamsPoints, grid, true, holed ? 2 : 1));
      ASSERT_NE(calc, nullptr);
      ASSERT_TRUE(calc->Add(outer, nullptr));
      if (holed) {
        ASSERT_TRUE(calc->Add(hole, nullptr));
      }
      calc->CalculateGrid();
      int wrong = 0;
      bool outside = false;
      const double uv = UvArea(grid, true, &wrong, &outside, b);
      const double expect = (b.u1 - b.u0) * (b.v1 - b.v0) - (holed ? holeArea : 0.0);
      EXPECT_NEAR(uv, expect, 1e-6 * expect);
      EXPECT_EQ(wrong, 0);
      EXPECT_FALSE(outside);
      double area = 0.0;
      EXPECT_LE(WorstDeviation(grid, distance, &area), sag);
      const double closed = 2 * M_PI * r * h - (holed ? holeArea * r * h : 0.0);
      EXPECT_NEAR(area, closed, 0.01 * closed);
      // Square cells would need length / (u chord) lines along the generators (141 at sag 0.01,
      // 316 at 0.002); the joined lattice needs a few bands and doublings.
      std::vector<double> vs;
      for (unsigned i = 0; i < grid.quadrangles.Count(); ++i) {
        MbCartPoint p[4];
        ASSERT_TRUE(grid.GetQuadrangleParams(int(i), p[0], p[1], p[2], p[3]));
        for (const MbCartPoint& q : p) vs.push_back(q.y);
      }
      std::sort(vs.begin(), vs.end());
      vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
      EXPECT_LT(vs.size(), holed ? 80u : 40u);
      EXPECT_GT(grid.quadrangles.Count(), 0u);
    }
}

// A twisted ruled surface, the lines from an arc to the same arc turned by 0.6 and lifted by 3
// (a hyperboloid of revolution), has straight generators whose cells must not grow: its elements
// keep the sag (bounded by the radial distance from the closed-form radius at each height), at
// sags where the even cells keep it (the surface's u lines follow the arc's curvature alone, so
// at 0.002 the twist of even cells already exceeds the sag).
TEST(CurveGrid, TwistedGeneratorsKeepTheirCells) {
  const double R = 4.0, h = 3.0, phi = 0.6;
  auto* low = new MbArc3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), R, 2.0);
  auto* high = new MbArc3D(MbCartPoint3D(0, 0, h), MbVector3D(0, 0, 1),
                           MbVector3D(std::cos(phi), std::sin(phi), 0), R, 2.0);
  std::unique_ptr<MbSurface> s(new MbRuledSurface(*low, *high, true));
  auto distance = [&](const MbCartPoint3D& p) {
    const double v = p.z / h;
    const double r = R * std::sqrt((1 - v) * (1 - v) + v * v + 2 * v * (1 - v) * std::cos(phi));
    return std::fabs(RadialOf(p) - r);
  };
  const Box b{s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax()};
  for (const double sag : {0.01, 0.005}) {
    SCOPED_TRACE(sag);
    MbGrid grid;
    GridOf(*s, b, sag, grt_ParamsPoints, grid);
    EXPECT_GT(grid.quadrangles.Count(), 0u);
    int wrong = 0;
    bool outside = false;
    const double uv = UvArea(grid, true, &wrong, &outside, b);
    const double boxArea = (b.u1 - b.u0) * (b.v1 - b.v0);
    EXPECT_NEAR(uv, boxArea, 1e-6 * boxArea);
    EXPECT_EQ(wrong, 0);
    double area = 0.0;
    EXPECT_LE(WorstDeviation(grid, distance, &area), sag);
  }
}

TEST(CurveGrid, SpherePoleTrianglesDroppedExceptForParameterGrids) {
  MbSphereSurface s(MbPlacement3D(), kR);
  const Box b{0.0, 2 * M_PI, 0.5, M_PI / 2};
  MbGrid display, params;
  GridOf(s, b, 0.05, grt_PointsNormals, display);
  GridOf(s, b, 0.05, grt_Params, params);
  size_t flat = 0;
  for (unsigned i = 0; i < display.triangles.Count(); ++i) {
    MbFloatPoint3D p0, p1, p2;
    display.GetTrianglePoints(int(i), p0, p1, p2);
    const bool atPole =
        std::fabs(p0.z - kR) < 1e-4 && std::fabs(p1.z - kR) < 1e-4 && std::fabs(p2.z - kR) < 1e-4;
    flat += atPole;
  }
  EXPECT_EQ(flat, 0u);
  size_t pole = 0; // parameter triangles with two corners on the pole line v = π/2
  for (unsigned i = 0; i < params.triangles.Count(); ++i) {
    MbCartPoint p0, p1, p2;
    params.GetTriangleParams(int(i), p0, p1, p2);
    const int on = (std::fabs(p0.y - M_PI / 2) < 1e-6) + (std::fabs(p1.y - M_PI / 2) < 1e-6) +
                   (std::fabs(p2.y - M_PI / 2) < 1e-6);
    pole += on >= 2;
  }
  EXPECT_GT(pole, 0u);
  // Grid type 2 lays the display lattice and drops them too.
  MbGrid both;
  GridOf(s, b, 0.05, grt_ParamsPoints, both);
  EXPECT_EQ(both.triangles.Count(), display.triangles.Count());
}

TEST(CurveGrid, DamagedAndDegenerateInputGiveNoElements) {
  MbCylinderSurface s(MbPlacement3D(), kR, 5.0);
  const Box b{0.5, 2.0, 0.2, 0.8};
  for (const double sag : {kNaN, std::numeric_limits<double>::infinity()}) {
    MbGrid grid;
    GridOf(s, b, sag, grt_PointsNormals, grid);
    EXPECT_EQ(grid.triangles.Count() + grid.quadrangles.Count(), 0u);
    EXPECT_EQ(grid.points.Count(), 800u); // the loop's vertex data stays
  }
  {
    // A tiny or negative sag ends (the lattice is bounded) and the grid is still valid.
    for (const double sag : {0.0, -1.0, 1e-300}) {
      MbGrid grid;
      GridOf(s, b, sag, grt_Params, grid);
      for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
        MbCartPoint p0, p1, p2;
        EXPECT_TRUE(grid.GetTriangleParams(int(i), p0, p1, p2));
      }
    }
  }
  {
    // A loop coordinate that is not finite is refused.
    MbGrid grid;
    std::unique_ptr<MbGridCalculator> calc(CreateGridCalculator(false, s, 0.01, grt_Params, grid, true, 1));
    SArray<MbCartPoint> loop = RectLoop(b, 4);
    loop[2].x = kNaN;
    EXPECT_FALSE(calc->Add(loop, nullptr));
    calc->CalculateGrid();
    EXPECT_EQ(grid.params.Count(), 0u);
  }
  {
    // A collapsed loop (all points equal) and a face whose edges are all below the threshold.
    for (const double size : {0.0, 1e-9}) {
      MbGrid grid;
      GridOf(s, {1.0, 1.0 + size, 0.5, 0.5 + size}, 0.01, grt_Params, grid);
      EXPECT_EQ(grid.triangles.Count() + grid.quadrangles.Count(), 0u);
    }
  }
}

TEST(CurveGrid, BoundedSurfaceCutsOutItsHolesAndBorder) {
  using namespace bounded_fixture;
  struct Case {
    const char* name;
    bool cylinder;
  } cases[] = {{"plane", false}, {"cylinder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held<MbSurface> basis(c.cylinder
                              ? static_cast<MbSurface*>(new MbCylinderSurface(MbPlacement3D(), kR, 5.0))
                              : static_cast<MbSurface*>(new MbPlane()));
    // Outer and hole given in the wrong senses: the loops are oriented before gridding.
    const double h = c.cylinder ? 0.25 : 1.0;
    Held<MbCurveBoundedSurface> s(
        Bounded(*basis.obj, {Rect(0, 0, 4, 3 * h, false), Rect(1, h, 2, 2 * h, true)}));
    for (const int sense : {1, -1}) {
      MbGrid grid;
      s.obj->CalculateGrid(0.01, grt_Params, grid, sense);
      int wrong = 0;
      bool outside = false;
      const double uv = UvArea(grid, sense > 0, &wrong, &outside, {0, 4, 0, 3 * h});
      EXPECT_NEAR(uv, 11.0 * h, 1e-6 * 11.0 * h);
      EXPECT_EQ(wrong, 0);
      EXPECT_FALSE(outside);
    }
  }
}

// A cylinder whose lattice lines are chosen by the test, as damaged outside data would be.
class ListedCylinder : public MbCylinderSurface {
public:
  std::vector<double> u, v;
  ListedCylinder() : MbCylinderSurface(MbPlacement3D(), kR, 5.0) {}
  void GetTesselation(double, int, double, double, double, double, SArray<double>& us,
                      SArray<double>& vs) const override {
    for (double x : u) us.Add(x);
    for (double x : v) vs.Add(x);
  }
};

TEST(CurveGrid, DamagedLatticeListsGiveNoElements) {
  std::vector<double> huge(2100);
  for (size_t k = 0; k < huge.size(); ++k) huge[k] = 2 * M_PI * double(k) / double(huge.size() - 1);
  std::vector<double> hugeV(huge.size());
  for (size_t k = 0; k < hugeV.size(); ++k) hugeV[k] = double(k) / double(hugeV.size() - 1);
  struct Case {
    const char* name;
    std::vector<double> u, v;
  } cases[] = {
      {"not finite", {0.0, kNaN, 2 * M_PI}, {0.0, 0.5, 1.0}},
      {"descending", {0.0, 3.0, 2.0, 2 * M_PI}, {0.0, 1.0}},
      {"repeated", {0.0, 0.0, 2 * M_PI}, {0.0, 1.0}},
      {"a single value", {0.0, 2 * M_PI}, {0.5}},
      {"more than 2^22 vertices", huge, hugeV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListedCylinder s;
    s.u = c.u;
    s.v = c.v;
    MbGrid grid;
    GridOf(s, {1.0, 2.0, 0.2, 0.6}, 0.01, grt_PointsNormals, grid);
    EXPECT_EQ(grid.triangles.Count() + grid.quadrangles.Count(), 0u);
    EXPECT_EQ(grid.points.Count(), 800u); // the loop's vertex data
    EXPECT_EQ(grid.normals.Count(), 800u);
  }
  // The same lists well formed grid the face.
  ListedCylinder s;
  s.u = {0.0, 1.5, 2 * M_PI};
  s.v = {0.0, 0.4, 1.0};
  MbGrid grid;
  GridOf(s, {1.0, 2.0, 0.2, 0.6}, 0.01, grt_Params, grid);
  EXPECT_GT(grid.triangles.Count(), 0u);
}

TEST(CurveGrid, TwoCalculatorsInterleaveAsIfAlone) {
  // Each calculation keeps its own tolerances, so the calls of two may interleave.
  MbCylinderSurface wide(MbPlacement3D(), kR, 5.0);
  MbTorusSurface small(kR, kr, MbPlacement3D(), 0.0, 0.5); // a short v range: other tolerances
  const Box a{1.0, 2.0, 0.2, 0.6}, b{0.3, 2.1, 0.05, 0.45};
  MbGrid aloneA, aloneB, mixedA, mixedB;
  GridOf(wide, a, 0.01, grt_Params, aloneA);
  GridOf(small, b, 0.05, grt_Params, aloneB);
  std::unique_ptr<MbGridCalculator> ca(CreateGridCalculator(false, wide, 0.01, grt_Params, mixedA, true, 1));
  std::unique_ptr<MbGridCalculator> cb(CreateGridCalculator(false, small, 0.05, grt_Params, mixedB, true, 1));
  ASSERT_TRUE(ca->Add(RectLoop(a, 200), nullptr));
  ASSERT_TRUE(cb->Add(RectLoop(b, 200), nullptr));
  cb->CalculateGrid();
  ca->CalculateGrid();
  EXPECT_EQ(mixedA.triangles.Count(), aloneA.triangles.Count());
  EXPECT_EQ(mixedA.quadrangles.Count(), aloneA.quadrangles.Count());
  EXPECT_EQ(mixedB.triangles.Count(), aloneB.triangles.Count());
  EXPECT_EQ(mixedB.quadrangles.Count(), aloneB.quadrangles.Count());
  EXPECT_GT(aloneB.triangles.Count(), 0u);
}

TEST(CurveGrid, CreatorGivesTheCurvedCalculator) {
  MbCylinderSurface s(MbPlacement3D(), kR, 5.0);
  MbGrid grid;
  std::unique_ptr<MbGridCalculator> calc(
      CreateGridCalculator(false, s, 0.1, grt_PointsNormals, grid, true, 2));
  EXPECT_NE(dynamic_cast<MbCurveGridCalculator*>(calc.get()), nullptr);
}

// ---- helpers ---------------------------------------------------------------------------------------

TEST(CurveGridHelpers, SortCrossingsOrdersStablyAndMergesSameDirection) {
  std::vector<double> v = {3.0, 1.0, 2.0, 2.0 + 1e-9, 5.0, 5.0};
  std::vector<bool> d = {true, false, true, true, false, true};
  const size_t n = SortCrossings(v, d, 1e-8);
  ASSERT_EQ(n, 5u); // the two at 2 (same direction) merge; the two at 5 (turning back) stay
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 2.0);
  EXPECT_EQ(v[2], 3.0);
  EXPECT_FALSE(d[3]); // stable: 5 false before 5 true
  EXPECT_TRUE(d[4]);
}

TEST(CurveGridHelpers, SnapEdgeBoxCoversWholeCellsWithMargins) {
  SArray<double> us, vs;
  for (int k = 0; k <= 4; ++k) us.Add(k);
  for (int k = 0; k <= 4; ++k) vs.Add(2.0 * k);
  MbTesseralTolerance tol;
  tol.tolU2 = tol.tolV2 = 1e-4;
  MbTesseralVertex a(MbCartPoint(1.5, 2.5), 0), b(MbCartPoint(2.5, 3.0), 1);
  MbTesseralEdge e(&a, &b, tol, false);
  SnapEdgeBox(e, us, vs, tol);
  EXPECT_DOUBLE_EQ(e.outer.left, 1.0 - 0.2 - 1e-4);
  EXPECT_DOUBLE_EQ(e.outer.right, 3.0 + 0.2 + 1e-4);
  EXPECT_DOUBLE_EQ(e.outer.bottom, 2.0 - 0.4 - 1e-4);
  EXPECT_DOUBLE_EQ(e.outer.top, 4.0 + 0.4 + 1e-4);
}

TEST(CurveGridHelpers, DropFlatTrianglesKeepsTheSurvivorsInOrder) {
  MbGrid grid;
  grid.points.Add(MbFloatPoint3D(0, 0, 0));
  grid.points.Add(MbFloatPoint3D(1, 0, 0));
  grid.points.Add(MbFloatPoint3D(0, 1, 0));
  grid.points.Add(MbFloatPoint3D(0, 0, 0)); // the pole again
  const uint32_t t[][3] = {{0, 1, 2}, {0, 3, 0}, {2, 1, 0}, {3, 0, 0}, {1, 2, 3}, {0, 1, 9}};
  for (const auto& x : t) grid.triangles.Add(MbTriangle(x[0], x[1], x[2], true));
  DropFlatTriangles(grid);
  ASSERT_EQ(grid.triangles.Count(), 4u);
  EXPECT_EQ(grid.triangles[0].j2, 2u);
  EXPECT_EQ(grid.triangles[1].j0, 2u);
  EXPECT_EQ(grid.triangles[2].j0, 1u);
  EXPECT_EQ(grid.triangles[3].j2, 9u); // cannot be fetched: kept
}

TEST(CurveGridFront, ThreeEdgeTriangleEmptiesTheFront) {
  MbCylinderSurface s(MbPlacement3D(), kR, 5.0);
  MbGrid grid;
  MbTesseralLoop front(1);
  front.tol = MbTesseralTolerance(s);
  const SArray<MbCartPoint> tri = RectLoop({1.0, 1.01, 1.0, 1.01}, 1);
  SArray<MbCartPoint> abc;
  abc.Add(tri[0]);
  abc.Add(tri[1]);
  abc.Add(tri[2]);
  ASSERT_TRUE(front.AddLoop(s, grt_Params, grid, true, abc, nullptr));
  SArray<double> us, vs; // one cell round the triangle
  us.Add(0.0);
  us.Add(2.0);
  vs.Add(0.0);
  vs.Add(2.0);
  for (MbTesseralEdge* e : front.edges) SnapEdgeBox(*e, us, vs, front.tol);
  AdvanceFront(s, front, grid, true, us, vs);
  ASSERT_EQ(grid.triangles.Count(), 1u);
  EXPECT_EQ(grid.triangles[0].j0, 0u);
  EXPECT_EQ(grid.triangles[0].j1, 1u);
  EXPECT_EQ(grid.triangles[0].j2, 2u);
  EXPECT_TRUE(front.edges.empty());
  EXPECT_TRUE(front.vertices.empty());
}

TEST(CurveGridFront, CandidateWhoseSideCrossesAnotherLoopIsRejected) {
  // The triangle a b m with a barrier across it (a second loop of two points): every candidate of
  // the edge a -> b needs a side across the barrier or the triangle's own sides, so a -> b stays.
  MbCylinderSurface s(MbPlacement3D(), kR, 5.0);
  MbGrid grid;
  MbTesseralLoop front(2);
  front.tol = MbTesseralTolerance(s);
  SArray<MbCartPoint> outer, barrier;
  outer.Add(MbCartPoint(0, 0));
  outer.Add(MbCartPoint(4, 0));
  outer.Add(MbCartPoint(2, 3));
  barrier.Add(MbCartPoint(-1, 1.5));
  barrier.Add(MbCartPoint(5, 1.5));
  ASSERT_TRUE(front.AddLoop(s, grt_Params, grid, true, outer, nullptr));
  ASSERT_TRUE(front.AddLoop(s, grt_Params, grid, true, barrier, nullptr));
  SArray<double> us, vs;
  us.Add(-2.0);
  us.Add(6.0);
  vs.Add(-1.0);
  vs.Add(4.0);
  for (MbTesseralEdge* e : front.edges) SnapEdgeBox(*e, us, vs, front.tol);
  AdvanceFront(s, front, grid, true, us, vs);
  for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
    const MbTriangle& t = grid.triangles[i];
    const bool hasA = t.j0 == 0 || t.j1 == 0 || t.j2 == 0, hasB = t.j0 == 1 || t.j1 == 1 || t.j2 == 1;
    EXPECT_FALSE(hasA && hasB) << i;
  }
  bool open = false;
  for (const MbTesseralEdge* e : front.edges) open = open || (e->begin->index == 0 && e->end->index == 1);
  EXPECT_TRUE(open);
}

TEST(CurveGridFront, EqualKeysAreTriedInFrontOrder) {
  // The square's edge a -> b sees c and d under the same angle: c, earlier in the front, is taken.
  MbCylinderSurface s(MbPlacement3D(), kR, 5.0);
  MbGrid grid;
  MbTesseralLoop front(1);
  front.tol = MbTesseralTolerance(s);
  ASSERT_TRUE(front.AddLoop(s, grt_Params, grid, true, RectLoop({1.0, 1.5, 0.2, 0.7}, 1), nullptr));
  SArray<double> us, vs;
  us.Add(0.0);
  us.Add(2.0);
  vs.Add(0.0);
  vs.Add(1.0);
  for (MbTesseralEdge* e : front.edges) SnapEdgeBox(*e, us, vs, front.tol);
  AdvanceFront(s, front, grid, true, us, vs);
  ASSERT_EQ(grid.triangles.Count(), 2u);
  EXPECT_EQ(grid.triangles[0].j0, 0u);
  EXPECT_EQ(grid.triangles[0].j1, 1u);
  EXPECT_EQ(grid.triangles[0].j2, 2u);
  EXPECT_TRUE(front.edges.empty());
}

TEST(CurveGridFront, AHoleWoundRoundManyTimesStopsAtFourTrianglesPerEdge) {
  // A rectangle with a hole of twelve vertices closes with 12 + 4 + 2 - 2 = 16 triangles; the hole
  // wound round sixteen times, its turns a rounding apart, piled the front's new edges over the old
  // ones, pass after pass, up to the square of the edge count in triangles. The passes stop past
  // four triangles per edge now.
  MbCylinderSurface s(MbPlacement3D(), kR, 5.0);
  SArray<double> us, vs;
  us.Add(-2.0);
  us.Add(3.0);
  vs.Add(-2.0);
  vs.Add(2.0);
  for (int turns : {1, 16}) {
    SCOPED_TRACE(turns);
    MbGrid grid;
    MbTesseralLoop front(2);
    front.tol = MbTesseralTolerance(s);
    SArray<MbCartPoint> outer, hole;
    outer.Add(MbCartPoint(-2, -2));
    outer.Add(MbCartPoint(3, -2));
    outer.Add(MbCartPoint(3, 2));
    outer.Add(MbCartPoint(-2, 2));
    for (int k = 0; k < 12 * turns; ++k) {
      const double a = -(M_PI / 6.0) * k; // clockwise, each turn off the last by a rounding
      hole.Add(MbCartPoint(0.5 + std::cos(a), std::sin(a)));
    }
    ASSERT_TRUE(front.AddLoop(s, grt_Params, grid, true, outer, nullptr));
    ASSERT_TRUE(front.AddLoop(s, grt_Params, grid, true, hole, nullptr));
    for (MbTesseralEdge* e : front.edges) SnapEdgeBox(*e, us, vs, front.tol);
    const size_t edges = front.edges.size();
    AdvanceFront(s, front, grid, true, us, vs);
    if (turns == 1) {
      EXPECT_EQ(grid.triangles.Count(), 16u);
      EXPECT_TRUE(front.edges.empty());
    } else {
      // the pass that goes past four per edge ends with at most the front's edges more
      EXPECT_LE(grid.triangles.Count(), 4 * edges + front.edges.size());
      EXPECT_LE(front.edges.size(), 4 * edges);
    }
  }
}

} // namespace

namespace {

// The front of one loop of many points (a rectangle of n points a side), or of that loop with a
// barrier across it that leaves part of the front open, over a lattice of 4 x 3 cells; the
// triangles and the front left after advancing it, with the bins or with the plain scans, and the
// list places the removals moved meanwhile.
struct Advanced {
  std::vector<uint32_t> triangles;
  std::vector<int> edges; // begin and end index of each front edge left
  std::vector<int> vertices;
  std::vector<int> lastEdge, lastVertex;
  uint64_t shifts = 0;
};

Advanced AdvanceOnce(int n, bool barrier, bool bins) {
  MbCylinderSurface s(MbPlacement3D(), kR, 5.0);
  MbGrid grid;
  MbTesseralLoop front(barrier ? 2 : 1);
  front.tol = MbTesseralTolerance(s);
  EXPECT_TRUE(front.AddLoop(s, grt_Params, grid, true, RectLoop({0.2, 1.8, 0.1, 0.9}, n), nullptr));
  if (barrier) {
    SArray<MbCartPoint> cut;
    cut.Add(MbCartPoint(0.0, 0.5));
    cut.Add(MbCartPoint(2.0, 0.52));
    EXPECT_TRUE(front.AddLoop(s, grt_Params, grid, true, cut, nullptr));
  }
  SArray<double> us, vs;
  for (int k = 0; k <= 4; ++k) us.Add(0.5 * k);
  for (int k = 0; k <= 3; ++k) vs.Add(k / 3.0);
  for (MbTesseralEdge* e : front.edges) SnapEdgeBox(*e, us, vs, front.tol);
  detail::SetTesseralIndex(bins);
  const uint64_t before = detail::TesseralFrontShifts();
  AdvanceFront(s, front, grid, true, us, vs);
  Advanced a;
  a.shifts = detail::TesseralFrontShifts() - before;
  detail::SetTesseralIndex(true);
  for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
    a.triangles.push_back(grid.triangles[i].j0);
    a.triangles.push_back(grid.triangles[i].j1);
    a.triangles.push_back(grid.triangles[i].j2);
  }
  for (const MbTesseralEdge* e : front.edges) {
    a.edges.push_back(e->begin->index);
    a.edges.push_back(e->end->index);
  }
  for (const MbTesseralVertex* v : front.vertices) a.vertices.push_back(v->index);
  for (unsigned g = 0; g < front.lastEdge.Count(); ++g) a.lastEdge.push_back(front.lastEdge[g]);
  for (unsigned g = 0; g < front.lastVertex.Count(); ++g) a.lastVertex.push_back(front.lastVertex[g]);
  return a;
}

TEST(CurveGridFront, BinsLeaveRemovedPlacesEmptyAndCloseThemAsTheScansDo) {
  // The plain scans move the rest of a list at every removal (about n^2 places for a front of n
  // edges); with the bins nothing moves while the front advances, and the triangles, the front
  // left and the groups' last indices are those of the scans.
  for (const bool barrier : {false, true})
    for (const int n : {3, 40, 400}) {
      SCOPED_TRACE(barrier);
      SCOPED_TRACE(n);
      const Advanced scanned = AdvanceOnce(n, barrier, false);
      const Advanced binned = AdvanceOnce(n, barrier, true);
      EXPECT_GT(scanned.triangles.size(), 0u);
      if (n >= 40) {
        EXPECT_GT(scanned.shifts, uint64_t(n) * uint64_t(n));
      }
      EXPECT_EQ(binned.shifts, 0u);
      EXPECT_EQ(binned.triangles, scanned.triangles);
      EXPECT_EQ(binned.edges, scanned.edges);
      EXPECT_EQ(binned.vertices, scanned.vertices);
      EXPECT_EQ(binned.lastEdge, scanned.lastEdge);
      EXPECT_EQ(binned.lastVertex, scanned.lastVertex);
      if (barrier) {
        EXPECT_FALSE(binned.edges.empty()); // the barrier stays open
      }
    }
}

// A seeded spline surface: 6 x 5 poles on the unit square's grid, heights of up to a half (one pole
// of some surfaces up to 50 times farther out), orders 4 and 3.
MbSplineSurface* SeededSplineSurface(std::mt19937& rng) {
  std::uniform_real_distribution<double> height(-0.5, 0.5), weight(0.5, 2.0);
  const int nu = 6, nv = 5;
  std::vector<std::vector<MbCartPoint3D>> rows(nv, std::vector<MbCartPoint3D>(nu));
  std::vector<std::vector<double>> weights(nv, std::vector<double>(nu));
  for (int i = 0; i < nv; ++i)
    for (int j = 0; j < nu; ++j) {
      rows[size_t(i)][size_t(j)] = MbCartPoint3D(double(j) / (nu - 1), double(i) / (nv - 1), height(rng));
      weights[size_t(i)][size_t(j)] = weight(rng);
    }
  if (rng() % 2 == 0) rows[2][3].z *= 50.0;
  return testkit::MakeSplineSurface(4, 3, false, false, rows, weights, testkit::ClampedUnitKnots(nu, 4),
                                    testkit::ClampedUnitKnots(nv, 3));
}

TEST(CurveGrid, TheFrontBinsGiveTheTrianglesOfThePlainScansOnSeededSplineSurfaces) {
  // Star-shaped outer loops of 30 to 3,000 points (some with a hole) on seeded spline surfaces:
  // the front advanced with bins lays the triangles of the plain scans, index by index.
  std::mt19937 rng(20261228);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::unique_ptr<MbSplineSurface> s(SeededSplineSurface(rng));
    ASSERT_TRUE(s);
    const int n = round % 3 == 0 ? 3000 : 30 + int(unit(rng) * 300);
    const double sag = round % 2 == 0 ? 1e-2 : 3e-3;
    SArray<MbCartPoint> outer, hole;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n, r = 0.3 + 0.15 * std::sin(3 * a + round) * unit(rng);
      outer.Add(MbCartPoint(0.5 + r * std::cos(a), 0.5 + r * std::sin(a)));
    }
    const bool holed = round % 4 == 1;
    for (int k = 0; holed && k < 24; ++k)
      hole.Add(
          MbCartPoint(0.5 + 0.05 * std::cos(-2 * M_PI * k / 24), 0.5 + 0.05 * std::sin(-2 * M_PI * k / 24)));
    auto gridOf = [&](MbGrid& grid) {
      std::unique_ptr<MbGridCalculator> calc(
          CreateGridCalculator(false, *s, sag, grt_ParamsPoints, grid, true, holed ? 2 : 1));
      ASSERT_TRUE(calc->Add(outer, nullptr));
      if (holed) {
        ASSERT_TRUE(calc->Add(hole, nullptr));
      }
      calc->CalculateGrid();
    };
    MbGrid grid, scanned;
    gridOf(grid);
    detail::SetTesseralIndex(false);
    gridOf(scanned);
    detail::SetTesseralIndex(true);
    EXPECT_GT(grid.triangles.Count(), 0u);
    ASSERT_EQ(scanned.triangles.Count(), grid.triangles.Count());
    ASSERT_EQ(scanned.quadrangles.Count(), grid.quadrangles.Count());
    for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
      const MbTriangle &x = scanned.triangles[i], &y = grid.triangles[i];
      ASSERT_TRUE(x.j0 == y.j0 && x.j1 == y.j1 && x.j2 == y.j2) << i;
    }
  }
}

} // namespace

namespace {

TEST(CurveGrid, TheFrontBinsRankCandidatesWithoutSortingThemAsThePlainScansDo) {
  // Loops through dyadic points of an even square lattice (a square, and a staircase of such
  // squares): many candidates see their edge under exactly the same angle. The bins rank the
  // candidates by angle and then by front order without sorting any into front order, and lay the
  // triangles of the plain scans, index by index.
  std::mt19937 rng(20261228);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::unique_ptr<MbSplineSurface> s(SeededSplineSurface(rng));
    ASSERT_TRUE(s);
    const int m = 16 << (round % 2);
    const double h = 1.0 / 64;
    SArray<MbCartPoint> outer;
    auto run = [&](double x0, double y0, double dx, double dy, int steps) {
      for (int k = 0; k < steps; ++k) outer.Add(MbCartPoint(x0 + k * dx, y0 + k * dy));
    };
    const double lo = 0.25, hi = lo + m * h;
    if (round < 2) {
      run(lo, lo, h, 0, m);
      run(hi, lo, 0, h, m);
      run(hi, hi, -h, 0, m);
      run(lo, hi, 0, -h, m);
    } else {
      const int q = m / 4; // four steps up the diagonal, then back along the square's two sides
      for (int t = 0; t < 4; ++t) {
        run(lo + t * q * h, lo + t * q * h, h, 0, q);
        run(lo + (t + 1) * q * h, lo + t * q * h, 0, h, q);
      }
      run(hi, hi, -h, 0, m);
      run(lo, hi, 0, -h, m);
    }
    auto gridOf = [&](MbGrid& grid) {
      std::unique_ptr<MbGridCalculator> calc(
          CreateGridCalculator(false, *s, 3e-3, grt_ParamsPoints, grid, true, 1));
      ASSERT_TRUE(calc->Add(outer, nullptr));
      calc->CalculateGrid();
    };
    MbGrid grid, scanned;
    const uint64_t before = detail::TesseralCandidateSorts();
    gridOf(grid);
    EXPECT_EQ(detail::TesseralCandidateSorts(), before);
    detail::SetTesseralIndex(false);
    gridOf(scanned);
    detail::SetTesseralIndex(true);
    EXPECT_GT(grid.triangles.Count(), 0u);
    ASSERT_EQ(scanned.triangles.Count(), grid.triangles.Count());
    for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
      const MbTriangle &x = scanned.triangles[i], &y = grid.triangles[i];
      ASSERT_TRUE(x.j0 == y.j0 && x.j1 == y.j1 && x.j2 == y.j2) << i;
    }
  }
}

} // namespace
