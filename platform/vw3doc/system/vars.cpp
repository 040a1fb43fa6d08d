/*
 * Holds the process-wide drawing settings and their starting values. SetDiskrete checks the unit
 * sizes before storing them; the other setters store what they are given.
 */
#include "platform/vw3doc/system/vars.h"

#include <cmath>

namespace {

constexpr double defaultSag = 0.1;
// About 0.2646, so the inverses start near 3.78.
constexpr double defaultDeviceUnit = 25.4 / 96.0;

uint32_t workWindowColor = 0x00FFFFFFu;
bool gradientOn = false;
uint32_t gradientFirst = 0;
uint32_t gradientSecond = 0;

} // namespace

double SyVars::DRAW_SAG = defaultSag;
double SyVars::XDiskrete = defaultDeviceUnit;
double SyVars::YDiskrete = defaultDeviceUnit;
double SyVars::InverseXDiskrete = 1.0 / defaultDeviceUnit;
double SyVars::InverseYDiskrete = 1.0 / defaultDeviceUnit;
int32_t SyVars::mode = 0;
int32_t SyVars::colorType = 1;

bool SyVars::SetDiskrete(double x, double y) {
  // The sign test alone would let NaN through, since NaN <= 0.0 is false.
  if (!std::isfinite(x) || !std::isfinite(y) || x <= 0.0 || y <= 0.0) return false;
  XDiskrete = x;
  YDiskrete = y;
  InverseXDiskrete = 1.0 / x;
  InverseYDiskrete = 1.0 / y;
  return true;
}

// Resets SyVars only: the pens in ObjsOpt::opt and the work window's colours stay as they are.
void SyVars::SetDefaults() {
  DRAW_SAG = defaultSag;
  SetDiskrete(defaultDeviceUnit, defaultDeviceUnit);
  mode = 0;
  colorType = 1;
}

ObjsOpt ObjsOpt::opt;

uint32_t GetD3WorkWindowColor() { return workWindowColor; }

void SetD3WorkWindowColor(uint32_t color) { workWindowColor = color; }

bool GetD3WindowGradientColors(uint32_t& first, uint32_t& second) {
  if (!gradientOn) return false;
  first = gradientFirst;
  second = gradientSecond;
  return true;
}

// With `on` false the colours are still stored, but the getter withholds them.
void SetD3WindowGradientColors(bool on, uint32_t first, uint32_t second) {
  gradientOn = on;
  gradientFirst = first;
  gradientSecond = second;
}
