/*
 * Runs PrintViewDocument against a document that draws nothing but records each page call, then
 * checks the recorded calls, the view's results and the files left in the temporary directory. The
 * print target and the SyVars settings are process-wide, so a test sets the target it needs before
 * printing, and the last one leaves an empty target behind. Files a test expects to find are
 * removed at its end.
 */
#include "platform/vwprint/print_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/gdi/vector_context.h"
#include "platform/vw3doc/document/document.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/system/vars.h"

namespace {

// A document of pages 300 x 200 model units that records how it is printed.
class PagedDocument : public VertalDocument {
public:
  SysDocumentType GetDocType() const override { return 4; }
  int32_t CountPageInDocument() const override { return pages; }
  void GabRect(int32_t, double& left, double& top, double& right, double& bottom, void* view) override {
    // Keeps the projection handed over, to show that the view's own reaches the document.
    views.push_back(view);
    left = 0, top = 200, right = 300, bottom = 0;
  }
  int32_t IsExistRasterObjects(void*, SArray<uint32_t>*, SArray<uint32_t>*) override { return raster; }
  bool OutPage(int32_t page, GDC* dc, double scale, int32_t, TPoint& origin, void*) override {
    // Mode and device context are noted during the call, since the print puts the mode back and
    // deletes the context before it returns.
    calls.push_back({page, scale, origin, SyVars::mode, dc != nullptr ? dc->GetHDC() : nullptr});
    return true;
  }
  struct Call {
    int32_t page;
    double scale;
    TPoint origin;
    int32_t mode;
    HDC dc;
  };
  int32_t pages = 1;
  int32_t raster = 0;
  std::vector<void*> views;
  std::vector<Call> calls;
};

bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

TEST(PrintViewDocument, FitsEachPageCentredOntoThePage) {
  // Gives the mode 0 and the unit 25.4 / 96 that the end of the test expects to find restored.
  SyVars::SetDefaults();
  PrintTarget target;
  target.kind = PrintTarget::png;
  target.path = ::testing::TempDir() + "print-view.png";
  target.width = 400;
  target.height = 400;
  target.unit = 1.0; // one model unit per pixel
  SetPrintTarget(target);
  PagedDocument doc;
  doc.pages = 2;
  int view = 0;
  PrView pv(&doc, &view, false, nullptr, true);
  EXPECT_EQ(PrintViewDocument(&pv, 1), 2);
  ASSERT_EQ(doc.calls.size(), 2u);
  // 300 x 200 fits 400 x 400 at 4/3: 400 x 266.67, centred 66 pixels down.
  EXPECT_DOUBLE_EQ(doc.calls[0].scale, 4.0 / 3.0);
  EXPECT_EQ(doc.calls[0].origin, TPoint(0, -66));
  EXPECT_EQ(doc.calls[1].page, 1);
  EXPECT_EQ(doc.calls[0].mode, 1);
  EXPECT_EQ(doc.views[0], &view);
  EXPECT_EQ(pv.GetPagesDrawn(), 2);
  EXPECT_EQ(SyVars::mode, 0);
  EXPECT_DOUBLE_EQ(SyVars::XDiskrete, 25.4 / 96);
  EXPECT_TRUE(Exists(target.path));
  const std::string second = ::testing::TempDir() + "print-view-2.png";
  EXPECT_TRUE(Exists(second));
  std::remove(target.path.c_str());
  std::remove(second.c_str());
}

TEST(PrintViewDocument, PrintsRasterDocumentsThroughTheRasterOntoOnePdf) {
  PrintTarget target;
  // The kind is left at its default, pdf, and the page at 595 x 842.
  target.path = ::testing::TempDir() + "print-view.pdf";
  SetPrintTarget(target);
  PagedDocument doc;
  // Only the answer 2 selects output mode 2.
  doc.raster = 2;
  doc.pages = 3;
  PrView pv(&doc, nullptr, false, nullptr, true);
  EXPECT_EQ(PrintViewDocument(&pv, 1), 3);
  ASSERT_EQ(doc.calls.size(), 3u);
  EXPECT_EQ(doc.calls[0].mode, 2);
  EXPECT_EQ(doc.calls[0].dc, doc.calls[2].dc);              // one context, a page each
  EXPECT_EQ(GetDeviceCaps(doc.calls[0].dc, TECHNOLOGY), 0); // deleted when done
  EXPECT_TRUE(Exists(target.path));
  std::remove(target.path.c_str());
}

TEST(PrintViewDocument, PrintsNothingWithoutWhatItNeeds) {
  PagedDocument doc;
  PrView pv(&doc, nullptr, false, nullptr, true);
  // A default target has an empty path, which stops the print before the document is asked for
  // anything.
  SetPrintTarget(PrintTarget{});
  EXPECT_EQ(PrintViewDocument(&pv, 1), 0);
  PrintTarget target;
  target.path = ::testing::TempDir() + "never.pdf";
  SetPrintTarget(target);
  EXPECT_EQ(PrintViewDocument(nullptr, 1), 0);
  EXPECT_EQ(PrintViewDocument(&pv, 0), 0);
  PrView none(nullptr, nullptr, false, nullptr, true);
  EXPECT_EQ(PrintViewDocument(&none, 1), 0);
  EXPECT_TRUE(doc.calls.empty());
  // The file cannot be created in a missing directory, so no PDF context comes back and the result
  // is 0.
  target.path = "/nonexistent-directory/x.pdf";
  SetPrintTarget(target);
  EXPECT_EQ(PrintViewDocument(&pv, 1), 0);
  SetPrintTarget(PrintTarget{});
}

} // namespace
