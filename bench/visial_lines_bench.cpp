// The outlines of a view without occlusion: CalculateOuts of the holed box (its 60 holes give
// their outlines in closed form) and of the sphere (traced from its net's seeds), seen from
// (1, 1, 1) in a parallel view; the solid stays alive across the runs, so the faces' nets are
// cached after the first.
#include <benchmark/benchmark.h>

#include "testkit/brep/brep_fixtures.h"
#include "vw3topo/hidden/visial_lines.h"
#include "vw3topo/topology/solid.h"

namespace {

MbPlacement3D DiagonalView() {
  const MbVector3D z(1, 1, 1);
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), z, MbVector3D(0, 0, 1) | z, false);
}

void Outs(benchmark::State& state, MbSolid* solid) {
  const MbPlacement3D view = DiagonalView();
  PArray<MbPolygon3D> outs(0, 10, true);
  for (auto _ : state) {
    CalculateOuts(*solid, view, 0, 0.01, outs);
    benchmark::DoNotOptimize(outs.Count());
  }
  state.counters["polygons"] = outs.Count();
  solid->Release();
}

void BM_CalculateOutsHoledBox(benchmark::State& state) {
  Outs(state, testkit::MakeHoledBox(testkit::BrepForm::Bare));
}
BENCHMARK(BM_CalculateOutsHoledBox);

void BM_CalculateOutsSphere(benchmark::State& state) {
  Outs(state, testkit::MakeSphere(MbCartPoint3D(0, 0, 0), 2, testkit::BrepForm::Bare));
}
BENCHMARK(BM_CalculateOutsSphere);

} // namespace
