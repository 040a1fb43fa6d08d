/*
 * Draws lines, text, fills and pictures with cairo on an image, a PDF page or a recording, each
 * context carrying its own VectorState. LineTo only adds to cairo's current path, and Finish
 * strokes it. Calls that draw something else, change the pen or clip, or read pixels therefore run
 * Finish first; otherwise the waiting lines would come out late or with the wrong pen. Pens and
 * regions are registered objects whose handles are looked up before use, and contexts keep copies
 * of their values. With logging on, the drawing calls also append entries to a list.
 */
#include "platform/gdi/vector_context.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gdi/detail/objects.h"

namespace detail {

namespace {

class Pen : public GdiPen {
public:
  // Takes the values as given; CreatePen has already brought them into range.
  Pen(int32_t s, int32_t w, COLORREF c) : style(s), width(w), colour(c) {}
  ~Pen() override = default;
  int32_t style;
  int32_t width;
  COLORREF colour;
  // Set only on the shared default pen, which DeleteVectorObject then refuses to delete.
  bool stock = false;
};

class Region : public GdiRegion {
public:
  explicit Region(const RECT& r) : box(r) {}
  ~Region() override = default;
  RECT box;
  // Right and bottom are excluded, so equal edges are empty, and so are swapped ones.
  bool Empty() const { return box.right <= box.left || box.bottom <= box.top; }
};

// The values copied from a pen when it is selected. Drawing uses this copy, so it goes on
// unchanged after the pen is deleted.
struct PenValue {
  int32_t style = PS_SOLID;
  int32_t width = 1;
  COLORREF colour = 0;
};

// One level of the SaveDC stack. Waiting lines and the log are not part of it.
struct Saved {
  PenValue pen;
  HPEN penHandle;
  COLORREF text;
  bool clipped;
  RECT clip;
  POINT at;
};

Pen* StockPen() {
  // Made and registered on the first call and then kept, so every context starts with the same
  // handle.
  static Pen* stock = [] {
    Pen* p = new Pen(PS_SOLID, 1, 0);
    p->stock = true;
    AddObject(p);
    return p;
  }();
  return stock;
}

} // namespace

struct VectorState {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int32_t technology = DT_RASDISPLAY;
  int32_t width = 0; // of an image or page; 0 for the recording surface
  int32_t height = 0;
  PenValue pen;
  // Kept only to be handed back to callers. Its pen may have been deleted meanwhile, so it goes
  // through IsLiveObject before it is returned.
  HPEN penHandle = StockPen();
  COLORREF text = 0;
  bool clipped = false;
  // Counts only while clipped is true; an empty clip hides everything, while no clip hides
  // nothing.
  RECT clip{0, 0, 0, 0};
  POINT at{0, 0};
  int32_t pathPoints = 0; // points of the path being drawn (0: none)
  std::vector<Saved> saved;
  bool logging = false;
  std::vector<DrawLogEntry> log;
};

namespace {

Pen* AsPen(const void* handle) {
  // The registry is asked before Kind() is called, so that a stale or foreign address is never
  // read as an object.
  if (handle == nullptr || !IsVectorObject(handle)) return nullptr;
  GdiObject* o = static_cast<GdiObject*>(const_cast<void*>(handle));
  return o->Kind() == OBJ_PEN ? static_cast<Pen*>(o) : nullptr;
}
Region* AsRegion(const void* handle) {
  if (handle == nullptr || !IsVectorObject(handle)) return nullptr;
  GdiObject* o = static_cast<GdiObject*>(const_cast<void*>(handle));
  return o->Kind() == OBJ_REGION ? static_cast<Region*>(o) : nullptr;
}
// Null both for a handle that IsContext rejects and for a context without vector state, so callers
// need a single check.
VectorState* Vector(HDC dc) { return IsContext(dc) ? dc->vector : nullptr; }

void Log(VectorState& v, DrawLogEntry::Kind kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e = 0,
         const char* text = nullptr, int32_t count = 0) {
  if (!v.logging) return;
  DrawLogEntry entry{kind, a, b, c, d, e, std::string()};
  // Copied by count, so the text need not end in a zero.
  if (text != nullptr) entry.text.assign(text, static_cast<size_t>(count));
  v.log.push_back(entry);
}

void SourceColour(cairo_t* cr, COLORREF c) {
  // Red is the lowest byte of a COLORREF: 0x000000FF becomes (1, 0, 0).
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// Dash lengths of each style at width 1, scaled with wider pens.
void SetPenOnCairo(const VectorState& v) {
  static const double dash[] = {18, 6};
  static const double dot[] = {3, 3};
  static const double dashDot[] = {9, 6, 3, 6};
  const double* pattern = nullptr;
  int n = 0;
  switch (v.pen.style) {
  case PS_DASH:
    pattern = dash, n = 2;
    break;
  case PS_DOT:
    pattern = dot, n = 2;
    break;
  case PS_DASHDOT:
    pattern = dashDot, n = 4;
    break;
  default:
    break;
  }
  double scaled[4];
  // A dashed pen of width 2 gets dashes of 36 and gaps of 12. For a solid pen n is 0, and
  // cairo_set_dash with no lengths turns dashing off.
  for (int i = 0; i < n; ++i) scaled[i] = pattern[i] * v.pen.width;
  cairo_set_dash(v.cr, scaled, n, 0.0);
  cairo_set_line_width(v.cr, v.pen.width);
  SourceColour(v.cr, v.pen.colour);
}

// Draws the path built by the lines since the last move.
void Finish(VectorState& v) {
  if (v.pathPoints == 0) return;
  if (v.pathPoints > 1) {
    // The pen reaches cairo only here, which is right because SelectVectorObject finishes the old
    // path before it changes v.pen.
    SetPenOnCairo(v);
    cairo_stroke(v.cr);
    Log(v, DrawLogEntry::Path, v.pathPoints, v.pen.style, v.pen.width, static_cast<int32_t>(v.pen.colour));
  }
  cairo_new_path(v.cr);
  // Has to return to 0 together with the path: LineTo takes 0 as the sign to begin again at the
  // current position.
  v.pathPoints = 0;
}

// Brings cairo's clip in line with the state. cairo_clip can only narrow a clip, so the old one is
// reset first. It also works on the current path, so callers run Finish beforehand, or waiting
// lines would become part of the clip.
void ApplyClip(VectorState& v) {
  cairo_reset_clip(v.cr);
  if (v.clipped) {
    cairo_rectangle(v.cr, v.clip.left, v.clip.top, std::max(0, v.clip.right - v.clip.left),
                    std::max(0, v.clip.bottom - v.clip.top));
    cairo_clip(v.cr);
  }
}

// Takes over the surface: it is destroyed here on failure, and otherwise by DestroyVectorContext
// together with the context.
HDC MakeContext(cairo_surface_t* surface, int32_t technology, int32_t width, int32_t height) {
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  VectorState* v = new VectorState();
  v->surface = surface;
  v->cr = cairo_create(surface);
  v->technology = technology;
  v->width = width;
  v->height = height;
  // Without antialiasing a pixel takes the pen's full colour or none, so GetPixel returns exact
  // colours.
  cairo_set_antialias(v->cr, CAIRO_ANTIALIAS_NONE);
  // A butt cap ends the line at its end point, which keeps the last pixel free and makes a line of
  // zero length draw nothing.
  cairo_set_line_cap(v->cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(v->cr, CAIRO_LINE_JOIN_MITER);
  // A new cairo image is black, so it is painted white. The other kinds are left alone; on a
  // recording this paint would count as ink and spoil GetClipBox.
  if (technology == DT_RASDISPLAY) {
    cairo_set_source_rgb(v->cr, 1, 1, 1);
    cairo_paint(v->cr);
  }
  HDC__* dc = new HDC__();
  dc->vector = v;
  dc->palette = StockPalette();
  AddContext(dc);
  return dc;
}

// The longest side of an image. At 4 bytes a pixel the largest one takes 2^30 bytes, which still
// fits 32 bits.
constexpr int32_t maxSide = 16384;

} // namespace

bool IsVectorObject(const void* handle) {
  // Whatever else is live passes, brushes included, so callers still have to look at Kind().
  if (handle == nullptr || AsBitmap(handle) != nullptr || AsPalette(handle) != nullptr) return false;
  // Pens and regions are in the same registry as the raster objects.
  return IsLiveObject(handle);
}

HGDIOBJ SelectVectorObject(HDC dc, HGDIOBJ object) {
  VectorState* v = Vector(dc);
  Pen* p = AsPen(object);
  if (v == nullptr || p == nullptr) return nullptr;
  // The waiting lines belong to the old pen and are drawn before it changes.
  Finish(*v);
  HPEN previous = v->penHandle;
  v->pen = PenValue{p->style, p->width, p->colour};
  v->penHandle = p;
  Log(*v, DrawLogEntry::Pen, p->style, p->width, static_cast<int32_t>(p->colour), 0);
  // If the previous pen has been deleted, the default pen is returned in its place, so the caller
  // always gets a live handle to select again.
  return IsLiveObject(previous) ? previous : StockPen();
}

// Unlike a selected bitmap, a selected pen can be deleted, since contexts draw with their copy of
// its values. Each object leaves the registry before its memory is freed, so that no lookup can
// find it afterwards.
bool DeleteVectorObject(HGDIOBJ object) {
  if (Pen* p = AsPen(object)) {
    if (p->stock) return false;
    RemoveObject(p);
    delete p;
    return true;
  }
  if (Region* r = AsRegion(object)) {
    RemoveObject(r);
    delete r;
    return true;
  }
  if (object != nullptr && IsVectorObject(object) && object->Kind() == OBJ_BRUSH) {
    Brush* b = static_cast<Brush*>(object);
    RemoveObject(b);
    delete b;
    return true;
  }
  return false;
}

// dc must have vector state, as this is not checked. Waiting lines are drawn while the cairo
// context still exists, and finishing the surface then writes out a PDF file.
void DestroyVectorContext(HDC dc) {
  VectorState* v = dc->vector;
  Finish(*v);
  cairo_destroy(v->cr);
  cairo_surface_finish(v->surface);
  cairo_surface_destroy(v->surface);
  delete v;
  dc->vector = nullptr;
}

int32_t VectorTechnology(HDC dc) { return dc->vector->technology; }

// Lends out the bytes of an image itself, not a copy; other kinds of context give false. A caller
// that writes to them must call PixelsChanged afterwards, so that cairo does not go on with what
// it knew before.
bool VectorPixels(HDC dc, uint8_t*& data, int32_t& stride, int32_t& width, int32_t& height, RECT& clip) {
  VectorState* v = Vector(dc);
  if (v == nullptr || v->technology != DT_RASDISPLAY) return false;
  Finish(*v);
  // Cairo may hold drawing back, and the flush brings it into the bytes.
  cairo_surface_flush(v->surface);
  data = cairo_image_surface_get_data(v->surface);
  stride = cairo_image_surface_get_stride(v->surface);
  width = v->width;
  height = v->height;
  clip = RECT{0, 0, v->width, v->height};
  // The clip is cut to the image: -5 to 10 on a width of 8 becomes 0 to 8. One wholly outside,
  // such as 20 to 30, becomes 20 to 8, which has to be read as empty.
  if (v->clipped)
    clip = RECT{std::max(0, v->clip.left), std::max(0, v->clip.top), std::min(v->width, v->clip.right),
                std::min(v->height, v->clip.bottom)};
  return data != nullptr;
}

void PixelsChanged(HDC dc) {
  if (VectorState* v = Vector(dc)) cairo_surface_mark_dirty(v->surface);
}

// pixels holds packed rows, top row first, in cairo's RGB24 word order. The two sides of dest must
// be positive, since they become scale factors.
bool PaintOnVector(HDC dc, const uint32_t* pixels, int32_t width, int32_t height, const RECT& dest,
                   bool multiply) {
  VectorState* v = Vector(dc);
  if (v == nullptr || pixels == nullptr || width < 1 || height < 1) return false;
  Finish(*v);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return false;
  }
  cairo_surface_flush(picture);
  unsigned char* data = cairo_image_surface_get_data(picture);
  for (int32_t row = 0; row < height; ++row)
    std::memcpy(data + static_cast<size_t>(row) * static_cast<size_t>(stride),
                pixels + static_cast<size_t>(row) * static_cast<size_t>(width),
                4 * static_cast<size_t>(width));
  cairo_surface_mark_dirty(picture);
  // The clip, scale, source and operator set below hold for this picture only; the context's own
  // clip stays in force throughout.
  cairo_save(v->cr);
  const double w = double(dest.right) - dest.left, h = double(dest.bottom) - dest.top;
  cairo_rectangle(v->cr, dest.left, dest.top, w, h);
  // Without this clip, the SOURCE operator would also replace everything around the picture, with
  // nothing.
  cairo_clip(v->cr);
  cairo_translate(v->cr, dest.left, dest.top);
  // One unit now spans one source pixel: a picture 2 wide on a destination 4 wide gets a scale of
  // 2.
  cairo_scale(v->cr, w / width, h / height);
  cairo_set_source_surface(v->cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(v->cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(v->cr, multiply ? CAIRO_OPERATOR_MULTIPLY : CAIRO_OPERATOR_SOURCE);
  cairo_paint(v->cr);
  cairo_restore(v->cr);
  cairo_surface_destroy(picture);
  return true;
}

bool FillOnVector(HDC dc, const RECT& rect, COLORREF colour) {
  VectorState* v = Vector(dc);
  if (v == nullptr) return false;
  // Lines made before the fill must lie under it.
  Finish(*v);
  if (rect.right <= rect.left || rect.bottom <= rect.top) return true;
  cairo_save(v->cr);
  SourceColour(v->cr, colour);
  // The sides are taken as doubles, so edges far apart do not overflow 32 bits.
  cairo_rectangle(v->cr, rect.left, rect.top, double(rect.right) - rect.left, double(rect.bottom) - rect.top);
  cairo_fill(v->cr);
  cairo_restore(v->cr);
  return true;
}

HGDIOBJ CurrentPen(HDC dc) {
  VectorState* v = Vector(dc);
  if (v == nullptr) return nullptr;
  // Null for a pen deleted since its selection, whereas SelectVectorObject gives the default pen
  // in that case.
  return IsLiveObject(v->penHandle) ? v->penHandle : nullptr;
}

} // namespace detail

using detail::VectorState;

HDC CreateImageDC(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > detail::maxSide || height > detail::maxSide) return nullptr;
  return detail::MakeContext(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), DT_RASDISPLAY,
                             width, height);
}

HDC CreatePdfDC(const char* path, double width, double height) {
  // The ranges are negated rather than tested the other way round, so that NaN, which fails every
  // comparison, is refused too.
  if (path == nullptr || !(width >= 1.0 && width <= 14400.0) || !(height >= 1.0 && height <= 14400.0))
    return nullptr;
  return detail::MakeContext(cairo_pdf_surface_create(path, width, height), DT_RASPRINTER,
                             static_cast<int32_t>(width), static_cast<int32_t>(height));
}

bool NextPdfPage(HDC dc) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr || v->technology != DT_RASPRINTER) return false;
  // Lines still waiting belong to the page being ended, not to the next one. Pen, clip and
  // position carry over.
  detail::Finish(*v);
  cairo_show_page(v->cr);
  return true;
}

HDC CreateMetafileDC() {
  // A recording has no bounds, hence the null extents and the size of 0; GetClipBox measures its
  // ink instead.
  return detail::MakeContext(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr), DT_METAFILE,
                             0, 0);
}

bool IsVectorDC(HDC dc) { return detail::Vector(dc) != nullptr; }

// Reading a pixel ends the current path: a later LineTo starts a new one at the same position,
// with its dash pattern from the beginning.
COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr || v->technology != DT_RASDISPLAY || x < 0 || y < 0 || x >= v->width || y >= v->height)
    return CLR_INVALID;
  detail::Finish(*v);
  cairo_surface_flush(v->surface);
  const unsigned char* data = cairo_image_surface_get_data(v->surface);
  const int stride = cairo_image_surface_get_stride(v->surface);
  uint32_t pixel;
  std::memcpy(&pixel,
              data + static_cast<size_t>(y) * static_cast<size_t>(stride) + 4 * static_cast<size_t>(x), 4);
  // Cairo's RGB24 word is 0x00RRGGBB.
  return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

bool SaveImagePng(HDC dc, const char* path) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr || v->technology != DT_RASDISPLAY || path == nullptr) return false;
  detail::Finish(*v);
  cairo_surface_flush(v->surface);
  return cairo_surface_write_to_png(v->surface, path) == CAIRO_STATUS_SUCCESS;
}

HPEN CreatePen(int32_t style, int32_t width, COLORREF colour) {
  // An unknown style becomes solid, a width below 1 becomes 1, and the top byte of the colour is
  // dropped.
  if (style < PS_SOLID || style > PS_DASHDOT) style = PS_SOLID;
  detail::Pen* p = new detail::Pen(style, width < 1 ? 1 : width, colour & 0x00FFFFFFu);
  detail::AddObject(p);
  return p;
}

bool GetPenInfo(HPEN pen, int32_t& style, int32_t& width, COLORREF& colour) {
  const detail::Pen* p = detail::AsPen(pen);
  if (p == nullptr) return false;
  style = p->style;
  width = p->width;
  colour = p->colour;
  return true;
}

HPEN GetStockBlackPen() { return detail::StockPen(); }

bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr) return false;
  // Ends the path, so the lines before and after the move are stroked separately.
  detail::Finish(*v);
  if (previous != nullptr) *previous = v->at;
  v->at = POINT{x, y};
  detail::Log(*v, DrawLogEntry::Move, x, y, 0, 0);
  return true;
}

bool LineTo(HDC dc, int32_t x, int32_t y) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr) return false;
  if (v->pathPoints == 0) {
    // Half a pixel leads to the pixel's centre: a line of width 1 on row 20 runs at 20.5 and
    // covers 20 to 21, exactly one row.
    cairo_move_to(v->cr, v->at.x + 0.5, v->at.y + 0.5);
    v->pathPoints = 1;
  }
  cairo_line_to(v->cr, x + 0.5, y + 0.5);
  ++v->pathPoints;
  v->at = POINT{x, y};
  detail::Log(*v, DrawLogEntry::Line, x, y, 0, 0);
  return true;
}

// Needs no Finish, since waiting lines are drawn in the pen's colour.
COLORREF SetTextColor(HDC dc, COLORREF colour) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr) return CLR_INVALID;
  const COLORREF previous = v->text;
  v->text = colour & 0x00FFFFFFu;
  return previous;
}

COLORREF GetTextColor(HDC dc) {
  VectorState* v = detail::Vector(dc);
  return v == nullptr ? CLR_INVALID : v->text;
}

bool TextOutA(HDC dc, int32_t x, int32_t y, const char* text, int32_t count) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr || text == nullptr || count < 0) return false;
  detail::Finish(*v);
  // cairo_show_text needs a terminating zero, which the caller's text may lack. A zero among the
  // count characters ends the drawing there.
  std::string s(text, static_cast<size_t>(count));
  cairo_font_extents_t font;
  cairo_font_extents(v->cr, &font);
  detail::SourceColour(v->cr, v->text);
  // y is the top of the text, while cairo places its baseline, so the ascent is added.
  cairo_move_to(v->cr, x, y + font.ascent);
  cairo_show_text(v->cr, s.c_str());
  // Drops the point that cairo_show_text leaves behind; the context's own position does not move.
  cairo_new_path(v->cr);
  detail::Log(*v, DrawLogEntry::Text, x, y, static_cast<int32_t>(v->text), 0, 0, text, count);
  return true;
}

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  detail::Region* r = new detail::Region(RECT{left, top, right, bottom});
  // Empty regions share one form: (5, 5, 5, 30) becomes all zeros.
  if (r->Empty()) r->box = RECT{0, 0, 0, 0};
  detail::AddObject(r);
  return r;
}

int32_t GetRgnBox(HRGN region, RECT* box) {
  const detail::Region* r = detail::AsRegion(region);
  if (r == nullptr) return RGN_ERROR;
  if (box != nullptr) *box = r->box;
  return r->Empty() ? NULLREGION : SIMPLEREGION;
}

// Copies the clip into the caller's region and returns 1. With no clip it returns 0 and leaves the
// region as it was; -1 means a bad handle.
int32_t GetClipRgn(HDC dc, HRGN region) {
  VectorState* v = detail::Vector(dc);
  detail::Region* r = detail::AsRegion(region);
  if (v == nullptr || r == nullptr) return -1;
  if (!v->clipped) return 0;
  r->box = v->clip;
  return 1;
}

int32_t SelectClipRgn(HDC dc, HRGN region) {
  VectorState* v = detail::Vector(dc);
  const detail::Region* r = detail::AsRegion(region);
  if (v == nullptr || (region != nullptr && r == nullptr)) return RGN_ERROR;
  detail::Finish(*v);
  // A null region removes the clip, while an empty one stays a clip that lets nothing through. The
  // box is copied, so the caller may delete the region.
  v->clipped = r != nullptr;
  v->clip = r != nullptr ? r->box : RECT{0, 0, 0, 0};
  detail::ApplyClip(*v);
  detail::Log(*v, DrawLogEntry::Clip, v->clip.left, v->clip.top, v->clip.right, v->clip.bottom,
              v->clipped ? 1 : 0);
  return r != nullptr && r->Empty() ? NULLREGION : SIMPLEREGION;
}

int32_t GetClipBox(HDC dc, RECT* box) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr) return RGN_ERROR;
  RECT b{0, 0, v->width, v->height};
  if (v->clipped) {
    // The clip comes back as it was set, even where it reaches beyond the image.
    b = v->clip;
  } else if (v->technology == DT_METAFILE) {
    // Waiting lines are not yet on the recording and would be missing from its ink.
    detail::Finish(*v);
    double x, y, w, h;
    cairo_recording_surface_ink_extents(v->surface, &x, &y, &w, &h);
    // Rounded outwards so that no ink is cut: 0.5 to 30.2 becomes 0 to 31.
    b = RECT{static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)),
             static_cast<int32_t>(std::ceil(x + w)), static_cast<int32_t>(std::ceil(y + h))};
  }
  if (box != nullptr) *box = b;
  return b.right <= b.left || b.bottom <= b.top ? NULLREGION : SIMPLEREGION;
}

int32_t SaveDC(HDC dc) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr) return 0;
  // No Finish is needed, because saving changes neither pen nor clip. The result is the new depth,
  // starting at 1.
  v->saved.push_back(detail::Saved{v->pen, v->penHandle, v->text, v->clipped, v->clip, v->at});
  return static_cast<int32_t>(v->saved.size());
}

bool RestoreDC(HDC dc, int32_t saved) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr || v->saved.empty() || saved != -1) return false;
  // Lines made since SaveDC are drawn with the pen and clip in force then, before the old ones
  // return.
  detail::Finish(*v);
  const detail::Saved s = v->saved.back();
  v->saved.pop_back();
  v->pen = s.pen;
  v->penHandle = s.penHandle;
  v->text = s.text;
  v->clipped = s.clipped;
  v->clip = s.clip;
  v->at = s.at;
  // Cairo keeps a clip of its own, which has to follow the restored state.
  detail::ApplyClip(*v);
  return true;
}

bool StartDrawLog(HDC dc) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr) return false;
  v->logging = true;
  // Starting again discards the earlier entries. Lines already waiting are not finished here, so
  // their path can still appear in the new log.
  v->log.clear();
  return true;
}

const std::vector<DrawLogEntry>* GetDrawLog(HDC dc) {
  VectorState* v = detail::Vector(dc);
  if (v == nullptr || !v->logging) return nullptr;
  // Draws the waiting lines, so that the last path has its entry. The list belongs to the context:
  // it grows with further drawing and is gone after DeleteDC.
  detail::Finish(*v);
  return &v->log;
}
