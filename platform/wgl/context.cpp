#include "platform/wgl/context.h"

#include <GL/osmesa.h>

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "platform/wgl/detail/formats.h"

struct HGLRC__ {
  int32_t format = 0;
  int32_t depthBits = 0;
  OSMesaContext mesa = nullptr;
  bool usedOnce = false;
  std::vector<uint8_t> rgba;  // the colour buffer, bottom row first
  std::vector<uint8_t> shown; // the colour buffer as last written into the section at shownBits
  const void* shownBits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

namespace {

std::unordered_set<const void*>& LiveContexts() {
  static std::unordered_set<const void*> live;
  return live;
}

bool IsLive(HGLRC context) { return context != nullptr && LiveContexts().count(context) != 0; }

thread_local HGLRC currentContext = nullptr;
thread_local HDC currentDC = nullptr;

OSMesaContext CreateMesa(int32_t& depthBits, OSMesaContext share) {
  for (const int32_t bits : {32, 24}) {
    if (OSMesaContext mesa = OSMesaCreateContextExt(OSMESA_RGBA, bits, 0, 0, share)) {
      depthBits = bits;
      return mesa;
    }
  }
  return nullptr;
}

// The section selected into dc when its depth is that of format; false otherwise.
bool SectionOf(HDC dc, int32_t format, BITMAP& bm) {
  if (!detail::FormatSuits(dc, format)) return false;
  return GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm) != 0;
}

// The nearest of the levels 0..n-1 of an 8-bit channel.
uint32_t Level(uint8_t c, uint32_t n) { return (uint32_t(c) * (n - 1) + 127) / 255; }

void BufferToSection(HGLRC rc, HDC dc) {
  BITMAP bm{};
  if (!SectionOf(dc, rc->format, bm) || bm.bmWidth != rc->width || bm.bmHeight != rc->height) return;
  // While the context stays current, a picture the section already shows is not written again (a
  // swap, then the release): what GDI drew over it since stays.
  if (rc->shownBits != nullptr && rc->shownBits == bm.bmBits && rc->shown == rc->rgba) return;
  const PIXELFORMATDESCRIPTOR* f = detail::OfferedFormat(rc->format);
  auto* bits = static_cast<uint8_t*>(bm.bmBits);
  const size_t width = static_cast<size_t>(bm.bmWidth);
  for (int32_t y = 0; y < bm.bmHeight; ++y) {
    uint8_t* dst = bits + static_cast<size_t>(y) * static_cast<size_t>(bm.bmWidthBytes);
    const uint8_t* src = rc->rgba.data() + static_cast<size_t>(y) * width * 4;
    if (f->cColorBits == 24) {
      for (size_t x = 0; x < width; ++x, src += 4, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    } else {
      for (size_t x = 0; x < width; ++x, src += 4)
        dst[x] =
            static_cast<uint8_t>((Level(src[0], 8) << f->cRedShift) | (Level(src[1], 8) << f->cGreenShift) |
                                 (Level(src[2], 4) << f->cBlueShift));
    }
  }
  rc->shown = rc->rgba;
  rc->shownBits = bm.bmBits;
}

void Finish() {
  using FinishFunction = void (*)();
  static const auto finish = reinterpret_cast<FinishFunction>(OSMesaGetProcAddress("glFinish"));
  if (finish != nullptr) finish();
}

// Releases the current context, its picture written into its device context's section.
void ReleaseCurrent() {
  if (currentContext == nullptr) return;
  Finish();
  BufferToSection(currentContext, currentDC);
  OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  currentContext = nullptr;
  currentDC = nullptr;
}

} // namespace

HGLRC wglCreateContext(HDC dc) {
  BITMAP bm{};
  const int32_t format = GetPixelFormat(dc);
  if (format == 0 || !SectionOf(dc, format, bm)) return nullptr;
  HGLRC rc = new HGLRC__();
  rc->format = format;
  rc->mesa = CreateMesa(rc->depthBits, nullptr);
  if (rc->mesa == nullptr) {
    delete rc;
    return nullptr;
  }
  LiveContexts().insert(rc);
  return rc;
}

bool wglDeleteContext(HGLRC context) {
  if (!IsLive(context)) return false;
  if (context == currentContext) ReleaseCurrent();
  OSMesaDestroyContext(context->mesa);
  LiveContexts().erase(context);
  delete context;
  return true;
}

bool wglMakeCurrent(HDC dc, HGLRC context) {
  if (context == nullptr) {
    ReleaseCurrent();
    return true;
  }
  if (!IsLive(context)) return false;
  ReleaseCurrent();
  BITMAP bm{};
  if (GetPixelFormat(dc) != context->format || !SectionOf(dc, context->format, bm)) return false;
  // The colour buffer outlives a release while the size stays: a context made current only to
  // delete a display list gives back the picture it last drew, not a black one.
  const size_t bytes = static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight) * 4;
  if (context->width != bm.bmWidth || context->height != bm.bmHeight || context->rgba.size() != bytes)
    context->rgba.assign(bytes, 0);
  context->width = bm.bmWidth;
  context->height = bm.bmHeight;
  if (!OSMesaMakeCurrent(context->mesa, context->rgba.data(), GL_UNSIGNED_BYTE, context->width,
                         context->height))
    return false;
  OSMesaPixelStore(OSMESA_Y_UP, 1);
  context->usedOnce = true;
  context->shownBits = nullptr;
  currentContext = context;
  currentDC = dc;
  return true;
}

HGLRC wglGetCurrentContext() { return currentContext; }

HDC wglGetCurrentDC() { return currentDC; }

bool wglShareLists(HGLRC first, HGLRC second) {
  if (!IsLive(first) || !IsLive(second) || first == second || second->usedOnce) return false;
  int32_t depthBits = 0;
  OSMesaContext shared = CreateMesa(depthBits, first->mesa);
  if (shared == nullptr) return false;
  OSMesaDestroyContext(second->mesa);
  second->mesa = shared;
  second->depthBits = depthBits;
  return true;
}

bool SwapBuffers(HDC dc) {
  if (GetPixelFormat(dc) == 0) return false;
  if (currentContext != nullptr && currentDC == dc) {
    Finish();
    BufferToSection(currentContext, dc);
  }
  return true;
}

int32_t wglGetContextDepthBits(HGLRC context) { return IsLive(context) ? context->depthBits : 0; }
