/*
 * Keeps the registries of live objects and contexts and, on top of them, makes, selects, queries
 * and deletes contexts and bitmaps. A handle is looked up in a registry before it is dereferenced
 * here. Selection is recorded on both sides: a memory context points at its bitmap and palette,
 * and a non-stock bitmap or a palette points back through selectedIn, which DeleteObject reads to
 * refuse an object in use. Code that changes one side must change the other. To free a bitmap,
 * select another into its context or delete that context first.
 */
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/gdi/detail/objects.h"

namespace {

// Handles are few and live long; a set tells live ones from stale or foreign pointers.
std::unordered_set<const void*>& LiveObjects() {
  // Being a function static, the set is built on first use, so an object registered while other
  // statics are initialised finds it ready.
  static std::unordered_set<const void*> live;
  return live;
}
std::unordered_set<const void*>& LiveContexts() {
  static std::unordered_set<const void*> live;
  return live;
}

// One bitmap serves as the initial selection of all memory contexts. Its selectedIn stays null
// because it can be held by many contexts at once.
detail::Bitmap* StockBitmap() {
  static detail::Bitmap* stock = [] {
    detail::Bitmap* b = new detail::Bitmap();
    b->width = 1;
    b->height = 1;
    b->bitsPixel = 1;
    b->rowBytes = 4;
    b->bits.assign(4, 0);
    b->stock = true;
    detail::AddObject(b);
    return b;
  }();
  return stock;
}

// The screen context has memory false and no bitmap, so code must test memory before using
// dc->bitmap. Its initial palette selection is not entered in the stock palette's selectedIn.
HDC ScreenContext() {
  static HDC__* screen = [] {
    HDC__* dc = new HDC__();
    dc->palette = detail::StockPalette();
    LiveContexts().insert(dc);
    return dc;
  }();
  return screen;
}

// The largest section takes 16384 * 3 = 49152 bytes a row and 805306368 in all; width times bits
// per pixel, at most 393216, fits int32_t.
constexpr int32_t maxSide = 16384;

} // namespace

namespace detail {

// Objects are registered by their GdiObject address, which is the handle.
Bitmap* AsBitmap(const void* handle) {
  // The lookup must come before Kind(): it compares addresses only, while Kind() reads the object,
  // which may be gone.
  if (handle == nullptr || LiveObjects().count(handle) == 0) return nullptr;
  GdiObject* object = static_cast<GdiObject*>(const_cast<void*>(handle));
  return object->Kind() == OBJ_BITMAP ? static_cast<Bitmap*>(object) : nullptr;
}
Palette* AsPalette(const void* handle) {
  if (handle == nullptr || LiveObjects().count(handle) == 0) return nullptr;
  GdiObject* object = static_cast<GdiObject*>(const_cast<void*>(handle));
  return object->Kind() == OBJ_PAL ? static_cast<Palette*>(object) : nullptr;
}
bool IsContext(const void* handle) { return handle != nullptr && LiveContexts().count(handle) != 0; }
void AddContext(HDC dc) { LiveContexts().insert(dc); }
bool IsLiveObject(const void* handle) { return handle != nullptr && LiveObjects().count(handle) != 0; }
void AddObject(GdiObject* object) { LiveObjects().insert(static_cast<const void*>(object)); }
void RemoveObject(GdiObject* object) { LiveObjects().erase(static_cast<const void*>(object)); }

// Must not be given the stock palette, since the loop would append to the list it is walking. The
// caller still has to destroy the palette.
void DeselectPalette(Palette* palette) {
  for (HDC dc : palette->selectedIn) {
    dc->palette = StockPalette();
    // Only memory contexts are recorded with the stock palette, matching how CreateCompatibleDC
    // and ScreenContext start out.
    if (dc->memory) StockPalette()->selectedIn.push_back(dc);
  }
  palette->selectedIn.clear();
}

// Removes one entry at most. Finding none is normal, for instance when the screen context leaves
// the stock palette it started with.
void ForgetSelection(Palette* palette, HDC dc) {
  auto& holders = palette->selectedIn;
  const auto at = std::find(holders.begin(), holders.end(), dc);
  if (at != holders.end()) holders.erase(at);
}

void DestroyPalette(Palette* palette) {
  RemoveObject(palette);
  delete palette;
}

// Formats start at 1 because 0 is what GetPixelFormat returns for none.
bool SetContextPixelFormat(HDC dc, int32_t format) {
  if (!IsContext(dc) || format < 1) return false;
  dc->pixelFormat = format;
  return true;
}

} // namespace detail

HDC GetDC(HWND window) { return window == nullptr ? ScreenContext() : nullptr; }

int32_t ReleaseDC(HWND window, HDC dc) { return window == nullptr && dc == ScreenContext() ? 1 : 0; }

HDC CreateCompatibleDC(HDC dc) {
  if (dc != nullptr && !detail::IsContext(dc)) return nullptr;
  HDC__* memory = new HDC__();
  memory->memory = true;
  memory->bitmap = StockBitmap();
  memory->palette = detail::StockPalette();
  memory->palette->selectedIn.push_back(memory);
  LiveContexts().insert(memory);
  return memory;
}

// A context with vector state is torn down by its own routine while the HDC__ still exists;
// otherwise only memory contexts can be deleted, so the screen context is refused.
bool DeleteDC(HDC dc) {
  if (detail::IsContext(dc) && dc->vector != nullptr) {
    detail::DestroyVectorContext(dc);
    LiveContexts().erase(dc);
    delete dc;
    return true;
  }
  if (!detail::IsContext(dc) || !dc->memory) return false;
  // Clearing the back pointer lets DeleteObject accept the bitmap later; left set, it would name a
  // deleted context and block both deletion and reselection.
  if (dc->bitmap != nullptr && !dc->bitmap->stock) dc->bitmap->selectedIn = nullptr;
  detail::ForgetSelection(dc->palette, dc);
  LiveContexts().erase(dc);
  delete dc;
  return true;
}

// Contexts are tested first, as they are not GdiObjects and have no Kind(). A vector context has
// memory false and reports OBJ_DC.
int32_t GetObjectType(const void* handle) {
  if (detail::IsContext(handle)) return static_cast<const HDC__*>(handle)->memory ? OBJ_MEMDC : OBJ_DC;
  if (detail::AsBitmap(handle) != nullptr) return OBJ_BITMAP;
  if (detail::AsPalette(handle) != nullptr) return OBJ_PAL;
  if (detail::IsVectorObject(handle)) return static_cast<const GdiObject*>(handle)->Kind();
  return 0;
}

int32_t GetDeviceCaps(HDC dc, int32_t index) {
  if (!detail::IsContext(dc)) return 0;
  switch (index) {
  case BITSPIXEL:
    return dc->memory ? dc->bitmap->bitsPixel : 24;
  case PLANES:
    return 1;
  case TECHNOLOGY:
    return dc->vector != nullptr ? detail::VectorTechnology(dc) : 1;
  default:
    return 0;
  }
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, void* section,
                         uint32_t offset) {
  // Cleared before the checks so that each failing return leaves the caller with null.
  if (bits != nullptr) *bits = nullptr;
  if (dc != nullptr && !detail::IsContext(dc)) return nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize != 40 || h.biPlanes != 1 || (h.biBitCount != 8 && h.biBitCount != 24) ||
      h.biCompression != BI_RGB || h.biWidth < 1 || h.biHeight < 1 || h.biWidth > maxSide ||
      h.biHeight > maxSide || h.biClrUsed > 256)
    return nullptr;
  detail::Bitmap* b = new detail::Bitmap();
  b->width = h.biWidth;
  b->height = h.biHeight;
  b->bitsPixel = h.biBitCount;
  // Rounds up to 4 bytes: a 24-bit row of 5 pixels has 15 bytes and takes (15 + 3) / 4 * 4 = 16.
  b->rowBytes = (b->width * b->bitsPixel / 8 + 3) / 4 * 4;
  b->bits.assign(static_cast<size_t>(b->rowBytes) * static_cast<size_t>(b->height), 0);
  b->dibSection = true;
  if (b->bitsPixel == 8) {
    b->colours.assign(256, RGBQUAD{0, 0, 0, 0});
    // The limit of 256 on biClrUsed checked above keeps this copy inside the table. With biClrUsed
    // 0 nothing is copied and the table stays black.
    std::copy(info->bmiColors, info->bmiColors + h.biClrUsed, b->colours.begin());
  }
  detail::AddObject(b);
  // The caller keeps this pointer into the vector, so bits must not be resized while the bitmap
  // lives.
  if (bits != nullptr) *bits = b->bits.data();
  return b;
}

int32_t GetObject(HGDIOBJ object, int32_t size, void* out) {
  if (out == nullptr) return 0;
  if (const detail::Bitmap* b = detail::AsBitmap(object)) {
    if (size < static_cast<int32_t>(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    bm.bmWidthBytes = b->rowBytes;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<uint16_t>(b->bitsPixel);
    bm.bmBits = b->dibSection ? const_cast<uint8_t*>(b->bits.data()) : nullptr;
    std::memcpy(out, &bm, sizeof bm);
    return sizeof bm;
  }
  if (const detail::Palette* p = detail::AsPalette(object)) {
    if (size < 2) return 0;
    const uint16_t count = static_cast<uint16_t>(p->entries.size());
    // For a palette the result is just its entry count, as two bytes.
    std::memcpy(out, &count, 2);
    return 2;
  }
  return 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (detail::IsVectorObject(object)) return detail::SelectVectorObject(dc, object);
  detail::Bitmap* b = detail::AsBitmap(object);
  if (!detail::IsContext(dc) || !dc->memory || b == nullptr) return nullptr;
  // Has to precede the selectedIn test, which would otherwise reject a bitmap already selected
  // into this same context.
  if (b == dc->bitmap) return b;
  if (!b->stock && b->selectedIn != nullptr) return nullptr;
  detail::Bitmap* previous = dc->bitmap;
  // previous is not null: a memory context starts with the stock bitmap, and a selection only
  // replaces one bitmap with another.
  if (!previous->stock) previous->selectedIn = nullptr;
  if (!b->stock) b->selectedIn = dc;
  dc->bitmap = b;
  return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, int32_t kind) {
  if (!detail::IsContext(dc)) return nullptr;
  if (kind == OBJ_BITMAP) return dc->bitmap;
  if (kind == OBJ_PAL) return dc->palette;
  if (kind == OBJ_PEN) return detail::CurrentPen(dc);
  return nullptr;
}

bool DeleteObject(HGDIOBJ object) {
  if (detail::IsVectorObject(object)) return detail::DeleteVectorObject(object);
  if (detail::Bitmap* b = detail::AsBitmap(object)) {
    if (b->stock || b->selectedIn != nullptr) return false;
    detail::RemoveObject(b);
    delete b;
    return true;
  }
  if (detail::Palette* p = detail::AsPalette(object)) {
    if (p->stock || !p->selectedIn.empty()) return false;
    detail::DestroyPalette(p);
    return true;
  }
  return false;
}

namespace {

// The colour table functions rely on this filter: only an 8-bit section has a table, and a context
// without memory may have no bitmap to read.
detail::Bitmap* SelectedSection8(HDC dc) {
  if (!detail::IsContext(dc) || !dc->memory) return nullptr;
  detail::Bitmap* b = dc->bitmap;
  return b->dibSection && b->bitsPixel == 8 ? b : nullptr;
}

} // namespace

uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const RGBQUAD* colours) {
  detail::Bitmap* b = SelectedSection8(dc);
  if (b == nullptr || colours == nullptr || start >= b->colours.size()) return 0;
  // Clips to the table's end: start 250 with count 10 copies 6. The check of start above keeps the
  // unsigned subtraction from wrapping.
  const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(b->colours.size()) - start);
  std::copy(colours, colours + n, b->colours.begin() + start);
  return n;
}

uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* colours) {
  detail::Bitmap* b = SelectedSection8(dc);
  if (b == nullptr || colours == nullptr || start >= b->colours.size()) return 0;
  const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(b->colours.size()) - start);
  std::copy(b->colours.begin() + start, b->colours.begin() + start + n, colours);
  return n;
}

int32_t GetPixelFormat(HDC dc) { return detail::IsContext(dc) ? dc->pixelFormat : 0; }
