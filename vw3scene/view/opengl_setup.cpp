/*
 * Prepares a target's rendering context and palette, and issues the fixed-function state that
 * drawing starts from. InitializeOpenGL needs only a device context, whereas the state, colour and
 * gradient functions call through Gl() and need a context already current. Both colour setters
 * pass through ColourOrWorkWindow and Channels, which turn a packed word into three intensities.
 * Functions that call OpenGL open a FloatingPointGuard beforehand, and CurrentContextScope ties
 * the same guard to making a context current and releasing it.
 */
#include "vw3scene/view/opengl_setup.h"

#include <vector>

#include "platform/vw3doc/system/vars.h"
#include "platform/wgl/pixel_format.h"
#include "vw3scene/view/detail/gl_calls.h"

using detail::Gl;

namespace {

constexpr float byteToIntensity = 0.00392156862745098f;

uint32_t ColourOrWorkWindow(const uint32_t* colour) {
  return colour != nullptr ? *colour : GetD3WorkWindowColor();
}

void Channels(uint32_t colour, float rgb[3]) {
  rgb[0] = static_cast<float>(colour & 0xFF) * byteToIntensity;
  rgb[1] = static_cast<float>((colour >> 8) & 0xFF) * byteToIntensity;
  rgb[2] = static_cast<float>((colour >> 16) & 0xFF) * byteToIntensity;
}

// Scales a channel so that its largest value reaches 255: with 3 bits at shift 0, index 13 gives
// 13 & 7 = 5, then 5 * 255 / 7 = 182 with the fraction dropped. Zero bits must return early,
// because top would be 0 and the division would fail.
uint8_t RampLevel(uint32_t index, uint8_t shift, uint8_t bits) {
  if (bits == 0) return 0;
  const uint32_t top = (1u << bits) - 1;
  return static_cast<uint8_t>(((index >> shift) & top) * 255 / top);
}

} // namespace

HGLRC InitializeOpenGL(HDC dc, unsigned char colorBits, bool window, TPalette*& palette) {
  FloatingPointGuard guard;
  palette = nullptr;
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = 40;
  pfd.nVersion = 1;
  pfd.dwFlags = window ? PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER
                       : PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = colorBits;
  pfd.cDepthBits = 32;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int32_t format = ChoosePixelFormat(dc, &pfd);
  if (format == 0 || !SetPixelFormat(dc, format, &pfd)) return nullptr;
  // The request left the channel shifts and bit counts at zero; the ramp below needs those of the
  // format actually chosen, whose colour depth may also differ from colorBits.
  DescribePixelFormat(dc, format, sizeof pfd, &pfd);
  const bool needsPalette = (pfd.dwFlags & PFD_NEED_PALETTE) != 0 || (!window && colorBits == 8);
  // A logical palette holds at most 256 entries.
  if (needsPalette && pfd.cColorBits >= 1 && pfd.cColorBits <= 8) {
    const uint32_t count = 1u << pfd.cColorBits;
    // LOGPALETTE declares a single entry, so the block is sized by hand: 4 bytes of version and
    // count, then 4 per entry, or 1028 bytes for 256 entries.
    std::vector<uint8_t> bytes(4 + 4 * count);
    auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<uint16_t>(count);
    for (uint32_t i = 0; i < count; ++i)
      logical->palPalEntry[i] = PALETTEENTRY{RampLevel(i, pfd.cRedShift, pfd.cRedBits),
                                             RampLevel(i, pfd.cGreenShift, pfd.cGreenBits),
                                             RampLevel(i, pfd.cBlueShift, pfd.cBlueBits), 0};
    palette = new TPalette(logical);
  }
  HGLRC context = wglCreateContext(dc);
  if (context == nullptr) {
    delete palette;
    palette = nullptr;
  }
  return context;
}

void SetPalette(HDC dc, TPalette* palette) {
  if (palette == nullptr) return;
  const uint16_t count = palette->GetNumEntries();
  if (count == 0) return;
  std::vector<PALETTEENTRY> entries(count);
  palette->GetPaletteEntries(0, count, entries.data());
  std::vector<RGBQUAD> table(count);
  for (uint16_t i = 0; i < count; ++i)
    table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  SetDIBColorTable(dc, 0, count, table.data());
}

void SetOGLSettings() {
  FloatingPointGuard guard;
  const detail::GLCalls& gl = Gl();
  gl.Enable(GL_DEPTH_TEST);
  gl.Disable(GL_NORMALIZE);
  gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  gl.ShadeModel(GL_FLAT);
  // A w of 0 makes the light directional. OpenGL transforms the position by the model-view matrix
  // in force at the Lightfv call, so that matrix decides the final direction.
  static const GLfloat position[4] = {-1.0f, 1.0f, 1.0f, 0.0f};
  gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
  gl.Enable(GL_LIGHTING);
  gl.Enable(GL_LIGHT0);
  for (GLenum plane = GL_CLIP_PLANE0; plane <= GL_CLIP_PLANE5; ++plane) gl.Disable(plane);
  gl.Disable(GL_SCISSOR_TEST);
  gl.Disable(GL_STENCIL_TEST);
  gl.Disable(GL_DITHER);
  gl.Disable(GL_FOG);
  gl.Disable(GL_POLYGON_SMOOTH);
  SetOGLClearColor(nullptr);
}

void SetOGLClearColor(const uint32_t* colour) {
  FloatingPointGuard guard;
  float rgb[3];
  Channels(ColourOrWorkWindow(colour), rgb);
  Gl().ClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
}

void Call_glColor3fv(const uint32_t* colour) {
  FloatingPointGuard guard;
  float rgb[3];
  Channels(ColourOrWorkWindow(colour), rgb);
  Gl().Color3fv(rgb);
}

void CheckDrawGradientBackground() {
  uint32_t first = 0, second = 0;
  if (!GetD3WindowGradientColors(first, second)) return;
  FloatingPointGuard guard;
  const detail::GLCalls& gl = Gl();
  gl.MatrixMode(GL_MODELVIEW);
  gl.PushMatrix();
  gl.LoadIdentity();
  gl.MatrixMode(GL_PROJECTION);
  gl.PushMatrix();
  gl.LoadIdentity();
  // With near 0 and far 1, z = -0.99 lands at window depth 0.99 under the default depth range: in
  // front of a buffer cleared to 1, but behind model parts nearer than that.
  gl.Ortho(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
  gl.Disable(GL_LIGHTING);
  GLint shadeModel = GL_FLAT;
  gl.GetIntegerv(GL_SHADE_MODEL, &shadeModel);
  // Flat shading would give the quad one colour; smooth shading blends the bottom pair of vertices
  // into the top pair.
  gl.ShadeModel(GL_SMOOTH);
  float top[3], bottom[3];
  Channels(first, top);
  Channels(second, bottom);
  gl.Begin(GL_QUADS);
  gl.Color3f(bottom[0], bottom[1], bottom[2]);
  gl.Vertex3f(0.0f, 0.0f, -0.99f);
  gl.Vertex3f(1.0f, 0.0f, -0.99f);
  gl.Color3f(top[0], top[1], top[2]);
  gl.Vertex3f(1.0f, 1.0f, -0.99f);
  gl.Vertex3f(0.0f, 1.0f, -0.99f);
  gl.End();
  gl.Enable(GL_LIGHTING);
  gl.ShadeModel(static_cast<GLenum>(shadeModel));
  // Projection is still the selected stack, so it is popped first; model-view is left selected on
  // return.
  gl.PopMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  gl.PopMatrix();
}

// The environment is saved before the rounding changes, so the copy holds the caller's own mode.
FloatingPointGuard::FloatingPointGuard() {
  std::feholdexcept(&saved);
  std::fesetround(FE_TONEAREST);
}

// fesetenv discards exceptions raised during the guard's life; feupdateenv would raise them again
// under the caller's traps.
FloatingPointGuard::~FloatingPointGuard() { std::fesetenv(&saved); }

// guard is declared before current, so exceptions are already masked when wglMakeCurrent runs, and
// stay masked through the release in the destructor.
CurrentContextScope::CurrentContextScope(HDC dc, HGLRC context)
    : current(dc != nullptr && context != nullptr && wglMakeCurrent(dc, context)) {}

// Leaves no context current instead of reinstating an earlier one, so an inner scope would strip
// an enclosing scope of its context.
CurrentContextScope::~CurrentContextScope() {
  if (current) wglMakeCurrent(nullptr, nullptr);
}
