// The composite Hermite curve: evaluation along curves of many points, where locating the segment of
// a parameter is the cost that grows with the point count (a binary search over the parameters).
#include <benchmark/benchmark.h>

#include <cmath>

#include "vw3curve/freeform/hermit3d.h"

namespace {

// An open Hermite curve through n points of a wavy line.
MbHermit3D Wave(int n) {
  SArray<MbCartPoint3D> pts(0, 2);
  pts.Reserve(unsigned(n));
  for (int i = 0; i < n; ++i) pts.Add(MbCartPoint3D(i, std::sin(0.3 * i), 0.2 * std::cos(0.7 * i)));
  return MbHermit3D(pts, false, MbVector3D(), MbVector3D());
}

// PointOn at 1000 parameters scattered over the range: nearly every call changes segment.
void BM_Hermit3DScatteredPointOn(benchmark::State& state) {
  const MbHermit3D c = Wave(int(state.range(0)));
  const double lo = c.GetTMin(), span = c.GetTMax() - c.GetTMin();
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < 1000; ++i) {
      double t = lo + span * std::fmod(0.618033988749895 * i, 1.0);
      MbCartPoint3D p;
      c.PointOn(t, p);
      sum += p.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Hermit3DScatteredPointOn)->Arg(10)->Arg(1000)->Arg(100000);

} // namespace
