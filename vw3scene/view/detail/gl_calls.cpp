/*
 * Looks up the OpenGL entry points by name once, on first use, and hands them out as one table.
 * Bind fills the slots so that none stays null, and Gl prefers an installed table to the real one
 * each time it is called. A caller that keeps the returned reference, as RenderTiles does, goes on
 * with that table even if another is installed meanwhile.
 */
#include "vw3scene/view/detail/gl_calls.h"

#include "platform/wgl/opengl_library.h"

namespace detail {

namespace {

const GLCalls* installed = nullptr;

// The entry point of that name, or a function of the same type that does nothing.
template <class R, class... A>
void Bind(R (*&slot)(A...), const char* name) {
  slot = reinterpret_cast<R (*)(A...)>(GetOpenGLFunction(name));
  // The substitute returns a value-initialised R and writes nothing through pointer arguments: a
  // missing glGenLists gives 0, a missing glGetDoublev leaves the caller's array as it was.
  if (slot == nullptr) slot = [](A...) -> R { return R(); };
}

} // namespace

const GLCalls& RealGLCalls() {
  static const GLCalls real = [] {
    // Zeroed first, so a member added without a Bind line here stays null and must not be called.
    GLCalls t{};
    Bind(t.Enable, "glEnable");
    Bind(t.Disable, "glDisable");
    Bind(t.GetError, "glGetError");
    Bind(t.GetIntegerv, "glGetIntegerv");
    Bind(t.GetDoublev, "glGetDoublev");
    Bind(t.LightModeli, "glLightModeli");
    Bind(t.Lightfv, "glLightfv");
    Bind(t.ShadeModel, "glShadeModel");
    Bind(t.ClearColor, "glClearColor");
    Bind(t.Color3fv, "glColor3fv");
    Bind(t.Color3f, "glColor3f");
    Bind(t.Materialfv, "glMaterialfv");
    Bind(t.Materialf, "glMaterialf");
    Bind(t.MatrixMode, "glMatrixMode");
    Bind(t.LoadIdentity, "glLoadIdentity");
    Bind(t.PushMatrix, "glPushMatrix");
    Bind(t.PopMatrix, "glPopMatrix");
    Bind(t.LoadMatrixd, "glLoadMatrixd");
    Bind(t.MultMatrixd, "glMultMatrixd");
    Bind(t.Translated, "glTranslated");
    Bind(t.Ortho, "glOrtho");
    Bind(t.Frustum, "glFrustum");
    Bind(t.Viewport, "glViewport");
    Bind(t.Clear, "glClear");
    Bind(t.Begin, "glBegin");
    Bind(t.End, "glEnd");
    Bind(t.Vertex3f, "glVertex3f");
    Bind(t.Normal3f, "glNormal3f");
    Bind(t.DeleteLists, "glDeleteLists");
    Bind(t.GenLists, "glGenLists");
    Bind(t.NewList, "glNewList");
    Bind(t.EndList, "glEndList");
    Bind(t.CallList, "glCallList");
    Bind(t.CullFace, "glCullFace");
    Bind(t.BlendFunc, "glBlendFunc");
    return t;
  }();
  return real;
}

const GLCalls& Gl() { return installed != nullptr ? *installed : RealGLCalls(); }

void SetGLCalls(const GLCalls* table) { installed = table; }

} // namespace detail
