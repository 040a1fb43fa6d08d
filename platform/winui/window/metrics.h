// The system's measures: screen size, scroll bars, captions and frames, the platform family and
// the metrics of fonts. Every value is fixed unless a host or a test sets it, so that layouts are
// the same on every machine.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/winui/window/geometry.h"

enum : int32_t {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CYCAPTION = 4,
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXDLGFRAME = 7,
  SM_CYDLGFRAME = 8,
  SM_CYVTHUMB = 9,
  SM_CXHTHUMB = 10,
  SM_CXICON = 11,
  SM_CYICON = 12,
  SM_CYMENU = 15,
  SM_CYVSCROLL = 20,
  SM_CXHSCROLL = 21,
  SM_CXFRAME = 32,
  SM_CYFRAME = 33,
};

// The value of measure `index`: screen 1280 × 1024, scroll bars 16, caption 18, border 1, dialog
// frame 3, sizing frame 4, icons 32, menu bar 18, until set. 0 for an index not known.
int32_t GetSystemMetrics(int32_t index);
// Sets measure `index`; false, nothing changed, for an index not known or a value below 0.
bool SetSystemMetric(int32_t index, int32_t value);
// Every measure, the platform family and the dialog font as the process starts with them.
void ResetSystemMetrics();

// The platform's version word: the high bit is set for the family that is not NT, which is what
// the platform reports until set otherwise.
uint32_t GetVersion();
bool IsPlatformNT();
void SetPlatformNT(bool nt);

// A font's height and average character width, in pixels.
struct TFontMetrics {
  int32_t Height = 0;
  int32_t AveWidth = 0;
};

// The dialog font: height 13, average width 6, until set.
TFontMetrics GetDialogFontMetrics();
// Sets the dialog font's metrics; false, nothing changed, unless both are positive.
bool SetDialogFontMetrics(TFontMetrics metrics);

// The extent of a UTF-8 text in `font`: code points × average width, by the font's height.
TSize GetTextExtent(const TFontMetrics& font, std::string_view text);
// Dialog units to pixels in `font`: x × average width / 4, y × height / 8, rounded down.
int32_t DialogUnitsToPixelsX(int32_t x, const TFontMetrics& font);
int32_t DialogUnitsToPixelsY(int32_t y, const TFontMetrics& font);
