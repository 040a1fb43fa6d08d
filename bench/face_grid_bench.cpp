// The face grids of the holed box (66 faces: 6 planes, two of them with 60 holes, and 60 hole
// cylinders), every face triangulated for display as the viewer asks (sag 0.01, space points and
// normals, boundary space points), and the reading of the holed box's bounded document with its
// faces' curve-bounded surfaces rebuilt from the loops; and the side of the kit's cylinder at sags
// beyond its lattice's cap, with and without the advancing front's bins.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/grid.h"
#include "vw3surf/grid/tesseral_loop.h"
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

// The side of the kit's cylinder (radius 2, height 3) at sags so fine that its lattice is laid
// coarser than asked, as the lattice-cap test grids it: parameters only at 0.001 (first argument 1)
// or points and normals at 5e-7 (0). The advancing front closes the strip along both circles over
// the lattice vertices of the boundary cells, searching with its bins (second argument 1) or by the
// plain scans over its groups (0), which give the same triangles; they are counted.
void BM_CoarsenedFaceGrid(benchmark::State& state) {
  MbSolid* solid = testkit::WithIntersectionEdges(
      testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 3, testkit::BrepForm::Bare));
  const MbFace& side = *solid->GetShell()->GetFace(0);
  const bool params = state.range(0) == 1;
  detail::SetTesseralIndex(state.range(1) == 1);
  size_t triangles = 0;
  for (auto _ : state) {
    MbGrid grid;
    side.CalculateGrid(params ? 0.001 : 5e-7, params ? grt_Params : grt_PointsNormals, true, grid);
    triangles = grid.triangles.Count();
    benchmark::DoNotOptimize(grid.triangles.GetAddr());
  }
  detail::SetTesseralIndex(true);
  state.counters["triangles"] = static_cast<double>(triangles);
  solid->Release();
}
BENCHMARK(BM_CoarsenedFaceGrid)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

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
