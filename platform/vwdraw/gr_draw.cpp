/*
 * Keeps the state that drawing relies on: an optional device wrapper and two independent matrix
 * stacks. Reading an empty stack gives a shared identity matrix, and device calls do nothing
 * without a wrapper.
 */
#include "platform/vwdraw/gr_draw.h"

#include "platform/vw3doc/draw/gdc.h"

GrDraw* GrDraw::Tool = nullptr;

namespace {

const MbMatrix& Identity() {
  static const MbMatrix identity;
  return identity;
}

} // namespace

GrDraw::GrDraw() : annScale(1.0), geoScale(1.0), commonScale(1.0), gdc_(nullptr), ownsGdc_(false) {}

GrDraw::~GrDraw() {
  if (ownsGdc_) delete gdc_;
  // A tool destroyed while current would leave the pointer dangling.
  if (Tool == this) Tool = nullptr;
}

void GrDraw::SetDrawDC(GDC* gdc, bool owns) {
  // Attaching the same wrapper again must not delete it, since it stays in use; only the ownership
  // changes.
  if (ownsGdc_ && gdc_ != gdc) delete gdc_;
  gdc_ = gdc;
  ownsGdc_ = owns;
}

void GrDraw::PopAnnMatrix() {
  if (!annMatrices_.empty()) annMatrices_.pop_back();
}

const MbMatrix& GrDraw::GetAnnMatrix() const {
  // The reference may point into the vector, so a later push or pop can invalidate it.
  return annMatrices_.empty() ? Identity() : annMatrices_.back();
}

void GrDraw::PopGeoMatrix() {
  if (!geoMatrices_.empty()) geoMatrices_.pop_back();
}

const MbMatrix& GrDraw::GetGeoMatrix() const {
  return geoMatrices_.empty() ? Identity() : geoMatrices_.back();
}

void GrDraw::SetDeviceColor(uint32_t colour) {
  if (gdc_ != nullptr) gdc_->SetColor(colour);
}

bool GrDraw::DeviceTextOut(int32_t x, int32_t y, const char* text, int32_t length) {
  return gdc_ != nullptr && gdc_->TextOut(x, y, text, length);
}
