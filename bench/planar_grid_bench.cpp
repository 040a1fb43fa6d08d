// The planar grid of a face through the grid calculator protocol (grid type 0): seeded star-shaped
// faces of 100, 1,000 and 20,000 boundary points, the largest with 20 holes of 100 points, with
// the inner-vertex search by its bins and by the plain walk (the reference it must answer like).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "testkit/planar_loops.h"
#include "vw3curve/base/grid.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/grid/grid_calculator.h"
#include "vw3surf/grid/planar_triangulator.h"

namespace {

testkit::PlanarLoops Face(int64_t points) {
  return points >= 20000 ? testkit::StarWithHoles(3, 100.0, int(points), 20, 100)
                         : testkit::StarWithHoles(3, 100.0, int(points), 0, 0);
}

void Run(benchmark::State& state, bool indexed) {
  MbPlane plane;
  const testkit::PlanarLoops loops = Face(state.range(0));
  std::vector<SArray<MbCartPoint>> arrays;
  for (const testkit::PlanarLoop& l : loops) arrays.push_back(testkit::LoopArray(l));
  detail::SetPlanarIndex(indexed);
  int64_t triangles = 0;
  for (auto _ : state) {
    MbGrid grid;
    std::unique_ptr<MbGridCalculator> calc(CreateGridCalculator(true, plane, 0.0, grt_PointsNormals, grid,
                                                                true, static_cast<unsigned>(arrays.size())));
    for (const SArray<MbCartPoint>& a : arrays) calc->Add(a, nullptr);
    calc->CalculateGrid();
    triangles = grid.triangles.Count();
    benchmark::DoNotOptimize(grid.triangles.GetAddr());
  }
  detail::SetPlanarIndex(true);
  state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_PlanarGrid(benchmark::State& state) { Run(state, true); }
void BM_PlanarGridWalk(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_PlanarGrid)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanarGridWalk)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
