// The start points of a surface intersection alone: InitIntersection over the whole ranges of the
// three benchmark pairs (crossing cylinders 5 x 4, sphere and torus, spline surface and plane), and
// of a plane and a cylinder (the plane's own search). The counter gives the start points found.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "testkit/surface_pairs.h"

namespace {

void StartPoints(benchmark::State& state, const std::string& name) {
  std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair(name);
  if (!k) {
    state.SkipWithError("no such pair");
    return;
  }
  const MbSurface &s1 = *k->s1, &s2 = *k->s2;
  unsigned found = 0;
  for (auto _ : state) {
    SArray<MbCartPoint> list1, list2;
    s1.InitIntersection(s2, s1.GetUMin(), s1.GetUMax(), s1.GetVMin(), s1.GetVMax(), s1.IsUClosed(),
                        s1.IsVClosed(), s2.GetUMin(), s2.GetUMax(), s2.GetVMin(), s2.GetVMax(),
                        s2.IsUClosed(), s2.IsVClosed(), list1, list2);
    found = list1.Count();
    benchmark::DoNotOptimize(list1.Count());
  }
  state.counters["points"] = found;
}

BENCHMARK_CAPTURE(StartPoints, Cylinders5x4, std::string("cylinders 5 x 4"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StartPoints, SphereTorus, std::string("sphere x torus"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StartPoints, SplinePlane, std::string("spline x plane"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StartPoints, PlaneCylinder, std::string("plane x cylinder"))->Unit(benchmark::kMicrosecond);

} // namespace
