// Type libraries in memory: storing 10,000 new types with replacement (each store searches the whole
// library by name: the name index answers at once), collecting them back, and finding one type among
// 10,000 in 100 sections, through the index and, for comparison, by the depth-first walk.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "vrtattr/model/lib_type_attr.h"

namespace {

constexpr int kTypes = 10000;
constexpr int kSections = 100;

double Number(int i) { return 1.0e6 + i; }

std::unique_ptr<LibTypeAttr> EmptyLibrary() {
  PArray<AtAttributeType> none;
  return std::make_unique<LibTypeAttr>(none);
}

void BM_StoreNewTypes(benchmark::State& state) {
  AtAttributeType type;
  for (auto _ : state) {
    std::unique_ptr<LibTypeAttr> lib = EmptyLibrary();
    for (int i = 0; i < kTypes; ++i) {
      type.SetNumber(Number(i));
      lib->AddToLib(type, "", true);
    }
    benchmark::DoNotOptimize(lib->EntryCount());
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
}
BENCHMARK(BM_StoreNewTypes)->Unit(benchmark::kMillisecond);

// 10,000 types, 100 in each of 100 sections.
LibTypeAttr& SectionedLibrary() {
  static std::unique_ptr<LibTypeAttr> lib;
  if (lib == nullptr) {
    lib = EmptyLibrary();
    AtAttributeType type;
    for (int i = 0; i < kTypes; ++i) {
      type.SetNumber(Number(i));
      lib->AddToLib(type, "раздел " + std::to_string(i % kSections), false);
    }
  }
  return *lib;
}

void BM_CollectTypes(benchmark::State& state) {
  LibTypeAttr& lib = SectionedLibrary();
  for (auto _ : state) {
    PArray<AtAttributeType> out;
    lib.PutFromCatalogToArray(out);
    benchmark::DoNotOptimize(out.Count());
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
}
BENCHMARK(BM_CollectTypes)->Unit(benchmark::kMillisecond);

void BM_FindInLib(benchmark::State& state) {
  LibTypeAttr& lib = SectionedLibrary();
  for (auto _ : state) {
    std::unique_ptr<AtAttributeType> found(lib.FindInLib("", Number(kTypes - 1)));
    benchmark::DoNotOptimize(found.get());
  }
}
BENCHMARK(BM_FindInLib)->Unit(benchmark::kMicrosecond);

void BM_FindByWalk(benchmark::State& state) {
  LibTypeAttr& lib = SectionedLibrary();
  std::string name;
  CreateNameFromNumber(Number(kTypes - 1), name);
  for (auto _ : state) {
    std::string path;
    benchmark::DoNotOptimize(lib.GetSibling(lib.Root(), EntryName(name), path));
  }
}
BENCHMARK(BM_FindByWalk)->Unit(benchmark::kMicrosecond);

} // namespace
