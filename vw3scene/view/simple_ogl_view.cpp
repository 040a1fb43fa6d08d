/*
 * Runs an OpenGL window that renders into a bitmap surface of its own. PerformCreate sends
 * WM_CREATE, where EvCreate makes the surface, context and palette, and then WM_SIZE, where EvSize
 * sets the surface size, aspect ratio, projection and viewport. EvPaint leads to Paint, which runs
 * the derived class's SetProjection and DrawScene with the context current. A null context is the
 * shared sign that sizing and painting must do no OpenGL work.
 */
#include "vw3scene/view/simple_ogl_view.h"

#include "platform/vw3doc/system/vars.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/gl_extensions.h"
#include "vw3scene/view/opengl_setup.h"

const TResponseTableEntry SimpleOGLView::table[] = {
    EvMessage<SimpleOGLView, &SimpleOGLView::EvEraseBkgnd>(WM_ERASEBKGND),
    EvMessage<SimpleOGLView, &SimpleOGLView::EvCreate>(WM_CREATE),
    EvMessage<SimpleOGLView, &SimpleOGLView::EvSize>(WM_SIZE),
    EvMessage<SimpleOGLView, &SimpleOGLView::EvPaint>(WM_PAINT),
    EvMessage<SimpleOGLView, &SimpleOGLView::EvQueryNewPalette>(WM_QUERYNEWPALETTE),
    EvMessage<SimpleOGLView, &SimpleOGLView::EvPaletteChanged>(WM_PALETTECHANGED),
    {}};

SimpleOGLView::SimpleOGLView(TWindow* parent)
    : TWindow(parent, nullptr, nullptr), context(nullptr), deviceContext(nullptr), clientDC(nullptr),
      palette(nullptr), aspectRatio(1.0) {
  Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

SimpleOGLView::~SimpleOGLView() {
  // A derived class that never got to Destroy still leaves no context behind.
  if (context != nullptr) wglDeleteContext(context);
  // Deleted after the context, which was created on this surface's device context.
  delete clientDC;
  delete palette;
}

// The table here is searched before the base class, so its handlers take precedence; those that
// still want the base behaviour call DefaultProcessing.
bool SimpleOGLView::Find(TEventInfo& info) { return SearchEntries(table, info) || TWindow::Find(info); }

void SimpleOGLView::SetOGLSettings() {
  const detail::GLCalls& gl = detail::Gl();
  gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  gl.Enable(GL_LIGHTING);
  const GLfloat position[4] = {-1.0f, 1.0f, 1.0f, 0.0f};
  gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
  gl.Enable(GL_LIGHT0);
  SetOGLClearColor(nullptr);
}

// The context is released before deletion so that it is not current at that moment. Clearing the
// field makes later paints and sizings return early and keeps the destructor from deleting it
// again.
void SimpleOGLView::OGLClear() {
  wglMakeCurrent(nullptr, nullptr);
  if (context != nullptr) wglDeleteContext(context);
  context = nullptr;
}

// Ignores the device context and rectangle passed in: the whole scene is redrawn into the surface
// each time.
void SimpleOGLView::Paint(TDC&, bool, const TRect&) {
  if (context == nullptr) return;
  CurrentContextScope scope(deviceContext, context);
  if (!scope.IsCurrent()) return;
  const detail::GLCalls& gl = detail::Gl();
  gl.Enable(GL_DEPTH_TEST);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SetProjection();
  DrawScene();
  SwapBuffers(deviceContext);
}

bool SimpleOGLView::EnableWindow(bool enable) { return TWindow::EnableWindow(enable); }

void SimpleOGLView::GetWindowClass(TWindowClass& wc) {
  wc.style |= CS_OWNDC;
  wc.className = GetClassName();
}

const char* SimpleOGLView::GetClassName() { return "SimpleOGLView"; }

bool SimpleOGLView::PerformCreate() {
  if (!TWindow::PerformCreate()) return false;
  if (SendMessage(WM_CREATE) == -1) {
    ::DestroyWindow(GetHandle());
    return false;
  }
  // EvCreate sets neither viewport nor aspect ratio, and EvSize does nothing until a context
  // exists, so this message has to follow WM_CREATE.
  const TRect client = GetClientRect();
  SendMessage(WM_SIZE, 0, MakePointLParam(client.Width(), client.Height()));
  return true;
}

uint32_t SimpleOGLView::ClientPixel(int32_t x, int32_t yFromTop) const {
  return clientDC != nullptr ? clientDC->Pixel(x, yFromTop) : 0;
}

// A nonzero answer tells Windows the background is dealt with, so it is not filled before the
// scene appears.
LRESULT SimpleOGLView::EvEraseBkgnd(WPARAM, LPARAM) { return 1; }

LRESULT SimpleOGLView::EvCreate(WPARAM, LPARAM) {
  if (DefaultProcessing() == -1) return -1;
  if (clientDC == nullptr) clientDC = new detail::WindowSurface();
  if (clientDC->Handle() == nullptr) return -1;
  const TRect client = GetClientRect();
  clientDC->Resize(client.Width(), client.Height());
  deviceContext = clientDC->Handle();
  delete palette;
  palette = nullptr;
  // The surface is a bitmap the window shows: the window's own back buffer.
  context = InitializeOpenGL(deviceContext, 24, false, palette);
  // Failure to get a context does not fail creation: the window exists but paints nothing.
  if (context == nullptr) return 0;
  CurrentContextScope scope(deviceContext, context);
  if (scope.IsCurrent()) {
    // Inside the class this names the virtual method, not the free function in opengl_setup, so a
    // derived class's override applies.
    SetOGLSettings();
    // The entry point can be null, in which case the arrays stay disabled. Client state belongs to
    // the context, so enabling it once here lasts.
    if (GLExtensions::gl.glEnableClientState != nullptr) {
      GLExtensions::gl.glEnableClientState(GL_VERTEX_ARRAY);
      GLExtensions::gl.glEnableClientState(GL_NORMAL_ARRAY);
    }
  }
  return 0;
}

LRESULT SimpleOGLView::EvSize(WPARAM, LPARAM lParam) {
  DefaultProcessing();
  // Width is in the low word and height in the high word: 800 by 600 arrives as 0x02580320.
  const int32_t width = LoWord(static_cast<uintptr_t>(lParam));
  const int32_t height = HiWord(static_cast<uintptr_t>(lParam));
  // An empty client area keeps the previous aspect ratio and avoids dividing by a zero height.
  if (context == nullptr || width < 1 || height < 1) return 0;
  clientDC->Resize(width, height);
  // Set before SetProjection runs, so a derived class can read the new ratio there.
  aspectRatio = double(width) / double(height);
  {
    CurrentContextScope scope(deviceContext, context);
    if (!scope.IsCurrent()) return 0;
    SetProjection();
    detail::Gl().Viewport(0, 0, width, height);
  }
  InvalidateRect(TRect(0, 0, width, height), false);
  return 0;
}

LRESULT SimpleOGLView::EvPaint(WPARAM, LPARAM) {
  TRect update;
  bool erase = false;
  if (!::GetUpdateRect(GetHandle(), update, &erase)) update = GetClientRect();
  // The picture goes to the surface; a recording context would only stand in the way.
  TRecordingDC dc(update);
  Paint(dc, erase, update);
  // Clears the update region; otherwise Windows would keep sending WM_PAINT.
  ValidateRect();
  return 0;
}

LRESULT SimpleOGLView::EvQueryNewPalette(WPARAM, LPARAM) {
  DefaultProcessing();
  if (palette == nullptr) return 0;
  SelectPalette(deviceContext, *palette, false);
  if (RealizePalette(deviceContext) == 0) return 0;
  Invalidate(false);
  return 1;
}

LRESULT SimpleOGLView::EvPaletteChanged(WPARAM changer, LPARAM) {
  DefaultProcessing();
  // Realizing a palette itself causes WM_PALETTECHANGED, so reacting to this window's own change
  // could go round endlessly.
  if (palette == nullptr || reinterpret_cast<HWND>(changer) == GetHandle()) return 0;
  SelectPalette(deviceContext, *palette, false);
  // UpdateColors remaps the existing pixels to the changed system palette without redrawing the
  // scene.
  if (RealizePalette(deviceContext) != 0) UpdateColors(deviceContext);
  return 0;
}
