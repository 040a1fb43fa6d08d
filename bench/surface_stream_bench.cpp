// Writing and reading 1,000 objects of each class of the surface library through the object stream
// (each with parts of its own: a bounded surface its basis and contours, a curve its surface and 2D
// curve), and a mixed document of all of them, against a memcpy of the same bytes. Each benchmark
// reports "x_memcpy": its time per document over the time of copying the document's bytes once into one warm
// buffer, and "x_memcpy_new" the same over a copy into newly mapped memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "bench/surface_stream_documents.h"

namespace {

using surface_stream::Document;
using surface_stream::kKinds;
using surface_stream::kNames;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The mean time of copying the bytes once, over a loop of copies into one buffer (as a memcpy
// benchmark measures it).
double MemcpySeconds(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> copy(bytes.size());
  const int copies = 2000;
  Clock::time_point t0 = Clock::now();
  for (int i = 0; i < copies; ++i) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  return Seconds(t0, Clock::now()) / copies;
}

// The mean time of copying the bytes once into memory of its own, new to the process (as a document's
// bytes arrive in a reader's buffer): the pages are mapped for each copy and given back after it.
double FreshMemcpySeconds(const std::vector<uint8_t>& bytes) {
  const int copies = 200;
  double total = 0.0;
  for (int i = 0; i < copies; ++i) {
    Clock::time_point t0 = Clock::now();
    void* page = mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 0.0;
    std::memcpy(page, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(page);
    benchmark::ClobberMemory();
    total += Seconds(t0, Clock::now());
    munmap(page, bytes.size());
  }
  return total / copies;
}

void Report(benchmark::State& state, const Document& doc, double total) {
  const double per = state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0.0;
  state.counters["x_memcpy"] = per / MemcpySeconds(doc.bytes);
  const double fresh = FreshMemcpySeconds(doc.bytes);
  state.counters["x_memcpy_new"] = fresh > 0.0 ? per / fresh : 0.0;
  state.counters["bytes"] = static_cast<double>(doc.bytes.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(doc.items.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.bytes.size()));
  state.SetLabel(kNames[state.range(0)]);
}

void BM_SurfaceStreamWrite(benchmark::State& state) {
  Document doc(static_cast<int>(state.range(0)));
  for (GeometricItem* item : doc.items) item->SetFlag(item->GetUseCount() > 1 ? 1 : 0);
  double total = 0.0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    writer w;
    for (GeometricItem* item : doc.items) w.writeObjectPointer(item);
    benchmark::DoNotOptimize(w.Bytes().data());
    double t = Seconds(t0, Clock::now());
    total += t;
    state.SetIterationTime(t);
  }
  Report(state, doc, total);
}
BENCHMARK(BM_SurfaceStreamWrite)->DenseRange(0, kKinds)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SurfaceStreamRead(benchmark::State& state) {
  Document doc(static_cast<int>(state.range(0)));
  std::vector<GeometricItem*> got;
  got.reserve(doc.items.size());
  double total = 0.0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    {
      reader r(doc.bytes.data(), doc.bytes.size());
      for (size_t i = 0; i < doc.items.size(); ++i) {
        auto* item = static_cast<GeometricItem*>(r.readObjectPointer());
        if (item && item->useCount++ == 0) got.push_back(item);
      }
    }
    double t = Seconds(t0, Clock::now());
    total += t;
    state.SetIterationTime(t);
    for (GeometricItem* item : got) item->Release();
    got.clear();
  }
  Report(state, doc, total);
}
BENCHMARK(BM_SurfaceStreamRead)->DenseRange(0, kKinds)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
