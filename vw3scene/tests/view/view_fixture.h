// What the tests of the model view's input, commands and interface share: a host window that keeps
// the view's notifications, part documents of the box fixture, and a view made in it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/scene/part_document.h"
#include "vw3scene/model/document.h"
#include "vw3scene/view/d3_ogl_view.h"
#include "vw3scene/view/projection.h"
#include "vw3scene/view/view_commands.h"

namespace viewtest {

constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 96;

// A top-level window at the screen's corner that keeps the view's notifications and the messages
// handed on to it.
class Host : public TWindow {
public:
  Host() : TWindow(nullptr) {
    Attr.W = 400;
    Attr.H = 300;
    Create();
  }
  LRESULT HandleMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_VIEW_SCALE || message == WM_VIEW_PAINTED || message == WM_VIEW_TO_PARENT_1 ||
        message == WM_VIEW_TO_PARENT_2) {
      messages.push_back({message, wParam, lParam});
      return message == WM_VIEW_TO_PARENT_1 ? 17 : message == WM_VIEW_TO_PARENT_2 ? 23 : 0;
    }
    return TWindow::HandleMessage(window, message, wParam, lParam);
  }
  struct Heard {
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Heard> messages;
};

// The box fixture, with the intersection edges its faces' grids need.
inline const MbSolid& Box() {
  static MbSolid* box = testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 100, 60, 40, testkit::BrepForm::Bare));
  return *box;
}

// A part document of the box, read through the host's factory; the caller's until a view binds it.
inline D3Document* ReadBoxPart() {
  std::unique_ptr<Catalog> catalog =
      testkit::MakeCatalog(testkit::MakePartImage(testkit::PartContent(Box())));
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
  return dynamic_cast<D3Document*>(reader->ReadDocument());
}

// The window point (x, y from the bottom, depth) of a model point under a projection.
inline void ProjectPoint(const MbCartPoint3D& q, const ViewProjection& vp, double& x, double& y, double& z) {
  MbMatrix3D projection;
  EXPECT_TRUE(CalculateProjectionMatrix(kWidth, kHeight, vp, projection));
  const MbMatrix3D model = vp.placement.GetMatrixInto();
  double m[16], p[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      m[4 * r + c] = model.El(r, c);
      p[4 * r + c] = projection.El(r, c);
    }
  const int32_t viewport[4] = {0, 0, kWidth, kHeight};
  glu_Project(q.x, q.y, q.z, m, p, viewport, &x, &y, &z);
}

class ViewTest : public ::testing::Test {
public:
  void TearDown() override {
    if (view != nullptr) {
      view->Destroy();
      delete view;
    }
  }
  // A created view of the box part in `mode`, from orientation 1, fitted.
  D3OGLView& Open(uint32_t mode = renderWireFrame) {
    view = new D3OGLView(&host, ReadBoxPart());
    view->Attr.W = kWidth;
    view->Attr.H = kHeight;
    EXPECT_TRUE(view->Create());
    view->GetProjection().mode = mode;
    MakeStandartOrts(1, view->GetProjection().placement);
    view->FitProjection(view->GetModelBox(), true);
    return *view;
  }
  void Paint() { ::SendMessage(view->GetHandle(), WM_PAINT); }
  LRESULT Send(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return view->HandleMessage(view->GetHandle(), message, wParam, lParam);
  }
  void Command(uint32_t id) { Send(WM_COMMAND, id, 0); }
  template <class Record>
  LRESULT SendRecord(uint32_t message, const Record& record) {
    return Send(message, 0, reinterpret_cast<LPARAM>(new Record(record)));
  }
  // Whether the view asked to be repainted since the last paint or validation.
  bool RepaintAsked() const {
    TRect r;
    return ::GetUpdateRect(view->GetHandle(), r);
  }

  Host host;
  D3OGLView* view = nullptr;
};

inline bool Near(const MbVector3D& a, const MbVector3D& b, double eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}
inline bool Near(const MbCartPoint3D& a, const MbCartPoint3D& b, double eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// v turned by `angle` about the unit direction k (right-handed).
inline MbVector3D Turned(const MbVector3D& v, const MbVector3D& k, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + (k | v) * s + k * ((k * v) * (1 - c));
}

} // namespace viewtest
