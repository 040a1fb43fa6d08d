// Writing and reading the holed box (66 faces, 192 edges, 128 vertices) through the object stream,
// and its deep copy. The document is written once and its bytes kept, so that every reading run
// reads the same document; both forms, the faces on bare surfaces and on curve-bounded ones.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "vw3topo/topology/solid.h"

namespace {

const std::vector<uint8_t>& HoledBoxBytes(testkit::BrepForm form) {
  static const std::vector<uint8_t> bytes[2] = {[] {
                                                  MbSolid* s = testkit::MakeHoledBox(testkit::BrepForm::Bare);
                                                  std::vector<uint8_t> b = testkit::SolidBytes(*s);
                                                  s->Release();
                                                  return b;
                                                }(),
                                                [] {
                                                  MbSolid* s =
                                                      testkit::MakeHoledBox(testkit::BrepForm::Bounded);
                                                  std::vector<uint8_t> b = testkit::SolidBytes(*s);
                                                  s->Release();
                                                  return b;
                                                }()};
  return bytes[form == testkit::BrepForm::Bare ? 0 : 1];
}

void BM_HoledBoxRead(benchmark::State& state) {
  const auto form = static_cast<testkit::BrepForm>(state.range(0));
  const std::vector<uint8_t>& bytes = HoledBoxBytes(form);
  for (auto _ : state) {
    uint32_t failure = 0;
    MbSolid* solid = testkit::ReadSolid(bytes, failure);
    benchmark::DoNotOptimize(solid);
    if (solid != nullptr) solid->Release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_HoledBoxRead)->Arg(0)->Arg(1);

void BM_HoledBoxWrite(benchmark::State& state) {
  MbSolid* solid = testkit::MakeHoledBox(static_cast<testkit::BrepForm>(state.range(0)));
  for (auto _ : state) {
    std::vector<uint8_t> bytes = testkit::SolidBytes(*solid);
    benchmark::DoNotOptimize(bytes.data());
  }
  solid->Release();
}
BENCHMARK(BM_HoledBoxWrite)->Arg(0)->Arg(1);

// The deep copy of the holed box (the solid's copy) in both forms.
void BM_HoledBoxDeepCopy(benchmark::State& state) {
  const testkit::BrepForm form = state.range(0) == 0 ? testkit::BrepForm::Bare : testkit::BrepForm::Bounded;
  MbSolid* solid = testkit::MakeHoledBox(form);
  for (auto _ : state) {
    MbSolid* copy = solid->Duplicate();
    ++copy->useCount;
    benchmark::DoNotOptimize(copy->GetFacesCount());
    copy->Release();
  }
  solid->Release();
}
BENCHMARK(BM_HoledBoxDeepCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
