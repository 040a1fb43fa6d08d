// The model view over the holed box's part document (66 faces, 192 edges) in an 800 x 600 window.
//
// BM_BuildDisplayList compiles the shaded list; its floor, BM_TessellationFloor, is the tessellation
// alone: the grid of every face and the polygon of every edge at the sags the list uses.
// BM_CompileGridsOnly compiles the same grids, made beforehand, into a list: the list's own cost.
// BM_ShadedFrame paints one shaded frame with the list built; its floor, BM_CallListFrame, is a
// clear and the list called in the same context, released (finished and copied to the window).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw3doc/system/vars.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/scene/part_document.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3scene/model/document.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3scene/view/renderable_grid.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

struct Scene {
  TWindow host;
  D3OGLView* view;
  Scene() : host(nullptr) {
    host.Attr.W = 800;
    host.Attr.H = 600;
    host.Create();
    MbSolid* solid = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bare));
    std::unique_ptr<Catalog> catalog =
        testkit::MakeCatalog(testkit::MakePartImage(testkit::PartContent(*solid)));
    solid->Release();
    std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
    view = new D3OGLView(&host, static_cast<D3Document*>(reader->ReadDocument()));
    view->Attr.W = 800;
    view->Attr.H = 600;
    view->Create();
    view->GetProjection().mode = renderShaded;
    view->FitProjection(view->GetModelBox(), true);
    ::SendMessage(view->GetHandle(), WM_PAINT);
  }
  ~Scene() {
    view->Destroy();
    delete view;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_BuildDisplayList(benchmark::State& state) {
  D3OGLView& v = *TheScene().view;
  CurrentContextScope scope(v.GetDeviceContext(), v.GetContext());
  for (auto _ : state) {
    const unsigned list = v.BuildDisplayList(0);
    detail::Gl().DeleteLists(list, 1);
  }
}
BENCHMARK(BM_BuildDisplayList)->Unit(benchmark::kMillisecond);

void BM_TessellationFloor(benchmark::State& state) {
  D3OGLView& v = *TheScene().view;
  const MbLump& lump = v.GetLumps()[0];
  const double faceSag = D3OGLView::FaceSag(lump);
  const double lineSag = SyVars::DRAW_SAG / v.GetViewScale();
  MbFaceShell* shell = lump.solid->GetShell();
  PArray<MbCurveEdge> edges(0, 20, false);
  lump.solid->GetEdgesArray(edges);
  MbGrid grid;
  MbPolygon3D polygon;
  for (auto _ : state) {
    for (unsigned i = 0; i < shell->GetFacesCount(); ++i) {
      grid.params.Flush();
      grid.points.Flush();
      grid.normals.Flush();
      grid.triangles.Flush();
      grid.quadrangles.Flush();
      shell->GetFace(static_cast<int>(i))->CalculateGrid(faceSag, MbeGridType(0), true, grid);
    }
    for (unsigned i = 0; i < edges.Count(); ++i) {
      if (edges[i]->IsSeam()) continue;
      polygon.Flush();
      edges[i]->GetCurve()->CalculatePolygon(lineSag, polygon);
    }
    benchmark::DoNotOptimize(grid.points.Count() + polygon.Count());
  }
}
BENCHMARK(BM_TessellationFloor)->Unit(benchmark::kMillisecond);

// The list's compilation alone: the same grids, made once beforehand, compiled into a list each
// iteration as BuildDisplayList compiles them (what BuildDisplayList adds to its floor).
void BM_CompileGridsOnly(benchmark::State& state) {
  D3OGLView& v = *TheScene().view;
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
  D3OGLView& v = *TheScene().view;
  const unsigned builds = v.GetListBuildCount();
  for (auto _ : state) ::SendMessage(v.GetHandle(), WM_PAINT);
  if (v.GetListBuildCount() != builds) state.SkipWithError("the list was built again on a repaint");
}
BENCHMARK(BM_ShadedFrame)->Unit(benchmark::kMillisecond);

void BM_CallListFrame(benchmark::State& state) {
  D3OGLView& v = *TheScene().view;
  const detail::GLCalls& gl = detail::Gl();
  for (auto _ : state) {
    CurrentContextScope scope(v.GetDeviceContext(), v.GetContext());
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.CallList(v.GetDisplayList());
  }
}
BENCHMARK(BM_CallListFrame)->Unit(benchmark::kMillisecond);

} // namespace
