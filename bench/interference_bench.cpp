// The interference search on the three benchmark pairs (crossing cylinders 5 x 4, sphere and
// torus, spline surface and plane): partitioning both surfaces over their whole ranges; querying
// the box grid of the partition with more patches by every box of the other; the detection; and
// the subdivision with the section points of its terminal pairs. The counters give the patches,
// the box pairs, the terminal pairs and the start points.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/containers/sarray.h"
#include "testkit/surface_pairs.h"
#include "vw3surf/intersect/box_grid.h"
#include "vw3surf/intersect/interference.h"
#include "vw3surf/intersect/surface_partition.h"

namespace {

// Partitions the surface over its whole parameter rectangle; the caller owns the result.
std::unique_ptr<MbSurfacePartition> Partition(const MbSurface& s) {
  return std::make_unique<MbSurfacePartition>(s, s.GetUMin(), s.GetUMax(), s.GetVMin(), s.GetVMax());
}

// The pair is made once before the loop, so a run times building both partitions and, as they go
// out of scope at the end of the body, destroying them.
void Partitions(benchmark::State& state, const std::string& name) {
  std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair(name);
  if (!k) {
    // SkipWithError only marks the run as failed and does not leave the function; without the
    // return the null pair would be dereferenced below.
    state.SkipWithError("no such pair");
    return;
  }
  // Declared outside the loop so that the counter can read it afterwards; each run overwrites it,
  // so it holds the sum for one run.
  int patches = 0;
  for (auto _ : state) {
    auto a = Partition(*k->s1), b = Partition(*k->s2);
    patches = a->GetPatchCount() + b->GetPatchCount();
    benchmark::DoNotOptimize(a->GetBox());
  }
  state.counters["patches"] = patches;
}

void Queries(benchmark::State& state, const std::string& name) {
  std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair(name);
  if (!k) {
    state.SkipWithError("no such pair");
    return;
  }
  // Partitioned before the loop: the runs time only the box grid and its queries.
  auto a = Partition(*k->s1), b = Partition(*k->s2);
  // The partition with more patches is indexed (ties: the second).
  const MbSurfacePartition& indexed = a->GetPatchCount() > b->GetPatchCount() ? *a : *b;
  // Comparing addresses yields whichever partition was not indexed. With 40 and 60 patches b is
  // indexed and a queries it; with 50 and 50 the strict comparison fails, so b is indexed again.
  const MbSurfacePartition& other = &indexed == a.get() ? *b : *a;
  unsigned pairs = 0;
  for (auto _ : state) {
    // Built anew in each run, so the cost of laying the grid is part of the figure.
    MbSortedCubeSet set(indexed.GetBoxes(), indexed.GetBox());
    SArray<int> found;
    // Reset in each run; otherwise the counter would grow with the number of iterations.
    pairs = 0;
    for (const MbCube& box : other.GetBoxes()) {
      // One array serves all queries of a run; it is emptied first so that the count added below
      // covers this box alone.
      found.Flush();
      set.GetIntersected(box, found);
      // Sums hits per querying box: three boxes finding 2, 0 and 2 patches give 4, even if the
      // patches are the same.
      pairs += found.Count();
    }
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs"] = pairs;
}

std::unique_ptr<MbIntfInterference> Whole(const MbSurface& a, const MbSurface& b) {
  return std::make_unique<MbIntfInterference>(a, a.GetUMin(), a.GetUMax(), a.GetVMin(), a.GetVMax(), b,
                                              b.GetUMin(), b.GetUMax(), b.GetVMin(), b.GetVMax());
}

// Each run detects on a new interference object, so its construction is timed and no state carries
// over from the run before.
void Detection(benchmark::State& state, const std::string& name) {
  std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair(name);
  if (!k) {
    state.SkipWithError("no such pair");
    return;
  }
  int terminal = 0;
  for (auto _ : state) {
    auto f = Whole(*k->s1, *k->s2);
    bool touch = false;
    benchmark::DoNotOptimize(f->IntersectDetection(touch));
    terminal = f->GetTerminalPairCount();
  }
  state.counters["terminal"] = terminal;
}

void SectionPoints(benchmark::State& state, const std::string& name) {
  std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair(name);
  if (!k) {
    state.SkipWithError("no such pair");
    return;
  }
  int terminal = 0;
  unsigned points = 0;
  for (auto _ : state) {
    auto f = Whole(*k->s1, *k->s2);
    // The subdivision comes first: the section points are computed from the terminal pairs it
    // leaves.
    f->Perform();
    SArray<MbCartPoint> one, two;
    f->ComputeBeginSectionPoints(one, two);
    terminal = f->GetTerminalPairCount();
    points = one.Count();
  }
  state.counters["terminal"] = terminal;
  state.counters["points"] = points;
}

// The second argument only labels the case in the report; the string is what MakeSurfacePair looks
// up, and a name it does not know ends in the skip above.
BENCHMARK_CAPTURE(Partitions, Cylinders5x4, std::string("cylinders 5 x 4"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Partitions, SphereTorus, std::string("sphere x torus"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Partitions, SplinePlane, std::string("spline x plane"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Queries, Cylinders5x4, std::string("cylinders 5 x 4"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Queries, SphereTorus, std::string("sphere x torus"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Queries, SplinePlane, std::string("spline x plane"))->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(Detection, Cylinders5x4, std::string("cylinders 5 x 4"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Detection, SphereTorus, std::string("sphere x torus"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Detection, SplinePlane, std::string("spline x plane"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SectionPoints, Cylinders5x4, std::string("cylinders 5 x 4"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SectionPoints, SphereTorus, std::string("sphere x torus"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SectionPoints, SplinePlane, std::string("spline x plane"))->Unit(benchmark::kMillisecond);

} // namespace
