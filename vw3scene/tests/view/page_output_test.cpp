// Page output: the tile split, shaded pages rendered off-screen in tiles, pages of lines, the view's
// picture size and its drawing into device contexts, and printing through the print view.
#include "vw3scene/view/memory_dc_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/raster_ops.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/vwprint/print_view.h"
#include "platform/vwprint/view_opt.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/scene/part_document.h"
#include "vw3scene/model/document.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/vis_polys.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;

// A 400 x 300 parent window for the views under test, created at once because a view is built on
// it directly.
class Host : public TWindow {
public:
  Host() : TWindow(nullptr) {
    Attr.W = 400;
    Attr.H = 300;
    Create();
  }
};

D3Document* ReadPart(const MbSolid& solid) {
  // The part is written to an image and read back, so the tests work on a document that came
  // through the reader. The reader is declared after the catalog it reads from and is therefore
  // destroyed first. The result is a raw pointer, null if the reader produced another kind of
  // document.
  std::unique_ptr<Catalog> catalog =
      testkit::MakeCatalog(testkit::MakePartImage(testkit::PartContent(solid)));
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
  return dynamic_cast<D3Document*>(reader->ReadDocument());
}

const MbSolid& HoledBox() {
  // Built on first use and kept for the whole process, so the tests share one solid and must not
  // change it.
  static MbSolid* box = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bare));
  return *box;
}

// Three visible lines and two hidden ones across each lump's box.
void FiveLines(const SArray<MbLump>& lumps, const MbPlacement3D&, double, double,
               PArray<MbPolygon3DSolid>& visible, PArray<MbPolygon3DSolid>& hidden, PArray<MbPolygon3DSolid>&,
               PArray<MbPolygon3DSolid>&) {
  for (const MbLump& lump : lumps) {
    const MbCube& b = lump.box;
    // The lines lie at 1/6 to 5/6 of the box height, which keeps them off its edges. Indices 0 to
    // 2 go to the visible array and 3 and 4 to the hidden one, giving the counts 3 and 2 that the
    // page tests expect for one lump.
    for (int i = 0; i < 5; ++i) {
      MbPolygon3D* p = new MbPolygon3D();
      const float t = float(i + 1) / 6.0f;
      p->Add(MbFloatPoint3D(float(b.pmin.x), float(b.pmin.y + t * (b.pmax.y - b.pmin.y)), float(b.pmax.z)));
      p->Add(MbFloatPoint3D(float(b.pmax.x), float(b.pmin.y + t * (b.pmax.y - b.pmin.y)), float(b.pmax.z)));
      (i < 3 ? visible : hidden).Add(new MbPolygon3DSolid(lump.component, p));
    }
  }
}

// A black vertical line one pixel wide through the box centre (x 50 of the holed box).
unsigned ThinLine(void*) {
  const detail::GLCalls& gl = detail::Gl();
  const unsigned list = gl.GenLists(1);
  // GL_COMPILE stores the commands without running them; they take effect when the page output
  // calls the list. Lighting goes off inside the list because a lit vertex would ignore the plain
  // colour. The ends at -1000 and 1000 reach past the model, so the line crosses the full page
  // height.
  gl.NewList(list, GL_COMPILE);
  gl.Disable(GL_LIGHTING);
  gl.Color3f(0, 0, 0);
  gl.Begin(GL_LINES);
  gl.Vertex3f(50.5f, -1000, 20);
  gl.Vertex3f(50.5f, 1000, 20);
  gl.End();
  gl.EndList();
  return list;
}

// A black square far larger than any page.
unsigned FullPage(void*) {
  const detail::GLCalls& gl = detail::Gl();
  const unsigned list = gl.GenLists(1);
  gl.NewList(list, GL_COMPILE);
  gl.Disable(GL_LIGHTING);
  // Without the depth test the square covers whatever was drawn before it, at any depth.
  gl.Disable(GL_DEPTH_TEST);
  gl.Color3f(0, 0, 0);
  gl.Begin(GL_QUADS);
  gl.Vertex3f(-1e4f, -1e4f, 0);
  gl.Vertex3f(1e4f, -1e4f, 0);
  gl.Vertex3f(1e4f, 1e4f, 0);
  gl.Vertex3f(-1e4f, 1e4f, 0);
  gl.End();
  gl.EndList();
  return list;
}

// Whether the pixel at (x, y) of a side x side picture has a neighbour of another colour: where
// rasterising a boundary may go either way.
bool OnEdge(const std::vector<uint32_t>& picture, int32_t side, int32_t x, int32_t y) {
  const uint32_t p = picture[static_cast<size_t>(y * side + x)];
  const int32_t dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
  for (int i = 0; i < 4; ++i) {
    const int32_t nx = x + dx[i], ny = y + dy[i];
    // A neighbour outside the picture is skipped, so the page border alone does not count as an
    // edge.
    if (nx < 0 || ny < 0 || nx >= side || ny >= side) continue;
    if (picture[static_cast<size_t>(ny * side + nx)] != p) return true;
  }
  return false;
}

// The page picture of an image context.
std::vector<uint32_t> Pixels(HDC dc, int32_t width, int32_t height) {
  // Rows are stored from the top, so pixel (x, y) is at y * width + x, the index that OnEdge and
  // the comparisons use.
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
  return out;
}

class PageOutput : public ::testing::Test {
protected:
  void SetUp() override {
    SyVars::SetDefaults();
    // The block limit and the line calculators are shared by the process. Their old values are
    // kept here, the calculators through the last two arguments, so that TearDown can put them
    // back.
    block = GetMaxSizeBmpBlock();
    SetLineCalculators(FiveLines, nullptr, &savedHidden, &savedVisial);
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT, so the shared settings are restored in that case
    // too. The view is null in a test that bound none, and deleting null does nothing.
    delete view;
    SetLineCalculators(savedHidden, savedVisial);
    SetMaxSizeBmpBlock(block);
    // Takes out the options pointer a test may have registered, which points to a local of that
    // test.
    ViewOpt::SetOpt(0, nullptr);
    SyVars::SetDefaults();
  }
  // The holed box bound to a view of the orientation, printed through it in the mode.
  D3Document& Bound(uint32_t mode, int orientation) {
    D3Document* doc = ReadPart(HoledBox());
    EXPECT_NE(doc, nullptr);
    view = new D3OGLView(&host, doc);
    view->GetProjection().mode = mode;
    MakeStandartOrts(orientation, view->GetProjection().placement);
    // Gives the document the callback that builds its display list, with the view as the
    // callback's data. Shaded pages draw through it, and some tests replace it with a builder of
    // their own.
    doc->SetPrinterDataA(&D3OGLView::PrinterListBuilder, view);
    return *doc;
  }
  // Device units that make the document's picture side x side pixels at scale 1.
  void SquarePicture(D3Document& doc, double side) {
    double left = 0, top = 0, right = 0, bottom = 0;
    doc.GabRect(0, left, top, right, bottom, &view->GetProjection());
    // The two axes get their own unit, so the picture is square whatever the proportions of the
    // model. Extents of 100 x 50 on 50 pixels give units of 2 and 1. The height is top - bottom
    // because y grows upwards here.
    ASSERT_TRUE(SyVars::SetDiskrete((right - left) / side, (top - bottom) / side));
  }
  // The page of side x side pixels drawn onto a white image with the largest block given.
  std::vector<uint32_t> Shaded(D3Document& doc, int32_t side, int64_t maxBlock) {
    // A negative limit means no limit, so -1 yields the page in one tile, which the tests use as
    // the reference.
    SetMaxSizeBmpBlock(maxBlock);
    HDC page = CreateImageDC(side, side);
    TPoint origin(0, 0);
    {
      // The GDC lives in its own block so that it is finished with the context before the pixels
      // are read and the context is deleted.
      GDC gdc(page);
      EXPECT_TRUE(doc.OutPage(0, &gdc, 1.0, 0, origin, &view->GetProjection()));
    }
    std::vector<uint32_t> out = Pixels(page, side, side);
    DeleteDC(page);
    return out;
  }

  // As a member of the fixture the parent window outlives the view, which TearDown deletes
  // earlier.
  Host host;
  D3OGLView* view = nullptr;
  int64_t block = 0;
  HiddenLinesCalculator savedHidden = nullptr;
  VisialLinesCalculator savedVisial = nullptr;
};

TEST(TileSplit, AddsRowsAndColumnsUntilTheLargestTileFits) {
  // The size of a tile is width * height * bits / 8 bytes. 1000 x 1000 at 24 bits is 3,000,000;
  // one extra row gives 1,500,000, and a column as well 750,000, which is the first to fit
  // 1,000,000. A row is added before a column, so 60000 x 60000 ends at 3 x 4 with 900,000,000
  // bytes. A limit of 2 can never be met, as one pixel takes 3, while a negative limit leaves the
  // page whole even where the byte count would overflow 64 bits.
  struct Case {
    int64_t width, height;
    int32_t bits;
    int64_t block;
    int32_t columns, rows; // 0: no split meets the block
  } cases[] = {
      {1000, 1000, 24, 1000000, 2, 2},
      {1000, 1000, 24, 3000000, 1, 1},
      {1000, 1000, 24, -1, 1, 1},
      {1000, 1000, 24, 1500000, 1, 2},
      {60000, 60000, 24, 1000000000, 3, 4}, // 10.8 GB: past 32 bits
      {10, 10, 24, 3, 10, 10},
      {10, 10, 24, 2, 0, 0},
      {1000000, 1000000, 24, 3, 0, 0},
      {3, 1000, 24, 0, 0, 0},
      {2147483647, 2147483647, 32, -5, 1, 1},
  };
  for (const Case& c : cases) {
    int32_t columns = -1, rows = -1;
    const bool split = detail::SplitPage(c.width, c.height, c.bits, c.block, columns, rows);
    EXPECT_EQ(split, c.columns != 0) << c.width << " x " << c.height << " in " << c.block;
    if (!split) {
      // A refused split must leave the outputs as they were, here at -1.
      EXPECT_EQ(columns, -1);
      continue;
    }
    EXPECT_EQ(columns, c.columns) << c.width << " x " << c.height << " in " << c.block;
    EXPECT_EQ(rows, c.rows) << c.width << " x " << c.height << " in " << c.block;
  }
}

TEST(TileSplit, LastTilesTakeTheRemainder) {
  for (int64_t length : {int64_t(10), int64_t(95), int64_t(1000), int64_t(7)})
    for (int32_t count : {1, 2, 3, 7}) {
      // Holds where the next tile has to start, so a gap or an overlap fails at once. For 95 in 7
      // the tiles are at least 13 long, 91 together, and the 4 left over must be in some tile for
      // the sum to end at 95.
      int64_t next = 0;
      for (int32_t i = 0; i < count; ++i) {
        int64_t start = 0, size = 0;
        detail::TileSpan(length, count, i, start, size);
        EXPECT_EQ(start, next);
        EXPECT_GE(size, length / count);
        next = start + size;
      }
      EXPECT_EQ(next, length) << length << " in " << count;
    }
}

TEST_F(PageOutput, DocumentSlotsAnswerAsPagesOfAThreeDDocument) {
  D3Document& doc = Bound(renderShaded, 1);
  EXPECT_EQ(doc.GetDocumentType2(), 6);
  EXPECT_EQ(doc.IsExistRasterObjects(nullptr, nullptr, nullptr), 0);
  ViewProjection vp;
  // Shaded is the one mode of these four that answers 2; the line modes and the null projection
  // above answer 0.
  for (uint32_t mode : {renderWireFrame, renderBackgroundFaces, renderHiddenLines, renderShaded}) {
    vp.mode = mode;
    EXPECT_EQ(doc.IsExistRasterObjects(&vp, nullptr, nullptr), mode == renderShaded ? 2 : 0);
  }
  double left = 0, top = 0, right = 0, bottom = 0;
  doc.GabRect(0, left, top, right, bottom, nullptr); // seen from the front: the box's x and y
  const MbCube& box = doc.GetDocumentGabarit();
  // Compares addresses: the document hands out the view's own box and not a copy, so the two
  // cannot differ.
  ASSERT_EQ(&box, &view->GetModelBox());
  EXPECT_DOUBLE_EQ(left, box.pmin.x);
  EXPECT_DOUBLE_EQ(right, box.pmax.x);
  EXPECT_DOUBLE_EQ(bottom, box.pmin.y);
  EXPECT_DOUBLE_EQ(top, box.pmax.y);
}

TEST_F(PageOutput, PageRectangleStartsAtMinusTheOrigin) {
  D3Document& doc = Bound(renderHiddenLines, 1);
  const MbCube& box = doc.GetDocumentGabarit();
  // The units make the box 300 x 200 pixels at scale 1. With the origin at (10, 20) the rectangle
  // runs from (-10, -20) to (300 - 10, 200 - 20) = (290, 180).
  ASSERT_TRUE(SyVars::SetDiskrete((box.pmax.x - box.pmin.x) / 300, (box.pmax.y - box.pmin.y) / 200));
  HDC page = CreateImageDC(400, 400);
  StartDrawLog(page);
  TPoint origin(10, 20);
  {
    GDC gdc(page);
    EXPECT_TRUE(doc.OutPage(0, &gdc, 1.0, 0, origin, &view->GetProjection()));
  }
  bool found = false;
  for (const DrawLogEntry& e : *GetDrawLog(page))
    if (e.kind == DrawLogEntry::Clip && e.e == 1) {
      EXPECT_EQ(e.a, -10);
      EXPECT_EQ(e.b, -20);
      EXPECT_EQ(e.c, 290);
      EXPECT_EQ(e.d, 180);
      found = true;
      break;
    }
  EXPECT_TRUE(found);
  DeleteDC(page);
}

TEST_F(PageOutput, HiddenLinePagesDrawOnePathPerPolygonTheHiddenDashed) {
  D3Document& doc = Bound(renderHiddenLines, 1);
  SyVars::mode = 1;
  const std::string path = ::testing::TempDir() + "hidden-lines.pdf";
  HDC page = CreatePdfDC(path.c_str(), 595, 842);
  ASSERT_NE(page, nullptr);
  StartDrawLog(page);
  // The page rectangle starts at minus the origin, so -50 moves the drawing 50 units into the
  // page.
  TPoint origin(-50, -50);
  {
    GDC gdc(page);
    EXPECT_TRUE(doc.OutPage(0, &gdc, 1.0, 0, origin, &view->GetProjection()));
  }
  // FiveLines supplies three visible polygons and two hidden ones. As one polygon makes one path,
  // the counts must match exactly, and a path counts as hidden by its dashed pen.
  int solid = 0, dashed = 0;
  for (const DrawLogEntry& e : *GetDrawLog(page))
    if (e.kind == DrawLogEntry::Path) (e.b == PS_DASH ? dashed : solid) += 1;
  EXPECT_EQ(solid, 3);
  EXPECT_EQ(dashed, 2);
  DeleteDC(page);
  std::remove(path.c_str());
}

TEST_F(PageOutput, PagesOfADocumentNoViewBoundUseTheCubeOfFifty) {
  D3Document* doc = ReadPart(HoledBox());
  ASSERT_NE(doc, nullptr);
  // Without a view there is no printer box, and the extents fall back to 50 in both directions.
  ASSERT_EQ(doc->GetPrinterBox(), nullptr);
  double left = 0, top = 0, right = 0, bottom = 0;
  doc->GabRect(0, left, top, right, bottom, nullptr);
  EXPECT_DOUBLE_EQ(right - left, 50);
  EXPECT_DOUBLE_EQ(top - bottom, 50);
  ViewProjection vp = doc->GetViewProjection();
  HDC page = CreateImageDC(200, 200);
  TPoint origin(0, 0);
  // Shaded has to come last, because the counters read after the loop describe the latest shaded
  // page.
  for (uint32_t mode : {renderHiddenLines, renderShaded}) {
    vp.mode = mode;
    GDC gdc(page);
    EXPECT_TRUE(doc->OutPage(0, &gdc, 1.0, 0, origin, &vp));
  }
  EXPECT_EQ(detail::LastPageOutput().rendered, 1);
  EXPECT_EQ(detail::LastPageOutput().copied, 0); // no builder: a white tile
  DeleteDC(page);
  // The fixture deletes the view alone, and no view was made for this document, so the test
  // deletes it.
  delete doc;
}

TEST_F(PageOutput, ShadedTilesEqualOneTileAwayFromTheSeams) {
  D3Document& doc = Bound(renderShaded, 7);
  // The limits are the exact size of the largest tile at 3 bytes a pixel: 45 * 45 * 3 = 6075 and
  // 30 * 30 * 3 = 2700. For 95 in 2 the tiles are 47 and 48 long, and the longer one decides: 48 *
  // 48 * 3 = 6912.
  struct Case {
    int32_t side;
    int64_t block;
    int32_t columns, rows;
  } cases[] = {{90, 6075, 2, 2}, {90, 2700, 3, 3}, {95, 6912, 2, 2}};
  for (const Case& c : cases) {
    SquarePicture(doc, c.side);
    const std::vector<uint32_t> one = Shaded(doc, c.side, -1);
    ASSERT_EQ(detail::LastPageOutput().columns, 1);
    const std::vector<uint32_t> tiled = Shaded(doc, c.side, c.block);
    ASSERT_EQ(detail::LastPageOutput().columns, c.columns);
    ASSERT_EQ(detail::LastPageOutput().rows, c.rows);
    EXPECT_EQ(detail::LastPageOutput().rendered, c.columns * c.rows);
    EXPECT_EQ(detail::LastPageOutput().lists, c.columns * c.rows); // a list per tile, all deleted
    std::vector<int32_t> xSeams, ySeams;
    for (int32_t i = 1; i < c.columns; ++i) xSeams.push_back(i * (c.side / c.columns));
    // Tile rows are counted from the bottom of the page while pixel rows are counted from the top.
    // For 95 in 2 the vertical seam is at x = 47 and the horizontal one at y = 95 - 47 = 48.
    for (int32_t i = 1; i < c.rows; ++i) ySeams.push_back(c.side - i * (c.side / c.rows));
    const auto nearSeam = [](int32_t v, const std::vector<int32_t>& seams) {
      for (int32_t s : seams)
        if (std::abs(v - s) <= 1) return true;
      return false;
    };
    int32_t model = 0, differ = 0;
    for (int32_t y = 0; y < c.side; ++y)
      for (int32_t x = 0; x < c.side; ++x) {
        const size_t i = static_cast<size_t>(y * c.side + x);
        // Counted before the seams are skipped. The count proves that the model was drawn, since
        // two blank pages would also be equal.
        if (one[i] != kWhite) ++model;
        if (nearSeam(x, xSeams) || nearSeam(y, ySeams)) continue;
        // A difference counts when the pixel has the same colour as its neighbours in the one-tile
        // picture; on a boundary the two renderings may round differently.
        if (one[i] != tiled[i] && !OnEdge(one, c.side, x, y)) ++differ;
      }
    EXPECT_GT(model, c.side * c.side / 8) << "the model covers the page";
    EXPECT_EQ(differ, 0) << c.side << " in " << c.block;
  }
}

TEST_F(PageOutput, TilesCoverEveryPagePixel) {
  D3Document& doc = Bound(renderShaded, 1); // the square faces the viewer
  // The black square replaces the model, so a white pixel left on the page can only be a gap
  // between tiles.
  doc.SetPrinterDataA(FullPage, nullptr);
  struct Case {
    // The sides do not divide evenly, which leaves a remainder in the last tiles. For 95 in 2700
    // bytes, 3 x 4 tiles are needed: the largest is 33 * 26 * 3 = 2574, whereas 3 x 3 would need
    // 33 * 33 * 3 = 3267.
    int32_t side;
    int64_t block;
  } cases[] = {{95, 6912}, {95, 2700}, {97, 100}, {61, -1}};
  for (const Case& c : cases) {
    SquarePicture(doc, c.side);
    const std::vector<uint32_t> pixels = Shaded(doc, c.side, c.block);
    EXPECT_GT(detail::LastPageOutput().columns * detail::LastPageOutput().rows, c.block < 0 ? 0 : 3);
    int32_t white = 0;
    for (uint32_t p : pixels) white += p == kWhite ? 1 : 0;
    EXPECT_EQ(white, 0) << c.side << " in " << c.block;
  }
}

TEST_F(PageOutput, WhitePagesCopyNoTileAndThinLinesSurvive) {
  D3Document& doc = Bound(renderShaded, 1);
  SyVars::mode = 1;
  const MbCube& box = doc.GetDocumentGabarit();
  ASSERT_TRUE(SyVars::SetDiskrete((box.pmax.x - box.pmin.x) / 300, (box.pmax.y - box.pmin.y) / 200));
  // With no builder the tile stays white. It is still rendered, but not copied, so the same page
  // can be used again for the line below.
  doc.SetPrinterDataA(nullptr, nullptr);
  HDC page = CreateImageDC(300, 200);
  TPoint origin(0, 0);
  {
    GDC gdc(page);
    EXPECT_TRUE(doc.OutPage(0, &gdc, 1.0, 0, origin, &view->GetProjection()));
  }
  EXPECT_EQ(detail::LastPageOutput().rendered, 1);
  EXPECT_EQ(detail::LastPageOutput().copied, 0);
  doc.SetPrinterDataA(ThinLine, nullptr);
  {
    GDC gdc(page);
    EXPECT_TRUE(doc.OutPage(0, &gdc, 1.0, 0, origin, &view->GetProjection()));
  }
  EXPECT_EQ(detail::LastPageOutput().copied, 1);
  int32_t black = 0;
  for (int32_t y = 0; y < 200; ++y) {
    int32_t inRow = 0;
    // One black pixel in each row means the line was neither lost nor widened on its way from the
    // tile to the page.
    for (int32_t x = 0; x < 300; ++x) inRow += GetPixel(page, x, y) == 0 ? 1 : 0;
    EXPECT_EQ(inRow, 1) << "row " << y;
    black += inRow;
  }
  EXPECT_EQ(black, 200);
  DeleteDC(page);
}

TEST_F(PageOutput, BlackAndWhiteCopiesBlackOnly) {
  D3Document& doc = Bound(renderShaded, 7);
  SyVars::colorType = 0;
  SquarePicture(doc, 80);
  const std::vector<uint32_t> pixels = Shaded(doc, 80, -1);
  int32_t black = 0;
  for (uint32_t p : pixels) {
    // The shades of the model must be reduced to pure black or white, with nothing in between. The
    // count below makes sure that black did reach the page.
    EXPECT_TRUE(p == 0 || p == kWhite) << std::hex << p;
    black += p == 0 ? 1 : 0;
  }
  EXPECT_GT(black, 80 * 80 / 8);
}

TEST_F(PageOutput, RasterOutputRendersAtTheViewOptionsFactor) {
  D3Document& doc = Bound(renderShaded, 7);
  SquarePicture(doc, 80);
  SyVars::mode = 2;
  Shaded(doc, 80, -1);
  // The bitmap is the page divided by the factor: 80 / 4 = 20 by default, and 80 / 2 = 40 once the
  // options ask for 2.
  EXPECT_EQ(detail::LastPageOutput().bitmapWidth, 20); // 4 without view options
  ViewOpt options(2);
  ViewOpt::SetOpt(0, &options);
  const std::vector<uint32_t> pixels = Shaded(doc, 80, -1);
  EXPECT_EQ(detail::LastPageOutput().bitmapWidth, 40);
  int32_t model = 0;
  for (uint32_t p : pixels) model += p != kWhite ? 1 : 0;
  EXPECT_GT(model, 80 * 80 / 8); // stretched back over the page
}

TEST_F(PageOutput, LimitsThatCannotBeMetRenderNothing) {
  D3Document& doc = Bound(renderShaded, 7);
  SquarePicture(doc, 50);
  // Both limits are below the 3 bytes of a single pixel, so no split can meet them. OutPage must
  // report failure and leave the page white.
  for (int64_t limit : {int64_t(0), int64_t(2)}) {
    SetMaxSizeBmpBlock(limit);
    HDC page = CreateImageDC(50, 50);
    TPoint origin(0, 0);
    GDC gdc(page);
    EXPECT_FALSE(doc.OutPage(0, &gdc, 1.0, 0, origin, &view->GetProjection()));
    EXPECT_EQ(detail::LastPageOutput().rendered, 0);
    for (uint32_t p : Pixels(page, 50, 50)) EXPECT_EQ(p, kWhite);
    DeleteDC(page);
  }
}

TEST_F(PageOutput, HugeOrUnmeasurableScalesSaturate) {
  D3Document& doc = Bound(renderHiddenLines, 1);
  HDC page = CreateImageDC(20, 20);
  TPoint origin(0, 0);
  // The results are not compared: the calls have to return for scales whose products fit no
  // integer or are not numbers at all.
  for (double scale : {1e300, -1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
    GDC gdc(page);
    doc.OutPage(0, &gdc, scale, 0, origin, &view->GetProjection());
  }
  // Dividing the extents by 1e-300 goes far past 32 bits, and the size must stop at INT32_MAX.
  ASSERT_TRUE(SyVars::SetDiskrete(1e-300, 1e-300));
  TRect rect;
  EXPECT_TRUE(view->GetPictureSize(rect));
  EXPECT_EQ(rect.right, INT32_MAX);
  DeleteDC(page);
}

TEST_F(PageOutput, PictureSizeRoundsHalfAwayFromZero) {
  Bound(renderShaded, 1); // the box seen from the front
  const MbCube& box = view->GetModelBox();
  const double w = box.pmax.x - box.pmin.x, h = box.pmax.y - box.pmin.y;
  // The picture measures 2.5 x 1.5 pixels and must become 3 x 2; rounding halves to even would
  // turn 2.5 into 2. The second pair, 10.49 and 3.51, checks the nearest value on either side of a
  // half.
  ASSERT_TRUE(SyVars::SetDiskrete(w / 2.5, h / 1.5));
  TRect rect;
  ASSERT_TRUE(view->GetPictureSize(rect));
  EXPECT_EQ(rect, TRect(0, 0, 3, 2));
  ASSERT_TRUE(SyVars::SetDiskrete(w / 10.49, h / 3.51));
  ASSERT_TRUE(view->GetPictureSize(rect));
  EXPECT_EQ(rect, TRect(0, 0, 10, 4));
}

TEST_F(PageOutput, DrawToDCAssemblesEveryTileOfItsPicture) {
  Bound(renderShaded, 7);
  double left = 0, top = 0, right = 0, bottom = 0;
  view->GetDocument()->GabRect(0, left, top, right, bottom, &view->GetProjection());
  ASSERT_TRUE(SyVars::SetDiskrete((right - left) / 90, (top - bottom) / 90));
  std::vector<uint32_t> pictures[2];
  // The first pass is the one-tile reference. The second allows 30 * 30 * 3 = 2700 bytes, so 90 x
  // 90 takes 3 x 3 tiles, the 9 counted after the loop.
  const int64_t blocks[2] = {-1, 2700};
  for (int i = 0; i < 2; ++i) {
    SetMaxSizeBmpBlock(blocks[i]);
    HDC page = CreateImageDC(90, 90);
    view->DrawToDC(page, true);
    pictures[i] = Pixels(page, 90, 90);
    DeleteDC(page);
  }
  EXPECT_EQ(detail::LastPageOutput().rendered, 9);
  const uint32_t background = GetSysColor(COLOR_WINDOW);
  int32_t model = 0, differ = 0;
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 90; ++x) {
      const size_t i = static_cast<size_t>(y * 90 + x);
      if (pictures[0][i] != background) ++model;
      // The seams lie at 30 and 60 in both directions. The test leaves out a pixel on either side
      // of them, and the page borders with it.
      const bool seam = x % 30 <= 1 || x % 30 >= 29 || y % 30 <= 1 || y % 30 >= 29;
      if (!seam && pictures[0][i] != pictures[1][i] && !OnEdge(pictures[0], 90, x, y)) ++differ;
    }
  EXPECT_GT(model, 90 * 90 / 8);
  EXPECT_EQ(differ, 0);
}

TEST_F(PageOutput, DrawToDCDrawsLinesInTheOtherModes) {
  Bound(renderHiddenLines, 1);
  HDC page = CreateImageDC(200, 200);
  StartDrawLog(page);
  // The call with false gets its size from Attr set here, where the test above set units and
  // passed true.
  view->Attr.W = 200;
  view->Attr.H = 200;
  view->DrawToDC(page, false);
  int paths = 0;
  for (const DrawLogEntry& e : *GetDrawLog(page)) paths += e.kind == DrawLogEntry::Path ? 1 : 0;
  EXPECT_EQ(paths, 5);
  DeleteDC(page);
}

TEST_F(PageOutput, PrintViewPrintsHiddenLinesOntoAPdfPage) {
  D3Document& doc = Bound(renderHiddenLines, 7);
  PrintTarget target;
  target.path = ::testing::TempDir() + "print.pdf";
  // The target is shared state, so it is set back to a default one at the end of the test.
  SetPrintTarget(target);
  PrView pv(&doc, &view->GetProjection(), false, nullptr, true);
  EXPECT_EQ(PrintViewDocument(&pv, 1), 1);
  EXPECT_EQ(pv.GetPagesDrawn(), 1);
  // Opening the file proves that printing wrote it to the given path; its content is not read.
  std::FILE* f = std::fopen(target.path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::remove(target.path.c_str());
  SetPrintTarget(PrintTarget{});
}

} // namespace

namespace {

// A page of other proportions than the model's picture shows the model whole, undistorted and
// centred: its silhouette is the extents scaled to fit, not stretched to the page.
TEST_F(PageOutput, ShadedPagesOfOtherProportionsKeepTheModelsShape) {
  // On bounded surfaces, as a modeller leaves a solid: the model box is the solid's.
  static MbSolid* solid = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
  D3Document* doc = ReadPart(*solid);
  ASSERT_NE(doc, nullptr);
  // Stored in the fixture's member so that TearDown deletes it, as it does for a view made by
  // Bound.
  view = new D3OGLView(&host, doc);
  view->GetProjection().mode = renderShaded;
  MakeStandartOrts(1, view->GetProjection().placement);
  double left = 0, top = 0, right = 0, bottom = 0;
  view->GetDocument()->GabRect(0, left, top, right, bottom, &view->GetProjection());
  const double w = right - left, h = top - bottom;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  const uint32_t background = GetSysColor(COLOR_WINDOW);
  // One page is wide and the other tall. For extents of 100 x 50, the first would be limited by
  // height, with scale 60 / 50 = 1.2, and the second by width, with scale 100 / 100 = 1.
  const int32_t pages[2][2] = {{300, 60}, {100, 200}};
  for (const auto& page : pages) {
    const int32_t pw = page[0], ph = page[1];
    view->Attr.W = pw;
    view->Attr.H = ph;
    HDC dc = CreateImageDC(pw, ph);
    view->DrawToDC(dc, false);
    // Starts as an inverted rectangle, so the first model pixel sets all four sides. If nothing is
    // drawn, the width comes out negative and the checks fail.
    int32_t x0 = pw, x1 = -1, y0 = ph, y1 = -1;
    for (int32_t y = 0; y < ph; ++y)
      for (int32_t x = 0; x < pw; ++x)
        if (GetPixel(dc, x, y) != background) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    DeleteDC(dc);
    const double scale = std::min(pw / w, ph / h);
    EXPECT_NEAR(x1 - x0 + 1, w * scale, 2) << pw << " x " << ph;
    EXPECT_NEAR(y1 - y0 + 1, h * scale, 2) << pw << " x " << ph;
    // Pixel x covers x to x + 1, hence the + 1: columns 0 to 299 have their centre at 150. The 2
    // pixels of tolerance allow for rounding at the silhouette.
    EXPECT_NEAR((x0 + x1 + 1) / 2.0, pw / 2.0, 2) << pw << " x " << ph;
    EXPECT_NEAR((y0 + y1 + 1) / 2.0, ph / 2.0, 2) << pw << " x " << ph;
  }
}

} // namespace
