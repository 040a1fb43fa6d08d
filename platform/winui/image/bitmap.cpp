/*
 * Holds palette pictures in memory and finds those registered by modules. ModuleImages objects
 * enter a shared list when constructed and leave it when destroyed; the resource constructor of
 * TBitmap and LoadIconImage search it from the newest table back and copy the picture out. One
 * mutex guards the list and stays held during the copy, so a table cannot go away while it is
 * being read.
 */
#include "platform/winui/image/bitmap.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// Every table registered, in order of registration. Tables of a library leave when it unloads.
struct ImageRegistry {
  std::mutex lock;
  std::vector<const ModuleImages*> tables;
};

ImageRegistry& Registry() {
  // Built at the first call, so static ModuleImages objects can register whatever order their
  // source files are initialized in.
  static ImageRegistry registry;
  return registry;
}

} // namespace

TBitmap::TBitmap(int32_t width, int32_t height, int32_t bitsPerPixel, std::vector<COLORREF> palette) {
  // Any other depth gives 0, and the palette test below then refuses every palette, so the depth
  // needs no test of its own.
  const size_t maxColors = bitsPerPixel == 4 ? 16 : bitsPerPixel == 8 ? 256 : 0;
  if (width < 1 || width > maxSide || height < 1 || height > maxSide) return;
  if (palette.empty() || palette.size() > maxColors) return;
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  palette_ = std::move(palette);
  // A pixel takes a whole byte at 4 bits per pixel too.
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

TBitmap::TBitmap(HINSTANCE instance, uint32_t id) {
  if (!instance) return;
  ImageRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto it = r.tables.rbegin(); it != r.tables.rend(); ++it) {
    // A table of the right instance that lacks the id does not end the search; older tables are
    // still tried.
    if ((*it)->Instance() != instance) continue;
    if (const TBitmap* b = (*it)->FindBitmap(id)) {
      *this = *b;
      return;
    }
  }
}

uint8_t TBitmap::GetIndex(int32_t x, int32_t y) const {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0;
  // Rows follow each other without padding: in a bitmap 10 wide, pixel (3, 2) is at 23.
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

COLORREF TBitmap::GetPixel(int32_t x, int32_t y) const {
  // GetIndex alone would not do: its 0 for an outside pixel would pick the first palette colour,
  // and an empty bitmap has no palette to read.
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0;
  return palette_[GetIndex(x, y)];
}

bool TBitmap::SetIndex(int32_t x, int32_t y, uint8_t index) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_ || index >= palette_.size()) return false;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = index;
  return true;
}

bool TBitmap::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index) {
  if (index >= palette_.size()) return false;
  // On a bitmap 10 wide, -3 to 25 becomes 0 to 10. A rectangle wholly outside leaves nothing to
  // loop over, which still counts as success.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) SetIndex(x, y, index);
  return true;
}

ModuleImages::ModuleImages(HINSTANCE instance, std::vector<BitmapResource> bitmaps,
                           std::vector<IconResource> icons)
    : instance_(instance), bitmaps_(std::move(bitmaps)), icons_(std::move(icons)) {
  // Registration comes after the members are filled, so a search never meets a half-built table.
  // The list holds the object's address, which must therefore stay the same.
  ImageRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.tables.push_back(this);
}

ModuleImages::~ModuleImages() {
  ImageRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.tables.erase(std::remove(r.tables.begin(), r.tables.end(), this), r.tables.end());
}

const TBitmap* ModuleImages::FindBitmap(uint32_t id) const {
  // The last of equal ids answers, as between tables.
  for (auto it = bitmaps_.rbegin(); it != bitmaps_.rend(); ++it)
    if (it->id == id) return &it->bitmap;
  return nullptr;
}

// The pointer leads into this table and lasts no longer than it; LoadIconImage copies the image
// before releasing the lock.
const IconResource* ModuleImages::FindIcon(uint32_t id) const {
  for (auto it = icons_.rbegin(); it != icons_.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

TBitmap LoadIconImage(HINSTANCE instance, uint32_t id, int32_t size) {
  if (!instance) return TBitmap();
  ImageRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto it = r.tables.rbegin(); it != r.tables.rend(); ++it) {
    if ((*it)->Instance() != instance) continue;
    if (const IconResource* icon = (*it)->FindIcon(id)) {
      for (const TBitmap& image : icon->images)
        if (image.Width() == size && image.Height() == size) return image;
      // The newest table with the id settles the answer: if its group lacks the size, older tables
      // are not asked.
      return TBitmap();
    }
  }
  return TBitmap();
}
