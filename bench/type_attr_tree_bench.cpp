// The type-library tree: a refresh (a load of the pane) over 10^4 types in 100 sections, from a
// library file and from the memory library of the local types. Each refresh reads each type file once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "vrtattr/dialogs/type_attr_tree.h"

namespace {

// Times a refresh of the type tree from two sources, a library file on disk and a library held in
// memory. Both benchmarks put the same types in through Fill, create the tree, and pass it to
// Refresh, which holds the only timed loop. Refresh tells the sources apart by the path: an empty
// one means the library the tree was constructed with.
constexpr int sections = 100;
constexpr int typesPerSection = 100;

void Fill(LibTypeAttr& lib) {
  for (int s = 0; s < sections; ++s) {
    const std::string section = "Раздел " + std::to_string(s);
    for (int t = 0; t < typesPerSection; ++t) {
      AtAttributeType type;
      type.SetName("Тип " + std::to_string(s * typesPerSection + t));
      // Runs on across sections, so no number repeats: s = 2, t = 5 gives 1e11 + 205.
      type.SetNumber(1e11 + s * typesPerSection + t);
      lib.AddToLib(type, section, false);
    }
  }
}

void Refresh(benchmark::State& state, TypeAttrTree& tree, const std::string& path) {
  // Taken before the loop, so files read earlier are left out of the per-refresh average.
  const int64_t readBefore = tree.TypeFilesRead();
  for (auto _ : state) {
    const bool loaded = path.empty() ? tree.SetNewNameCatalog() : tree.SetNewNameCatalog(path);
    benchmark::DoNotOptimize(loaded);
    benchmark::DoNotOptimize(tree.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * sections * typesPerSection);
  state.counters["type files read per refresh"] =
      static_cast<double>(tree.TypeFilesRead() - readBefore) / static_cast<double>(state.iterations());
}

void BM_TypeTreeRefreshFile(benchmark::State& state) {
  char pattern[] = "/tmp/type_tree_bench_XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  // mkstemp has created a file under the bare pattern to reserve the name; the library goes beside
  // it with a suffix, hence the two unlink calls at the end.
  const std::string path = std::string(pattern) + ".qla";
  {
    LibTypeAttr lib(path, catalogReadWrite);
    Fill(lib);
    lib.Close();
  }
  TWindow parent(nullptr, "p");
  parent.Create();
  // The tree starts without a library here; the path given to Refresh supplies it.
  TPointer<LibTypeAttr> none;
  auto* tree = new TypeAttrTree("", none, &parent, 379, 0, 0, 200, 300);
  tree->Create();
  Refresh(state, *tree, path);
  tree->DeleteCatalog();
  unlink(path.c_str());
  unlink(pattern);
}
BENCHMARK(BM_TypeTreeRefreshFile)->Unit(benchmark::kMillisecond);

void BM_TypeTreeRefreshLocalTypes(benchmark::State& state) {
  PArray<AtAttributeType> empty;
  TPointer<LibTypeAttr> memory(new LibTypeAttr(empty));
  Fill(*memory);
  TWindow parent(nullptr, "p");
  parent.Create();
  auto* tree = new TypeAttrTree("", memory, &parent, 379, 0, 0, 200, 300);
  tree->Create();
  Refresh(state, *tree, "");
  tree->DeleteCatalog();
}
BENCHMARK(BM_TypeTreeRefreshLocalTypes)->Unit(benchmark::kMillisecond);

} // namespace
