// The default display grid of a surface: the parameter lines by the sag steps and the quadrangle
// grid of points and normals over the whole rectangle, on the test tube.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "testkit/test_surface.h"
#include "vw3curve/base/grid.h"

namespace {

// CalculateGrid of the tube r(v) = 1 + 0.3 v + 0.4 v^2 over v in [-1, 1.5] at the sag given in
// thousandths by the argument. Items are the grid's vertices.
void BM_SurfaceCalculateGrid(benchmark::State& state) {
  TestTube tube(1.0, 0.3, 0.4, -1.0, 1.5);
  const double sag = static_cast<double>(state.range(0)) / 1000.0;
  int64_t vertices = 0;
  for (auto _ : state) {
    MbGrid grid;
    tube.CalculateGrid(sag, grt_PointsNormals, grid, 1);
    vertices = grid.points.Count();
    benchmark::DoNotOptimize(grid.quadrangles.GetAddr());
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.SetItemsProcessed(state.iterations() * vertices);
}
BENCHMARK(BM_SurfaceCalculateGrid)->Arg(10)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
