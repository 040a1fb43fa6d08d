/*
 * Checks loading the OpenGL library by its platform name, looking functions up in it, and the hook
 * that simulates a missing library or missing functions. Successful loads are paired with a free.
 */
#include "platform/wgl/opengl_library.h"

#include <gtest/gtest.h>

#include "platform/wgl/context.h"

namespace {

TEST(OpenGLLibrary, LoadedByItsPlatformName) {
  HMODULE a = LoadOpenGLLibrary("Opengl32.dll");
  HMODULE b = LoadOpenGLLibrary("OPENGL32.DLL");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(LoadOpenGLLibrary("glu32.dll"), nullptr);
  EXPECT_EQ(LoadOpenGLLibrary(nullptr), nullptr);
  EXPECT_NE(GetOpenGLProcAddress(a, "glDrawArrays"), nullptr);
  // A wgl name resolves to this layer's own function, not to one of the GL library.
  EXPECT_EQ(GetOpenGLProcAddress(a, "wglShareLists"), reinterpret_cast<void*>(&wglShareLists));
  EXPECT_EQ(GetOpenGLProcAddress(a, "glNoSuchFunction"), nullptr);
  EXPECT_TRUE(FreeOpenGLLibrary(b));
  EXPECT_TRUE(FreeOpenGLLibrary(a));
}

TEST(OpenGLLibrary, TheHookHidesNamesAndTheLibrary) {
  detail::OpenGLLookupHook hook;
  hook.missingNames = {"glDrawArrays"};
  // The hook is a local passed by address, so it must be unset before the test returns.
  detail::SetOpenGLLookupHook(&hook);
  HMODULE gl = LoadOpenGLLibrary("Opengl32.dll");
  ASSERT_NE(gl, nullptr);
  EXPECT_EQ(GetOpenGLProcAddress(gl, "glDrawArrays"), nullptr);
  EXPECT_NE(GetOpenGLProcAddress(gl, "glDrawElements"), nullptr);
  EXPECT_NE(GetOpenGLFunction("glDrawArrays"), nullptr) << "the process binding is not hooked";
  EXPECT_TRUE(FreeOpenGLLibrary(gl));
  // Changing the installed hook takes effect at the next load, without setting it again.
  hook.libraryMissing = true;
  EXPECT_EQ(LoadOpenGLLibrary("Opengl32.dll"), nullptr);
  detail::SetOpenGLLookupHook(nullptr);
  gl = LoadOpenGLLibrary("Opengl32.dll");
  EXPECT_NE(gl, nullptr);
  EXPECT_TRUE(FreeOpenGLLibrary(gl));
}

} // namespace
