/*
 * Opens real view windows inside a host window, paints them by message and checks the pixels, the
 * OpenGL calls and the notices sent to the parent. Expected pixel places come from projecting
 * model points with the view's own projection, independently of what was drawn. The fixture swaps
 * the line calculators and the background colour, which are global, and puts them back after each
 * test. A test that opens several views must destroy each one, delete it and set the pointer to
 * null before opening the next.
 */
#include "vw3scene/view/d3_ogl_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw3doc/system/vars.h"
#include "platform/vwprint/view_opt.h"
#include "platform/wgl/opengl_library.h"
#include "platform/winui/window/message_box.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/scene/assembly_document.h"
#include "testkit/scene/part_document.h"
#include "vw3curve/base/math3d.h"
#include "vw3scene/model/document.h"
#include "vw3scene/model/document_registration.h"
#include "vw3scene/model/interfaces.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/gl_extensions.h"
#include "vw3scene/view/module.h"
#include "vw3scene/view/opengl_setup.h"
#include "vw3scene/view/projection.h"
#include "vw3scene/view/vis_polys.h"

namespace {

// The width exceeds the height, 128 to 96 or 4 to 3, and the closed form of the view scale below
// depends on that.
constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 96;

// A top-level window that keeps the view's notifications.
class Host : public TWindow {
public:
  // The window is created here, so the host already exists when a view is opened as its child.
  Host() : TWindow(nullptr) {
    Attr.W = 400;
    Attr.H = 300;
    Create();
  }
  LRESULT HandleMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_VIEW_SCALE) {
      messages.push_back(message);
      // The message carries only the address of the scale, so the value is copied while the
      // message is being handled.
      scales.push_back(*reinterpret_cast<const double*>(lParam));
      return 0;
    }
    if (message == WM_VIEW_PAINTED) {
      messages.push_back(message);
      return 0;
    }
    return TWindow::HandleMessage(window, message, wParam, lParam);
  }
  // Both kinds of notice in the order they arrive; the scales list has one value for each
  // WM_VIEW_SCALE among them.
  std::vector<uint32_t> messages;
  std::vector<double> scales;
};

// A part document of the solid, read through the host's factory; the caller's until a view binds it.
D3Document* ReadPart(const MbSolid& solid) {
  // The catalog and the reader are gone when this returns, so the document has to stand on its own
  // from then on.
  std::unique_ptr<Catalog> catalog =
      testkit::MakeCatalog(testkit::MakePartImage(testkit::PartContent(solid)));
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
  // The result is null both for a refused document and for one of another class.
  return dynamic_cast<D3Document*>(reader->ReadDocument());
}

// Both fixtures fill the box from the origin to (100, 60, 40).
const MbCube kSolidBox(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 60, 40));

// The fixtures with intersection edges, as a modeller leaves them: the faces' grids need them.
const MbSolid& Box() {
  static MbSolid* box = testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 100, 60, 40, testkit::BrepForm::Bare));
  return *box;
}
const MbSolid& HoledBox() {
  static MbSolid* box = testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bare));
  return *box;
}

// The colour of the part's top component without its highest byte, so that it can be compared with
// a pixel.
uint32_t LumpColour(D3Document& doc) {
  IfComponent* top = doc.GetTopComponent();
  AdvancedColor c;
  top->GetComponentColor(c);
  top->Release();
  return c.GetColor() & 0x00FFFFFFu;
}

// The window point (y from the top) of a model point under the view's projection.
void Project(const MbCartPoint3D& q, const ViewProjection& vp, double& x, double& yFromTop) {
  MbMatrix3D projection;
  // Uses the fixed client size, so it suits only views that still measure kWidth by kHeight.
  EXPECT_TRUE(CalculateProjectionMatrix(kWidth, kHeight, vp, projection));
  const MbMatrix3D model = vp.placement.GetMatrixInto();
  double m[16], p[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Element (r, c) goes to index 4r + c. Element (3, 0) thus lands at 12, where OpenGL keeps
      // the x translation.
      m[4 * r + c] = model.El(r, c);
      p[4 * r + c] = projection.El(r, c);
    }
  const int32_t viewport[4] = {0, 0, kWidth, kHeight};
  double wy = 0, wz = 0;
  glu_Project(q.x, q.y, q.z, m, p, viewport, &x, &wy, &wz);
  // OpenGL counts window y from the bottom and ClientPixel from the top.
  yFromTop = kHeight - wy;
}

// The pixel rectangle of the box's projected corners (x from the left, y from the top).
struct PixelBox {
  // Starts inside out, so that the first corner sets all four sides.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};
PixelBox ProjectedBox(const MbCube& box, const ViewProjection& vp) {
  PixelBox out;
  // The bits of i choose the corner: i = 5 takes the largest x, the smallest y and the largest z.
  for (int i = 0; i < 8; ++i) {
    double x = 0, y = 0;
    Project(MbCartPoint3D((i & 1) ? box.pmax.x : box.pmin.x, (i & 2) ? box.pmax.y : box.pmin.y,
                          (i & 4) ? box.pmax.z : box.pmin.z),
            vp, x, y);
    out.x0 = std::min(out.x0, x);
    out.x1 = std::max(out.x1, x);
    out.y0 = std::min(out.y0, y);
    out.y1 = std::max(out.y1, y);
  }
  return out;
}
struct LineCalls {
  int hidden = 0, visial = 0;
};
// Kept outside the fixture because the calculators are plain functions and cannot reach its
// members.
LineCalls& Calls() {
  static LineCalls calls;
  return calls;
}
// Stands in for the hidden line calculation: it counts the call and leaves the arrays empty, so no
// lines come from it.
void CountHidden(const SArray<MbLump>&, const MbPlacement3D&, double, double, PArray<MbPolygon3DSolid>&,
                 PArray<MbPolygon3DSolid>&, PArray<MbPolygon3DSolid>&, PArray<MbPolygon3DSolid>&) {
  ++Calls().hidden;
}
void CountVisial(const SArray<MbLump>&, const MbPlacement3D&, double, double, PArray<MbPolygon3DSolid>&,
                 PArray<MbPolygon3DSolid>&) {
  ++Calls().visial;
}

class ModelView : public ::testing::Test {
protected:
  void SetUp() override {
    SetD3WorkWindowColor(background);
    SetLineCalculators(CountHidden, CountVisial, &savedHidden, &savedVisial);
    // The counts outlive a test, so they are reset for each one.
    Calls() = LineCalls();
  }
  // The view goes first, while the test's calculators are still installed and the host window
  // still exists. The pointer is null when a test has already deleted its view.
  void TearDown() override {
    if (view != nullptr) {
      view->Destroy();
      delete view;
    }
    SetLineCalculators(savedHidden, savedVisial);
    SetD3WorkWindowColor(0x00FFFFFF);
  }
  // Creates a view of the fixed size on the document, which the view then holds. The former
  // pointer is simply overwritten, so an earlier view must be gone by now.
  D3OGLView& Open(D3Document* doc, uint32_t mode, int orientation = 1) {
    view = new D3OGLView(&host, doc);
    view->Attr.W = kWidth;
    view->Attr.H = kHeight;
    EXPECT_TRUE(view->Create());
    view->GetProjection().mode = mode;
    // The orientation is set before fitting, because the fit measures the box along the view's
    // axes.
    MakeStandartOrts(orientation, view->GetProjection().placement);
    view->FitProjection(view->GetModelBox(), true);
    return *view;
  }
  // SendMessage returns only after the message has been handled, so the picture can be read
  // straight afterwards.
  void Paint() { ::SendMessage(view->GetHandle(), WM_PAINT); }

  static constexpr uint32_t background = 0x00204060;
  Host host;
  D3OGLView* view = nullptr;
  HiddenLinesCalculator savedHidden = nullptr;
  VisialLinesCalculator savedVisial = nullptr;
};

TEST_F(ModelView, ShadedHoledBoxCoversItsProjectedCornersWithinOnePixel) {
  D3Document* doc = ReadPart(HoledBox());
  ASSERT_NE(doc, nullptr);
  D3OGLView& v = Open(doc, renderShaded, 7);
  Paint();
  const PixelBox b = ProjectedBox(kSolidBox, v.GetProjection());
  // Makes sure that the picture is large enough for a tolerance of one pixel to mean something.
  ASSERT_GT(b.x1 - b.x0, 20.0);
  // Background beyond a pixel outside the corners' box; the picture reaches each of its sides.
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (v.ClientPixel(x, y) == background) continue;
      left = std::min(left, x);
      // Pixel x covers the range from x to x + 1, so the right and bottom sides are taken at its
      // far edge.
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  EXPECT_NEAR(left, b.x0, 1.0);
  EXPECT_NEAR(right, b.x1, 1.0);
  EXPECT_NEAR(top, b.y0, 1.0);
  EXPECT_NEAR(bottom, b.y1, 1.0);
}

// The box from the isometric view: the centre of the model, which only faces cover, and its far
// corner, where only back edges pass.
TEST_F(ModelView, ModesDrawTheirDistinguishingPixels) {
  struct Case {
    uint32_t mode;
    bool centreIsBackground;
    bool farCornerHasLine;
  };
  // The wire frame draws all edges and no faces. Faces in the background colour hide the back
  // edges but leave the centre looking empty, and shading fills the centre and hides the back
  // edges.
  const Case cases[] = {
      {renderWireFrame, true, true},
      {renderBackgroundFaces, true, false},
      {renderShaded, false, false},
  };
  for (const Case& c : cases) {
    D3Document* doc = ReadPart(Box());
    const uint32_t colour = LumpColour(*doc);
    D3OGLView& v = Open(doc, c.mode, 7);
    Paint();
    MbCartPoint3D centre;
    kSolidBox.GetCentre(centre);
    double x = 0, y = 0;
    Project(centre, v.GetProjection(), x, y);
    EXPECT_EQ(v.ClientPixel(int(x), int(y)) == background, c.centreIsBackground) << c.mode;
    // axisZ points towards the eye, so on each axis the far corner takes the side away from it: an
    // eye direction with three positive parts gives the corner (0, 0, 0).
    const MbVector3D eye = v.GetProjection().placement.axisZ;
    const MbCube& box = kSolidBox;
    const MbCartPoint3D far(eye.x > 0 ? box.pmin.x : box.pmax.x, eye.y > 0 ? box.pmin.y : box.pmax.y,
                            eye.z > 0 ? box.pmin.z : box.pmax.z);
    Project(far, v.GetProjection(), x, y);
    // Searches the 3 by 3 pixels around the point, because a line may be drawn one pixel away from
    // its exact place.
    bool line = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) line |= v.ClientPixel(int(x) + dx, int(y) + dy) == colour;
    EXPECT_EQ(line, c.farCornerHasLine) << c.mode;
    // Silhouettes come from the outlines, not from the installed lines without occlusion.
    EXPECT_EQ(Calls().visial, 0) << c.mode;
    EXPECT_EQ(Calls().hidden, 0) << c.mode;
    Calls() = LineCalls();
    view->Destroy();
    delete view;
    view = nullptr;
  }
}

// A cylinder (axis z, radius 20, height 60) from the side: its two circles are seen edge-on, its
// outlines are the vertical lines at x = -20 and 20; the middle between them is empty in the wire
// frame and in edges over background faces, drawn over while moving only from the list.
TEST_F(ModelView, WireFrameDrawsTheCylindersOutlinesWhileStill) {
  static MbSolid* cylinder = testkit::WithIntersectionEdges(
      testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 20, 60, testkit::BrepForm::Bare));
  struct Case {
    uint32_t mode;
    bool moving;
    bool outlines;
  };
  const Case cases[] = {
      {renderWireFrame, false, true}, {renderBackgroundFaces, false, true}, {renderWireFrame, true, false}};
  for (const Case& c : cases) {
    D3Document* doc = ReadPart(*cylinder);
    ASSERT_NE(doc, nullptr);
    const uint32_t colour = LumpColour(*doc);
    D3OGLView& v = Open(doc, c.mode, 4);
    v.SetMoving(c.moving);
    Paint();
    // Tells whether a colour occurs within one pixel of a projected model point.
    auto near = [&](const MbCartPoint3D& q, uint32_t want) {
      double x = 0, y = 0;
      Project(q, v.GetProjection(), x, y);
      bool found = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) found |= v.ClientPixel(int(x) + dx, int(y) + dy) == want;
      return found;
    };
    // At half the height, well away from the circles at z = 0 and z = 60, only an outline can give
    // this colour.
    for (const double side : {-20.0, 20.0})
      EXPECT_EQ(near(MbCartPoint3D(side, 0, 30), colour), c.outlines) << c.mode << c.moving << side;
    // The circles' edges, seen edge-on, are in the list.
    EXPECT_TRUE(near(MbCartPoint3D(0, 0, 60), colour)) << c.mode << c.moving;
    double x = 0, y = 0;
    Project(MbCartPoint3D(0, 0, 30), v.GetProjection(), x, y);
    EXPECT_EQ(v.ClientPixel(int(x), int(y)), background) << c.mode << c.moving;
    view->Destroy();
    delete view;
    view = nullptr;
  }
}

// An assembly of boxes side by side, each instance of its own embedded part with that colour.
D3Document* ReadAssembly(const std::vector<AdvancedColor>& colours, uint32_t instanceStamp = 0x12345678u,
                         const MbVector3D& step = MbVector3D(150, 0, 0)) {
  testkit::AssemblyDocumentContent content;
  // Entry i makes its own definition and an instance numbered i + 1 that refers to it, moved by i
  // steps: with the default step the third box stands at x = 300.
  for (size_t i = 0; i < colours.size(); ++i) {
    testkit::PartDocumentContent part = testkit::PartContent(Box());
    // Both stored colours are set, so the result does not depend on which entry the part takes its
    // colour from.
    part.color = colours[i];
    part.variantsColor = colours[i];
    content.definitions.push_back(testkit::EmbeddedDefinition(part, "box" + std::to_string(i)));
    MbPlacement3D place;
    place.origin = MbCartPoint3D(0, 0, 0) + step * double(i);
    content.instances.push_back(testkit::Instance(uint32_t(i + 1), int(i), place));
    // The default stamp matches the change stamp of the embedded parts, so the assembly counts as
    // up to date unless a test passes another.
    content.instances.back().stamp = instanceStamp;
  }
  std::unique_ptr<Catalog> catalog = testkit::MakeCatalog(testkit::MakeAssemblyImage(content));
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
  return dynamic_cast<D3Document*>(reader->ReadDocument());
}

// Counts the CallList calls. It is a function's static because the replacement entry is a plain
// function pointer and can capture nothing.
int& CallLists() {
  static int count = 0;
  return count;
}

// Any transparent lump among those drawn with faces makes the shaded list drawn twice with blending,
// front faces culled first; without one it is drawn once.
TEST_F(ModelView, ATransparentLumpAnywhereDrawsTheShadedListTwice) {
  AdvancedColor clear(0x000000FFu), solid(0x0000FF00u);
  clear.GetProperties().transparency = 50;
  struct Case {
    std::vector<AdvancedColor> colours;
    bool transparent;
  };
  const Case cases[] = {
      {{clear, solid}, true}, {{solid, clear}, true}, {{solid, solid}, false}, {{clear}, true}};
  // A copy of the real table with one entry replaced. The replacement counts and then passes the
  // call on, so the picture is still drawn.
  detail::GLCalls table = detail::RealGLCalls();
  table.CallList = [](GLuint list) {
    ++CallLists();
    detail::RealGLCalls().CallList(list);
  };
  for (const Case& c : cases) {
    D3Document* doc = ReadAssembly(c.colours);
    ASSERT_NE(doc, nullptr);
    D3OGLView& v = Open(doc, renderShaded);
    ASSERT_EQ(v.GetLumps().Count(), c.colours.size());
    CallLists() = 0;
    // Installed only around the painting and taken out again before the local table ends; calls
    // made while opening the view are not counted.
    detail::SetGLCalls(&table);
    Paint();
    detail::SetGLCalls(nullptr);
    EXPECT_EQ(v.IsTransparent(), c.transparent) << c.colours.size() << c.colours[0].GetColor();
    EXPECT_EQ(CallLists(), c.transparent ? 2 : 1) << c.colours.size() << c.colours[0].GetColor();
    view->Destroy();
    delete view;
    view = nullptr;
  }
}

// An instance whose stamp is not its part's change stamp is out of date: the assembly is modified.
TEST_F(ModelView, AModifiedAssemblyIsReportedOncePerBinding) {
  const std::string text = "Возможно расхождение изображения и реального состояния компонентов сборки.\n"
                           "Рекомендуется перед просмотром сборки перестроить и сохранить ее в ВЕРТАЛ-3D";
  EXPECT_EQ(Vw3sceneModule().GetName(), "Vw3scene_DLL");
  EXPECT_FALSE(Vw3sceneModule().LoadString(IDS_ASSEMBLY_MAY_DIFFER).empty());
  struct Case {
    uint32_t stamp;
    size_t boxes;
  };
  // The first stamp agrees with the part's and gives no message box, the second does not and gives
  // one. Two paints must still give a single box.
  const Case cases[] = {{0x12345678u, 0}, {0x0BADF00Du, 1}};
  for (const Case& c : cases) {
    TheMessageBoxRecorder().Clear();
    D3OGLView& v = Open(ReadAssembly({AdvancedColor(0x00FF0000u)}, c.stamp), renderShaded);
    Paint();
    Paint();
    ASSERT_EQ(TheMessageBoxRecorder().Boxes().size(), c.boxes) << std::hex << c.stamp;
    if (c.boxes != 0) {
      EXPECT_EQ(TheMessageBoxRecorder().Boxes()[0].text, text);
    }
    // Binding it again is another binding.
    v.BindDocument(ReadAssembly({AdvancedColor(0x00FF0000u)}, c.stamp));
    // No painting is asked for between the rebinding and this count, so the second report has to
    // come with the binding itself.
    EXPECT_EQ(TheMessageBoxRecorder().Boxes().size(), 2 * c.boxes) << std::hex << c.stamp;
    view->Destroy();
    delete view;
    view = nullptr;
  }
  // The recorder is shared by the whole program, so later tests must find it empty.
  TheMessageBoxRecorder().Clear();
}

// Without a rendering context nothing reaches OpenGL, and the parent still hears of the paint.
TEST_F(ModelView, APaintWithoutAContextStillNotifies) {
  D3OGLView& v = Open(ReadPart(Box()), renderShaded);
  Paint();
  const uint32_t before = v.ClientPixel(kWidth / 2, kHeight / 2);
  v.OGLClear();
  ASSERT_EQ(v.GetContext(), nullptr);
  host.messages.clear();
  // A new background colour, so that a stray clear would change the pixel at the centre.
  SetD3WorkWindowColor(0x00FFFFFF);
  Paint();
  EXPECT_EQ(host.messages, (std::vector<uint32_t>{WM_VIEW_SCALE, WM_VIEW_PAINTED}));
  EXPECT_EQ(v.ClientPixel(kWidth / 2, kHeight / 2), before);
  // Without a context the new size is ignored: 60 by 30 would give a ratio of 2, but 128 to 96
  // must remain.
  v.SendMessage(WM_SIZE, 0, MakePointLParam(60, 30));
  EXPECT_DOUBLE_EQ(v.GetAspectRatio(), double(kWidth) / kHeight);
}

// Two boxes one behind the other along the line of sight: the front one's colour shows at its
// centre, the one behind it nowhere.
TEST_F(ModelView, APartHiddenBehindAnotherShowsNowhere) {
  MbPlacement3D front;
  MakeStandartOrts(1, front);
  // Lit by ambient and diffuse light only, opaque.
  auto lit = [](uint32_t packed) {
    AdvancedColor c(packed);
    c.GetProperties() = FaceVisualProperties{40, 80, 0, 0, 100, 0};
    return c;
  };
  // The step runs against the direction to the eye, so the second box stands 200 units straight
  // behind the first.
  D3Document* doc = ReadAssembly({lit(0x000000FFu), lit(0x0000FF00u)}, 0x12345678u, front.axisZ * -200.0);
  D3OGLView& v = Open(doc, renderShaded, 1);
  v.FitProjection(kSolidBox, true);
  Paint();
  // Packed colours hold red in the lowest byte and green in the next.
  auto red = [](uint32_t c) { return int(c & 0xFF); };
  auto green = [](uint32_t c) { return int(c >> 8 & 0xFF); };
  MbCartPoint3D centre;
  kSolidBox.GetCentre(centre);
  double x = 0, y = 0;
  Project(centre, v.GetProjection(), x, y);
  const uint32_t atCentre = v.ClientPixel(int(x), int(y));
  EXPECT_GT(red(atCentre), green(atCentre));
  int drawn = 0;
  for (int py = 0; py < kHeight; ++py)
    for (int px = 0; px < kWidth; ++px) {
      const uint32_t c = v.ClientPixel(px, py);
      if (c == background) continue;
      ++drawn;
      // Tested at every drawn pixel: one with more green than red would belong to the box behind.
      ASSERT_GE(red(c), green(c)) << px << "," << py;
    }
  // Keeps the loop above from passing on an empty picture.
  EXPECT_GT(drawn, 0);
}

// The hidden-line results drawn while still: visible lines in the component's colour, hidden ones
// lighter, and no faces.
void EdgeLines(const SArray<MbLump>& lumps, const MbPlacement3D&, double, double,
               PArray<MbPolygon3DSolid>& visible, PArray<MbPolygon3DSolid>& hidden, PArray<MbPolygon3DSolid>&,
               PArray<MbPolygon3DSolid>&) {
  ++Calls().hidden;
  // Makes a line of two points that belongs to the first lump's component, so the calculator needs
  // at least one lump.
  auto line = [&](const MbCartPoint3D& a, const MbCartPoint3D& b) {
    MbPolygon3D* p = new MbPolygon3D();
    p->Add(MbFloatPoint3D(a));
    p->Add(MbFloatPoint3D(b));
    return new MbPolygon3DSolid(lumps[0].component, p);
  };
  // The two lines lie on opposite sides of the box, at y = 0 and y = 60, so seen from above they
  // fall on different pixels.
  visible.Add(line(MbCartPoint3D(0, 0, 40), MbCartPoint3D(100, 0, 40)));
  hidden.Add(line(MbCartPoint3D(0, 60, 0), MbCartPoint3D(100, 60, 0)));
}

TEST_F(ModelView, HiddenLinesDrawVisibleLinesInColourAndHiddenOnesLighter) {
  // Nothing is saved here: TearDown puts back the calculators that SetUp saved.
  SetLineCalculators(EdgeLines, CountVisial);
  D3Document* doc = ReadPart(Box());
  const uint32_t colour = LumpColour(*doc);
  D3OGLView& v = Open(doc, renderHiddenLines, 1);
  v.FitProjection(kSolidBox, true);
  Paint();
  struct Probe {
    MbCartPoint3D at;
    uint32_t colour;
  };
  // The last point is the middle of the box. A face drawn there would cover the background.
  const Probe probes[] = {{MbCartPoint3D(50, 0, 40), colour},
                          {MbCartPoint3D(50, 60, 0), LightenColor(colour)},
                          {MbCartPoint3D(50, 30, 20), background}};
  for (const Probe& p : probes) {
    double x = 0, y = 0;
    Project(p.at, v.GetProjection(), x, y);
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) found |= v.ClientPixel(int(x) + dx, int(y) + dy) == p.colour;
    EXPECT_TRUE(found) << p.at.y << " " << std::hex << p.colour;
  }
  EXPECT_EQ(v.GetListBuildCount(), 0u);
}

TEST_F(ModelView, HiddenLinesWhileStillDrawOnlyLinesAndTheListWhileMoving) {
  D3OGLView& v = Open(ReadPart(Box()), renderHiddenLines);
  Paint();
  EXPECT_EQ(Calls().hidden, 1);
  EXPECT_EQ(v.GetListBuildCount(), 0u);
  EXPECT_EQ(v.GetDisplayList(), 0u);
  v.SetMoving(true);
  Paint();
  // The count stays at 1: while the view moves, the calculation is not run and the display list is
  // built and drawn instead.
  EXPECT_EQ(Calls().hidden, 1);
  EXPECT_EQ(Calls().visial, 0);
  EXPECT_EQ(v.GetListBuildCount(), 1u);
  EXPECT_NE(v.GetDisplayList(), 0u);
}

TEST_F(ModelView, TheListIsBuiltOnceAndAgainOnlyAfterItIsDeleted) {
  D3OGLView& v = Open(ReadPart(Box()), renderShaded);
  Paint();
  Paint();
  EXPECT_EQ(v.GetListBuildCount(), 1u);
  struct Step {
    bool keepInShaded;
    uint32_t mode;
    unsigned builds;
  };
  // The list survives only if it may be kept and the mode is shaded. The first step keeps it, the
  // second deletes it because keeping is off, and the third because the mode is the wire frame.
  const Step steps[] = {{true, renderShaded, 1}, {false, renderShaded, 2}, {true, renderWireFrame, 3}};
  for (const Step& s : steps) {
    v.GetProjection().mode = s.mode;
    {
      // Deleting a list needs the view's context to be current. The scope closes before painting,
      // which looks after the context itself.
      CurrentContextScope scope(v.GetDeviceContext(), v.GetContext());
      v.DeleteDisplayList(s.keepInShaded);
    }
    Paint();
    EXPECT_EQ(v.GetListBuildCount(), s.builds) << s.keepInShaded << s.mode;
  }
  // Rebinding deletes the list whatever the mode.
  v.GetProjection().mode = renderShaded;
  v.BindDocument(ReadPart(Box()));
  EXPECT_EQ(v.GetDisplayList(), 0u);
  // TearDown calls Destroy again on this view, so a second call has to be harmless.
  v.Destroy();
  EXPECT_EQ(v.GetDisplayList(), 0u);
  EXPECT_EQ(v.GetContext(), nullptr);
}

TEST_F(ModelView, EveryPaintSendsTheScaleAndThenThePaintedNotice) {
  D3OGLView& v = Open(ReadPart(Box()), renderShaded);
  Paint();
  Paint();
  EXPECT_EQ(host.messages,
            (std::vector<uint32_t>{WM_VIEW_SCALE, WM_VIEW_PAINTED, WM_VIEW_SCALE, WM_VIEW_PAINTED}));
  ASSERT_EQ(host.scales.size(), 2u);
  EXPECT_EQ(host.scales[1], v.GetViewScale());
}

// Orthographic, a >= 1: the view spans 2 a c model units over the width.
TEST_F(ModelView, ViewScaleIsTheClosedFormOfAnOrthographicView) {
  D3OGLView& v = Open(ReadPart(Box()), renderShaded);
  // Here a is 4/3, so a view of half height c spans 8c/3 model units across 128 pixels, or c/48
  // per pixel.
  const double a = double(kWidth) / kHeight;
  for (const double zoom : {1.0, 2.5, 0.4}) {
    v.GetProjection().zoom = zoom;
    Paint();
    // The zoom divides the visible half height: at 2.5 the view shows two fifths of it.
    const double c = v.GetProjection().halfSize / zoom;
    const double scale = kWidth * SyVars::XDiskrete / (2 * a * c);
    // OpenGL keeps its matrices in floats.
    EXPECT_NEAR(v.GetViewScale(), scale, scale * 1e-6) << zoom;
    EXPECT_NEAR(v.GetPixelSize(), 2 * a * c / kWidth, 1e-6 * c) << zoom;
    // The parent must get exactly the value the view itself reports, hence the tolerance of zero.
    EXPECT_NEAR(host.scales.back(), v.GetViewScale(), 0.0);
  }
}

// When the size of a pixel cannot be found, both the scale and the pixel size fall back to 1, so a
// caller never divides by zero.
TEST_F(ModelView, AScaleThatCannotBeMeasuredIsNaturalSize) {
  D3OGLView& v = Open(ReadPart(Box()), renderShaded);
  // A zoom so large that one device unit is no length at all.
  v.GetProjection().zoom = 1e20;
  Paint();
  EXPECT_EQ(v.GetViewScale(), 1.0);
  EXPECT_EQ(v.GetPixelSize(), 1.0);
}

TEST_F(ModelView, FittingFollowsTheAspectOfTheClientArea) {
  struct Case {
    int32_t width, height;
    double w, h; // the box's extents along the view's x and y
    double halfSize;
  };
  // The half size belongs to the shorter side of the window and grows when the box would not fit
  // along the other. In a 100 by 200 window a box 50 wide needs 25 and one 100 wide needs 50. In
  // the 200 by 100 window the empty case takes half of 50.
  const Case cases[] = {
      {200, 100, 100, 50, 25}, {200, 100, 50, 100, 50}, {100, 200, 50, 100, 25},
      {100, 200, 100, 50, 50}, {200, 100, 0, 0, 25}, // empty: the cube of edge 50
  };
  D3OGLView& v = Open(ReadPart(Box()), renderShaded);
  for (const Case& c : cases) {
    v.MoveWindow(0, 0, c.width, c.height);
    // Back to the default axes, because the previous fit has moved the placement and the expected
    // extents are those along x and y.
    v.GetProjection().placement = MbPlacement3D();
    const MbCube box =
        c.w > 0 ? MbCube(MbCartPoint3D(10, 20, 30), MbCartPoint3D(10 + c.w, 20 + c.h, 40)) : MbCube();
    // Set to 3 so that the check below shows the fit putting the zoom back to 1.
    v.GetProjection().zoom = 3.0;
    v.FitProjection(box, true);
    EXPECT_DOUBLE_EQ(v.GetProjection().halfSize, c.halfSize) << c.width << " " << c.w;
    EXPECT_DOUBLE_EQ(v.GetProjection().zoom, 1.0);
    // The depth is the diagonal of the box, which is always 10 thick: 100 by 50 gives the root of
    // 12600, about 112.2.
    const double d = c.w > 0 ? std::sqrt(c.w * c.w + c.h * c.h + 100) : 50 * std::sqrt(3.0);
    EXPECT_NEAR(v.GetProjection().depth, d, 1e-9 * d);
    // Fitting moves the placement's origin to the centre of the box, (60, 45, 35) for the first
    // case.
    MbCartPoint3D centre = c.w > 0 ? MbCartPoint3D(10 + c.w / 2, 20 + c.h / 2, 35) : MbCartPoint3D();
    EXPECT_NEAR(v.GetProjection().placement.origin.DistanceToPoint(centre), 0.0, Math3D::lengthEpsilon);
  }
}

TEST_F(ModelView, FaceSagClampsThePrecision) {
  const MbCube unit(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 2)); // diagonal 3
  struct Case {
    double precision;
    bool withBox;
    double clamped;
  };
  // 10 is brought down to lowRenderAng and 1e-6 up to higRenderAng, while 0.3 lies between them
  // and stays.
  const Case cases[] = {
      {10.0, true, Math3D::lowRenderAng},  {1e-6, true, Math3D::higRenderAng},  {0.3, true, 0.3},
      {10.0, false, Math3D::lowRenderAng}, {1e-6, false, Math3D::higRenderAng},
  };
  for (const Case& c : cases) {
    MbLump lump(nullptr, nullptr, MbMatrix3D(), c.precision, c.withBox ? unit : MbCube());
    // With a box the sag is its diagonal times the square of the clamped precision times 0.0367:
    // for 0.3 that is 3 * 0.09 * 0.0367 = 0.009909. With an empty box the clamped precision itself
    // is the result.
    const double expected = c.withBox ? 3.0 * c.clamped * c.clamped * 0.0367 : c.clamped;
    EXPECT_DOUBLE_EQ(D3OGLView::FaceSag(lump), expected) << c.precision << c.withBox;
  }
}

TEST_F(ModelView, BindingCountsUsersAndLetsGoOfTheBox) {
  D3Document* first = ReadPart(Box());
  D3Document* second = ReadPart(Box());
  RegisterDoc(*first); // the test's own use, so that the document outlives the view
  RegisterDoc(*second);
  // Taken after the test's own registration, so the view's use shows as exactly one more.
  const uint32_t before = GetReferenceCount(*first);
  D3OGLView& v = Open(first, renderShaded);
  EXPECT_EQ(GetReferenceCount(*first), before + 1);
  EXPECT_EQ(first->GetPrinterBox(), &v.GetModelBox());
  v.ReplaceDocument(second);
  EXPECT_EQ(GetReferenceCount(*first), before);
  // The document points at the view's model box while it is bound. The pointer has to be cleared
  // when the view lets go, or it would outlive the box.
  EXPECT_EQ(first->GetPrinterBox(), nullptr);
  EXPECT_EQ(GetReferenceCount(*second), before + 1);
  v.ReplaceDocument(second); // the same document again keeps its count
  EXPECT_EQ(GetReferenceCount(*second), before + 1);
  view->Destroy();
  delete view;
  view = nullptr;
  // Deleting the view gives back its use but not the test's, so the document is still there to be
  // asked.
  EXPECT_EQ(GetReferenceCount(*second), before);
  EXPECT_EQ(second->GetPrinterBox(), nullptr);
  UnRegisterDoc(*first);
  UnRegisterDoc(*second);
}

TEST_F(ModelView, AViewWithoutLumpsDrawsTheBackgroundAndAnEmptyBoxFitsTheCube) {
  D3Document* doc = ReadPart(Box());
  D3OGLView& v = Open(doc, renderShaded);
  EXPECT_EQ(v.GetLumps().Count(), 1u);
  // A view of the document's empty model: the lumps gone, the box empty.
  const_cast<SArray<MbLump>&>(v.GetLumps()).Flush();
  Paint();
  EXPECT_EQ(v.GetDisplayList(), 0u);
  // Looks at every seventh pixel in both directions.
  for (int y = 0; y < kHeight; y += 7)
    for (int x = 0; x < kWidth; x += 7) ASSERT_EQ(v.ClientPixel(x, y), background);
  // One paint sends its two notices even when there is nothing to draw.
  EXPECT_EQ(host.messages.size(), 2u);
}

// The colours passed to Color3fv in the order of the calls, filled by the replacement entry below.
std::vector<std::vector<float>>& Colours() {
  static std::vector<std::vector<float>> colours;
  return colours;
}

// The lump colour as the list takes it: unchanged in colour output or without view options, the
// grey 0.30 r + 0.59 g + 0.11 b (its integer part) when the options ask for greys.
TEST_F(ModelView, GreyOutputTurnsTheLumpColourGrey) {
  struct Case {
    uint32_t colour;
    int options; // 0 none, 1 in colour, 2 grey
    uint32_t expected;
  };
  // The lowest byte is red: 0x001E140A is r = 10, g = 20, b = 30, whose grey is 18.1, cut to 18 or
  // 0x12 in all three bytes.
  const Case cases[] = {
      {0x001E140Au, 0, 0x001E140Au}, {0x001E140Au, 1, 0x001E140Au},
      {0x001E140Au, 2, 0x00121212u}, // 3 + 11.8 + 3.3
      {0x000000FFu, 2, 0x004C4C4Cu}, // 76.5
      {0x0000FF00u, 2, 0x00969696u}, // 150.45
      {0x00640000u, 2, 0x000B0B0Bu}, // 11
  };
  detail::GLCalls table = detail::RealGLCalls();
  table.Color3fv = [](const GLfloat* c) {
    Colours().push_back({c[0], c[1], c[2]});
    detail::RealGLCalls().Color3fv(c);
  };
  for (const Case& c : cases) {
    ViewOpt options;
    options.GetColorTypOut().color = c.options != 2;
    // The options are a local object set globally, so they are taken out again after the painting,
    // before they go out of scope.
    ViewOpt::SetOpt(c.options != 0 ? &options : nullptr);
    D3OGLView& v = Open(ReadAssembly({AdvancedColor(c.colour)}), renderWireFrame);
    // Drops the colours of the previous case, because the check looks at the first one recorded.
    Colours().clear();
    detail::SetGLCalls(&table);
    Paint();
    detail::SetGLCalls(nullptr);
    ViewOpt::SetOpt(nullptr);
    EXPECT_EQ(v.GetListBuildCount(), 1u);
    ASSERT_FALSE(Colours().empty()) << std::hex << c.colour;
    // The first colour set is the edges' (the silhouettes' come after the list).
    for (int k = 0; k < 3; ++k)
      EXPECT_FLOAT_EQ(Colours()[0][size_t(k)], float(c.expected >> (8 * k) & 0xFF) / 255.0f)
          << std::hex << c.colour << " " << c.options << " " << k;
    view->Destroy();
    delete view;
    view = nullptr;
  }
}

TEST_F(ModelView, WindowKeepsItsClassSizeAndPalette) {
  D3OGLView& v = Open(ReadPart(Box()), renderShaded);
  TWindowClass wc;
  v.GetWindowClass(wc);
  EXPECT_STREQ(wc.className, "SimpleOGLView");
  EXPECT_EQ(wc.style & CS_OWNDC, uint32_t(CS_OWNDC));
  EXPECT_EQ(v.GetStyle() & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS), uint32_t(WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
  // A nonzero answer tells Windows that the background has been dealt with, so it is not erased
  // before each paint.
  EXPECT_NE(v.SendMessage(WM_ERASEBKGND), 0);
  // The view's own handle is passed as the window that changed the palette; a window must not
  // answer its own change with another.
  EXPECT_EQ(v.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(v.GetHandle())), 0);
  EXPECT_DOUBLE_EQ(v.GetAspectRatio(), double(kWidth) / kHeight);
  // Reads the viewport OpenGL holds at the moment, which needs the view's context to be current.
  auto viewport = [&](int32_t(&port)[4]) {
    CurrentContextScope scope(v.GetDeviceContext(), v.GetContext());
    detail::RealGLCalls().GetIntegerv(GL_VIEWPORT, port);
  };
  int32_t before[4] = {}, after[4] = {};
  viewport(before);
  EXPECT_EQ(before[2], kWidth);
  EXPECT_EQ(before[3], kHeight);
  // A height of zero would give no ratio at all, so both the ratio and the viewport must stay as
  // they were.
  v.SendMessage(WM_SIZE, 0, MakePointLParam(50, 0));
  EXPECT_DOUBLE_EQ(v.GetAspectRatio(), double(kWidth) / kHeight);
  viewport(after);
  EXPECT_TRUE(std::equal(before, before + 4, after)) << after[2] << " x " << after[3];
  v.SendMessage(WM_SIZE, 0, MakePointLParam(60, 30));
  EXPECT_DOUBLE_EQ(v.GetAspectRatio(), 2.0);
}

// The window enables the client vertex and normal arrays only when the entry point to do so is there.
TEST_F(ModelView, ClientArraysAreEnabledOnlyWithTheirEntryPoint) {
  using IsEnabled = GLboolean (*)(GLenum);
  const auto isEnabled = reinterpret_cast<IsEnabled>(GetOpenGLFunction("glIsEnabled"));
  ASSERT_NE(isEnabled, nullptr);
  const auto enable = GLExtensions::gl.glEnableClientState;
  ASSERT_NE(enable, nullptr);
  for (const bool available : {true, false}) {
    // The entry point is global and is withheld only while the view is created. It is put back
    // before the assertions, so a failing one cannot leave it missing for later tests.
    GLExtensions::gl.glEnableClientState = available ? enable : nullptr;
    D3OGLView& v = Open(ReadPart(Box()), renderShaded);
    GLExtensions::gl.glEnableClientState = enable;
    {
      CurrentContextScope scope(v.GetDeviceContext(), v.GetContext());
      ASSERT_TRUE(scope.IsCurrent());
      EXPECT_EQ(isEnabled(GL_VERTEX_ARRAY) != 0, available);
      EXPECT_EQ(isEnabled(GL_NORMAL_ARRAY) != 0, available);
    }
    view->Destroy();
    delete view;
    view = nullptr;
  }
}

} // namespace
