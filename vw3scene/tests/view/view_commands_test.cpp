// The model view's commands and records: which of them keep the display list, the command states,
// the standard orientations, zooming, keyboard turning and moving, turning by records, printing and
// the view projection of entry 205.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/vwprint/print_view.h"
#include "platform/winui/window/message_queue.h"
#include "testkit/scene/assembly_document.h"
#include "vw3curve/base/math3d.h"
#include "vw3scene/tests/view/view_fixture.h"
#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"

namespace {

using namespace viewtest;

// The middle of the model box. The tests use it as the point that fitting centres on and that
// turns go about, so it is valid only while the box is not empty.
MbCartPoint3D Centre(const D3OGLView& v) {
  const MbCube& b = v.GetModelBox();
  return MbCartPoint3D((b.pmin.x + b.pmax.x) / 2, (b.pmin.y + b.pmax.y) / 2, (b.pmin.z + b.pmax.z) / 2);
}

// Holds modifier keys for its lifetime.
class Keys {
public:
  // The previous modifiers are saved and put back by the destructor, so a failed assertion that
  // leaves the test early does not leave a key held for the next one.
  explicit Keys(uint32_t modifiers) : saved_(SetKeyModifiers(modifiers)) {}
  ~Keys() { SetKeyModifiers(saved_); }

private:
  uint32_t saved_;
};

// What a command or record does to the display list.
enum class ListRule {
  // These rules are turned into a yes or no by the switch in the test, from the mode, the
  // perspective and the moving flag of the combination at hand.
  kept,
  droppedExceptShaded,
  alwaysDropped,
  droppedWithPerspectiveWhileStill, // except shaded
  droppedWithPerspective,           // except shaded
  droppedWhenTheModeChanges,        // to `mode` of the row
};

struct ListRow {
  std::string name;
  ListRule rule;
  // Acts on the view; `moving` is the moving field of a record that has one.
  std::function<void(ViewTest&, bool moving)> act;
  // Read just for the rule that depends on a change of mode; the other rows leave it at 0.
  uint32_t mode = 0;
};

class DisplayListRule : public ViewTest {
protected:
  void Act(const ListRow& row, bool moving) { row.act(*this, moving); }
  // The lambda captures the id by value, because the row is run long after this function has
  // returned.
  static ListRow CommandRow(uint32_t id, ListRule rule, uint32_t mode = 0) {
    return {"command " + std::to_string(id), rule, [id](ViewTest& t, bool) { t.Command(id); }, mode};
  }
  static ListRow KeyRow(const char* name, uint32_t key, uint32_t modifiers, ListRule rule) {
    return {name, rule, [key, modifiers](ViewTest& t, bool) {
              // Held for exactly the length of the key press, so the modifiers are down when the
              // view handles the key and are up again for the next row.
              Keys held(modifiers);
              t.view->KeyPressed(static_cast<int32_t>(key));
            }};
  }
};

TEST_F(DisplayListRule, EveryCommandAndRecordKeepsOrDropsTheListAsItsRowSays) {
  using R = ListRule;
  std::vector<ListRow> rows = {
      CommandRow(CM_VIEW_END_PROCESS, R::kept),
      CommandRow(CM_VIEW_PROCESS_MOVE, R::kept),
      CommandRow(CM_VIEW_PROCESS_ZOOM, R::kept),
      CommandRow(CM_VIEW_PROCESS_1541, R::kept),
      CommandRow(CM_VIEW_PROCESS_1542, R::kept),
      CommandRow(CM_VIEW_PROCESS_TURN, R::kept),
      CommandRow(CM_VIEW_REFRESH, R::droppedExceptShaded),
      CommandRow(CM_VIEW_FIT, R::droppedExceptShaded),
      CommandRow(CM_VIEW_ZOOM_IN, R::kept),
      CommandRow(CM_VIEW_ZOOM_OUT, R::kept),
      CommandRow(CM_VIEW_TURN_PLUS_10, R::droppedExceptShaded),
      CommandRow(CM_VIEW_TURN_MINUS_10, R::droppedExceptShaded),
      CommandRow(CM_VIEW_TURN_PLUS_90, R::droppedExceptShaded),
      CommandRow(CM_VIEW_TURN_MINUS_90, R::droppedExceptShaded),
      CommandRow(CM_VIEW_ROTATE_LEFT, R::droppedExceptShaded),
      CommandRow(CM_VIEW_ROTATE_RIGHT, R::droppedExceptShaded),
      CommandRow(CM_VIEW_PERSPECTIVE, R::droppedExceptShaded),
      CommandRow(CM_VIEW_EXPLODED, R::alwaysDropped),
      CommandRow(CM_VIEW_PRINT, R::kept),
      {"zoom record", R::kept,
       [](ViewTest& t, bool) {
         t.SendRecord(WM_VIEW_ZOOM, ViewZoomRecord{1.5, 0, 0, false, true});
       }},
      {"zoom record about a point", R::kept,
       [](ViewTest& t, bool) {
         // The fourth field asks for zooming about the point (10, 20). The fifth, false here,
         // makes the number a target view scale; true in the row before makes it a factor.
         t.SendRecord(WM_VIEW_ZOOM, ViewZoomRecord{2.0, 10, 20, true, false});
       }},
      {"colours changed", R::alwaysDropped, [](ViewTest& t, bool) { t.Send(WM_VIEW_COLOURS_CHANGED); }},
      {"move record", R::droppedWithPerspectiveWhileStill,
       [](ViewTest& t, bool moving) {
         t.SendRecord(WM_VIEW_MOVE, ViewMoveRecord{5, -3, moving});
       }},
      {"turn record", R::kept,
       [](ViewTest& t, bool moving) {
         t.SendRecord(WM_VIEW_TURN, ViewTurnRecord{5, -3, 70, 40, moving});
       }},
      {"second turn record", R::kept,
       [](ViewTest& t, bool moving) {
         t.SendRecord(WM_VIEW_TURN_2, ViewTurnRecord{-2, 7, 30, 40, moving});
       }},
      {"wheel record", R::droppedWithPerspectiveWhileStill,
       [](ViewTest& t, bool moving) {
         t.SendRecord(WM_VIEW_WHEEL, ViewWheelRecord{0, 3, moving});
       }},
      {"wheel record without a step", R::droppedWithPerspectiveWhileStill,
       [](ViewTest& t, bool moving) {
         // A step of 0 is not ignored: with moving false it still drops the list in perspective,
         // like a wheel record that does zoom.
         t.SendRecord(WM_VIEW_WHEEL, ViewWheelRecord{0, 0, moving});
       }},
      {"records without their record", R::kept,
       [](ViewTest& t, bool) {
         // Sent without parameters, so the view finds a null record and must leave the list alone.
         for (uint32_t m : {WM_VIEW_ZOOM, WM_VIEW_MOVE, WM_VIEW_TURN, WM_VIEW_TURN_2, WM_VIEW_WHEEL})
           t.Send(m);
       }},
      {"messages for the parent", R::kept,
       [](ViewTest& t, bool) {
         t.Send(WM_VIEW_TO_PARENT_1);
         t.Send(WM_VIEW_TO_PARENT_2);
       }},
      KeyRow("plain arrow", VK_LEFT, modNone, R::droppedWithPerspective),
      KeyRow("shifted arrow", VK_UP, modShift, R::droppedWithPerspective),
      KeyRow("arrow with Ctrl", VK_RIGHT, modCtrl, R::droppedExceptShaded),
      KeyRow("arrow with Ctrl and Shift", VK_DOWN, modCtrl | modShift, R::droppedExceptShaded),
      KeyRow("arrow with Space", VK_LEFT, modSpace, R::droppedExceptShaded),
      KeyRow("another key", VK_F2, modCtrl, R::kept),
  };
  // Orientation commands are 2 apart: the seven ids run from the first to the first plus 12.
  for (uint32_t n = 0; n < 7; ++n)
    rows.push_back(CommandRow(CM_VIEW_ORIENTATION_1 + 2 * n, R::droppedExceptShaded));
  // The mode commands are 2 apart as well, and m is also the mode that the row's rule compares
  // with.
  for (uint32_t m = 0; m < 4; ++m)
    rows.push_back(CommandRow(CM_VIEW_MODE_WIRE + 2 * m, R::droppedWhenTheModeChanges, m));

  // One view serves all the rows, so each of the 4 x 2 x 2 = 16 combinations per row has to reset
  // whatever an earlier action may have changed.
  D3OGLView& v = Open();
  for (const ListRow& row : rows)
    for (uint32_t mode = 0; mode < 4; ++mode)
      for (bool perspective : {false, true})
        for (bool moving : {false, true}) {
          // An earlier row may have started a process; it must not still be running when the next
          // action is judged.
          v.EndViewerProcess();
          ViewProjection& vp = v.GetProjection();
          vp.mode = mode;
          vp.perspective = perspective;
          vp.orientation = 1;
          // Origin and axes are set anew before the fit, since moving and turning rows shift both
          // and would otherwise add up over the loop.
          vp.placement.origin = MbCartPoint3D(0, 0, 0);
          MakeStandartOrts(1, vp.placement);
          v.FitProjection(v.GetModelBox(), true);
          // A paint while moving builds the list in every mode.
          v.SetMoving(true);
          Paint();
          ASSERT_NE(v.GetDisplayList(), 0u);
          // Counts builds instead of comparing list numbers, because OpenGL may give a new list
          // the number of a deleted one.
          const unsigned before = v.GetListBuildCount();
          // The first paint needed the view moving to get a list. From here the flag has the value
          // under which the action is to be judged.
          v.SetMoving(moving);
          Act(row, moving);
          // The second paint is also made moving, so that it rebuilds a missing list in shaded
          // mode too. The count therefore rises exactly when the action dropped the list.
          v.SetMoving(true);
          Paint();
          const bool dropped = v.GetListBuildCount() != before;
          bool expected = false;
          switch (row.rule) {
          case R::kept:
            break;
          case R::droppedExceptShaded:
            expected = mode != renderShaded;
            break;
          case R::alwaysDropped:
            expected = true;
            break;
          case R::droppedWithPerspectiveWhileStill:
            // A move record that ends a drag in perspective drops the list in wire frame mode, but
            // the same record with moving set keeps it, and so does shaded mode.
            expected = perspective && !moving && mode != renderShaded;
            break;
          case R::droppedWithPerspective:
            expected = perspective && mode != renderShaded;
            break;
          case R::droppedWhenTheModeChanges:
            // Shaded mode has no exemption here: going from shaded to wire frame drops the list,
            // while choosing the current mode keeps it.
            expected = row.mode != mode;
            break;
          }
          EXPECT_EQ(dropped, expected) << row.name << ", mode " << mode
                                       << (perspective ? ", perspective" : "") << (moving ? ", moving" : "");
        }
  // The loop leaves the view moving; the flag is put back before the fixture ends the view.
  v.SetMoving(false);
}

TEST_F(ViewTest, CommandStatesFollowTheViewsState) {
  D3OGLView& v = Open();
  struct Case {
    const char* state;
    std::function<void(D3OGLView&)> set;
    uint32_t command;
    bool checked;
    bool enabled;
  };
  // These helpers return setters for the table. The process setter goes through the real command,
  // while the mode and orientation setters write the projection directly.
  const auto process = [this](uint32_t toggle) { return [this, toggle](D3OGLView&) { Command(toggle); }; };
  const auto mode = [](uint32_t m) { return [m](D3OGLView& w) { w.GetProjection().mode = m; }; };
  const auto orientation = [](int32_t n) { return [n](D3OGLView& w) { w.GetProjection().orientation = n; }; };
  // For a part the exploded command is disabled, as there is nothing to take apart. An id that is
  // no view command, such as 12345, answers enabled and unchecked.
  const Case cases[] = {
      {"no process", [](D3OGLView&) {}, CM_VIEW_PROCESS_MOVE, false, true},
      {"moving", process(CM_VIEW_PROCESS_MOVE), CM_VIEW_PROCESS_MOVE, true, true},
      {"moving", process(CM_VIEW_PROCESS_MOVE), CM_VIEW_PROCESS_ZOOM, false, true},
      {"zooming", process(CM_VIEW_PROCESS_ZOOM), CM_VIEW_PROCESS_ZOOM, true, true},
      {"1541", process(CM_VIEW_PROCESS_1541), CM_VIEW_PROCESS_1541, true, true},
      {"1542", process(CM_VIEW_PROCESS_1542), CM_VIEW_PROCESS_1542, true, true},
      {"1542", process(CM_VIEW_PROCESS_1542), CM_VIEW_PROCESS_1541, false, true},
      {"orientation 1", orientation(1), CM_VIEW_ORIENTATION_1, true, true},
      {"orientation 7", orientation(7), CM_VIEW_ORIENTATION_7, true, true},
      {"orientation 7", orientation(7), CM_VIEW_ORIENTATION_1 + 2, false, true},
      {"custom orientation", orientation(-1), CM_VIEW_ORIENTATION_7, false, true},
      {"wire frame", mode(0), CM_VIEW_MODE_WIRE, true, true},
      {"wire frame", mode(0), CM_VIEW_MODE_SHADED, false, true},
      {"background faces", mode(1), CM_VIEW_MODE_BACKGROUND, true, true},
      {"hidden lines", mode(2), CM_VIEW_MODE_HIDDEN, true, true},
      {"shaded", mode(3), CM_VIEW_MODE_SHADED, true, true},
      {"perspective", [](D3OGLView& w) { w.GetProjection().perspective = true; }, CM_VIEW_PERSPECTIVE, true,
       true},
      {"no perspective", [](D3OGLView& w) { w.GetProjection().perspective = false; }, CM_VIEW_PERSPECTIVE,
       false, true},
      {"a part", [](D3OGLView&) {}, CM_VIEW_EXPLODED, false, false},
      {"a part", [](D3OGLView&) {}, CM_VIEW_FIT, false, true},
      {"a part", [](D3OGLView&) {}, 12345, false, true},
  };
  for (const Case& c : cases) {
    // Ends the process started by the row before. The projection is not reset, so a row must set
    // the value it examines.
    v.EndViewerProcess();
    c.set(v);
    // Starts as the opposite of the expected value, so a call that left the flag unwritten would
    // fail.
    bool checked = !c.checked;
    EXPECT_EQ(v.GetCommandState(static_cast<int32_t>(c.command), checked), c.enabled)
        << c.state << " " << c.command;
    EXPECT_EQ(checked, c.checked) << c.state << " " << c.command;
  }
}

// The axes of the standard orientations, and each view fitted: the box centred, filling the
// window along one side.
TEST_F(ViewTest, StandardOrientationsSetTheirAxesAndFitTheModel) {
  // Each row holds two directions of three numbers, which must be perpendicular: in the last row
  // (1, 1, 1) and (1, 0, -1) give 1 + 0 - 1 = 0.
  const double axes[7][6] = {{0, 0, 1, 1, 0, 0},  {0, 0, -1, -1, 0, 0}, {0, 1, 0, 1, 0, 0},
                             {0, -1, 0, 1, 0, 0}, {-1, 0, 0, 0, 0, 1},  {1, 0, 0, 0, 0, -1},
                             {1, 1, 1, 1, 0, -1}};
  D3OGLView& v = Open();
  for (int n = 1; n <= 7; ++n) {
    // Zoom and origin are put far off first, so that the results below must come from the fit and
    // not from what the previous orientation left.
    v.GetProjection().zoom = 3.0;
    v.GetProjection().placement.origin = MbCartPoint3D(500, 500, 500);
    // Clears a pending repaint, so that the one checked further down is the command's own.
    v.ValidateRect();
    Command(CM_VIEW_ORIENTATION_1 + 2 * uint32_t(n - 1));
    const ViewProjection& vp = v.GetProjection();
    EXPECT_EQ(vp.orientation, n);
    MbPlacement3D want;
    want.Init(MbCartPoint3D(0, 0, 0), MbVector3D(axes[n - 1][0], axes[n - 1][1], axes[n - 1][2]),
              MbVector3D(axes[n - 1][3], axes[n - 1][4], axes[n - 1][5]), false);
    MbPlacement3D standard;
    MakeStandartOrts(n, standard);
    // Compares with the literal table and with MakeStandartOrts, so a change to that function
    // cannot slip through by altering both sides of the check.
    for (const MbPlacement3D* p : {&want, &standard}) {
      EXPECT_TRUE(Near(vp.placement.axisX, p->axisX, Math3D::metricEpsilon)) << n;
      EXPECT_TRUE(Near(vp.placement.axisY, p->axisY, Math3D::metricEpsilon)) << n;
      EXPECT_TRUE(Near(vp.placement.axisZ, p->axisZ, Math3D::metricEpsilon)) << n;
    }
    EXPECT_TRUE(Near(vp.placement.origin, Centre(v), Math3D::metricEpsilon)) << n;
    EXPECT_DOUBLE_EQ(vp.zoom, 1.0);
    EXPECT_TRUE(RepaintAsked());
    // The ranges start inverted, so the first corner projected replaces all four limits.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    // The three bits of i choose between the low and high side for x, y and z. For i = 5, binary
    // 101, the corner is high x, low y, high z.
    for (int i = 0; i < 8; ++i) {
      const MbCube& b = v.GetModelBox();
      double x = 0, y = 0, z = 0;
      ProjectPoint(MbCartPoint3D((i & 1) ? b.pmax.x : b.pmin.x, (i & 2) ? b.pmax.y : b.pmin.y,
                                 (i & 4) ? b.pmax.z : b.pmin.z),
                   vp, x, y, z);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    // The middle of the projected corners must be the middle of the window, to a millionth of a
    // pixel.
    EXPECT_NEAR((x0 + x1) / 2, kWidth / 2.0, 1e-6) << n;
    EXPECT_NEAR((y0 + y1) / 2, kHeight / 2.0, 1e-6) << n;
    EXPECT_GE(x0, -1e-6) << n;
    EXPECT_LE(x1, kWidth + 1e-6) << n;
    EXPECT_GE(y0, -1e-6) << n;
    EXPECT_LE(y1, kHeight + 1e-6) << n;
    // One side has to be filled completely. The other may be shorter, since the model and the
    // window seldom share an aspect.
    EXPECT_TRUE(x1 - x0 > kWidth - 1e-6 || y1 - y0 > kHeight - 1e-6)
        << n << ": " << x1 - x0 << " " << y1 - y0;
  }
}

TEST_F(ViewTest, ZoomingStaysInsideItsOpenRange) {
  D3OGLView& v = Open();
  struct Case {
    double zoom, factor, result;
    bool changes;
  };
  // The result must lie strictly between 0.001 and 1000: 1.0 x 999 is taken, 1.0 x 1000 and 900 x
  // 1.2 = 1080 are refused, and so is 0.0011 x 0.8 = 0.00088. A factor that is not a number or is
  // negative is refused too.
  const Case cases[] = {
      {1.0, 1.2, 1.2, true},        {1.0, 0.8, 0.8, true},           {900, 1.2, 900, false},
      {0.0011, 0.8, 0.0011, false}, {1.0, 1000.0, 1.0, false},       {1.0, 999.0, 999.0, true},
      {1.0, 0.001, 1.0, false},     {1.0, std::nan(""), 1.0, false}, {2.0, -1.0, 2.0, false}};
  for (const Case& c : cases) {
    v.GetProjection().zoom = c.zoom;
    v.GetProjection().orientation = 4;
    v.ZoomBy(c.factor);
    EXPECT_DOUBLE_EQ(v.GetProjection().zoom, c.result) << c.zoom << " x " << c.factor;
    // A refused zoom leaves the orientation at 4; an accepted one marks it as custom with -1.
    EXPECT_EQ(v.GetProjection().orientation, c.changes ? -1 : 4) << c.zoom << " x " << c.factor;
  }
  // The zoom commands end the process and zoom by 1 plus or minus 0.2.
  v.GetProjection().zoom = 1.0;
  // A process is started first so that the null check after the zoom command shows that the
  // command ended it.
  Command(CM_VIEW_PROCESS_MOVE);
  Command(CM_VIEW_ZOOM_IN);
  EXPECT_EQ(v.GetViewerProcess(), nullptr);
  Command(CM_VIEW_ZOOM_OUT);
  // Zooming in and then out does not return to the start: 1.2 x 0.8 is 0.96.
  EXPECT_DOUBLE_EQ(v.GetProjection().zoom, 1.2 * 0.8);
  // To a view scale: from the scale there is; one that cannot divide counts as 1.
  Paint();
  const double scale = v.GetViewScale();
  v.GetProjection().zoom = 1.0;
  // Asking for twice the current scale at zoom 1 multiplies the zoom by (2 x scale) / scale = 2.
  v.ZoomToScale(scale * 2);
  EXPECT_NEAR(v.GetProjection().zoom, 2.0, 1e-12);
  // A scale of 0 cannot be divided by. It is replaced by 1, which is also stored, and 3.0 / 1
  // gives a zoom of 3.
  v.SetViewScale(0.0);
  v.GetProjection().zoom = 1.0;
  v.ZoomToScale(3.0);
  EXPECT_DOUBLE_EQ(v.GetViewScale(), 1.0);
  EXPECT_DOUBLE_EQ(v.GetProjection().zoom, 3.0);
}

TEST_F(ViewTest, WheelStepsZoomByAHundredthAndMarkTheOrientation) {
  D3OGLView& v = Open();
  struct Case {
    double zoom;
    int32_t delta;
    double result;
    int32_t orientation;
  };
  // The factor is 1 - delta / 100: a delta of 10 gives 0.9 and -50 gives 1.5. From 999 a delta of
  // -10 would give 1098.9, and a delta of 100 gives 0, so both are refused and the orientation
  // stays 4. A delta of 0 changes no zoom but still marks the orientation.
  const Case cases[] = {
      {1.0, 10, 0.9, -1}, {1.0, -50, 1.5, -1}, {2.0, 0, 2.0, -1}, {999.0, -10, 999.0, 4}, {1.0, 100, 1.0, 4}};
  for (const Case& c : cases) {
    v.GetProjection().zoom = c.zoom;
    v.GetProjection().orientation = 4;
    EXPECT_EQ(SendRecord(WM_VIEW_WHEEL, ViewWheelRecord{0, c.delta, true}), 0);
    EXPECT_DOUBLE_EQ(v.GetProjection().zoom, c.result) << c.delta;
    EXPECT_EQ(v.GetProjection().orientation, c.orientation) << c.delta;
    // The moving flag is taken from the record even where its zoom was refused.
    EXPECT_TRUE(v.IsMoving());
  }
  SendRecord(WM_VIEW_WHEEL, ViewWheelRecord{0, 0, false});
  EXPECT_FALSE(v.IsMoving());
}

// Zooming about a window point puts the model point under it (at the depth of the placement's
// origin) into the origin, with and without a rendering context.
TEST_F(ViewTest, ZoomAboutAPointMovesThatPointIntoTheOrigin) {
  D3OGLView& v = Open();
  Paint();
  // Copied, not referenced, because the new origin has to be projected through the projection as
  // it was before the message.
  const ViewProjection before = v.GetProjection();
  double ox = 0, oy = 0, oz = 0;
  ProjectPoint(before.placement.origin, before, ox, oy, oz);
  SendRecord(WM_VIEW_ZOOM, ViewZoomRecord{2.0, 20, 30, true, true});
  const ViewProjection& after = v.GetProjection();
  EXPECT_DOUBLE_EQ(after.zoom, 2.0);
  double x = 0, y = 0, z = 0;
  // Seen through the old projection, the new origin must lie under the point asked for. The record
  // counts y from the top and the projection from the bottom, hence kHeight - 30. The depth must
  // equal that of the old origin.
  ProjectPoint(after.placement.origin, before, x, y, z);
  EXPECT_NEAR(x, 20.0, 1e-6);
  EXPECT_NEAR(y, kHeight - 30.0, 1e-6);
  EXPECT_NEAR(z, oz, 1e-9);
  // To a view scale: the scale over the view's own.
  v.GetProjection().zoom = 1.0;
  const double scale = v.GetViewScale();
  // The last field is false, so the number is a target scale: half the current one, at zoom 1,
  // gives a zoom of 0.5.
  SendRecord(WM_VIEW_ZOOM, ViewZoomRecord{scale / 2, 0, 0, false, false});
  EXPECT_NEAR(v.GetProjection().zoom, 0.5, 1e-12);

  // Without a context: by the pixel offset from the client centre, in pixel sizes.
  D3OGLView loose(&host, ReadBoxPart());
  loose.Attr.W = kWidth;
  loose.Attr.H = kHeight;
  const MbPlacement3D place = loose.GetProjection().placement;
  // Taken before the message: the shift is measured in the pixel size that held before zooming by
  // 1.5.
  const double pixel = loose.GetPixelSize();
  // Made with new and not deleted by the test, because the message hands the record over to the
  // view.
  ViewZoomRecord* r = new ViewZoomRecord{1.5, 5, 7, true, true};
  EXPECT_EQ(loose.HandleMessage(nullptr, WM_VIEW_ZOOM, 0, reinterpret_cast<LPARAM>(r)), 0);
  const TRect client = loose.GetClientRect();
  // The point's offset from the client centre, with the y part subtracted because window y runs
  // down while the placement's Y runs up.
  const MbCartPoint3D want =
      place.origin +
      (place.axisX * (5 - client.Width() / 2.0) - place.axisY * (7 - client.Height() / 2.0)) * pixel;
  EXPECT_TRUE(Near(loose.GetProjection().placement.origin, want, Math3D::metricEpsilon));
  EXPECT_DOUBLE_EQ(loose.GetProjection().zoom, 1.5);
}

TEST_F(ViewTest, MoveRecordsShiftTheOriginAgainstTheMouse) {
  D3OGLView& v = Open();
  Paint();
  const MbPlacement3D place = v.GetProjection().placement;
  // Read before the message, as the expected shift is 4 and 3 of these pixel sizes.
  const double pixel = v.GetPixelSize();
  SendRecord(WM_VIEW_MOVE, ViewMoveRecord{4, -3, true});
  // The mouse went 4 pixels right and 3 up, so the origin goes 4 to the left along X and 3 down
  // along Y. The model then appears to follow the mouse.
  EXPECT_TRUE(Near(v.GetProjection().placement.origin,
                   place.origin + (place.axisY * -3.0 - place.axisX * 4.0) * pixel, Math3D::metricEpsilon));
  EXPECT_EQ(v.GetProjection().orientation, -1);
  EXPECT_TRUE(v.IsMoving());
  EXPECT_TRUE(RepaintAsked());
}

// Turn records: without Alt one degree per pixel about -(dx Y + dy X) through the model's centre;
// with Alt the angle the mouse swept about the client centre, about Z.
TEST_F(ViewTest, TurnRecordsTurnAboutTheCentreOfTheModel) {
  D3OGLView& v = Open();
  const MbCartPoint3D centre = Centre(v);
  struct Case {
    const char* name;
    uint32_t modifiers;
    ViewTurnRecord record;
    // The turn expected: about Z (with Alt) or about the drag's axis, by the angle.
    bool aboutZ;
    double angle;
  };
  const int32_t cx = kWidth / 2, cy = kHeight / 2;
  // Without Alt the angle is the length of the drag in degrees: (3, 4) gives 5. With Alt the old
  // point is the current one minus the drag. For the quarter turn it goes from (0, 10) to (10, 0)
  // about the centre, whose cross product -100 over 10 x 10 is -1, an angle of minus 90 degrees.
  // If either point is the centre itself, there is no angle and the result is 0.
  const Case cases[] = {
      {"drag", modNone, {3, 4, 0, 0, true}, false, 5 * Math::DEGRAD},
      {"drag up", modNone, {0, -2, 0, 0, false}, false, 2 * Math::DEGRAD},
      {"no drag", modNone, {0, 0, 9, 9, false}, false, 0.0},
      {"Alt at the centre", modAlt, {10, 10, cx, cy, true}, true, 0.0},
      {"Alt from the centre", modAlt, {10, 0, cx + 10, cy, true}, true, 0.0},
      {"Alt a quarter turn", modAlt, {10, -10, cx + 10, cy, true}, true, -Math::PI_2},
      {"Alt the other quarter", modAlt, {-10, 10, cx, cy + 10, true}, true, Math::PI_2},
      {"Alt a little",
       modAlt,
       {0, 1, cx + 10, cy, true},
       true,
       std::asin(10.0 / std::hypot(10.0, -1.0) / 10.0)},
  };
  for (const Case& c : cases) {
    v.GetProjection().orientation = 2;
    MakeStandartOrts(7, v.GetProjection().placement);
    v.GetProjection().placement.origin = MbCartPoint3D(10, -20, 5);
    const MbPlacement3D before = v.GetProjection().placement;
    {
      // The inner block lets go of the modifiers as soon as the message has been handled, before
      // the checks.
      Keys held(c.modifiers);
      EXPECT_EQ(SendRecord(WM_VIEW_TURN, c.record), 0);
    }
    MbVector3D k =
        c.aboutZ ? before.axisZ : -(before.axisY * double(c.record.dx) + before.axisX * double(c.record.dy));
    // A row without a drag gives a zero axis, which cannot be normalised. Its angle is 0, so the
    // axis does not matter.
    if (k.Length() > 0) k.Normalize();
    const MbPlacement3D& after = v.GetProjection().placement;
    const double eps = 1e-9;
    EXPECT_TRUE(Near(after.axisX, Turned(before.axisX, k, c.angle), eps)) << c.name;
    EXPECT_TRUE(Near(after.axisY, Turned(before.axisY, k, c.angle), eps)) << c.name;
    EXPECT_TRUE(Near(after.axisZ, Turned(before.axisZ, k, c.angle), eps)) << c.name;
    // The origin circles the model's centre by the same turn as the axes. Turning the axes alone
    // would make the model swing out of view.
    const MbCartPoint3D origin = centre + Turned(before.origin - centre, k, c.angle);
    EXPECT_TRUE(Near(after.origin, origin, 1e-7)) << c.name;
    // Holds for the rows that turn by 0 as well: the record itself marks the orientation as
    // custom.
    EXPECT_EQ(v.GetProjection().orientation, -1) << c.name;
    EXPECT_EQ(v.IsMoving(), c.record.moving) << c.name;
  }
  // Rounding takes s past -1 here (B = (1, 5), A = (-5, 1)): clamped, a quarter turn.
  {
    MakeStandartOrts(1, v.GetProjection().placement);
    const MbPlacement3D before = v.GetProjection().placement;
    Keys held(modAlt);
    // The cross product is -5 x 5 - 1 x 1 = -26 and both lengths are the root of 26, so the
    // quotient is -1 up to rounding. An arcsine taken just below -1 would be not a number and
    // would spoil the whole placement.
    SendRecord(WM_VIEW_TURN, ViewTurnRecord{6, 4, cx + 1, cy + 5, false});
    EXPECT_TRUE(
        Near(v.GetProjection().placement.axisX, Turned(before.axisX, before.axisZ, -Math::PI_2), 1e-6));
  }
  // With an empty model box a turn does nothing but free its record.
  const_cast<MbCube&>(v.GetModelBox()).SetEmpty();
  v.GetProjection().orientation = 2;
  v.SetMoving(false);
  const MbPlacement3D before = v.GetProjection().placement;
  // This drag would turn by 30 degrees and set the moving flag. With no centre to turn about, the
  // placement, the orientation and the flag must all stay.
  SendRecord(WM_VIEW_TURN_2, ViewTurnRecord{30, 0, 0, 0, true});
  EXPECT_TRUE(Near(v.GetProjection().placement.axisX, before.axisX, 0.0));
  EXPECT_EQ(v.GetProjection().orientation, 2);
  EXPECT_FALSE(v.IsMoving());
}

TEST_F(ViewTest, ArrowKeysTurnWithCtrlOrSpaceAndMoveWithShift) {
  D3OGLView& v = Open();
  Paint();
  const MbCartPoint3D centre = Centre(v);
  const double pixel = v.GetPixelSize();
  struct Case {
    const char* name;
    uint32_t key, modifiers;
    double angle;   // about -(dx Y + dy X) through the centre
    int32_t dx, dy; // of the key
    bool moves;     // by (dy Y - dx X) pixel sizes
  };
  // An arrow stands for a drag of 10 pixels. Space turns by 90 degrees, Shift together with Ctrl
  // or Space by 10, and Shift alone moves. A plain arrow and Ctrl alone change no placement.
  const Case cases[] = {
      {"plain", VK_LEFT, modNone, 0, -10, 0, false},
      {"shift", VK_UP, modShift, 0, 0, -10, true},
      {"shift right", VK_RIGHT, modShift, 0, 10, 0, true},
      {"ctrl alone", VK_DOWN, modCtrl, 0, 0, 10, false},
      {"ctrl shift", VK_RIGHT, modCtrl | modShift, 10 * Math::DEGRAD, 10, 0, false},
      {"space", VK_DOWN, modSpace, Math::PI_2, 0, 10, false},
      {"space shift", VK_LEFT, modSpace | modShift, 10 * Math::DEGRAD, -10, 0, false},
      {"ctrl space", VK_UP, modSpace | modCtrl, Math::PI_2, 0, -10, false},
  };
  for (const Case& c : cases) {
    v.GetProjection().orientation = 3;
    MakeStandartOrts(7, v.GetProjection().placement);
    v.GetProjection().placement.origin = MbCartPoint3D(1, 2, 3);
    const MbPlacement3D before = v.GetProjection().placement;
    {
      Keys held(c.modifiers);
      v.KeyPressed(static_cast<int32_t>(c.key));
    }
    // Exactly one of dx and dy is non-zero in each row, so the axis can be normalised without a
    // check. For rows with angle 0 it has no effect.
    MbVector3D k = -(before.axisY * double(c.dx) + before.axisX * double(c.dy));
    k.Normalize();
    const MbPlacement3D& after = v.GetProjection().placement;
    MbCartPoint3D origin = centre + Turned(before.origin - centre, k, c.angle);
    // The same formula as for a move record of the same dx and dy, so Shift with an arrow acts
    // like a 10 pixel drag.
    if (c.moves) origin = before.origin + (before.axisY * double(c.dy) - before.axisX * double(c.dx)) * pixel;
    EXPECT_TRUE(Near(after.axisX, Turned(before.axisX, k, c.angle), 1e-9)) << c.name;
    EXPECT_TRUE(Near(after.axisZ, Turned(before.axisZ, k, c.angle), 1e-9)) << c.name;
    EXPECT_TRUE(Near(after.origin, origin, 1e-7)) << c.name;
    // Also true of the rows that neither turn nor move; an arrow key is enough to mark the
    // orientation. The Home key checked after the loop is not.
    EXPECT_EQ(v.GetProjection().orientation, -1) << c.name;
  }
  v.GetProjection().orientation = 3;
  v.KeyPressed(VK_HOME);
  EXPECT_EQ(v.GetProjection().orientation, 3);
}

// The Z turns through the centre; with an empty box 6072 to 6078 repaint without turning and
// 6026 and 6028 turn about the origin.
TEST_F(ViewTest, TurnCommandsTurnAboutTheViewAxis) {
  D3OGLView& v = Open();
  struct Case {
    uint32_t command;
    double angle;
    bool emptyBox;
    bool turns;
  };
  const Case cases[] = {{CM_VIEW_TURN_PLUS_10, 10 * Math::DEGRAD, false, true},
                        {CM_VIEW_TURN_MINUS_10, -10 * Math::DEGRAD, false, true},
                        {CM_VIEW_TURN_PLUS_90, Math::PI_2, false, true},
                        {CM_VIEW_TURN_MINUS_90, -Math::PI_2, false, true},
                        {CM_VIEW_ROTATE_LEFT, Math::PI_2, false, true},
                        {CM_VIEW_ROTATE_RIGHT, -Math::PI_2, false, true},
                        {CM_VIEW_TURN_PLUS_10, 0, true, false},
                        {CM_VIEW_TURN_MINUS_90, 0, true, false},
                        {CM_VIEW_ROTATE_LEFT, Math::PI_2, true, true},
                        {CM_VIEW_ROTATE_RIGHT, -Math::PI_2, true, true}};
  for (const Case& c : cases) {
    // Computes the box again, since an earlier row may have emptied it.
    v.CollectLumps();
    if (c.emptyBox) const_cast<MbCube&>(v.GetModelBox()).SetEmpty();
    // With an empty box the two rotate commands fall back to the model's zero point. For the other
    // turn commands the angle in the row is 0, so the centre has no effect.
    const MbCartPoint3D centre = c.emptyBox ? MbCartPoint3D(0, 0, 0) : Centre(v);
    v.GetProjection().orientation = 5;
    MakeStandartOrts(7, v.GetProjection().placement);
    // An origin away from the centre makes a turn about the wrong point visible; if the two
    // coincided, the origin would not move at all.
    v.GetProjection().placement.origin = MbCartPoint3D(7, 8, 9);
    const MbPlacement3D before = v.GetProjection().placement;
    v.ValidateRect();
    Command(c.command);
    MbVector3D k = before.axisZ;
    const MbPlacement3D& after = v.GetProjection().placement;
    EXPECT_TRUE(Near(after.axisX, Turned(before.axisX, k, c.angle), 1e-9)) << c.command;
    EXPECT_TRUE(Near(after.origin, centre + Turned(before.origin - centre, k, c.angle), 1e-7)) << c.command;
    // A command that found no centre repaints but keeps the orientation at 5, since nothing was
    // turned.
    EXPECT_EQ(v.GetProjection().orientation, c.turns ? -1 : 5) << c.command;
    EXPECT_TRUE(RepaintAsked()) << c.command;
  }
}

TEST_F(ViewTest, AModeCommandWithTheCurrentModeDoesNothing) {
  D3OGLView& v = Open(renderBackgroundFaces);
  v.SetMoving(true);
  Paint();
  // Clears the request left by earlier steps, so that the absence of a repaint can be checked.
  v.ValidateRect();
  const unsigned list = v.GetDisplayList();
  Command(CM_VIEW_MODE_BACKGROUND);
  EXPECT_EQ(v.GetDisplayList(), list);
  EXPECT_FALSE(RepaintAsked());
  Command(CM_VIEW_MODE_SHADED);
  EXPECT_EQ(v.GetProjection().mode, uint32_t(renderShaded));
  // The list is already gone when the command returns; the new one is left to a later paint.
  EXPECT_EQ(v.GetDisplayList(), 0u);
  EXPECT_TRUE(RepaintAsked());
  v.SetMoving(false);
}

TEST_F(ViewTest, PerspectiveTogglesAndTheScaleFollows) {
  D3OGLView& v = Open();
  Paint();
  const double flat = v.GetViewScale();
  Command(CM_VIEW_PERSPECTIVE);
  EXPECT_TRUE(v.GetProjection().perspective);
  // The test paints just once, before the toggle, so the command itself has to bring the scale up
  // to date.
  EXPECT_NE(v.GetViewScale(), flat);
  Command(CM_VIEW_PERSPECTIVE);
  EXPECT_FALSE(v.GetProjection().perspective);
  // The tolerance is relative to the scale, as toggling twice returns by calculation and not by
  // restoring a saved value.
  EXPECT_NEAR(v.GetViewScale(), flat, 1e-12 * flat);
}

TEST_F(ViewTest, ColoursChangedTakesTheNewWorkWindowColour) {
  D3OGLView& v = Open(renderWireFrame);
  Paint();
  // The three colour bytes differ, so a mix-up of red and blue would show in the pixel read below.
  SetD3WorkWindowColor(0x00102030);
  EXPECT_EQ(Send(WM_VIEW_COLOURS_CHANGED), 0);
  EXPECT_EQ(v.GetDisplayList(), 0u);
  EXPECT_TRUE(RepaintAsked());
  Paint();
  EXPECT_EQ(v.ClientPixel(0, 0), 0x00102030u);
  // The work window colour is shared by all views, so white is put back for the tests that follow.
  SetD3WorkWindowColor(0x00FFFFFF);
}

TEST_F(ViewTest, MessagesForTheParentAreHandedOnUnchanged) {
  Open();
  // Drops what the host received while the view was being created, so the indices below count from
  // the two messages sent here.
  host.messages.clear();
  EXPECT_EQ(Send(WM_VIEW_TO_PARENT_1, 3, 4), 17);
  EXPECT_EQ(Send(WM_VIEW_TO_PARENT_2, 5, 6), 23);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0].message, uint32_t(WM_VIEW_TO_PARENT_1));
  EXPECT_EQ(host.messages[0].wParam, 3u);
  EXPECT_EQ(host.messages[0].lParam, 4);
  EXPECT_EQ(host.messages[1].wParam, 5u);
  EXPECT_EQ(host.messages[1].lParam, 6);
}

// Record messages without their record, as any host can send them through HandleMessage.
TEST_F(ViewTest, RecordMessagesWithoutARecordAreIgnored) {
  D3OGLView& v = Open();
  v.GetProjection().orientation = 6;
  const ViewProjection before = v.GetProjection();
  for (uint32_t m : {WM_VIEW_ZOOM, WM_VIEW_MOVE, WM_VIEW_TURN, WM_VIEW_TURN_2, WM_VIEW_WHEEL}) {
    // The record travels in the last parameter, 0 here; the 1 before it must not be taken for a
    // record.
    EXPECT_EQ(Send(m, 1, 0), 0) << m;
    EXPECT_EQ(v.GetProjection().orientation, 6) << m;
    EXPECT_DOUBLE_EQ(v.GetProjection().zoom, before.zoom) << m;
    EXPECT_TRUE(Near(v.GetProjection().placement.origin, before.placement.origin, 0.0)) << m;
  }
}

// The exploded toggle on an assembly is in its own test file; on a part it only collects the
// lumps again and drops the list.
TEST_F(ViewTest, TheExplodedToggleOnAPartCollectsTheLumpsAgain) {
  D3OGLView& v = Open(renderShaded);
  // The lumps are emptied behind the view's back, so the one found afterwards must have been
  // collected by the command.
  const_cast<SArray<MbLump>&>(v.GetLumps()).Flush();
  Command(CM_VIEW_EXPLODED);
  EXPECT_EQ(v.GetLumps().Count(), 1u);
  EXPECT_TRUE(RepaintAsked());
}

// An assembly of two boxes, the second 200 up along z in the exploded view when it has steps.
D3Document* ReadExplodableAssembly(bool withSteps) {
  testkit::AssemblyDocumentContent content;
  for (uint32_t i = 0; i < 2; ++i) {
    content.definitions.push_back(
        testkit::EmbeddedDefinition(testkit::PartContent(Box()), "box" + std::to_string(i)));
    MbPlacement3D place;
    // The boxes stand side by side, at x 0 and 300, with equal height. Raising one of them
    // therefore raises the top of the whole model.
    place.origin = MbCartPoint3D(300.0 * i, 0, 0);
    content.instances.push_back(testkit::Instance(i + 1, int(i), place));
  }
  content.withExplodedDirectory = withSteps;
  content.withSwitch = withSteps;
  content.explodedSwitch = 0;
  // A single step that moves instance 2, the second box, by 200 along z. Without steps the
  // assembly has nothing to explode.
  if (withSteps) content.steps = {{MbVector3D(0, 0, 200), {{2}}, -1}};
  // Declared before the reader that uses it, so it is destroyed after the reader. The document is
  // returned as a raw pointer and goes to the view that the caller makes.
  std::unique_ptr<Catalog> catalog = testkit::MakeCatalog(testkit::MakeAssemblyImage(content));
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
  return dynamic_cast<D3Document*>(reader->ReadDocument());
}

TEST_F(ViewTest, TheExplodedToggleMovesTheStepsComponentsAndShowsItsState) {
  for (bool withSteps : {true, false}) {
    // The view is stored in the fixture's member, because Command and Paint act on that one.
    view = new D3OGLView(&host, ReadExplodableAssembly(withSteps));
    view->Attr.W = kWidth;
    view->Attr.H = kHeight;
    ASSERT_TRUE(view->Create());
    D3OGLView& v = *view;
    v.GetProjection().mode = renderShaded;
    ASSERT_EQ(v.GetLumps().Count(), 2u);
    const double top = v.GetModelBox().pmax.z;
    bool checked = true;
    EXPECT_EQ(v.GetCommandState(CM_VIEW_EXPLODED, checked), withSteps);
    EXPECT_FALSE(checked);
    // Moving makes the paint build a list even in shaded mode, so there is one for the toggle to
    // drop.
    v.SetMoving(true);
    Paint();
    const unsigned builds = v.GetListBuildCount();
    Command(CM_VIEW_EXPLODED);
    // The toggle switches even where the command is disabled; only the steps move anything.
    EXPECT_EQ(v.GetCommandState(CM_VIEW_EXPLODED, checked), withSteps);
    EXPECT_TRUE(checked);
    // The first box stays and the second rises by 200, so the top of the box is top + 200; without
    // steps it must not change.
    EXPECT_NEAR(v.GetModelBox().pmax.z, withSteps ? top + 200 : top, 1e-9);
    Paint();
    EXPECT_EQ(v.GetListBuildCount(), builds + 1); // dropped even in shaded mode
    Command(CM_VIEW_EXPLODED);
    v.GetCommandState(CM_VIEW_EXPLODED, checked);
    EXPECT_FALSE(checked);
    EXPECT_NEAR(v.GetModelBox().pmax.z, top, 1e-9);
    v.SetMoving(false);
    view->Destroy();
    delete view;
    // Cleared so that the fixture is not left with a pointer to the deleted view when it ends.
    view = nullptr;
  }
}

struct PrintLog {
  std::vector<std::string> calls;
  // What was set during printing is kept apart from the last values, since those are null again
  // once the command has cleared them.
  PageListBuilder builderWhilePrinting = nullptr;
  D3OGLView* viewWhilePrinting = nullptr;
  PageListBuilder builder = nullptr;
  D3OGLView* view = nullptr;
  ViewProjection* projection = nullptr;
  unsigned built = 0;
};
// Global because the printing services are plain functions with no argument that could carry a
// log.
PrintLog printLog;

// The print view stand-in of these tests: it renders the page's list through the builder.
void RecordPrinterData(D3Document&, PageListBuilder builder, D3OGLView* view) {
  printLog.calls.push_back(builder != nullptr ? "set" : "clear");
  printLog.builder = builder;
  printLog.view = view;
}
void RecordPrintView(D3Document&, ViewProjection* projection) {
  printLog.calls.push_back("print");
  printLog.builderWhilePrinting = printLog.builder;
  printLog.viewWhilePrinting = printLog.view;
  printLog.projection = projection;
  if (printLog.builder != nullptr && printLog.view != nullptr) {
    // Building a display list needs the view's context current, and the scope provides that for
    // the calls in this block.
    CurrentContextScope scope(printLog.view->GetDeviceContext(), printLog.view->GetContext());
    printLog.built = printLog.builder(printLog.view);
    // The list belongs to whoever asked for it, here this function, so it is deleted after use. A
    // result of 0 means that no list was made.
    if (printLog.built != 0) detail::Gl().DeleteLists(printLog.built, 1);
    EXPECT_EQ(printLog.builder(nullptr), 0u);
  }
}

TEST_F(ViewTest, PrintingSetsTheBuilderAndTheViewWhileThePrintViewRuns) {
  D3OGLView& v = Open(renderShaded);
  printLog = PrintLog();
  ViewPrinting printing;
  printing.setPrinterData = RecordPrinterData;
  printing.runPrintView = RecordPrintView;
  // The installed services come back as the result and are put back right after the command,
  // before the checks, so a failing check cannot leave the recording ones in place.
  const ViewPrinting before = SetViewPrinting(printing);
  // Started so that the test can see the print command end a running process.
  Command(CM_VIEW_PROCESS_ZOOM);
  const unsigned builds = v.GetListBuildCount();
  Command(CM_VIEW_PRINT);
  SetViewPrinting(before);
  EXPECT_EQ(v.GetViewerProcess(), nullptr);
  EXPECT_EQ(printLog.calls, (std::vector<std::string>{"set", "print", "clear"}));
  EXPECT_EQ(printLog.builderWhilePrinting, &BuildPageDisplayList);
  EXPECT_EQ(printLog.viewWhilePrinting, &v);
  // The print view is given the view's own projection and not a copy.
  EXPECT_EQ(printLog.projection, &v.GetProjection());
  EXPECT_NE(printLog.built, 0u);
  // The increase of 1 comes from the recording print view asking for the page list; its second
  // request, with a null view, builds nothing.
  EXPECT_EQ(v.GetListBuildCount(), builds + 1);
  EXPECT_EQ(printLog.view, nullptr);
  EXPECT_EQ(printLog.builder, nullptr);
}

// The print command through the services installed at first: the print view prints the
// document's page onto a PDF and the document lets go of the builder afterwards.
TEST_F(ViewTest, PrintingThroughThePrintViewWritesAPdfPage) {
  D3OGLView& v = Open(renderShaded);
  // Replacing the services is how the test learns the installed ones; they are put back at once.
  const ViewPrinting installed = SetViewPrinting(ViewPrinting());
  SetViewPrinting(installed);
  ASSERT_NE(installed.setPrinterData, nullptr);
  ASSERT_NE(installed.runPrintView, nullptr);
  PrintTarget target;
  target.path = ::testing::TempDir() + "view-print.pdf";
  // Removes a file left by an earlier run, which would otherwise make the test pass without
  // printing.
  std::remove(target.path.c_str());
  SetPrintTarget(target);
  Command(CM_VIEW_PRINT);
  SetPrintTarget(PrintTarget{});
  std::FILE* f = std::fopen(target.path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  // Five zeroed bytes for the four that are read, so the text is terminated when it is compared.
  char head[5] = {};
  std::fseek(f, 0, SEEK_SET);
  EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
  std::fclose(f);
  std::remove(target.path.c_str());
  // A file holding little more than the four byte mark would not contain a page.
  EXPECT_GT(size, 100);
  EXPECT_STREQ(head, "%PDF");
  // The view may go before the document does, so a builder left in the document could later be
  // called for a view that no longer exists.
  EXPECT_EQ(v.GetDocument()->GetPrinterBuilder(), nullptr);
}

class ViewProjectionEntry : public ViewTest {
protected:
  // A catalog being written, as a host writes its document: an entry of its own written first.
  static void StartWriting(Catalog& catalog) {
    // Gives the catalog an entry open for writing. Saving the projection needs such a catalog; a
    // closed one is refused.
    FileEntry* own = catalog.create(EntryName(140), 0, iobuf::defaultVersion());
    ASSERT_TRUE(catalog.Open(own, entryWrite));
    catalog.Out() << int32_t(7);
  }
  static bool SameProjection(const ViewProjection& a, const ViewProjection& b) {
    // Compared with zero tolerance: the stream is expected to give the same numbers back, not
    // close ones.
    return a.orientation == b.orientation && Near(a.placement.origin, b.placement.origin, 0.0) &&
           Near(a.placement.axisX, b.placement.axisX, 0.0) &&
           Near(a.placement.axisZ, b.placement.axisZ, 0.0) && a.halfSize == b.halfSize &&
           a.depth == b.depth && a.zoom == b.zoom && a.distanceFactor == b.distanceFactor &&
           a.perspective == b.perspective && a.mode == b.mode;
  }
  // A projection unlike the default in every field.
  static void Change(ViewProjection& vp) {
    vp.orientation = -1;
    MakeStandartOrts(5, vp.placement);
    vp.placement.origin = MbCartPoint3D(1.5, -2.5, 3.25);
    vp.halfSize = 12.5;
    vp.depth = 77;
    vp.zoom = 0.25;
    vp.distanceFactor = 4;
    vp.perspective = true;
    vp.mode = renderHiddenLines;
  }
};

TEST_F(ViewProjectionEntry, WrittenAndReadBackItIsTheSavedProjection) {
  D3OGLView& v = Open();
  Change(v.GetProjection());
  const ViewProjection saved = v.GetProjection();
  // Kept to show that saving and loading concern the view's projection and leave the document's
  // own alone.
  const ViewProjection documents = v.GetDocument()->GetViewProjection();
  Catalog catalog{EntryName(4)};
  StartWriting(catalog);
  ASSERT_TRUE(v.SaveViewProjection(catalog.Out()));
  ASSERT_NE(catalog.FindFile(EntryName(205)), nullptr);
  // Ends the writing before the same catalog is read.
  catalog.CloseStream();
  // Back to the defaults, so the match after loading must come from the entry.
  v.GetProjection() = ViewProjection();
  Paint();
  ASSERT_FALSE(RepaintAsked());
  EXPECT_TRUE(v.LoadViewProjection(catalog.In()));
  EXPECT_TRUE(SameProjection(v.GetProjection(), saved));
  EXPECT_TRUE(SameProjection(v.GetDocument()->GetViewProjection(), documents));
  // Loading does not ask for a repaint, so a caller that wants to see the loaded projection has to
  // ask for it.
  EXPECT_FALSE(RepaintAsked());
}

TEST_F(ViewProjectionEntry, ABadStreamWritesAndReadsNothing) {
  D3OGLView& v = Open();
  Catalog catalog{EntryName(4)};
  StartWriting(catalog);
  // The error is set before the save, which must then refuse without creating its entry.
  catalog.Out().SetError(tapeIoError);
  EXPECT_FALSE(v.SaveViewProjection(catalog.Out()));
  EXPECT_EQ(catalog.FindFile(EntryName(205)), nullptr);

  Catalog stored{EntryName(4)};
  StartWriting(stored);
  ASSERT_TRUE(v.SaveViewProjection(stored.Out()));
  stored.CloseStream();
  const ViewProjection kept = v.GetProjection();
  // The view now differs from what was stored, so a load that read anything despite the error
  // would show.
  Change(v.GetProjection());
  const ViewProjection changed = v.GetProjection();
  stored.In().SetError(tapeIoError);
  EXPECT_FALSE(v.LoadViewProjection(stored.In()));
  EXPECT_TRUE(SameProjection(v.GetProjection(), changed));
  // Confirms that the stored and the current projection differ; otherwise the check before it
  // would prove nothing.
  EXPECT_FALSE(SameProjection(v.GetProjection(), kept));
}

TEST_F(ViewProjectionEntry, AMissingEntryLeavesTheProjectionAndAnswersTheStreamsState) {
  D3OGLView& v = Open();
  Change(v.GetProjection());
  const ViewProjection before = v.GetProjection();
  Catalog catalog{EntryName(4)};
  // A missing entry is no failure: the stream is good, so the answer is true although nothing was
  // read.
  EXPECT_TRUE(v.LoadViewProjection(catalog.In()));
  EXPECT_TRUE(SameProjection(v.GetProjection(), before));
}

// A record that is not finite is damage: the view keeps its projection and the load fails.
TEST_F(ViewProjectionEntry, ANonFiniteRecordIsRefused) {
  D3OGLView& v = Open();
  const ViewProjection before = v.GetProjection();
  for (int field = 0; field < 3; ++field) {
    Catalog catalog{EntryName(4)};
    // One number is spoiled in each round: the zoom, the size, and one coordinate of the origin,
    // so the check has to reach into the placement too.
    ViewProjection damaged = before;
    if (field == 0) damaged.zoom = std::nan("");
    if (field == 1) damaged.halfSize = HUGE_VAL;
    if (field == 2) damaged.placement.origin.y = -HUGE_VAL;
    FileEntry* entry = catalog.create(EntryName(205), 0, iobuf::defaultVersion());
    ASSERT_TRUE(catalog.Open(entry, entryWrite));
    // Written with the ordinary operator, so the entry is well formed and its value is the sole
    // reason for refusing it.
    catalog.Out() << damaged;
    catalog.CloseStream();
    EXPECT_FALSE(v.LoadViewProjection(catalog.In())) << field;
    // The other fields of the record are valid, yet none of them may be taken over.
    EXPECT_TRUE(SameProjection(v.GetProjection(), before)) << field;
  }
}

// A writer that cannot hold entry 205 (no catalog, or one not open for writing) wrote nothing.
TEST_F(ViewProjectionEntry, NothingWrittenIsNoSuccess) {
  D3OGLView& v = Open();
  Catalog closed{EntryName(4)};
  StartWriting(closed);
  closed.Close();
  // The stream still reports a good state after the catalog is closed, so the state alone would
  // pass for success. The save has to notice that its entry was not made.
  ASSERT_TRUE(IsStreamGood(closed.Out()));
  EXPECT_FALSE(v.SaveViewProjection(closed.Out()));
  EXPECT_EQ(closed.FindFile(EntryName(205)), nullptr);
}

} // namespace
