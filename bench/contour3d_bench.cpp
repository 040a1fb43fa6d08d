// The contour's segment search on every evaluation: points of a 1,000-segment contour.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/line_segment3d.h"

namespace {

// A zigzag of line segments, each of parameter range 1, and parameters spread over the whole
// contour by splitmix64 (seed 1).
struct ZigzagContour {
  MbContour3D contour;
  std::vector<double> params;
  explicit ZigzagContour(int segments) {
    for (int i = 0; i < segments; ++i) {
      MbCartPoint3D a(i, (i % 2) * 1.0, 0.0), b(i + 1, ((i + 1) % 2) * 1.0, 0.0);
      contour.AddSegment(*new MbLineSegment3D(a, b), true);
    }
    uint64_t z = 1;
    params.reserve(4096);
    for (int i = 0; i < 4096; ++i) {
      z += 0x9E3779B97F4A7C15ull;
      uint64_t x = z;
      x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
      x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
      x ^= x >> 31;
      params.push_back(static_cast<double>(x >> 11) * 0x1.0p-53 * segments);
    }
  }
};

void BM_Contour3DPointOn(benchmark::State& state) {
  ZigzagContour c(static_cast<int>(state.range(0)));
  c.contour.GetTMax();
  for (auto _ : state) {
    double sum = 0.0;
    for (double t : c.params) {
      double T = t;
      MbCartPoint3D p;
      c.contour.PointOn(T, p);
      sum += p.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.params.size()));
}
BENCHMARK(BM_Contour3DPointOn)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
