/*
 * Answers layout measures from one process-wide record that starts with fixed defaults, so results
 * do not depend on a real display. The setters change single values, and ResetSystemMetrics
 * replaces the whole record. The text and dialog-unit functions compute from the font passed to
 * them and do not read the record.
 */
#include "platform/winui/window/metrics.h"

#include <map>

#include "platform/winui/base/detail/utf8.h"

namespace {

struct Metrics {
  std::map<int32_t, int32_t> values;
  bool nt = false;
  TFontMetrics dialogFont;
};

// This table also decides which indexes exist, as SetSystemMetric changes entries but never adds
// one.
const std::map<int32_t, int32_t>& Defaults() {
  static const std::map<int32_t, int32_t> defaults = {
      {SM_CXSCREEN, 1280}, {SM_CYSCREEN, 1024}, {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CYCAPTION, 18},
      {SM_CXBORDER, 1},    {SM_CYBORDER, 1},    {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CYVTHUMB, 16},
      {SM_CXHTHUMB, 16},   {SM_CXICON, 32},     {SM_CYICON, 32},    {SM_CYMENU, 18},    {SM_CYVSCROLL, 16},
      {SM_CXHSCROLL, 16},  {SM_CXFRAME, 4},     {SM_CYFRAME, 4},
  };
  return defaults;
}

Metrics& State() {
  static Metrics metrics{Defaults(), false, TFontMetrics{13, 6}};
  return metrics;
}

} // namespace

int32_t GetSystemMetrics(int32_t index) {
  const auto& values = State().values;
  auto it = values.find(index);
  return it == values.end() ? 0 : it->second;
}

bool SetSystemMetric(int32_t index, int32_t value) {
  auto& values = State().values;
  auto it = values.find(index);
  if (it == values.end() || value < 0) return false;
  it->second = value;
  return true;
}

void ResetSystemMetrics() { State() = Metrics{Defaults(), false, TFontMetrics{13, 6}}; }

uint32_t GetVersion() {
  const uint32_t version = 4; // major 4, minor 0
  // With NT off the result is 0x80000004.
  return State().nt ? version : version | 0x80000000u;
}

bool IsPlatformNT() { return State().nt; }

void SetPlatformNT(bool nt) { State().nt = nt; }

TFontMetrics GetDialogFontMetrics() { return State().dialogFont; }

bool SetDialogFontMetrics(TFontMetrics metrics) {
  if (metrics.Height <= 0 || metrics.AveWidth <= 0) // layouts divide by them
    return false;
  State().dialogFont = metrics;
  return true;
}

TSize GetTextExtent(const TFontMetrics& font, std::string_view text) {
  // Code points count, not bytes: a two-byte "é" is one AveWidth wide.
  return TSize(static_cast<int32_t>(detail::CountCodePoints(text)) * font.AveWidth, font.Height);
}

int32_t DialogUnitsToPixelsX(int32_t x, const TFontMetrics& font) {
  // The product is taken in 64 bits so that it cannot overflow. With AveWidth 6, 7 units give 42 /
  // 4 = 10 pixels.
  return static_cast<int32_t>(static_cast<int64_t>(x) * font.AveWidth / 4);
}

int32_t DialogUnitsToPixelsY(int32_t y, const TFontMetrics& font) {
  // With Height 13, 10 units give 130 / 8 = 16 pixels.
  return static_cast<int32_t>(static_cast<int64_t>(y) * font.Height / 8);
}
