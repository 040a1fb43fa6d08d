/*
 * Presents the linked Mesa library under the platform's OpenGL name and looks up its functions.
 * LoadOpenGLLibrary turns the accepted name into a module handle, which the lookup and release
 * functions recognise by comparing its path with MesaPath. Lookups through a handle pass the test
 * hook first and then share GetOpenGLFunction with callers that have no handle.
 */
#include "platform/wgl/opengl_library.h"

#include <GL/osmesa.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/wgl/context.h"

namespace {

const detail::OpenGLLookupHook* lookupHook = nullptr;

// The file of the Mesa library this layer was linked with.
const std::string& MesaPath() {
  // Asking which module holds a Mesa function gives the file actually linked, so loading by this
  // path refers to the same library.
  static const std::string path =
      GetModulePathOfAddress(reinterpret_cast<const void*>(&OSMesaGetProcAddress));
  return path;
}

bool SameNameIgnoringCase(const char* a, const char* b) {
  // tolower is undefined for negative values other than EOF, hence the casts.
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // Equal only if both strings ended together: "ab" against "abc" compares the terminator with 'c'
  // and fails.
  return *a == *b;
}

struct OwnFunction {
  const char* name;
  void* address;
};

// The context functions, which the OpenGL library of the platform carries besides OpenGL's.
void* OwnFunctionAddress(const char* name) {
  static const OwnFunction own[] = {
      {"wglCreateContext", reinterpret_cast<void*>(&wglCreateContext)},
      {"wglDeleteContext", reinterpret_cast<void*>(&wglDeleteContext)},
      {"wglMakeCurrent", reinterpret_cast<void*>(&wglMakeCurrent)},
      {"wglGetCurrentContext", reinterpret_cast<void*>(&wglGetCurrentContext)},
      {"wglGetCurrentDC", reinterpret_cast<void*>(&wglGetCurrentDC)},
      {"wglShareLists", reinterpret_cast<void*>(&wglShareLists)},
  };
  for (const OwnFunction& f : own)
    if (std::strcmp(f.name, name) == 0) return f.address;
  return nullptr;
}

} // namespace

HMODULE LoadOpenGLLibrary(const char* name) {
  if (name == nullptr || !SameNameIgnoringCase(name, "Opengl32.dll")) return nullptr;
  if (lookupHook != nullptr && lookupHook->libraryMissing) return nullptr;
  if (MesaPath().empty()) return nullptr;
  return LoadLibrary(MesaPath());
}

bool FreeOpenGLLibrary(HMODULE library) {
  if (library == nullptr || GetLibraryPath(library) != MesaPath()) return false;
  return FreeLibrary(library);
}

void* GetOpenGLProcAddress(HMODULE library, const char* name) {
  if (library == nullptr || name == nullptr || GetLibraryPath(library) != MesaPath()) return nullptr;
  if (lookupHook != nullptr) {
    const auto& missing = lookupHook->missingNames;
    // Checked before the lookup, so the hook can hide the wgl functions as well.
    if (std::find(missing.begin(), missing.end(), name) != missing.end()) return nullptr;
  }
  return GetOpenGLFunction(name);
}

void* GetOpenGLFunction(const char* name) {
  if (name == nullptr) return nullptr;
  if (void* own = OwnFunctionAddress(name)) return own;
  // Mesa hands out a dispatch stub for any name it is asked: only the names the library exports
  // are its entry points.
  static const HMODULE process = MesaPath().empty() ? nullptr : LoadLibrary(MesaPath());
  // The handle is loaded once and never given back, so the export check does not depend on the
  // references callers free.
  if (process == nullptr || GetProcAddress(process, name) == nullptr) return nullptr;
  return reinterpret_cast<void*>(OSMesaGetProcAddress(name));
}

namespace detail {

void SetOpenGLLookupHook(const OpenGLLookupHook* hook) { lookupHook = hook; }

} // namespace detail
