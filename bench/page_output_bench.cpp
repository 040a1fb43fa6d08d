// Page output of the holed box's part document (66 faces, 192 edges), seen in orientation 7, onto
// an A4 PDF page (595 x 842 points).
//
// BM_HiddenLinePage prints the page in the hidden-line mode: OutPage fits the view, calls the
// hidden-line calculation (CalculateHiddenLines) and draws its polygons; the calculation alone in
// the page's view is BM_LineCalculationFloor, the floor of the page. BM_EdgeLinePage is the same
// page with a stand-in calculation that gives every edge's polygon as a visible line;
// BM_EmptyPdfPage is what making and writing the page costs with nothing drawn.
// BM_ShadedPage prints the page shaded, rendered off-screen in the number of tiles given (the
// largest raster block set so that the split gives them); the time per tile is reported.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/scene_fixtures.h"
#include "core/containers/parray.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/vwprint/view_opt.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3scene/model/document.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/memory_dc_output.h"
#include "vw3scene/view/vis_polys.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/hidden/polygon3d_solid.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/solid.h"

namespace {

void EdgeLines(const SArray<MbLump>& lumps, const MbPlacement3D&, double, double sag,
               PArray<MbPolygon3DSolid>& visible, PArray<MbPolygon3DSolid>& hidden,
               PArray<MbPolygon3DSolid>& visibleSmooth, PArray<MbPolygon3DSolid>& hiddenSmooth) {
  visible.HardFlush();
  hidden.HardFlush();
  visibleSmooth.HardFlush();
  hiddenSmooth.HardFlush();
  for (const MbLump& lump : lumps) {
    PArray<MbCurveEdge> edges(0, 20, false);
    lump.solid->GetEdgesArray(edges);
    for (unsigned i = 0; i < edges.Count(); ++i) {
      if (edges[i]->GetCurve() == nullptr) continue;
      MbPolygon3D* polygon = new MbPolygon3D();
      edges[i]->GetCurve()->CalculatePolygon(sag, *polygon);
      visible.Add(new MbPolygon3DSolid(lump.component, polygon));
    }
  }
}

HiddenLinesCalculator HiddenLines() { return static_cast<HiddenLinesCalculator>(&CalculateHiddenLines); }

scenebench::PageScene& TheScene() {
  static const std::unique_ptr<scenebench::PageScene> scene = [] {
    MbSolid* solid = scenebench::ModelledHoledBox();
    auto made = std::make_unique<scenebench::PageScene>(*solid);
    solid->Release();
    return made;
  }();
  return *scene;
}

void BM_HiddenLinePage(benchmark::State& state) {
  scenebench::PageScene& scene = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(scene.Page(renderHiddenLines));
}
BENCHMARK(BM_HiddenLinePage)->Unit(benchmark::kMillisecond);

void BM_EdgeLinePage(benchmark::State& state) {
  scenebench::PageScene& scene = TheScene();
  SetLineCalculators(EdgeLines, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(scene.Page(renderHiddenLines));
  SetLineCalculators(HiddenLines(), nullptr);
}
BENCHMARK(BM_EdgeLinePage)->Unit(benchmark::kMillisecond);

void BM_LineCalculationFloor(benchmark::State& state) {
  scenebench::PageScene& scene = TheScene();
  D3VisPolys lists;
  for (auto _ : state) scenebench::PageLineCalculation(scene, lists);
}
BENCHMARK(BM_LineCalculationFloor)->Unit(benchmark::kMillisecond);

// What every page costs before anything is drawn: the PDF page made and written.
void BM_EmptyPdfPage(benchmark::State& state) {
  TheScene();
  const std::string path = "/tmp/page_output_bench_empty.pdf";
  for (auto _ : state) DeleteDC(CreatePdfDC(path.c_str(), 595, 842));
  std::remove(path.c_str());
}
BENCHMARK(BM_EmptyPdfPage)->Unit(benchmark::kMillisecond);

void BM_ShadedPage(benchmark::State& state) {
  scenebench::PageScene& scene = TheScene();
  const int64_t tilesWanted = state.range(0);
  // The smallest block that still gives no more tiles than wanted.
  double left = 0, top = 0, right = 0, bottom = 0;
  scene.Document().GabRect(0, left, top, right, bottom, &scene.View().GetProjection());
  const int64_t w = static_cast<int64_t>(std::round((right - left) * SyVars::InverseXDiskrete));
  const int64_t h = static_cast<int64_t>(std::round((top - bottom) * SyVars::InverseYDiskrete));
  int64_t block = w * h * 3;
  for (int64_t b = block; b > 0; b = b * 9 / 10) {
    int32_t columns = 0, rows = 0;
    if (!detail::SplitPage(w, h, 24, b, columns, rows) || columns * rows > tilesWanted) break;
    block = b;
  }
  const int64_t saved = SetMaxSizeBmpBlock(block);
  int32_t tiles = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.Page(renderShaded));
    tiles = detail::LastPageOutput().rendered;
  }
  SetMaxSizeBmpBlock(saved);
  state.counters["tiles"] = tiles;
  state.counters["s_per_tile"] =
      benchmark::Counter(static_cast<double>(tiles),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShadedPage)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
