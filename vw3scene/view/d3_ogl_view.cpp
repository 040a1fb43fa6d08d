/*
 * Shows one document's model in an OpenGL window. Binding a document copies its view projection,
 * gathers its lumps and the box around them, and drops the old display list. SetProjection sets up
 * the frustum and then measures the view scale, which sets how finely curves are broken into
 * lines. DrawScene compiles the display list when there is none, draws it, and adds lines that
 * depend on the viewing direction and so cannot be kept in the list. The list belongs to the
 * rendering context, so it has to be deleted while that context is current.
 */
#include "vw3scene/view/d3_ogl_view.h"

#include <cmath>

#include "core/containers/parray.h"
#include "platform/vw3doc/system/messages.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/vwprint/view_opt.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3scene/component/if_env.h"
#include "vw3scene/model/advanced_color.h"
#include "vw3scene/model/document.h"
#include "vw3scene/model/document_registration.h"
#include "vw3scene/model/interfaces.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/gl_extensions.h"
#include "vw3scene/view/module.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3scene/view/projection.h"
#include "vw3scene/view/renderable_grid.h"
#include "vw3scene/view/vis_polys.h"
#include "vw3topo/hidden/visial_lines.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

// View lengths up to this size count as zero in ComputeViewScale, which divides by one of them.
constexpr double kScaleEpsilon = 2.220446e-16;

// The hidden-line calculations installed for the document drawing, read back without changing
// them.
void InstalledCalculators(HiddenLinesCalculator& hidden, VisialLinesCalculator& visial) {
  // The installed pair is handed out only while another is being installed, so the first call puts
  // in nulls to fetch it and the second puts it back. Between the two calls no calculation is
  // installed.
  SetLineCalculators(nullptr, nullptr, &hidden, &visial);
  SetLineCalculators(hidden, visial);
}

// Grey output: with view options whose colour flag is clear, red, green and blue become one grey.
void ApplyGreyOutput(AdvancedColor& colour) {
  const ViewOpt* options = ViewOpt::GetOpt(0);
  if (options == nullptr || options->GetColorTypOut().color) return;
  const uint32_t c = colour.GetColor();
  // Red is the low byte. Pure red 0x0000FF gives 0.30 * 255 = 76.5, cut to 76 (0x4C), and the
  // colour becomes 0x4C4C4C. The top byte passes through unchanged.
  const uint32_t y = uint32_t(0.30 * (c & 0xFF) + 0.59 * (c >> 8 & 0xFF) + 0.11 * (c >> 16 & 0xFF));
  colour.SetColor((c & 0xFF000000u) | y | y << 8 | y << 16);
}

} // namespace

D3OGLView::D3OGLView(TWindow* parentWindow, D3Document* doc)
    : SimpleOGLView(parentWindow), document(nullptr), displayList(0), pixelSize(1.0), viewScale(1.0),
      pictureWidth(0), pictureHeight(0), viewerProcess(nullptr), parent(parentWindow), flags(0),
      listBuilds(0) {
  // The members must be set before this call: BindDocument reads document as the old one to
  // release, and context to decide whether a list needs deleting.
  BindDocument(doc);
}

D3OGLView::~D3OGLView() {
  EndViewerProcess();
  D3Document* old = document;
  document = nullptr;
  // modelBox must still be alive here, because ReleaseDocument compares its address with the box
  // the document holds.
  ReleaseDocument(old);
  // Called here because the base destructor can no longer reach this class's override, which
  // deletes the display list.
  if (context != nullptr) OGLClear();
}

void D3OGLView::Destroy(int32_t retVal) {
  OGLClear();
  SimpleOGLView::Destroy(retVal);
}

void D3OGLView::Paint(TDC& dc, bool erase, const TRect& rect) {
  SimpleOGLView::Paint(dc, erase, rect);
  HWND to = parent != nullptr ? parent->GetHandle() : nullptr;
  // SendMessage returns only after the parent has handled the message, so a local is enough. The
  // parent must not keep the address, and writing to it does not alter viewScale.
  double scale = viewScale;
  ::SendMessage(to, WM_VIEW_SCALE, 0, reinterpret_cast<LPARAM>(&scale));
  ::SendMessage(to, WM_VIEW_PAINTED, 0, 0);
}

void D3OGLView::SetOGLSettings() {
  ::SetOGLSettings();
  // Comes after the common settings, so smooth shading holds whatever they chose.
  detail::Gl().ShadeModel(GL_SMOOTH);
}

void D3OGLView::SetProjection() {
  const detail::GLCalls& gl = detail::Gl();
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  // The order matters. The depth is refreshed before the projection goes to SetupViewFrustum, and
  // ComputeViewScale reads the finished matrix back from OpenGL, so it comes last.
  FitProjection(modelBox, false);
  SetupViewFrustum(aspectRatio, viewProjection);
  ComputeViewScale();
}

void D3OGLView::DrawScene() {
  const detail::GLCalls& gl = detail::Gl();
  const bool moving = IsMoving();
  const uint32_t mode = viewProjection.mode;
  // A still hidden-line view draws freshly calculated polygons and needs no list. The same view in
  // motion takes the faster path through the list.
  if (moving || mode != renderHiddenLines) displayList = BuildDisplayList(displayList);
  // Gives up when a list is needed but there is none, as with an empty model or when OpenGL
  // supplied no list name.
  if (!((!moving && mode == renderHiddenLines) || displayList != 0)) return;
  gl.MatrixMode(GL_MODELVIEW);
  CalculateOpenGLModelMatrix(viewProjection);
  const bool offset = GLExtensions::gl.glPolygonOffset != nullptr;
  MbPlacement3D place;
  double distance = 0.0;
  viewProjection.GetPspPlace(place, distance);
  HiddenLinesCalculator hidden = nullptr;
  VisialLinesCalculator visial = nullptr;
  if (mode <= renderBackgroundFaces || mode == renderShaded || moving) {
    if (mode != renderShaded) {
      gl.Disable(GL_LIGHTING);
      if (offset) {
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        // Pushes filled faces slightly back in depth, so that edges and silhouettes lying exactly
        // on them win the depth test instead of breaking up.
        GLExtensions::gl.glPolygonOffset(1.0f, 1.0f);
      }
    }
    gl.Enable(GL_CULL_FACE);
    if (IsTransparent()) {
      gl.Enable(GL_BLEND);
      gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Blending depends on order: the first pass culls front faces and draws the far sides, the
      // second draws the near sides over them.
      gl.CullFace(GL_FRONT);
      gl.CallList(displayList);
      gl.CullFace(GL_BACK);
      gl.CallList(displayList);
      gl.Disable(GL_BLEND);
    } else {
      gl.CullFace(GL_BACK);
      gl.CallList(displayList);
    }
    gl.Disable(GL_CULL_FACE);
    if (mode != renderShaded) {
      // Silhouettes change with the viewing direction, so they are calculated anew for each still
      // picture and left out while moving. They are drawn before lighting comes back on.
      if (!moving) {
        D3VisPolys polys;
        CalculateOuts(lumps, place, distance, LineSag(), polys.visible);
        polys.OGLPolygonsDrawing(false);
      }
      gl.Enable(GL_LIGHTING);
      if (offset) gl.Disable(GL_POLYGON_OFFSET_FILL);
    }
  } else {
    InstalledCalculators(hidden, visial);
    D3VisPolys polys;
    gl.Disable(GL_LIGHTING);
    if (hidden != nullptr)
      hidden(lumps, place, distance, LineSag(), polys.visible, polys.hidden, polys.visibleSmooth,
             polys.hiddenSmooth);
    polys.OGLPolygonsDrawing(true);
    gl.Enable(GL_LIGHTING);
  }
  if (mode == renderShaded) CheckDrawGradientBackground();
}

void D3OGLView::OGLClear() {
  if (context == nullptr) return;
  {
    // The inner block ends the scope before the base class clears the context.
    CurrentContextScope scope(deviceContext, context);
    if (scope.IsCurrent()) DeleteDisplayList(false);
  }
  displayList = 0;
  SimpleOGLView::OGLClear();
}

void D3OGLView::BindDocument(D3Document* doc) {
  if (doc == nullptr) return;
  D3Document* old = document;
  document = doc;
  // The new document is registered before the old one is released. When both are the same, its
  // registration never drops to nothing, which would make the registry delete it.
  RegisterDoc(*doc);
  viewProjection = doc->GetViewProjection();
  {
    IfEnv<IfComponent> top(doc->GetTopComponent());
    if (top) {
      IfEnv<IfD3Assembly> assembly(static_cast<IfD3Assembly*>(top->QueryInterface(IID_IfD3Assembly)));
      if (assembly) {
        assembly->CalcDismantleParameters();
        IfEnv<IfFeature> feature(static_cast<IfFeature*>(top->QueryInterface(IID_IfFeature)));
        // The message appears only if the top component is an assembly and its feature interface
        // reports a modification. A query that yields nothing skips it.
        if (feature && feature->IsModified(true))
          SysMessageBoxIdRes(IDS_ASSEMBLY_MAY_DIFFER, Vw3sceneModule().GetHandle(), 0x10040);
      }
    }
  }
  CollectLumps();
  // The document keeps the address of this member, so ReleaseDocument has to withdraw it before
  // the view goes away.
  doc->SetPrinterBox(&modelBox);
  if (context != nullptr) {
    CurrentContextScope scope(deviceContext, context);
    if (scope.IsCurrent()) DeleteDisplayList(false);
  }
  // Without a current context the list went with the context that held it.
  displayList = 0;
  // Rebinding the same document only takes back the extra registration made above. A full release
  // would also clear the printer box just set.
  if (old != nullptr && old != doc)
    ReleaseDocument(old);
  else if (old == doc)
    UnRegisterDoc(*old);
}

void D3OGLView::ReplaceDocument(D3Document* doc) {
  // Happens even for a null doc, when the binding that follows does nothing.
  EndViewerProcess();
  BindDocument(doc);
}

void D3OGLView::CollectLumps() {
  lumps.Flush();
  if (document != nullptr) {
    IfEnv<IfComponent> top(document->GetTopComponent());
    if (top) top->GetLumps(lumps, true);
  }
  modelBox.SetEmpty();
  for (const MbLump& lump : lumps) {
    if (lump.box.IsEmpty()) continue;
    // Works on a copy, since lump.box must stay in the lump's own coordinates for FaceSag. A box
    // from 0 to 10 placed 100 along x adds 100 to 110 to the model box.
    MbCube box = lump.box;
    box.Transform(lump.placement);
    if (!box.IsEmpty()) modelBox.IncludeCube(box);
  }
}

// SetProjection passes fit as false, so zoom, origin and half size survive it and only the depth
// changes.
void D3OGLView::FitProjection(const MbCube& source, bool fit) {
  MbCube box = source;
  if (box.IsEmpty()) box = MbCube(MbCartPoint3D(-25, -25, -25), MbCartPoint3D(25, 25, 25));
  if (fit) {
    viewProjection.zoom = 1.0;
    viewProjection.placement.origin = MbCartPoint3D(
        (box.pmin.x + box.pmax.x) / 2, (box.pmin.y + box.pmax.y) / 2, (box.pmin.z + box.pmax.z) / 2);
    box.Transform(viewProjection.placement.GetMatrixInto());
    double w = box.pmax.x - box.pmin.x;
    double h = box.pmax.y - box.pmin.y;
    const TRect client = GetHandle() != nullptr ? GetClientRect() : TRect(0, 0, Attr.W, Attr.H);
    const double width = client.Width() * SyVars::XDiskrete;
    const double height = client.Height() * SyVars::YDiskrete;
    // Guards the division below. With a smaller client area the larger side of the box alone
    // decides the half size.
    if (width > 1.0 && height > 1.0) {
      const double a = width / height;
      // A box 200 wide and 50 high in a client area of 300 by 150 has a = 2, so w becomes 100 and
      // the half size 50.
      if (a > 1.0 && h < w) w /= a;
      if (a <= 1.0 && h > w) h *= a;
    }
    viewProjection.halfSize = (w > h ? w : h) / 2;
  } else {
    box.Transform(viewProjection.placement.GetMatrixInto());
  }
  viewProjection.depth = box.GetDiagonal();
}

void D3OGLView::ComputeViewScale() {
  const detail::GLCalls& gl = detail::Gl();
  double projection[16] = {};
  int32_t viewport[4] = {};
  gl.GetDoublev(GL_PROJECTION_MATRIX, projection);
  gl.GetIntegerv(GL_VIEWPORT, viewport);
  // An identity model matrix keeps the turn of the model out of the measurement: the results are
  // in view coordinates.
  const double model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const double cx = viewport[2] / 2.0, cy = viewport[3] / 2.0;
  double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  const bool centre = glu_UnProject(cx, cy, 0.5, model, projection, viewport, &x0, &y0, &z0);
  const bool unit =
      glu_UnProject(cx + SyVars::InverseXDiskrete, cy, 0.5, model, projection, viewport, &x1, &y1, &z1);
  // The view length covered by one unit of length on the screen. If that is 0.5, the view scale is
  // 2.
  const double d = std::fabs(x1 - x0);
  // An unmeasurable scale falls back to natural size: 1 / d would run to infinity below.
  viewScale = centre && unit && d > kScaleEpsilon && std::isfinite(1.0 / d) ? 1.0 / d : 1.0;
  const bool pixel = glu_UnProject(cx + 1.0, cy, 0.5, model, projection, viewport, &x2, &y2, &z2);
  pixelSize = centre && pixel ? std::fabs(x2 - x0) : 0.0;
  // The negated comparison also catches NaN, and the 0 stored above after a failed measurement.
  if (!(pixelSize >= kScaleEpsilon) || !std::isfinite(pixelSize)) pixelSize = 1.0;
}

void D3OGLView::DeleteDisplayList(bool keepInShaded) {
  // A shaded list holds only faces, whose sag does not depend on the view scale. The other modes
  // may hold edges made with LineSag, which go stale when the scale changes.
  if (displayList != 0 && (!keepInShaded || viewProjection.mode != renderShaded)) {
    detail::Gl().DeleteLists(displayList, 1);
    displayList = 0;
  }
}

unsigned D3OGLView::BuildDisplayList(unsigned current) {
  if (current != 0) return current;
  if (lumps.Count() == 0) return 0;
  const detail::GLCalls& gl = detail::Gl();
  const unsigned list = gl.GenLists(1);
  // displayList then stays 0, so the next DrawScene that needs a list tries again.
  if (list == 0) return 0;
  ++listBuilds;
  const double sag = LineSag();
  // Clears the transparency bit left by the previous list. Only shaded mode sets it again, so
  // DrawScene must ask IsTransparent after building.
  flags &= static_cast<uint8_t>(~2u);
  const uint32_t mode = viewProjection.mode;
  gl.NewList(list, GL_COMPILE);
  // Other modes compile an empty list, whose nonzero name still lets DrawScene go on.
  if (mode < 4) {
    RenderableGrid grid;
    for (const MbLump& lump : lumps) {
      gl.MatrixMode(GL_MODELVIEW);
      // Paired with PopMatrix below, so that one lump's placement does not carry over to the next.
      gl.PushMatrix();
      double m[16];
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[4 * r + c] = lump.placement.El(r, c);
      // OpenGL stores matrices by columns, so element (3, 0) of the placement lands in m[12], the
      // x translation.
      gl.MultMatrixd(m);
      AdvancedColor colour;
      if (lump.component != nullptr) lump.component->GetComponentColor(colour);
      ApplyGreyOutput(colour);
      if (mode == renderWireFrame) DrawLumpEdges(lump, colour.GetColor(), sag);
      MbFaceShell* shell = lump.solid != nullptr ? lump.solid->GetShell() : nullptr;
      if (mode != renderWireFrame && shell != nullptr) {
        if (mode == renderShaded) {
          // Any transparent lump makes the list need blending, not only the last one drawn.
          if (colour.IsExistTransparent()) flags |= 2;
          colour.Render(true);
        } else {
          DrawLumpEdges(lump, colour.GetColor(), sag);
          Call_glColor3fv(nullptr);
        }
        const double faceSag = FaceSag(lump);
        for (unsigned i = 0; i < shell->GetFacesCount(); ++i) {
          const MbFace* face = shell->GetFace(static_cast<int>(i));
          if (face == nullptr) continue;
          // One grid serves all faces, and it is emptied first so that nothing of the previous
          // face is rendered again.
          grid.params.Flush();
          grid.points.Flush();
          grid.normals.Flush();
          grid.triangles.Flush();
          grid.quadrangles.Flush();
          face->CalculateGrid(faceSag, MbeGridType(0), true, grid);
          grid.Render();
        }
      }
      gl.PopMatrix();
    }
  }
  gl.EndList();
  return list;
}

void D3OGLView::EndViewerProcess() {
  delete viewerProcess;
  viewerProcess = nullptr;
}

// Touches bit 0 only; the transparency bit beside it is kept.
void D3OGLView::SetMoving(bool moving) { flags = static_cast<uint8_t>(moving ? flags | 1 : flags & ~1u); }

void D3OGLView::SetPictureSize(const int32_t size[2]) {
  pictureWidth = size[0];
  pictureHeight = size[1];
}

void D3OGLView::SetViewerProcess(ViewerProcess* process) {
  // The view owns its process. Without this test, setting the same one again would delete it and
  // keep a dangling pointer.
  if (process == viewerProcess) return;
  delete viewerProcess;
  viewerProcess = process;
}

double D3OGLView::FaceSag(const MbLump& lump) {
  double value = lump.precision;
  if (value > Math3D::lowRenderAng) value = Math3D::lowRenderAng;
  if (value < Math3D::higRenderAng) value = Math3D::higRenderAng;
  // With a clamped value of 0.3 and a box diagonal of 100 the sag is 100 * 0.09 * 0.0367 = 0.33.
  // Larger lumps thus get a proportionally larger sag.
  if (!lump.box.IsEmpty()) value = lump.box.GetDiagonal() * value * value * 0.0367;
  return value;
}

double D3OGLView::LineSag() const {
  const double scale = std::isfinite(viewScale) && viewScale > 0.0 ? viewScale : 1.0;
  // At view scale 2 the sag is half of DRAW_SAG, which keeps the deviation on the screen about the
  // same at any zoom.
  return SyVars::DRAW_SAG / scale;
}

// Vertices go out in the lump's own coordinates, so the caller must have its placement on the
// matrix stack.
void D3OGLView::DrawLumpEdges(const MbLump& lump, uint32_t colour, double sag) const {
  if (lump.solid == nullptr) return;
  const detail::GLCalls& gl = detail::Gl();
  Call_glColor3fv(&colour);
  PArray<MbCurveEdge> edges(0, 20, false);
  lump.solid->GetEdgesArray(edges);
  MbPolygon3D polygon;
  for (unsigned i = 0; i < edges.Count(); ++i) {
    MbCurveEdge* edge = edges[i];
    // A seam is where a closed surface meets itself, as along a cylinder, and is no real edge of
    // the shape.
    if (edge == nullptr || edge->IsSeam() || edge->GetCurve() == nullptr) continue;
    polygon.Flush();
    edge->GetCurve()->CalculatePolygon(sag, polygon);
    if (polygon.Count() < 2) continue;
    gl.Begin(GL_LINE_STRIP);
    for (unsigned j = 0; j < polygon.Count(); ++j) gl.Vertex3f(polygon[j].x, polygon[j].y, polygon[j].z);
    gl.End();
  }
}

void D3OGLView::ReleaseDocument(D3Document* old) {
  if (old == nullptr) return;
  // Another view may have given the document its own box since, and that one stays. This must
  // precede the unregistering, which may delete the document.
  if (old->GetPrinterBox() == &modelBox) old->SetPrinterBox(nullptr);
  UnRegisterDoc(*old);
}
