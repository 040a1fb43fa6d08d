// The screen, as far as layouts need it. Fixed unless a host sets it, so that layouts computed
// from it are the same on every machine.
#pragma once

#include <cstdint>

// The character height of the screen's current font, in pixels; 16 until set.
int32_t GetScreenCharHeight();
// Sets the character height; false, and nothing changed, unless it is positive.
bool SetScreenCharHeight(int32_t height);
