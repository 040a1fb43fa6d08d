// The library that stands for the platform's OpenGL library "Opengl32.dll": off-screen Mesa, loaded
// through the module loader, with its entry points looked up by name. The wgl functions of this
// layer are found there under their names too.
#pragma once

#include <string>
#include <vector>

#include "platform/dynload/library.h"

// A reference to the OpenGL library for the name "Opengl32.dll" (in any case); null for any other
// name or when it cannot be loaded. FreeOpenGLLibrary gives the reference back.
HMODULE LoadOpenGLLibrary(const char* name);
bool FreeOpenGLLibrary(HMODULE library);
// The entry point `name` of the library (null for a name it has not, or a handle that is not the
// OpenGL library).
void* GetOpenGLProcAddress(HMODULE library, const char* name);

// The entry point `name`, for callers that bind OpenGL once for the process; the test hook below
// does not reach it. Null for a name the library has not.
void* GetOpenGLFunction(const char* name);

namespace detail {

// A test's view of the library: the library missing altogether, or some names missing from it.
struct OpenGLLookupHook {
  bool libraryMissing = false;
  std::vector<std::string> missingNames;
};
// Installs the hook (null removes it); the caller keeps it alive while it is installed.
void SetOpenGLLookupHook(const OpenGLLookupHook* hook);

} // namespace detail
