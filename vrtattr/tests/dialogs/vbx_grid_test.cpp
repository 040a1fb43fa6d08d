// The dialogs' grid: row operations against a model of the rows, scrolling a cell into view, the
// code-page texts, and the thin table in a dialog that edits its cells as the type-structure
// dialog does (an edit field over the cell, moved by the editor's messages, closed on scrolling).
#include "vrtattr/dialogs/vbx_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vrtsys/dialogs/si_dialog.h"
#include "platform/winui/base/module.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/cell_editors.h"

namespace {

// Checks the dialogs' grid first alone and then inside a dialog. Grids made at run time in a bare
// window are filled, changed and compared with lists of expected rows or rectangles. The dialog
// tests run a small cell-editing dialog under a user script: one edit field lies over the current
// cell, messages from the editor and the grid close it, move it and open it again, and its text
// goes back into the grid on closing. The grid's remembered cell and its live cell can differ, and
// several tests turn on that difference.
constexpr uint32_t typeDialogId = 16991;
constexpr uint32_t plainGridDialogId = 16992;
constexpr int32_t typeGridId = 440;
constexpr int32_t plainGridId = 441;
constexpr int32_t cellEditId = 334;

// An object at namespace scope, so both templates are in place before a test runs a dialog. Each
// id here must match the one its dialog class passes to SiDialog, and the grid ids those used for
// the child objects and in the response table.
const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{
            typeDialogId,
            "Структура",
            DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
            "MS Sans Serif",
            8,
            0,
            0,
            220,
            120,
            {
                {"GRID.VBX;Grid;GridATR_VBX_GRID1", typeGridId, "VBControl", WS_TABSTOP, 5, 5, 150, 70},
                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 95, 50, 14},
                {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 120, 95, 50, 14},
            }},
        DialogTemplate{plainGridDialogId,
                       "Сетка",
                       DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                       "MS Sans Serif",
                       8,
                       0,
                       0,
                       200,
                       100,
                       {
                           {"GRID.VBX;Grid;GridTEST", plainGridId, "VBControl", WS_TABSTOP, 5, 5, 150, 70},
                           {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 120, 80, 50, 14},
                       }},
    });

// Made on the first call and kept until the program ends, so it outlives every dialog that is
// given its address.
TModule* TestModule() {
  static TModule module("grids", ThisInstance());
  return &module;
}

// A window holding a grid made at run time.
struct GridHost {
  // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
  // The window must exist before the grid is created in it.
  GridHost() : parent(nullptr, "host") {
    EXPECT_TRUE(parent.Create());
    grid = new TVbxGrid(&parent, 50, 0, 0, 200, 100);
    EXPECT_TRUE(grid->Create());
  }
  TWindow parent;
  TVbxGrid* grid;
};

// Data rows 1.. of `grid` as "text of column 1/height" each.
std::vector<std::string> Rows(const TVbxGrid& grid) {
  std::vector<std::string> out;
  for (int32_t r = 1; r < grid.GetRows(); ++r) {
    int32_t h = 0;
    grid.GetProp(VBXP_ROWHEIGHT, h, r);
    out.push_back(grid.GetCellText(r, 1) + "/" + std::to_string(h));
  }
  return out;
}

// Fills `grid` with data rows named by `names`, row i of height 10 + i; column 2 repeats the name.
void Fill(TVbxGrid& grid, const std::vector<std::string>& names) {
  ASSERT_TRUE(grid.SetProp(VBXP_COLS, 3));
  ASSERT_TRUE(grid.SetProp(VBXP_ROWS, static_cast<int32_t>(names.size()) + 1));
  for (size_t i = 0; i < names.size(); ++i) {
    const auto r = static_cast<int32_t>(i + 1);
    grid.SetCellText(r, 1, names[i]);
    grid.SetCellText(r, 2, names[i] + names[i]);
    // The height depends on the row a name starts in: A gets 11, B 12, C 13. A row that moves
    // without its height is thus noticed in the output of Rows().
    grid.SetProp(VBXP_ROWHEIGHT, 10 + r, r);
  }
}

TEST(VbxGridRows, MoveRowToAgreesWithRotatingTheRows) {
  const std::vector<std::string> names = {"A", "B", "C", "D"};
  for (int32_t from = 1; from <= 4; ++from)
    for (int32_t to = 1; to <= 4; ++to) {
      GridHost host;
      Fill(*host.grid, names);
      // Read back from the filled grid, so the comparison covers the reordering alone and does not
      // depend on how the filling worked.
      std::vector<std::string> model = Rows(*host.grid);
      const bool moved = host.grid->MoveRowTo(from, to);
      EXPECT_EQ(moved, from != to) << from << " -> " << to;
      const auto f = static_cast<size_t>(from - 1);
      const auto t = static_cast<size_t>(to - 1);
      // Moving down shifts the rows between up by one: 1 to 3 turns A B C D into B C A D. The
      // other branch moves up: 4 to 2 gives A D B C. With equal numbers neither runs, and the grid
      // must report false and stay as it is.
      if (f < t)
        std::rotate(model.begin() + static_cast<long>(f), model.begin() + static_cast<long>(f + 1),
                    model.begin() + static_cast<long>(t + 1));
      else if (t < f)
        std::rotate(model.begin() + static_cast<long>(t), model.begin() + static_cast<long>(f),
                    model.begin() + static_cast<long>(f + 1));
      EXPECT_EQ(Rows(*host.grid), model) << from << " -> " << to;
      // Column 2 travels with column 1; column 0 stays where it was.
      for (int32_t r = 1; r <= 4; ++r)
        EXPECT_EQ(host.grid->GetCellText(r, 2), host.grid->GetCellText(r, 1) + host.grid->GetCellText(r, 1));
    }
}

TEST(VbxGridRows, InsertRemoveAndTheirLimits) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    int op; // 0 insert after, 1 remove, 2 copy
    int32_t a;
    int32_t b;
    bool result;
    std::vector<std::string> rows;
  };
  // A new row takes over the height found at its place: after row 2 of 4 it gets C's 13, while C
  // moves down and keeps 13 too. Behind the last row it repeats that row's height, and in a table
  // without rows it gets 16. A copy brings the height along, so C's 13 becomes 11. The only data
  // row cannot be removed.
  const Case cases[] = {
      {"insert after row 2 of 4",
       {"A", "B", "C", "D"},
       0,
       2,
       0,
       true,
       {"A/11", "B/12", "/13", "C/13", "D/14"}},
      {"insert after the last row", {"A", "B"}, 0, 2, 0, true, {"A/11", "B/12", "/12"}},
      {"insert into a table without rows", {}, 0, 0, 0, true, {"/16"}},
      {"insert after the title row", {"A"}, 0, 0, 0, true, {"/11", "A/11"}},
      {"insert after a row beyond the table", {"A"}, 0, 2, 0, false, {"A/11"}},
      {"remove the last of three", {"A", "B", "C"}, 1, 3, 0, true, {"A/11", "B/12"}},
      {"remove the first of three", {"A", "B", "C"}, 1, 1, 0, true, {"B/12", "C/13"}},
      {"remove the only row", {"A"}, 1, 1, 0, false, {"A/11"}},
      {"remove from a table without rows", {}, 1, 1, 0, false, {}},
      {"remove the title row", {"A", "B"}, 1, 0, 0, false, {"A/11", "B/12"}},
      {"copy 1 over 3", {"A", "B", "C"}, 2, 1, 3, true, {"A/11", "B/12", "A/11"}},
      {"copy from beyond", {"A", "B"}, 2, 3, 1, false, {"A/11", "B/12"}},
  };
  for (const Case& c : cases) {
    GridHost host;
    Fill(*host.grid, c.names);
    bool result = false;
    if (c.op == 0) result = host.grid->InsertRowAfter(c.a);
    if (c.op == 1) result = host.grid->RemoveRow(c.a);
    if (c.op == 2) result = host.grid->CopyRowCells(c.a, c.b);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(Rows(*host.grid), c.rows) << c.what;
  }
}

TEST(VbxGridTexts, CodePageCellsAndRowNumbers) {
  GridHost host;
  Fill(*host.grid, {"A", "B", "C"});
  const std::string cp = "\xCF\xF0\xE8\xEC\xE5\xF0"; // "Пример" in CP1251
  ASSERT_TRUE(host.grid->SetCellTextCp(2, 1, cp));
  EXPECT_EQ(host.grid->GetCellText(2, 1), "Пример");
  EXPECT_EQ(host.grid->GetCellTextCp(2, 1), cp);
  // Row 9 is beyond the table: writing reports false, and reading gives an empty text instead of
  // failing.
  EXPECT_FALSE(host.grid->SetCellTextCp(9, 1, cp));
  EXPECT_EQ(host.grid->GetCellTextCp(9, 1), "");
  host.grid->NumberRows();
  // Numbering begins below the title row and leaves the corner cell empty.
  EXPECT_EQ(host.grid->GetCellText(0, 0), "");
  for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(host.grid->GetCellText(r, 0), std::to_string(r));
}

TEST(VbxGridScroll, TheFirstCaseThatAppliesScrollsUntilTheCellFits) {
  // Title column 30 and columns of 40, title row 16 and rows of 16, lines of 1; the visible area
  // 150 × 100 less the scroll bars (16) leaves 134 × 84.
  struct Case {
    int32_t leftCol, topRow; // before
    int32_t col, row;
    int32_t wantLeftCol, wantTopRow;
    int32_t wantLeft, wantTop; // the cell's rectangle afterwards
  };
  // In the first case column 5 starts at 31 + 4 × 41 = 195. With column 3 leftmost it would still
  // end at 153, beyond 134; with column 4 it lies at 72 to 112 and fits. Downwards, row 7 with row
  // 4 on top ends exactly at 84, which counts as fitting. In the mixed case the columns scroll and
  // the row stays at 119, outside the area.
  const Case cases[] = {
      {1, 1, 5, 1, 4, 1, 72, 17},  // right of the area: columns 1..3 scroll away
      {4, 1, 1, 1, 1, 1, 31, 17},  // left of it
      {4, 1, 2, 1, 2, 1, 31, 17},  // left of it, stops as soon as it is in
      {1, 1, 1, 7, 1, 4, 31, 68},  // below
      {1, 5, 1, 2, 1, 2, 31, 17},  // above
      {4, 1, 1, 7, 1, 1, 31, 119}, // left and below: only the first case is worked
      {1, 1, 2, 2, 1, 1, 72, 34},  // visible: nothing moves
  };
  for (const Case& c : cases) {
    GridHost host;
    TVbxGrid& g = *host.grid;
    ASSERT_TRUE(g.SetProp(VBXP_COLS, 6));
    ASSERT_TRUE(g.SetProp(VBXP_ROWS, 8));
    g.SetProp(VBXP_COLWIDTH, 30, 0);
    for (int32_t k = 1; k < 6; ++k) g.SetProp(VBXP_COLWIDTH, 40, k);
    ASSERT_TRUE(g.SetProp(VBXP_LEFTCOL, c.leftCol));
    ASSERT_TRUE(g.SetProp(VBXP_TOPROW, c.topRow));
    const TRect r = g.ScrollCellIntoView(c.col, c.row, 150, 100);
    int32_t leftCol = 0, topRow = 0;
    g.GetProp(VBXP_LEFTCOL, leftCol);
    g.GetProp(VBXP_TOPROW, topRow);
    EXPECT_EQ(leftCol, c.wantLeftCol) << c.col << "," << c.row;
    EXPECT_EQ(topRow, c.wantTopRow) << c.col << "," << c.row;
    EXPECT_EQ(r, TRect(c.wantLeft, c.wantTop, c.wantLeft + 40, c.wantTop + 16)) << c.col << "," << c.row;
  }
  GridHost host;
  // This fresh grid has no cell (5, 5). Both functions answer with an empty rectangle, which
  // callers can test.
  EXPECT_TRUE(host.grid->ScrollCellIntoView(5, 5, 150, 100).IsEmpty());
  EXPECT_TRUE(host.grid->CellRectInParent(5, 5).IsEmpty());
}

// A dialog that edits the cells of its thin table as the type-structure dialog does.
class TypeGridDialog : public SiDialog {
public:
  TypeGridDialog() : SiDialog(nullptr, typeDialogId, TestModule()) {
    // The grid is given the address of `busy`, so a test can still set the flag after the dialog
    // has been built.
    grid = new AtTypeVbxGrid(this, typeGridId, this, &busy);
  }

  void SetupWindow() override {
    // The base class comes first, because the calls below need the grid's window to exist.
    SiDialog::SetupWindow();
    grid->SetProp(VBXP_COLS, 6);
    grid->SetProp(VBXP_ROWS, 4);
    grid->SetCellText(0, 1, "Имя");
    grid->SetCellText(0, 2, "Тип");
    // Each cell names its own place: "32" stands in row 3, column 2. A test can tell from the text
    // which cell the editor took up.
    for (int32_t r = 1; r < 4; ++r)
      for (int32_t c = 1; c < 6; ++c) grid->SetCellText(r, c, std::to_string(r) + std::to_string(c));
    grid->NumberRows();
    grid->SetCol(1);
    grid->SetRow(1);
    // Posted, not called, so that the first cell opens only after the setup has finished and the
    // messages begin to run.
    PostMessage(wmCellOpen);
  }

  // The dialog's own entries are searched first, and what is not found there goes on to the base
  // class.
  bool Find(TEventInfo& info) override { return SearchEntries(table_, info) || SiDialog::Find(info); }

  // Opens the editor over the current cell and does nothing if one is open already. To change the
  // cell, End() must therefore run first.
  void Begin() {
    if (edit) return;
    const int32_t col = grid->GetCol();
    const int32_t row = grid->GetRow();
    int32_t w = 0, h = 0;
    grid->GetProp(VBXP_WIDTH, w);
    grid->GetProp(VBXP_HEIGHT, h);
    // Scrolling has to come before the rectangle is taken, since it can move the cell.
    grid->ScrollCellIntoView(col, row, w, h);
    const TRect r = grid->CellRectInParent(col, row);
    // The cell is remembered because the grid's current cell may be another one by the time End()
    // writes, for example after a click.
    editRow = row;
    editCol = col;
    edit = new EditTbl(this, cellEditId, grid->GetCellText(row, col).c_str(), r.left, r.top, r.Width(),
                       r.Height(), 0, true);
    edit->Create();
    // Raised above its siblings so that the grid does not cover it. Position and size stay as they
    // are.
    edit->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    edit->SetFocus();
    edit->SelectAll();
    places.push_back(r);
  }
  // Writes the text back to the cell where the editor was opened and lets go of the editor.
  // Without an open editor it does nothing, so it may be called at any time.
  void End() {
    if (!edit) return;
    std::string text = edit->GetText(249);
    // An emptied cell is stored as one space, not as an empty text.
    if (text.empty()) text = " ";
    grid->SetCellText(editRow, editCol, text);
    // Deletion is put off because End() also runs while a message of this very editor is being
    // handled. Destroying it here would pull the object away from under its own handler. The
    // pointer is cleared at once, so Begin() can open the next editor.
    grid->DeleteEditorLater(edit);
    edit = nullptr;
  }
  void Move(int32_t dc, int32_t dr) {
    End();
    // The inner max keeps the upper bound at 1 or more in a grid with nothing but titles.
    // std::clamp needs a lower bound that is not above the upper one.
    grid->SetCol(std::clamp(grid->GetCol() + dc, 1, std::max(grid->GetCols() - 1, 1)));
    grid->SetRow(std::clamp(grid->GetRow() + dr, 1, std::max(grid->GetRows() - 1, 1)));
    Begin();
  }

  LRESULT Left(WPARAM, LPARAM) { return Move(-1, 0), 0; }
  LRESULT Right(WPARAM, LPARAM) { return Move(1, 0), 0; }
  LRESULT Up(WPARAM, LPARAM) { return Move(0, -1), 0; }
  LRESULT Down(WPARAM, LPARAM) { return Move(0, 1), 0; }
  // Stores the text and opens the same cell again, so the new editor shows what the grid now
  // holds.
  LRESULT Enter(WPARAM, LPARAM) { return End(), Begin(), 0; }
  LRESULT Open(WPARAM, LPARAM) { return Begin(), 0; }
  LRESULT Scrolling(WPARAM, LPARAM) {
    int32_t first = 0;
    grid->GetProp(VBXP_LEFTCOL, first);
    // The first visible column is noted before anything else, as evidence that the message arrives
    // while the grid still stands at its old place.
    scrollsSeen.push_back(first);
    End();
    return 0;
  }
  LRESULT Click(NMHDR&) {
    // While live, GetRow() and GetCol() read the cell the control has just made current. End()
    // still writes to the remembered cell, and Begin() opens the clicked one. Live is switched off
    // again for the normal case.
    grid->SetLive(true);
    End();
    Begin();
    grid->SetLive(false);
    return 0;
  }

  AtTypeVbxGrid* grid;
  EditTbl* edit = nullptr;
  int32_t editRow = 0;
  int32_t editCol = 0;
  bool busy = false;
  std::vector<TRect> places;
  std::vector<int32_t> scrollsSeen; // the first visible column when 1743 came

private:
  static const TResponseTableEntry table_[];
};

// Ties the editor's and the grid's messages to the handlers above. The empty entry at the end
// closes the table.
const TResponseTableEntry TypeGridDialog::table_[] = {
    EvMessage<TypeGridDialog, &TypeGridDialog::Left>(wmCellLeft),
    EvMessage<TypeGridDialog, &TypeGridDialog::Right>(wmCellRight),
    EvMessage<TypeGridDialog, &TypeGridDialog::Up>(wmCellUp),
    EvMessage<TypeGridDialog, &TypeGridDialog::Down>(wmCellDown),
    EvMessage<TypeGridDialog, &TypeGridDialog::Enter>(wmCellEnter),
    EvMessage<TypeGridDialog, &TypeGridDialog::Open>(wmCellOpen),
    EvMessage<TypeGridDialog, &TypeGridDialog::Scrolling>(wmGridScrolling),
    EvNmNotify<TypeGridDialog, &TypeGridDialog::Click>(typeGridId, VBXN_CLICK),
    {},
};

// The script must be installed before a dialog runs and is taken out again after each test, so
// that no steps carry over to the next one.
class TypeGridTest : public testing::Test {
protected:
  void SetUp() override { script.Install(); }
  void TearDown() override { script.Uninstall(); }
  UserScript script;
};

TEST_F(TypeGridTest, FillsOpensTheFirstCellAndMovesWithTheEditor) {
  TypeGridDialog d;
  std::vector<std::string> texts;
  auto note = [&](TDialog&) {
    // Notes "row,column:text", with a dash when no editor is open.
    texts.push_back(std::to_string(d.grid->GetRow()) + "," + std::to_string(d.grid->GetCol()) + ":" +
                    (d.edit ? d.edit->GetText() : std::string("-")));
  };
  // Starts at 1,1 and goes right to 1,2 and down to 2,2. Enter keeps the cell and shows the stored
  // "z". The first step left reaches 2,1, the second has no effect, and going up ends at 1,1,
  // where the text typed first must appear.
  script.Inspect(note)
      .Type("новое")
      .Key(VK_RIGHT, modCtrl)
      .Inspect(note)
      .Key(VK_DOWN, modCtrl)
      .Inspect(note)
      .Type("z")
      .Enter()
      .Inspect(note)
      .Key(VK_LEFT, modCtrl)
      .Key(VK_LEFT, modCtrl) // column 1 is the first: it stays
      .Key(VK_UP, modCtrl)
      .Inspect(note)
      .Click(IDCANCEL);
  d.Execute();
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(texts, (std::vector<std::string>{"1,1:11", "1,2:12", "2,2:22", "2,2:z", "1,1:новое"}));
  EXPECT_EQ(d.grid->GetCellText(1, 1), "новое");
  EXPECT_EQ(d.grid->GetCellText(2, 2), "z");
  EXPECT_EQ(d.grid->GetCellText(1, 0), "1");
  // The editor lies over its cell: the grid at dialog units (5, 5) is at pixels (7, 8) with the
  // dialog font (6 × 13); a line of 1 pixel; the title column 64 wide and the title row 16 high.
  ASSERT_FALSE(d.places.empty());
  EXPECT_EQ(d.places.front(), TRect(7 + 1 + 65, 8 + 1 + 17, 7 + 1 + 65 + 64, 8 + 1 + 17 + 16));
}

TEST_F(TypeGridTest, TheGetterReadsTheControlOnlyWhileLive) {
  TypeGridDialog d;
  std::vector<int32_t> got;
  script
      .Inspect([&](TDialog&) {
        // SetRow() passes 2 on to the control, while SetProp() then moves only the control to 3,
        // so the getter still says 2. Once live it reads 3 and remembers it: after live is off,
        // moving the control to 1 leaves the getter at 3.
        d.grid->SetRow(2);
        int32_t control = 0;
        d.grid->GetProp(VBXP_ROW, control);
        got.push_back(control);
        d.grid->SetProp(VBXP_ROW, 3);
        got.push_back(d.grid->GetRow());
        d.grid->SetLive(true);
        got.push_back(d.grid->GetRow());
        d.grid->SetLive(false);
        d.grid->SetProp(VBXP_ROW, 1);
        got.push_back(d.grid->GetRow());
      })
      .Click(IDCANCEL);
  d.Execute();
  EXPECT_EQ(got, (std::vector<int32_t>{2, 2, 3, 3}));
}

TEST_F(TypeGridTest, AClickMovesTheEditorToTheClickedCell) {
  TypeGridDialog d;
  std::string before;
  std::string text;
  int32_t row = 0;
  int32_t col = 0;
  // Row 3, column 2 is clicked while "a" is still in the open editor. The text must go to cell 1,1
  // where it was typed, not to the clicked cell.
  script.Type("a")
      .ChooseGridCell(typeGridId, 3, 2)
      .Inspect([&](TDialog&) {
        row = d.grid->GetRow();
        col = d.grid->GetCol();
        text = d.edit ? d.edit->GetText() : "-";
        before = d.grid->GetCellText(1, 1);
      })
      .Click(IDCANCEL);
  d.Execute();
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(text, "32");
  EXPECT_EQ(before, "a");
  EXPECT_FALSE(d.grid->IsLive());
}

TEST_F(TypeGridTest, ScrollingTellsTheOwnerFirstUnlessBusy) {
  struct Case {
    bool busy;
    std::vector<int32_t> seen;
    int32_t leftColAfter;
    bool editorAfter;
  };
  // When idle the owner is told first, with column 1 still leftmost. It closes the editor, and the
  // grid then scrolls to 3. When busy no message comes, the grid stays at 1 and the editor
  // remains.
  const Case cases[] = {{false, {1}, 3, false}, {true, {}, 1, true}};
  for (const Case& c : cases) {
    TypeGridDialog d;
    d.busy = c.busy;
    int32_t leftCol = 0;
    bool editor = false;
    script.Scroll(typeGridId, false, 3)
        .Inspect([&](TDialog&) {
          d.grid->GetProp(VBXP_LEFTCOL, leftCol);
          editor = d.edit != nullptr;
        })
        .Click(IDCANCEL);
    d.Execute();
    EXPECT_EQ(d.scrollsSeen, c.seen) << c.busy;
    EXPECT_EQ(leftCol, c.leftColAfter) << c.busy;
    EXPECT_EQ(editor, c.editorAfter) << c.busy;
  }
}

// The dialog of a grid that has no object of its own.
class PlainGridDialog : public SiDialog {
public:
  PlainGridDialog() : SiDialog(nullptr, plainGridDialogId, TestModule()) {}
  void SetupWindow() override {
    SiDialog::SetupWindow();
    // Looked up after the base class has set up the controls. No grid object was declared, so any
    // found here was made from the template, and the cast tells whether it is of the dialogs' grid
    // class.
    isGrid = dynamic_cast<TVbxGrid*>(ChildWithId(plainGridId)) != nullptr;
  }
  bool isGrid = false;
};

TEST_F(TypeGridTest, TheSupportMakesTemplateGridsDialogGridsAndStays) {
  EXPECT_TRUE(detail::EnsureVbxSupport());
  EXPECT_TRUE(detail::IsVbxSupportLoaded());
  // Asking a second time must succeed as well, since the support stays loaded after the first
  // call.
  EXPECT_TRUE(detail::EnsureVbxSupport());
  PlainGridDialog d;
  script.Click(IDCANCEL);
  EXPECT_EQ(d.Execute(), IDCANCEL);
  EXPECT_TRUE(d.isGrid);
}

} // namespace
