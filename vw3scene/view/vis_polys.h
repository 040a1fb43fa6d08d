// Visible and hidden lines of a document drawn as polygons: through OpenGL into a view, or through
// a device context with a D3DrawGDI tool; each polygon in its component's colour, hidden lines in a
// lighter shade of it. And the whole drawing of a document's lines on a device context.
#pragma once

#include <cstdint>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/gdi/vector_context.h"
#include "platform/vw3doc/draw/gdc.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3scene/model/lump.h"
#include "vw3scene/model/view_projection.h"
#include "vw3topo/hidden/polygon3d_solid.h"

class D3Document;
class IfComponent;

// One line of the hidden-line results (MbPolygon3DSolid): the component of its lump and its
// polygon. Which list holds it tells whether it is visible or hidden, sharp or smooth.

// The four lists of a hidden-line view, each owning its polygons (growth delta 10).
class D3VisPolys {
public:
  D3VisPolys();
  ~D3VisPolys();
  D3VisPolys(const D3VisPolys&) = delete;
  D3VisPolys& operator=(const D3VisPolys&) = delete;

  // Hidden and hidden smooth (only when withHidden), then visible and visible smooth; each polygon
  // of at least two points one GL_LINE_STRIP, in its component's colour (lightened for the hidden
  // lists) or, without a component, in the current colour.
  void OGLPolygonsDrawing(bool withHidden) const;
  // Through D3Draw::D3Tool (nothing without one, or when all four lists are empty): hidden smooth
  // and hidden (only when withHidden), then visible and visible smooth. A polygon of at least two
  // points: the pen of its component by LinePen (the pen selected before without a component), a
  // move to its first point and a line to each point, the first included.
  void GDIPolygonsDrawing(bool withHidden) const;
  bool IsEmpty() const;

  PArray<MbPolygon3DSolid> visible;
  PArray<MbPolygon3DSolid> hidden;
  PArray<MbPolygon3DSolid> visibleSmooth;
  PArray<MbPolygon3DSolid> hiddenSmooth;
};

// Hue, lightness and saturation from 0 to 240 of red, green and blue from 0 to 255, by integer
// arithmetic; a grey has saturation 0 and hue 160.
void RGBtoHLS(uint8_t red, uint8_t green, uint8_t blue, int32_t& hue, int32_t& lightness,
              int32_t& saturation);
void HLStoRGB(int32_t hue, int32_t lightness, int32_t saturation, uint8_t& red, uint8_t& green,
              uint8_t& blue);
// The colour (0x00BBGGRR) with lightness 220: the colour of hidden lines.
uint32_t LightenColor(uint32_t colour);
// The pen of a line of a component of the colour by the output: on screen (SyVars::mode neither 1 nor 2) the
// colour (lightened when hidden) with settings (1, 0); on paper in colour the same colours with the
// visible or hidden pen of ObjsOpt::opt; on paper in black and white black with those pens.
DrawPen LinePen(uint32_t colour, bool hidden);

// The hidden-line calculations the document drawing calls, with the forms of the hidden-line
// functions: the four lists (visible, hidden, visible smooth, hidden smooth) or the lines without
// occlusion (lines, smooth). Installed at first: the topology library's CalculateHiddenLines and
// CalculateVisialLines of lumps; a host may install others (null: none, the lists stay empty).
using HiddenLinesCalculator = void (*)(const SArray<MbLump>& lumps, const MbPlacement3D& place,
                                       double distance, double sag, PArray<MbPolygon3DSolid>& visible,
                                       PArray<MbPolygon3DSolid>& hidden,
                                       PArray<MbPolygon3DSolid>& visibleSmooth,
                                       PArray<MbPolygon3DSolid>& hiddenSmooth);
using VisialLinesCalculator = void (*)(const SArray<MbLump>& lumps, const MbPlacement3D& place,
                                       double distance, double sag, PArray<MbPolygon3DSolid>& lines,
                                       PArray<MbPolygon3DSolid>& smooth);
// Installs the two calculations (null: none); the ones installed before.
void SetLineCalculators(HiddenLinesCalculator hidden, VisialLinesCalculator visial,
                        HiddenLinesCalculator* previousHidden = nullptr,
                        VisialLinesCalculator* previousVisial = nullptr);

// Draws the lines of the document on dc inside rect in the mode of vp (0 without occlusion, 1
// hidden lines calculated and only the visible drawn, 2 the hidden drawn too). box and vp are the
// caller's working copies: vp is fitted to box (an empty box counts as the cube of edge 50 about
// the origin). The sag is SyVars::DRAW_SAG / scale; a scale that is not finite and positive counts
// as 1. Nothing is drawn or changed without a document or for a rectangle without area. The drawing
// tools, the device drawing goes to and dc's clip region (on a metafile, never touched) are put
// back on every way out.
void DrawDocumentLines(HDC dc, D3Document* document, MbCube& box, ViewProjection& vp, const TRect& rect,
                       double scale);
