/*
 * Turns a solid into what the scene benchmarks time: a catalog image that PartFile writes to disk,
 * or that ReadPartDocument reads back from memory into the document shown by ViewScene and
 * PageScene. ViewScene paints during construction, so its view already has the display list that
 * ListTessellation, BareContext and the frame functions work against. PageScene instead installs
 * line calculators and SyVars settings that are shared by the whole process, so the scene built
 * last decides them.
 */
#include "bench/scene_fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/gdi/vector_context.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/wgl/opengl_library.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/scene/part_document.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3scene/model/document.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3scene/view/projection.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace scenebench {

MbSolid* ModelledHoledBox() {
  return testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
}

MbSolid* ModelledBoxField() {
  return testkit::WithIntersectionEdges(testkit::MakeBoxField(1667, 10.0, testkit::BrepForm::Bounded));
}

// The process id separates concurrent runs only; within one process each live object needs its own
// name, or two would share a path and the first destroyed would remove the other's file.
PartFile::PartFile(const MbSolid& solid, const std::string& name)
    : path("/tmp/" + name + "_" + std::to_string(::getpid()) + ".m3d") {
  testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(solid)), path);
  writer out;
  out.writeObjectPointer(solid.GetShell());
  shellBytes = out.Bytes();
}

PartFile::~PartFile() { std::remove(path.c_str()); }

bool OpenPart(const PartFile& file) {
  // The catalog is declared before the reader that uses it, so it is destroyed after it; the
  // document is deleted while both still exist.
  Catalog catalog(file.Path().c_str(), catalogRead);
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, catalog));
  VertalDocument* document = reader->ReadDocument();
  const bool read = document != nullptr;
  delete document;
  return read;
}

void ReadPartFloor(const PartFile& file) {
  std::FILE* f = std::fopen(file.Path().c_str(), "rb");
  if (f == nullptr) return;
  std::fseek(f, 0, SEEK_END);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // A short read ends the floor here, before the shell is read.
  if (got != bytes.size()) return;
  const std::vector<uint8_t>& shellBytes = file.ShellBytes();
  reader in(shellBytes.data(), shellBytes.size());
  TapeBase* shell = in.readObjectPointer();
  in.Discard(shell);
}

D3Document* ReadPartDocument(const MbSolid& solid) {
  std::unique_ptr<Catalog> catalog =
      testkit::MakeCatalog(testkit::MakePartImage(testkit::PartContent(solid)));
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
  VertalDocument* document = reader->ReadDocument();
  // A document of another class is deleted and reported as null, and a failed read takes the same
  // path because deleting null does nothing.
  D3Document* part = dynamic_cast<D3Document*>(document);
  if (part == nullptr) delete document;
  return part;
}

ViewScene::ViewScene(const MbSolid& solid) : host(nullptr) {
  host.Attr.W = kWidth;
  host.Attr.H = kHeight;
  host.Create();
  view = new D3OGLView(&host, ReadPartDocument(solid));
  view->Attr.W = kWidth;
  view->Attr.H = kHeight;
  view->Create();
  view->GetProjection().mode = renderShaded;
  view->FitProjection(view->GetModelBox(), true);
  ::SendMessage(view->GetHandle(), WM_PAINT);
}

// The view is destroyed and deleted in the body, while its parent window, a member, still exists.
ViewScene::~ViewScene() {
  view->Destroy();
  delete view;
}

void BuildList(D3OGLView& view) {
  // The new list is deleted at once, so repeated iterations do not pile up lists in the context.
  const unsigned list = view.BuildDisplayList(0);
  detail::Gl().DeleteLists(list, 1);
}

// Both sags are fixed here, so a later zoom of the view does not reach Run. The line sag shrinks
// as the scale grows: at scale 2 it is half of DRAW_SAG. The view must have at least one lump.
ListTessellation::ListTessellation(D3OGLView& view)
    : faceSag(D3OGLView::FaceSag(view.GetLumps()[0])), lineSag(SyVars::DRAW_SAG / view.GetViewScale()),
      shell(view.GetLumps()[0].solid->GetShell()), edges(0, 20, false) {
  view.GetLumps()[0].solid->GetEdgesArray(edges);
}

void ListTessellation::Run() {
  for (unsigned i = 0; i < shell->GetFacesCount(); ++i) {
    // Emptying the arrays keeps one face at a time in the grid while reusing the same object for
    // all faces.
    grid.params.Flush();
    grid.points.Flush();
    grid.normals.Flush();
    grid.triangles.Flush();
    grid.quadrangles.Flush();
    shell->GetFace(static_cast<int>(i))->CalculateGrid(faceSag, MbeGridType(0), true, grid);
  }
  for (unsigned i = 0; i < edges.Count(); ++i) {
    // Seams are skipped before the flush, so the polygon still holds the last edge that was
    // computed.
    if (edges[i]->IsSeam()) continue;
    polygon.Flush();
    edges[i]->GetCurve()->CalculatePolygon(lineSag, polygon);
  }
}

// SendMessage returns only after the message is handled, so the whole paint falls inside the timed
// call.
void PaintFrame(D3OGLView& view) { ::SendMessage(view.GetHandle(), WM_PAINT); }

void ViewContextFrame(D3OGLView& view) {
  const detail::GLCalls& gl = detail::Gl();
  CurrentContextScope scope(view.GetDeviceContext(), view.GetContext());
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Back faces culled, as the view draws its shaded list.
  gl.Enable(GL_CULL_FACE);
  gl.CullFace(GL_BACK);
  gl.CallList(view.GetDisplayList());
  // The context is the view's own, so culling is not left on for whatever it draws next.
  gl.Disable(GL_CULL_FACE);
}

// Each step that fails returns early, and the fields set so far tell the destructor what to undo.
BareContext::BareContext(D3OGLView& view) {
  dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // A positive height makes the bitmap bottom-up: the first row in memory is the lowest row of the
  // picture.
  info.bmiHeader = BITMAPINFOHEADER{40, kWidth, kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr || bits == nullptr) return;
  first = SelectObject(dc, section);
  TPalette* palette = nullptr;
  context = InitializeOpenGL(dc, 24, false, palette);
  delete palette;
  finish = reinterpret_cast<void (*)()>(GetOpenGLFunction("glFinish"));
  // Sharing comes before the context is made current, while it has no lists of its own, as
  // wglShareLists requires. Without sharing, the view's list number would name nothing here and
  // the frame would stay empty.
  if (context != nullptr && (finish == nullptr || !wglShareLists(view.GetContext(), context))) {
    wglDeleteContext(context);
    context = nullptr;
  }
  if (context == nullptr) return;
  FloatingPointGuard guard;
  if (!wglMakeCurrent(dc, context)) return;
  current = true;
  const detail::GLCalls& gl = detail::Gl();
  gl.Viewport(0, 0, kWidth, kHeight);
  ::SetOGLSettings();
  gl.ShadeModel(GL_SMOOTH);
  gl.Enable(GL_DEPTH_TEST);
  gl.Enable(GL_CULL_FACE);
  gl.CullFace(GL_BACK);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  // The casts keep the ratio at 1.333; integer division would give 1.
  SetupViewFrustum(double(kWidth) / double(kHeight), view.GetProjection());
  gl.MatrixMode(GL_MODELVIEW);
  CalculateOpenGLModelMatrix(view.GetProjection());
}

// The context is released before it is deleted, and the first bitmap is selected back because GDI
// does not delete a bitmap still selected into a device context.
BareContext::~BareContext() {
  if (current) wglMakeCurrent(nullptr, nullptr);
  if (context != nullptr) wglDeleteContext(context);
  if (section != nullptr) {
    SelectObject(dc, first);
    DeleteObject(section);
  }
  if (dc != nullptr) DeleteDC(dc);
}

void BareContext::Frame(unsigned list) {
  if (!current) return;
  FloatingPointGuard guard;
  const detail::GLCalls& gl = detail::Gl();
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.CallList(list);
  // Waiting for glFinish makes the time cover the drawing itself, not just its queueing. The
  // pointer is set whenever current is true, since the constructor drops a context without it.
  finish();
}

int64_t BareContext::ModelPixels() {
  if (!current) return 0;
  SwapBuffers(dc);
  // Rows of 24-bit pixels, each padded to a multiple of 4 bytes.
  const auto* rows = static_cast<const uint8_t*>(bits);
  // At width 800 a row is 2400 bytes and needs no padding; at 801 its 2403 bytes would round up to
  // 2404.
  const size_t stride = (3 * static_cast<size_t>(kWidth) + 3) / 4 * 4;
  int64_t count = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint8_t* pixel = rows + y * stride + 3 * static_cast<size_t>(x);
      // The first pixel in memory serves as the background colour, so the count means model pixels
      // only while the model leaves that corner uncovered.
      count += pixel[0] != rows[0] || pixel[1] != rows[1] || pixel[2] != rows[2] ? 1 : 0;
    }
  return count;
}

namespace {

HiddenLinesCalculator HiddenLines() { return static_cast<HiddenLinesCalculator>(&CalculateHiddenLines); }

} // namespace

PageScene::PageScene(const MbSolid& solid)
    : host(nullptr), path("/tmp/scene_page_" + std::to_string(::getpid()) + ".pdf") {
  host.Attr.W = kWidth;
  host.Attr.H = kHeight;
  host.Create();
  document = ReadPartDocument(solid);
  view = new D3OGLView(&host, document);
  MakeStandartOrts(7, view->GetProjection().placement);
  document->SetPrinterDataA(&D3OGLView::PrinterListBuilder, view);
  SetLineCalculators(HiddenLines(), nullptr);
  SyVars::mode = 1;
  // The picture fills the width of the page at scale 1.
  double left = 0, top = 0, right = 0, bottom = 0;
  // The rectangle is measured through the view's projection, so the orientation must already be
  // set.
  document->GabRect(0, left, top, right, bottom, &view->GetProjection());
  // Picture units per point of page width: a picture 1190 wide gives 2.0 in both directions.
  SyVars::SetDiskrete((right - left) / 595.0, (right - left) / 595.0);
}

PageScene::~PageScene() {
  delete view;
  std::remove(path.c_str());
}

bool PageScene::Page(uint32_t mode) {
  view->GetProjection().mode = mode;
  HDC page = CreatePdfDC(path.c_str(), 595, 842);
  TPoint origin(0, -100);
  bool drawn = false;
  {
    // The inner block ends the GDC's life before DeleteDC removes the context it wraps.
    GDC gdc(page);
    drawn = document->OutPage(0, &gdc, 1.0, 0, origin, &view->GetProjection());
  }
  DeleteDC(page);
  return drawn;
}

void PageLineCalculation(PageScene& scene, D3VisPolys& lists) {
  MbPlacement3D place;
  double distance = 0;
  // Placement and distance come from the same projection that Page passes to OutPage.
  scene.View().GetProjection().GetPspPlace(place, distance);
  CalculateHiddenLines(scene.View().GetLumps(), place, distance, SyVars::DRAW_SAG, lists.visible,
                       lists.hidden, lists.visibleSmooth, lists.hiddenSmooth);
}

} // namespace scenebench
