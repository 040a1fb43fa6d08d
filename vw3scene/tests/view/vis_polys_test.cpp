// Visible and hidden lines drawn through OpenGL and device contexts: the colour arithmetic, the pen
// table, the order of the lists, and a document's lines drawn into images, PDF pages and metafiles.
#include "vw3scene/view/vis_polys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gdi/png_dump.h"
#include "platform/vw3doc/system/vars.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/scene/part_document.h"
#include "vw3scene/model/advanced_color.h"
#include "vw3scene/model/document.h"
#include "vw3scene/model/interfaces.h"
#include "vw3scene/model/part.h"
#include "vw3scene/tests/view/target.h"
#include "vw3scene/view/d3draw.h"
#include "vw3scene/view/projection.h"

namespace {

// Red goes into the low byte, green into the second and blue into the third, so Rgb(255, 0, 0) is
// 0x0000FF. This is the COLORREF layout, which lets colours be compared directly with GetPixel and
// pen colours.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// On the scale of 240 the hues of the saturated colours lie 40 apart: red 0, yellow 40, green 80,
// cyan 120, blue 160, magenta 200. Greys have no hue of their own, and the table pins 160 with
// saturation 0 for them.
TEST(HLS, TableOfHandComputedValues) {
  struct Case {
    int r, g, b;
    int h, l, s;
  } cases[] = {
      {128, 128, 128, 160, 120, 0}, {255, 0, 0, 0, 120, 240},     {0, 255, 0, 80, 120, 240},
      {0, 0, 255, 160, 120, 240},   {255, 255, 0, 40, 120, 240},  {0, 255, 255, 120, 120, 240},
      {255, 0, 255, 200, 120, 240}, {255, 255, 255, 160, 240, 0}, {0, 0, 0, 160, 0, 0},
  };
  for (const Case& c : cases) {
    // -1 lies outside the 0 to 240 range, so an output that the conversion leaves unwritten fails
    // the comparison.
    int32_t h = -1, l = -1, s = -1;
    RGBtoHLS(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), h, l, s);
    EXPECT_EQ(h, c.h) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(l, c.l) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(s, c.s) << c.r << " " << c.g << " " << c.b;
    // The saturated primaries and secondaries, white and black come back exactly.
    if (c.r != 128) {
      // Grey 128 is left out because its lightness 120 of 240 stands for 127.5 of 255, so the
      // table does not ask for an exact return.
      uint8_t r = 0, g = 0, b = 0;
      HLStoRGB(h, l, s, r, g, b);
      EXPECT_EQ(Rgb(r, g, b), Rgb(c.r, c.g, c.b));
    }
  }
}

TEST(HLS, EveryColourRoundTripsWithinTheStepsOfTheScale) {
  // 241 levels of each of hue, lightness and saturation for 256 values of a channel: every colour
  // comes back within 5 of itself in each channel, and its values stay within 0 to 240.
  int worst = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        int32_t h = -1, l = -1, s = -1;
        RGBtoHLS(uint8_t(r), uint8_t(g), uint8_t(b), h, l, s);
        // The assertion ends the test at the first value out of range and names its colour. The
        // rounding error is only gathered in worst and checked once after the loops, so a failure
        // there does not flood the output.
        ASSERT_TRUE(h >= 0 && h <= 240 && l >= 0 && l <= 240 && s >= 0 && s <= 240)
            << r << " " << g << " " << b;
        uint8_t x, y, z;
        HLStoRGB(h, l, s, x, y, z);
        worst = std::max({worst, std::abs(x - r), std::abs(y - g), std::abs(z - b)});
      }
  EXPECT_LE(worst, 5);
}

// Black and mid grey both end at 233, so the old lightness does not count. The values fit a fixed
// lightness near 220 of 240 with hue and saturation kept: 220 * 255 / 240 = 233.75 for a grey, and
// for pure red the lower channels become 2 * 233.75 - 255 = 212.5, about 213.
TEST(HLS, LightenedColours) {
  struct Case {
    uint32_t colour, lightened;
  } cases[] = {
      {Rgb(128, 128, 128), Rgb(233, 233, 233)},
      {Rgb(0, 0, 0), Rgb(233, 233, 233)},
      {Rgb(255, 0, 0), Rgb(255, 213, 213)},
      {Rgb(0, 0, 255), Rgb(213, 213, 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(LightenColor(c.colour), c.lightened) << std::hex << c.colour;
}

// Sets the output variables and the object pens for a test and puts them back.
struct Output {
  // The member initialisers run before the constructor's body, so they hold the values from before
  // the test's own settings.
  int32_t mode = SyVars::mode, colorType = SyVars::colorType;
  // The whole option set is copied, so a test may change the pens at will once an Output exists.
  ObjsOpt opt = ObjsOpt::opt;
  Output(int32_t m, int32_t c) {
    SyVars::mode = m;
    SyVars::colorType = c;
  }
  // As a destructor this also runs when a failed ASSERT returns from the test early, so later
  // tests do not inherit the settings.
  ~Output() {
    SyVars::mode = mode;
    SyVars::colorType = colorType;
    ObjsOpt::opt = opt;
  }
};

// Modes 0 and 3 give a pen of width 1 and style 0 in the component's colour, lightened for hidden
// lines, whatever the option pens say. Modes 1 and 2 take width and style from the options, and
// there colorType 0 turns the line black. A hidden black line stays 0 and is not lightened to 233
// grey.
TEST(LinePen, TableOfOutputs) {
  const uint32_t colour = Rgb(255, 0, 0), light = Rgb(255, 213, 213);
  struct Case {
    int32_t mode, colorType;
    bool hidden;
    DrawPen pen;
  } cases[] = {
      {0, 1, false, {colour, 1, 0}}, {0, 1, true, {light, 1, 0}}, {3, 0, true, {light, 1, 0}},
      {1, 1, false, {colour, 3, 0}}, {1, 1, true, {light, 2, 1}}, {2, 5, true, {light, 2, 1}},
      {1, 0, false, {0, 3, 0}},      {2, 0, true, {0, 2, 1}},
  };
  for (const Case& c : cases) {
    // Made anew in each turn, so the pens set below are put back before the next case starts.
    Output out(c.mode, c.colorType);
    // The two pens differ in both width and style, so mixing up visible and hidden shows in either
    // field.
    ObjsOpt::opt.visibleLinePen = {3, 0};
    ObjsOpt::opt.hiddenLinePen = {2, 1};
    const DrawPen pen = LinePen(colour, c.hidden);
    EXPECT_EQ(pen.color, c.pen.color) << c.mode << c.colorType << c.hidden;
    EXPECT_EQ(pen.width, c.pen.width) << c.mode << c.colorType << c.hidden;
    EXPECT_EQ(pen.style, c.pen.style) << c.mode << c.colorType << c.hidden;
  }
}

// A component that only has a colour.
class Coloured : public IfComponent {
public:
  explicit Coloured(uint32_t c) : colour(c) {}
  IfSomething* QueryInterface(unsigned) override { return nullptr; }
  // The count is fixed and Release deletes nothing, so an instance can live on the stack. It has
  // to outlive the lists whose polygons point to it, which is why the tests declare it before
  // them.
  unsigned AddRef() override { return 1; }
  unsigned Release() override { return 1; }
  bool IsThisComponent(const IfComponent* c) const override { return c == this; }
  IfComponent* FindSubComponent(const ComponentPath&, unsigned) override { return nullptr; }
  IfComponent* GetOwnerComponent(bool) override { return nullptr; }
  PartSolid* ReturnOpResult() override { return nullptr; }
  bool GetComponentColor(AdvancedColor& c) const override {
    c.SetColor(colour);
    return true;
  }
  bool GetGlobalMatrix(MbMatrix3D&, bool) const override { return false; }
  bool GetInverseGlobalMatrix(MbMatrix3D&) const override { return false; }
  bool GetTransformMatrix(const IfComponent&, MbMatrix3D&, bool) const override { return false; }
  void GetLumps(SArray<MbLump>&, bool) override {}
  uint32_t colour;
};

// The tag may be null, which makes a polygon without a component. The new polygon is handed to the
// solid by pointer and is not deleted here.
MbPolygon3DSolid* Line(IfComponent* tag, std::vector<MbFloatPoint3D> points) {
  MbPolygon3D* p = new MbPolygon3D();
  for (const MbFloatPoint3D& q : points) p->Add(q);
  return new MbPolygon3DSolid(tag, p);
}

// One polygon in each list, told apart by x; a point alone and a polygon without a component.
void Fill(D3VisPolys& lists, IfComponent* c) {
  lists.visible.Add(Line(c, {{0.1f, 0, 0}, {0.1f, 0.5f, 0}}));
  // A single point makes no line. Its x of 0.9 appears in none of the expected orders below, so
  // drawing it would break their counts.
  lists.visible.Add(Line(c, {{0.9f, 0, 0}}));
  lists.hidden.Add(Line(c, {{0.2f, 0, 0}, {0.2f, 0.5f, 0}}));
  // Without a component there is no colour to ask for, so this polygon shows what the drawing does
  // with the colour or pen already set.
  lists.visibleSmooth.Add(Line(nullptr, {{0.3f, 0, 0}, {0.3f, 0.5f, 0}, {0.3f, 0.7f, 0}}));
  lists.hiddenSmooth.Add(Line(c, {{0.4f, 0, 0}, {0.4f, 0.5f, 0}}));
}

TEST(D3VisPolys, OpenGLDrawsHiddenBeforeHiddenSmoothThenTheVisible) {
  Coloured red(Rgb(255, 0, 0));
  D3VisPolys lists;
  Fill(lists, &red);
  viewtest::Target t;
  for (bool withHidden : {true, false}) {
    CurrentContextScope scope(t.dc, t.context);
    viewtest::Recording rec;
    lists.OGLPolygonsDrawing(withHidden);
    // The x of each strip's first vertex, and the colour set before it (-1: none).
    std::vector<double> xs, reds, greens;
    // -1 means that no colour was set since the last Begin. Both values are reset after each
    // strip, so a strip that merely inherits the current colour is told apart from one that sets
    // its own.
    double r = -1, g = -1;
    for (const viewtest::Call& c : viewtest::Log()) {
      if (c.name == "Color3fv") r = c.args[0], g = c.args[1];
      if (c.name == "Begin") {
        EXPECT_EQ(c.args[0], double(GL_LINE_STRIP));
        xs.push_back(-1);
        reds.push_back(r), greens.push_back(g);
        r = g = -1;
      }
      // Only the first vertex after a Begin replaces the -1. This works because the x values in
      // Fill are all positive.
      if (c.name == "Vertex3f" && xs.back() < 0) xs.back() = c.args[0];
    }
    // With hidden lines the lists come as hidden, hiddenSmooth, visible, visibleSmooth. Without
    // them only the last two remain, so the red visible strip moves from index 2 to index 0.
    const std::vector<double> order =
        withHidden ? std::vector<double>{0.2, 0.4, 0.1, 0.3} : std::vector<double>{0.1, 0.3};
    ASSERT_EQ(xs.size(), order.size());
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], order[i], 1e-6) << i;
    // Pure red lightens to (255, 213, 213), so the green channel alone separates a hidden strip
    // from a visible one, whose green is 0.
    const double light = 213.0 / 255.0;
    if (withHidden) {
      EXPECT_NEAR(greens[0], light, 1e-6);
      EXPECT_NEAR(greens[1], light, 1e-6);
    }
    EXPECT_EQ(reds[withHidden ? 2 : 0], 1.0);
    EXPECT_EQ(greens[withHidden ? 2 : 0], 0.0);
    EXPECT_EQ(reds.back(), -1.0); // no component: the current colour
  }
}

TEST(D3VisPolys, GdiDrawsHiddenSmoothBeforeHiddenAndStartsAtTheFirstPoint) {
  // Mode 0 with colours gives coloured pens of width 1, so the pen entries of the log can be
  // compared with plain and lightened red.
  Output out(0, 1);
  Coloured red(Rgb(255, 0, 0));
  D3VisPolys lists;
  Fill(lists, &red);
  HDC dc = CreateMetafileDC();
  {
    GDC gdc(dc);
    // With identity matrices the range -1 to 1 in x fills the 200 units of the rectangle, so x =
    // 0.4 lands at 100 * 1.4 = 140. The tool lives only to the end of this block, and the check
    // after it relies on that.
    D3DrawGDI tool(&gdc, TRect(0, 0, 200, 100), MbMatrix3D(), MbMatrix3D());
    StartDrawLog(dc);
    lists.GDIPolygonsDrawing(true);
    const std::vector<DrawLogEntry>& log = *GetDrawLog(dc);
    std::vector<int32_t> moves, pens;
    // In a Pen entry c holds the colour; in Move and Line entries a and b hold the position.
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].kind == DrawLogEntry::Pen) pens.push_back(log[i].c);
      if (log[i].kind == DrawLogEntry::Move) {
        moves.push_back(log[i].a);
        // The first line goes to the point moved to.
        ASSERT_LT(i + 1, log.size());
        EXPECT_EQ(log[i + 1].kind, DrawLogEntry::Line);
        EXPECT_EQ(log[i + 1].a, log[i].a);
        EXPECT_EQ(log[i + 1].b, log[i].b);
      }
    }
    // x = 0.4, 0.2, 0.1, 0.3 mapped to 100 (x + 1).
    const std::vector<int32_t> order = {140, 120, 110, 130};
    EXPECT_EQ(moves, order);
    const std::vector<int32_t> colours = {int32_t(Rgb(255, 213, 213)), int32_t(Rgb(255, 213, 213)),
                                          int32_t(Rgb(255, 0, 0))};
    EXPECT_EQ(pens, colours); // the polygon without a component keeps the pen before it
    StartDrawLog(dc);
    lists.GDIPolygonsDrawing(false);
    int paths = 0;
    for (const DrawLogEntry& e : *GetDrawLog(dc)) paths += e.kind == DrawLogEntry::Path;
    // One path each for the line at 0.1 and the smooth one at 0.3. The lone point at 0.9 gives
    // none.
    EXPECT_EQ(paths, 2);
  }
  // Without a tool nothing is drawn.
  StartDrawLog(dc);
  lists.GDIPolygonsDrawing(true);
  EXPECT_TRUE(GetDrawLog(dc)->empty());
  // Drawing is switched away from the DC before the DC is deleted, so the current target does not
  // go on naming it.
  SwitchDrawTo(nullptr);
  DeleteDC(dc);
}

// ---------------------------------------------------------------------------------------------
// A document's lines. The line source is the box of each lump, carried into the top component by
// the lump's matrix: in a parallel view along -axis Z an edge is hidden when both of its faces turn
// away from the viewer, which is exact for a box.

struct Calls {
  int hidden = 0, visial = 0;
  double sag = 0;
  bool raise = false;
};
// The calculators are free functions with no argument for a test's own data, so they report
// through this one shared object. SetUp resets it, and a test that counts per case resets it again
// itself.
Calls& Made() {
  static Calls calls;
  return calls;
}

void BoxEdges(const SArray<MbLump>& lumps, const MbPlacement3D& place, PArray<MbPolygon3DSolid>* visible,
              PArray<MbPolygon3DSolid>* hidden) {
  for (const MbLump& lump : lumps) {
    const MbCube& b = lump.box;
    // Each bit picks the maximum on one axis: bit 0 for x, bit 1 for y, bit 2 for z. corner(5) is
    // (max x, min y, max z), carried by the lump's matrix.
    auto corner = [&](int bits) {
      MbCartPoint3D p((bits & 1) ? b.pmax.x : b.pmin.x, (bits & 2) ? b.pmax.y : b.pmin.y,
                      (bits & 4) ? b.pmax.z : b.pmin.z);
      p.Transform(lump.placement);
      return MbFloatPoint3D(float(p.x), float(p.y), float(p.z));
    };
    // Face (axis a, side s) faces the viewer when its outward normal has a positive part along Z.
    auto front = [&](int a, int s) {
      // Row a of the matrix is the lump's axis a in the top component, reversed for the face on
      // the minimum side. The comparison is strict, so a face seen edge-on counts as turned away.
      const MbVector3D n = lump.placement.GetRow(a) * (s ? 1.0 : -1.0);
      return n * place.axisZ > 0.0;
    };
    for (int a = 0; a < 3; ++a)
      for (int other = 0; other < 4; ++other) {
        const int a1 = (a + 1) % 3, a2 = (a + 2) % 3;
        const int s1 = other & 1, s2 = (other >> 1) & 1;
        // The edge runs along axis a, and s1 and s2 fix its place on the other two axes. For a = 0
        // and other = 1, a1 is y and s1 is 1, so base is 2 and the edge joins corners 2 and 3:
        // from min x to max x at max y and min z. Three axes with four places each give the 12
        // edges.
        const int base = (s1 << a1) | (s2 << a2);
        MbPolygon3D* p = new MbPolygon3D();
        p->Add(corner(base));
        p->Add(corner(base | (1 << a)));
        // One face towards the viewer is enough to keep an edge visible, so outline edges stay in
        // the visible list.
        const bool isHidden = !front(a1, s1) && !front(a2, s2);
        // With no hidden list every edge goes to the visible one, which is how VisialBox gets all
        // 12.
        PArray<MbPolygon3DSolid>* to = isHidden && hidden != nullptr ? hidden : visible;
        to->Add(new MbPolygon3DSolid(lump.component, p));
      }
  }
}

void HiddenBox(const SArray<MbLump>& lumps, const MbPlacement3D& place, double, double sag,
               PArray<MbPolygon3DSolid>& visible, PArray<MbPolygon3DSolid>& hidden, PArray<MbPolygon3DSolid>&,
               PArray<MbPolygon3DSolid>&) {
  // The call and its sag are recorded before the throw, and the throw comes before any line is
  // added. The two smooth lists are left empty.
  ++Made().hidden;
  Made().sag = sag;
  if (Made().raise) throw std::runtime_error("no lines");
  BoxEdges(lumps, place, &visible, &hidden);
}

void VisialBox(const SArray<MbLump>& lumps, const MbPlacement3D& place, double, double sag,
               PArray<MbPolygon3DSolid>& lines, PArray<MbPolygon3DSolid>&) {
  ++Made().visial;
  Made().sag = sag;
  BoxEdges(lumps, place, &lines, nullptr);
}

// The holed box's part document, read through the host's factory, with the box lines installed.
class DocumentLines : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static MbSolid* solid = testkit::MakeHoledBox(testkit::BrepForm::Bare);
    std::unique_ptr<Catalog> catalog =
        testkit::MakeCatalog(testkit::MakePartImage(testkit::PartContent(*solid)));
    std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
    // A result of another type becomes null here, and the check in SetUp then stops each test
    // before it uses the part. The part is read once for the suite and shared, so tests must leave
    // it unchanged.
    part = dynamic_cast<D3Part*>(reader->ReadDocument());
  }
  static void TearDownTestSuite() {
    delete part;
    part = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(part, nullptr);
    // The calculators are global state: the previous pair is kept in the fixture and TearDown
    // installs it again.
    SetLineCalculators(HiddenBox, VisialBox, &savedHidden, &savedVisial);
    Made() = Calls();
    IfComponent* top = part->GetTopComponent();
    AdvancedColor c;
    top->GetComponentColor(c);
    SArray<MbLump> lumps;
    top->GetLumps(lumps, true);
    top->Release();
    // The top component's own colour is what visible lines are expected to have, and its lightened
    // form what hidden lines have.
    colour = c.GetColor();
    vp.mode = renderHiddenLines;
    // Orientation 7 is the isometric view along (1, 1, 1). Three faces of the box turn away from
    // the viewer and share three edges, so 3 of the 12 edges are hidden and 9 visible.
    MakeStandartOrts(7, vp.placement);
    // The model box, as a view gives it.
    ASSERT_EQ(lumps.Count(), 1u);
    // Only the first lump is taken, which is why exactly one is demanded above. Its box is then
    // carried into the top component, where BoxEdges puts its corners too.
    box = lumps[0].box;
    box.Transform(lumps[0].placement);
  }
  void TearDown() override { SetLineCalculators(savedHidden, savedVisial); }

  // The drawn paths of the log: their styles and colours.
  static std::vector<DrawLogEntry> Paths(HDC dc) {
    // In a Path entry a is the number of points, b the pen style and d the colour.
    std::vector<DrawLogEntry> paths;
    for (const DrawLogEntry& e : *GetDrawLog(dc))
      if (e.kind == DrawLogEntry::Path) paths.push_back(e);
    return paths;
  }

  static D3Part* part;
  HiddenLinesCalculator savedHidden = nullptr;
  VisialLinesCalculator savedVisial = nullptr;
  uint32_t colour = 0;
  // DrawDocumentLines writes the fitted zoom, origin, half size and depth back into the projection
  // it is given, and fills in an empty box. Tests that need the originals afterwards pass copies.
  ViewProjection vp;
  MbCube box;
};
D3Part* DocumentLines::part = nullptr;

TEST_F(DocumentLines, ImageHoldsVisibleAndLightenedHiddenPixelsInsideTheRectangleOnly) {
  Output out(0, 1);
  HDC dc = CreateImageDC(200, 160);
  // The rectangle leaves a margin on all four sides of the image, so a line that escapes the clip
  // colours a pixel where white is expected.
  const TRect rect(20, 10, 180, 150);
  // Half the box about its centre: the picture runs over the rectangle, which clips it.
  MbCartPoint3D centre;
  box.GetCentre(centre);
  // Each corner moves halfway to the centre: an extent from 0 to 100 becomes 25 to 75. Fitting
  // this smaller box enlarges the real one beyond the rectangle.
  box = MbCube(MbCartPoint3D(0.5 * (box.pmin.x + centre.x), 0.5 * (box.pmin.y + centre.y),
                             0.5 * (box.pmin.z + centre.z)),
               MbCartPoint3D(0.5 * (box.pmax.x + centre.x), 0.5 * (box.pmax.y + centre.y),
                             0.5 * (box.pmax.z + centre.z)));
  DrawDocumentLines(dc, part, box, vp, rect, 1.0);
  if (const char* dir = std::getenv("VW_TEST_PICTURES"))
    SaveImagePng(dc, (std::string(dir) + "/document_lines.png").c_str());
  const uint32_t light = LightenColor(colour);
  int visible = 0, hidden = 0, onBorder = 0;
  for (int32_t y = 0; y < 160; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      if (p == 0x00FFFFFFu) continue;
      const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
      ASSERT_TRUE(inside) << x << "," << y;
      // Lines must have exactly one of the two colours, so blended edge pixels would fail here.
      ASSERT_TRUE(p == colour || p == light) << std::hex << p;
      (p == colour ? visible : hidden)++;
      // Right and bottom are exclusive, so the last column inside is 179 and the last row 149.
      onBorder += x == rect.left || x == rect.right - 1 || y == rect.top || y == rect.bottom - 1;
    }
  EXPECT_GT(visible, 200);
  EXPECT_GT(hidden, 50);
  EXPECT_GT(onBorder, 0); // lines reached the clip
  HRGN probe = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(GetClipRgn(dc, probe), 0); // no clip before, none after
  DeleteObject(probe);
  EXPECT_EQ(Made().hidden, 1);
  DeleteDC(dc);
}

TEST_F(DocumentLines, PdfPageGetsOnePathPerPolygonWithDashedHiddenLines) {
  // Mode 1 takes the pens from the options, so hidden lines differ in style as well as in colour.
  Output out(1, 1);
  // The process id keeps test runs going on at the same time from writing to one file.
  const std::string path = "/tmp/document_lines_" + std::to_string(getpid()) + ".pdf";
  HDC dc = CreatePdfDC(path.c_str(), 400, 300);
  StartDrawLog(dc);
  DrawDocumentLines(dc, part, box, vp, TRect(10, 10, 390, 290), 1.0);
  const std::vector<DrawLogEntry> paths = Paths(dc);
  ASSERT_EQ(paths.size(), 12u);
  for (size_t i = 0; i < paths.size(); ++i) {
    const bool hidden = i < 3;     // hidden lines first
    EXPECT_EQ(paths[i].a, 3) << i; // the first point, the line to itself and the line to the second
    EXPECT_EQ(paths[i].b, hidden ? ObjsOpt::opt.hiddenLinePen.style : ObjsOpt::opt.visibleLinePen.style) << i;
    EXPECT_EQ(uint32_t(paths[i].d), hidden ? LightenColor(colour) : colour) << i;
  }
  // Pins the default hidden style to dashes, since the loop above only compares the paths with
  // whatever the options hold.
  EXPECT_EQ(ObjsOpt::opt.hiddenLinePen.style, PS_DASH);
  // The DC is deleted first and the file opened afterwards, so that the page is finished when its
  // header is read.
  EXPECT_TRUE(DeleteDC(dc));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char head[5] = {};
  // Four bytes are read into five zeroed ones, so the text is terminated for the comparison.
  EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
  std::fclose(f);
  EXPECT_STREQ(head, "%PDF");
  std::remove(path.c_str());
}

// Mode 0 asks for plain lines and draws all 12. Mode 1 runs the hidden line calculation but draws
// only the 9 visible edges, and mode 2 adds the 3 hidden ones. Modes 0 and 2 draw equally many
// paths, so the call counts tell them apart.
TEST_F(DocumentLines, ModesChooseTheCalculationAndTheListsDrawn) {
  Output out(1, 1);
  struct Case {
    uint32_t mode;
    size_t paths;
    int hidden, visial;
  } cases[] = {{0, 12, 0, 1}, {1, 9, 1, 0}, {2, 12, 1, 0}};
  for (const Case& c : cases) {
    Made() = Calls();
    HDC dc = CreateMetafileDC();
    StartDrawLog(dc);
    ViewProjection v = vp;
    v.mode = c.mode;
    MbCube b = box;
    DrawDocumentLines(dc, part, b, v, TRect(0, 0, 300, 200), 1.0);
    const std::vector<DrawLogEntry> paths = Paths(dc);
    EXPECT_EQ(paths.size(), c.paths) << c.mode;
    EXPECT_EQ(Made().hidden, c.hidden) << c.mode;
    EXPECT_EQ(Made().visial, c.visial) << c.mode;
    if (c.mode != 2) {
      for (const DrawLogEntry& p : paths) EXPECT_EQ(uint32_t(p.d), colour) << c.mode; // no hidden lines drawn
    }
    DeleteDC(dc);
  }
}

TEST_F(DocumentLines, ClipComesBackAndAMetafileKeepsItsOwn) {
  Output out(0, 1);
  struct Case {
    bool metafile;
    bool clipped;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    HDC dc = c.metafile ? CreateMetafileDC() : CreateImageDC(120, 100);
    if (c.clipped) {
      HRGN clip = CreateRectRgn(5, 6, 70, 80);
      SelectClipRgn(dc, clip);
      // SelectClipRgn works on a copy of the region, so the handle can be deleted while the clip
      // stays in force.
      DeleteObject(clip);
    }
    // The log starts after the test's own clip is selected, so only the clips set by
    // DrawDocumentLines are counted.
    StartDrawLog(dc);
    ViewProjection v = vp;
    MbCube b = box;
    DrawDocumentLines(dc, part, b, v, TRect(0, 0, 120, 100), 1.0);
    int clips = 0;
    for (const DrawLogEntry& e : *GetDrawLog(dc)) clips += e.kind == DrawLogEntry::Clip;
    // An image gets two clip changes, one to the rectangle and one back to the earlier state. A
    // metafile gets none.
    EXPECT_EQ(clips, c.metafile ? 0 : 2) << c.metafile << c.clipped;
    HRGN probe = CreateRectRgn(0, 0, 1, 1);
    // GetClipRgn returns 0 when there is no clip and then leaves the probe as it was, so the
    // bounds are checked only in the clipped cases.
    EXPECT_EQ(GetClipRgn(dc, probe), c.clipped ? 1 : 0);
    RECT r{};
    GetRgnBox(probe, &r);
    if (c.clipped) {
      EXPECT_EQ(r.left, 5);
      EXPECT_EQ(r.bottom, 80);
    }
    DeleteObject(probe);
    DeleteDC(dc);
  }
}

TEST_F(DocumentLines, ToolsComeBackOnEveryWayOut) {
  Output out(0, 1);
  HDC other = CreateMetafileDC();
  GDC otherGdc(other);
  // Constructing this tool makes it the current D3 tool and its DC the drawing target, the state
  // that must be found again below.
  D3DrawGDI saved(&otherGdc, TRect(0, 0, 10, 10), MbMatrix3D(), MbMatrix3D());
  GrDraw plain;
  // With two different objects, restoring both pointers from a single saved one would be noticed.
  GrDraw::Tool = &plain; // the two current tools differ
  HDC dc = CreateImageDC(100, 100);
  DrawDocumentLines(dc, part, box, vp, TRect(0, 0, 100, 100), 1.0);
  EXPECT_EQ(GrDraw::Tool, &plain);
  EXPECT_EQ(D3Draw::D3Tool, &saved);
  EXPECT_EQ(GetDrawTo(), other);
  // HiddenBox now throws in the middle of the drawing. The exception has to reach the caller with
  // both tools, the target and the clip already put back.
  Made().raise = true;
  EXPECT_THROW(DrawDocumentLines(dc, part, box, vp, TRect(0, 0, 100, 100), 1.0), std::runtime_error);
  EXPECT_EQ(GrDraw::Tool, &plain);
  EXPECT_EQ(D3Draw::D3Tool, &saved);
  EXPECT_EQ(GetDrawTo(), other);
  HRGN probe = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(GetClipRgn(dc, probe), 0);
  DeleteObject(probe);
  // plain is a local object, so the global pointer is cleared before the test returns.
  GrDraw::Tool = nullptr;
  SwitchDrawTo(nullptr);
  DeleteDC(dc);
  DeleteDC(other);
}

TEST_F(DocumentLines, RectangleWithoutAreaDrawsAndChangesNothing) {
  // No width, no height, and a left edge beyond the right one. Each must return before the lines
  // are calculated or the projection and box are touched.
  for (const TRect& rect : {TRect(10, 10, 10, 50), TRect(10, 10, 50, 10), TRect(50, 10, 10, 50)}) {
    HDC dc = CreateMetafileDC();
    StartDrawLog(dc);
    ViewProjection v = vp;
    MbCube b = box;
    DrawDocumentLines(dc, part, b, v, rect, 1.0);
    EXPECT_TRUE(GetDrawLog(dc)->empty());
    EXPECT_EQ(Made().hidden, 0);
    EXPECT_EQ(v.halfSize, vp.halfSize);
    EXPECT_EQ(v.placement.origin.x, vp.placement.origin.x);
    EXPECT_EQ(b.pmax.x, box.pmax.x);
    DeleteDC(dc);
  }
}

TEST_F(DocumentLines, SagFollowsTheScaleAndABadScaleCountsAsOne) {
  const double sag = SyVars::DRAW_SAG;
  struct Case {
    double scale, sag;
  } cases[] = {{2.0, sag / 2.0}, {0.5, sag * 2.0},    {0.0, sag},
               {-3.0, sag},      {std::nan(""), sag}, {HUGE_VAL, sag}};
  for (const Case& c : cases) {
    HDC dc = CreateMetafileDC();
    ViewProjection v = vp;
    MbCube b = box;
    DrawDocumentLines(dc, part, b, v, TRect(0, 0, 50, 50), c.scale);
    // Exact comparison holds because dividing by 2 or by 0.5 changes only the binary exponent.
    EXPECT_EQ(Made().sag, c.sag) << c.scale;
    DeleteDC(dc);
  }
}

TEST_F(DocumentLines, FitsTheBoxAndAnEmptyBoxIsTheCubeOfEdgeFifty) {
  HDC dc = CreateMetafileDC();
  MbCube empty;
  ViewProjection v = vp;
  // A zoom other than 1 shows that fitting resets it.
  v.zoom = 3.0;
  DrawDocumentLines(dc, part, empty, v, TRect(0, 0, 40, 20), 1.0);
  EXPECT_EQ(empty.pmin.x, -25.0);
  EXPECT_EQ(empty.pmax.z, 25.0);
  EXPECT_EQ(v.zoom, 1.0);
  EXPECT_NEAR(v.placement.origin.x, 0.0, 1e-12);
  // The isometric view of a cube of edge 50: seen along (1, 1, 1) with x along (1, 0, -1), the box
  // around its image has extents 50 sqrt 2, 200 / sqrt 6 and 150 / sqrt 3.
  const double ex = 50.0 * std::sqrt(2.0), ey = 200.0 / std::sqrt(6.0), ez = 150.0 / std::sqrt(3.0);
  // The 40 by 20 rectangle is twice as wide as high. The image is about 70.7 wide and 81.6 high,
  // so height decides: half of it is 40.8, which leaves 81.6 on each side for a half width of
  // 35.4. The depth is half the diagonal of the three extents, about 69.2.
  EXPECT_NEAR(v.halfSize, ey / 2.0, 1e-9);
  EXPECT_NEAR(v.depth, std::sqrt(ex * ex + ey * ey + ez * ez) / 2.0, 1e-9);
  DeleteDC(dc);
}

// The GDI picture against OpenGL's of the same lists and fitted projection: each drawn pixel of
// one lies within one pixel of a drawn pixel of the other.
TEST_F(DocumentLines, OpenGLCoversTheGdiPictureWithinOnePixel) {
  Output out(0, 1);
  for (bool perspective : {false, true}) {
    vp.perspective = perspective;
    const int side = viewtest::Target::side;
    HDC dc = CreateImageDC(side, side);
    // This copy comes back fitted and is used for the OpenGL picture too, so both share one scale
    // and origin.
    ViewProjection fitted = vp;
    MbCube b = box;
    DrawDocumentLines(dc, part, b, fitted, TRect(0, 0, side, side), 1.0);

    D3VisPolys lists;
    SArray<MbLump> lumps;
    IfComponent* top = part->GetTopComponent();
    top->GetLumps(lumps, true);
    top->Release();
    MbPlacement3D place;
    double distance = 0;
    fitted.GetPspPlace(place, distance);
    // Called directly to fill lists for OpenGL with the same edges. The distance is ignored and
    // the sag of 0.1 merely recorded, as a box has no curves.
    HiddenBox(lumps, place, distance, 0.1, lists.visible, lists.hidden, lists.visibleSmooth,
              lists.hiddenSmooth);
    viewtest::Target t;
    {
      CurrentContextScope scope(t.dc, t.context);
      ASSERT_TRUE(scope.IsCurrent());
      const uint32_t white = 0x00FFFFFF;
      // OpenGL is cleared to white, the background of the image DC, so one test for drawn pixels
      // serves both pictures.
      SetOGLClearColor(&white);
      detail::Gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      SetScene(side, side, fitted);
      CalculateOpenGLModelMatrix(fitted);
      lists.OGLPolygonsDrawing(true);
    }
    // The bounds are checked before the predicate runs, so pixels outside the picture are not
    // read.
    auto near = [&](auto drawn, int x, int y) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int u = x + dx, w = y + dy;
          if (u >= 0 && w >= 0 && u < side && w < side && drawn(u, w)) return true;
        }
      return false;
    };
    auto gdi = [&](int x, int y) { return GetPixel(dc, x, y) != 0x00FFFFFFu; };
    auto gl = [&](int x, int y) { return t.Pixel(x, y) != 0x00FFFFFFu; };
    int drawn = 0;
    // Both directions are needed: the first finds lines missing from OpenGL, the second lines that
    // only OpenGL drew. Colours are not compared, just drawn against undrawn.
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        if (gdi(x, y)) {
          ++drawn;
          EXPECT_TRUE(near(gl, x, y)) << perspective << " gdi " << x << "," << y;
        }
        if (gl(x, y)) {
          EXPECT_TRUE(near(gdi, x, y)) << perspective << " gl " << x << "," << y;
        }
      }
    // Two blank pictures would agree everywhere, so a minimum of drawn pixels is required.
    EXPECT_GT(drawn, 100);
    if (const char* dir = std::getenv("VW_TEST_PICTURES")) {
      SaveImagePng(dc, (std::string(dir) + "/lines_gdi" + std::to_string(perspective) + ".png").c_str());
      SaveBitmapPng(t.bitmap,
                    (std::string(dir) + "/lines_gl" + std::to_string(perspective) + ".png").c_str());
    }
    DeleteDC(dc);
  }
}

} // namespace
