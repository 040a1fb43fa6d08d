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

#include "core/containers/parray.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/vwprint/view_opt.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/scene/part_document.h"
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

struct Scene {
  TWindow host;
  D3OGLView* view;
  D3Document* document;
  std::string path;
  Scene() : host(nullptr), path("/tmp/page_output_bench.pdf") {
    host.Attr.W = 800;
    host.Attr.H = 600;
    host.Create();
    MbSolid* solid = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
    std::unique_ptr<Catalog> catalog =
        testkit::MakeCatalog(testkit::MakePartImage(testkit::PartContent(*solid)));
    solid->Release();
    std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
    document = static_cast<D3Document*>(reader->ReadDocument());
    view = new D3OGLView(&host, document);
    MakeStandartOrts(7, view->GetProjection().placement);
    document->SetPrinterDataA(&D3OGLView::PrinterListBuilder, view);
    SetLineCalculators(HiddenLines(), nullptr);
    SyVars::mode = 1;
    // The picture fills the width of the page at scale 1.
    double left = 0, top = 0, right = 0, bottom = 0;
    document->GabRect(0, left, top, right, bottom, &view->GetProjection());
    SyVars::SetDiskrete((right - left) / 595.0, (right - left) / 595.0);
  }
  ~Scene() {
    delete view;
    std::remove(path.c_str());
  }
  bool Page(uint32_t mode) {
    view->GetProjection().mode = mode;
    HDC page = CreatePdfDC(path.c_str(), 595, 842);
    TPoint origin(0, -100);
    bool drawn = false;
    {
      GDC gdc(page);
      drawn = document->OutPage(0, &gdc, 1.0, 0, origin, &view->GetProjection());
    }
    DeleteDC(page);
    return drawn;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_HiddenLinePage(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(scene.Page(renderHiddenLines));
}
BENCHMARK(BM_HiddenLinePage)->Unit(benchmark::kMillisecond);

void BM_EdgeLinePage(benchmark::State& state) {
  Scene& scene = TheScene();
  SetLineCalculators(EdgeLines, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(scene.Page(renderHiddenLines));
  SetLineCalculators(HiddenLines(), nullptr);
}
BENCHMARK(BM_EdgeLinePage)->Unit(benchmark::kMillisecond);

void BM_LineCalculationFloor(benchmark::State& state) {
  Scene& scene = TheScene();
  MbPlacement3D place;
  double distance = 0;
  scene.view->GetProjection().GetPspPlace(place, distance);
  D3VisPolys lists;
  for (auto _ : state)
    CalculateHiddenLines(scene.view->GetLumps(), place, distance, SyVars::DRAW_SAG, lists.visible,
                         lists.hidden, lists.visibleSmooth, lists.hiddenSmooth);
}
BENCHMARK(BM_LineCalculationFloor)->Unit(benchmark::kMillisecond);

// What every page costs before anything is drawn: the PDF page made and written.
void BM_EmptyPdfPage(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) DeleteDC(CreatePdfDC(scene.path.c_str(), 595, 842));
}
BENCHMARK(BM_EmptyPdfPage)->Unit(benchmark::kMillisecond);

void BM_ShadedPage(benchmark::State& state) {
  Scene& scene = TheScene();
  const int64_t tilesWanted = state.range(0);
  // The smallest block that still gives no more tiles than wanted.
  double left = 0, top = 0, right = 0, bottom = 0;
  scene.document->GabRect(0, left, top, right, bottom, &scene.view->GetProjection());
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
