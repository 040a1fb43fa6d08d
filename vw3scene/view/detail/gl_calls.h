// The OpenGL functions the viewer calls, in one table: the library's entry points by default, or a
// table a test installs to record calls that pixels cannot show.
#pragma once

#include <GL/gl.h>

namespace detail {

struct GLCalls {
  void (*Enable)(GLenum);
  void (*Disable)(GLenum);
  GLenum (*GetError)();
  void (*GetIntegerv)(GLenum, GLint*);
  void (*GetDoublev)(GLenum, GLdouble*);
  void (*LightModeli)(GLenum, GLint);
  void (*Lightfv)(GLenum, GLenum, const GLfloat*);
  void (*ShadeModel)(GLenum);
  void (*ClearColor)(GLclampf, GLclampf, GLclampf, GLclampf);
  void (*Color3fv)(const GLfloat*);
  void (*Color3f)(GLfloat, GLfloat, GLfloat);
  void (*Materialfv)(GLenum, GLenum, const GLfloat*);
  void (*Materialf)(GLenum, GLenum, GLfloat);
  void (*MatrixMode)(GLenum);
  void (*LoadIdentity)();
  void (*PushMatrix)();
  void (*PopMatrix)();
  void (*LoadMatrixd)(const GLdouble*);
  void (*MultMatrixd)(const GLdouble*);
  void (*Translated)(GLdouble, GLdouble, GLdouble);
  void (*Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
  void (*Frustum)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
  void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
  void (*Clear)(GLbitfield);
  void (*Begin)(GLenum);
  void (*End)();
  void (*Vertex3f)(GLfloat, GLfloat, GLfloat);
  void (*Normal3f)(GLfloat, GLfloat, GLfloat);
  void (*DeleteLists)(GLuint, GLsizei);
  GLuint (*GenLists)(GLsizei);
  void (*NewList)(GLuint, GLenum);
  void (*EndList)();
  void (*CallList)(GLuint);
  void (*CullFace)(GLenum);
  void (*BlendFunc)(GLenum, GLenum);
};

// The table in use.
const GLCalls& Gl();
// The library's own entry points (a function the library has not is a call that does nothing).
const GLCalls& RealGLCalls();
// Installs table (null: the real one again); the caller keeps it alive while it is installed.
void SetGLCalls(const GLCalls* table);

} // namespace detail
