// The OpenGL window: a child window that owns a rendering context for its client area, keeps the
// aspect ratio and viewport in step with its size, and on every paint clears and runs the
// projection set-up and the scene that a derived class supplies. It never erases through GDI.
//
// The window draws into a pixel surface of its own, sized with its client area (ClientPixel reads
// it). The context is current only inside creation, sizing and painting.
#pragma once

#include <cstdint>

#include "platform/gdi/palette.h"
#include "platform/wgl/context.h"
#include "platform/winui/classlib/window.h"
#include "vw3scene/view/detail/window_surface.h"

// What a window class is registered with.
struct TWindowClass {
  uint32_t style = 0;
  const char* className = nullptr;
};

class SimpleOGLView : public TWindow {
public:
  // No context, surface or palette yet; aspect ratio 1; WS_CLIPCHILDREN | WS_CLIPSIBLINGS added to
  // the child style.
  explicit SimpleOGLView(TWindow* parent);
  // Deletes the surface and the palette (the context is the derived class's to delete on Destroy).
  ~SimpleOGLView() override;

  bool Find(TEventInfo& info) override;
  // Two-sided lighting, lighting on, GL_LIGHT0 at (-1, 1, 1, 0) and on, the clear colour the
  // work-window colour.
  virtual void SetOGLSettings();
  virtual void SetProjection() = 0;
  virtual void DrawScene() = 0;
  // Releases the current context and deletes the window's context.
  virtual void OGLClear();

  // Makes the context current, enables depth testing, clears colour and depth, runs the projection
  // set-up and the scene, swaps buffers and releases the context. Without a context it draws
  // nothing: OpenGL is never called with no context current.
  void Paint(TDC& dc, bool erase, const TRect& rect) override;
  bool EnableWindow(bool enable) override;
  // The base class with CS_OWNDC, named "SimpleOGLView".
  virtual void GetWindowClass(TWindowClass& wc);
  const char* GetClassName() override;
  // Makes the handle, then sends WM_CREATE (the window is destroyed when it answers -1) and a
  // WM_SIZE of its client size, as the window system does when it creates a window.
  bool PerformCreate() override;

  HGLRC GetContext() const { return context; }
  HDC GetDeviceContext() const { return deviceContext; }
  double GetAspectRatio() const { return aspectRatio; }
  // The colour (0x00BBGGRR) of a pixel of the client area as last painted (y from the top); 0
  // outside it or before creation.
  uint32_t ClientPixel(int32_t x, int32_t yFromTop) const;

protected:
  LRESULT EvEraseBkgnd(WPARAM, LPARAM);
  LRESULT EvCreate(WPARAM, LPARAM);
  LRESULT EvSize(WPARAM, LPARAM);
  LRESULT EvPaint(WPARAM, LPARAM);
  LRESULT EvQueryNewPalette(WPARAM, LPARAM);
  LRESULT EvPaletteChanged(WPARAM changer, LPARAM);

  HGLRC context;
  HDC deviceContext;
  detail::WindowSurface* clientDC; // owned
  TPalette* palette;               // owned
  double aspectRatio;

private:
  static const TResponseTableEntry table[];
};
