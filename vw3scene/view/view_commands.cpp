// The model view's commands and their states, zooming, keyboard turning and moving, the standard
// orientations, the exploded toggle, printing and the view projection of entry 205.
#include "vw3scene/view/view_commands.h"

#include <cmath>

#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vwprint/print_view.h"
#include "platform/winui/window/message_queue.h"
#include "vw3curve/base/axis3d.h"
#include "vw3scene/component/if_env.h"
#include "vw3scene/model/document.h"
#include "vw3scene/model/interfaces.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3scene/view/projection.h"

namespace {

// Smallest view scale ZoomToScale divides by. Anything less, zero and negative values included, is
// replaced by 1.
constexpr double kScaleEpsilon = 2.220446e-16;
constexpr int kViewProjectionEntry = 205;

// The print library's services: the document takes the page list builder and this view, and a
// print view prints its pages onto the print target.
void SetDocumentPrinterData(D3Document& document, PageListBuilder builder, D3OGLView* view) {
  // The builder argument serves as a switch: a non-null one with a view installs
  // PrinterListBuilder, the same function BuildPageDisplayList calls. If either is null, both of
  // the document's pointers are cleared.
  if (builder == nullptr || view == nullptr)
    document.SetPrinterDataA(nullptr, nullptr);
  else
    document.SetPrinterDataA(&D3OGLView::PrinterListBuilder, view);
}

void RunDocumentPrintView(D3Document& document, ViewProjection* projection) {
  PrView printView(&document, projection, false, nullptr, true);
  PrintViewDocument(&printView, 1);
}

ViewPrinting& Printing() {
  // Made on first use, so it is ready even when SetViewPrinting is called during static
  // initialisation of another file.
  static ViewPrinting printing{&SetDocumentPrinterData, &RunDocumentPrintView};
  return printing;
}

// Identifiers step by two, so odd offsets are refused: 6056 is an orientation, 6055 is not.
bool IsOrientationCommand(uint32_t c) {
  return c >= CM_VIEW_ORIENTATION_1 && c <= CM_VIEW_ORIENTATION_7 && (c - CM_VIEW_ORIENTATION_1) % 2 == 0;
}

bool IsModeCommand(uint32_t c) {
  return c >= CM_VIEW_MODE_WIRE && c <= CM_VIEW_MODE_SHADED && (c - CM_VIEW_MODE_WIRE) % 2 == 0;
}

// The process kind a toggle command starts, 0 for another command.
int32_t ProcessOfCommand(uint32_t c) {
  // Callers take 0 as "not a process command", so no process kind may have the value 0.
  switch (c) {
  case CM_VIEW_PROCESS_MOVE:
    return viewerMove;
  case CM_VIEW_PROCESS_ZOOM:
    return viewerZoom;
  case CM_VIEW_PROCESS_1541:
    return viewerKind1541;
  case CM_VIEW_PROCESS_1542:
    return viewerKind1542;
  case CM_VIEW_PROCESS_TURN:
    return viewerTurn;
  default:
    return 0;
  }
}

} // namespace

unsigned BuildPageDisplayList(D3OGLView* view) { return D3OGLView::PrinterListBuilder(view); }

ViewPrinting SetViewPrinting(const ViewPrinting& printing) {
  // The services are copied out before they are overwritten, so a caller can put them back by
  // passing the result in again.
  const ViewPrinting before = Printing();
  Printing() = printing;
  return before;
}

LRESULT D3OGLView::EvCommand(WPARAM wParam, LPARAM) {
  RunCommand(LoWord(wParam));
  return 0;
}

// The three families of identifiers are decoded by arithmetic first, and the switch sees only the
// rest. An unknown identifier does nothing.
void D3OGLView::RunCommand(uint32_t command) {
  if (const int32_t kind = ProcessOfCommand(command)) {
    ToggleProcess(kind);
    return;
  }
  if (IsOrientationCommand(command)) {
    // Orientations count from 1: command 6058 gives (6058 - 6054) / 2 + 1 = 3.
    SetOrientation(static_cast<int32_t>(command - CM_VIEW_ORIENTATION_1) / 2 + 1);
    return;
  }
  if (IsModeCommand(command)) {
    const uint32_t mode = (command - CM_VIEW_MODE_WIRE) / 2;
    // Choosing the current mode again keeps the display list and causes no repaint.
    if (mode == viewProjection.mode) return;
    viewProjection.mode = mode;
    DropDisplayList(false);
    Repaint();
    return;
  }
  switch (command) {
  case CM_VIEW_END_PROCESS:
    EndViewerProcess();
    break;
  case CM_VIEW_REFRESH:
    EndViewerProcess();
    DropDisplayList(true);
    Repaint();
    break;
  case CM_VIEW_FIT:
    EndViewerProcess();
    ResetView();
    break;
  case CM_VIEW_ZOOM_IN:
  case CM_VIEW_ZOOM_OUT:
    EndViewerProcess();
    // The two steps are not inverses: zooming in and then out leaves 1.2 x 0.8 = 0.96 of the zoom.
    ZoomBy(command == CM_VIEW_ZOOM_IN ? 1.0 + 0.2 : 1.0 - 0.2);
    break;
  case CM_VIEW_TURN_PLUS_10:
  case CM_VIEW_TURN_MINUS_10:
  case CM_VIEW_TURN_PLUS_90:
  case CM_VIEW_TURN_MINUS_90: {
    const double angle = command == CM_VIEW_TURN_PLUS_10    ? 10 * Math::DEGRAD
                         : command == CM_VIEW_TURN_MINUS_10 ? -10 * Math::DEGRAD
                         : command == CM_VIEW_TURN_PLUS_90  ? Math::PI_2
                                                            : -Math::PI_2;
    MbCartPoint3D centre;
    // An empty model box has no centre to turn about, so the placement and the orientation mark
    // stay as they are.
    if (ModelCentre(centre)) {
      TurnPlacement(centre, viewProjection.placement.axisZ, angle);
      // -1 stands for no standard orientation: GetCommandState compares with 1 to 7, so no
      // orientation item shows checked.
      viewProjection.orientation = -1;
      DropDisplayList(true);
    }
    Repaint();
    break;
  }
  case CM_VIEW_ROTATE_LEFT:
  case CM_VIEW_ROTATE_RIGHT: {
    EndViewerProcess();
    MbCartPoint3D centre;
    // Unlike the turns above, this one goes on without a model, about the world origin.
    if (!ModelCentre(centre)) centre = MbCartPoint3D(0, 0, 0);
    TurnPlacement(centre, viewProjection.placement.axisZ,
                  command == CM_VIEW_ROTATE_LEFT ? Math::PI_2 : -Math::PI_2);
    viewProjection.orientation = -1;
    DropDisplayList(true);
    Repaint();
    break;
  }
  case CM_VIEW_PERSPECTIVE:
    viewProjection.perspective = !viewProjection.perspective;
    // Without a context only the flag changes. With one, the projection matrix is reset and set up
    // for the new kind, and the view scale is computed after it. The list is deleted directly,
    // because the context is already current here.
    if (context != nullptr) {
      CurrentContextScope scope(deviceContext, context);
      if (scope.IsCurrent()) {
        const detail::GLCalls& gl = detail::Gl();
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        SetupViewFrustum(aspectRatio, viewProjection);
        ComputeViewScale();
        DeleteDisplayList(true);
      }
    }
    Repaint();
    break;
  case CM_VIEW_EXPLODED:
    ToggleExploded();
    break;
  case CM_VIEW_PRINT:
    Print();
    break;
  default:
    break;
  }
}

void D3OGLView::ToggleProcess(int32_t kind) {
  if (!IsWindowEnabled()) return;
  // The kind must be read before EndViewerProcess, after which there is no process to ask. The
  // same command twice therefore switches a process off, while another kind replaces it: with zoom
  // running, the move command ends zoom and starts move.
  const int32_t ended = viewerProcess != nullptr ? viewerProcess->Kind() : 0;
  EndViewerProcess();
  if (ended != kind) SetViewerProcess(CreateViewerProcess(kind, this));
}

// The result tells whether the command is enabled, `checked` whether it is marked; the two are
// independent.
bool D3OGLView::GetCommandState(int32_t command, bool& checked) const {
  checked = false;
  const uint32_t c = static_cast<uint32_t>(command);
  if (const int32_t kind = ProcessOfCommand(c)) {
    // The turning process has no menu state of its own.
    checked = kind != viewerTurn && viewerProcess != nullptr && viewerProcess->Kind() == kind;
    return true;
  }
  if (IsOrientationCommand(c)) {
    checked = viewProjection.orientation == static_cast<int32_t>(c - CM_VIEW_ORIENTATION_1) / 2 + 1;
    return true;
  }
  if (IsModeCommand(c)) {
    checked = viewProjection.mode == (c - CM_VIEW_MODE_WIRE) / 2;
    return true;
  }
  if (c == CM_VIEW_PERSPECTIVE) {
    checked = viewProjection.perspective;
    return true;
  }
  if (c == CM_VIEW_EXPLODED) {
    if (document == nullptr) return false;
    IfEnv<IfComponent> top(document->GetTopComponent());
    if (!top) return false;
    // Only a top component that answers to the assembly interface can be exploded. The mark is
    // filled in even when the assembly reports the command as disabled.
    IfEnv<IfD3Assembly> assembly(static_cast<IfD3Assembly*>(top->QueryInterface(IID_IfD3Assembly)));
    if (!assembly) return false;
    checked = assembly->IsDismantleOn();
    return assembly->IsDismantleEnabled();
  }
  // Whatever is left, unknown identifiers included, counts as enabled and unchecked.
  return true;
}

void D3OGLView::ZoomBy(double factor) {
  const double z = viewProjection.zoom * factor;
  // A zoom outside the open range 0.001 to 1000 is refused, not clamped: at 900 a factor of 1.2
  // would give 1080, so the zoom stays 900. The negated test also refuses a NaN.
  if (!(0.001 < z && z < 1000.0)) return;
  viewProjection.zoom = z;
  viewProjection.orientation = -1;
  Repaint();
}

void D3OGLView::ZoomToScale(double scale) {
  if (viewScale < kScaleEpsilon) viewScale = 1.0;
  // Turns a wanted scale into a factor: from view scale 2 to 5 the zoom is multiplied by 2.5.
  ZoomBy(scale / viewScale);
}

void D3OGLView::KeyPressed(int32_t key) {
  int32_t dx = 0, dy = 0;
  switch (key) {
  case VK_LEFT:
    dx = -10;
    break;
  case VK_UP:
    dy = -10;
    break;
  case VK_RIGHT:
    dx = 10;
    break;
  case VK_DOWN:
    dy = 10;
    break;
  default:
    return;
  }
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const bool space = GetKeyState(VK_SPACE) < 0;
  MbPlacement3D& place = viewProjection.placement;
  // Space alone turns by a quarter, shift with control or space by 10 degrees, and shift alone
  // moves by 10 pixels. Without shift or space the placement stays where it is.
  if (control || space) {
    const bool turn = shift || space;
    const double angle = shift ? std::hypot(double(dx), double(dy)) * Math::DEGRAD : Math::PI_2;
    MbCartPoint3D centre;
    // The axis lies in the view plane, across the arrow's direction: right (dx = 10) gives -10
    // axisY, up (dy = -10) gives +10 axisX.
    if (turn && ModelCentre(centre))
      TurnPlacement(centre, -(place.axisY * double(dx) + place.axisX * double(dy)), angle);
    viewProjection.orientation = -1;
    DropDisplayList(true);
  } else {
    // pixelSize turns pixels into model units. The placement goes against the wanted motion: for
    // right, with a pixel size of 0.5, it moves 5 units against its X axis.
    if (shift) place.Move((place.axisY * double(dy) - place.axisX * double(dx)) * pixelSize);
    viewProjection.orientation = -1;
    if (viewProjection.perspective) DropDisplayList(true);
  }
  Repaint();
}

void D3OGLView::ResetView() {
  FitProjection(modelBox, true);
  DropDisplayList(true);
  Repaint();
}

bool D3OGLView::SaveViewProjection(writer& out) {
  if (!IsStreamGood(out)) return false;
  Catalog* catalog = out.GetCatalog();
  if (catalog == nullptr) return false;
  FileEntry* entry = catalog->create(EntryName(kViewProjectionEntry), 0, iobuf::defaultVersion());
  // Nothing written is no success, whatever state the writer is left in.
  if (entry == nullptr || !IsStreamGood(out) || (catalog->Flags() & catalogCanWrite) == 0 ||
      !catalog->Open(entry, entryWrite))
    return false;
  out << viewProjection;
  // The answer is read from the stream after writing, so a record that failed on the way reports
  // false.
  return IsStreamGood(out);
}

bool D3OGLView::LoadViewProjection(reader& in) {
  if (!IsStreamGood(in)) return false;
  Catalog* catalog = in.GetCatalog();
  // A stream without a readable catalogue is no error: the view keeps its projection and the
  // answer is the stream's state. A missing entry ends the same way.
  if (catalog == nullptr || (catalog->Flags() & catalogCanRead) == 0) return IsStreamGood(in);
  // The reader's own directory takes precedence over the catalogue's current one.
  DirEntry* directory = in.GetDirectory() != nullptr ? in.GetDirectory() : catalog->GetCurrentDir();
  EntryIterator entries(directory, 1, EntryName(kViewProjectionEntry), 0x80, 0);
  Entry* found = entries++;
  FileEntry* file = found != nullptr ? found->AsFile() : nullptr;
  if (file != nullptr && catalog->Open(file, entryRead)) {
    // Read into a copy and taken over in one assignment. This method asks for no repaint.
    ViewProjection read = viewProjection;
    in >> read;
    // A damaged record leaves the view as it was.
    if (IsStreamGood(in)) viewProjection = read;
  }
  return IsStreamGood(in);
}

void D3OGLView::Repaint() {
  // Before the window is created there is nothing to invalidate. The background is not erased.
  if (GetHandle() != nullptr) Invalidate(false);
}

void D3OGLView::DropDisplayList(bool keepInShaded) {
  if (displayList == 0 || context == nullptr) return;
  // OpenGL deletes lists in the current context, so the view's own is made current first. If that
  // fails, the list is kept.
  CurrentContextScope scope(deviceContext, context);
  if (scope.IsCurrent()) DeleteDisplayList(keepInShaded);
}

bool D3OGLView::ModelCentre(MbCartPoint3D& centre) const {
  // `centre` is left untouched on false, so callers must test the result or supply their own
  // point.
  if (modelBox.IsEmpty()) return false;
  centre = MbCartPoint3D((modelBox.pmin.x + modelBox.pmax.x) / 2, (modelBox.pmin.y + modelBox.pmax.y) / 2,
                         (modelBox.pmin.z + modelBox.pmax.z) / 2);
  return true;
}

// The direction is a copy: callers pass an axis of the very placement that is rotated here.
void D3OGLView::TurnPlacement(const MbCartPoint3D& at, MbVector3D direction, double angle) {
  // No direction is no turn (an axis cannot be made of it).
  if (angle == 0.0 || direction.Length() == 0.0 || !std::isfinite(angle)) return;
  viewProjection.placement.Rotate(MbAxis3D(at, direction), angle);
}

void D3OGLView::SetOrientation(int32_t n) {
  viewProjection.orientation = n;
  // Origin and axes both start afresh, so earlier moves and turns are lost before the fit to the
  // model box.
  viewProjection.placement.origin = MbCartPoint3D(0, 0, 0);
  MakeStandartOrts(n, viewProjection.placement);
  FitProjection(modelBox, true);
  DropDisplayList(true);
  Repaint();
}

void D3OGLView::ToggleExploded() {
  if (document != nullptr) {
    IfEnv<IfComponent> top(document->GetTopComponent());
    if (top) {
      IfEnv<IfD3Assembly> assembly(static_cast<IfD3Assembly*>(top->QueryInterface(IID_IfD3Assembly)));
      if (assembly) {
        assembly->SetDismantleOn(!assembly->IsDismantleOn());
        assembly->CalcDismantleParameters();
      }
    }
  }
  // Done even when no assembly was toggled. The list is dropped in shaded mode too, since it shows
  // the former state.
  CollectLumps();
  DropDisplayList(false);
  Repaint();
}

void D3OGLView::Print() {
  EndViewerProcess();
  if (document == nullptr) return;
  // Works on a copy, so the service that set the printer data also clears it, even if others are
  // installed while the print view runs.
  const ViewPrinting printing = Printing();
  if (printing.setPrinterData != nullptr) printing.setPrinterData(*document, BuildPageDisplayList, this);
  if (printing.runPrintView != nullptr) printing.runPrintView(*document, &viewProjection);
  // Afterwards the document no longer holds a pointer to this view, which may be destroyed before
  // it.
  if (printing.setPrinterData != nullptr) printing.setPrinterData(*document, nullptr, nullptr);
}
