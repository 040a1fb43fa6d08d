/*
 * Draws the hidden-line picture of a document. DrawDocumentLines fits the projection to the
 * model's box, lets an installed calculator sort the lines of the lumps into the four lists of a
 * D3VisPolys, and paints those through a temporary GDI tool under a clip. The lists can also go to
 * OpenGL, where a current colour takes the place of a pen. Both ways take a polygon's colour from
 * its component and turn hidden lines paler by way of hue, lightness and saturation. The drawing
 * tools are global pointers, so guards put them back when the drawing ends.
 */
#include "vw3scene/view/vis_polys.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/vw3doc/system/vars.h"
#include "vw3scene/model/advanced_color.h"
#include "vw3scene/model/document.h"
#include "vw3scene/model/interfaces.h"
#include "vw3scene/view/d3draw.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3scene/view/projection.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/hidden/visial_lines.h"

namespace {

// Receives the colour of each component drawn.
AdvancedColor& ComponentColor() {
  // One object serves every lookup, so its colour has to be read out before the next component is
  // asked, and drawing stays with one thread at a time.
  static AdvancedColor colour;
  return colour;
}

// The colour of a component's lines, lightened for hidden ones.
uint32_t LineColour(const IfComponent& component, bool hidden) {
  AdvancedColor& colour = ComponentColor();
  component.GetComponentColor(colour);
  return hidden ? LightenColor(colour.GetColor()) : colour.GetColor();
}

void DrawGL(const PArray<MbPolygon3DSolid>& list, bool hidden) {
  const detail::GLCalls& gl = detail::Gl();
  for (unsigned i = 0; i < list.Count(); ++i) {
    const MbPolygon3DSolid* solid = list[i];
    if (solid == nullptr || solid->GetPolygon().Count() < 2) continue;
    if (solid->GetTag() != nullptr) {
      const uint32_t colour = LineColour(*solid->GetTag(), hidden);
      Call_glColor3fv(&colour);
    }
    const MbPolygon3D& polygon = solid->GetPolygon();
    gl.Begin(GL_LINE_STRIP);
    for (unsigned k = 0; k < polygon.Count(); ++k) gl.Vertex3f(polygon[k].x, polygon[k].y, polygon[k].z);
    gl.End();
  }
}

void DrawGDI(D3Draw& tool, HDC dc, const PArray<MbPolygon3DSolid>& list, bool hidden) {
  for (unsigned i = 0; i < list.Count(); ++i) {
    const MbPolygon3DSolid* solid = list[i];
    if (solid == nullptr || solid->GetPolygon().Count() < 2) continue;
    // LinePen lightens hidden colours itself, so the colour is asked for unlightened here; passing
    // hidden to both would lighten it twice.
    if (solid->GetTag() != nullptr) WantPen(LinePen(LineColour(*solid->GetTag(), false), hidden));
    const MbPolygon3D& polygon = solid->GetPolygon();
    for (unsigned k = 0; k < polygon.Count(); ++k) {
      double x = polygon[k].x, y = polygon[k].y, z = polygon[k].z;
      // TransformCoords rewrites its arguments in place, so it works on copies and the stored
      // polygon keeps its model coordinates.
      tool.TransformCoords(x, y, z, tool.GetCurrentMatrix());
      // The first line goes to the first point itself.
      const int32_t px = detail::DeviceCoordinate(x), py = detail::DeviceCoordinate(y);
      if (k == 0) MoveToEx(dc, px, py, nullptr);
      LineTo(dc, px, py);
    }
  }
}

} // namespace

D3VisPolys::D3VisPolys()
    : visible(0, 10, true), hidden(0, 10, true), visibleSmooth(0, 10, true), hiddenSmooth(0, 10, true) {}

D3VisPolys::~D3VisPolys() = default;

void D3VisPolys::OGLPolygonsDrawing(bool withHidden) const {
  if (withHidden) {
    DrawGL(hidden, true);
    DrawGL(hiddenSmooth, true);
  }
  DrawGL(visible, false);
  DrawGL(visibleSmooth, false);
}

void D3VisPolys::GDIPolygonsDrawing(bool withHidden) const {
  D3Draw* tool = D3Draw::D3Tool;
  if (IsEmpty() || tool == nullptr || tool->GetDrawDC() == nullptr) return;
  HDC dc = tool->GetDrawDC()->GetHDC();
  // GDI paints in call order: the visible lists come last so that they lie on top where they
  // coincide with hidden lines.
  if (withHidden) {
    DrawGDI(*tool, dc, hiddenSmooth, true);
    DrawGDI(*tool, dc, hidden, true);
  }
  DrawGDI(*tool, dc, visible, false);
  DrawGDI(*tool, dc, visibleSmooth, false);
}

bool D3VisPolys::IsEmpty() const {
  return visible.Count() == 0 && hidden.Count() == 0 && visibleSmooth.Count() == 0 &&
         hiddenSmooth.Count() == 0;
}

void RGBtoHLS(uint8_t red, uint8_t green, uint8_t blue, int32_t& hue, int32_t& lightness,
              int32_t& saturation) {
  const int32_t r = red, g = green, b = blue;
  const int32_t mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  // Rounded scaling of the sum 0 to 510 onto 0 to 240. Pure red (255, 0, 0) gives (61200 + 255) /
  // 510 = 120, then saturation (61200 + 127) / 255 = 240 and hue 40 - 40 = 0.
  lightness = ((mx + mn) * 240 + 255) / 510;
  if (mx == mn) {
    saturation = 0;
    hue = 160;
    return;
  }
  const int32_t d = mx - mn;
  // Neither divisor can be zero: mx > mn at this point, so mx + mn is at least 1 and at most 509.
  if (lightness <= 120)
    saturation = (d * 240 + (mx + mn) / 2) / (mx + mn);
  else
    saturation = (d * 240 + (510 - mx - mn) / 2) / (510 - mx - mn);
  const int32_t rd = ((mx - r) * 40 + d / 2) / d;
  const int32_t gd = ((mx - g) * 40 + d / 2) / d;
  const int32_t bd = ((mx - b) * 40 + d / 2) / d;
  if (r == mx)
    hue = bd - gd;
  else if (g == mx)
    hue = 80 + rd - bd;
  else
    hue = 160 + gd - rd;
  // Only the branch with red as the largest can fall below zero: (255, 0, 128) has gd 40 and bd
  // 20, and -20 becomes 220.
  if (hue < 0) hue += 240;
  if (hue > 240) hue -= 240;
}

namespace {

int32_t HueToLevel(int32_t m1, int32_t m2, int32_t h) {
  // The callers pass a hue of 0 to 240 shifted by at most 80 either way, so one turn of 240 is
  // enough to bring it back.
  if (h < 0) h += 240;
  if (h > 240) h -= 240;
  if (h < 40) return m1 + ((m2 - m1) * h + 20) / 40;
  if (h < 120) return m2;
  if (h < 160) return m1 + ((m2 - m1) * (160 - h) + 20) / 40;
  return m1;
}

uint8_t Channel(int32_t level) { return static_cast<uint8_t>(std::clamp((level * 255 + 120) / 240, 0, 255)); }

} // namespace

void HLStoRGB(int32_t hue, int32_t lightness, int32_t saturation, uint8_t& red, uint8_t& green,
              uint8_t& blue) {
  if (saturation == 0) {
    red = green = blue = static_cast<uint8_t>(std::clamp(lightness * 255 / 240, 0, 255));
    return;
  }
  // m2 is the upper and m1 the lower level of the three channels; their mean is the lightness, and
  // HueToLevel places each channel between them.
  const int32_t m2 = lightness <= 120 ? (lightness * (240 + saturation) + 120) / 240
                                      : lightness + saturation - (lightness * saturation + 120) / 240;
  const int32_t m1 = 2 * lightness - m2;
  red = Channel(HueToLevel(m1, m2, hue + 80));
  green = Channel(HueToLevel(m1, m2, hue));
  blue = Channel(HueToLevel(m1, m2, hue - 80));
}

uint32_t LightenColor(uint32_t colour) {
  int32_t h = 0, l = 0, s = 0;
  RGBtoHLS(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, h, l, s);
  uint8_t r = 0, g = 0, b = 0;
  // The colour's own lightness is dropped for 220, while hue and saturation stay. Pure red becomes
  // (255, 213, 213); black has saturation 0 and becomes the grey 220 * 255 / 240 = 233.
  HLStoRGB(h, 220, s, r, g, b);
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

DrawPen LinePen(uint32_t colour, bool hidden) {
  const uint32_t shade = hidden ? LightenColor(colour) : colour;
  if (SyVars::mode != 1 && SyVars::mode != 2) return DrawPen{shade, 1, 0};
  const LinePenSettings& settings = hidden ? ObjsOpt::opt.hiddenLinePen : ObjsOpt::opt.visibleLinePen;
  const uint32_t c = SyVars::colorType != 0 ? shade : 0u;
  return DrawPen{c, static_cast<uint8_t>(settings.width), static_cast<uint8_t>(settings.style)};
}

namespace {

// The topology library's hidden lines and lines without occlusion, until a host installs others.
HiddenLinesCalculator& HiddenCalculator() {
  // Set up on the first call, so a host may install its own calculator from a static initialiser
  // without depending on their order.
  static HiddenLinesCalculator calculator = static_cast<HiddenLinesCalculator>(&CalculateHiddenLines);
  return calculator;
}
VisialLinesCalculator& VisialCalculator() {
  static VisialLinesCalculator calculator = static_cast<VisialLinesCalculator>(&CalculateVisialLines);
  return calculator;
}

// Puts back the drawing tools and the device drawing goes to when it ends.
class ToolGuard {
public:
  ToolGuard() : tool(GrDraw::Tool), d3Tool(D3Draw::D3Tool), drawTo(GetDrawTo()) {}
  ~ToolGuard() {
    SwitchDrawTo(drawTo);
    GrDraw::Tool = tool;
    D3Draw::D3Tool = d3Tool;
  }
  ToolGuard(const ToolGuard&) = delete;
  ToolGuard& operator=(const ToolGuard&) = delete;

private:
  GrDraw* tool;
  D3Draw* d3Tool;
  HDC drawTo;
};

// Releases the component it holds when it ends.
class ComponentHolder {
public:
  explicit ComponentHolder(IfComponent* c) : component(c) {}
  ~ComponentHolder() {
    if (component != nullptr) component->Release();
  }
  ComponentHolder(const ComponentHolder&) = delete;
  ComponentHolder& operator=(const ComponentHolder&) = delete;
  IfComponent* component;
};

// Clips a device that is no metafile to a rectangle while it lives; the clip the device had (or
// none) comes back when it ends.
class ClipGuard {
public:
  ClipGuard(HDC d, const TRect& rect) : dc(d), saved(nullptr), had(false) {
    if (GetDeviceCaps(dc, TECHNOLOGY) == DT_METAFILE) return;
    // GetClipRgn copies into a region that must already exist, hence the empty one. It returns 1
    // only when the device had a clip; otherwise the destructor selects none. SelectClipRgn copies
    // as well, which is why clip can be deleted at once.
    saved = CreateRectRgn(0, 0, 0, 0);
    had = GetClipRgn(dc, saved) == 1;
    HRGN clip = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
  }
  ~ClipGuard() {
    if (saved == nullptr) return;
    SelectClipRgn(dc, had ? saved : nullptr);
    DeleteObject(saved);
  }
  ClipGuard(const ClipGuard&) = delete;
  ClipGuard& operator=(const ClipGuard&) = delete;

private:
  HDC dc;
  HRGN saved;
  bool had;
};

} // namespace

void SetLineCalculators(HiddenLinesCalculator hiddenLines, VisialLinesCalculator visialLines,
                        HiddenLinesCalculator* previousHidden, VisialLinesCalculator* previousVisial) {
  // The old pair is handed out before the new one goes in, so a host can keep it and install it
  // again later.
  if (previousHidden != nullptr) *previousHidden = HiddenCalculator();
  if (previousVisial != nullptr) *previousVisial = VisialCalculator();
  HiddenCalculator() = hiddenLines;
  VisialCalculator() = visialLines;
}

void DrawDocumentLines(HDC dc, D3Document* document, MbCube& box, ViewProjection& vp, const TRect& rect,
                       double scale) {
  if (document == nullptr || rect.Width() <= 0 || rect.Height() <= 0) return;
  ComponentHolder top(document->GetTopComponent());
  const int32_t w = rect.Width(), h = rect.Height();

  // Fitted to the box seen through the placement, without regard to the rectangle's shape.
  if (box.IsEmpty()) box = MbCube(MbCartPoint3D(-25, -25, -25), MbCartPoint3D(25, 25, 25));
  vp.zoom = 1.0;
  // The origin must sit at the box centre before the matrix is taken, because the fit below
  // measures the box through that matrix.
  box.GetCentre(vp.placement.origin);
  MbMatrix3D view;
  vp.placement.GetMatrixInto(view);
  MbCube seen = box;
  seen.Transform(view);
  // Half the larger side as seen: the substitute cube of edge 50, viewed along one of its edges,
  // gives 25.
  vp.halfSize = std::max(seen.pmax.x - seen.pmin.x, seen.pmax.y - seen.pmin.y) / 2.0;
  vp.depth = seen.GetDiagonal() / 2.0;

  MbMatrix3D projection;
  // By now box and vp already hold the fitted values, and the caller keeps them even though
  // nothing is drawn.
  if (!CalculateProjectionMatrix(w, h, vp, projection)) return;
  MbMatrix3D model = view;
  if (vp.perspective) {
    MbMatrix3D move;
    // In perspective the model is pushed back along the view's z after the placement has been
    // applied, by the eye distance plus the half depth, so that the whole box lies in front of the
    // eye.
    move.SetEl(3, 2, -(vp.distanceFactor * vp.halfSize + vp.depth));
    model = model * move;
  }

  // Declared before gdc and tool so that it is destroyed after them: the former tools return once
  // the temporary ones are gone.
  ToolGuard tools;
  GDC gdc(dc);
  std::unique_ptr<D3DrawGDI> tool(new D3DrawGDI(&gdc, rect, model, projection));

  if (!(std::isfinite(scale) && scale > 0.0)) scale = 1.0;
  const double sag = SyVars::DRAW_SAG / scale;
  MbPlacement3D place;
  double distance = 0.0;
  vp.GetPspPlace(place, distance);

  D3VisPolys lists;
  SArray<MbLump> lumps;
  if (top.component != nullptr) top.component->GetLumps(lumps, true);
  // Without occlusion only the two visible lists are filled; with it, mode 1 still computes the
  // hidden lists and the last line leaves them undrawn.
  if (vp.mode != 0) {
    if (HiddenCalculator() != nullptr)
      HiddenCalculator()(lumps, place, distance, sag, lists.visible, lists.hidden, lists.visibleSmooth,
                         lists.hiddenSmooth);
  } else if (VisialCalculator() != nullptr) {
    VisialCalculator()(lumps, place, distance, sag, lists.visible, lists.visibleSmooth);
  }
  lumps.Flush();

  ClipGuard clip(dc, rect);
  lists.GDIPolygonsDrawing(vp.mode == 2);
}
