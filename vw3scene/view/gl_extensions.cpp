/*
 * Fills one process-wide set of OpenGL pointers while static objects are built. The pointers
 * depend on the library handle, which is released at once when nothing was found and otherwise in
 * the destructor.
 */
#include "vw3scene/view/gl_extensions.h"

#include "platform/wgl/opengl_library.h"

namespace {

template <class F>
bool Take(HMODULE module, const char* name, F& slot) {
  slot = reinterpret_cast<F>(GetOpenGLProcAddress(module, name));
  return slot != nullptr;
}

} // namespace

GLExtensions::GLExtensions()
    : module(nullptr), glVertexPointer(nullptr), glNormalPointer(nullptr), glColorPointer(nullptr),
      glEdgeFlagPointer(nullptr), glEnableClientState(nullptr), glDisableClientState(nullptr),
      glDrawArrays(nullptr), glDrawElements(nullptr), wglShareLists(nullptr), glPolygonOffset(nullptr) {
  module = LoadOpenGLLibrary("Opengl32.dll");
  if (module == nullptr) return;
  // The pointers point into the library: it stays loaded while one of them is set.
  const bool all =
      Take(module, "glVertexPointer", glVertexPointer) && Take(module, "glNormalPointer", glNormalPointer) &&
      Take(module, "glColorPointer", glColorPointer) &&
      Take(module, "glEdgeFlagPointer", glEdgeFlagPointer) &&
      Take(module, "glEnableClientState", glEnableClientState) &&
      Take(module, "glDisableClientState", glDisableClientState) &&
      Take(module, "glDrawArrays", glDrawArrays) && Take(module, "glDrawElements", glDrawElements) &&
      Take(module, "wglShareLists", wglShareLists) && Take(module, "glPolygonOffset", glPolygonOffset);
  // glVertexPointer is first in the chain, so null here means that no later name was looked up
  // either and nothing points into the library.
  if (!all && glVertexPointer == nullptr) {
    FreeOpenGLLibrary(module);
    module = nullptr;
  }
}

GLExtensions::~GLExtensions() {
  if (module != nullptr) FreeOpenGLLibrary(module);
}

// The order of construction against static objects of other source files is not fixed; before this
// constructor runs, the members are zero.
GLExtensions GLExtensions::gl;
