// Vector device contexts drawn with cairo: an image in memory, a PDF page and a recording surface
// that counts as a metafile; their pens, lines, text and rectangular clip regions; and a log of what
// is drawn on a context, for hosts and tests that check the drawing itself.
//
// Device units are pixels of the image, points (1/72 inch) of the PDF page, and units of the
// recording surface; x grows to the right and y downwards from the top left corner.
//
// Lines are drawn without antialiasing through the centres of the pixels they join; the pixel of a
// line's last point is not drawn. The lines drawn since the last move form one path, which is drawn
// when the pen, the clip or the text changes, a point is moved to, the picture is read or the
// context is deleted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/winui/window/geometry.h"

using COLORREF = uint32_t; // 0x00BBGGRR
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

struct POINT {
  int32_t x;
  int32_t y;
};

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class GdiPen : public GdiObject {
protected:
  GdiPen() : GdiObject(OBJ_PEN) {}
};
class GdiRegion : public GdiObject {
protected:
  GdiRegion() : GdiObject(OBJ_REGION) {}
};
using HPEN = GdiPen*;
using HRGN = GdiRegion*;

// Pen styles.
enum : int32_t { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3 };
// Device technologies (GetDeviceCaps(TECHNOLOGY)).
enum : int32_t { DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5 };
// Region kinds.
enum : int32_t { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2 };

// A context over a white image of width x height pixels (each from 1 to 16384); null otherwise.
HDC CreateImageDC(int32_t width, int32_t height);
// A context over one PDF page of width x height points written to path, the file finished when the
// context is deleted (DeleteDC); null for a bad size or a file cairo cannot make.
HDC CreatePdfDC(const char* path, double width, double height);
// Ends the PDF page of the context and starts the next one, of the same size; false for a context
// that holds no PDF page.
bool NextPdfPage(HDC dc);
// A context over an unbounded recording surface; GetDeviceCaps(TECHNOLOGY) says DT_METAFILE.
HDC CreateMetafileDC();
// True for a context made by one of the three above.
bool IsVectorDC(HDC dc);

// The image's pixel (0x00BBGGRR) at (x, y); CLR_INVALID outside the image or for a context that
// holds no image.
COLORREF GetPixel(HDC dc, int32_t x, int32_t y);
// Writes the image as a PNG file; false for a context that holds no image or a file not written.
bool SaveImagePng(HDC dc, const char* path);

// A pen of the style (PS_SOLID to PS_DASHDOT, others solid), width (below 1 counts as 1) and colour.
HPEN CreatePen(int32_t style, int32_t width, COLORREF colour);
// What a pen is: false for a handle that is no live pen.
bool GetPenInfo(HPEN pen, int32_t& style, int32_t& width, COLORREF& colour);
// The stock black solid pen of width 1, which every vector context starts with.
HPEN GetStockBlackPen();

// Moves the current point; the previous one into *previous when given. False for a bad context.
bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous);
// A line from the current point to (x, y), which becomes the current point.
bool LineTo(HDC dc, int32_t x, int32_t y);
// The text colour; the previous one, CLR_INVALID for a bad context.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
// Writes count bytes of text with its top left corner at (x, y) in the text colour; false for a bad
// context, null text or a negative count.
bool TextOutA(HDC dc, int32_t x, int32_t y, const char* text, int32_t count);

// A rectangular region; a rectangle with no area is the empty region.
HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The region's box and kind (NULLREGION, SIMPLEREGION; RGN_ERROR for a bad handle).
int32_t GetRgnBox(HRGN region, RECT* box);
// Copies the context's clip region into region: 1 when it has one, 0 (region unchanged) when it has
// none, -1 for a bad handle.
int32_t GetClipRgn(HDC dc, HRGN region);
// The clip region becomes a copy of region, or none when region is null; the kind of the new clip
// (SIMPLEREGION when none), RGN_ERROR (nothing changed) for a bad handle.
int32_t SelectClipRgn(HDC dc, HRGN region);
// The box drawing is clipped to: the clip region's, or the whole surface's without one (the
// recording surface's is its drawn extent); the kind, RGN_ERROR for a bad context.
int32_t GetClipBox(HDC dc, RECT* box);

// Saves the pen, text colour, clip and current point on the context's stack; the new depth, 0 for a
// bad context. RestoreDC(dc, -1) brings the last saved state back and drops it; false when none.
int32_t SaveDC(HDC dc);
bool RestoreDC(HDC dc, int32_t saved);

// The log of a vector context: from StartDrawLog on, each pen selected, move, line, clip change,
// text and drawn path is appended. A path entry tells its points and its pen.
struct DrawLogEntry {
  enum Kind { Pen, Move, Line, Clip, Text, Path } kind;
  int32_t a, b, c, d; // pen: style, width, colour; move, line: x, y; clip: box (all 0: none), a
                      // flag e = 1 when there is one; text: x, y, colour; path: points, style, width,
                      // colour
  int32_t e;
  std::string text;
};
bool StartDrawLog(HDC dc);
// The entries so far (the path being drawn is finished first); null for a context without a log.
const std::vector<DrawLogEntry>* GetDrawLog(HDC dc);
