/*
 * Draws on image, PDF and recording contexts and checks the outcome in the way each allows: pixels
 * for images, the draw log and the ink box for recordings, and the file's bytes for PDF pages.
 * Image owns a context for the length of a test, and Drawn counts the marked pixels of a row.
 * Several tests rest on lines being gathered into a path that is drawn only when something else
 * needs it.
 */
#include "platform/gdi/vector_context.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr COLORREF white = 0x00FFFFFF;
constexpr COLORREF red = 0x000000FF;

// The destructor deletes whatever dc holds at the end, so a test that deletes it early must set dc
// to null.
struct Image {
  HDC dc;
  Image(int32_t w, int32_t h) : dc(CreateImageDC(w, h)) {}
  ~Image() { DeleteDC(dc); }
};

// Pixels of row y from x0 up to x1 (excluded) that are not white.
int Drawn(HDC dc, int32_t y, int32_t x0, int32_t x1) {
  int n = 0;
  for (int32_t x = x0; x < x1; ++x) n += GetPixel(dc, x, y) != white;
  return n;
}

TEST(VectorContext, TechnologyTellsTheSurface) {
  const std::string pdf = "/tmp/vector_context_tech_" + std::to_string(getpid()) + ".pdf";
  HDC image = CreateImageDC(4, 4);
  HDC page = CreatePdfDC(pdf.c_str(), 100, 100);
  HDC meta = CreateMetafileDC();
  EXPECT_EQ(GetDeviceCaps(image, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(page, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(meta, TECHNOLOGY), DT_METAFILE);
  EXPECT_EQ(GetObjectType(meta), OBJ_DC);
  EXPECT_EQ(GetPixel(image, 0, 0), white);
  // Column 4 is the first one past an image 4 pixels wide.
  EXPECT_EQ(GetPixel(image, 4, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(meta, 0, 0), CLR_INVALID);
  EXPECT_EQ(CreateImageDC(0, 4), nullptr);
  EXPECT_TRUE(DeleteDC(image));
  EXPECT_TRUE(DeleteDC(page));
  EXPECT_TRUE(DeleteDC(meta));
  EXPECT_FALSE(DeleteDC(meta));
  std::remove(pdf.c_str());
}

TEST(VectorContext, LineCoversItsPixelsButTheLast) {
  Image im(64, 32);
  HPEN pen = CreatePen(PS_SOLID, 1, red);
  SelectObject(im.dc, pen);
  MoveToEx(im.dc, 10, 20, nullptr);
  LineTo(im.dc, 50, 20);
  for (int32_t x = 10; x < 50; ++x) EXPECT_EQ(GetPixel(im.dc, x, 20), red) << x;
  EXPECT_EQ(GetPixel(im.dc, 9, 20), white);
  EXPECT_EQ(GetPixel(im.dc, 50, 20), white);
  // The rows above and below stay white, so the line is exactly one pixel thick.
  EXPECT_EQ(Drawn(im.dc, 19, 0, 64) + Drawn(im.dc, 21, 0, 64), 0);
  // A vertical line, and a line of zero length, which draws nothing.
  MoveToEx(im.dc, 5, 2, nullptr);
  LineTo(im.dc, 5, 2);
  EXPECT_EQ(GetPixel(im.dc, 5, 2), white);
  LineTo(im.dc, 5, 12);
  for (int32_t y = 2; y < 12; ++y) EXPECT_EQ(GetPixel(im.dc, 5, y), red) << y;
  EXPECT_TRUE(DeleteObject(pen));
}

TEST(VectorContext, PenStylesLeaveTheirGaps) {
  // Over 96 pixels: a dash of 18 and a gap of 6, a dot of 3 and a gap of 3, 9-6-3-6; one pixel
  // either way at each end of a dash.
  struct Case {
    int32_t style;
    // Pixels expected over the 96: four dashes of 18 make 72, sixteen dots of 3 make 48, and four
    // rounds of 9 + 3 make 48.
    int drawn;
    // The tolerance, one pixel for each end: four dashes have 8 ends, sixteen dots 32, eight marks
    // 16.
    int ends;
    // The first gaps cover 18 to 23, 3 to 5 and 9 to 14, and each probe lies well inside its gap.
    int32_t inGap; // a pixel inside the first gap (-1: none)
  } cases[] = {
      {PS_SOLID, 96, 0, -1},
      {PS_DASH, 72, 8, 21},
      {PS_DOT, 48, 32, 4},
      {PS_DASHDOT, 48, 16, 12},
  };
  for (const Case& c : cases) {
    Image im(100, 8);
    HPEN pen = CreatePen(c.style, 1, 0);
    SelectObject(im.dc, pen);
    MoveToEx(im.dc, 0, 4, nullptr);
    LineTo(im.dc, 96, 4);
    const int n = Drawn(im.dc, 4, 0, 100);
    EXPECT_NEAR(n, c.drawn, c.ends) << c.style;
    if (c.inGap >= 0) {
      EXPECT_EQ(GetPixel(im.dc, c.inGap, 4), white) << c.style;
    }
    EXPECT_NE(GetPixel(im.dc, 1, 4), white) << c.style;
    // Deleted by hand before the pen; the null keeps the destructor from deleting the same context
    // again.
    DeleteDC(im.dc);
    im.dc = nullptr;
    DeleteObject(pen);
  }
}

TEST(VectorContext, ClipRegionBoundsTheDrawing) {
  Image im(64, 64);
  HRGN probe = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(GetClipRgn(im.dc, probe), 0);
  RECT box{};
  // Without a clip, the box is the whole image.
  EXPECT_EQ(GetClipBox(im.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 64);
  HRGN clip = CreateRectRgn(20, 20, 40, 40);
  EXPECT_EQ(SelectClipRgn(im.dc, clip), SIMPLEREGION);
  EXPECT_TRUE(DeleteObject(clip)); // the context keeps its own copy
  EXPECT_EQ(GetClipRgn(im.dc, probe), 1);
  GetRgnBox(probe, &box);
  EXPECT_EQ(box.left, 20);
  EXPECT_EQ(box.bottom, 40);
  MoveToEx(im.dc, 0, 0, nullptr);
  LineTo(im.dc, 64, 64);
  // On the diagonal, only the pixels 20 to 39 fall inside the clip.
  for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(GetPixel(im.dc, i, i) != white, i >= 20 && i < 40) << i;
  // No clip again: the whole image takes lines.
  EXPECT_EQ(SelectClipRgn(im.dc, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(im.dc, probe), 0);
  MoveToEx(im.dc, 0, 10, nullptr);
  LineTo(im.dc, 64, 10);
  EXPECT_EQ(Drawn(im.dc, 10, 0, 64), 64);
  // An empty region clips everything away.
  HRGN none = CreateRectRgn(5, 5, 5, 30);
  EXPECT_EQ(SelectClipRgn(im.dc, none), NULLREGION);
  MoveToEx(im.dc, 0, 50, nullptr);
  LineTo(im.dc, 64, 50);
  EXPECT_EQ(Drawn(im.dc, 50, 0, 64), 0);
  DeleteObject(none);
  DeleteObject(probe);
  EXPECT_EQ(SelectClipRgn(im.dc, probe), RGN_ERROR); // deleted handle
}

TEST(VectorContext, SavedStateComesBack) {
  Image im(16, 16);
  HPEN pen = CreatePen(PS_DOT, 2, red);
  HRGN clip = CreateRectRgn(1, 1, 5, 5);
  const int32_t depth = SaveDC(im.dc);
  EXPECT_EQ(depth, 1);
  SelectObject(im.dc, pen);
  SelectClipRgn(im.dc, clip);
  SetTextColor(im.dc, red);
  EXPECT_TRUE(RestoreDC(im.dc, -1));
  EXPECT_EQ(GetCurrentObject(im.dc, OBJ_PEN), GetStockBlackPen());
  // The result 0 says that no clip is set, so the one selected after SaveDC is gone.
  EXPECT_EQ(GetClipRgn(im.dc, clip), 0);
  EXPECT_EQ(GetTextColor(im.dc), 0u);
  // The single saved state has been used up, so a second restore fails.
  EXPECT_FALSE(RestoreDC(im.dc, -1));
  DeleteObject(pen);
  DeleteObject(clip);
}

TEST(VectorContext, LogTellsPensMovesLinesClipsAndPaths) {
  HDC meta = CreateMetafileDC();
  ASSERT_TRUE(StartDrawLog(meta));
  HPEN pen = CreatePen(PS_DASH, 2, red);
  SelectObject(meta, pen);
  MoveToEx(meta, 1, 2, nullptr);
  LineTo(meta, 1, 2);
  LineTo(meta, 30, 2);
  LineTo(meta, 30, 40);
  HRGN clip = CreateRectRgn(0, 0, 10, 10);
  SelectClipRgn(meta, clip);
  TextOutA(meta, 3, 4, "ab", 2);
  // The reference points into the context's own state and must not be used after DeleteDC.
  const std::vector<DrawLogEntry>& log = *GetDrawLog(meta);
  using K = DrawLogEntry;
  // Path stands before Clip because selecting a clip first draws the waiting lines. The first Line
  // has zero length but is logged like the others.
  const K::Kind kinds[] = {K::Pen, K::Move, K::Line, K::Line, K::Line, K::Path, K::Clip, K::Text};
  ASSERT_EQ(log.size(), std::size(kinds));
  for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].kind, kinds[i]) << i;
  EXPECT_EQ(log[0].a, PS_DASH);
  EXPECT_EQ(log[0].b, 2);
  EXPECT_EQ(log[5].a, 4); // the first point and three lines
  EXPECT_EQ(log[5].b, PS_DASH);
  EXPECT_EQ(log[6].c, 10);
  EXPECT_EQ(log[6].e, 1);
  EXPECT_EQ(log[7].text, "ab");
  // A metafile's box without a clip is what was drawn on it.
  SelectClipRgn(meta, nullptr);
  RECT box{};
  EXPECT_EQ(GetClipBox(meta, &box), SIMPLEREGION);
  // Compared with inequalities, since the ink box takes in the width of the pen as well as the
  // points.
  EXPECT_LE(box.left, 1);
  EXPECT_GE(box.bottom, 40);
  DeleteDC(meta);
  DeleteObject(pen);
  DeleteObject(clip);
}

TEST(VectorContext, PdfPageHoldsItsLines) {
  const std::string path = "/tmp/vector_context_" + std::to_string(getpid()) + ".pdf";
  HDC page = CreatePdfDC(path.c_str(), 200, 100);
  ASSERT_NE(page, nullptr);
  MoveToEx(page, 10, 10, nullptr);
  LineTo(page, 190, 90);
  // No NextPdfPage is called: deleting the context finishes the surface, which writes the page and
  // the end of the file.
  ASSERT_TRUE(DeleteDC(page));
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string pdf = bytes.str();
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // Both marks must be present: a page object, and the trailer that ends a complete file.
  EXPECT_NE(pdf.find("/Type /Page"), std::string::npos);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  std::remove(path.c_str());
}

} // namespace
