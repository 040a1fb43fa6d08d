// A picture of a bitmap as a PNG file, for hosts that show what was rendered and for people who
// look at a test's output.
#pragma once

#include "platform/gdi/device_context.h"

// Writes the DIB section as an 8-bit RGB PNG file at path (top row first, 8-bit pixels through the
// bitmap's colour table); false, and no file promised, for a bad handle, a bitmap without bits or a
// file that cannot be written.
bool SaveBitmapPng(HBITMAP bitmap, const char* path);
