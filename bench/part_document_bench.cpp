// Opening the holed box's part document (66 faces, 192 edges, 128 vertices) as a host does: the
// catalog file opened, CREATEREADER3D, ReadDocument, the document deleted. Its floor is what no
// reader can avoid: the file's bytes read, and the shell read from the same stream bytes
// (BM_HoledBoxPartFloor). Faces on the bare surfaces, edges on their faces' surfaces; scene_bench
// opens the box as a modeller leaves it.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/scene_fixtures.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3topo/topology/solid.h"

namespace {

const scenebench::PartFile& File() {
  static const std::unique_ptr<scenebench::PartFile> file = [] {
    MbSolid* solid = testkit::MakeHoledBox(testkit::BrepForm::Bare);
    auto made = std::make_unique<scenebench::PartFile>(*solid, "vw3scene_bench");
    solid->Release();
    return made;
  }();
  return *file;
}

void BM_HoledBoxPartRead(benchmark::State& state) {
  const scenebench::PartFile& file = File();
  for (auto _ : state)
    if (!scenebench::OpenPart(file)) state.SkipWithError("the document did not read");
}
BENCHMARK(BM_HoledBoxPartRead);

void BM_HoledBoxPartFloor(benchmark::State& state) {
  const scenebench::PartFile& file = File();
  for (auto _ : state) scenebench::ReadPartFloor(file);
}
BENCHMARK(BM_HoledBoxPartFloor);

} // namespace
