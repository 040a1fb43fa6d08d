/*
 * Carries out the view interface by handing calls on to the one window it owns. That window exists
 * only between CreateView and DeleteView, so the forwarding methods test the pointer first.
 * CreateView may be called again at any time: it destroys the former window before it builds the
 * next. Delete ends the window and then the object.
 */
#include "vw3scene/view/view3d.h"

#include "vw3scene/model/document_registration.h"
#include "vw3scene/view/d3_ogl_view.h"

// The object must come from new, as CREATEVIEW3D makes it. No member may be touched after the
// second statement.
void CView3D::Delete() {
  DeleteView();
  delete this;
}

void CView3D::CreateView(TWindow* parent, D3Document* document) {
  // The old view may hold the last use of the same document: the registry would delete it before
  // the new view binds it.
  if (document != nullptr) RegisterDoc(*document);
  DeleteView();
  view_ = new D3OGLView(parent, document);
  // Gives back the temporary use taken above, only after the new view was constructed with the
  // document.
  if (document != nullptr) UnRegisterDoc(*document);
  // Attr must be filled before Create makes the window from it.
  if (parent != nullptr) {
    const TRect client = parent->GetClientRect();
    view_->Attr.W = client.Width();
    view_->Attr.H = client.Height();
  }
  view_->Create();
}

void CView3D::SetDocument(D3Document* document) {
  if (view_ == nullptr) return;
  view_->ReplaceDocument(document);
  view_->Invalidate(true);
}

bool CView3D::IsEmpty() { return view_ == nullptr || view_->GetWindowRect().IsEmpty(); }

void CView3D::Resize(const TRect& rect) {
  if (view_ == nullptr) return;
  if (!view_->SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER)) return;
  // The window system here sends no WM_SIZE of its own: the view's viewport and aspect follow it.
  if (view_->GetHandle() != nullptr) {
    // The client area is measured afresh, since a frame can make it smaller than the window size
    // just set.
    const TRect client = view_->GetClientRect();
    view_->SendMessage(WM_SIZE, 0, MakePointLParam(client.Width(), client.Height()));
  }
}

bool CView3D::GetPictureSize(TRect& rect) { return view_ != nullptr && view_->GetPictureSize(rect); }

void CView3D::KeyPressed(int32_t key) {
  if (view_ != nullptr) view_->KeyPressed(key);
}

LRESULT CView3D::HandleMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
  return view_ != nullptr ? view_->HandleMessage(view_->GetHandle(), message, wParam, lParam) : 0;
}

bool CView3D::GetCommandState(int32_t command, bool& checked) {
  checked = false;
  return view_ != nullptr && view_->GetCommandState(command, checked);
}

void CView3D::DrawToDC(HDC& dc, bool pictureSize) {
  if (view_ != nullptr) view_->DrawToDC(dc, pictureSize);
}

bool CView3D::SaveViewProjection(writer& out) { return view_ != nullptr && view_->SaveViewProjection(out); }

bool CView3D::LoadViewProjection(reader& in) { return view_ != nullptr && view_->LoadViewProjection(in); }

void CView3D::SetPictureSize(const int32_t* size) {
  if (view_ != nullptr && size != nullptr) view_->SetPictureSize(size);
}

void CView3D::EndViewerProcess() {
  if (view_ != nullptr) view_->EndViewerProcess();
}

void CView3D::ResetView() {
  if (view_ != nullptr) view_->ResetView();
}

void CView3D::SetViewScale(double, double, double scale) {
  if (view_ != nullptr) view_->SetViewScale(scale);
}

void CView3D::GetViewScale(double, double* scale) {
  if (view_ != nullptr && scale != nullptr) *scale = view_->GetViewScale();
}

CView3D::~CView3D() = default;

void CView3D::DeleteView() {
  if (view_ == nullptr) return;
  D3OGLView* old = view_;
  // Cleared first, so a call that comes back here during Destroy finds no view. The window goes
  // before the object that handles its messages.
  view_ = nullptr;
  old->Destroy();
  delete old;
}

extern "C" IView3D* CREATEVIEW3D() { return new CView3D(); }
