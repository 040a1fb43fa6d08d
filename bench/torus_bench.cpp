// The torus R = 10, r = 3 on the world placement: the point with both first derivatives through
// the surface interface, the nearest foot of points within distance 1 of the surface, and the
// parameter lists of the whole torus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/surface_loops.h"
#include "core/containers/sarray.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/surface_samples.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/torus.h"

namespace {

const MbTorusSurface& Ring() {
  static const MbTorusSurface s(MbPlacement3D(), 10.0, 3.0);
  return s;
}

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64
// (seed 1) over the rectangle, through MbSurface&.
void BM_TorusPointAndDerivatives(benchmark::State& state) {
  const MbSurface& s = Ring();
  bench::TimePointAndDerivatives(state, s, bench::RectanglePairs(s, 1000000, 1));
}
BENCHMARK(BM_TorusPointAndDerivatives)->Unit(benchmark::kMillisecond);

// The nearest foot (ext false) of 10^4 points within distance 1 of the surface. The counter
// "farther" counts the answers farther than the true distance | |p - C| - r | (C the nearest point
// of the tube centre circle), checked once outside the timing.
void BM_TorusNearPointProjection(benchmark::State& state) {
  const MbSurface& s = Ring();
  bench::TimeNearPointProjection(
      state, s, testkit::PointsNearSurface(s, 10000, 1),
      [](const MbCartPoint3D& p) { return std::fabs(std::hypot(std::hypot(p.x, p.y) - 10.0, p.z) - 3.0); });
}
BENCHMARK(BM_TorusNearPointProjection)->Unit(benchmark::kMicrosecond);

// The u and v lists of the whole torus at the sag given in thousandths.
void BM_TorusTesselation(benchmark::State& state) {
  const MbSurface& s = Ring();
  const double sag = state.range(0) / 1000.0;
  size_t nu = 0, nv = 0;
  for (auto _ : state) {
    SArray<double> us, vs;
    s.GetTesselation(sag, 0, s.GetUMin(), s.GetUMax(), s.GetVMin(), s.GetVMax(), us, vs);
    nu = us.Count();
    nv = vs.Count();
    benchmark::DoNotOptimize(us.Count() + vs.Count());
  }
  state.counters["u_values"] = double(nu);
  state.counters["v_values"] = double(nv);
}
BENCHMARK(BM_TorusTesselation)->Arg(10)->Arg(1);

} // namespace
