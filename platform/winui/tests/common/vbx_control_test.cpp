// The grid: properties, geometry while scrolling, events in order, scripted cells, painting.
#include "platform/winui/common/vbx_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/tests/ui_fixture.h"

using namespace uitest;

namespace {

constexpr int32_t gridId = 90;

// The text decides whether a grid is made: GRID.VBX, Grid and a third part that is not empty, in
// upper or lower case.
DialogItemTemplate Grid(const char* text = "GRID.VBX;Grid;GridTEST1") {
  return DialogItemTemplate{text, gridId, "VBControl", WS_TABSTOP, 5, 5, 150, 70};
}

std::string N(int32_t code) { return std::to_string(gridId) + ":" + std::to_string(code); }

// The grid notifications of a trace, without the commands of other controls.
std::vector<std::string> GridEvents(const ProbeDialog& dialog) {
  std::vector<std::string> out;
  // Relies on the grid's codes being negative numbers that begin with 21. A grid event with
  // another code would be left out without notice.
  for (const std::string& t : dialog.trace)
    if (t.rfind(std::to_string(gridId) + ":-21", 0) == 0) out.push_back(t);
  return out;
}

// A table of one title column 30 wide and five columns 10, 20, 15, 25, 40 wide; title row 16 high
// and rows 10, 20, 30 high.
void MakeTable(TVbxControl& grid) {
  ASSERT_TRUE(grid.SetProp(VBXP_COLS, 6));
  ASSERT_TRUE(grid.SetProp(VBXP_ROWS, 4));
  const int32_t widths[] = {30, 10, 20, 15, 25, 40};
  for (int32_t c = 0; c < 6; ++c) ASSERT_TRUE(grid.SetProp(VBXP_COLWIDTH, widths[c], c));
  const int32_t heights[] = {16, 10, 20, 30};
  for (int32_t r = 0; r < 4; ++r) ASSERT_TRUE(grid.SetProp(VBXP_ROWHEIGHT, heights[r], r));
}

using GridDialog = Scripted;

} // namespace

TEST(VbxGrid, LeftOfEveryColumnAsTheFirstVisibleColumnMoves) {
  TWindow parent(nullptr, "p");
  ASSERT_TRUE(parent.Create());
  auto* grid = new TVbxControl(&parent, gridId, 0, 0, 200, 100);
  ASSERT_TRUE(grid->Create());
  MakeTable(*grid);
  int32_t line = 0;
  ASSERT_TRUE(grid->GetProp(VBXP_GRIDLINEWIDTH, line));
  EXPECT_EQ(line, 1);
  struct Case {
    int32_t leftCol;
    std::vector<int32_t> lefts; // of columns 0 to 5, worked out by hand
  };
  // With column 1 first, lefts add up from 0: 30 + 1 = 31, then 31 + 10 + 1 = 42. Columns scrolled
  // off are counted back from 0, not from 31: with column 3 first, column 2 is at 0 − 20 − 1 = −21
  // and column 1 at −21 − 10 − 1 = −32.
  const Case cases[] = {
      {1, {0, 31, 42, 63, 79, 105}},
      {2, {0, -11, 31, 52, 68, 94}},
      {3, {0, -32, -21, 31, 47, 73}},
      {5, {0, -74, -63, -42, -26, 31}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(grid->SetProp(VBXP_LEFTCOL, c.leftCol));
    for (int32_t col = 0; col < 6; ++col) {
      // A value that no case expects, so a GetProp that succeeds without writing is noticed.
      int32_t left = 12345;
      ASSERT_TRUE(grid->GetProp(VBXP_COLPOS, left, col));
      EXPECT_EQ(left, c.lefts[static_cast<size_t>(col)]) << "first " << c.leftCol << " column " << col;
      EXPECT_EQ(grid->CellRect(1, col).left, left);
    }
    // Neighbouring scrolling columns on one side of the origin are a width and a line apart.
    for (int32_t col = 1; col < 5; ++col) {
      // Skips the pair on either side of the origin. With column 3 first, column 2 ends at −21 +
      // 20 + 1 = 0 but column 3 starts at 31, after the title column.
      if (col + 1 == c.leftCol) continue;
      int32_t width = 0;
      grid->GetProp(VBXP_COLWIDTH, width, col);
      EXPECT_EQ(grid->ColLeft(col + 1) - grid->ColLeft(col), width + line);
    }
  }
}

TEST(VbxGrid, TopOfEveryRowAsTheFirstVisibleRowMoves) {
  TWindow parent(nullptr, "p");
  ASSERT_TRUE(parent.Create());
  auto* grid = new TVbxControl(&parent, gridId, 0, 0, 200, 100);
  ASSERT_TRUE(grid->Create());
  MakeTable(*grid);
  // The same rule as for columns. The first visible row starts at 16 + 1 = 17, the next with row 1
  // first at 17 + 10 + 1 = 28, and rows scrolled off count back from 0.
  const std::vector<std::vector<int32_t>> tops = {{0, 17, 28, 49}, {0, -11, 17, 38}, {0, -32, -21, 17}};
  for (int32_t first = 1; first <= 3; ++first) {
    ASSERT_TRUE(grid->SetProp(VBXP_TOPROW, first));
    for (int32_t row = 0; row < 4; ++row) {
      int32_t top = 0;
      ASSERT_TRUE(grid->GetProp(VBXP_ROWPOS, top, row));
      EXPECT_EQ(top, tops[static_cast<size_t>(first - 1)][static_cast<size_t>(row)]) << first << " " << row;
    }
  }
}

TEST(VbxGrid, RowAndColumnCountsKeepWhatRemains) {
  // Four rows and three columns, with no parent and no Create: texts and properties work without a
  // window handle.
  TVbxControl grid(nullptr, gridId, 0, 0, 200, 100, 4, 3);
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 3; ++c) ASSERT_TRUE(grid.SetCellText(r, c, std::to_string(r * 10 + c)));
  ASSERT_TRUE(grid.SetProp(VBXP_ROWHEIGHT, 33, 1));
  // The last row is made current on purpose, so that cutting the table to two rows leaves the
  // current row outside it.
  ASSERT_TRUE(grid.SetProp(VBXP_ROW, 3));
  ASSERT_TRUE(grid.SetProp(VBXP_ROWS, 2));
  int32_t value = 0;
  EXPECT_TRUE(grid.GetProp(VBXP_ROW, value));
  EXPECT_EQ(value, 1); // back into the table
  // The height went with the row, so index 2 is now out of range.
  EXPECT_FALSE(grid.GetProp(VBXP_ROWHEIGHT, value, 2));
  ASSERT_TRUE(grid.SetProp(VBXP_ROWS, 5));
  ASSERT_TRUE(grid.SetProp(VBXP_COLS, 2));
  // Going down to two columns and up to four must not bring back old texts: column 2 returns
  // empty, as do the new rows.
  ASSERT_TRUE(grid.SetProp(VBXP_COLS, 4));
  for (int32_t r = 0; r < 5; ++r)
    for (int32_t c = 0; c < 4; ++c)
      EXPECT_EQ(grid.GetCellText(r, c), r < 2 && c < 2 ? std::to_string(r * 10 + c) : "") << r << " " << c;
  EXPECT_TRUE(grid.GetProp(VBXP_ROWHEIGHT, value, 1));
  EXPECT_EQ(value, 33);
  // Row 4 was added by the growth to five rows, so it has the default height, while row 1 kept its
  // 33.
  EXPECT_TRUE(grid.GetProp(VBXP_ROWHEIGHT, value, 4));
  EXPECT_EQ(value, TVbxControl::defaultRowHeight);
  // The current cell's text is property 22.
  ASSERT_TRUE(grid.SetProp(VBXP_ROW, 1));
  ASSERT_TRUE(grid.SetProp(VBXP_COL, 0));
  std::string text;
  EXPECT_TRUE(grid.GetProp(VBXP_TEXT, text));
  EXPECT_EQ(text, "10");
  EXPECT_TRUE(grid.SetProp(VBXP_TEXT, "x"));
  EXPECT_EQ(grid.GetCellText(1, 0), "x");
}

TEST(VbxGrid, RefusedGetsAndSetsChangeNothing) {
  TVbxControl grid(nullptr, gridId, 0, 0, 200, 100, 3, 3);
  struct Case {
    int32_t prop;
    int32_t index;
  };
  // A property with one value per row or column needs an index from 0 to 2 here; −1 stands for no
  // index. A plain property such as VBXP_ROWS refuses an index, even 0.
  for (const Case c : {Case{VBXP_ROWHEIGHT, 3}, Case{VBXP_COLWIDTH, -2}, Case{VBXP_ROWPOS, 99},
                       Case{VBXP_COLPOS, 3}, Case{VBXP_ROWHEIGHT, -1}, Case{VBXP_ROWS, 0}, Case{9999, -1}}) {
    // A refused get must leave the caller's variable as it was, which 777 makes visible.
    int32_t value = 777;
    EXPECT_FALSE(grid.GetProp(c.prop, value, c.index)) << c.prop << "[" << c.index << "]";
    EXPECT_EQ(value, 777);
  }
  struct SetCase {
    int32_t prop;
    int32_t value;
    int32_t index;
  };
  // Covers an index past the end, a negative width, an empty table, a current cell outside the
  // table, positions that can only be read, the title column as first scrolling column, and an
  // unknown property.
  for (const SetCase c :
       {SetCase{VBXP_COLWIDTH, 5, 3}, SetCase{VBXP_COLWIDTH, -5, 1}, SetCase{VBXP_ROWS, 0, -1},
        SetCase{VBXP_ROW, 3, -1}, SetCase{VBXP_COL, -1, -1}, SetCase{VBXP_ROWPOS, 5, 1},
        SetCase{VBXP_COLPOS, 5, 1}, SetCase{VBXP_LEFTCOL, 0, -1}, SetCase{VBXP_SCROLLBARS, 4, -1},
        SetCase{VBXP_TOPROW, 3, -1}, SetCase{9999, 1, -1}})
    EXPECT_FALSE(grid.SetProp(c.prop, c.value, c.index)) << c.prop;
  int32_t value = 0;
  EXPECT_TRUE(grid.GetProp(VBXP_COLWIDTH, value, 1));
  EXPECT_EQ(value, TVbxControl::defaultColWidth);
  EXPECT_EQ(grid.GetRows(), 3);
  EXPECT_EQ(grid.GetRow(), 1);
  // The text overload is refused for a numeric property in both directions, and the get leaves the
  // string alone.
  EXPECT_FALSE(grid.SetProp(VBXP_ROWS, "x"));
  std::string text = "kept";
  EXPECT_FALSE(grid.GetProp(VBXP_ROWS, text));
  EXPECT_EQ(text, "kept");
}

TEST(VbxGrid, PositionAndSizeAreTheWindowsOwn) {
  TWindow parent(nullptr, "p");
  ASSERT_TRUE(parent.Create());
  auto* grid = new TVbxControl(&parent, gridId, 7, 9, 120, 60);
  ASSERT_TRUE(grid->Create());
  int32_t v[4] = {};
  // Counts on left, top, width and height having consecutive property numbers in this order.
  for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(grid->GetProp(VBXP_LEFT + i, v[i]));
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{7, 9, 120, 60}));
  // Setting a size or position property acts on the window itself, as the window rectangle shows
  // next.
  ASSERT_TRUE(grid->SetProp(VBXP_WIDTH, 90));
  ASSERT_TRUE(grid->SetProp(VBXP_LEFT, 3));
  EXPECT_EQ(grid->GetWindowRect().Width(), 90);
  ASSERT_TRUE(grid->GetProp(VBXP_LEFT, v[0]));
  EXPECT_EQ(v[0], 3);
  int32_t bars = -1;
  ASSERT_TRUE(grid->SetProp(VBXP_SCROLLBARS, 0));
  ASSERT_TRUE(grid->GetProp(VBXP_SCROLLBARS, bars));
  EXPECT_EQ(bars, 0);
}

TEST(VbxGrid, ScrollingMovesTheFirstVisibleCellByLineOrPage) {
  TWindow parent(nullptr, "p");
  ASSERT_TRUE(parent.Create());
  // The title column and three more take 65 pixels each with their lines. The 10 left over are too
  // few for a fourth whole column.
  auto* grid = new TVbxControl(&parent, gridId, 0, 0, 65 + 3 * 65 + 10, 100, 10, 10);
  ASSERT_TRUE(grid->Create());
  struct Case {
    uint32_t code;
    int32_t position;
    int32_t expected;
  };
  // Three 64-wide columns and their lines fit after the title column: a page is three.
  const Case cases[] = {{SB_LINEDOWN, 0, 2},      {SB_PAGEDOWN, 0, 5}, {SB_LINEUP, 0, 4},
                        {SB_THUMBPOSITION, 7, 7}, {SB_PAGEUP, 0, 4},   {SB_BOTTOM, 0, 9},
                        {SB_LINEDOWN, 0, 9},      {SB_TOP, 0, 1},      {SB_LINEUP, 0, 1},
                        {SB_THUMBTRACK, 99, 9}};
  // The cases build on one another: the first column goes 1, 2, 5, 4, 7, 4, 9, 9, 1, 1, 9. The
  // ends hold it between 1, after the title column, and 9, the last; a position of 99 stops at 9.
  for (const Case& c : cases) {
    grid->SendMessage(WM_HSCROLL, MakeWParam(c.code, static_cast<uint32_t>(c.position)));
    int32_t first = 0;
    ASSERT_TRUE(grid->GetProp(VBXP_LEFTCOL, first));
    EXPECT_EQ(first, c.expected) << c.code;
  }
  grid->SendMessage(WM_VSCROLL, MakeWParam(SB_LINEDOWN, 0));
  // One line down hides row 1, so row 2 sits directly under the title row, one height and one line
  // below its top.
  EXPECT_EQ(grid->RowTop(2), grid->RowTop(0) + TVbxControl::defaultRowHeight + 1);
}

namespace {

// A grid whose own response sees the scrolling first.
class TracedGrid : public TVbxControl {
public:
  using TVbxControl::TVbxControl;
  std::vector<std::string> heard;
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || TVbxControl::Find(info); }
  LRESULT EvHScroll(WPARAM wParam, LPARAM) {
    int32_t first = 0;
    GetProp(VBXP_LEFTCOL, first);
    // Written before DefaultProcessing, so the entry shows the first column as it was before this
    // message moved it.
    heard.push_back("h" + std::to_string(LoWord(wParam)) + " at " + std::to_string(first));
    return DefaultProcessing();
  }
  void PaintOver(TDC& dc) override { dc.FillDotPattern(CellRect(1, 1), 0); }
  static const TResponseTableEntry table[];
};
const TResponseTableEntry TracedGrid::table[] = {EvMessage<TracedGrid, &TracedGrid::EvHScroll>(WM_HSCROLL),
                                                 {}};

} // namespace

TEST_F(GridDialog, TemplateGridIsMadeOnlyFromAGridText) {
  {
    ProbeDialog dialog(nullptr, MakeTemplate(700, {Grid()}));
    TVbxControl* grid = nullptr;
    // No object is attached beforehand here, so the grid found under the id is the one the dialog
    // made from the template text.
    dialog.onSetup = [&](ProbeDialog& d) { grid = dynamic_cast<TVbxControl*>(d.ChildWithId(gridId)); };
    script.Escape();
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetRows(), 2);
  }
  for (const char* text : {"", "GRID.VBX;Grid;", "OTHER.VBX;Grid;X", "grid.vbx;grid;lower"}) {
    ProbeDialog dialog(nullptr, MakeTemplate(701, {Grid(text)}));
    // A text that names no grid makes the whole dialog fail with −1, not just the control. The
    // lower-case text is accepted.
    EXPECT_EQ(dialog.Execute(), std::string(text) == "grid.vbx;grid;lower" ? IDCANCEL : -1) << text;
  }
}

TEST_F(GridDialog, ScriptedClicksMakeTheCellCurrentAndFireInOrder) {
  ProbeDialog dialog(nullptr, MakeTemplate(702, {Grid(), PushButton(IDOK, "OK", 5, 80, true)}));
  // Takes the place of the plain grid the dialog would make for this id.
  auto* grid = new TracedGrid(&dialog, gridId);
  dialog.onSetup = [&](ProbeDialog&) {
    grid->SetProp(VBXP_ROWS, 6);
    grid->SetProp(VBXP_COLS, 5);
  };
  std::vector<std::pair<int32_t, int32_t>> cells;
  auto keep = [&](TDialog&) { cells.emplace_back(grid->GetRow(), grid->GetCol()); };
  script.ChooseGridCell(gridId, 2, 2).Inspect(keep);
  script.ChooseGridCell(gridId, 0, 1).Inspect(keep); // the title row: row 1 becomes current
  script.ChooseGridCell(gridId, 2, 1).Inspect(keep); // row 2, column 1
  script.Key(VK_RIGHT).Inspect(keep);                // keys move nothing
  // A click on a title cell goes to the first visible row or column. After scrolling to row 3, the
  // corner therefore selects row 3, column 1.
  script.Scroll(gridId, true, 3).ChooseGridCell(gridId, 0, 0).Inspect(keep);
  script.Inspect([&](TDialog&) {
    ScriptChoice twice;
    twice.kind = ScriptChoice::gridCell;
    // This cell is already current, so the double click fires a click and a double click but no
    // VBXN_SELCHANGE.
    twice.index = 3;
    twice.column = 1;
    twice.doubleClick = true;
    EXPECT_EQ(grid->SendMessage(WM_SCRIPTCHOICE, 0, reinterpret_cast<LPARAM>(&twice)), 1);
    twice.index = 1; // scrolled off
    EXPECT_EQ(grid->SendMessage(WM_SCRIPTCHOICE, 0, reinterpret_cast<LPARAM>(&twice)), 0);
  });
  script.Tab().Escape();
  dialog.Execute();
  EXPECT_EQ(cells, (std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {1, 1}, {2, 1}, {2, 1}, {3, 1}}));
  // The four scripted choices each give a selection change and a click, with the key between the
  // third and fourth. Then come the double click's two events and the lost focus from Tab.
  const std::vector<std::string> expected = {N(VBXN_SELCHANGE), N(VBXN_CLICK),     N(VBXN_SELCHANGE),
                                             N(VBXN_CLICK),     N(VBXN_SELCHANGE), N(VBXN_CLICK),
                                             N(VBXN_KEYDOWN),   N(VBXN_SELCHANGE), N(VBXN_CLICK),
                                             N(VBXN_CLICK),     N(VBXN_DBLCLK),    N(VBXN_LOSTFOCUS)};
  EXPECT_EQ(GridEvents(dialog), expected);
  // The choice of the hidden row was sent by hand and answered with 0, so it does not count among
  // the script's refusals.
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

TEST_F(GridDialog, EventsCarryTheCellKeyAndPoint) {
  struct Owner : ProbeDialog {
    using ProbeDialog::ProbeDialog;
    std::vector<NMVBXEVENT> events;
    LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
      // Reading every notification as an NMVBXEVENT works because the grid is the dialog's only
      // control. With a second control the code would have to be checked first.
      if (msg == WM_NOTIFY) events.push_back(*reinterpret_cast<NMVBXEVENT*>(lParam));
      return ProbeDialog::DefWindowProc(msg, wParam, lParam);
    }
  } owner(nullptr, MakeTemplate(703, {Grid()}));
  script.ChooseGridCell(gridId, 1, 1).Key('A', modShift).Escape();
  owner.Execute();
  // Without these flags the loop would pass even if no event arrived.
  bool sawClick = false, sawKey = false;
  for (const NMVBXEVENT& e : owner.events)
    if (e.hdr.code == VBXN_CLICK) {
      sawClick = true;
      EXPECT_EQ(e.row, 1);
      EXPECT_EQ(e.col, 1);
      EXPECT_GE(e.point.x, 0);
    } else if (e.hdr.code == VBXN_KEYDOWN) {
      sawKey = true;
      EXPECT_EQ(e.key, static_cast<uint32_t>('A'));
      EXPECT_EQ(e.modifiers, static_cast<uint32_t>(modShift));
      EXPECT_EQ(e.hdr.idFrom, static_cast<uintptr_t>(gridId));
    }
  EXPECT_TRUE(sawClick);
  EXPECT_TRUE(sawKey);
}

TEST_F(GridDialog, ScrollGoesThroughTheGridsOwnResponseFirst) {
  ProbeDialog dialog(nullptr, MakeTemplate(704, {Grid()}));
  auto* grid = new TracedGrid(&dialog, gridId);
  // Eight columns make 4 a valid first column for the scroll below.
  dialog.onSetup = [&](ProbeDialog&) { grid->SetProp(VBXP_COLS, 8); };
  int32_t first = 0;
  script.Scroll(gridId, false, 4).Inspect([&](TDialog&) { grid->GetProp(VBXP_LEFTCOL, first); }).Escape();
  dialog.Execute();
  EXPECT_EQ(first, 4);
  // One scripted scroll arrives as two messages: the thumb position, 4, while column 1 is still
  // first, and the end of scrolling, 8, after the move to column 4.
  EXPECT_EQ(grid->heard, (std::vector<std::string>{"h4 at 1", "h8 at 4"}));
}

TEST(VbxGrid, PaintsTextsThenTheOwnerHookAndIsMarkedPainted) {
  TWindow parent(nullptr, "p");
  ASSERT_TRUE(parent.Create());
  auto* grid = new TracedGrid(&parent, gridId, 0, 0, 200, 100, 3, 3);
  ASSERT_TRUE(grid->Create());
  grid->SetCellText(0, 1, "Имя");
  grid->SetCellText(1, 1, "a");
  grid->SetCellText(2, 2, "b");
  grid->SendMessage(WM_PAINT);
  std::vector<std::string> texts;
  for (const TDcOp& op : grid->LastPaint())
    if (op.kind == TDcOp::textOp) texts.push_back(op.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "Имя"})); // the fixed row over the cells
  ASSERT_FALSE(grid->LastPaint().empty());
  // PaintOver runs after the grid's own drawing, so its dots are the last operation and lie over
  // the texts.
  EXPECT_EQ(grid->LastPaint().back().kind, TDcOp::dotsOp);
  EXPECT_EQ(grid->LastPaint().back().rect, grid->CellRect(1, 1));
  TRect update;
  grid->Invalidate();
  EXPECT_TRUE(GetUpdateRect(grid->GetHandle(), update));
  // Clears the update area without painting, so no paint request is left.
  grid->ValidateRect();
  EXPECT_FALSE(GetUpdateRect(grid->GetHandle(), update));
}
