// The holed box (66 faces, 60 holes) asked where 10,000 seeded random points in and around it lie,
// and for its volume at the sag 0.01.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3surf/elementary/curve_bounded_surface.h"

namespace {

// The holed box with its edges on intersection curves; in the bounded form every region's outer
// contour turned counter-clockwise (the kit runs a hole side's contour as its loop runs).
MbSolid* HoledBox(testkit::BrepForm form) {
  MbSolid* solid = testkit::WithIntersectionEdges(testkit::MakeHoledBox(form));
  for (unsigned i = 0; i < solid->GetFacesCount(); ++i)
    if (auto* bounded =
            dynamic_cast<MbCurveBoundedSurface*>(solid->GetFace(static_cast<int>(i))->GetSurface()))
      bounded->NormalizeCurvesOrientation();
  return solid;
}

void BM_HoledBoxClassification(benchmark::State& state) {
  MbSolid* solid = HoledBox(testkit::BrepForm::Bounded);
  std::mt19937 random(20261227);
  std::uniform_real_distribution<double> x(-10, 110), y(-10, 70), z(-10, 50);
  std::vector<MbCartPoint3D> points;
  for (int i = 0; i < 10000; ++i) points.emplace_back(x(random), y(random), z(random));
  for (auto _ : state) {
    int inside = 0;
    for (const MbCartPoint3D& p : points) inside += solid->PointClassification(p) == 1;
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
  solid->Release();
}
BENCHMARK(BM_HoledBoxClassification)->Unit(benchmark::kMillisecond);

void BM_HoledBoxVolume(benchmark::State& state) {
  MbSolid* solid = HoledBox(testkit::BrepForm::Bare);
  for (auto _ : state) benchmark::DoNotOptimize(solid->CalculateVolume(0.01));
  solid->Release();
}
BENCHMARK(BM_HoledBoxVolume)->Unit(benchmark::kMillisecond);

} // namespace
