// The fixtures the viewer's benchmarks share: the parts, a part document on disk and in memory, the
// model view over a part in an 800 x 600 window with its list and frame floors, and the page of a
// part's hidden lines with its floor.
//
// Each timed body is one function here (OpenPart, ReadPartFloor, BuildList, ...), so that a goal and
// its floor run the same code in every benchmark that measures them, and an instruction counter can
// be pointed at one function a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/parray.h"
#include "platform/gdi/device_context.h"
#include "platform/wgl/context.h"
#include "platform/winui/classlib/window.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3scene/view/vis_polys.h"

class D3Document;
class D3OGLView;
class MbCurveEdge;
class MbFaceShell;
class MbSolid;

namespace scenebench {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// The parts as a modeller leaves them (bounded faces, every edge on an intersection curve of its
// faces' surfaces), new at use count 1: the holed box (66 faces, 192 edges, 128 vertices), and one
// shell of 1,667 boxes of side 10 (10,002 faces, 20,004 edges).
MbSolid* ModelledHoledBox();
MbSolid* ModelledBoxField();

// A part document of the solid written as a catalog file under /tmp (the name made unique for the
// process), removed with the object; with the solid's shell as a stream of its own.
class PartFile {
public:
  PartFile(const MbSolid& solid, const std::string& name);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  const std::string& Path() const { return path; }
  const std::vector<uint8_t>& ShellBytes() const { return shellBytes; }

private:
  std::string path;
  std::vector<uint8_t> shellBytes;
};

// Opening the file as a host does: the catalog file opened, CREATEREADER3D, ReadDocument, the
// document deleted. False when no document was read.
bool OpenPart(const PartFile& file);
// Its floor, what no reader can avoid: the file's bytes read, and the shell read from its stream.
void ReadPartFloor(const PartFile& file);

// The part document of the solid (its default content) read from a memory catalog through
// CREATEREADER3D; the caller owns it. Null when it did not read.
D3Document* ReadPartDocument(const MbSolid& solid);

// The model view over the part document of a solid in an 800 x 600 window, shaded, fitted to its
// model box and painted once (its display list built).
class ViewScene {
public:
  explicit ViewScene(const MbSolid& solid);
  ~ViewScene();
  ViewScene(const ViewScene&) = delete;
  ViewScene& operator=(const ViewScene&) = delete;
  D3OGLView& View() { return *view; }

private:
  TWindow host;
  D3OGLView* view;
};

// One shaded display list built and deleted, with the view's context current (the caller's).
void BuildList(D3OGLView& view);

// The tessellation the list of the view's first lump needs, alone: the grid of every face at the
// list's face sag and the polygon of every edge but seams at its line sag.
class ListTessellation {
public:
  explicit ListTessellation(D3OGLView& view);
  void Run();
  // Points of the last grid and polygon made (to keep the work observable).
  unsigned Points() const { return grid.points.Count() + polygon.Count(); }

private:
  double faceSag;
  double lineSag;
  MbFaceShell* shell;
  PArray<MbCurveEdge> edges;
  MbGrid grid;
  MbPolygon3D polygon;
};

// One shaded frame: the view painted (its list kept).
void PaintFrame(D3OGLView& view);
// The list alone in the view's own context: a clear, the list called with back faces culled (as the
// view draws it shaded), the context released (its picture finished and copied into the window's
// surface).
void ViewContextFrame(D3OGLView& view);

// A bare off-screen context of 800 x 600 sharing the view's display lists, set up as the view
// draws shaded (its lighting, depth test, back faces culled, the view's projection and model
// matrix) and kept current from the first frame on.
class BareContext {
public:
  explicit BareContext(D3OGLView& view);
  ~BareContext();
  BareContext(const BareContext&) = delete;
  BareContext& operator=(const BareContext&) = delete;
  bool IsValid() const { return context != nullptr; }
  // A clear, the list called and glFinish.
  void Frame(unsigned list);
  // The pixels of the last frame that differ from its corner, copied out of the context.
  int64_t ModelPixels();

private:
  HDC dc = nullptr;
  HBITMAP section = nullptr;
  void* bits = nullptr;
  HGDIOBJ first = nullptr;
  HGLRC context = nullptr;
  bool current = false;
  void (*finish)() = nullptr;
};

// The page of a part's hidden lines: its document read and seen in orientation 7 by a view that is
// never shown (the document's printer list builder), the topology library's hidden-line
// calculation installed, paper pens, and the discretisation set so that the picture fills the
// width of an A4 page (595 x 842 points) at scale 1.
class PageScene {
public:
  explicit PageScene(const MbSolid& solid);
  ~PageScene();
  PageScene(const PageScene&) = delete;
  PageScene& operator=(const PageScene&) = delete;
  // OutPage in the mode onto an A4 PDF page (written to /tmp); whether it drew.
  bool Page(uint32_t mode);
  D3OGLView& View() { return *view; }
  D3Document& Document() { return *document; }

private:
  TWindow host;
  D3OGLView* view;
  D3Document* document;
  std::string path;
};

// The page's floor: the hidden lines of the page's view (CalculateHiddenLines of its lumps at the
// drawing sag) into lists.
void PageLineCalculation(PageScene& scene, D3VisPolys& lists);

} // namespace scenebench
