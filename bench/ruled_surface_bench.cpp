// The ruled surface between the 100-pole helix and its copy moved by (0, 0, 5): the point with both
// first derivatives through the surface interface.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/surface_loops.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/swept/ruled_surface.h"

namespace {

MbRuledSurface& HelixRuled() {
  static MbRuledSurface* s = [] {
    MbNurbs3D* low = HelixNurbs3D(false);
    MbNurbs3D* high = HelixNurbs3D(false);
    high->Move(MbVector3D(0.0, 0.0, 5.0));
    MbRuledSurface* r = new MbRuledSurface(*low, *high, true);
    ++r->useCount;
    return r;
  }();
  return *s;
}

// PointOn, then DeriveU and DeriveV at the corrected pair, at 10^6 pairs drawn by splitmix64
// (seed 1) over the rectangle.
void BM_RuledPointAndDerivatives(benchmark::State& state) {
  const MbSurface& s = HelixRuled();
  bench::TimePointAndDerivatives(state, s, bench::RectanglePairs(s, 1000000, 1));
}
BENCHMARK(BM_RuledPointAndDerivatives)->Unit(benchmark::kMillisecond);

} // namespace
