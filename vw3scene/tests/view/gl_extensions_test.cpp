/*
 * Checks that GLExtensions fills its pointers in a fixed order and stops at the first name it
 * cannot find. A hook makes the library or one name missing before the object is built, SetCount
 * turns the pointers into flags, and the flags must form an unbroken run from index 0. The hook is
 * shared state, so it is set before construction and cleared once the object is gone.
 */
#include "vw3scene/view/gl_extensions.h"

#include <gtest/gtest.h>

#include "platform/wgl/opengl_library.h"

namespace {

int SetCount(const GLExtensions& e, bool set[10]) {
  // The array keeps the load order, so an index is also the number of pointers loaded before it:
  // glDrawArrays sits at 6, and a failure there leaves 0 to 5 set.
  const void* p[10] = {reinterpret_cast<const void*>(e.glVertexPointer),
                       reinterpret_cast<const void*>(e.glNormalPointer),
                       reinterpret_cast<const void*>(e.glColorPointer),
                       reinterpret_cast<const void*>(e.glEdgeFlagPointer),
                       reinterpret_cast<const void*>(e.glEnableClientState),
                       reinterpret_cast<const void*>(e.glDisableClientState),
                       reinterpret_cast<const void*>(e.glDrawArrays),
                       reinterpret_cast<const void*>(e.glDrawElements),
                       reinterpret_cast<const void*>(e.wglShareLists),
                       reinterpret_cast<const void*>(e.glPolygonOffset)};
  int n = 0;
  for (int i = 0; i < 10; ++i) n += (set[i] = p[i] != nullptr) ? 1 : 0;
  return n;
}

TEST(GLExtensions, PointersUpToTheFirstMissingName) {
  struct Case {
    bool libraryMissing;
    const char* missing;
    int firstNull; // pointers before it set, from it on null
  } cases[] = {
      {false, nullptr, 10},          {false, "glDrawArrays", 6}, {false, "glVertexPointer", 0},
      {false, "glPolygonOffset", 9}, {true, nullptr, 0},
  };
  for (const Case& c : cases) {
    detail::OpenGLLookupHook hook;
    hook.libraryMissing = c.libraryMissing;
    if (c.missing != nullptr) hook.missingNames = {c.missing};
    detail::SetOpenGLLookupHook(&hook);
    {
      GLExtensions e;
      bool set[10];
      EXPECT_EQ(SetCount(e, set), c.firstNull) << (c.missing ? c.missing : "-");
      for (int i = 0; i < 10; ++i) EXPECT_EQ(set[i], i < c.firstNull) << i;
      // The pointers point into the module: it is held while any of them is set.
      EXPECT_EQ(e.module != nullptr, c.firstNull > 0) << (c.missing ? c.missing : "-");
    }
    detail::SetOpenGLLookupHook(nullptr);
  }
}

TEST(GLExtensions, TheProcessInstanceHasAllTen) {
  bool set[10];
  EXPECT_EQ(SetCount(GLExtensions::gl, set), 10);
  EXPECT_NE(GLExtensions::gl.module, nullptr);
  EXPECT_EQ(GLExtensions::gl.wglShareLists, &wglShareLists);
}

} // namespace
