// The common controls: filling a tree view of 10^4 items and a grid of 10^4 × 10 cells.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/winui/common/tree_window.h"
#include "platform/winui/common/vbx_control.h"

namespace {

// Times filling two controls from empty, a tree view and a grid. Each pass creates its control,
// fills it, reads something back and deletes it, so creation and destruction are part of the
// measured time; only the parent window is shared between passes.
void BM_TreeFill(benchmark::State& state) {
  TWindow parent(nullptr, "p");
  parent.Create();
  for (auto _ : state) {
    auto* tree = new TTreeWindow(&parent, 1, 0, 0, 200, 300);
    tree->Create();
    // 100 sections of 99 items each.
    for (int32_t s = 0; s < 100; ++s) {
      // The returned handle is the parent under which the 99 items go.
      const HTREEITEM section = tree->InsertItem(TVI_ROOT, TVI_LAST, "Раздел " + std::to_string(s), 0, 1);
      for (int32_t t = 0; t < 99; ++t) tree->InsertItem(section, TVI_LAST, "Тип " + std::to_string(t), 2, 3);
    }
    benchmark::DoNotOptimize(tree->GetCount());
    delete tree;
  }
  // 100 sections plus 100 × 99 items make 10,000 insertions per pass.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TreeFill)->Unit(benchmark::kMillisecond);

void BM_GridFill(benchmark::State& state) {
  TWindow parent(nullptr, "p");
  parent.Create();
  for (auto _ : state) {
    auto* grid = new TVbxControl(&parent, 1, 0, 0, 400, 300);
    grid->Create();
    // One row and one column more than are filled, since the loops start at index 1 and leave row
    // 0 and column 0 untouched.
    grid->SetProp(VBXP_ROWS, 10001);
    grid->SetProp(VBXP_COLS, 11);
    for (int32_t r = 1; r <= 10000; ++r)
      for (int32_t c = 1; c <= 10; ++c) grid->SetCellText(r, c, std::to_string(r * c));
    benchmark::DoNotOptimize(grid->GetCellText(5000, 5));
    delete grid;
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond);

} // namespace
