// The model view: the OpenGL window that shows one 3D document. It binds the document (registered
// in the open-document registry while bound), collects the lumps of its top component and their
// model box, keeps one display list of the model and draws it in the render mode of its view
// projection, with silhouettes (CalculateOuts) or hidden lines from the installed hidden-line
// calculation (SetLineCalculators: the topology library's unless the host installs others) while the
// view is still. After each paint the parent receives 0x550
// (lParam the address of a copy of the view scale) and then 0x551, synchronously.
//
// Host duties
// - A document bound to a view is deleted by the registry when its last view lets it go (on binding
//   another document or on destruction): the host must not delete it then.
// - The parent window answers 0x550 and 0x551.
// - The records 0x600 and 0x603 to 0x606 stay inside this process: never posted, never sent from
//   another process.
#pragma once

#include <cstdint>

#include "core/containers/sarray.h"
#include "platform/vw3doc/draw/viewer_process.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3scene/model/lump.h"
#include "vw3scene/model/view_projection.h"
#include "vw3scene/view/simple_ogl_view.h"

class D3Document;

enum : uint32_t {
  WM_VIEW_SCALE = 0x550, // lParam: the address of a copy of the view scale
  WM_VIEW_PAINTED = 0x551,
};

class D3OGLView : public SimpleOGLView {
public:
  // Display list 0, the default projection, an empty model box, pixel size and view scale 1,
  // picture size 0 x 0, no process, flags clear; then BindDocument(document).
  D3OGLView(TWindow* parent, D3Document* document);
  // Ends the viewer process, unregisters the bound document and lets go of its box.
  ~D3OGLView() override;

  // Deletes the display list and the rendering context, then destroys the window.
  void Destroy(int32_t retVal = 0) override;
  // The base paint, then 0x550 and 0x551 to the parent (also when nothing could be drawn).
  void Paint(TDC& dc, bool erase, const TRect& rect) override;
  // The common settings with smooth shading.
  void SetOGLSettings() override;
  // Identity projection matrix, the depth refreshed from the model box, the frustum, the scale.
  void SetProjection() override;
  void DrawScene() override;
  // With a context: the display list deleted and the context deleted.
  void OGLClear() override;
  // The view's own response table (mouse, timer, records, commands; view_input.cpp), then the
  // base's.
  bool Find(TEventInfo& info) override;

  // Registers document (null: nothing happens), copies its view projection, collects its lumps
  // and gives it the view's model box; deletes the display list; unregisters the old document.
  void BindDocument(D3Document* document);
  // EndViewerProcess, then BindDocument.
  void ReplaceDocument(D3Document* document);
  // The lumps of the document's top component, and the union of their boxes each transformed by
  // its placement (empty boxes left out); empty without a document.
  void CollectLumps();
  // The depth := the diagonal of the box in the view's coordinates; with fit, zoom 1, the origin at
  // the box's centre and the half size fitted to the client area. An empty box counts as the cube
  // of edge 50 about the origin.
  void FitProjection(const MbCube& box, bool fit);
  // The view scale and the pixel size from the current projection matrix and viewport; a scale
  // that cannot be measured is 1.
  void ComputeViewScale();
  // Deletes the list (the context must be current) unless keepInShaded and the mode is shaded.
  void DeleteDisplayList(bool keepInShaded);
  // current when it is not 0; 0 without lumps; otherwise a new list of the model in the mode. With
  // view options whose colour flag is clear (ViewOpt::GetOpt(0)), each lump colour goes in as the
  // grey of the integer part of 0.30 red + 0.59 green + 0.11 blue.
  unsigned BuildDisplayList(unsigned current);
  void EndViewerProcess();
  bool IsMoving() const { return (flags & 1) != 0; }
  void SetMoving(bool moving);
  bool IsTransparent() const { return (flags & 2) != 0; }
  double GetViewScale() const { return viewScale; }
  double GetPixelSize() const { return pixelSize; }
  void SetPictureSize(const int32_t size[2]);
  // The size of the model's picture at the current view scale (page_output.cpp).
  bool GetPictureSize(TRect& rect);
  // Draws the view into dc, in the picture size when asked (page_output.cpp).
  void DrawToDC(HDC& dc, bool pictureSize);
  // The list builder of page output (D3Document::SetPrinterDataA), called with the view while a
  // page is rendered: smooth shading, and a new display list of the model built in the current
  // rendering context, blending left on only for a transparent model; 0 without a view
  // (page_output.cpp).
  static unsigned PrinterListBuilder(void* view);

  D3Document* GetDocument() const { return document; }
  ViewProjection& GetProjection() { return viewProjection; }
  const MbCube& GetModelBox() const { return modelBox; }
  const SArray<MbLump>& GetLumps() const { return lumps; }
  unsigned GetDisplayList() const { return displayList; }
  // How many display lists the view has compiled.
  unsigned GetListBuildCount() const { return listBuilds; }
  void SetViewerProcess(ViewerProcess* process);
  ViewerProcess* GetViewerProcess() const { return viewerProcess; }

  // View changes (view_commands.cpp). Each repaint invalidates the whole window without erasing.
  // zoom x factor becomes the zoom when it lies in (0.001, 1000), the orientation custom (-1) and
  // the window repainted; otherwise nothing changes.
  void ZoomBy(double factor);
  // ZoomBy(scale / view scale), a view scale below 2.220446e-16 taken as 1 first.
  void ZoomToScale(double scale);
  // Arrow keys: with Ctrl or Space a turn (Shift 10 degrees, else Space 90 degrees, else none),
  // otherwise a move with Shift by 10 pixels; the orientation custom in every case. Other keys
  // do nothing.
  void KeyPressed(int32_t key);
  // Whether `command` is enabled; `checked` says whether it shows as checked.
  bool GetCommandState(int32_t command, bool& checked) const;
  // FitProjection(model box, true), the list deleted except in shaded mode, a repaint.
  void ResetView();
  // The view scale as given, any double (a paint computes it anew).
  void SetViewScale(double scale) { viewScale = scale; }
  // Writes the projection into entry 205 of the writer's catalog; the writer's good state after,
  // false (nothing written) for a writer in a bad state or without a catalog open for writing.
  bool SaveViewProjection(writer& out);
  // Reads the projection from entry 205 of the reader's directory, without a repaint and without
  // changing the document's own; the reader's good state after. A damaged record (not finite)
  // leaves the projection as it was; a missing entry too.
  bool LoadViewProjection(reader& in);
  // Invalidates the whole window without erasing.
  void Repaint();

  // The sag of a lump's faces: its precision clamped into [higRenderAng, lowRenderAng], times the
  // squared result and the diagonal of its box and 0.0367 when that box is not empty.
  static double FaceSag(const MbLump& lump);

private:
  // SyVars::DRAW_SAG over the view scale (over 1 when the scale is not finite and positive).
  double LineSag() const;
  void DrawLumpEdges(const MbLump& lump, uint32_t colour, double sag) const;
  // Lets go of the document: unregistered, its printer box cleared when it is the view's.
  void ReleaseDocument(D3Document* old);

  // Input and records (view_input.cpp). A record message with a null lParam is ignored (0).
  LRESULT EvSetCursor(WPARAM, LPARAM);
  LRESULT EvLButtonDown(WPARAM, LPARAM);
  LRESULT EvButtonUp(WPARAM, LPARAM);
  LRESULT EvMButtonDown(WPARAM, LPARAM);
  LRESULT EvMouseMove(WPARAM, LPARAM);
  LRESULT EvTimer(WPARAM, LPARAM);
  LRESULT EvZoomRecord(WPARAM, LPARAM);
  LRESULT EvColoursChanged(WPARAM, LPARAM);
  LRESULT EvMoveRecord(WPARAM, LPARAM);
  LRESULT EvTurnRecord(WPARAM, LPARAM);
  LRESULT EvWheelRecord(WPARAM, LPARAM);
  // 0x700 and 0x701: to the parent window object unchanged, its answer returned.
  LRESULT EvToParent700(WPARAM, LPARAM);
  LRESULT EvToParent701(WPARAM, LPARAM);
  // Every command of the table, by the id in the low word of wParam (view_commands.cpp).
  LRESULT EvCommand(WPARAM, LPARAM);
  void RunCommand(uint32_t command);
  // Ends the running process; unless it was of `kind`, starts one of `kind` (enabled window only).
  void ToggleProcess(int32_t kind);
  // The list deleted, with the context made current for it (without a context there is none).
  void DropDisplayList(bool keepInShaded);
  // The centre of the model box; false when the box is empty.
  bool ModelCentre(MbCartPoint3D& centre) const;
  // Turns the placement about the axis through `at` along `direction` by `angle`.
  void TurnPlacement(const MbCartPoint3D& at, MbVector3D direction, double angle);
  void SetOrientation(int32_t n);
  void ToggleExploded();
  void Print();

  static const TResponseTableEntry table[];

  D3Document* document;
  unsigned displayList;
  ViewProjection viewProjection;
  MbCube modelBox;
  double pixelSize;
  double viewScale;
  int32_t pictureWidth;
  int32_t pictureHeight;
  SArray<MbLump> lumps;
  ViewerProcess* viewerProcess;
  TWindow* parent;
  uint8_t flags;
  unsigned listBuilds;
};
