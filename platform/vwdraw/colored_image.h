// Pictures of one colour: what the drawing library makes of a raster picture for black-and-white
// output.
#pragma once

#include <cstdint>

class ItDib;

// A new 24-bit picture of the size of `dib` in which every pixel that is not white is `colour`
// (0x00BBGGRR) and every white one stays white; its auto-delete flag is `autoDelete`. The caller
// deletes it; `dib` is left alone. Null for a null or empty picture.
ItDib* ColoredImage(uint32_t colour, const ItDib* dib, bool autoDelete);
