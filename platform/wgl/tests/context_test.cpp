/*
 * Exercises OpenGL contexts that render into the DIB section of a memory context, from creation to
 * deletion. A Target supplies the section with its pixel format set, Clear draws one flat colour
 * through the current context, and the checks read the section's bytes directly. Drawing stays
 * with the context until SwapBuffers or a release by wglMakeCurrent writes it to the section, and
 * several cases turn on that moment. The rest cover refused contexts and shared display lists.
 */
#include "platform/wgl/context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "platform/wgl/opengl_library.h"
#include "platform/wgl/pixel_format.h"

namespace {

// A memory context with a w x h section of the given depth and its pixel format set.
struct Target {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap that was selected before the section, kept so that the destructor can put it back.
  HGDIOBJ stock = nullptr;
  uint8_t* bits = nullptr;

  Target(int32_t w, int32_t h, uint16_t depth) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, w, h, 1, depth, BI_RGB, 0, 0, 0, 0, 0};
    void* b = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &b, nullptr, 0);
    bits = static_cast<uint8_t*>(b);
    // The section has to be selected before the format is set, because a bitmap format is accepted
    // only while a section of its own depth is in the context.
    stock = SelectObject(dc, bitmap);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
    pfd.cColorBits = static_cast<uint8_t>(depth);
    pfd.cDepthBits = 32;
    // The result is not checked here. Without a format wglCreateContext returns null, so a failure
    // shows up there.
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
  }
  ~Target() {
    // The section comes out of the context first, so neither deletion meets it while it is still
    // selected.
    SelectObject(dc, stock);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// F must match the GL function's real signature, since the cast checks nothing. The result is
// called without a null test, so the name has to exist.
template <class F>
F Gl(const char* name) {
  return reinterpret_cast<F>(GetOpenGLFunction(name));
}

// Needs a current context, as GL commands act on whichever one is current on the calling thread.
void Clear(float r, float g, float b) {
  Gl<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glClearColor")(r, g, b, 1.0f);
  Gl<void (*)(GLbitfield)>("glClear")(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Bytes lie in the order blue, green, red at 24 bits, so (1, 0.5, 0) reads 0, 128, 255, with 0.5 *
// 255 = 127.5 rounded up. At 8 bits full red and blue give 0x07 | 0xC0 = 0xC7 in a single byte.
TEST(Context, ClearReachesTheSectionWhenReleased) {
  struct Case {
    uint16_t depth;
    float r, g, b;
    uint8_t expected[3]; // the bytes of the first pixel
  } cases[] = {
      {24, 1.0f, 0.5f, 0.0f, {0, 128, 255}},
      {8, 1.0f, 0.0f, 1.0f, {0x07 | 0xC0, 0, 0}}, // red 7 at 0, blue 3 at 6
  };
  for (const Case& c : cases) {
    Target t(5, 3, c.depth);
    HGLRC rc = wglCreateContext(t.dc);
    ASSERT_NE(rc, nullptr);
    EXPECT_GE(wglGetContextDepthBits(rc), 24);
    ASSERT_TRUE(wglMakeCurrent(t.dc, rc));
    EXPECT_EQ(wglGetCurrentContext(), rc);
    EXPECT_EQ(wglGetCurrentDC(), t.dc);
    Clear(c.r, c.g, c.b);
    EXPECT_EQ(t.bits[0], 0) << "not yet released";
    // Releasing the context is what writes the picture into the section.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes at 24 bits, padded to
    // 16, and 5 bytes at 8 bits, padded to 8.
    const int32_t rowBytes = c.depth == 24 ? 16 : 8;
    const int32_t pixelBytes = c.depth / 8;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x)
        for (int32_t k = 0; k < pixelBytes; ++k)
          ASSERT_EQ(t.bits[y * rowBytes + x * pixelBytes + k], c.expected[k]) << x << "," << y;
    EXPECT_TRUE(wglDeleteContext(rc));
    // The handle is stale after the first deletion, so the second is refused.
    EXPECT_FALSE(wglDeleteContext(rc));
  }
}

TEST(Context, SwapBuffersCopiesWhileCurrent) {
  Target t(4, 4, 24);
  HGLRC rc = wglCreateContext(t.dc);
  ASSERT_TRUE(wglMakeCurrent(t.dc, rc));
  Clear(0.0f, 1.0f, 0.0f);
  EXPECT_TRUE(SwapBuffers(t.dc));
  // Byte 1 is the green of the first pixel.
  EXPECT_EQ(t.bits[1], 255);
  EXPECT_EQ(wglGetCurrentContext(), rc) << "still current";
  EXPECT_TRUE(wglDeleteContext(rc)) << "deletes the current one";
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

// A swap hands the picture over; the release that follows writes it again only when the context
// drew something new since, so a frame is converted once. A new current period writes it anew.
TEST(Context, ReleaseAfterASwapWritesOnlyANewPicture) {
  Target t(4, 4, 24);
  HGLRC rc = wglCreateContext(t.dc);
  ASSERT_TRUE(wglMakeCurrent(t.dc, rc));
  Clear(0.0f, 1.0f, 0.0f);
  EXPECT_TRUE(SwapBuffers(t.dc));
  ASSERT_EQ(t.bits[1], 255);
  // The 7 is a marker: a second write of the green picture would turn it back into 255.
  t.bits[1] = 7; // drawn over by GDI after the swap
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(t.bits[1], 7) << "the same picture is not written twice";

  // Nothing is drawn in this period, yet the release overwrites the marker with the green the
  // context still holds.
  ASSERT_TRUE(wglMakeCurrent(t.dc, rc));
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(t.bits[1], 255) << "a new current period writes its picture";

  ASSERT_TRUE(wglMakeCurrent(t.dc, rc));
  Clear(0.0f, 1.0f, 0.0f);
  EXPECT_TRUE(SwapBuffers(t.dc));
  // The swap has already put green into the section, so blue can only arrive if the release
  // notices the later drawing.
  Clear(0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(t.bits[0], 255) << "drawn after the swap";
  EXPECT_EQ(t.bits[1], 0);
  EXPECT_TRUE(wglDeleteContext(rc));
}

TEST(Context, RefusedWithoutAFormatOrOnAnotherFormat) {
  HDC bare = CreateCompatibleDC(nullptr);
  EXPECT_EQ(wglCreateContext(bare), nullptr);
  EXPECT_FALSE(SwapBuffers(bare));
  // These get formats 2 and 3, so a context made for one does not fit the other.
  Target deep(2, 2, 24), palette(2, 2, 8);
  HGLRC rc = wglCreateContext(deep.dc);
  ASSERT_NE(rc, nullptr);
  EXPECT_FALSE(wglMakeCurrent(palette.dc, rc));
  EXPECT_FALSE(wglMakeCurrent(bare, rc));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  HGLRC stale = rc;
  EXPECT_TRUE(wglDeleteContext(rc));
  EXPECT_FALSE(wglMakeCurrent(deep.dc, stale));
  DeleteDC(bare);
}

TEST(Context, SharesListsOnlyBeforeFirstUse) {
  Target t(2, 2, 24);
  HGLRC a = wglCreateContext(t.dc), b = wglCreateContext(t.dc), c = wglCreateContext(t.dc);
  ASSERT_TRUE(wglMakeCurrent(t.dc, a));
  const GLuint list = Gl<GLuint (*)(GLsizei)>("glGenLists")(1);
  Gl<void (*)(GLuint, GLenum)>("glNewList")(list, GL_COMPILE);
  Gl<void (*)()>("glEndList")();
  // The list already exists in a, which is allowed; it is the second context that must not have
  // been used yet.
  EXPECT_TRUE(wglShareLists(a, b));
  ASSERT_TRUE(wglMakeCurrent(t.dc, b));
  EXPECT_TRUE(Gl<GLboolean (*)(GLuint)>("glIsList")(list));
  // Being made current once counts as use, which is why the sharing tried below is refused for c.
  ASSERT_TRUE(wglMakeCurrent(t.dc, c));
  EXPECT_FALSE(Gl<GLboolean (*)(GLuint)>("glIsList")(list));
  EXPECT_FALSE(wglShareLists(a, c)) << "already used";
  EXPECT_FALSE(wglShareLists(a, a));
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(a);
  wglDeleteContext(b);
  wglDeleteContext(c);
}

} // namespace
