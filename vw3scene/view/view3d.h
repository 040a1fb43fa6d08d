// The view interface: what a host sees of a 3D view. CREATEVIEW3D gives an IView3D; the host makes
// the view window with CreateView and then drives the view only through the interface's slots.
//
// Host duties
// - The parent window given to CreateView must outlive the view window: end the interface (Delete)
//   or make a new view before the parent goes.
// - A document bound to a view is registered in the open-document registry; once its last view
//   lets it go (another document bound, the view destroyed) the registry deletes it. The host must
//   not delete a document it handed to a view.
// - After each paint the view sends its parent 0x550 (lParam the address of a copy of the view
//   scale, a double, valid only during the call) and then 0x551; the parent window answers them.
//   0x700 and 0x701 sent to the view are handed on to the parent unchanged.
// - The records 0x600 and 0x603 to 0x606 are made with new and freed by the view inside this
//   process only: never post them, and never send them from another process.
//
// Every slot but Delete, CreateView and IsEmpty works on the view window; before CreateView they do
// nothing and answer false, 0 or null (GetCommandState reports unchecked).
#pragma once

#include <cstdint>

#include "platform/gdi/device_context.h"
#include "platform/vw3doc/tape.h"
#include "platform/winui/classlib/window.h"

class D3Document;
class D3OGLView;

class IView3D {
public:
  // Deletes the view window, if any, and then the interface object itself.
  virtual void Delete() = 0;
  // Deletes the view window there was, then makes one for `parent` and `document`, of the parent's
  // client size, and creates its window.
  virtual void CreateView(TWindow* parent, D3Document* document) = 0;
  // Ends the viewer process, binds `document` and repaints the whole window with erasing.
  virtual void SetDocument(D3Document* document) = 0;
  // True without a view window or when its window rectangle is empty.
  virtual bool IsEmpty() = 0;
  // The window's size := the rectangle's width and height; its position and Z order kept.
  virtual void Resize(const TRect& rect) = 0;
  // The size of the model's picture at the current view scale.
  virtual bool GetPictureSize(TRect& rect) = 0;
  // Keyboard turning and moving (arrow keys).
  virtual void KeyPressed(int32_t key) = 0;
  // The view window's message handling; 0 without a view.
  virtual LRESULT HandleMessage(uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
  // Whether `command` is enabled, and in `checked` whether it shows checked.
  virtual bool GetCommandState(int32_t command, bool& checked) = 0;
  // Draws the view into `dc`, in the picture size when asked.
  virtual void DrawToDC(HDC& dc, bool pictureSize) = 0;
  // Entry 205 of the document being written or read; false on a bad stream.
  virtual bool SaveViewProjection(writer& out) = 0;
  virtual bool LoadViewProjection(reader& in) = 0;
  // Stores the picture size (two ints: width, height) used when DrawToDC is not asked for the
  // picture size; a null pointer is nothing.
  virtual void SetPictureSize(const int32_t* size) = 0;
  virtual void EndViewerProcess() = 0;
  virtual D3OGLView* GetWindow() = 0;
  // Fits the view to the model box, drops the display list except in shaded mode and repaints.
  virtual void ResetView() = 0;
  // Stores `scale` as the view scale, any double (the next paint computes it anew). The first two
  // arguments are not used.
  virtual void SetViewScale(double unused1, double unused2, double scale) = 0;
  // Writes the view scale into *scale; a null pointer gets nothing. The first argument is not used.
  virtual void GetViewScale(double unused, double* scale) = 0;

protected:
  // Ended by Delete only.
  ~IView3D() = default;
};

// The interface over one view window, owned (null until the first CreateView).
class CView3D final : public IView3D {
public:
  CView3D() : view_(nullptr) {}
  CView3D(const CView3D&) = delete;
  CView3D& operator=(const CView3D&) = delete;

  void Delete() override;
  void CreateView(TWindow* parent, D3Document* document) override;
  void SetDocument(D3Document* document) override;
  bool IsEmpty() override;
  void Resize(const TRect& rect) override;
  bool GetPictureSize(TRect& rect) override;
  void KeyPressed(int32_t key) override;
  LRESULT HandleMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  bool GetCommandState(int32_t command, bool& checked) override;
  void DrawToDC(HDC& dc, bool pictureSize) override;
  bool SaveViewProjection(writer& out) override;
  bool LoadViewProjection(reader& in) override;
  void SetPictureSize(const int32_t* size) override;
  void EndViewerProcess() override;
  D3OGLView* GetWindow() override { return view_; }
  void ResetView() override;
  void SetViewScale(double unused1, double unused2, double scale) override;
  void GetViewScale(double unused, double* scale) override;

private:
  ~CView3D();
  // Destroys the view window and deletes it.
  void DeleteView();

  D3OGLView* view_;
};

// The host's factory: a new interface without a view, the caller's, ended with Delete.
extern "C" IView3D* CREATEVIEW3D();
