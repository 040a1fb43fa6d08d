// The box of a spline surface by the default lattice and isoclinal refinement, and the default
// conversion of a tube into a spline surface.
#include <benchmark/benchmark.h>

#include <memory>

#include "testkit/spline_surfaces.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/cube.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

// The default box of the spline fixture, its caches dropped before each run.
void BM_SurfaceDefaultGabaritOfSpline(benchmark::State& state) {
  std::unique_ptr<MbSplineSurface> s(testkit::BenchSplineSurface(true));
  for (auto _ : state) {
    s->Refresh();
    MbCube box;
    s->MbSurface::CalculateGabarit(box);
    benchmark::DoNotOptimize(box);
  }
}
BENCHMARK(BM_SurfaceDefaultGabaritOfSpline);

void BM_SurfaceGenericNurbsOfTube(benchmark::State& state) {
  TestTube tube(1.0, 0.2, 0.1, -1.0, 2.0);
  for (auto _ : state) {
    std::unique_ptr<MbSplineSurface> n(tube.Nurbs(false));
    benchmark::DoNotOptimize(n.get());
  }
}
BENCHMARK(BM_SurfaceGenericNurbsOfTube);

} // namespace
