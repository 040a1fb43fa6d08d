// The catalog tree window: loading a catalog of 10^4 entries (100 sections of 99 leaves) into it.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/vrtsys/tree/tree_for_catalog.h"

namespace {

// Builds one in-memory catalog of 100 sections with 99 leaves each, attaches it to a tree window,
// and times repeated SetNewNameCatalog calls. Catalog, parent and window are made before the loop,
// so their cost stays out of the result.
void BM_CatalogTreeFill(benchmark::State& state) {
  TWindow parent(nullptr, "p");
  parent.Create();
  CatalogForTree memory(EntryName("types attributes library"));
  for (int s = 0; s < 100; ++s) {
    // Back to the root first, because the previous pass left the catalog inside its own section.
    memory.Enter(memory.Root());
    memory.Enter(memory.md(EntryName("Раздел " + std::to_string(s)), 4));
    for (int t = 0; t < 99; ++t) memory.md(EntryName(s * 100 + t), 8);
  }
  auto* tree = new TreeForCatalog("", &parent, "types attributes library", 4, 8, 1, 0, 0, 200, 300,
                                  {16213, 16214, 16215, 16216, 16217, 16218, 16219, 16220, 16221, 16222},
                                  16202, {4, 5, 0, 1, 2, 3}, "", ThisInstance(), 0x05400001, &memory);
  tree->Create();
  for (auto _ : state) {
    tree->SetNewNameCatalog();
    benchmark::DoNotOptimize(tree->GetCount());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CatalogTreeFill)->Unit(benchmark::kMillisecond);

} // namespace
