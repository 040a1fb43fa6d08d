// The offset by 0.5 of the 20 x 20 bicubic of testkit (BenchSplineSurface): the point with both
// first derivatives through the surface interface, and the nearest foot of points within distance
// 1 of the offset, beside the basis's own nearest foot of the same points.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/surface_loops.h"
#include "testkit/spline_surfaces.h"
#include "testkit/surface_samples.h"
#include "vw3surf/swept/offset_surface.h"

namespace {

constexpr double kDistance = 0.5;

// A new offset holding a new fixture (rational or not), kept by one use count.
struct HeldOffset {
  MbOffsetSurface* s;
  explicit HeldOffset(bool rational)
      : s(new MbOffsetSurface(*testkit::BenchSplineSurface(rational), kDistance, true)) {
    ++s->useCount;
  }
  HeldOffset(const HeldOffset&) = delete;
  HeldOffset& operator=(const HeldOffset&) = delete;
  ~HeldOffset() { s->Release(); }
};

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64
// (seed 1) over the rectangle.
void BM_OffsetPointAndDerivatives(benchmark::State& state) {
  HeldOffset o(state.range(0) != 0);
  bench::TimePointAndDerivatives(state, *o.s, bench::RectanglePairs(*o.s, 1000000, 1));
}
BENCHMARK(BM_OffsetPointAndDerivatives)->Arg(0)->Arg(1)->ArgName("rational")->Unit(benchmark::kMillisecond);

// The nearest foot (ext false) of 10^4 points within distance 1 of the offset (splitmix64 seed 1);
// the counter "farther" counts the answers farther than a dense sampling of the offset (checked
// once, outside the timing).
void BM_OffsetNearPointProjection(benchmark::State& state) {
  HeldOffset o(state.range(0) != 0);
  const MbSurface& s = *o.s;
  bench::TimeNearPointProjection(state, s, testkit::PointsNearSurface(s, 10000, 1),
                                 [&](const MbCartPoint3D& p) { return bench::DenseDistance(s, p); });
}
BENCHMARK(BM_OffsetNearPointProjection)->Arg(0)->Arg(1)->ArgName("rational")->Unit(benchmark::kMillisecond);

// The basis's own nearest foot of the same points, for the ratio.
void BM_OffsetBasisNearPointProjection(benchmark::State& state) {
  HeldOffset o(state.range(0) != 0);
  const MbSurface& b = o.s->GetBasisSurface();
  bench::TimeNearPointProjection(state, b, testkit::PointsNearSurface(*o.s, 10000, 1),
                                 [&](const MbCartPoint3D& p) { return bench::DenseDistance(b, p); });
}
BENCHMARK(BM_OffsetBasisNearPointProjection)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("rational")
    ->Unit(benchmark::kMillisecond);

} // namespace
