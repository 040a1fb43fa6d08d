// Test targets of the viewer's OpenGL set-up: a 64 x 64 memory bitmap with its context, and a
// table of OpenGL calls that records what is called.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/palette.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"

namespace viewtest {

// Owns its bitmap, device context, rendering context and palette, and is meant to be a local that
// outlives whatever makes its context current.
struct Target {
  static constexpr int32_t side = 64;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ stock = nullptr;
  uint8_t* bits = nullptr;
  HGLRC context = nullptr;
  TPalette* palette = nullptr;
  int32_t rowBytes = 0;
  int32_t depth = 0;

  explicit Target(uint16_t colourBits = 24) : depth(colourBits) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // The positive height makes the bitmap bottom-up: the first row in memory is the lowest row of
    // the picture.
    info.bmiHeader = BITMAPINFOHEADER{40, side, side, 1, colourBits, BI_RGB, 0, 0, 0, 0, 0};
    void* b = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &b, nullptr, 0);
    bits = static_cast<uint8_t*>(b);
    stock = SelectObject(dc, bitmap);
    // Bitmap rows are padded to a multiple of 4 bytes. At 24 bits, 64 pixels take 192 bytes, and
    // (192 + 3) / 4 * 4 stays 192.
    rowBytes = (side * colourBits / 8 + 3) / 4 * 4;
    context = InitializeOpenGL(dc, static_cast<unsigned char>(colourBits), false, palette);
  }
  ~Target() {
    // The rendering context goes before the device context it was made on, and the stock bitmap is
    // selected back because GDI does not delete a bitmap that is still selected.
    wglDeleteContext(context);
    delete palette;
    SelectObject(dc, stock);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // The colour (0x00BBGGRR) of a 24-bit target's pixel, y counted from the top.
  uint32_t Pixel(int32_t x, int32_t yFromTop) const {
    // Row 0 from the top is row 63 in memory, hence the reversal. The three bytes of a pixel are
    // stored blue, green, red, so the return swaps their order.
    const uint8_t* p = bits + (side - 1 - yFromTop) * rowBytes + 3 * x;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
  }
};

struct Call {
  std::string name;
  std::vector<double> args;
};

// One log for the whole program. It outlives the Recording that filled it, and the next Recording
// clears it.
inline std::vector<Call>& Log() {
  static std::vector<Call> log;
  return log;
}

// Records the calls of state, colour, material and primitives; the rest go to OpenGL.
class Recording {
public:
  // Starts from the real table and replaces selected entries. The lambdas capture nothing, as they
  // must convert to plain function pointers, which is why they write to the shared Log.
  Recording() {
    Log().clear();
    table = detail::RealGLCalls();
    table.Enable = [](GLenum e) { Log().push_back({"Enable", {double(e)}}); };
    table.Disable = [](GLenum e) { Log().push_back({"Disable", {double(e)}}); };
    table.LightModeli = [](GLenum p, GLint v) { Log().push_back({"LightModeli", {double(p), double(v)}}); };
    // Copies four floats whatever the parameter is, so callers must pass an array of at least
    // four.
    table.Lightfv = [](GLenum l, GLenum p, const GLfloat* v) {
      Log().push_back({"Lightfv", {double(l), double(p), v[0], v[1], v[2], v[3]}});
    };
    table.ShadeModel = [](GLenum m) { Log().push_back({"ShadeModel", {double(m)}}); };
    table.ClearColor = [](GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
      Log().push_back({"ClearColor", {r, g, b, a}});
    };
    table.Color3fv = [](const GLfloat* c) { Log().push_back({"Color3fv", {c[0], c[1], c[2]}}); };
    table.Materialfv = [](GLenum f, GLenum p, const GLfloat* v) {
      Log().push_back({"Materialfv", {double(f), double(p), v[0], v[1], v[2], v[3]}});
    };
    table.Materialf = [](GLenum f, GLenum p, GLfloat v) {
      Log().push_back({"Materialf", {double(f), double(p), v}});
    };
    // Reports no error without asking OpenGL, so a real error is not seen through this table.
    table.GetError = []() -> GLenum {
      Log().push_back({"GetError", {}});
      return GL_NO_ERROR;
    };
    table.Begin = [](GLenum m) { Log().push_back({"Begin", {double(m)}}); };
    table.End = []() { Log().push_back({"End", {}}); };
    table.Vertex3f = [](GLfloat x, GLfloat y, GLfloat z) { Log().push_back({"Vertex3f", {x, y, z}}); };
    table.Normal3f = [](GLfloat x, GLfloat y, GLfloat z) { Log().push_back({"Normal3f", {x, y, z}}); };
    detail::SetGLCalls(&table);
  }
  // The installed pointer refers to a member of this object, so it has to be withdrawn before the
  // object goes. Two recordings should not overlap, since the first to end withdraws the table of
  // the other.
  ~Recording() { detail::SetGLCalls(nullptr); }
  // A copy would withdraw the installed table when destroyed, although the original still records.
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // The names of the calls, in order.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const Call& c : Log()) names.push_back(c.name);
    return names;
  }

private:
  detail::GLCalls table;
};

} // namespace viewtest
