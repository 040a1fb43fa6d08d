// The print view standing in for the print library's: it prints a document through the document's
// page-output operations onto the pages of a print target, a PDF file or PNG images, without a
// window and without asking the user.
//
// Each page of the document (CountPageInDocument) is fitted onto one page of the target: its
// extents (GabRect through the print view's projection) in device units at the target's unit, scaled
// to fit, centred, drawn by OutPage. While it prints, the output mode (SyVars::mode) is paper, or
// paper through a raster when the document has raster objects (IsExistRasterObjects answers 2), and
// the device unit is the target's; both are put back afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "platform/winui/window/geometry.h"

class VertalDocument;

struct PrintTarget {
  enum Kind : uint8_t { pdf, png };
  Kind kind = pdf;
  // The file; PNG pages after the first go to files with "-2", "-3", ... before the extension.
  std::string path;
  // The page in device units: points of a PDF page (A4 by default), pixels of an image.
  double width = 595.0;
  double height = 842.0;
  // The model length of one device unit horizontally and vertically (millimetres per point).
  double unit = 25.4 / 72.0;
};

// The target of the next prints; none (an empty path) until set.
void SetPrintTarget(const PrintTarget& target);
const PrintTarget& GetPrintTarget();

class PrView {
public:
  // A print view of the document seen through `viewProjection` (null: the document's own). The
  // flags and the rectangle (null: the whole document) are the print library's: this stand-in
  // accepts them and always prints whole pages.
  PrView(VertalDocument* document, void* viewProjection, bool selectedOnly, const TRect* rect, bool preview);
  virtual ~PrView();
  PrView(const PrView&) = delete;
  PrView& operator=(const PrView&) = delete;

  VertalDocument* GetDocument() const { return document; }
  void* GetViewProjection() const { return viewProjection; }
  // What the last print did: the pages drawn (OutPage true), the scale and origin of the last page.
  int32_t GetPagesDrawn() const { return pagesDrawn; }
  double GetLastScale() const { return lastScale; }
  TPoint GetLastOrigin() const { return lastOrigin; }

private:
  friend int32_t PrintViewDocument(PrView* view, int32_t copies);
  VertalDocument* document;
  void* viewProjection;
  int32_t pagesDrawn;
  double lastScale;
  TPoint lastOrigin;
};

// Prints the view's document onto the print target: the number of pages written, 0 without a view,
// document or target, or when the target's files cannot be made. copies below 1 print nothing;
// more copies print the pages again after one another.
int32_t PrintViewDocument(PrView* view, int32_t copies);
