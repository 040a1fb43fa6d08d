// System variables: the drawing sag, the size of one device unit, the output mode, the colour
// output, the object options with their pens, and the colours of the 3D work window. A host sets
// them; the libraries read them directly.
#pragma once

#include <cstdint>

class SyVars {
public:
  // Deviation (sag) allowed when curves are drawn, in model units at view scale 1.
  static double DRAW_SAG;
  // Model length of one device unit, horizontally and vertically, and their inverses (device units
  // per model unit). SetDiskrete keeps the four in step.
  static double XDiskrete;
  static double YDiskrete;
  static double InverseXDiskrete;
  static double InverseYDiskrete;
  // Output: 0 screen, 1 paper, 2 paper through a raster.
  static int32_t mode;
  // Colour output: 0 black and white, any other value colour.
  static int32_t colorType;

  // Sets the unit sizes and their inverses; false, and nothing changed, unless both are finite and
  // positive.
  static bool SetDiskrete(double x, double y);
  // The values the process starts with: a sag of 0.1, a device unit of 25.4 / 96 in both directions
  // (a 96-dot screen in millimetres), screen output, colour.
  static void SetDefaults();
};

// Pen of one kind of line: its width in device units and its style (0 solid, 1 dashed, 2 dotted,
// 3 dash-dot).
struct LinePenSettings {
  int32_t width;
  int32_t style;
};

class ObjsOpt {
public:
  // Visible lines: width 1, solid. Hidden lines: width 1, dashed.
  LinePenSettings visibleLinePen = {1, 0};
  LinePenSettings hiddenLinePen = {1, 1};

  // The process's object options.
  static ObjsOpt opt;
};

// The background colour of the 3D work window (0x00BBGGRR); white until a host sets it.
uint32_t GetD3WorkWindowColor();
void SetD3WorkWindowColor(uint32_t color);
// The two colours of the work window's gradient background; false (and the colours unchanged)
// when the host asks for no gradient, as until it sets one.
bool GetD3WindowGradientColors(uint32_t& first, uint32_t& second);
// Sets the gradient (`on` false: none).
void SetD3WindowGradientColors(bool on, uint32_t first, uint32_t second);
