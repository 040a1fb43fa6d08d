// The model view over the holed box's part document (66 faces, 192 edges) in an 800 x 600 window;
// faces on the bare surfaces, every edge on an intersection curve.
//
// BM_BuildDisplayList compiles the shaded list; its floor, BM_TessellationFloor, is the tessellation
// alone: the grid of every face and the polygon of every edge at the sags the list uses.
// BM_CompileGridsOnly compiles the same grids, made beforehand, into a list: the list's own cost.
// BM_ShadedFrame paints one shaded frame with the list built; its floor, BM_CallListFrame, is a
// clear and the list called in the same context with back faces culled as the view draws it,
// released (finished and copied to the window).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/scene_fixtures.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3scene/view/renderable_grid.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

scenebench::ViewScene& TheScene() {
  static const std::unique_ptr<scenebench::ViewScene> scene = [] {
    MbSolid* solid = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bare));
    auto made = std::make_unique<scenebench::ViewScene>(*solid);
    solid->Release();
    return made;
  }();
  return *scene;
}

void BM_BuildDisplayList(benchmark::State& state) {
  D3OGLView& v = TheScene().View();
  CurrentContextScope scope(v.GetDeviceContext(), v.GetContext());
  for (auto _ : state) scenebench::BuildList(v);
}
BENCHMARK(BM_BuildDisplayList)->Unit(benchmark::kMillisecond);

void BM_TessellationFloor(benchmark::State& state) {
  scenebench::ListTessellation tessellation(TheScene().View());
  for (auto _ : state) {
    tessellation.Run();
    benchmark::DoNotOptimize(tessellation.Points());
  }
}
BENCHMARK(BM_TessellationFloor)->Unit(benchmark::kMillisecond);

// The list's compilation alone: the same grids, made once beforehand, compiled into a list each
// iteration as BuildDisplayList compiles them (what BuildDisplayList adds to its floor).
void BM_CompileGridsOnly(benchmark::State& state) {
  D3OGLView& v = TheScene().View();
  const MbLump& lump = v.GetLumps()[0];
  const double faceSag = D3OGLView::FaceSag(lump);
  MbFaceShell* shell = lump.solid->GetShell();
  std::vector<std::unique_ptr<RenderableGrid>> grids;
  for (unsigned i = 0; i < shell->GetFacesCount(); ++i) {
    grids.push_back(std::make_unique<RenderableGrid>());
    shell->GetFace(static_cast<int>(i))->CalculateGrid(faceSag, MbeGridType(0), true, *grids.back());
  }
  CurrentContextScope scope(v.GetDeviceContext(), v.GetContext());
  const detail::GLCalls& gl = detail::Gl();
  for (auto _ : state) {
    const unsigned list = gl.GenLists(1);
    gl.NewList(list, GL_COMPILE);
    for (auto& grid : grids) grid->Render();
    gl.EndList();
    gl.DeleteLists(list, 1);
  }
}
BENCHMARK(BM_CompileGridsOnly)->Unit(benchmark::kMillisecond);

void BM_ShadedFrame(benchmark::State& state) {
  D3OGLView& v = TheScene().View();
  const unsigned builds = v.GetListBuildCount();
  for (auto _ : state) scenebench::PaintFrame(v);
  if (v.GetListBuildCount() != builds) state.SkipWithError("the list was built again on a repaint");
}
BENCHMARK(BM_ShadedFrame)->Unit(benchmark::kMillisecond);

void BM_CallListFrame(benchmark::State& state) {
  D3OGLView& v = TheScene().View();
  for (auto _ : state) scenebench::ViewContextFrame(v);
}
BENCHMARK(BM_CallListFrame)->Unit(benchmark::kMillisecond);

} // namespace
