// Image lists: rows of equally sized pictures with a mask, drawn by index.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winui/base/handles.h"
#include "platform/winui/image/bitmap.h"

class TImageList {
public:
  // The highest overlay number (overlays are numbered from 1).
  static constexpr int32_t maxOverlay = 15;

  // An empty list of images `imageWidth` wide (at least 1); the first bitmap added sets their height.
  // The room for images grows by `growBy` (at least 1) at a time.
  TImageList(int32_t imageWidth, int32_t growBy);
  // A list over `strip`, cut into images of `imageWidth` as Add does with `mask`; an empty list when
  // the strip cannot be cut so.
  TImageList(const TBitmap& strip, int32_t imageWidth, int32_t growBy, COLORREF mask);
  // The same over bitmap resource `bitmapId` of `instance`; an empty list when there is none.
  TImageList(HINSTANCE instance, uint32_t bitmapId, int32_t imageWidth, int32_t growBy, COLORREF mask);

  // Appends the images of `bitmap`, a strip of one or more images side by side, its pixels of the
  // colour `mask` transparent. Gives the index of the first image added, or -1 (nothing added) when
  // the bitmap is not valid, its width is not a multiple of the image width or its height differs
  // from the list's.
  int32_t Add(const TBitmap& bitmap, COLORREF mask);

  int32_t GetImageCount() const { return static_cast<int32_t>(images_.size()); }
  int32_t GetImageWidth() const { return imageWidth_; }
  // The images' height; 0 while the list is empty and nothing set it.
  int32_t GetImageHeight() const { return imageHeight_; }
  // The number of images the list has room for: the count rounded up to the growth step.
  int32_t GetCapacity() const { return capacity_; }

  // Makes image `image` overlay `overlay` (1 to maxOverlay); false (nothing changed) for an image
  // not in the list or an overlay number out of range.
  bool SetOverlayImage(int32_t image, int32_t overlay);
  // The image of overlay `overlay`, or -1 when it is not set or out of range.
  int32_t GetOverlayImage(int32_t overlay) const;

  // Replaces `pixels` with those of image `index`, row by row from the top, as 0xAARRGGBB with alpha
  // 0 where the mask makes them transparent and 0xFF elsewhere; false (pixels emptied) for an index
  // not in the list.
  bool GetImage(int32_t index, std::vector<uint32_t>& pixels) const;

private:
  int32_t imageWidth_;
  int32_t imageHeight_ = 0;
  int32_t growBy_;
  int32_t capacity_ = 0;
  std::vector<std::vector<uint32_t>> images_;
  int32_t overlays_[maxOverlay] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
