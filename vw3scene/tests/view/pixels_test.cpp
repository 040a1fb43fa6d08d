#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/png_dump.h"
#include "platform/vw3doc/system/vars.h"
#include "vw3scene/model/advanced_color.h"
#include "vw3scene/tests/view/target.h"
#include "vw3scene/view/projection.h"
#include "vw3scene/view/renderable_grid.h"

namespace {

using viewtest::Target;

// A view of the plane z = 0 from +Z, 2 * 40 units across the 64 pixels.
ViewProjection FrontView() {
  ViewProjection vp;
  vp.halfSize = 40.0;
  return vp;
}

// A triangle over the lower left half of the view (below its diagonal), facing the viewer.
RenderableGrid LowerLeftTriangle() {
  RenderableGrid g;
  g.points.Add(MbFloatPoint3D(-40, -40, 0));
  g.points.Add(MbFloatPoint3D(40, -40, 0));
  g.points.Add(MbFloatPoint3D(-40, 40, 0));
  g.normals.Add(MbFloatPoint3D(0, 0, 1));
  g.triangles.Add(MbTriangle(0, 1, 2, true));
  return g;
}

void Prepare(const ViewProjection& vp) {
  SetOGLSettings();
  detail::Gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SetScene(Target::side, Target::side, vp);
  CalculateOpenGLModelMatrix(vp);
}

// Pixel (x, row from the bottom) has its centre below the diagonal when x + row < 63; a pixel
// next to the diagonal is left out of both.
bool InLowerLeft(int x, int yFromTop) { return x + (Target::side - 1 - yFromTop) < Target::side - 2; }
bool OutsideLowerLeft(int x, int yFromTop) { return x + (Target::side - 1 - yFromTop) > Target::side; }

TEST(Pixels, ClearFillsWithTheWorkWindowColour) {
  SetD3WorkWindowColor(0x00204080);
  Target t;
  {
    CurrentContextScope scope(t.dc, t.context);
    ASSERT_TRUE(scope.IsCurrent());
    Prepare(FrontView());
  }
  for (int y = 0; y < Target::side; ++y)
    for (int x = 0; x < Target::side; ++x) ASSERT_EQ(t.Pixel(x, y), 0x00204080u) << x << "," << y;
  SetD3WorkWindowColor(0x00FFFFFF);
}

TEST(Pixels, LitRedTriangleOnlyWhereItLies) {
  SetD3WorkWindowColor(0x00000000);
  Target t;
  {
    CurrentContextScope scope(t.dc, t.context);
    Prepare(FrontView());
    AdvancedColor red(0x0000FF);
    red.GetProperties() = FaceVisualProperties{30, 100, 0, 0, 100, 0};
    RenderableGrid g = LowerLeftTriangle();
    g.ColorRender(red);
  }
  int lit = 0;
  for (int y = 0; y < Target::side; ++y)
    for (int x = 0; x < Target::side; ++x) {
      const uint32_t p = t.Pixel(x, y);
      if (InLowerLeft(x, y)) {
        EXPECT_GT(p & 0xFF, 0x40u) << x << "," << y;
        EXPECT_EQ(p & 0xFFFF00, 0u) << x << "," << y;
        ++lit;
      } else if (OutsideLowerLeft(x, y)) {
        EXPECT_EQ(p, 0u) << x << "," << y;
      }
    }
  EXPECT_GT(lit, 1800);
  if (const char* dir = std::getenv("VW_PICTURES"))
    SaveBitmapPng(t.bitmap, (std::string(dir) + "/red.png").c_str());
  SetD3WorkWindowColor(0x00FFFFFF);
}

TEST(Pixels, GradientFillsOnlyWhatTheModelLeftEmpty) {
  SetD3WorkWindowColor(0x00000000);
  SetD3WindowGradientColors(true, 0x000000FF, 0x00FF0000); // red at the top, blue at the bottom
  Target t;
  {
    CurrentContextScope scope(t.dc, t.context);
    Prepare(FrontView());
    AdvancedColor green(0x00FF00);
    Call_glColor3fv(nullptr);
    detail::Gl().Disable(GL_LIGHTING);
    green.Render(false);
    RenderableGrid g = LowerLeftTriangle();
    g.Render();
    detail::Gl().Enable(GL_LIGHTING);
    CheckDrawGradientBackground();
  }
  SetD3WindowGradientColors(false, 0, 0);
  SetD3WorkWindowColor(0x00FFFFFF);
  // The top row is (nearly) the first colour, the bottom right the second.
  const uint32_t top = t.Pixel(Target::side - 1, 0), bottom = t.Pixel(Target::side - 1, Target::side - 1);
  EXPECT_GT(top & 0xFF, 0xF0u);
  EXPECT_LT((top >> 16) & 0xFF, 0x10u);
  EXPECT_GT((bottom >> 16) & 0xFF, 0xF0u);
  EXPECT_LT(bottom & 0xFF, 0x10u);
  for (int y = 0; y < Target::side; ++y)
    for (int x = 0; x < Target::side; ++x) {
      const uint32_t p = t.Pixel(x, y);
      if (InLowerLeft(x, y)) {
        ASSERT_EQ(p, 0x0000FF00u) << x << "," << y;
      } else if (OutsideLowerLeft(x, y)) {
        ASSERT_EQ(p & 0x00FF00, 0u) << x << "," << y;
      }
    }
}

} // namespace
