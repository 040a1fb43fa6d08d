// The value table in a test dialog that routes the editors' messages, the grid's events and its
// buttons as the table value dialog does; driven by scripts (typing, arrows with and without Ctrl,
// Enter, clicks on cells and buttons) and checked by the grid's texts and the changed flag.
#include "vrtattr/dialogs/attr_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/si_dialog.h"
#include "platform/winui/base/module.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/cell_editors.h"

namespace {

constexpr uint32_t valueDialogId = 16994;
constexpr int32_t gridId = 332;
constexpr int32_t addId = 348;
constexpr int32_t deleteId = 350;
constexpr int32_t moveId = 358;
constexpr int32_t forbidId = 333;
// Serves as the command of the record column's button, as the id by which a script clicks that
// button, and as the response table entry leading to CmRecord.
constexpr int32_t recordCommand = 16290;

const ModuleDialogs
    dialogs(ThisInstance(),
            {DialogTemplate{
                valueDialogId,
                "Атрибут",
                DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                "MS Sans Serif",
                8,
                0,
                0,
                240,
                140,
                {
                    {"&Добавить", addId, "Button", BS_PUSHBUTTON | WS_TABSTOP, 5, 2, 45, 14},
                    {"&Удалить", deleteId, "Button", BS_PUSHBUTTON | WS_TABSTOP, 55, 2, 45, 14},
                    {"Пе&реместить", moveId, "Button", BS_PUSHBUTTON | WS_TABSTOP, 105, 2, 55, 14},
                    {"GRID.VBX;Grid;GridATR_VBX_GRID_BODY", gridId, "VBControl", WS_TABSTOP, 5, 20, 190, 80},
                    {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 120, 50, 14},
                    {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 60, 120, 50, 14},
                    {"&Запретить", forbidId, "Button", BS_PUSHBUTTON | WS_TABSTOP, 115, 120, 60, 14},
                }}});

// Built on the first call and kept for the whole run, so all the test dialogs share one module
// object.
TModule* TestModule() {
  static TModule module("values", ThisInstance());
  return &module;
}

// Column descriptions and dialog item texts take CP1251, whereas cell texts are written and
// compared as plain UTF-8 literals, so only the former go through here.
std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

// Columns: 0 the number column; 1 a free text of at most 10 characters; 2 a whole number 0..100;
// 3 a real number -1..1; 4 a list (width from its widest choice); 5 a record button, editable in
// restricted mode.
void MakeColumns(PArray<ControlColumnDescrib>& columns) {
  auto add = [&](const char* name, int16_t width) {
    auto* d = new ControlColumnDescrib();
    d->name = Cp(name);
    d->width = width;
    columns.Add(d);
    return d;
  };
  add("Номер", 30);
  ControlColumnDescrib* text = add("Имя", 60);
  text->textFlags = ctFreeText;
  text->maxLength = 10;
  ControlColumnDescrib* whole = add("Целое", 40);
  whole->textFlags = ctInteger;
  whole->minimum = 0;
  whole->maximum = 100;
  // No textFlags are set: the column relies on the description's default, with the bounds alone
  // limiting the number.
  ControlColumnDescrib* real = add("Вещ", 40);
  real->minimum = -1;
  real->maximum = 1;
  // Width 0 leaves the width to be worked out at set-up; ColumnWidthsWorkedOutAtSetUp expects 13 *
  // 6 + 12 = 90 pixels here and 15 * 6 + 20 = 110 for the record column.
  ControlColumnDescrib* list = add("Список", 0);
  PArray<std::string> choices;
  for (const char* c : {"один", "два", "двадцать пять"}) choices.Add(new std::string(Cp(c)));
  list->CopyList(choices);
  ControlColumnDescrib* record = add("Запись", 0);
  record->flags = ccButton | ccRestrictedEdit;
  record->command = recordCommand;
  record->caption = Cp("Показать запись");
}

// Rows: A 5 0.5 "" Запись / B 6 -0.5 два Запись / C 7 1 " " Запись.
const char* const initial[3][5] = {
    {"A", "5", "0.5", "", "Запись"},
    {"B", "6", "-0.5", "два", "Запись"},
    {"C", "7", "1", " ", "Запись"},
};

// Hosts one AtVbxGrid. Messages from the cell editors and events from the grid arrive through
// table_, and the handlers turn them into grid moves, openings and closings. The state the tests
// check is public, because they read it both inside script steps and after the dialog has ended.
class ValueGridDialog : public SiDialog {
public:
  explicit ValueGridDialog(bool restricted = false, int32_t rows = 3)
      : SiDialog(nullptr, valueDialogId, TestModule()), rows_(rows) {
    MakeColumns(columns);
    // The grid gets the addresses of columns and modified, not copies. A test can therefore still
    // add a column between construction and Execute, and the grid reports edits by setting the
    // dialog's own flag.
    grid = new AtVbxGrid(this, gridId, &columns, restricted, &modified);
  }

  void SetupWindow() override {
    SiDialog::SetupWindow();
    // Row 0 holds the titles, hence one row more than the data rows.
    grid->SetProp(VBXP_ROWS, rows_ + 1);
    // Index 0 limits the height to the title row. At 6 pixels a character this makes it 12 high, a
    // figure the dot test counts on.
    grid->SetProp(VBXP_ROWHEIGHT, 2 * grid->GetCharWidth(), 0);
    // Rows past the third repeat the three samples: row 4 starts with "A" again, which the six-row
    // and four-row tests make use of.
    for (int32_t r = 1; r <= rows_; ++r)
      for (int32_t c = 1; c <= 5; ++c) grid->SetCellText(r, c, initial[(r - 1) % 3][c - 1]);
    grid->NumberRows();
    grid->SetProp(VBXP_TOPROW, 1);
    grid->SetProp(VBXP_LEFTCOL, 1);
    grid->SetCol(1);
    grid->SetRow(1);
    grid->SetFocus();
    // Posted rather than called, so the first editor opens from the message loop, after the set-up
    // has finished.
    PostMessage(wmCellOpen);
  }

  // The dialog's own entries are searched first and so win over those of the base class.
  bool Find(TEventInfo& info) override { return SearchEntries(table_, info) || SiDialog::Find(info); }

  void CmOk() override {
    // Closing with false stores the typed text. A refused text leaves the editor open, and the
    // dialog then stays up instead of losing the input.
    grid->CloseEditor(false);
    if (!grid->IsEditorOpen()) EndDialog(IDOK);
  }
  void CmCancel() override {
    // Closing with true drops the typed text, so a refused value cannot hold up cancelling.
    grid->CloseEditor(true);
    EndDialog(IDCANCEL);
  }
  void CmAdd() {
    modified = true;
    // Read before the insertion, since the new row belongs below the row that was current when the
    // button was pressed.
    const int32_t r = grid->GetRow();
    grid->CloseEditor(false);
    grid->InsertRow();
    grid->NumberRows();
    // The minimum covers a table without data rows. There the current row is already 1 and the
    // insertion brings the count to 2, so min(2, 1) selects row 1. With row 2 of 4 current it is
    // min(3, 5) = 3.
    grid->SetRow(std::min(r + 1, grid->GetRows() - 1));
    grid->SetCol(1);
    grid->OpenEditor();
  }
  void CmDelete() {
    // DeleteRow gives false when there is nothing it may delete, such as the only data row; the
    // flag and the numbers then stay as they are.
    if (grid->DeleteRow()) {
      modified = true;
      grid->NumberRows();
    }
  }
  // Only notes the source row and marks the move as pending. The next click on a cell, or a key
  // other than the arrows and Alt reaching the grid, completes it through CompleteMove.
  void CmMove() {
    moveFrom = grid->GetRow();
    grid->SetPending(true);
  }
  // The editor closes first, so its text is stored before the whole column is overwritten.
  // Forbidding fills the data rows with one fixed text, and allowing the column again restores the
  // sample texts, not any edits made earlier.
  void CmForbid() {
    grid->CloseEditor(false);
    const int32_t c = grid->GetCol();
    grid->ToggleForbidden(c);
    modified = true;
    const bool forbidden = (*grid->GetColumns())[static_cast<size_t>(c)]->IsForbidden();
    for (int32_t r = 1; r < grid->GetRows(); ++r)
      grid->SetCellText(r, c, forbidden ? "Запрещенная колонка" : initial[(r - 1) % 3][c - 1]);
    grid->SetFocus();
    // Over a column just forbidden this opens no editor and the focus stays on the grid, which is
    // why ForbiddingAColumn expects "1,2:-".
    grid->ReopenEditor();
  }
  void CmRecord() { ++records; }

  // The comma makes the call first and then yields 0, the result of a handled message.
  LRESULT Left(WPARAM, LPARAM) { return grid->MoveLeft(), 0; }
  LRESULT Right(WPARAM, LPARAM) { return grid->MoveRight(), 0; }
  LRESULT Up(WPARAM, LPARAM) { return grid->MoveUp(), 0; }
  LRESULT Down(WPARAM, LPARAM) { return grid->MoveDown(), 0; }
  LRESULT Enter(WPARAM, LPARAM) { return grid->ReopenEditor(), 0; }
  LRESULT Open(WPARAM, LPARAM) { return grid->OpenEditor(), 0; }
  LRESULT CellChanged(WPARAM wParam, LPARAM) {
    const auto c = static_cast<size_t>(wParam);
    // The column number comes from the message, so it is checked against the count before it is
    // used as an index.
    const bool forbidden = c < columns.Count() && columns[c]->IsForbidden();
    SetDlgItemTextCp(forbidId, Cp(forbidden ? "Разрешить" : "Запретить"));
    columnsSeen.push_back(static_cast<int32_t>(wParam));
    return 0;
  }

  LRESULT Click(NMHDR& header) { return Clicked(header, false); }
  LRESULT DoubleClick(NMHDR& header) { return Clicked(header, true); }
  // Reached when the grid itself has the focus, that is, when no editor is open over the current
  // cell. Arrows then move without Ctrl.
  LRESULT KeyDown(NMHDR& header) {
    const auto& event = reinterpret_cast<const NMVBXEVENT&>(header);
    switch (event.key) {
    // Alt needs its own case: falling to the default, pressing it would complete a pending move
    // and open the editor.
    case VK_MENU:
      break;
    case VK_LEFT:
      grid->MoveLeft();
      break;
    case VK_UP:
      grid->MoveUp();
      break;
    case VK_RIGHT:
      grid->MoveRight();
      break;
    case VK_DOWN:
      grid->MoveDown();
      break;
    default:
      CompleteMove();
      grid->OpenEditor();
    }
    return 0;
  }

  PArray<ControlColumnDescrib> columns;
  AtVbxGrid* grid;
  bool modified = false;
  int32_t moveFrom = 0;
  int32_t records = 0;
  std::vector<int32_t> columnsSeen;

private:
  void CompleteMove() {
    if (!grid->IsPending()) return;
    // The flag is set only when MoveRow reports a move. Putting a row back onto itself must leave
    // it clear, as the last case of RowButtons checks.
    if (grid->MoveRow(moveFrom, grid->GetRow())) modified = true;
  }
  LRESULT Clicked(NMHDR& header, bool twice) {
    const auto& event = reinterpret_cast<const NMVBXEVENT&>(header);
    grid->SetLive(true);
    // True means that the click fell on the open editor and was handed to it; neither a pending
    // move nor the current cell may then be touched.
    if (!grid->PassClickOn(event.point)) {
      CompleteMove();
      const int32_t row = grid->GetRow();
      const int32_t col = grid->GetCol();
      int32_t rowTop = 0;
      int32_t colLeft = 0;
      grid->GetProp(VBXP_ROWPOS, rowTop, row);
      grid->GetProp(VBXP_COLPOS, colLeft, col);
      // Tells a click on a title from one on a cell. A title click leaves row 1 or column 1
      // current, but its point lies above that row or left of that column. It closes the editor; a
      // cell click, or any double click, opens the editor instead.
      if (!twice && (row == 1 || col == 1) && (event.point.y < rowTop || event.point.x < colLeft)) {
        grid->CloseEditor(false);
        grid->SyncCurrentCell();
      } else {
        grid->ReopenEditor();
      }
    }
    grid->SetLive(false);
    return 0;
  }

  int32_t rows_;
  static const TResponseTableEntry table_[];
};

// The array is declared without a bound and passed without a length, so the empty last entry has
// to mark its end.
const TResponseTableEntry ValueGridDialog::table_[] = {
    EvCommand<ValueGridDialog, &ValueGridDialog::CmAdd>(addId),
    EvCommand<ValueGridDialog, &ValueGridDialog::CmDelete>(deleteId),
    EvCommand<ValueGridDialog, &ValueGridDialog::CmMove>(moveId),
    EvCommand<ValueGridDialog, &ValueGridDialog::CmForbid>(forbidId),
    EvCommand<ValueGridDialog, &ValueGridDialog::CmRecord>(recordCommand),
    EvMessage<ValueGridDialog, &ValueGridDialog::Left>(wmCellLeft),
    EvMessage<ValueGridDialog, &ValueGridDialog::Right>(wmCellRight),
    EvMessage<ValueGridDialog, &ValueGridDialog::Up>(wmCellUp),
    EvMessage<ValueGridDialog, &ValueGridDialog::Down>(wmCellDown),
    EvMessage<ValueGridDialog, &ValueGridDialog::Enter>(wmCellEnter),
    EvMessage<ValueGridDialog, &ValueGridDialog::Open>(wmCellOpen),
    EvMessage<ValueGridDialog, &ValueGridDialog::CellChanged>(wmCellChanged),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::Click>(gridId, VBXN_CLICK),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::DoubleClick>(gridId, VBXN_DBLCLK),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::KeyDown>(gridId, VBXN_KEYDOWN),
    {},
};

// "row,col:editor text" of the dialog now ("-" for no editor, "[caption]" for the button).
std::string Where(ValueGridDialog& d) {
  std::string editor = "-";
  if (d.grid->GetEditEditor()) editor = d.grid->GetEditEditor()->GetText();
  // Angle brackets mark a list, so "2,4:<два>" means row 2, column 4, with a list showing that
  // choice.
  if (d.grid->GetListEditor()) editor = "<" + d.grid->GetListEditor()->GetText() + ">";
  if (d.grid->GetButtonEditor()) editor = "[" + d.grid->GetButtonEditor()->GetWindowText() + "]";
  return std::to_string(d.grid->GetRow()) + "," + std::to_string(d.grid->GetCol()) + ":" + editor;
}

// Column `col` of the data rows.
std::vector<std::string> ColumnTexts(const AtVbxGrid& grid, int32_t col) {
  // Starts at 1 to leave out the title row. The tests also call this after Run has returned, so
  // the grid must still answer for its texts once the dialog has ended.
  std::vector<std::string> out;
  for (int32_t r = 1; r < grid.GetRows(); ++r) out.push_back(grid.GetCellText(r, col));
  return out;
}

// Each test queues its steps on the script before calling Run, because Execute returns only when
// the dialog ends. The steps are then played inside the dialog, and whatever they append to seen
// is compared afterwards.
class ValueGridTest : public testing::Test {
protected:
  void SetUp() override { script.Install(); }
  void TearDown() override { script.Uninstall(); }

  // Runs `d` to its end and gives the places noted by Note() steps.
  int32_t Run(ValueGridDialog& d) {
    const int32_t result = d.Execute();
    // A step listed as refused fails the test here, with the record's description, rather than
    // showing up only as a puzzling difference in seen.
    EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
    return result;
  }
  std::function<void(TDialog&)> Note(ValueGridDialog& d) {
    // Holds a reference to the dialog, which must therefore outlive the script's run. The entries
    // pile up over the whole test and are not cleared between runs.
    return [this, &d](TDialog&) { seen.push_back(Where(d)); };
  }

  UserScript script;
  std::vector<std::string> seen;
};

TEST_F(ValueGridTest, TypingArrowsAndEnterStoreTheTextsAndSetTheChangedFlag) {
  ValueGridDialog d;
  script.Inspect(Note(d))
      .Type("Ёж")
      .Key(VK_RIGHT) // after typing Right moves the caret only
      .Inspect(Note(d))
      .Key(VK_RIGHT, modCtrl)
      .Inspect(Note(d))
      .Type("42")
      .Enter() // stores and opens the same cell again, its text selected
      .Inspect(Note(d))
      .Key(VK_DOWN) // with the text selected an arrow moves at once
      .Inspect(Note(d))
      .Key(VK_LEFT, modCtrl)
      .Key(VK_LEFT, modCtrl) // column 1 is the first: the editor closes and opens again
      .Key(VK_UP)
      .Key(VK_UP) // row 1 likewise
      .Inspect(Note(d))
      .Click(IDOK);
  EXPECT_EQ(Run(d), IDOK);
  // Plain Right after typing leaves the cell unchanged, so the second entry is still 1,1. Enter
  // keeps 1,2 open with its text selected, which lets the plain Down go to 2,2. Of the two steps
  // left and two up, the second of each has nowhere to go.
  EXPECT_EQ(seen, (std::vector<std::string>{"1,1:A", "1,1:Ёж", "1,2:5", "1,2:42", "2,2:6", "1,1:Ёж"}));
  EXPECT_EQ(ColumnTexts(*d.grid, 1), (std::vector<std::string>{"Ёж", "B", "C"}));
  EXPECT_EQ(ColumnTexts(*d.grid, 2), (std::vector<std::string>{"42", "6", "7"}));
  EXPECT_TRUE(d.modified);
  EXPECT_EQ(d.grid->GetCellText(2, 0), "2");
}

// The walk is 2,1 then 2,2 then 2,3 then 1,3. Every stop opens and closes an editor, so the test
// shows that storing an untouched text does not raise the flag.
TEST_F(ValueGridTest, WalkingWithoutTypingChangesNothing) {
  ValueGridDialog d;
  script.Key(VK_DOWN).Key(VK_RIGHT, modCtrl).Key(VK_RIGHT).Key(VK_UP).Inspect(Note(d)).Click(IDOK);
  EXPECT_EQ(Run(d), IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"1,3:0.5"}));
  EXPECT_FALSE(d.modified);
  EXPECT_EQ(ColumnTexts(*d.grid, 2), (std::vector<std::string>{"5", "6", "7"}));
  EXPECT_EQ(d.columnsSeen.front(), 1);
  EXPECT_EQ(d.columnsSeen.back(), 3);
}

TEST_F(ValueGridTest, AnEmptiedFieldStoresOneSpace) {
  struct Case {
    const char* cell;
    bool changed;
  };
  for (const Case& c : {Case{"A", true}, Case{" ", false}}) {
    ValueGridDialog d;
    script
        .Inspect([&](TDialog&) {
          // The editor is closed before the cell is set from outside and opened again after it, so
          // that it starts from the text of this case.
          d.grid->CloseEditor(false);
          d.grid->SetCellText(1, 1, c.cell);
          d.grid->OpenEditor();
        })
        .Key(VK_DELETE)
        .Key(VK_DOWN, modCtrl)
        .Click(IDOK);
    EXPECT_EQ(Run(d), IDOK);
    EXPECT_EQ(d.grid->GetCellText(1, 1), " ") << c.cell;
    // An emptied " " differs from its opening text: the flag follows the text the field gave.
    EXPECT_EQ(d.modified, true) << c.cell;
  }
}

// The range of column 2 is 0 to 100, so 500 is refused and 50, left after one backspace, is
// accepted. While the text is refused, neither the current cell nor the scroll position may
// change.
TEST_F(ValueGridTest, ARefusedNumberHoldsTheTableUntilCorrectedOrCancelled) {
  ValueGridDialog d;
  int32_t leftCol = 0;
  script.Key(VK_RIGHT, modCtrl)
      .Type("500")
      .Key(VK_RIGHT, modCtrl) // refused: no move
      .Key(VK_DOWN, modCtrl)
      .Inspect(Note(d))
      .Scroll(gridId, false, 2) // sideways: ignored
      .Scroll(gridId, true, 2)  // up and down: the validator's message
      .Box(IDOK)
      .Inspect([&](TDialog&) { d.grid->GetProp(VBXP_LEFTCOL, leftCol); })
      .Click(IDOK) // the field reports as it loses the focus, takes it back and the click is lost
      .Box(IDOK)
      .Inspect(Note(d))
      .Key(VK_BACK)
      .Key(VK_RIGHT, modCtrl) // "50" is good: the table moves on
      .Inspect(Note(d))
      .Click(IDOK);
  EXPECT_EQ(Run(d), IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"1,2:500", "1,2:500", "1,3:0.5"}));
  EXPECT_EQ(leftCol, 1);
  // One message comes from scrolling up and down, the other from the field losing the focus at the
  // click on OK. The two refused Ctrl+arrow moves and the sideways scroll show none.
  ASSERT_EQ(script.Record().Boxes.size(), 2u);
  for (const BoxRecord& box : script.Record().Boxes)
    EXPECT_NE(box.Text.find("0 .. 100"), std::string::npos) << box.Text;
  EXPECT_EQ(d.grid->GetCellText(1, 2), "50");
  EXPECT_FALSE(d.grid->HasError());
}

TEST_F(ValueGridTest, ScrollingClosesTheEditorFirst) {
  struct Case {
    bool vertical;
    int32_t prop;
  };
  for (const Case& c : {Case{false, VBXP_LEFTCOL}, Case{true, VBXP_TOPROW}}) {
    // Six data rows rather than three give the table room to scroll down.
    ValueGridDialog d(false, 6);
    int32_t first = 0;
    // Starts at the opposite of the expected value, so the check fails if the script step never
    // runs.
    bool open = true;
    script.Type("q")
        .Scroll(gridId, c.vertical, 2)
        .Inspect([&](TDialog&) {
          d.grid->GetProp(c.prop, first);
          open = d.grid->IsEditorOpen();
        })
        .Click(IDOK);
    EXPECT_EQ(Run(d), IDOK);
    EXPECT_EQ(first, 2) << c.vertical;
    EXPECT_FALSE(open) << c.vertical;
    // The typed text reached the cell although no key left it: the scroll itself closed the editor
    // and stored "q".
    EXPECT_EQ(d.grid->GetCellText(1, 1), "q") << c.vertical;
    EXPECT_TRUE(d.modified) << c.vertical;
  }
}

TEST_F(ValueGridTest, CancelClosesARefusedFieldAndKeepsTheCell) {
  ValueGridDialog d;
  script.Key(VK_RIGHT, modCtrl).Type("500").Click(IDCANCEL);
  EXPECT_EQ(Run(d), IDCANCEL);
  // The refused 500 is discarded and the cell keeps its opening text; nothing was stored, so the
  // flag stays clear as well.
  EXPECT_EQ(d.grid->GetCellText(1, 2), "5");
  EXPECT_FALSE(d.modified);
  EXPECT_FALSE(d.grid->HasError());
  EXPECT_FALSE(d.grid->IsEditorOpen());
}

TEST_F(ValueGridTest, AListOpensOnItsFirstChoiceWithoutAChange) {
  ValueGridDialog d;
  // Row 1's list cell is empty, row 3's holds " ": both open on the first choice.
  script
      .Inspect([&](TDialog&) {
        d.grid->CloseEditor(false);
        d.grid->SetCol(4);
        d.grid->OpenEditor();
      })
      .Inspect(Note(d))
      .Key(VK_DOWN) // a closed list moves on
      .Inspect(Note(d))
      .Enter() // opens the list
      .Key(VK_DOWN)
      .Enter() // takes "двадцать пять"
      .Key(VK_DOWN)
      .Inspect(Note(d))
      .Click(IDOK);
  EXPECT_EQ(Run(d), IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"1,4:<один>", "2,4:<два>", "3,4:<один>"}));
  // Row 1 went from empty and row 3 from " " to the first choice merely by being opened and
  // closed. Only row 2 was really changed by the user, from "два" one step down to the third
  // choice.
  EXPECT_EQ(ColumnTexts(*d.grid, 4), (std::vector<std::string>{"один", "двадцать пять", "один"}));
  EXPECT_TRUE(d.modified);
}

TEST_F(ValueGridTest, AListClosedUnchangedLeavesTheFlagClear) {
  ValueGridDialog d;
  script
      .Inspect([&](TDialog&) {
        d.grid->CloseEditor(false);
        d.grid->SetCol(4);
        d.grid->OpenEditor();
      })
      .Key(VK_DOWN)
      .Click(IDOK);
  EXPECT_EQ(Run(d), IDOK);
  EXPECT_EQ(ColumnTexts(*d.grid, 4), (std::vector<std::string>{"один", "два", " "}));
  // The cell of row 1 went from empty to "один", yet the flag stays clear: it follows a change
  // from the choice the list opened on, not from the cell's former text. Row 3 was never opened
  // and keeps its " ".
  EXPECT_FALSE(d.modified);
}

TEST_F(ValueGridTest, ClicksOnCellsTheEditorAndTheTitles) {
  ValueGridDialog d;
  bool editorClicked = false;
  script.Type("x")
      .ChooseGridCell(gridId, 3, 2) // another cell: the editor goes there
      .Inspect(Note(d))
      .ChooseGridCell(gridId, 3, 2) // the editor's own cell: the click is the editor's
      .Inspect(Note(d))
      .Inspect([&](TDialog&) {
        int32_t start = -1, end = -1;
        d.grid->GetEditEditor()->GetSelection(start, end);
        // It has the focus back and the click put its caret into the text (the selection is gone).
        editorClicked = GetFocus() == d.grid->GetEditEditor()->GetHandle() && start == end;
      })
      .ChooseGridCell(gridId, 0, 1) // a title: the editor closes, the first row is current
      .Inspect(Note(d))
      .Click(IDOK);
  EXPECT_EQ(Run(d), IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"3,2:7", "3,2:7", "1,1:-"}));
  EXPECT_TRUE(editorClicked);
  // The first click moved the editor away from 1,1 and so stored the "x" typed there.
  EXPECT_EQ(d.grid->GetCellText(1, 1), "x");
  EXPECT_TRUE(d.modified);
}

// Only column 5 carries ccRestrictedEdit, so over the others no editor opens and the grid keeps
// the focus. Four plain Right keys lead from column 1 to the button.
TEST_F(ValueGridTest, RestrictedModeOpensOnlyTheMarkedColumns) {
  ValueGridDialog d(true);
  bool gridFocused = false;
  script.Inspect(Note(d))
      .Inspect([&](TDialog&) { gridFocused = GetFocus() == d.grid->GetHandle(); })
      .Key(VK_RIGHT) // the grid has the focus: its key event moves
      .Key(VK_RIGHT)
      .Key(VK_RIGHT)
      .Key(VK_RIGHT)
      .Inspect(Note(d))
      .Click(recordCommand)
      .Key(VK_DOWN) // on the button: normal processing, then 1735
      .Inspect(Note(d))
      .Key(VK_UP)
      .Inspect(Note(d))
      .Key(VK_LEFT)
      .Inspect(Note(d))
      .Click(IDOK);
  EXPECT_EQ(Run(d), IDOK);
  EXPECT_TRUE(gridFocused);
  EXPECT_EQ(seen, (std::vector<std::string>{"1,1:-", "1,5:[Показать запись]", "2,5:[Показать запись]",
                                            "1,5:[Показать запись]", "1,4:-"}));
  // The click on the cell's button arrived as an ordinary command and CmRecord counted it once;
  // looking at a record is no change of the table.
  EXPECT_EQ(d.records, 1);
  EXPECT_FALSE(d.modified);
}

TEST_F(ValueGridTest, RowButtons) {
  struct Case {
    const char* what;
    int32_t rows;
    int32_t startRow;
    int32_t button;
    int32_t clickRow; // for a move: the row clicked next
    std::vector<std::string> names;
    int32_t currentRow;
    bool modified;
  };
  // Names are the texts of column 1 afterwards. In "move row 3 to 1" the button notes row 3, the
  // click makes row 1 current, and CompleteMove then moves the noted row there, giving C, A, B.
  // The " " of the added row comes from its editor: CmAdd opens it on an empty cell, and closing
  // an empty field stores one space.
  const Case cases[] = {
      {"add after row 2 of 4", 4, 2, addId, 0, {"A", "B", " ", "C", "A"}, 3, true},
      {"delete the last of three", 3, 3, deleteId, 0, {"A", "B"}, 2, true},
      {"delete the only row", 1, 1, deleteId, 0, {"A"}, 1, false},
      {"move row 1 to 3", 3, 1, moveId, 3, {"B", "C", "A"}, 3, true},
      {"move row 3 to 1", 3, 3, moveId, 1, {"C", "A", "B"}, 1, true},
      {"move a row onto itself", 3, 2, moveId, 2, {"A", "B", "C"}, 2, false},
  };
  for (const Case& c : cases) {
    ValueGridDialog d(false, c.rows);
    script.Inspect([&](TDialog&) {
      d.grid->CloseEditor(false);
      d.grid->SetRow(c.startRow);
      d.grid->OpenEditor();
    });
    script.Click(c.button);
    // Only the moves need a second click. Any column would do for the target, as just its row
    // counts.
    if (c.clickRow) script.ChooseGridCell(gridId, c.clickRow, 2);
    int32_t row = 0;
    std::vector<std::string> numbers;
    script
        .Inspect([&](TDialog&) {
          row = d.grid->GetRow();
          numbers = ColumnTexts(*d.grid, 0);
        })
        .Click(IDOK);
    EXPECT_EQ(Run(d), IDOK) << c.what;
    EXPECT_EQ(ColumnTexts(*d.grid, 1), c.names) << c.what;
    EXPECT_EQ(row, c.currentRow) << c.what;
    EXPECT_EQ(d.modified, c.modified) << c.what;
    // CompleteMove does not call NumberRows, so after a move the grid itself must leave column 0
    // counting from 1 to n.
    std::vector<std::string> wantNumbers;
    for (size_t i = 1; i <= c.names.size(); ++i) wantNumbers.push_back(std::to_string(i));
    EXPECT_EQ(numbers, wantNumbers) << c.what;
    EXPECT_FALSE(d.grid->IsPending()) << c.what;
  }
}

TEST_F(ValueGridTest, ATableWithoutDataRows) {
  // With 0 rows only the title row exists, while the current row is still 1, a row that is not
  // there. The calls below must cope with that position.
  ValueGridDialog d(false, 0);
  bool deleted = true;
  script.Inspect(Note(d))
      .Inspect([&](TDialog&) {
        d.grid->MoveDown();
        d.grid->MoveRight();
        deleted = d.grid->DeleteRow();
        d.grid->CopyRow(1, 1);
        EXPECT_FALSE(d.grid->ShiftRow(1, 1));
        EXPECT_FALSE(d.grid->MoveRow(1, 1));
      })
      .Inspect(Note(d))
      .Click(addId) // the first data row, opened for editing
      .Inspect(Note(d))
      .Type("новая")
      .Click(IDOK);
  EXPECT_EQ(Run(d), IDOK);
  EXPECT_FALSE(deleted);
  // MoveDown has no row to go to, but MoveRight still changes the column, hence 1,2. After the
  // addition an editor is open on an empty text, shown as nothing behind the colon.
  EXPECT_EQ(seen, (std::vector<std::string>{"1,1:-", "1,2:-", "1,1:"}));
  EXPECT_EQ(d.grid->GetRows(), 2);
  EXPECT_EQ(d.grid->GetCellText(1, 1), "новая");
  EXPECT_EQ(d.grid->GetCellText(1, 0), "1");
}

TEST_F(ValueGridTest, ForbiddingAColumn) {
  ValueGridDialog d;
  std::vector<std::string> labels;
  // The caption is converted back to UTF-8 to be compared with the literals. It shows what the
  // button would do next in the current column, as set by CellChanged.
  auto label = [&](TDialog&) { labels.push_back(Cp1251ToUtf8(d.GetDlgItemTextCp(forbidId, 20))); };
  script.Key(VK_RIGHT, modCtrl)
      .Inspect(label)
      .Click(forbidId)
      .Inspect(Note(d))
      .Inspect(label)
      .Key(VK_RIGHT) // the grid has the focus over a forbidden cell
      .Inspect(Note(d))
      .Inspect(label)
      .Click(IDOK);
  EXPECT_EQ(Run(d), IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"1,2:-", "1,3:0.5"}));
  EXPECT_EQ(ColumnTexts(*d.grid, 2), std::vector<std::string>(3, "Запрещенная колонка"));
  // The middle caption shows that toggling has to announce the cell again although the column
  // number stays 2; otherwise the button would keep its old text.
  EXPECT_EQ(labels, (std::vector<std::string>{"Запретить", "Разрешить", "Запретить"}));
  EXPECT_EQ(d.grid->GetForbiddenCount(), 1);
  EXPECT_TRUE(d.modified);
}

TEST_F(ValueGridTest, ColumnWidthsWorkedOutAtSetUp) {
  // The dialog font is 6 pixels a character: "двадцать пять" gives 13 × 6 + 12, "Показать запись"
  // 15 × 6 + 20; an empty title the least, 8.
  ValueGridDialog d;
  auto* empty = new ControlColumnDescrib();
  // Added after the dialog is built but before Execute, in time for the grid to measure it at
  // set-up.
  d.columns.Add(empty);
  script.Click(IDCANCEL);
  d.Execute();
  EXPECT_EQ(d.columns[4]->width, 13 * 6 + 12);
  EXPECT_EQ(d.columns[5]->width, 15 * 6 + 20);
  EXPECT_EQ(empty->width, 8);
  int32_t width = 0;
  // Checks that the width worked out in the description was also given to the grid's own column.
  d.grid->GetProp(VBXP_COLWIDTH, width, 4);
  EXPECT_EQ(width, 13 * 6 + 12);
  EXPECT_EQ(d.grid->GetCellText(0, 2), "Целое");
  EXPECT_EQ(d.grid->GetCharWidth(), 6);
}

TEST_F(ValueGridTest, AOneLetterTitleGetsAtLeastEightPixels) {
  // Has to come before Execute, as the grid measures its columns when the dialog is set up.
  ASSERT_TRUE(SetDialogFontMetrics(TFontMetrics{8, 3}));
  ValueGridDialog d;
  auto* one = new ControlColumnDescrib();
  one->name = "A";
  d.columns.Add(one);
  script.Click(IDCANCEL);
  d.Execute();
  // The metrics apply beyond this dialog, so they are put back before the checks and before
  // another test measures at 6 pixels.
  ResetSystemMetrics();
  EXPECT_EQ(one->width, 8); // 3 + 4 is less
  EXPECT_EQ(d.grid->GetCharWidth(), 3);
}

TEST_F(ValueGridTest, DotsOverTheTitlesOfForbiddenColumnsRightOfTheTitleColumn) {
  ValueGridDialog d;
  TRecordingDC dc;
  script
      .Inspect([&](TDialog&) {
        d.grid->ToggleForbidden(2);
        d.grid->ToggleForbidden(3);
        d.grid->ToggleForbidden(99); // beyond the descriptions: nothing
        // Fixes the width of the title column, from which the positions below are reckoned: 30
        // pixels and a line of 1 put the next column at 31.
        d.grid->SetProp(VBXP_COLWIDTH, 30, 0);
        d.grid->SetProp(VBXP_LEFTCOL, 2); // column 2 lies right of the title column, 3 after it
        d.grid->PaintOver(dc);
      })
      .Click(IDCANCEL);
  d.Execute();
  // The title row is 2 × 6 = 12 high; the columns 40 wide: 10 × 3 dots each.
  const int32_t left2 = 31;
  // A column takes its 40 pixels and a line of 1, so column 3 starts at 31 + 41 = 72.
  const int32_t left3 = 31 + 41;
  int32_t dots = 0;
  TRect clip;
  for (const TDcOp& op : dc.Ops()) {
    // The operations are read in the order drawn, so after the loop this holds the last clip set.
    if (op.kind == TDcOp::clipOp) clip = op.rect;
    if (op.kind != TDcOp::fillOp) continue;
    ++dots;
    EXPECT_EQ(op.rect.Width(), 2);
    EXPECT_EQ(op.rect.Height(), 1);
    EXPECT_EQ(op.color, MakeColor(255, 255, 255));
    const int32_t x = op.rect.left;
    const bool inColumn = (x >= left2 && x < left2 + 40) || (x >= left3 && x < left3 + 40);
    EXPECT_TRUE(inColumn) << x;
    // Dots stand 4 pixels apart, counted from the left edge of their own column and not of the
    // window. Across 40 pixels that gives 10, and down the 12 of the title row 3, at 0, 4 and 8.
    EXPECT_EQ((x - (x >= left3 ? left3 : left2)) % 4, 0);
    EXPECT_EQ(op.rect.top % 4, 0);
    EXPECT_LT(op.rect.top, 12);
  }
  EXPECT_EQ(dots, 2 * 10 * 3);
  // Clipping from 31 on keeps the dots off the title column, which does not scroll with the
  // others.
  EXPECT_EQ(clip.left, 31);
  // The toggle of column 99 must not be counted.
  EXPECT_EQ(d.grid->GetForbiddenCount(), 2);
}

} // namespace
