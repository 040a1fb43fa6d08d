// Opening the holed box's part document (66 faces, 192 edges, 128 vertices) as a host does: the
// catalog file opened, CREATEREADER3D, ReadDocument, the document deleted. Its floor is what no
// reader can avoid: the file's bytes read, and the shell read from the same stream bytes
// (BM_HoledBoxPartFloor).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/scene/part_document.h"
#include "vw3scene/model/document.h"
#include "vw3topo/topology/solid.h"

namespace {

struct HoledBoxDocument {
  std::string path;
  std::vector<uint8_t> shellBytes; // the shell as a whole stream, for the floor
  HoledBoxDocument() : path("/tmp/vw3scene_bench_" + std::to_string(::getpid()) + ".m3d") {
    MbSolid* solid = testkit::MakeHoledBox(testkit::BrepForm::Bare);
    testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(*solid)), path);
    writer out;
    out.writeObjectPointer(solid->GetShell());
    shellBytes = out.Bytes();
    solid->Release();
  }
  ~HoledBoxDocument() { std::remove(path.c_str()); }
};

const HoledBoxDocument& Document() {
  static const HoledBoxDocument document;
  return document;
}

void BM_HoledBoxPartRead(benchmark::State& state) {
  const HoledBoxDocument& d = Document();
  for (auto _ : state) {
    Catalog catalog(d.path.c_str(), catalogRead);
    std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, catalog));
    VertalDocument* document = reader->ReadDocument();
    if (document == nullptr) state.SkipWithError("the document did not read");
    benchmark::DoNotOptimize(document);
    delete document;
  }
}
BENCHMARK(BM_HoledBoxPartRead);

void BM_HoledBoxPartFloor(benchmark::State& state) {
  const HoledBoxDocument& d = Document();
  for (auto _ : state) {
    std::FILE* file = std::fopen(d.path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(bytes.data());
    reader in(d.shellBytes.data(), d.shellBytes.size());
    TapeBase* shell = in.readObjectPointer();
    benchmark::DoNotOptimize(shell);
    in.Discard(shell);
  }
}
BENCHMARK(BM_HoledBoxPartFloor);

} // namespace
