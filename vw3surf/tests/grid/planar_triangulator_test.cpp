// Planar triangulation: the ear-clipping order triangle by triangle for small loops (traced by
// hand), the triangles of seeded random polygons with holes, combs and spirals against the
// shoelace areas and dense sampling, the search index against the plain walk, the comb of 10⁵
// teeth, the bound of the march, and the one-call CalculatePlanarGrid.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "testkit/planar_loops.h"
#include "vw3curve/base/grid.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/grid/planar_grid_calculator.h"
#include "vw3surf/grid/planar_triangulator.h"

namespace {

using testkit::PlanarLoop;
using testkit::PlanarLoops;
using Tri = std::array<uint32_t, 3>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The alternation flag as a test wants it: set, or cleared by the one ear of a unit square.
void SetAlternation(bool set) {
  detail::ResetPlanarAlternation();
  if (set) return;
  MbPlane plane;
  MbGrid scratch;
  PlanarTriangulator t(scratch, 0, 1);
  t.AddLoop(plane, grt_Params, testkit::LoopArray({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), nullptr);
  t.Triangulate();
  ASSERT_FALSE(detail::PlanarAlternation());
}

std::vector<Tri> Triangles(const MbGrid& grid) {
  std::vector<Tri> out;
  for (const MbTriangle& t : grid.triangles) out.push_back({t.j0, t.j1, t.j2});
  return out;
}

// The loops triangulated on the plane into a parameter grid (indices are input positions).
std::vector<Tri> Triangulate(const PlanarLoops& loops, int inverted, MbGrid& grid) {
  MbPlane plane;
  size_t total = 0;
  for (const PlanarLoop& loop : loops) total += loop.size();
  grid.params.Reserve(static_cast<unsigned>(total));
  PlanarTriangulator t(grid, inverted, static_cast<unsigned>(loops.size()));
  for (const PlanarLoop& loop : loops) t.AddLoop(plane, grt_Params, testkit::LoopArray(loop), nullptr);
  t.Triangulate();
  return Triangles(grid);
}

std::vector<Tri> Triangulate(const PlanarLoops& loops, int inverted) {
  MbGrid grid;
  return Triangulate(loops, inverted, grid);
}

PlanarLoop Reversed(const PlanarLoop& loop) { return PlanarLoop(loop.rbegin(), loop.rend()); }

PlanarLoops ReversedAll(const PlanarLoops& loops) {
  PlanarLoops out;
  for (const PlanarLoop& l : loops) out.push_back(Reversed(l));
  return out;
}

const PlanarLoop kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const PlanarLoop kSquareCw = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// ---- the order, triangle by triangle -----------------------------------------------------------

TEST(PlanarTriangulatorOrder, SmallLoopsTriangleByTriangle) {
  struct Case {
    const char* name;
    PlanarLoops loops;
    int inverted;
    std::vector<Tri> flagSet, flagClear;
  };
  const Case cases[] = {
      // Head (0, 1) = 3; ear (3, 0, 2); the head moves to 2 and, the flag set, on to 0.
      {"unit square", {kSquare}, 0, {{3, 0, 2}, {0, 1, 2}}, {{3, 0, 2}, {2, 0, 1}}},
      {"clockwise square", {kSquareCw}, 0, {}, {}},
      {"clockwise square inverted", {kSquareCw}, 1, {{3, 0, 2}, {0, 1, 2}}, {{3, 0, 2}, {2, 0, 1}}},
      {"counter-clockwise square inverted", {kSquare}, 1, {}, {}},
      {"triangle", {{{0, 0}, {1, 0}, {0, 1}}}, 0, {{2, 0, 1}}, {{2, 0, 1}}},
      // No turn test for three vertices: one triangle of no area.
      {"three collinear points", {{{0, 0}, {1, 0}, {2, 0}}}, 0, {{2, 0, 1}}, {{2, 0, 1}}},
      // Vertex 2 lies in the first ear (4, 0, 3): split along 4–2; the split-off part (4', 0, 1, 2')
      // first, its head 2' straight and so moved on to 4'; then the kept (4, 2, 3).
      {"notch splits",
       {{{0, 0}, {4, 0}, {1, 3}, {4, 4}, {0, 4}}},
       0,
       {{4, 0, 2}, {0, 1, 2}, {4, 2, 3}},
       {{4, 0, 2}, {2, 0, 1}, {4, 2, 3}}},
      // The first ear (2, 3, 0) holds hole vertices 4 (1, 1) and 5 (1, 3) (and 6 on its diagonal):
      // 5 is farthest from the diagonal and joins the hole by the bridge 3–5.
      {"square with a square hole",
       {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}},
       0,
       {{3, 5, 2}, {5, 6, 2}, {2, 6, 1}, {6, 7, 1}, {1, 7, 0}, {7, 4, 0}, {0, 4, 3}, {4, 5, 3}},
       {}},
      // A hole outside the outer loop is never reached and gives nothing.
      {"hole outside",
       {kSquare, {{5, 5}, {5, 6}, {6, 6}, {6, 5}}},
       0,
       {{3, 0, 2}, {0, 1, 2}},
       {{3, 0, 2}, {2, 0, 1}}},
      // Loops of fewer than 3 points are left out; the next loop is a hole.
      {"short hole left out",
       {kSquare, {{0.5, 0.5}, {0.6, 0.6}}},
       0,
       {{3, 0, 2}, {0, 1, 2}},
       {{3, 0, 2}, {2, 0, 1}}},
  };
  for (const Case& c : cases) {
    for (bool set : {true, false}) {
      if (!set && c.flagClear.empty() && !c.flagSet.empty()) continue; // traced with the flag set only
      SCOPED_TRACE(std::string(c.name) + (set ? ", flag set" : ", flag clear"));
      SetAlternation(set);
      EXPECT_EQ(Triangulate(c.loops, c.inverted), set ? c.flagSet : c.flagClear);
    }
  }
}

TEST(PlanarTriangulatorOrder, AlternationCarriesOverAndFlipsPerEar) {
  detail::ResetPlanarAlternation();
  EXPECT_TRUE(detail::PlanarAlternation());
  // The first square cuts one ear (the last triangle is no cut): the flag is clear for the second.
  EXPECT_EQ(Triangulate({kSquare}, 0), (std::vector<Tri>{{3, 0, 2}, {0, 1, 2}}));
  EXPECT_FALSE(detail::PlanarAlternation());
  EXPECT_EQ(Triangulate({kSquare}, 0), (std::vector<Tri>{{3, 0, 2}, {2, 0, 1}}));
  EXPECT_TRUE(detail::PlanarAlternation());
  // A hexagon cuts three ears.
  PlanarLoop hexagon;
  for (int i = 0; i < 6; ++i) hexagon.emplace_back(std::cos(i * M_PI / 3), std::sin(i * M_PI / 3));
  Triangulate({hexagon}, 0);
  EXPECT_FALSE(detail::PlanarAlternation());
  EXPECT_EQ(detail::LastPlanarStats().ears, 4u);
}

TEST(PlanarTriangulatorOrder, HoleTrianglesUseOnlyTheInputIndices) {
  detail::ResetPlanarAlternation();
  MbGrid grid;
  const std::vector<Tri> tris =
      Triangulate({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}}, 0, grid);
  EXPECT_EQ(grid.params.Count(), 8u);
  ASSERT_EQ(tris.size(), 8u);
  for (const Tri& t : tris)
    for (uint32_t j : t) EXPECT_LT(j, 8u);
  EXPECT_EQ(detail::LastPlanarStats().joins, 1u);
}

// ---- truth on random polygons ----------------------------------------------------------------------

double TwiceArea(const MbCartPoint& a, const MbCartPoint& b, const MbCartPoint& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Even-odd point in the loops, and the distance to the nearest side.
bool InRegion(const PlanarLoops& loops, const MbCartPoint& p, double& distance) {
  bool in = false;
  distance = std::numeric_limits<double>::infinity();
  for (const PlanarLoop& loop : loops) {
    for (size_t i = 0, n = loop.size(); i < n; ++i) {
      const MbCartPoint& a = loop[i];
      const MbCartPoint& b = loop[(i + 1) % n];
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
      const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
      const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
      distance = std::min(distance, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
  }
  return in;
}

// The triangles of the loops (outer counter-clockwise, holes clockwise, all holes inside): their
// areas add up to the region's, each winds counter-clockwise (no area at most), the indices are
// input vertices, and a lattice of sample points away from the sides lies in exactly one triangle
// inside the region and in none outside.
void ExpectTiling(const PlanarLoops& loops, const std::vector<Tri>& tris, int samples) {
  std::vector<MbCartPoint> at;
  for (const PlanarLoop& l : loops) at.insert(at.end(), l.begin(), l.end());
  double x0 = at[0].x, x1 = x0, y0 = at[0].y, y1 = y0;
  for (const MbCartPoint& p : at) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  const double size = std::max(x1 - x0, y1 - y0);
  size_t holes = loops.size() - 1;
  EXPECT_EQ(tris.size(), at.size() + 2 * holes - 2);
  double sum = 0.0;
  for (const Tri& t : tris) {
    for (uint32_t j : t) ASSERT_LT(j, at.size());
    const double a = TwiceArea(at[t[0]], at[t[1]], at[t[2]]);
    EXPECT_GE(a, -1e-12 * size * size);
    sum += 0.5 * a;
  }
  const double area = testkit::RegionArea(loops);
  EXPECT_NEAR(sum, area, 1e-9 * area);
  // One point drawn in each cell of the lattice, so that the points miss the diagonals of
  // lattice-aligned shapes.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  int bad = 0;
  for (int i = 0; i < samples; ++i) {
    for (int j = 0; j < samples; ++j) {
      const MbCartPoint p(x0 + (x1 - x0) * (i + within(rng)) / samples,
                          y0 + (y1 - y0) * (j + within(rng)) / samples);
      double distance;
      const bool in = InRegion(loops, p, distance);
      if (distance < 1e-6 * size) continue;
      int covering = 0;
      for (const Tri& t : tris) {
        const MbCartPoint &a = at[t[0]], &b = at[t[1]], &c = at[t[2]];
        const double eps = 1e-12 * size * size;
        if (TwiceArea(a, b, p) > eps && TwiceArea(b, c, p) > eps && TwiceArea(c, a, p) > eps) ++covering;
      }
      if (covering != (in ? 1 : 0) && ++bad < 5)
        ADD_FAILURE() << "(" << p.x << ", " << p.y << ") covered " << covering;
    }
  }
  EXPECT_EQ(bad, 0);
}

struct Shape {
  std::string name;
  PlanarLoops loops;
};

std::vector<Shape> RandomShapes() {
  std::vector<Shape> shapes;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const int points = 8 + int(seed * 37 % 150), holes = int(seed % 5), holePoints = 3 + int(seed * 7 % 20);
    shapes.push_back({"star " + std::to_string(seed),
                      testkit::StarWithHoles(seed, 1.0 + seed, points, holes, holePoints)});
  }
  shapes.push_back({"star with 20 holes", testkit::StarWithHoles(99, 100.0, 400, 20, 30)});
  for (int teeth : {1, 2, 7, 40})
    for (double h : {0.5, 3.0, 25.0})
      shapes.push_back({"comb " + std::to_string(teeth), {testkit::Comb(teeth, h)}});
  for (double turns : {0.5, 1.5, 3.0})
    shapes.push_back({"spiral", {testkit::Spiral(turns, 60 * int(turns + 1))}});
  shapes.push_back({"zigzag fan", {testkit::ZigzagFan(300)}});
  // A comb holding holes between its teeth and in its base.
  PlanarLoops combHoles = {testkit::Comb(6, 4.0)};
  for (int t = 0; t < 6; ++t) {
    const double x = 2.0 * t;
    combHoles.push_back({{x + 0.25, 2.0}, {x + 0.25, 4.0}, {x + 0.75, 4.0}, {x + 0.75, 2.0}});
  }
  combHoles.push_back({{1.0, 0.25}, {1.0, 0.75}, {8.0, 0.75}, {8.0, 0.25}});
  shapes.push_back({"comb with holes", combHoles});
  return shapes;
}

TEST(PlanarTriangulatorTruth, RandomPolygonsWithHolesAreTiled) {
  for (const Shape& s : RandomShapes()) {
    for (bool set : {true, false}) {
      SCOPED_TRACE(s.name + (set ? ", flag set" : ", flag clear"));
      SetAlternation(set);
      ExpectTiling(s.loops, Triangulate(s.loops, 0), 40);
    }
  }
}

TEST(PlanarTriangulatorTruth, InvertedLoopsGiveClockwiseTriangles) {
  // The same shapes mirrored in x and run the other way: the triangles of an inverted face wind
  // clockwise, their mirror images tile the original region.
  for (const Shape& s : RandomShapes()) {
    SCOPED_TRACE(s.name);
    detail::ResetPlanarAlternation();
    PlanarLoops mirrored = s.loops;
    for (PlanarLoop& l : mirrored)
      for (MbCartPoint& p : l) p.x = -p.x;
    const std::vector<Tri> tris = Triangulate(mirrored, 1);
    // Mirrored back, a clockwise triangle winds counter-clockwise again.
    ExpectTiling(s.loops, tris, 20);
  }
}

// ---- the search index ---------------------------------------------------------------------------------

std::vector<Shape> OracleShapes() {
  std::vector<Shape> shapes = RandomShapes();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Loops that cross themselves, with holes anywhere: the march still ends, the answers agree.
  for (int k = 0; k < 6; ++k) {
    PlanarLoops loops(3);
    for (int i = 0; i < 80; ++i) loops[0].emplace_back(10 * unit(rng), 10 * unit(rng));
    for (int i = 0; i < 12; ++i) loops[1 + i % 2].emplace_back(10 * unit(rng), 10 * unit(rng));
    shapes.push_back({"random crossing " + std::to_string(k), loops});
  }
  // Lattice points: many equal keys and collinear runs, settled by the walk order.
  for (int k = 0; k < 6; ++k) {
    std::uniform_int_distribution<int> cell(0, 12);
    PlanarLoops loops(2);
    for (int i = 0; i < 90; ++i) loops[0].emplace_back(cell(rng), cell(rng));
    for (int i = 0; i < 10; ++i) loops[1].emplace_back(cell(rng) * 0.5 + 3, cell(rng) * 0.5 + 3);
    shapes.push_back({"lattice " + std::to_string(k), loops});
  }
  // A rectilinear staircase with holes on the same lattice.
  PlanarLoop stairs = {{0, 0}, {20, 0}};
  for (int i = 20; i > 0; --i) {
    stairs.emplace_back(i, 20 - i + 1);
    stairs.emplace_back(i - 1, 20 - i + 1);
  }
  PlanarLoops stairLoops = {stairs};
  for (int i = 0; i < 5; ++i)
    stairLoops.push_back({{1.0 + 2 * i, 1.0}, {1.0 + 2 * i, 2.0}, {2.0 + 2 * i, 2.0}, {2.0 + 2 * i, 1.0}});
  shapes.push_back({"stairs", stairLoops});
  // Small and large scales: the turn tolerance is absolute.
  shapes.push_back({"tiny star", testkit::StarWithHoles(5, 1e-3, 200, 4, 12)});
  shapes.push_back({"huge star", testkit::StarWithHoles(6, 1e6, 200, 4, 12)});
  // Repeated points and a circle of points all but straight.
  PlanarLoop repeated;
  for (int i = 0; i < 100; ++i) {
    repeated.emplace_back(std::cos(i * 0.0628), std::sin(i * 0.0628));
    if (i % 3 == 0) repeated.push_back(repeated.back());
  }
  shapes.push_back({"repeated", {repeated}});
  PlanarLoop fine;
  for (int i = 0; i < 400; ++i)
    fine.emplace_back(std::cos(i * 2 * M_PI / 400) * 0.01, std::sin(i * 2 * M_PI / 400) * 0.01);
  shapes.push_back({"fine circle", {fine}});
  return shapes;
}

TEST(PlanarTriangulatorIndex, AnswersAsThePlainWalk) {
  for (const Shape& s : OracleShapes()) {
    for (int inverted : {0, 1}) {
      for (bool set : {true, false}) {
        SCOPED_TRACE(s.name + " inverted " + std::to_string(inverted) + (set ? " flag set" : " flag clear"));
        const PlanarLoops loops = inverted ? ReversedAll(s.loops) : s.loops;
        detail::SetPlanarIndex(false);
        SetAlternation(set);
        const std::vector<Tri> walked = Triangulate(loops, inverted);
        const detail::PlanarStats plain = detail::LastPlanarStats();
        detail::SetPlanarIndex(true);
        SetAlternation(set);
        const std::vector<Tri> indexed = Triangulate(loops, inverted);
        EXPECT_EQ(indexed, walked);
        EXPECT_EQ(detail::LastPlanarStats().steps, plain.steps);
      }
    }
  }
  detail::SetPlanarIndex(true);
}

// ---- the march -------------------------------------------------------------------------------------

TEST(PlanarTriangulatorMarch, CombOfTenToThe5Teeth) {
  // 8·10⁵ + 4 vertices; the polygons waiting for a split-off part sit on a stack of their own,
  // however deep the splits nest.
  const int teeth = 100000;
  const double height = 10.0;
  const PlanarLoop comb = testkit::ToothedStrip(teeth, height);
  detail::ResetPlanarAlternation();
  MbGrid grid;
  grid.triangles.Reserve(static_cast<unsigned>(comb.size()));
  const std::vector<Tri> tris = Triangulate({comb}, 0, grid);
  EXPECT_EQ(tris.size(), comb.size() - 2);
  double sum = 0.0, least = 0.0;
  for (const Tri& t : tris) {
    const double a = 0.5 * TwiceArea(comb[t[0]], comb[t[1]], comb[t[2]]);
    sum += a;
    least = std::min(least, a);
  }
  const double area = std::fabs(0.5 * testkit::TwiceSignedArea(comb));
  EXPECT_NEAR(sum, area, 1e-9 * area);
  EXPECT_GE(least, 0.0);
  EXPECT_EQ(detail::LastPlanarStats().steps,
            detail::LastPlanarStats().ears + detail::LastPlanarStats().splits);
}

TEST(PlanarTriangulatorMarch, DeeplyNestedSplitsAreFinishedInnermostFirst) {
  // The zigzag fan nests its split-off parts about m / 4 deep; the waiting polygons sit on their
  // own stack and the fan is still tiled.
  const int m = 20000;
  const PlanarLoop fan = testkit::ZigzagFan(m);
  detail::ResetPlanarAlternation();
  MbGrid grid;
  grid.triangles.Reserve(static_cast<unsigned>(fan.size()));
  const std::vector<Tri> tris = Triangulate({fan}, 0, grid);
  EXPECT_GE(detail::LastPlanarStats().maxPending, uint64_t(m / 5));
  EXPECT_EQ(tris.size(), fan.size() - 2);
  double sum = 0.0, least = 0.0;
  for (const Tri& t : tris) {
    const double a = 0.5 * TwiceArea(fan[t[0]], fan[t[1]], fan[t[2]]);
    sum += a;
    least = std::min(least, a);
  }
  const double area = 0.5 * testkit::TwiceSignedArea(fan);
  EXPECT_NEAR(sum, area, 1e-9 * area);
  EXPECT_GE(least, 0.0);
}

TEST(PlanarTriangulatorMarch, SplitsOfACombAreFinishedInOrder) {
  // The comb on a straight back splits off its teeth one by one; the result is that of a tiling.
  for (int teeth : {100, 1000}) {
    const PlanarLoop comb = testkit::Comb(teeth, 10.0);
    detail::ResetPlanarAlternation();
    const std::vector<Tri> tris = Triangulate({comb}, 0);
    EXPECT_EQ(tris.size(), comb.size() - 2);
    EXPECT_GE(detail::LastPlanarStats().splits, uint64_t(teeth));
    double sum = 0.0;
    for (const Tri& t : tris) sum += 0.5 * TwiceArea(comb[t[0]], comb[t[1]], comb[t[2]]);
    const double area = (2.0 * teeth - 1.0) + teeth * 10.0;
    EXPECT_NEAR(sum, area, 1e-9 * area);
  }
}

TEST(PlanarTriangulatorMarch, EveryStepCutsJoinsSplitsOrDrops) {
  // Whatever the loops (crossing themselves, holes outside, collinear runs), each step removes a
  // vertex, a hole or a polygon, or splits a polygon into two smaller ones: the steps stay within
  // the bound that this gives, (vertices + 3·holes) · 3.
  for (const Shape& s : OracleShapes()) {
    for (int inverted : {0, 1}) {
      SCOPED_TRACE(s.name);
      detail::ResetPlanarAlternation();
      Triangulate(s.loops, inverted);
      const detail::PlanarStats& st = detail::LastPlanarStats();
      uint64_t vertices = 0;
      for (const PlanarLoop& l : s.loops) vertices += l.size() >= 3 ? l.size() : 0;
      const uint64_t holes = s.loops.size() - 1;
      EXPECT_EQ(st.steps, st.ears + st.joins + st.splits + st.drops);
      EXPECT_LE(st.joins, holes);
      EXPECT_LE(st.steps, 3 * (vertices + 3 * holes));
    }
  }
}

TEST(PlanarTriangulatorMarch, LoopWithANonFiniteCoordinateIsLeftOut) {
  MbPlane plane;
  for (bool asOuter : {true, false}) {
    MbGrid grid;
    PlanarTriangulator t(grid, 0, 2);
    SArray<MbCartPoint> bad = testkit::LoopArray({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    bad[2].y = kNaN;
    SArray<MbCartPoint> outer = testkit::LoopArray({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    if (asOuter) outer[0].x = kNaN;
    EXPECT_EQ(t.AddLoop(plane, grt_Params, outer, nullptr), !asOuter);
    EXPECT_FALSE(t.AddLoop(plane, grt_Params, bad, nullptr));
    EXPECT_EQ(t.Count(), asOuter ? 0u : 1u);
    EXPECT_EQ(grid.params.Count(), asOuter ? 0u : 4u);
    t.Triangulate();
    EXPECT_EQ(grid.triangles.Count(), asOuter ? 0u : 2u);
  }
}

// ---- CalculatePlanarGrid --------------------------------------------------------------------------------

TEST(CalculatePlanarGrid, TwoPointFirstLoopTouchesNothing) {
  MbPlane plane;
  MbGrid grid;
  PArray<SArray<MbCartPoint>> loops;
  PArray<SArray<MbFloatPoint3D>> points;
  testkit::LoopArrays({{{0, 0}, {1, 0}}, kSquare}, loops);
  points.Add(new SArray<MbFloatPoint3D>(2, 1));
  CalculatePlanarGrid(plane, grt_PointsNormals, loops, points, grid, true);
  EXPECT_EQ(loops.Count(), 2u);
  EXPECT_EQ(points.Count(), 1u);
  EXPECT_EQ(grid.points.Capacity(), 0u);
  EXPECT_EQ(grid.normals.Count(), 0u);
  EXPECT_EQ(grid.triangles.Capacity(), 0u);
  PArray<SArray<MbCartPoint>> none;
  CalculatePlanarGrid(plane, grt_PointsNormals, none, points, grid, true);
  EXPECT_EQ(points.Count(), 1u);
  // A first loop that is not finite is damage: the same.
  PArray<SArray<MbCartPoint>> damaged;
  testkit::LoopArrays({{{0, 0}, {1, kNaN}, {1, 1}}, kSquare}, damaged);
  CalculatePlanarGrid(plane, grt_PointsNormals, damaged, points, grid, true);
  EXPECT_EQ(damaged.Count(), 2u);
  EXPECT_EQ(grid.triangles.Capacity(), 0u);
}

TEST(CalculatePlanarGrid, MatchesTheCalculatorAndConsumesTheLists) {
  MbPlane plane;
  const PlanarLoops shape = testkit::StarWithHoles(3, 10.0, 120, 3, 10);
  for (MbeGridType type : {grt_PointsNormals, grt_Params, grt_ParamsPoints}) {
    for (bool sense : {true, false}) {
      SCOPED_TRACE(std::to_string(int(type)) + (sense ? " sense" : " inverted"));
      const PlanarLoops loops = sense ? shape : ReversedAll(shape);
      MbGrid expected;
      detail::ResetPlanarAlternation();
      {
        MbPlanarGridCalculator calc(plane, type, expected, sense, static_cast<unsigned>(loops.size()));
        for (const PlanarLoop& l : loops) ASSERT_TRUE(calc.Add(testkit::LoopArray(l), nullptr));
        // A damaged hole is refused by the calculator and left out by the one call.
        SArray<MbCartPoint> bad = testkit::LoopArray({{0, 0}, {0.1, 0}, {0, 0.1}});
        bad[1].x = kNaN;
        EXPECT_FALSE(calc.Add(bad, nullptr));
        calc.CalculateGrid();
      }
      MbGrid grid;
      PArray<SArray<MbCartPoint>> list;
      PArray<SArray<MbFloatPoint3D>> points;
      testkit::LoopArrays(loops, list);
      SArray<MbCartPoint>* bad = new SArray<MbCartPoint>(testkit::LoopArray({{0, 0}, {0.1, 0}, {0, 0.1}}));
      (*bad)[1].x = kNaN;
      list.Add(bad);
      detail::ResetPlanarAlternation();
      CalculatePlanarGrid(plane, type, list, points, grid, sense);
      EXPECT_EQ(list.Count(), 0u);
      EXPECT_EQ(Triangles(grid), Triangles(expected));
      ASSERT_EQ(grid.points.Count(), expected.points.Count());
      ASSERT_EQ(grid.params.Count(), expected.params.Count());
      for (unsigned i = 0; i < grid.params.Count(); ++i) {
        EXPECT_EQ(grid.params[i].x, expected.params[i].x);
        EXPECT_EQ(grid.params[i].y, expected.params[i].y);
      }
      EXPECT_EQ(grid.normals.Count(), type == grt_PointsNormals ? 1u : 0u);
      if (type == grt_PointsNormals) {
        EXPECT_EQ(grid.normals[0].z, sense ? 1.0f : -1.0f);
        EXPECT_EQ(grid.points.Capacity(), grid.points.Count());
        EXPECT_EQ(grid.triangles.Capacity(), grid.triangles.Count());
      } else {
        EXPECT_GE(grid.triangles.Capacity(), 2 * grid.params.Count());
      }
    }
  }
}

TEST(CalculatePlanarGrid, GivenSpacePointsOnlyWhenEveryListMatches) {
  MbPlane plane;
  const PlanarLoops loops = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}};
  struct Case {
    const char* name;
    std::vector<int> lengths; // space points per list entry
    bool used;
  };
  const Case cases[] = {
      {"all match", {4, 4}, true},
      {"one list short", {4}, false},
      {"one loop's points short", {4, 3}, false},
      {"none", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbGrid grid;
    PArray<SArray<MbCartPoint>> list;
    PArray<SArray<MbFloatPoint3D>> points;
    testkit::LoopArrays(loops, list);
    for (int n : c.lengths) {
      SArray<MbFloatPoint3D>* a = new SArray<MbFloatPoint3D>;
      for (int i = 0; i < n; ++i) a->Add(MbFloatPoint3D(0.0, 0.0, 7.0));
      points.Add(a);
    }
    CalculatePlanarGrid(plane, grt_PointsNormals, list, points, grid, true);
    EXPECT_EQ(points.Count(), 0u);
    ASSERT_EQ(grid.points.Count(), 8u);
    EXPECT_EQ(grid.points[5].z, c.used ? 7.0f : 0.0f);
    EXPECT_EQ(grid.points[5].x, c.used ? 0.0f : 1.0f);
    EXPECT_EQ(grid.triangles.Count(), 8u);
  }
}

} // namespace
