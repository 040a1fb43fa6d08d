// Reading and using the damaged documents found by fuzzing: every object read goes through every
// operation of the 2D curve interface (testkit/stream_use.h), a few hundred operations per
// document.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testkit/stream_use.h"

namespace {

const char* const kDocuments[] = {
    "hang-arc-box-fuzzed.tape",           "hang-arc-box-huge-trims.tape",
    "hang-length-evaluation-fuzzed.tape", "hang-length-evaluation-unbounded.tape",
    "oom-polygon-unbounded-walk.tape",    "slow-and-roundtrip-deep-chain.tape",
};

void BM_UseDamagedDocument(benchmark::State& state) {
  const std::string name = kDocuments[state.range(0)];
  std::ifstream in(std::string(VW_DAMAGED_DOCUMENTS) + "/" + name, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  state.SetLabel(name);
  for (auto _ : state) benchmark::DoNotOptimize(testkit::UseStream(bytes.data(), bytes.size()));
}
BENCHMARK(BM_UseDamagedDocument)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace
