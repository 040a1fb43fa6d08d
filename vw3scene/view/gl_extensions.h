// The optional OpenGL entry points, looked up by name in the OpenGL library when the viewer is
// loaded: client vertex arrays, shared display lists and polygon offset.
#pragma once

#include <GL/gl.h>

#include "platform/dynload/library.h"
#include "platform/wgl/context.h"

class GLExtensions {
public:
  // Loads "Opengl32.dll" and looks the ten names up in the order of the members below. At the first
  // name missing the lookup stops: that pointer and every later one stay null, the earlier ones keep
  // their values, and the library stays loaded while any of them is set. Without the library all ten
  // are null.
  GLExtensions();
  // Frees the library when it is held.
  ~GLExtensions();
  GLExtensions(const GLExtensions&) = delete;
  GLExtensions& operator=(const GLExtensions&) = delete;

  HMODULE module;
  void (*glVertexPointer)(GLint, GLenum, GLsizei, const GLvoid*);
  void (*glNormalPointer)(GLenum, GLsizei, const GLvoid*);
  void (*glColorPointer)(GLint, GLenum, GLsizei, const GLvoid*);
  void (*glEdgeFlagPointer)(GLsizei, const GLvoid*);
  void (*glEnableClientState)(GLenum);
  void (*glDisableClientState)(GLenum);
  void (*glDrawArrays)(GLenum, GLint, GLsizei);
  void (*glDrawElements)(GLenum, GLsizei, GLenum, const GLvoid*);
  bool (*wglShareLists)(HGLRC, HGLRC);
  void (*glPolygonOffset)(GLfloat, GLfloat);

  // The process's instance, built when the library is loaded.
  static GLExtensions gl;
};
