// A chain of 520 trimmed curves, each the piece [0.1, 1] of the next, read from a document (past the
// reader's nesting cap, as the curve fuzz target's seed has it): reading alone, and reading with the
// whole use a host makes of it (testkit/stream_use.h). Also a chain of 500 pieces over a contour of
// 520 segments, each piece a little shorter than the one below, so that every level holds about 520
// breaks: reading it refreshes the break list of every level.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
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

std::vector<uint8_t> ChainOverContourDocument() {
  constexpr int kSegments = 520, kLevels = 500;
  MbContour* contour = new MbContour();
  for (int i = 0; i < kSegments; ++i)
    contour->AddSegment(
        new MbLineSegment(MbCartPoint(i, 0.1 * (i % 2)), MbCartPoint(i + 1, 0.1 * ((i + 1) % 2))));
  contour->AddRef();
  const double length = contour->GetTMax() - contour->GetTMin();
  writer w;
  for (int i = 0; i < kLevels; ++i) w.BeginRecord("MbTrimmedCurve");
  w.writeObjectPointer(contour); // the innermost basis
  // Level k (from the innermost) is the piece [0.0005, L - 0.0005] of the level below, of length L.
  std::vector<double> below(kLevels);
  double l = length;
  for (int k = 0; k < kLevels; ++k) {
    below[k] = l;
    l -= 0.001;
  }
  for (int k = 0; k < kLevels; ++k) {
    w << 0.0005 << below[k] - 0.0005 << int32_t(1);
    w.EndRecord();
  }
  contour->Release();
  return w.Bytes();
}

void BM_TrimmedChainOverContourRead(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ChainOverContourDocument();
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
BENCHMARK(BM_TrimmedChainOverContourRead)->Unit(benchmark::kMillisecond);

} // namespace
