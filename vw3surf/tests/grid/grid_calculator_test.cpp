// The grid calculator protocol on the plane: which loops Add accepts, the reservation estimate,
// the narrowing of parameters, the sizing and trimming of CalculateGrid, and the creator.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "testkit/planar_loops.h"
#include "testkit/sampling.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/grid/grid_calculator.h"
#include "vw3surf/grid/planar_grid_calculator.h"
#include "vw3surf/surface/detail/grid_float.h"

namespace {

using testkit::Points;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<MbGridCalculator> Planar(const MbSurface& s, MbeGridType type, MbGrid& grid,
                                         bool sense = true, unsigned loops = 1) {
  return std::unique_ptr<MbGridCalculator>(CreateGridCalculator(true, s, 0.1, type, grid, sense, loops));
}

// A loop of n points round a circle (counter-clockwise), radius r, centre c.
SArray<MbCartPoint> Ring(unsigned n, double r = 1.0, double cx = 0.0, double cy = 0.0, bool ccw = true) {
  SArray<MbCartPoint> a;
  for (unsigned i = 0; i < n; ++i) {
    const double t = 2.0 * M_PI * i / n * (ccw ? 1 : -1);
    a.Add(MbCartPoint(cx + r * std::cos(t), cy + r * std::sin(t)));
  }
  return a;
}

SArray<MbFloatPoint3D> SpaceOf(const MbSurface& s, const SArray<MbCartPoint>& uv, unsigned drop = 0) {
  SArray<MbFloatPoint3D> a;
  for (unsigned i = 0; i + drop < uv.Count(); ++i) {
    MbCartPoint3D p;
    s._PointOn(uv[i].x, uv[i].y, p);
    a.Add(MbFloatPoint3D(p));
  }
  return a;
}

// ---- Add ------------------------------------------------------------------------------------------

TEST(GridCalculatorAdd, FirstLoopNeedsThreePointsAndTheNextIsAgainTheFirst) {
  MbPlane plane;
  MbGrid grid;
  auto calc = Planar(plane, grt_PointsNormals, grid);
  const SArray<MbCartPoint> two = Points({{0, 0}, {1, 0}});
  EXPECT_FALSE(calc->Add(two, nullptr));
  EXPECT_FALSE(calc->Add(two, nullptr));
  EXPECT_EQ(calc->PointsAdded(), 0u);
  EXPECT_EQ(grid.points.Count(), 0u);
  EXPECT_EQ(grid.normals.Count(), 0u);
  // The following loop is the first: it fixes the space-point flag (given here) and the normal.
  const SArray<MbCartPoint> square = Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  const SArray<MbFloatPoint3D> space = SpaceOf(plane, square);
  EXPECT_TRUE(calc->Add(square, &space));
  EXPECT_TRUE(calc->HasSpacePoints());
  EXPECT_EQ(calc->PointsAdded(), 4u);
  EXPECT_EQ(calc->PointsReserved(), 4u);
  EXPECT_EQ(grid.points.Count(), 4u);
  EXPECT_EQ(grid.normals.Count(), 1u);
  // After the first, a short loop is taken (and counted) but gives no vertex data.
  EXPECT_TRUE(calc->Add(Points({{0.5, 0.5}, {0.6, 0.5}}), nullptr) == false); // no space points: refused
  const SArray<MbCartPoint> shortLoop = Points({{0.5, 0.5}, {0.6, 0.5}});
  const SArray<MbFloatPoint3D> shortSpace = SpaceOf(plane, shortLoop);
  EXPECT_TRUE(calc->Add(shortLoop, &shortSpace));
  EXPECT_EQ(calc->PointsAdded(), 6u);
  EXPECT_EQ(grid.points.Count(), 4u);
}

TEST(GridCalculatorAdd, LaterLoopsAgreeWithTheFirstAboutSpacePoints) {
  MbPlane plane;
  const SArray<MbCartPoint> outer = Ring(8, 2.0);
  const SArray<MbCartPoint> hole = Ring(4, 0.5, 0.0, 0.0, false);
  const SArray<MbFloatPoint3D> outerSpace = SpaceOf(plane, outer);
  const SArray<MbFloatPoint3D> holeSpace = SpaceOf(plane, hole);
  const SArray<MbFloatPoint3D> holeShort = SpaceOf(plane, hole, 1);
  struct Case {
    const char* name;
    const SArray<MbFloatPoint3D>* first;
    const SArray<MbFloatPoint3D>* second;
    bool accepted;
  };
  const Case cases[] = {
      {"both given", &outerSpace, &holeSpace, true},
      {"both absent", nullptr, nullptr, true},
      {"second absent", &outerSpace, nullptr, false},
      {"second one point short", &outerSpace, &holeShort, false},
      {"first absent, second given", nullptr, &holeSpace, false},
      // A first space array of another length counts as absent: the second must then have none.
      {"first short, second absent", &holeShort, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbGrid grid;
    auto calc = Planar(plane, grt_PointsNormals, grid, true, 2);
    ASSERT_TRUE(calc->Add(outer, c.first));
    EXPECT_EQ(calc->Add(hole, c.second), c.accepted);
    EXPECT_EQ(calc->PointsAdded(), c.accepted ? 12u : 8u);
    EXPECT_EQ(grid.points.Count(), c.accepted ? 12u : 8u);
    calc->CalculateGrid();
    // With the hole: the octagon less the square, 8 + 4 vertices, 12 + 2·1 − 2 triangles.
    EXPECT_EQ(grid.triangles.Count(), c.accepted ? 12u : 6u);
  }
}

TEST(GridCalculatorAdd, LoopWithANonFiniteCoordinateIsRefused) {
  MbPlane plane;
  const double inf = std::numeric_limits<double>::infinity();
  for (const MbCartPoint bad : {MbCartPoint(kNaN, 0.0), MbCartPoint(0.5, kNaN), MbCartPoint(inf, 0.5)}) {
    MbGrid grid;
    auto calc = Planar(plane, grt_PointsNormals, grid, true, 2);
    SArray<MbCartPoint> damaged = Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    damaged[2] = bad;
    // As the first loop: refused, the next loop is the first.
    EXPECT_FALSE(calc->Add(damaged, nullptr));
    EXPECT_EQ(calc->PointsAdded(), 0u);
    EXPECT_EQ(grid.points.Count(), 0u);
    ASSERT_TRUE(calc->Add(Points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), nullptr));
    // As a hole: refused, nothing stored.
    SArray<MbCartPoint> hole = Points({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    hole[1] = bad;
    EXPECT_FALSE(calc->Add(hole, nullptr));
    EXPECT_EQ(calc->PointsAdded(), 4u);
    EXPECT_EQ(grid.points.Count(), 4u);
    calc->CalculateGrid();
    EXPECT_EQ(grid.triangles.Count(), 2u);
  }
}

// ---- Reserve ------------------------------------------------------------------------------------

TEST(GridCalculatorReserve, EstimateFromTheFirstLoopAndTheAverageLaterLoop) {
  MbPlane plane;
  MbGrid grid;
  auto calc = Planar(plane, grt_PointsNormals, grid, true, 4);
  ASSERT_TRUE(calc->Add(Ring(100, 10.0), nullptr));
  EXPECT_EQ(calc->PointsReserved(), 100u);
  EXPECT_EQ(grid.points.Capacity(), 100u);
  EXPECT_EQ(grid.points.Delta(), 1u);
  // 3 × 10 + 100 = 130: 30 more.
  ASSERT_TRUE(calc->Add(Ring(10, 1.0, 0.0, 0.0, false), nullptr));
  EXPECT_EQ(calc->PointsReserved(), 130u);
  EXPECT_EQ(grid.points.Capacity(), 130u);
  // 3 × (10 + 20) / 2 + 100 = 145: 15 more.
  ASSERT_TRUE(calc->Add(Ring(20, 1.0, 5.0, 0.0, false), nullptr));
  EXPECT_EQ(calc->PointsReserved(), 145u);
}

TEST(GridCalculatorReserve, CallsAccumulateTheEstimate) {
  MbPlane plane;
  // Reserve called directly, as a calculator does before each loop, with nothing added between.
  struct Case {
    unsigned loops;
    std::vector<unsigned> calls;
    std::vector<unsigned> reserved; // after each call
  };
  const Case cases[] = {
      {4, {100, 10}, {100, 130}},
      // E = 3·(210 / 2) + 100 = 415.
      {4, {100, 10, 200}, {100, 130, 415}},
      {2, {100, 10}, {100, 110}},
      // An estimate below what is reserved reserves nothing: 3·(11 / 2) + 100 = 115 < 130.
      {4, {100, 10, 1}, {100, 130, 130}},
      // E = 3·600 + 100.
      {4, {100, 600}, {100, 1900}},
      // The quotient is truncated: after 3 and 4, E = 3·(7 / 2) + 100 = 109 again.
      {4, {100, 3, 4}, {100, 109, 109}},
  };
  for (const Case& c : cases) {
    MbGrid grid;
    MbPlanarGridCalculator calc(plane, grt_Params, grid, true, c.loops);
    for (size_t i = 0; i < c.calls.size(); ++i) {
      calc.Reserve(c.calls[i]);
      EXPECT_EQ(calc.PointsReserved(), c.reserved[i]) << "loops " << c.loops << " call " << i;
    }
  }
}

TEST(GridCalculatorReserve, MoreLoopsThanAnnouncedNeverWrapTheEstimate) {
  // With no loops announced, (L − 1) wrapped around 32 bits: a first loop of 3 and a second of 10
  // estimated 2³² − 7 points. Now L counts the loops seen: 1 × 10 + 3 = 13.
  MbPlane plane;
  for (unsigned announced : {0u, 1u}) {
    MbGrid grid;
    auto calc = Planar(plane, grt_PointsNormals, grid, true, announced);
    ASSERT_TRUE(calc->Add(Points({{0, 0}, {4, 0}, {0, 4}}), nullptr));
    ASSERT_TRUE(calc->Add(Ring(10, 0.5, 1.0, 1.0, false), nullptr));
    EXPECT_EQ(calc->PointsReserved(), 13u);
    EXPECT_LE(grid.points.Capacity(), 13u);
    // A third loop: L = 3, E = 2 × 10 + 3 = 23.
    ASSERT_TRUE(calc->Add(Ring(10, 0.2, 2.5, 0.5, false), nullptr));
    EXPECT_EQ(calc->PointsReserved(), 23u);
  }
}

TEST(GridCalculatorReserve, ArraysReservedByGridType) {
  MbPlane plane;
  struct Case {
    MbeGridType type;
    unsigned params, points;
  };
  for (const Case c :
       {Case{grt_PointsNormals, 0, 100}, Case{grt_Params, 100, 0}, Case{grt_ParamsPoints, 100, 100}}) {
    MbGrid grid;
    MbPlanarGridCalculator calc(plane, c.type, grid, true, 1);
    calc.Reserve(100);
    EXPECT_EQ(grid.params.Capacity(), c.params);
    EXPECT_EQ(grid.points.Capacity(), c.points);
    EXPECT_EQ(grid.params.Delta(), c.params != 0 ? 1u : 50u);
    EXPECT_EQ(grid.points.Delta(), c.points != 0 ? 1u : 50u);
  }
}

// ---- the narrowing of parameters --------------------------------------------------------------------

TEST(GridFloat, NarrowsByOneRule) {
  const float big = std::numeric_limits<float>::max();
  struct Case {
    double x;
    float expected;
  };
  const Case cases[] = {
      {1e-8, 0.0f},
      {-1e-8, 0.0f},
      {double(FLT_EPSILON), 0.0f},
      {2e-7, static_cast<float>(2e-7)},
      {-2e-7, static_cast<float>(-2e-7)},
      {0.1, 0.1f},
      {1e39, big},
      {-1e39, -big},
      {double(big), big},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::GridFloat(c.x), c.expected) << c.x;
    EXPECT_FALSE(std::signbit(detail::GridFloat(c.x)) && c.expected == 0.0f) << "zero is +0";
  }
}

TEST(GridFloat, ParametersOfTheGridAreNarrowed) {
  MbPlane plane;
  MbGrid grid;
  auto calc = Planar(plane, grt_Params, grid);
  ASSERT_TRUE(calc->Add(Points({{1e-8, 2e-7}, {1.0, 2e-7}, {1.0, 1e39}}), nullptr));
  ASSERT_EQ(grid.params.Count(), 3u);
  EXPECT_EQ(grid.params[0].x, 0.0f);
  EXPECT_EQ(grid.params[0].y, static_cast<float>(2e-7));
  EXPECT_EQ(grid.params[2].y, std::numeric_limits<float>::max());
}

// ---- CalculateGrid ----------------------------------------------------------------------------------

TEST(GridCalculatorCalculate, NothingWithoutAcceptedLoops) {
  MbPlane plane;
  MbGrid grid;
  auto calc = Planar(plane, grt_PointsNormals, grid);
  EXPECT_FALSE(calc->Add(Points({{0, 0}, {1, 0}}), nullptr));
  calc->CalculateGrid();
  EXPECT_EQ(grid.triangles.Count(), 0u);
  EXPECT_EQ(grid.triangles.Capacity(), 0u);
  EXPECT_EQ(grid.triangles.Delta(), 50u);
}

TEST(GridCalculatorCalculate, TrimsTypeZeroOnlyAndPresizesTriangles) {
  MbPlane plane;
  for (MbeGridType type : {grt_PointsNormals, grt_Params, grt_ParamsPoints}) {
    SCOPED_TRACE(int(type));
    MbGrid grid;
    // A grid that already holds data keeps it: the loop's indices start after it.
    grid.quadrangles.Add(MbQuadrangle(0, 1, 2, 3, true));
    auto calc = Planar(plane, type, grid, true, 1);
    ASSERT_TRUE(calc->Add(Ring(1000, 3.0), nullptr));
    calc->CalculateGrid();
    EXPECT_EQ(grid.triangles.Count(), 998u);
    if (type == grt_PointsNormals) {
      EXPECT_EQ(grid.triangles.Capacity(), grid.triangles.Count());
      EXPECT_EQ(grid.points.Capacity(), grid.points.Count());
      EXPECT_EQ(grid.normals.Capacity(), 1u);
      EXPECT_EQ(grid.params.Capacity(), 0u);
      EXPECT_EQ(grid.quadrangles.Capacity(), 1u);
    } else {
      // Room for twice the points, and the growth step of a quarter of them.
      EXPECT_EQ(grid.triangles.Capacity(), 2000u);
      EXPECT_EQ(grid.triangles.Delta(), 250u);
      EXPECT_EQ(grid.normals.Count(), 0u);
      EXPECT_EQ(grid.params.Count(), 1000u);
      EXPECT_EQ(grid.points.Count(), type == grt_ParamsPoints ? 1000u : 0u);
    }
  }
}

TEST(GridCalculatorCalculate, TriangleDeltaIsAQuarterOfThePointsIn16Bits) {
  MbPlane plane;
  // 4 · 70000 points: the quarter 70000 truncated to 16 bits is 4464 (> 50). The loop runs the
  // wrong way round, so that no triangle is cut and only the sizing shows.
  MbGrid grid;
  MbPlanarGridCalculator calc(plane, grt_Params, grid, true, 1);
  const SArray<MbCartPoint> loop = Ring(280000, 10000.0, 0.0, 0.0, false);
  ASSERT_TRUE(calc.Add(loop, nullptr));
  calc.CalculateGrid();
  EXPECT_EQ(grid.triangles.Delta(), uint16_t(70000u));
  EXPECT_EQ(grid.triangles.Capacity(), 560000u);
  EXPECT_EQ(grid.triangles.Count(), 0u);
}

TEST(GridCalculatorCalculate, SpacePointsGivenOrComputedAndOneNormal) {
  // A plane moved and turned: its points and its normal are not the parameters.
  const MbPlacement3D place(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0.6, 0.8), MbVector3D(1, 0, 0), false);
  MbPlane plane(place);
  const SArray<MbCartPoint> square = Points({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  for (bool sense : {true, false}) {
    for (bool given : {true, false}) {
      MbGrid grid;
      auto calc = Planar(plane, grt_ParamsPoints, grid, sense);
      SArray<MbFloatPoint3D> space = SpaceOf(plane, square);
      // Given points differ from the surface's so that the test sees which were used.
      for (MbFloatPoint3D& p : space) p.x += 100.0f;
      ASSERT_TRUE(calc->Add(square, given ? &space : nullptr));
      calc->CalculateGrid();
      ASSERT_EQ(grid.points.Count(), 4u);
      for (unsigned i = 0; i < 4; ++i) {
        MbCartPoint3D p;
        plane._PointOn(square[i].x, square[i].y, p);
        EXPECT_NEAR(grid.points[i].x, p.x + (given ? 100.0 : 0.0), 1e-4);
        EXPECT_NEAR(grid.points[i].y, p.y, 1e-6);
        EXPECT_NEAR(grid.points[i].z, p.z, 1e-6);
      }
      EXPECT_EQ(grid.normals.Count(), 0u); // type 2 writes no normal
      // Counter-clockwise needs the sense; a clockwise loop of an inverted face is read the other way.
      EXPECT_EQ(grid.triangles.Count(), sense ? 2u : 0u);
    }
  }
  for (bool sense : {true, false}) {
    MbGrid grid;
    auto calc = Planar(plane, grt_PointsNormals, grid, sense);
    ASSERT_TRUE(calc->Add(square, nullptr));
    calc->CalculateGrid();
    ASSERT_EQ(grid.normals.Count(), 1u);
    MbVector3D n;
    plane._Normal(0.0, 0.0, n);
    if (!sense) n = -n;
    EXPECT_NEAR(grid.normals[0].x, n.x, 1e-7);
    EXPECT_NEAR(grid.normals[0].y, n.y, 1e-7);
    EXPECT_NEAR(grid.normals[0].z, n.z, 1e-7);
  }
}

TEST(GridCalculatorCreate, PlanarGivesThePlanarCalculatorWithoutTestingTheSurface) {
  // The caller decides planarity: any surface is triangulated in its parameters when asked.
  MbPlane plane;
  MbGrid grid;
  std::unique_ptr<MbGridCalculator> calc(CreateGridCalculator(true, plane, 0.0, grt_Params, grid, false, 3));
  ASSERT_NE(calc, nullptr);
  EXPECT_NE(dynamic_cast<MbPlanarGridCalculator*>(calc.get()), nullptr);
  EXPECT_FALSE(calc->GetSense());
  EXPECT_FALSE(calc->HasSpacePoints());
  EXPECT_EQ(calc->PointsAdded(), 0u);
}

} // namespace
