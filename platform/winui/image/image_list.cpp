/*
 * Cuts bitmap strips into images of one size and keeps them as separate arrays of 32-bit pixels,
 * with colours in place of palette indexes. The constructors that take a strip or a resource go
 * through Add, where the first accepted strip fixes the height for later ones. Overlays are
 * numbers from 1 that refer to images by index.
 */
#include "platform/winui/image/image_list.h"

#include <algorithm>

TImageList::TImageList(int32_t imageWidth, int32_t growBy)
    : imageWidth_(std::max(imageWidth, 1)), growBy_(std::max(growBy, 1)) {}

TImageList::TImageList(const TBitmap& strip, int32_t imageWidth, int32_t growBy, COLORREF mask)
    : TImageList(imageWidth, growBy) {
  // A strip that Add refuses, such as the empty bitmap of an unknown resource, leaves a list
  // without images.
  Add(strip, mask);
}

TImageList::TImageList(HINSTANCE instance, uint32_t bitmapId, int32_t imageWidth, int32_t growBy,
                       COLORREF mask)
    : TImageList(TBitmap(instance, bitmapId), imageWidth, growBy, mask) {}

int32_t TImageList::Add(const TBitmap& bitmap, COLORREF mask) {
  // With images 16 wide, a strip of 48 gives three and a strip of 50 is refused whole.
  if (!bitmap.IsValid() || bitmap.Width() % imageWidth_ != 0) return -1;
  if (imageHeight_ != 0 && bitmap.Height() != imageHeight_) return -1;
  imageHeight_ = bitmap.Height();
  const int32_t first = GetImageCount();
  const int32_t added = bitmap.Width() / imageWidth_;
  for (int32_t k = 0; k < added; ++k) {
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(imageWidth_) * static_cast<size_t>(imageHeight_));
    for (int32_t y = 0; y < imageHeight_; ++y) {
      for (int32_t x = 0; x < imageWidth_; ++x) {
        const COLORREF c = bitmap.GetPixel(k * imageWidth_ + x, y);
        // COLORREF has red in the low byte, while these pixels have it in bits 16 to 23: pure red
        // 0x000000FF is stored as 0xFFFF0000. A pixel of the mask colour becomes 0, with no alpha.
        const uint32_t rgb =
            static_cast<uint32_t>(RedOf(c)) << 16 | static_cast<uint32_t>(GreenOf(c)) << 8 | BlueOf(c);
        pixels.push_back(c == mask ? 0u : 0xFF000000u | rgb);
      }
    }
    images_.push_back(std::move(pixels));
  }
  while (capacity_ < GetImageCount()) capacity_ += growBy_;
  return first;
}

bool TImageList::SetOverlayImage(int32_t image, int32_t overlay) {
  if (image < 0 || image >= GetImageCount() || overlay < 1 || overlay > maxOverlay) return false;
  overlays_[overlay - 1] = image;
  return true;
}

int32_t TImageList::GetOverlayImage(int32_t overlay) const {
  if (overlay < 1 || overlay > maxOverlay) return -1;
  return overlays_[overlay - 1];
}

bool TImageList::GetImage(int32_t index, std::vector<uint32_t>& pixels) const {
  // Cleared first, so a failed call does not leave the caller with the pixels of an earlier image.
  pixels.clear();
  if (index < 0 || index >= GetImageCount()) return false;
  pixels = images_[static_cast<size_t>(index)];
  return true;
}
