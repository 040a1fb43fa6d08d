/*
 * Implements logical palettes as registered objects owned by a TPalette, plus one shared stock
 * palette. SelectPalette keeps dc->palette and the palette's selectedIn list in step, and the
 * destructor walks that list to move the holding contexts back to the stock palette. Nothing here
 * changes pixels or device colours.
 */
#include "platform/gdi/palette.h"

#include <algorithm>

#include "platform/gdi/detail/objects.h"

TPalette::TPalette(const LOGPALETTE* logical) : handle(nullptr) {
  // A rejected palette leaves handle null, which the other methods treat as having no entries.
  if (logical == nullptr || logical->palVersion != 0x300 || logical->palNumEntries < 1 ||
      logical->palNumEntries > 256)
    return;
  detail::Palette* p = new detail::Palette();
  p->entries.assign(logical->palPalEntry, logical->palPalEntry + logical->palNumEntries);
  detail::AddObject(p);
  handle = p;
}

// Contexts must be moved off the palette before it is destroyed, or their palette pointers would
// dangle.
TPalette::~TPalette() {
  detail::Palette* p = detail::AsPalette(handle);
  if (p == nullptr) return;
  detail::DeselectPalette(p);
  detail::DestroyPalette(p);
}

uint16_t TPalette::GetNumEntries() const {
  const detail::Palette* p = detail::AsPalette(handle);
  return p != nullptr ? static_cast<uint16_t>(p->entries.size()) : 0;
}

uint32_t TPalette::GetPaletteEntries(uint32_t start, uint32_t count, PALETTEENTRY* entries) const {
  const detail::Palette* p = detail::AsPalette(handle);
  if (p == nullptr || entries == nullptr || start >= p->entries.size()) return 0;
  // Clips to the end: with 20 entries, start 18 and count 5 copy 2.
  const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(p->entries.size()) - start);
  std::copy(p->entries.begin() + start, p->entries.begin() + start + n, entries);
  return n;
}

HPALETTE GetStockPalette() { return detail::StockPalette(); }

namespace detail {

Palette* StockPalette() {
  // The sixteen colours of the classic screen palette and four more greys.
  static Palette* stock = [] {
    static const uint8_t rgb[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    Palette* p = new Palette();
    for (const auto& c : rgb) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    p->stock = true;
    detail::AddObject(p);
    return p;
  }();
  return stock;
}

} // namespace detail

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool /*forceBackground*/) {
  detail::Palette* p = detail::AsPalette(palette);
  if (!detail::IsContext(dc) || p == nullptr) return nullptr;
  detail::Palette* previous = dc->palette;
  // Reselecting returns early, so selectedIn does not collect a second entry for the same context.
  if (previous == p) return previous;
  detail::ForgetSelection(previous, dc);
  p->selectedIn.push_back(dc);
  dc->palette = p;
  return previous;
}

int32_t RealizePalette(HDC dc) {
  if (!detail::IsContext(dc)) return -1;
  // No mapping takes place; the entry count is the answer, so the stock palette gives 20.
  return static_cast<int32_t>(dc->palette->entries.size());
}

bool UpdateColors(HDC dc) { return detail::IsContext(dc); }
