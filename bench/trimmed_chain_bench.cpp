// A chain of 520 trimmed curves, each the piece [0.1, 1] of the next, read from a document (past the
// reader's nesting cap, as the curve fuzz target's seed has it): reading alone, and reading with the
// whole use a host makes of it (testkit/stream_use.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/vw2math/curve/curve.h"
#include "platform/vw3doc/tape.h"
#include "testkit/stream_use.h"

namespace {

std::vector<uint8_t> ChainDocument() {
  const unsigned depth = tapeMaxDepth + 8;
  writer w;
  for (unsigned i = 0; i < depth; ++i) w.BeginRecord("MbTrimmedCurve");
  w << uint8_t(0); // the innermost basis: null
  for (unsigned i = 0; i < depth; ++i) {
    w << 0.1 << 1.0 << int32_t(1);
    w.EndRecord();
  }
  return w.Bytes();
}

void BM_TrimmedChainRead(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ChainDocument();
  for (auto _ : state) {
    reader r(bytes.data(), bytes.size());
    TapeBase* got = r.readObjectPointer();
    if (MbCurve2D* c = dynamic_cast<MbCurve2D*>(got)) {
      c->AddRef();
      benchmark::DoNotOptimize(c->GetTMax());
      c->Release();
    } else {
      r.Discard(got);
    }
  }
}
BENCHMARK(BM_TrimmedChainRead)->Unit(benchmark::kMillisecond);

void BM_TrimmedChainUse(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ChainDocument();
  for (auto _ : state) benchmark::DoNotOptimize(testkit::UseStream(bytes.data(), bytes.size()));
}
BENCHMARK(BM_TrimmedChainUse)->Unit(benchmark::kMillisecond);

} // namespace
