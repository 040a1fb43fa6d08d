/*
 * Tests how a context and its palette are created, how light and colours reach OpenGL, and that
 * the host's floating-point traps survive these operations. Some tests record the calls and
 * compare names and arguments through Log; others draw on a real Target, whose context has to be
 * made current by a CurrentContextScope first. The window colours are shared state, so the tests
 * that change them set them back at the end.
 */
#include "vw3scene/view/opengl_setup.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <vector>

#include "platform/vw3doc/system/vars.h"
#include "vw3scene/model/advanced_color.h"
#include "vw3scene/tests/view/target.h"
#include "vw3scene/view/projection.h"
#include "vw3scene/view/renderable_grid.h"

namespace {

using viewtest::Log;
using viewtest::Recording;
using viewtest::Target;

TEST(InitializeOpenGL, PaletteOnlyForAnEightBitBitmap) {
  Target deep(24);
  ASSERT_NE(deep.context, nullptr);
  EXPECT_EQ(deep.palette, nullptr);
  Target eight(8);
  ASSERT_NE(eight.context, nullptr);
  ASSERT_NE(eight.palette, nullptr);
  ASSERT_EQ(eight.palette->GetNumEntries(), 256);
  std::vector<PALETTEENTRY> e(256);
  eight.palette->GetPaletteEntries(0, 256, e.data());
  // The index packs the colour as 3 bits red, 3 bits green and 2 bits blue, from the lowest bit
  // up. Red 1 of 7 gives 255 / 7 = 36 and blue 1 of 3 gives 85; 0x09 has red 1 and green 1, hence
  // 36, 36, 0.
  struct Case {
    int index;
    uint8_t r, g, b;
  } ramp[] = {{0, 0, 0, 0},     {1, 36, 0, 0},     {7, 255, 0, 0},       {0x38, 0, 255, 0},
              {0x40, 0, 0, 85}, {0xC0, 0, 0, 255}, {255, 255, 255, 255}, {0x09, 36, 36, 0}};
  for (const Case& c : ramp) {
    EXPECT_EQ(e[c.index].peRed, c.r) << c.index;
    EXPECT_EQ(e[c.index].peGreen, c.g) << c.index;
    EXPECT_EQ(e[c.index].peBlue, c.b) << c.index;
    EXPECT_EQ(e[c.index].peFlags, 0) << c.index;
  }
  // An 8-bit bitmap stores indices, so its colour table must hold the same 256 colours as the
  // palette or the pixels would show wrongly.
  SetPalette(eight.dc, eight.palette);
  std::vector<RGBQUAD> table(256);
  ASSERT_EQ(GetDIBColorTable(eight.dc, 0, 256, table.data()), 256u);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(table[i].rgbBlue, e[i].peBlue) << i;
    ASSERT_EQ(table[i].rgbGreen, e[i].peGreen) << i;
    ASSERT_EQ(table[i].rgbRed, e[i].peRed) << i;
    ASSERT_EQ(table[i].rgbReserved, 0) << i;
  }
}

TEST(InitializeOpenGL, FailsWithoutATarget) {
  HDC dc = CreateCompatibleDC(nullptr); // the stock bitmap only
  // Starts as a non-null dummy, so that null after the first call proves the function wrote it.
  TPalette* palette = reinterpret_cast<TPalette*>(&dc);
  EXPECT_EQ(InitializeOpenGL(dc, 24, false, palette), nullptr);
  EXPECT_EQ(palette, nullptr);
  EXPECT_EQ(InitializeOpenGL(dc, 8, false, palette), nullptr);
  EXPECT_EQ(palette, nullptr) << "no palette kept on failure";
  SetPalette(dc, nullptr);
  DeleteDC(dc);
}

TEST(SetOGLSettings, OneSidedDirectionalLightAndTheWorkWindowColour) {
  // Colours are 0x00BBGGRR: red is 0x99 (0.6) and blue 0x33 (0.2), so swapped channels would fail
  // the ClearColor check below.
  SetD3WorkWindowColor(0x00336699);
  Recording r;
  SetOGLSettings();
  bool oneSided = false, light = false, clear = false;
  // Each flag is overwritten by a later call of the same name, so the last one decides. A position
  // whose fourth component is 0 makes the light directional.
  for (const auto& c : Log()) {
    if (c.name == "LightModeli") oneSided = c.args[0] == GL_LIGHT_MODEL_TWO_SIDE && c.args[1] == 0;
    if (c.name == "Lightfv")
      light =
          c.args[1] == GL_POSITION && c.args[2] == -1 && c.args[3] == 1 && c.args[4] == 1 && c.args[5] == 0;
    if (c.name == "ClearColor")
      clear = std::fabs(c.args[0] - 0x99 / 255.0) < 1e-6 && std::fabs(c.args[2] - 0x33 / 255.0) < 1e-6 &&
              c.args[3] == 1.0;
  }
  EXPECT_TRUE(oneSided);
  EXPECT_TRUE(light);
  EXPECT_TRUE(clear);
  SetD3WorkWindowColor(0x00FFFFFF);
}

TEST(AdvancedColor, RenderAsColourOrAsMaterial) {
  AdvancedColor red(0x0000FF);
  {
    Recording r;
    EXPECT_FALSE(red.Render(false));
    ASSERT_EQ(Recording::Names(), std::vector<std::string>{"Color3fv"});
    EXPECT_EQ(Log()[0].args[0], 1.0f);
  }
  {
    // The default properties 255 count as -1: every term negative, shininess refused.
    Recording r;
    EXPECT_FALSE(red.Render(true));
    EXPECT_EQ(Recording::Names(), (std::vector<std::string>{"Materialfv", "Materialfv", "Materialfv",
                                                            "Materialfv", "Materialf", "GetError"}));
    const GLenum names[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Log()[i].args[0], GL_FRONT_AND_BACK);
      EXPECT_EQ(Log()[i].args[1], names[i]);
      EXPECT_FLOAT_EQ(float(Log()[i].args[2]), -0.01f);
      EXPECT_FLOAT_EQ(float(Log()[i].args[5]), -0.01f);
    }
    // Shininess is scaled from percent to OpenGL's limit of 128: -1 * 1.28 = -1.28, which is out
    // of range and raises the error that GetError then reads.
    EXPECT_FLOAT_EQ(float(Log()[4].args[2]), -1.28f);
  }
  AdvancedColor glass(0x00FF00);
  glass.GetProperties() = FaceVisualProperties{50, 80, 20, 10, 50, 0};
  Recording r;
  EXPECT_TRUE(glass.Render(true));
  // Arguments 2 to 5 are red, green, blue and alpha. Green 255 at 80 percent diffuse gives 0.8,
  // the 50 gives alpha 0.5, and the 10 gives shininess 12.8.
  EXPECT_FLOAT_EQ(float(Log()[1].args[3]), 0.8f);
  EXPECT_FLOAT_EQ(float(Log()[1].args[5]), 0.5f);
  EXPECT_FLOAT_EQ(float(Log()[4].args[2]), 12.8f);
  EXPECT_EQ(Log().size(), 5u) << "a valid shininess reads no error";
}

TEST(AdvancedColor, RefusedShininessLeavesNoError) {
  Target t;
  CurrentContextScope scope(t.dc, t.context);
  ASSERT_TRUE(scope.IsCurrent());
  // Reads away an error left by the set-up, so the last check sees what Render leaves.
  detail::Gl().GetError();
  AdvancedColor().Render(true);
  EXPECT_EQ(detail::Gl().GetError(), GLenum(GL_NO_ERROR));
}

// Every operation leaves the traps the host enabled as they were.
TEST(FloatingPointGuard, HostTrapsStayEnabled) {
  const int traps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  struct Case {
    const char* what;
    void (*run)();
  } cases[] = {
      {"initialise and make current",
       [] {
         Target t;
         CurrentContextScope scope(t.dc, t.context);
       }},
      {"settings, colours, gradient",
       [] {
         Target t;
         CurrentContextScope scope(t.dc, t.context);
         SetOGLSettings();
         SetOGLClearColor(nullptr);
         Call_glColor3fv(nullptr);
         SetD3WindowGradientColors(true, 0xFF, 0xFF00);
         CheckDrawGradientBackground();
         SetD3WindowGradientColors(false, 0, 0);
       }},
      {"scene and material",
       [] {
         Target t;
         CurrentContextScope scope(t.dc, t.context);
         ViewProjection vp;
         vp.perspective = true;
         SetScene(64, 64, vp);
         CalculateOpenGLModelMatrix(vp);
         AdvancedColor().Render(true);
         RenderableGrid g;
         g.points.Add(MbFloatPoint3D(0, 0, 0));
         g.points.Add(MbFloatPoint3D(1, 0, 0));
         g.points.Add(MbFloatPoint3D(0, 1, 0));
         g.normals.Add(MbFloatPoint3D(0, 0, 1));
         g.triangles.Add(MbTriangle(0, 1, 2, true));
         g.Render();
       }},
  };
  for (const Case& c : cases) {
    // Flags raised earlier are cleared first, since on x87 a pending one can trap as soon as it is
    // unmasked.
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(traps);
    c.run();
    // The mask is read before the traps go off, and they go off before the check, so the test
    // framework does not run with them.
    const int after = fegetexcept();
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(after & traps, traps) << c.what;
  }
}

} // namespace
