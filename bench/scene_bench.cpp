// The viewer's three goals, each next to its floor, on the holed box as a modeller leaves it
// (bounded faces, edges on intersection curves: 66 faces, 192 edges) and, for the display list and
// the frame, on one shell of 1,667 boxes (10,002 faces):
//
// - opening a part: BM_OpenPart (the catalog file opened, CREATEREADER3D, ReadDocument, the
//   document deleted) against BM_OpenPartFloor (the file's bytes read and the shell read from its
//   own stream); goal at most 1.3 x the floor;
// - the display list: BM_BuildDisplayList (the shaded list compiled) against BM_ListTessellation
//   (the grid of every face and the polygon of every edge at the list's sags); goal 1.2 x;
// - the frame: BM_ShadedFrame (an 800 x 600 view painted with its list built; it fails when the
//   list is built again) against BM_BareListFrame (a clear, the same list called and glFinish in a
//   bare off-screen context sharing the view's lists); goal 1.25 x. BM_ViewContextFrame, the same
//   in the view's own context released as a paint releases it, shows what the window costs;
// - the hidden-line page: BM_HiddenLinePage (OutPage in mode 2 onto an A4 PDF page) against
//   BM_HiddenLinePageFloor (CalculateHiddenLines of the page's view alone); goal 1.25 x.
//
// With SCENE_BENCH_ITERATIONS=n in the environment every benchmark runs exactly n iterations, so
// that an instruction counter's totals of two runs (n and m iterations) give the cost of one by
// their difference over m - n, without what the first use of each scene costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/scene_fixtures.h"
#include "vw3scene/model/view_projection.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3topo/topology/solid.h"

namespace {

enum class Part { HoledBox, BoxField };

MbSolid* Make(Part part) {
  return part == Part::HoledBox ? scenebench::ModelledHoledBox() : scenebench::ModelledBoxField();
}

// A scene made from its part.
template <class Scene>
struct Made {
  std::unique_ptr<Scene> scene;
  explicit Made(Part part) {
    MbSolid* solid = Make(part);
    scene = std::make_unique<Scene>(*solid);
    solid->Release();
  }
};

// One scene of each kind for each part, made on first use and kept for the process (each static
// made whole before its destruction is registered, so that it goes before the window system it
// was made in).
template <class Scene>
Scene& TheScene(Part part) {
  if (part == Part::HoledBox) {
    static const Made<Scene> holedBox(Part::HoledBox);
    return *holedBox.scene;
  }
  static const Made<Scene> boxField(Part::BoxField);
  return *boxField.scene;
}

// The part's document file (a scene of its own).
struct OpenScene {
  scenebench::PartFile file;
  explicit OpenScene(const MbSolid& solid) : file(solid, "scene_bench") {}
};

void Settings(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond);
  if (const char* n = std::getenv("SCENE_BENCH_ITERATIONS")) b->Iterations(std::atoi(n));
}

void BM_OpenPart(benchmark::State& state, Part part) {
  const scenebench::PartFile& file = TheScene<OpenScene>(part).file;
  for (auto _ : state)
    if (!scenebench::OpenPart(file)) state.SkipWithError("the document did not read");
}
BENCHMARK_CAPTURE(BM_OpenPart, holed_box, Part::HoledBox)->Apply(Settings);

void BM_OpenPartFloor(benchmark::State& state, Part part) {
  const scenebench::PartFile& file = TheScene<OpenScene>(part).file;
  for (auto _ : state) scenebench::ReadPartFloor(file);
}
BENCHMARK_CAPTURE(BM_OpenPartFloor, holed_box, Part::HoledBox)->Apply(Settings);

void BM_BuildDisplayList(benchmark::State& state, Part part) {
  D3OGLView& view = TheScene<scenebench::ViewScene>(part).View();
  CurrentContextScope scope(view.GetDeviceContext(), view.GetContext());
  for (auto _ : state) scenebench::BuildList(view);
}
BENCHMARK_CAPTURE(BM_BuildDisplayList, holed_box, Part::HoledBox)->Apply(Settings);
BENCHMARK_CAPTURE(BM_BuildDisplayList, box_field, Part::BoxField)->Apply(Settings);

void BM_ListTessellation(benchmark::State& state, Part part) {
  scenebench::ListTessellation tessellation(TheScene<scenebench::ViewScene>(part).View());
  for (auto _ : state) {
    tessellation.Run();
    benchmark::DoNotOptimize(tessellation.Points());
  }
}
BENCHMARK_CAPTURE(BM_ListTessellation, holed_box, Part::HoledBox)->Apply(Settings);
BENCHMARK_CAPTURE(BM_ListTessellation, box_field, Part::BoxField)->Apply(Settings);

void BM_ShadedFrame(benchmark::State& state, Part part) {
  D3OGLView& view = TheScene<scenebench::ViewScene>(part).View();
  const unsigned builds = view.GetListBuildCount();
  for (auto _ : state) scenebench::PaintFrame(view);
  if (view.GetListBuildCount() != builds) state.SkipWithError("the list was built again on a repaint");
}
BENCHMARK_CAPTURE(BM_ShadedFrame, holed_box, Part::HoledBox)->Apply(Settings);
BENCHMARK_CAPTURE(BM_ShadedFrame, box_field, Part::BoxField)->Apply(Settings);

void BM_BareListFrame(benchmark::State& state, Part part) {
  D3OGLView& view = TheScene<scenebench::ViewScene>(part).View();
  scenebench::BareContext bare(view);
  if (!bare.IsValid()) {
    state.SkipWithError("no bare context sharing the view's lists");
    return;
  }
  for (auto _ : state) bare.Frame(view.GetDisplayList());
  // The list drew the model: the same pixels as the view's own picture, give or take its edges.
  state.counters["model_pixels"] = static_cast<double>(bare.ModelPixels());
}
BENCHMARK_CAPTURE(BM_BareListFrame, holed_box, Part::HoledBox)->Apply(Settings);
BENCHMARK_CAPTURE(BM_BareListFrame, box_field, Part::BoxField)->Apply(Settings);

void BM_ViewContextFrame(benchmark::State& state, Part part) {
  D3OGLView& view = TheScene<scenebench::ViewScene>(part).View();
  for (auto _ : state) scenebench::ViewContextFrame(view);
}
BENCHMARK_CAPTURE(BM_ViewContextFrame, holed_box, Part::HoledBox)->Apply(Settings);
BENCHMARK_CAPTURE(BM_ViewContextFrame, box_field, Part::BoxField)->Apply(Settings);

void BM_HiddenLinePage(benchmark::State& state, Part part) {
  scenebench::PageScene& scene = TheScene<scenebench::PageScene>(part);
  for (auto _ : state)
    if (!scene.Page(renderHiddenLines)) state.SkipWithError("the page was not drawn");
}
BENCHMARK_CAPTURE(BM_HiddenLinePage, holed_box, Part::HoledBox)->Apply(Settings);

void BM_HiddenLinePageFloor(benchmark::State& state, Part part) {
  scenebench::PageScene& scene = TheScene<scenebench::PageScene>(part);
  D3VisPolys lists;
  for (auto _ : state) scenebench::PageLineCalculation(scene, lists);
}
BENCHMARK_CAPTURE(BM_HiddenLinePageFloor, holed_box, Part::HoledBox)->Apply(Settings);

} // namespace
