// The grid's in-cell editors in a test dialog that records the messages they post.
#include "vrtattr/dialogs/cell_editors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/vrtsys/dialogs/si_dialog.h"
#include "platform/winui/base/module.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/validators.h"

namespace {

constexpr uint32_t testDialogId = 16990;
constexpr int32_t editId = 700;
constexpr int32_t otherId = 701;

// The template has no control with editId, because CellDialog creates that one in SetupWindow. The
// button otherId stands first and is a tab stop, so it takes the focus when the dialog is left to
// choose.
const ModuleDialogs
    dialogs(ThisInstance(),
            {DialogTemplate{testDialogId,
                            "Ячейки",
                            DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            "MS Sans Serif",
                            8,
                            0,
                            0,
                            200,
                            100,
                            {
                                {"Другая", otherId, "Button", BS_PUSHBUTTON | WS_TABSTOP, 10, 60, 50, 14},
                                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 80, 50, 14},
                                {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 130, 80, 50, 14},
                            }}});

// The module is built on the first call and then shared by the dialogs of all tests, so callers
// get a pointer they must not delete.
TModule* TestModule() {
  static TModule module("cells", ThisInstance());
  return &module;
}

enum class Kind { edit, multiline, number, combo, button };

// Hosts one editor of the chosen kind and logs what it posts: the response table leads a cell
// message to its handler, and Note appends the number to `got`. Tests compare the whole vector, so
// a missing, doubled or misplaced message fails as well as a wrong one.
class CellDialog : public SiDialog {
public:
  explicit CellDialog(Kind kind) : SiDialog(nullptr, testDialogId, TestModule()), kind_(kind) {}

  void SetupWindow() override {
    // The base set-up goes first, since the editor is created as a child of this dialog.
    SiDialog::SetupWindow();
    switch (kind_) {
    case Kind::edit:
    case Kind::multiline:
    case Kind::number: {
      auto* edit = new EditTbl(this, editId, "abc", 10, 10, 80, 12, 20, kind_ == Kind::multiline);
      edit->Create();
      // The validator and the field share the dialog's `error` flag, so a test can read the
      // outcome after Execute. The text becomes "5" because the initial "abc" is no number in
      // 0..100.
      if (kind_ == Kind::number) {
        edit->SetValidator(new TLongRangeValidator(0, 100, &error));
        edit->SetErrorFlag(&error);
        edit->SetText("5");
      }
      // The key tests start from a fully selected text: F2 has a selection to collapse, and the
      // first Right has one to leave.
      edit->SelectAll();
      editor = edit;
      break;
    }
    case Kind::combo: {
      auto* combo = new ComboBoxTbl(this, editId, 10, 10, 80, 60, CBS_DROPDOWNLIST, 0);
      combo->Create();
      combo->AddString("один");
      combo->AddString("два");
      combo->AddString("три");
      // Row 0 is the known start, so a single move down in the list gives index 1.
      combo->SetSelIndex(0);
      editor = combo;
      break;
    }
    case Kind::button: {
      auto* button = new ButtonTbl(this, editId, "...", 10, 10, 20, 12, false);
      button->Create();
      editor = button;
      break;
    }
    }
    ::SetFocus(editor->GetHandle());
  }
  // Set-up gave the editor the focus: answering 0 keeps it there (otherwise the dialog moves it to
  // its first tab stop, and the keys go to that button instead).
  bool EvInitDialog(HWND focus) override {
    SiDialog::EvInitDialog(focus);
    return !keepSetupFocus;
  }

  // The dialog's own table is searched first, and what it does not list goes on to SiDialog.
  bool Find(TEventInfo& info) override { return SearchEntries(table_, info) || SiDialog::Find(info); }

  LRESULT Left(WPARAM, LPARAM) { return Note(wmCellLeft); }
  LRESULT Right(WPARAM, LPARAM) { return Note(wmCellRight); }
  LRESULT Up(WPARAM, LPARAM) { return Note(wmCellUp); }
  LRESULT Down(WPARAM, LPARAM) { return Note(wmCellDown); }
  LRESULT Enter(WPARAM, LPARAM) { return Note(wmCellEnter); }
  // A press of the other button lands in the same log as the cell messages, under its control id.
  void CmOther() { Note(otherId); }

  std::vector<uint32_t> got;
  bool keepSetupFocus = true;
  char error = 0;
  // Null until SetupWindow has run. Tests cast it with static_cast, which checks nothing, so the
  // cast must agree with the Kind given to the constructor.
  TControl* editor = nullptr;

private:
  LRESULT Note(uint32_t m) {
    got.push_back(m);
    return 0;
  }
  Kind kind_;
  static const TResponseTableEntry table_[];
};

// The class declares this array without a bound, so Find cannot know its length; the empty last
// entry marks the end. New entries go before it.
const TResponseTableEntry CellDialog::table_[] = {
    EvMessage<CellDialog, &CellDialog::Left>(wmCellLeft),
    EvMessage<CellDialog, &CellDialog::Right>(wmCellRight),
    EvMessage<CellDialog, &CellDialog::Up>(wmCellUp),
    EvMessage<CellDialog, &CellDialog::Down>(wmCellDown),
    EvMessage<CellDialog, &CellDialog::Enter>(wmCellEnter),
    EvCommand<CellDialog, &CellDialog::CmOther>(otherId),
    {},
};

// A step that puts the focus on the dialog's editor (the dialog focuses its first control).
std::function<void(TDialog&)> Focus(CellDialog& d) {
  // The step holds the dialog by reference and reads `editor` when it runs, not when it is queued:
  // at queuing time the pointer is still null. The dialog must outlive the script run.
  return [&d](TDialog&) { ::SetFocus(d.editor->GetHandle()); };
}

class CellEditorsTest : public testing::Test {
protected:
  void SetUp() override { script.Install(); }
  void TearDown() override { script.Uninstall(); }
  UserScript script;
};

// Right on the untouched "abc" posts at once and leaves the caret at the end, so "x" gives "abcx".
// Left then moves the caret from 4 to 3 without a message, since typing has begun. Ctrl+Right
// posts although the caret could still move, which makes two messages in all.
TEST_F(CellEditorsTest, RightAtOnceAfterTypingAndWithCtrl) {
  CellDialog d(Kind::edit);
  std::string text;
  int32_t caretAfterTyping = -1;
  script.Inspect(Focus(d))
      .Key(VK_RIGHT)
      .Type("x")
      .Key(VK_LEFT)
      .Inspect([&](TDialog&) { caretAfterTyping = static_cast<EditTbl*>(d.editor)->GetCaret(); })
      .Key(VK_RIGHT, modCtrl)
      .Inspect([&](TDialog&) { text = static_cast<EditTbl*>(d.editor)->GetText(); })
      .Click(IDCANCEL);
  d.Execute();
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(d.got, (std::vector<uint32_t>{wmCellRight, wmCellRight})) << script.Record().Describe();
  EXPECT_EQ(text, "abcx");
  EXPECT_EQ(caretAfterTyping, 3);
}

// End drops the selection first; otherwise the line break of Ctrl+Enter would replace "abc". Plain
// Enter posts and inserts nothing, so the text gains exactly one "\r\n".
TEST_F(CellEditorsTest, EnterAndCtrlEnterInAMultiLineCell) {
  CellDialog d(Kind::multiline);
  std::string text;
  script.Inspect(Focus(d))
      .Key(VK_END)
      .Key(VK_RETURN)
      .Key(VK_RETURN, modCtrl)
      .Inspect([&](TDialog&) { text = static_cast<EditTbl*>(d.editor)->GetText(); })
      .Click(IDCANCEL);
  d.Execute();
  EXPECT_EQ(d.got, (std::vector<uint32_t>{wmCellEnter}));
  EXPECT_EQ(text, "abc\r\n");
}

// The selection goes from the whole text to 0..0. The Down after it posts nothing, so F2 also
// switches the arrows from leaving the cell to editing. The -1 start values make a step that did
// not run visible.
TEST_F(CellEditorsTest, F2CollapsesTheSelection) {
  CellDialog d(Kind::edit);
  int32_t start = -1;
  int32_t end = -1;
  script.Inspect(Focus(d))
      .Key(VK_F2)
      .Inspect([&](TDialog&) { static_cast<EditTbl*>(d.editor)->GetSelection(start, end); })
      .Key(VK_DOWN)
      .Click(IDCANCEL);
  d.Execute();
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  EXPECT_TRUE(d.got.empty());
}

// 500 lies outside 0..100, so the click on the other button brings up a message box, which Box
// answers with OK, and the focus is back in the field. Cancel must still close the dialog with the
// bad text in place, hence the check of Execute's result.
TEST_F(CellEditorsTest, AnInvalidNumberKeepsTheFocusExceptForCancel) {
  CellDialog d(Kind::number);
  HWND focus = nullptr;
  HWND field = nullptr;
  script.Inspect(Focus(d))
      .SetText(editId, "500")
      .Click(otherId)
      .Box(IDOK)
      .Inspect([&](TDialog&) {
        focus = GetFocus();
        field = d.editor->GetHandle();
      })
      .Click(IDCANCEL);
  EXPECT_EQ(d.Execute(), IDCANCEL);
  EXPECT_EQ(d.error, 1);
  EXPECT_EQ(focus, field);
}

// There are two Downs but one message, and the index moves just once, from 0 to 1. Enter opens the
// list between them: the closed list posts Down, the open one uses it to change the selection.
TEST_F(CellEditorsTest, DownInAnOpenAndAClosedList) {
  CellDialog d(Kind::combo);
  int32_t selected = -1;
  bool dropped = false;
  script.Inspect(Focus(d))
      .Key(VK_DOWN)
      .Key(VK_RETURN)
      .Inspect([&](TDialog&) { dropped = static_cast<ComboBoxTbl*>(d.editor)->GetDroppedState(); })
      .Key(VK_DOWN)
      .Inspect([&](TDialog&) { selected = static_cast<ComboBoxTbl*>(d.editor)->GetSelIndex(); })
      .Click(IDCANCEL);
  d.Execute();
  EXPECT_TRUE(dropped);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(d.got, (std::vector<uint32_t>{wmCellDown}));
}

TEST_F(CellEditorsTest, ButtonArrowsPostAfterTheirNormalProcessing) {
  CellDialog d(Kind::button);
  bool focused = false;
  // There is no Focus step here on purpose: the first reading shows that the focus given during
  // set-up survived. The second is joined to it with &&, so losing the focus at either point fails
  // the test.
  script.Inspect([&](TDialog&) { focused = GetFocus() == d.editor->GetHandle(); })
      .Key(VK_UP)
      .Key(VK_DOWN)
      .Key(VK_LEFT)
      .Key(VK_RIGHT)
      .Key(VK_UP, modCtrl)
      .Inspect([&](TDialog&) { focused = focused && GetFocus() == d.editor->GetHandle(); })
      .Click(IDCANCEL);
  d.Execute();
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_TRUE(focused);
  EXPECT_EQ(d.got, (std::vector<uint32_t>{wmCellUp, wmCellDown, wmCellLeft, wmCellRight, wmCellUp}));
}

TEST_F(CellEditorsTest, AnInitAnsweringTrueTakesTheFocusFromTheButton) {
  // What kept Up from posting: the dialog gave the focus to its first tab stop after set-up, so
  // the key went to that button and only moved the focus within the group.
  CellDialog d(Kind::button);
  // Must be set before Execute, because EvInitDialog reads it while the dialog starts.
  d.keepSetupFocus = false;
  int32_t focusId = 0;
  script.Inspect([&](TDialog&) { focusId = GetDlgCtrlID(GetFocus()); }).Key(VK_UP).Click(IDCANCEL);
  d.Execute();
  EXPECT_EQ(focusId, otherId);
  EXPECT_TRUE(d.got.empty());
}

TEST_F(CellEditorsTest, ButtonWantsArrows) {
  CellDialog d(Kind::button);
  uint32_t code = 0;
  script.Inspect(Focus(d))
      .Inspect(
          [&](TDialog&) { code = static_cast<uint32_t>(SendMessage(d.editor->GetHandle(), WM_GETDLGCODE)); })
      .Click(IDCANCEL);
  d.Execute();
  // DLGC_WANTARROWS makes the dialog manager hand arrow keys to the control instead of moving the
  // focus with them. The comparison is exact, so an additional flag fails too.
  EXPECT_EQ(code, static_cast<uint32_t>(DLGC_DEFPUSHBUTTON | DLGC_WANTARROWS));
}

} // namespace
