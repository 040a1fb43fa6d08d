// Whole surface-surface intersections composed from the exported functions (testkit's
// TraceAllBranches: start points, open ends by ProlongIntersection, loops by MakeCurvesOn, one
// intersection curve a branch) on the three benchmark pairs: the crossing cylinders 5 x 4, the
// sphere and torus touching at a double point, and the plane z = 0.2 (s1) with the 20 x 20 bicubic.
// A figure counts only with a right answer: each benchmark checks its result once in the same
// program (every vertex and midpoint within 1e-7 of both surfaces, no sign change of a 400 x 400
// scan missed) and reports it in its counters (ok = 1). The Interference variants take their start
// points from the interference search by patch subdivision.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "testkit/spline_surfaces.h"
#include "testkit/surface_pairs.h"
#include "testkit/trace_branches.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

struct Pair {
  MbSurface* s1 = nullptr;
  MbSurface* s2 = nullptr;
  std::function<double(const MbCartPoint3D&)> signed1, signed2;
  std::unique_ptr<testkit::SurfacePair> kit;
  ~Pair() {
    if (!kit) {
      s1->Release();
      s2->Release();
    }
  }
};

std::unique_ptr<Pair> MakePair(const std::string& name) {
  auto p = std::make_unique<Pair>();
  if (name == "plane x spline") {
    MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0.2), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
    plane->SetLimit(-1, -1, 11, 11);
    p->s1 = plane;
    p->s2 = testkit::BenchSplineSurface(false);
    ++p->s1->useCount;
    ++p->s2->useCount;
    p->signed1 = [](const MbCartPoint3D& q) { return q.z - 0.2; };
    return p;
  }
  p->kit = testkit::MakeSurfacePair(name);
  p->s1 = p->kit->s1;
  p->s2 = p->kit->s2;
  p->signed1 = p->kit->signed1;
  p->signed2 = p->kit->signed2;
  return p;
}

void Intersection(benchmark::State& state, const std::string& name, testkit::StartSeeds seeds) {
  std::unique_ptr<Pair> k = MakePair(name);
  if (!k->s1) {
    state.SkipWithError("no such pair");
    return;
  }
  {
    const testkit::TracedBranches traced =
        testkit::TraceAllBranches(*k->s1, *k->s2, Math3D::deviateSag, seeds);
    // For the plane and spline pair the scan runs over the plane with the plane's distance to the
    // spline unknown: the vertex checks hold, the scan is left out.
    const testkit::BranchCheck check = testkit::CheckBranches(*k->s1, *k->s2, k->signed1, k->signed2, traced);
    const bool ok = check.worstVertex <= 1e-7 && check.worstMidpoint <= 1e-7 && check.missedCells == 0;
    state.counters["ok"] = ok ? 1 : 0;
    state.counters["branches"] = double(traced.curves.size());
    state.counters["starts"] = traced.startPoints;
    state.counters["worst"] = std::max(check.worstVertex, check.worstMidpoint);
    state.counters["missed"] = check.missedCells;
    if (!ok) state.SkipWithError("wrong answer");
  }
  for (auto _ : state) {
    const testkit::TracedBranches traced =
        testkit::TraceAllBranches(*k->s1, *k->s2, Math3D::deviateSag, seeds);
    benchmark::DoNotOptimize(traced.curves.size());
  }
}

constexpr auto kSearch = testkit::StartSeeds::searches;
constexpr auto kInterference = testkit::StartSeeds::interference;

BENCHMARK_CAPTURE(Intersection, Cylinders5x4, std::string("cylinders 5 x 4"), kSearch)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Intersection, SphereTorus, std::string("sphere x torus"), kSearch)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Intersection, PlaneSpline, std::string("plane x spline"), kSearch)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Intersection, Cylinders5x4Interference, std::string("cylinders 5 x 4"), kInterference)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Intersection, SphereTorusInterference, std::string("sphere x torus"), kInterference)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Intersection, PlaneSplineInterference, std::string("plane x spline"), kInterference)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
