/*
 * Supplies fixed system colours and a device context that records drawing calls instead of
 * painting. Each call becomes a TDcOp, and Add stamps it with the clip in force before appending
 * it, so the list keeps both the order of the calls and the area each could touch. The clips form
 * a stack that IntersectClip pushes and RestoreClip pops.
 */
#include "platform/winui/classlib/dc.h"

COLORREF GetSysColor(int32_t index) {
  switch (index) {
  case COLOR_WINDOW:
  case COLOR_BTNHIGHLIGHT:
  case COLOR_HIGHLIGHTTEXT:
    return MakeColor(255, 255, 255);
  case COLOR_HIGHLIGHT:
    return MakeColor(0, 0, 128);
  case COLOR_BTNFACE:
    return MakeColor(192, 192, 192);
  case COLOR_BTNSHADOW:
  case COLOR_GRAYTEXT:
    return MakeColor(128, 128, 128);
  // Indices without a colour of their own come out black.
  default:
    return MakeColor(0, 0, 0);
  }
}

TDC::~TDC() = default;

// The first clip is never popped, so clips_.back() is valid in every method.
TRecordingDC::TRecordingDC(const TRect& clip) { clips_.push_back(clip); }

void TRecordingDC::FillRect(const TRect& rect, COLORREF color) {
  TDcOp op;
  op.kind = TDcOp::fillOp;
  op.rect = rect;
  op.color = color;
  Add(std::move(op));
}

void TRecordingDC::FrameRect(const TRect& rect, COLORREF color) {
  TDcOp op;
  op.kind = TDcOp::frameOp;
  op.rect = rect;
  op.color = color;
  Add(std::move(op));
}

void TRecordingDC::Line(TPoint from, TPoint to, COLORREF color) {
  TDcOp op;
  op.kind = TDcOp::lineOp;
  op.from = from;
  op.to = to;
  op.color = color;
  Add(std::move(op));
}

void TRecordingDC::TextOut(TPoint at, std::string_view text, COLORREF color) {
  TDcOp op;
  op.kind = TDcOp::textOp;
  op.from = at;
  // The op needs its own copy, because the viewed text may be gone by the time the record is read.
  op.text = std::string(text);
  op.color = color;
  Add(std::move(op));
}

void TRecordingDC::FillDotPattern(const TRect& rect, COLORREF color) {
  TDcOp op;
  op.kind = TDcOp::dotsOp;
  op.rect = rect;
  op.color = color;
  Add(std::move(op));
}

void TRecordingDC::DrawImage(TPoint at, const TImageList& images, int32_t index) {
  TDcOp op;
  op.kind = TDcOp::imageOp;
  // Records the area the image would cover and its index, but not which list it came from.
  op.rect = TRect(at, TSize(images.GetImageWidth(), images.GetImageHeight()));
  op.index = index;
  Add(std::move(op));
}

void TRecordingDC::DrawBitmap(TPoint at, const TBitmap& bitmap) {
  TDcOp op;
  op.kind = TDcOp::bitmapOp;
  op.rect = TRect(at, TSize(bitmap.Width(), bitmap.Height()));
  Add(std::move(op));
}

void TRecordingDC::IntersectClip(const TRect& rect) {
  // Pushed before the op is added, so the op's clipRect is already the narrowed clip while its
  // rect is the one the caller passed.
  clips_.push_back(clips_.back().Intersect(rect));
  TDcOp op;
  op.kind = TDcOp::clipOp;
  op.rect = rect;
  Add(std::move(op));
}

void TRecordingDC::RestoreClip() {
  // An unmatched restore leaves the clip alone but is still recorded.
  if (clips_.size() > 1) clips_.pop_back(); // the first clip is the context's own
  TDcOp op;
  op.kind = TDcOp::restoreClipOp;
  Add(std::move(op));
}

// Gives the texts in drawing order, including any that lie outside their clip.
std::vector<std::string> TRecordingDC::Texts() const {
  std::vector<std::string> texts;
  for (const TDcOp& op : ops_)
    if (op.kind == TDcOp::textOp) texts.push_back(op.text);
  return texts;
}

void TRecordingDC::Add(TDcOp op) {
  op.clipRect = clips_.back();
  ops_.push_back(std::move(op));
}
