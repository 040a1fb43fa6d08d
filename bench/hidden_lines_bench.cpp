// Exact hidden lines of the holed box (66 faces, 192 edges, 60 holes), read from its stored bytes,
// viewed from (1, 1, 1) in a parallel projection: CalculateHiddenLines into polygons at the
// display sag. The solid stays alive across the runs and one run is made before timing, so the
// faces' sample nets are cached, as they are for a viewer repainting the same part. Median of 5.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/solid.h"

namespace {

MbSolid* ReadHoledBox() {
  // As a modeller leaves it: every edge on an intersection curve of its faces' surfaces, which
  // the classification of pieces by their faces' normals reads.
  MbSolid* made = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
  const std::vector<uint8_t> bytes = testkit::SolidBytes(*made);
  made->Release();
  uint32_t failure = 0;
  MbSolid* read = testkit::ReadSolid(bytes, failure);
  if (read == nullptr) return nullptr;
  // The stored edges must come back on their intersection curves, or the figure measures another
  // calculation.
  PArray<MbCurveEdge> edges(0, 10, false);
  read->GetEdgesArray(edges);
  for (const MbCurveEdge* e : edges) {
    if (e == nullptr || e->GetCurve() == nullptr || e->GetCurve()->IsA() != gt_SurfaceIntersectionCurve) {
      read->Release();
      return nullptr;
    }
  }
  return read;
}

void BM_CalculateHiddenLinesHoledBox(benchmark::State& state) {
  MbSolid* solid = ReadHoledBox();
  if (solid == nullptr) {
    state.SkipWithError("the holed box was not read with its intersection edges");
    return;
  }
  const MbVector3D z(1, 1, 1);
  const MbPlacement3D view(MbCartPoint3D(0, 0, 0), z, MbVector3D(0, 0, 1) | z, false);
  const double sag = Math3D::visualSag;
  PArray<MbPolygon3D> visible(0, 20, true), hidden(0, 20, true), smoothVisible(0, 20, true),
      smoothHidden(0, 20, true);
  CalculateHiddenLines(*solid, view, 0, sag, visible, hidden, smoothVisible, smoothHidden);
  for (auto _ : state) {
    CalculateHiddenLines(*solid, view, 0, sag, visible, hidden, smoothVisible, smoothHidden);
    benchmark::DoNotOptimize(visible.Count());
  }
  state.counters["visible"] = visible.Count();
  state.counters["hidden"] = hidden.Count();
  solid->Release();
}
BENCHMARK(BM_CalculateHiddenLinesHoledBox)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
