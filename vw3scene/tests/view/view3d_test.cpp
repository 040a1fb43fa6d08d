// The view interface: the factory, the slots without a view, creating, replacing and sizing the
// view window, and the slots that reach the view.
#include "vw3scene/view/view3d.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/gdi/vector_context.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "vw3scene/model/document_registration.h"
#include "vw3scene/tests/view/view_fixture.h"

namespace {

using namespace viewtest;

// The interface, ended with Delete.
struct Interface {
  Interface() : view(CREATEVIEW3D()) {}
  // The view ends through its own Delete. In the window tests this happens at the end of the test
  // body, before the fixture destroys the host window.
  ~Interface() { view->Delete(); }
  IView3D* operator->() const { return view; }
  IView3D* view;
};

TEST(View3D, TheFactoryIsExportedUnderItsPlainName) {
  // The lookup is by the exact unmangled name, so it finds nothing if the factory loses its C
  // linkage or is no longer exported.
  void* symbol = dlsym(RTLD_DEFAULT, "CREATEVIEW3D");
  ASSERT_NE(symbol, nullptr);
  IView3D* view = reinterpret_cast<IView3D* (*)()>(symbol)();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsEmpty());
  view->Delete();
}

// Before CreateView every slot that needs the view does nothing and answers false, 0 or null.
TEST(View3D, SlotsWithoutAViewDoNothing) {
  Interface i;
  EXPECT_TRUE(i->IsEmpty());
  EXPECT_EQ(i->GetWindow(), nullptr);
  i->SetDocument(nullptr);
  i->Resize(TRect(0, 0, 10, 10));
  TRect rect(1, 2, 3, 4);
  EXPECT_FALSE(i->GetPictureSize(rect));
  i->KeyPressed(VK_LEFT);
  EXPECT_EQ(i->HandleMessage(WM_COMMAND, CM_VIEW_FIT, 0), 0);
  EXPECT_EQ(i->HandleMessage(WM_VIEW_MOVE, 0, reinterpret_cast<LPARAM>(nullptr)), 0);
  // Starts as true so that the false expected below must have been written by the call.
  bool checked = true;
  EXPECT_FALSE(i->GetCommandState(CM_VIEW_MODE_WIRE, checked));
  EXPECT_FALSE(checked);
  HDC dc = CreateMetafileDC();
  i->DrawToDC(dc, true);
  DeleteDC(dc);
  Catalog catalog{EntryName(4)};
  EXPECT_FALSE(i->SaveViewProjection(catalog.Out()));
  EXPECT_FALSE(i->LoadViewProjection(catalog.In()));
  // Covers the save above: a refused save must not leave an empty entry behind.
  EXPECT_EQ(catalog.FindFile(EntryName(205)), nullptr);
  const int32_t size[2] = {10, 20};
  i->SetPictureSize(size);
  i->EndViewerProcess();
  i->ResetView();
  i->SetViewScale(1, 2, 3);
  // A marker value: without a view the output is left as it was, not set to 0.
  double scale = 7.5;
  i->GetViewScale(0, &scale);
  EXPECT_EQ(scale, 7.5);
  EXPECT_TRUE(i->IsEmpty());
}

class View3DWindow : public ::testing::Test {
protected:
  Host host;
};

TEST_F(View3DWindow, CreateViewMakesAWindowOfTheParentsClientSize) {
  Interface i;
  D3Document* doc = ReadBoxPart();
  i->CreateView(&host, doc);
  ASSERT_NE(i->GetWindow(), nullptr);
  EXPECT_FALSE(i->IsEmpty());
  EXPECT_EQ(i->GetWindow()->GetDocument(), doc);
  const TRect client = host.GetClientRect();
  EXPECT_EQ(i->GetWindow()->GetClientRect().Size(), client.Size());
  EXPECT_NE(i->GetWindow()->GetContext(), nullptr);
  EXPECT_EQ(GetReferenceCount(*doc), 1u);
}

// The first window goes before the new one is made; the same document again survives the swap.
TEST_F(View3DWindow, ASecondCreateViewReplacesTheFirstWindow) {
  Interface i;
  D3Document* doc = ReadBoxPart();
  i->CreateView(&host, doc);
  // The handle is kept instead of the window pointer, because the window object is gone after the
  // second CreateView.
  const HWND first = i->GetWindow()->GetHandle();
  i->CreateView(&host, doc);
  // A new window may be given the old handle's value, so a live handle alone proves nothing. The
  // check fails just when the handle is still a child of the host and belongs to a window other
  // than the current view.
  EXPECT_FALSE(IsWindow(first) && GetParent(first) == host.GetHandle() &&
               TWindow::GetWindowPtr(first) != i->GetWindow());
  ASSERT_NE(i->GetWindow(), nullptr);
  EXPECT_EQ(host.GetChildren().size(), 1u);
  // Passing the same document twice leaves the count at 1: the new window's hold takes the place
  // of the old one's and does not add to it.
  EXPECT_EQ(GetReferenceCount(*doc), 1u);
  EXPECT_EQ(i->GetWindow()->GetDocument(), doc);
  // Collecting again reads the document after the swap. One lump shows that it was not freed with
  // the first window.
  i->GetWindow()->CollectLumps();
  EXPECT_EQ(i->GetWindow()->GetLumps().Count(), 1u);
  D3Document* other = ReadBoxPart();
  i->CreateView(&host, other);
  EXPECT_EQ(host.GetChildren().size(), 1u);
  EXPECT_EQ(i->GetWindow()->GetDocument(), other);
}

TEST_F(View3DWindow, ResizeKeepsThePositionAndTheZOrder) {
  Interface i;
  i->CreateView(&host, ReadBoxPart());
  TWindow* sibling = new TWindow(&host);
  sibling->Attr.W = 20;
  sibling->Attr.H = 20;
  ASSERT_TRUE(sibling->Create());
  D3OGLView* w = i->GetWindow();
  ASSERT_TRUE(w->MoveWindow(10, 20, 100, 80));
  // The sibling is put on top, so a Resize that raised the view would change the first window in
  // the order.
  ASSERT_TRUE(sibling->BringWindowToTop());
  const HWND first = GetWindow(w->GetHandle(), GW_HWNDFIRST);
  // Just the size of this rectangle counts: 350 - 300 = 50 wide and 340 - 300 = 40 high. Its
  // corner (300, 300) must be ignored.
  i->Resize(TRect(300, 300, 350, 340));
  TRect r;
  GetWindowRect(w->GetHandle(), r);
  TPoint topLeft = r.TopLeft();
  // GetWindowRect answers in screen coordinates, while the position given to MoveWindow is
  // relative to the host.
  ScreenToClient(host.GetHandle(), topLeft);
  EXPECT_EQ(topLeft, TPoint(10, 20));
  EXPECT_EQ(r.Size(), TSize(50, 40));
  EXPECT_EQ(GetWindow(w->GetHandle(), GW_HWNDFIRST), first);
  EXPECT_EQ(first, sibling->GetHandle());
  EXPECT_DOUBLE_EQ(w->GetAspectRatio(), 50.0 / 40.0);
}

TEST_F(View3DWindow, SlotsReachTheView) {
  Interface i;
  i->CreateView(&host, ReadBoxPart());
  D3OGLView* w = i->GetWindow();
  // Commands and records through HandleMessage.
  i->HandleMessage(WM_COMMAND, CM_VIEW_MODE_SHADED, 0);
  EXPECT_EQ(w->GetProjection().mode, uint32_t(renderShaded));
  // A record message with a null record is accepted with a view as well, and answers 0.
  EXPECT_EQ(i->HandleMessage(WM_VIEW_WHEEL, 0, 0), 0);
  bool checked = false;
  EXPECT_TRUE(i->GetCommandState(CM_VIEW_MODE_SHADED, checked));
  EXPECT_TRUE(checked);
  // The process ended by its slot.
  i->HandleMessage(WM_COMMAND, CM_VIEW_PROCESS_MOVE, 0);
  ASSERT_NE(w->GetViewerProcess(), nullptr);
  i->EndViewerProcess();
  EXPECT_EQ(w->GetViewerProcess(), nullptr);
  // The scale: stored as given (the padding ignored), read back, replaced by a paint.
  i->SetViewScale(123, 456, 2.5);
  double scale = 0;
  i->GetViewScale(789, &scale);
  EXPECT_EQ(scale, 2.5);
  // A null output pointer must be accepted.
  i->GetViewScale(0, nullptr);
  ::SendMessage(w->GetHandle(), WM_PAINT);
  i->GetViewScale(0, &scale);
  EXPECT_NE(scale, 2.5);
  EXPECT_GT(scale, 0.0);
  // Keys and the reset.
  w->GetProjection().orientation = 2;
  i->KeyPressed(VK_LEFT);
  EXPECT_EQ(w->GetProjection().orientation, -1);
  w->GetProjection().zoom = 4;
  i->ResetView();
  EXPECT_EQ(w->GetProjection().zoom, 1.0);
  // A new document: bound, the process ended, the window to be repainted with erasing.
  i->HandleMessage(WM_COMMAND, CM_VIEW_PROCESS_ZOOM, 0);
  // Clears the update region, so the region found after SetDocument can come just from that call.
  w->ValidateRect();
  D3Document* other = ReadBoxPart();
  i->SetDocument(other);
  EXPECT_EQ(w->GetDocument(), other);
  EXPECT_EQ(w->GetViewerProcess(), nullptr);
  TRect update;
  bool erase = false;
  EXPECT_TRUE(::GetUpdateRect(w->GetHandle(), update, &erase));
  EXPECT_TRUE(erase);
}

// The picture follows the stored scale until a paint measures it again.
TEST_F(View3DWindow, DrawToDCInThePictureSizeUsesTheStoredScale) {
  Interface i;
  i->CreateView(&host, ReadBoxPart());
  TRect natural, doubled, painted;
  // At scale 1 the picture has its natural size, and the sizes at other scales are compared with
  // it. The tolerance of 1 allows for rounding to whole pixels.
  i->SetViewScale(0, 0, 1.0);
  ASSERT_TRUE(i->GetPictureSize(natural));
  i->SetViewScale(0, 0, 2.0);
  ASSERT_TRUE(i->GetPictureSize(doubled));
  EXPECT_NEAR(doubled.Width(), 2 * natural.Width(), 1);
  EXPECT_NEAR(doubled.Height(), 2 * natural.Height(), 1);
  HDC dc = CreateImageDC(doubled.Width(), doubled.Height());
  i->DrawToDC(dc, true);
  DeleteDC(dc);
  ::SendMessage(i->GetWindow()->GetHandle(), WM_PAINT);
  double scale = 0;
  // Reads the scale the paint has just measured; the picture size asked for next must follow this
  // value and not the 2.0 stored before.
  i->GetViewScale(0, &scale);
  ASSERT_TRUE(i->GetPictureSize(painted));
  EXPECT_NEAR(painted.Width(), natural.Width() * scale, 1);
}

} // namespace
