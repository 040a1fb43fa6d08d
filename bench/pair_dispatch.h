#pragma once
// The timed loop of the closed-form pair benchmarks: the exact pair dispatcher
// (ElementarySurfacesIntersection) on two held surfaces, which it releases at the end; the counter
// gives the curves of the first surface.

#include <benchmark/benchmark.h>

#include "core/containers/parray.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3surf/intersect/pair_table.h"
#include "vw3surf/surface/surface.h"

namespace bench {

inline void DispatchPair(benchmark::State& state, MbSurface* s1, MbSurface* s2) {
  unsigned curves = 0;
  for (auto _ : state) {
    PArray<MbCurve2D> list1, list2;
    int status = -1;
    benchmark::DoNotOptimize(ElementarySurfacesIntersection(*s1, *s2, true, true, 1, list1, list2, status));
    curves = list1.Count();
  }
  state.counters["curves"] = curves;
  s1->Release();
  s2->Release();
}

} // namespace bench
