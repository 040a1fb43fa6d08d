// Device contexts: what a window paints with. `TDC` is the set of primitives the system's windows
// draw with (fills, frames, lines, text, the dot pattern, images, a clip); a display or a page
// context implements it over a real drawing library, and `TRecordingDC` keeps every call so that a
// test can see what was painted. Texts are UTF-8; coordinates are the window's client pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winui/image/bitmap.h"
#include "platform/winui/image/image_list.h"
#include "platform/winui/window/geometry.h"

// System colours, by their numbers.
enum : int32_t {
  COLOR_WINDOW = 5,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
};
// The colour of system colour `index`; fixed values, black for an index not known.
COLORREF GetSysColor(int32_t index);

class TDC {
public:
  virtual ~TDC();
  // Fills the rectangle with a colour.
  virtual void FillRect(const TRect& rect, COLORREF color) = 0;
  // Draws the rectangle's one-pixel border.
  virtual void FrameRect(const TRect& rect, COLORREF color) = 0;
  // A one-pixel line from `from` to `to`, `to` itself not drawn.
  virtual void Line(TPoint from, TPoint to, COLORREF color) = 0;
  // Text with its top left at `at`.
  virtual void TextOut(TPoint at, std::string_view text, COLORREF color) = 0;
  // Every other pixel of the rectangle, in a checkerboard that starts with the top-left pixel.
  virtual void FillDotPattern(const TRect& rect, COLORREF color) = 0;
  // Image `index` of `images` with its top left at `at`.
  virtual void DrawImage(TPoint at, const TImageList& images, int32_t index) = 0;
  virtual void DrawBitmap(TPoint at, const TBitmap& bitmap) = 0;
  // Narrows the clip to its common part with `rect`; RestoreClip undoes the last such call.
  virtual void IntersectClip(const TRect& rect) = 0;
  virtual void RestoreClip() = 0;
};

// One call kept by the recording context.
struct TDcOp {
  enum Kind : uint8_t { fillOp, frameOp, lineOp, textOp, dotsOp, imageOp, bitmapOp, clipOp, restoreClipOp };
  Kind kind = fillOp;
  TRect rect;      // fill, frame, dots, clip; the image's place for image and bitmap
  TPoint from, to; // line; text's place in `from`
  COLORREF color = 0;
  std::string text;
  int32_t index = -1; // image
  TRect clipRect;     // the clip in force
};

class TRecordingDC : public TDC {
public:
  // A context clipped to `clip`.
  explicit TRecordingDC(const TRect& clip = TRect(0, 0, 1 << 16, 1 << 16));

  void FillRect(const TRect& rect, COLORREF color) override;
  void FrameRect(const TRect& rect, COLORREF color) override;
  void Line(TPoint from, TPoint to, COLORREF color) override;
  void TextOut(TPoint at, std::string_view text, COLORREF color) override;
  void FillDotPattern(const TRect& rect, COLORREF color) override;
  void DrawImage(TPoint at, const TImageList& images, int32_t index) override;
  void DrawBitmap(TPoint at, const TBitmap& bitmap) override;
  void IntersectClip(const TRect& rect) override;
  void RestoreClip() override;

  const std::vector<TDcOp>& Ops() const { return ops_; }
  const TRect& Clip() const { return clips_.back(); }
  // The texts drawn, in order.
  std::vector<std::string> Texts() const;

private:
  void Add(TDcOp op);

  std::vector<TDcOp> ops_;
  std::vector<TRect> clips_;
};
