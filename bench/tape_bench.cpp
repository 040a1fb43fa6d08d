// Object stream: writing and reading 100,000 small objects, a tenth of the references shared; a
// value record written after a large stream on the same thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/placement3d.h"

namespace {

class BenchItem : public TapeBase {
public:
  BenchItem() = default;
  explicit BenchItem(TapeInit) {}
  static void Read(reader& r, BenchItem* p) { r >> p->id >> p->x >> p->y >> p->z; }
  static void Write(writer& w, const BenchItem* p) { w << p->id << p->x << p->y << p->z; }
  int32_t id = 0;
  double x = 0, y = 0, z = 0;
};

} // namespace

TAPE_REGISTER(BenchItem);

namespace {

constexpr int kReferences = 100000;
constexpr int kSharedPool = 1000;

// 90,000 references to objects of their own and 10,000 to a pool of shared objects, each of
// which is written once and referred back to afterwards.
struct Scene {
  std::vector<std::unique_ptr<BenchItem>> own;
  std::vector<std::unique_ptr<BenchItem>> pool;
  std::vector<const BenchItem*> refs;
  Scene() {
    for (int i = 0; i < kSharedPool; ++i) {
      pool.push_back(std::make_unique<BenchItem>());
      pool.back()->id = i;
      pool.back()->SetFlag(1);
    }
    for (int i = 0; i < kReferences; ++i) {
      if (i % 10 == 9) {
        refs.push_back(pool[(i / 10) % kSharedPool].get());
      } else {
        own.push_back(std::make_unique<BenchItem>());
        own.back()->id = i;
        own.back()->x = i * 0.5;
        refs.push_back(own.back().get());
      }
    }
  }
};

const Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Write(const Scene& s, writer& w) {
  for (const BenchItem* p : s.refs) w.writeObjectPointer(p);
}

void BM_TapeWrite(benchmark::State& state) {
  const Scene& s = TheScene();
  size_t bytes = 0;
  for (auto _ : state) {
    writer w;
    Write(s, w);
    bytes = w.Bytes().size();
    benchmark::DoNotOptimize(w.Bytes().data());
  }
  state.SetItemsProcessed(state.iterations() * kReferences);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TapeWrite)->Unit(benchmark::kMillisecond);

void BM_TapeRead(benchmark::State& state) {
  writer w;
  Write(TheScene(), w);
  const std::vector<uint8_t>& bytes = w.Bytes();
  for (auto _ : state) {
    reader r(bytes.data(), bytes.size());
    for (int i = 0; i < kReferences; ++i) benchmark::DoNotOptimize(r.readObjectPointer());
    state.PauseTiming();
    for (uint32_t i = 0; i < r.RegisteredCount(); ++i) delete r.RegisteredObject(i);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kReferences);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TapeRead)->Unit(benchmark::kMillisecond);

// A plain copy of the same bytes, the floor that writing and reading are measured against.
void BM_TapeMemcpySameBytes(benchmark::State& state) {
  writer w;
  Write(TheScene(), w);
  const std::vector<uint8_t>& bytes = w.Bytes();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TapeMemcpySameBytes)->Unit(benchmark::kMillisecond);

// The floor of any reader of these bytes: the same objects made by hand from them, with only the
// framing a reader needs to know a record from a back reference (no checks, no table).
void BM_TapeReadByHand(benchmark::State& state) {
  writer w;
  Write(TheScene(), w);
  const std::vector<uint8_t>& bytes = w.Bytes();
  std::vector<BenchItem*> made;
  made.reserve(kReferences);
  for (auto _ : state) {
    made.clear();
    const uint8_t* p = bytes.data() + tapeHeaderSize;
    const uint8_t* end = bytes.data() + bytes.size();
    while (p < end) {
      if (*p == 1) { // a back reference
        p += 5;
        continue;
      }
      uint32_t length = 0;
      if (*p == 2) { // class by name
        uint16_t n = 0;
        std::memcpy(&n, p + 1, 2);
        p += 3 + n;
      } else {
        p += 5;
      }
      std::memcpy(&length, p, 4);
      p += 4;
      BenchItem* item = new BenchItem(TapeInit());
      std::memcpy(&item->id, p, 4);
      std::memcpy(&item->x, p + 4, 8);
      std::memcpy(&item->y, p + 12, 8);
      std::memcpy(&item->z, p + 20, 8);
      p += length;
      made.push_back(item);
    }
    benchmark::DoNotOptimize(made.data());
    state.PauseTiming();
    for (BenchItem* item : made) delete item;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kReferences);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TapeReadByHand)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// One placement written as a value record by a writer of its own, its bytes handed over.
size_t WriteValueRecord() {
  writer w;
  w << MbPlacement3D(MbCartPoint3D(1.0, 2.0, 3.0), MbVector3D(0.0, 0.0, 1.0), MbVector3D(1.0, 0.0, 0.0),
                     false);
  return w.Bytes().size();
}

// One value record, by a writer of its own, on a fresh thread that has filled 50 MB of other memory
// (0) or on a thread that has written a 50 MB stream before (1). An empty writer comes first in both cases:
// after the large stream it takes the thread's spare buffer as that stream left it and hands it back holding
// its header alone, so that the record's writer has to grow the buffer it takes.
void BM_TapeValueRecordAfterLargeStream(benchmark::State& state) {
  const bool after = state.range(0) != 0;
  // Written in pieces of 4 KB, as records are written: the buffer grows by doubling to 64 MB.
  const std::vector<uint8_t> chunk(4096, 0x5a);
  for (auto _ : state) {
    double seconds = 0.0;
    size_t bytes = 0;
    std::thread worker([&] {
      if (after) {
        writer large;
        for (int i = 0; i < 50 * 256; ++i) large.putln(chunk.data(), chunk.size());
        bytes += large.Bytes().size();
      } else {
        // As much memory filled without a stream: the large stream pushes the caches out (the
        // code and data the record's writer then reads come from memory), and so does this.
        std::vector<uint8_t> other(size_t(50) << 20, 0x5a);
        bytes += other[bytes % other.size()];
      }
      {
        writer empty;
        bytes += empty.Bytes().size();
      }
      const auto start = std::chrono::steady_clock::now();
      bytes += WriteValueRecord();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    worker.join();
    benchmark::DoNotOptimize(bytes);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_TapeValueRecordAfterLargeStream)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("after_large_stream")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

} // namespace
