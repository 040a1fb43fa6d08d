// Growth of the container templates: appending one by one under the automatic step rule against a
// fixed delta and an exact reservation, and the pointer array's append.
#include <benchmark/benchmark.h>

#include "core/containers/rparray.h"
#include "core/containers/sarray.h"

// Every benchmark here builds its array afresh inside the timed loop, so an iteration pays for
// construction and destruction as well as for n appends and the growth they cause. Items processed
// are counted as n per iteration, which lets rates be compared between sizes and growth rules.
// GetAddr is passed to DoNotOptimize so that the filled buffer counts as used.
static void BM_SArrayAppendAutomatic(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    SArray<double> a(0, 0);
    for (unsigned i = 0; i < n; ++i) a.Add(double(i));
    benchmark::DoNotOptimize(a.GetAddr());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SArrayAppendAutomatic)->RangeMultiplier(8)->Range(64, 1 << 21);

static void BM_SArrayAppendDelta25(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    SArray<double> a(0, 25);
    for (unsigned i = 0; i < n; ++i) a.Add(double(i));
    benchmark::DoNotOptimize(a.GetAddr());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
// A step of 25 needs about 1,311 growths for 32,768 elements, and that number rises linearly with
// n; the range ends at 2^15 here, not 2^21.
BENCHMARK(BM_SArrayAppendDelta25)->RangeMultiplier(8)->Range(64, 1 << 15);

static void BM_SArrayAppendReserved(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    SArray<double> a(0, 0);
    a.Reserve(n);
    for (unsigned i = 0; i < n; ++i) a.Add(double(i));
    benchmark::DoNotOptimize(a.GetAddr());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SArrayAppendReserved)->RangeMultiplier(8)->Range(64, 1 << 21);

static void BM_RPArrayAppendAutomatic(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  int item = 0;
  for (auto _ : state) {
    RPArray<int> a(0, 0);
    for (unsigned i = 0; i < n; ++i) a.Add(&item);
    benchmark::DoNotOptimize(a.GetAddr());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RPArrayAppendAutomatic)->RangeMultiplier(8)->Range(64, 1 << 21);
