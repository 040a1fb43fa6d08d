#include "examples/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/gdi/vector_context.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/vwprint/print_view.h"
#include "platform/winui/classlib/window.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/scene/part_document.h"
#include "vw3scene/model/document.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/view3d.h"
#include "vw3scene/view/view_commands.h"
#include "vw3topo/topology/solid.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// The host's main window, never shown.
class Parent : public TWindow {
public:
  Parent() : TWindow(nullptr) {
    Attr.W = kWidth;
    Attr.H = kHeight;
    Create();
  }
};

// The box of the pixels that differ from the picture's corner (the background); empty when none.
struct PixelBox {
  int32_t left = kWidth, top = kHeight, right = -1, bottom = -1;
  int64_t count = 0;
  bool Empty() const { return count == 0; }
};

PixelBox ModelPixels(HDC dc) {
  PixelBox box;
  const COLORREF background = GetPixel(dc, 0, 0);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      if (GetPixel(dc, x, y) == background) continue;
      ++box.count;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

// How the model pixels of a picture (those that differ from its corner) are lit: percentiles of
// their brightness, 0.30 red + 0.59 green + 0.11 blue on the scale of 0 to 255.
struct Shading {
  int64_t pixels = 0;
  int32_t darkest = 0;   // the 10th percentile
  int32_t brightest = 0; // the 90th percentile
};

Shading ShadingOf(HDC dc) {
  int64_t histogram[256] = {};
  Shading shading;
  const COLORREF background = GetPixel(dc, 0, 0);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (c == background) continue;
      const double level = 0.30 * (c & 0xFF) + 0.59 * ((c >> 8) & 0xFF) + 0.11 * ((c >> 16) & 0xFF);
      ++histogram[std::min(255, static_cast<int32_t>(std::lround(level)))];
      ++shading.pixels;
    }
  int64_t seen = 0;
  bool darkFound = false;
  for (int32_t level = 0; level < 256; ++level) {
    seen += histogram[level];
    if (!darkFound && 10 * seen >= shading.pixels) {
      shading.darkest = level;
      darkFound = true;
    }
    if (10 * seen >= 9 * shading.pixels) {
      shading.brightest = level;
      break;
    }
  }
  return shading;
}

// Whether the shaded silhouette is lit: a tenth of it at least clearly brighter than black, and not
// one colour throughout (faces at different angles to the light take different shades). A
// silhouette drawn black, or in one flat colour, fails.
bool SilhouetteLit(const Shading& shading) {
  const int32_t lit = 40, shades = 20;
  const bool bright = shading.pixels > 0 && shading.brightest >= lit;
  const bool varied = shading.brightest - shading.darkest >= shades;
  std::printf(
      "  the shaded silhouette's brightness runs from %d to %d (10th to 90th percentile of 255): %s\n",
      shading.darkest, shading.brightest,
      bright && varied ? "lit, in several shades"
      : bright         ? "ONE SHADE THROUGHOUT"
                       : "NOT LIT");
  return bright && varied;
}

// The document is written as the application that saved it would have: one colour for the part.
bool WritePart(const std::string& path) {
  MbSolid* solid = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
  testkit::PartDocumentContent content = testkit::PartContent(*solid);
  content.color = AdvancedColor(0x00336699u);
  // The visual properties an application stores with a colour (percentages; 100 opaque): the
  // constructed ones (all 255, read as -1) would light the faces black.
  FaceVisualProperties& look = content.color.GetProperties();
  look.ambient = 40;
  look.diffuse = 80;
  look.specular = 30;
  look.shininess = 40;
  look.transparency = 100;
  look.emission = 0;
  content.variantsColor = content.color;
  const bool ok = testkit::WriteCatalogFile(testkit::MakePartImage(content), path);
  solid->Release();
  return ok;
}

D3Document* ReadPart(const std::string& path) {
  Catalog catalog(path.c_str(), catalogRead);
  if (catalog.IsError()) return nullptr;
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, catalog));
  if (reader == nullptr) return nullptr;
  VertalDocument* document = reader->ReadDocument();
  D3Document* part = dynamic_cast<D3Document*>(document);
  if (part == nullptr) delete document;
  return part;
}

// The view in `mode` (a command, as a menu gives it) drawn into an 800 x 600 picture saved at path;
// the box of its model pixels, empty when the picture is blank or could not be saved.
PixelBox DrawMode(IView3D& view, uint32_t mode, const std::string& path, Shading* shading = nullptr) {
  view.HandleMessage(WM_COMMAND, CM_VIEW_MODE_WIRE + 2 * mode, 0);
  HDC dc = CreateImageDC(kWidth, kHeight);
  view.DrawToDC(dc, false);
  PixelBox box = ModelPixels(dc);
  if (shading != nullptr) *shading = ShadingOf(dc);
  const bool saved = SaveImagePng(dc, path.c_str());
  DeleteDC(dc);
  if (!saved) {
    std::printf("could not write %s\n", path.c_str());
    return PixelBox();
  }
  std::printf("  mode %u: %s, %lld model pixels in (%d, %d)-(%d, %d)\n", mode, path.c_str(),
              static_cast<long long>(box.count), box.left, box.top, box.right, box.bottom);
  if (box.Empty()) std::printf("  %s is blank\n", path.c_str());
  return box;
}

// Whether the shaded silhouette lies in the box of the line drawing of the same view (which has the
// proportions of the model's extents through the view), give or take two pixels.
bool SilhouetteFits(D3OGLView& window, const PixelBox& shaded, const PixelBox& lines) {
  double left = 0, top = 0, right = 0, bottom = 0;
  window.GetDocument()->GabRect(0, left, top, right, bottom, &window.GetProjection());
  const double w = right - left, h = top - bottom;
  const double aspect = double(lines.right - lines.left + 1) / double(lines.bottom - lines.top + 1);
  const bool proportioned = w > 0 && h > 0 && std::abs(aspect / (w / h) - 1) < 0.03;
  const int32_t slack = 2;
  const bool inside = !shaded.Empty() && std::abs(shaded.left - lines.left) <= slack &&
                      std::abs(shaded.right - lines.right) <= slack &&
                      std::abs(shaded.top - lines.top) <= slack &&
                      std::abs(shaded.bottom - lines.bottom) <= slack;
  std::printf("  the line drawing %s the proportions of the model's extents (%.3f)\n",
              proportioned ? "has" : "DOES NOT HAVE", w / h);
  std::printf("  the shaded silhouette %s the box of the line drawing\n", inside ? "fills" : "DOES NOT FILL");
  return proportioned && inside;
}

int64_t FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

} // namespace

bool RunSceneStep(const std::string& folder) {
  const std::string partPath = folder + "/part.cat";
  if (!WritePart(partPath)) {
    std::printf("could not write %s\n", partPath.c_str());
    return false;
  }
  D3Document* document = ReadPart(partPath);
  if (document == nullptr) {
    std::printf("could not read %s back\n", partPath.c_str());
    return false;
  }
  std::printf("the box with 60 holes written as a part document in %s and read back\n", partPath.c_str());

  bool ok = true;
  {
    Parent parent;
    IView3D* view = CREATEVIEW3D();
    view->CreateView(&parent, document); // the view's registry owns the document from here on
    view->HandleMessage(WM_COMMAND, CM_VIEW_ORIENTATION_7, 0);

    const PixelBox lines = DrawMode(*view, renderWireFrame, folder + "/part_wireframe.png");
    Shading shading;
    const PixelBox shaded = DrawMode(*view, renderShaded, folder + "/part_shaded.png", &shading);
    ok = !lines.Empty() && !shaded.Empty() && SilhouetteFits(*view->GetWindow(), shaded, lines);
    ok = SilhouetteLit(shading) && ok;
    ok = !DrawMode(*view, renderBackgroundFaces, folder + "/part_hidden_removed.png").Empty() && ok;
    // Paper pens: hidden lines dashed.
    SyVars::mode = 1;
    ok = !DrawMode(*view, renderHiddenLines, folder + "/part_hidden_dashed.png").Empty() && ok;
    SyVars::mode = 0;

    const std::string pdfPath = folder + "/part_hidden.pdf";
    PrintTarget target;
    target.path = pdfPath;
    SetPrintTarget(target);
    int32_t pages = 0;
    {
      PrView print(document, &view->GetWindow()->GetProjection(), false, nullptr, false);
      pages = PrintViewDocument(&print, 1);
    }
    SetPrintTarget(PrintTarget{});
    const int64_t size = FileSize(pdfPath);
    std::printf("  the hidden lines printed on %d page(s) in %s (%lld bytes)\n", pages, pdfPath.c_str(),
                static_cast<long long>(size));
    ok = pages == 1 && size > 0 && ok;
    view->Delete();
  }
  return ok;
}
