// Logical palettes: made from a LOGPALETTE, selected into device contexts and realised there.
//
// The contexts of this layer are no palette devices (RASTERCAPS has no RC_PALETTE): realising a
// palette maps its entries without changing any device colour.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/device_context.h"

struct PALETTEENTRY {
  uint8_t peRed;
  uint8_t peGreen;
  uint8_t peBlue;
  uint8_t peFlags;
};

// Version 0x300, palNumEntries entries (the caller allocates them beyond the one declared here).
struct LOGPALETTE {
  uint16_t palVersion;
  uint16_t palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

// A palette object and its entries. The object is deleted with the TPalette; the contexts that
// still have it selected fall back to the default palette.
class TPalette {
public:
  // From a logical palette of version 0x300 with 1 to 256 entries; otherwise (or for null) the
  // TPalette holds no palette: its handle is null and it has no entries.
  explicit TPalette(const LOGPALETTE* logical);
  ~TPalette();
  TPalette(const TPalette&) = delete;
  TPalette& operator=(const TPalette&) = delete;

  HPALETTE GetHandle() const { return handle; }
  operator HPALETTE() const { return handle; }
  // The number of entries (0 without a palette).
  uint16_t GetNumEntries() const;
  // Copies up to count entries from index start; the number copied.
  uint32_t GetPaletteEntries(uint32_t start, uint32_t count, PALETTEENTRY* entries) const;

private:
  HPALETTE handle;
};

// The stock default palette (20 entries), which every context starts with.
HPALETTE GetStockPalette();
// Selects palette into dc; the palette selected before, null (nothing changed) for a bad handle.
// forceBackground is accepted and has no effect here.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground);
// Maps the entries of dc's palette; the number of entries mapped, or -1 (GDI_ERROR) for a bad dc.
int32_t RealizePalette(HDC dc);
// Brings the colours of dc's pixels in line with a realised palette: there is nothing to update on
// these devices; false only for a bad dc.
bool UpdateColors(HDC dc);
