// Page output: the document drawn onto a page, the view's picture size and its drawing into a
// device context, and the list builder that shaded pages render with.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/raster_ops.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/winui/classlib/dc.h"
#include "vw3scene/model/detail/saturate.h"
#include "vw3scene/model/document.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/memory_dc_output.h"
#include "vw3scene/view/vis_polys.h"

namespace {

// The picture of the extents in device units: each side rounded half away from zero, then scaled
// and truncated; the absolute values.
void PictureSize(double left, double top, double right, double bottom, double scale, int64_t& width,
                 int64_t& height) {
  const int32_t h = detail::RoundedInt((bottom - top) * SyVars::InverseYDiskrete);
  const int32_t w = detail::RoundedInt((right - left) * SyVars::InverseXDiskrete);
  width = std::llabs(int64_t(detail::SaturatedInt(w * scale)));
  height = std::llabs(int64_t(detail::SaturatedInt(h * scale)));
}

// Releases what DrawModelToMemoryDC handed out.
void ReleaseMemoryDC(HDC memory, HBITMAP first) {
  if (memory == nullptr) return;
  HGDIOBJ section = SelectObject(memory, first);
  DeleteObject(section);
  DeleteDC(memory);
}

} // namespace

bool D3Document::OutPage(int32_t, GDC* target, double scale, int32_t, TPoint& origin, void* vp) {
  if (target == nullptr) return false;
  ViewProjection work = vp != nullptr ? *static_cast<const ViewProjection*>(vp) : GetViewProjection();
  double left = 0, top = 0, right = 0, bottom = 0;
  GabRect(0, left, top, right, bottom, vp);
  int64_t w = 0, h = 0;
  PictureSize(left, top, right, bottom, scale, w, h);
  const TRect page(detail::SaturatedInt(-int64_t(origin.x)), detail::SaturatedInt(-int64_t(origin.y)),
                   detail::SaturatedInt(w - origin.x), detail::SaturatedInt(h - origin.y));
  // The box of the view that bound the document, or the empty box (then the cube of edge 50).
  MbCube box = GetDocumentGabarit();
  HDC dc = target->GetHDC();
  if (work.mode != renderShaded) {
    DrawDocumentLines(dc, this, box, work, page, scale);
    return true;
  }
  TRect clip = page;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(dc, region) == 1) {
    RECT r{};
    GetRgnBox(region, &r);
    clip = TRect(r.left, r.top, r.right, r.bottom).Intersect(page);
  }
  DeleteObject(region);
  HDC memory = nullptr;
  HBITMAP first = DrawModelToMemoryDC(target, memory, box, work, page, clip, 24, 0x00FFFFFFu, false,
                                      GetPrinterBuilder(), GetPrinterData());
  if (memory == nullptr) return false;
  ReleaseMemoryDC(memory, first);
  return true;
}

bool D3OGLView::GetPictureSize(TRect& rect) {
  double left = 0, top = 0, right = 0, bottom = 0;
  if (document != nullptr)
    document->GabRect(0, left, top, right, bottom, &viewProjection);
  else
    BoxExtents(modelBox, viewProjection.placement, left, top, right, bottom);
  int64_t w = 0, h = 0;
  PictureSize(left, top, right, bottom, viewScale, w, h);
  rect = TRect(0, 0, detail::SaturatedInt(w), detail::SaturatedInt(h));
  return true;
}

void D3OGLView::DrawToDC(HDC& dc, bool pictureSize) {
  const TRect window(0, 0, Attr.W, Attr.H);
  const TRect client = GetHandle() != nullptr ? GetClientRect() : window;
  TRect rect;
  if (pictureSize)
    GetPictureSize(rect);
  else
    rect = pictureWidth > 0 ? TRect(0, 0, pictureWidth, pictureHeight) : client;
  const auto tooSmall = [](const TRect& r) { return r.Height() < 2 || r.Width() <= 1; };
  const bool visible = GetHandle() != nullptr && IsWindowVisible();
  if (rect.Height() < 2 || (rect.Width() <= 1 && !visible)) {
    rect = client;
    if (tooSmall(rect)) GetPictureSize(rect);
  }
  if (viewProjection.mode == renderShaded) {
    MbCube box = modelBox;
    ViewProjection vp = viewProjection;
    HDC memory = nullptr;
    HBITMAP first = DrawModelToMemoryDC(nullptr, memory, box, vp, rect, rect, 24, GetSysColor(COLOR_WINDOW),
                                        false, &D3OGLView::PrinterListBuilder, this);
    if (memory == nullptr) return;
    BitBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), memory, 0, 0, SRCCOPY);
    ReleaseMemoryDC(memory, first);
    return;
  }
  if (document == nullptr) return;
  const HDC previous = SwitchDrawTo(dc);
  WantPen(DrawPen{0, 1, 0});
  MbCube box = modelBox;
  ViewProjection vp = viewProjection;
  DrawDocumentLines(dc, document, box, vp, rect, viewScale);
  SwitchDrawTo(previous);
}

unsigned D3OGLView::PrinterListBuilder(void* view) {
  if (view == nullptr) return 0;
  const detail::GLCalls& gl = detail::Gl();
  gl.ShadeModel(GL_SMOOTH);
  D3OGLView& v = *static_cast<D3OGLView*>(view);
  const unsigned list = v.BuildDisplayList(0);
  // The renderer blends every tile, but an opaque material's stored alpha (the default property
  // byte reads as -0.01) would blend it away: as on screen, only a transparent model is blended.
  if (!v.IsTransparent()) gl.Disable(GL_BLEND);
  return list;
}
