/*
 * Prints a document by fitting each of its pages onto a page of the print target.
 * PrintViewDocument copies the process-wide target, switches the output globals through an
 * OutputScope, then measures, scales, centres and draws page after page. A PDF keeps one device
 * context for the whole run, while PNG output makes, saves and deletes one per page.
 */
#include "platform/vwprint/print_view.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/vector_context.h"
#include "platform/vw3doc/document/document.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/system/vars.h"

namespace {

PrintTarget& Target() {
  static PrintTarget target;
  return target;
}

// The output mode and device unit for as long as it lives.
class OutputScope {
public:
  OutputScope(int32_t mode, double unitX, double unitY)
      : savedMode(SyVars::mode), savedX(SyVars::XDiskrete), savedY(SyVars::YDiskrete) {
    SyVars::mode = mode;
    SyVars::SetDiskrete(unitX, unitY);
  }
  ~OutputScope() {
    SyVars::mode = savedMode;
    SyVars::SetDiskrete(savedX, savedY);
  }
  OutputScope(const OutputScope&) = delete;
  OutputScope& operator=(const OutputScope&) = delete;

private:
  int32_t savedMode;
  double savedX, savedY;
};

// The index counts from 0: for index 1, "out/a.png" gives "out/a-2.png". A dot before the last
// slash belongs to a directory, so "v1.0/a" gives "v1.0/a-2".
std::string PagePath(const std::string& path, int32_t index) {
  if (index == 0) return path;
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  const std::string suffix = "-" + std::to_string(index + 1);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
  return path.substr(0, dot) + suffix + path.substr(dot);
}

// Converting a double outside the int32_t range is undefined in C++, so the limits are checked
// first. The negated comparison also catches NaN, which becomes 0.
int32_t Saturated(double v) {
  if (!(v > -2147483648.0)) return std::isnan(v) ? 0 : INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

} // namespace

void SetPrintTarget(const PrintTarget& target) { Target() = target; }

const PrintTarget& GetPrintTarget() { return Target(); }

PrView::PrView(VertalDocument* doc, void* vp, bool, const TRect*, bool)
    : document(doc), viewProjection(vp), pagesDrawn(0), lastScale(0.0) {}

PrView::~PrView() = default;

int32_t PrintViewDocument(PrView* view, int32_t copies) {
  if (view == nullptr || view->document == nullptr || copies < 1) return 0;
  const PrintTarget target = Target();
  if (target.path.empty() || !(target.width >= 1.0) || !(target.height >= 1.0)) return 0;
  VertalDocument& doc = *view->document;
  const bool raster = doc.IsExistRasterObjects(view->viewProjection, nullptr, nullptr) == 2;
  OutputScope output(raster ? 2 : 1, target.unit, target.unit);
  view->pagesDrawn = 0;
  const int32_t pages = std::max(0, doc.CountPageInDocument());
  HDC pdf = nullptr;
  if (target.kind == PrintTarget::pdf) {
    pdf = CreatePdfDC(target.path.c_str(), target.width, target.height);
    if (pdf == nullptr) return 0;
  }
  doc.SetPaperPenMode(1.0f, SyVars::colorType != 0, false);
  int32_t written = 0;
  for (int32_t copy = 0; copy < copies; ++copy)
    for (int32_t page = 0; page < pages; ++page) {
      HDC dc = pdf;
      if (dc == nullptr) {
        dc = CreateImageDC(Saturated(target.width), Saturated(target.height));
        if (dc == nullptr) break;
      } else if (written > 0) {
        // The count runs on across copies, so a second copy's first page starts a new PDF page
        // too.
        NextPdfPage(dc);
      }
      double left = 0, top = 0, right = 0, bottom = 0;
      doc.GabRect(page, left, top, right, bottom, view->viewProjection);
      const double w = std::fabs(right - left) * SyVars::InverseXDiskrete;
      const double h = std::fabs(top - bottom) * SyVars::InverseYDiskrete;
      double scale = 1.0;
      // The smaller ratio keeps both directions on the page. With the default A4 target, 300 x 200
      // mm is about 850.4 x 566.9 points, so the scale is min(0.70, 1.49) = 0.70. An empty extent
      // leaves 1.
      if (w > 0.0 && h > 0.0) scale = std::min(target.width / w, target.height / h);
      if (!std::isfinite(scale) || scale <= 0.0) scale = 1.0;
      // The origin is the negated margin, cut to whole units: in that A4 case the height becomes
      // about 396.7, the margin (842 - 396.7) / 2 = 222.67, and the origin (0, -222).
      TPoint origin(-Saturated((target.width - w * scale) / 2.0),
                    -Saturated((target.height - h * scale) / 2.0));
      bool drawn = false;
      {
        // The block ends the GDC before its device context is saved or deleted.
        GDC gdc(dc);
        drawn = doc.OutPage(page, &gdc, scale, 0, origin, view->viewProjection);
      }
      if (drawn) ++view->pagesDrawn;
      view->lastScale = scale;
      view->lastOrigin = origin;
      if (pdf == nullptr) {
        const bool saved = SaveImagePng(dc, PagePath(target.path, written).c_str());
        DeleteDC(dc);
        if (!saved) break;
      }
      ++written;
    }
  doc.Out();
  doc.SetScreenPenMode();
  if (pdf != nullptr) DeleteDC(pdf);
  return written;
}
