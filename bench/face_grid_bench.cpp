// The face grids of the holed box (66 faces: 6 planes, two of them with 60 holes, and 60 hole
// cylinders), every face triangulated for display as the viewer asks (sag 0.01, space points and
// normals, boundary space points), and the reading of the holed box's bounded document with its
// faces' curve-bounded surfaces rebuilt from the loops.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/grid.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

void BM_HoledBoxGrid(benchmark::State& state) {
  MbSolid* solid = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bare));
  const MbFaceShell& shell = *solid->GetShell();
  size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (unsigned i = 0; i < shell.GetFacesCount(); ++i) {
      MbGrid grid;
      shell.GetFace(static_cast<int>(i))->CalculateGrid(0.01, grt_PointsNormals, true, grid);
      triangles += grid.triangles.Count() + 2 * grid.quadrangles.Count();
      benchmark::DoNotOptimize(grid.points.Count());
    }
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  solid->Release();
}
BENCHMARK(BM_HoledBoxGrid)->Unit(benchmark::kMillisecond);

// Stream to solid (and its release, as the stream benchmarks count it) of the holed box's bounded
// document with every edge on an intersection curve: the contours rebuilt from the images the
// edges carry. BM_HoledBoxRead/1 reads the kit's own bounded document.
void BM_HoledBoxReadRebuilt(benchmark::State& state) {
  MbSolid* made = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
  const std::vector<uint8_t> bytes = testkit::SolidBytes(*made);
  made->Release();
  for (auto _ : state) {
    uint32_t failure = 0;
    MbSolid* solid = testkit::ReadSolid(bytes, failure);
    benchmark::DoNotOptimize(solid);
    if (solid != nullptr) solid->Release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_HoledBoxReadRebuilt)->Unit(benchmark::kMicrosecond);

} // namespace
