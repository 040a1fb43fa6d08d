// Scripted user actions: what a user does in the dialogs, given in order before the dialogs run.
//
//   UserScript script;
//   script.SetText(101, "12.5").Click(IDOK).Box(IDOK, "Ошибка ввода").Escape();
//   script.Install();
//   EXPECT_EQ(dialog.Execute(), IDCANCEL);
//   EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
//
// Every modal loop (dialogs, message boxes, file dialogs) takes the next step when its queue is
// idle; each step runs as the messages a user's action makes (focus, press, release, WM_KEYDOWN,
// WM_CHAR) and the queue is pumped idle before the next. Controls are named by id and looked for
// in the active dialog's whole tree. A step that cannot be done (no such control, disabled,
// hidden, covered, another dialog than `In` expects, a box answer where no box is shown) is
// recorded as refused and skipped. A dialog that finds no step left is closed as by Escape (and
// IDCANCEL if it stays), and that is recorded; once the step limit is reached every modal loop
// ends at once with IDCANCEL. A masked edit's text appears in no record.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/winui/classlib/ui_record.h"
#include "platform/winui/window/geometry.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/message_queue.h"

class TDialog;

// A scripted choice of an item, sent to a control as WM_SCRIPTCHOICE (lParam points to it); the
// control makes the choice as the user's clicks and keys would, notifications included, and
// answers nonzero, or 0 when it has no such item.
struct ScriptChoice {
  enum Kind : uint8_t { itemText, itemIndex, treePath, listRow, gridCell };
  Kind kind = itemIndex;
  std::string text;    // itemText: the item's text; treePath: node texts joined by "/"
  int32_t index = -1;  // itemIndex; listRow and gridCell: the row
  int32_t column = -1; // gridCell
  bool doubleClick = false;
};

class UserScript {
public:
  UserScript();
  // Uninstalls the script when it is installed.
  ~UserScript();
  UserScript(const UserScript&) = delete;
  UserScript& operator=(const UserScript&) = delete;

  // Steps, appended in order; each gives the script back.
  // A click on the centre of control `id` (refused when another window covers it).
  UserScript& Click(int32_t id, uint32_t modifiers = modNone);
  UserScript& DoubleClick(int32_t id, uint32_t modifiers = modNone);
  // A click on a screen point: whatever visible window is topmost there gets it.
  UserScript& ClickAt(TPoint point, uint32_t modifiers = modNone);
  UserScript& DoubleClickAt(TPoint point, uint32_t modifiers = modNone);
  // The mouse buttons of presses and releases.
  enum Button : uint8_t { leftButton, middleButton };
  // A press of `button` at a screen point (WM_LBUTTONDOWN or WM_MBUTTONDOWN, the window there
  // taking the focus when it can). That window takes the moves and the release that follow,
  // wherever they are, as a window holding the mouse would; a move or release without a window
  // pressed goes to the window at its point.
  UserScript& Press(TPoint point, Button button = leftButton, uint32_t modifiers = modNone);
  // WM_MOUSEMOVE at a screen point, with the pressed button among the key flags.
  UserScript& MoveTo(TPoint point, uint32_t modifiers = modNone);
  // The release of `button` at a screen point; the window pressed lets go.
  UserScript& Release(TPoint point, Button button = leftButton, uint32_t modifiers = modNone);
  // One key, through the dialog's keyboard handling.
  UserScript& Key(uint32_t virtualKey, uint32_t modifiers = modNone);
  UserScript& Tab(uint32_t modifiers = modNone) { return Key(VK_TAB, modifiers); }
  UserScript& Enter(uint32_t modifiers = modNone) { return Key(VK_RETURN, modifiers); }
  UserScript& Escape() { return Key(VK_ESCAPE); }
  // Characters typed into the focus, one WM_CHAR each; "\n" is the Enter key.
  UserScript& Type(std::string_view text);
  // Focuses the edit (or combo box) `id`, selects its whole text and types `text` over it.
  UserScript& SetText(int32_t id, std::string_view text);
  // Chooses an item of combo or list box `id` by its text or its index.
  UserScript& ChooseItem(int32_t id, std::string_view text);
  UserScript& ChooseItem(int32_t id, int32_t index);
  // Clicks check box or radio button `id` when its check differs from `checked`.
  UserScript& Check(int32_t id, bool checked = true);
  // Chooses a node of tree view `id` by its path of texts ("a/b/c").
  UserScript& ChooseTreeNode(int32_t id, std::string_view path);
  // Chooses row `row` of list view `id`, double-clicking it with `doubleClick`.
  UserScript& ChooseListRow(int32_t id, int32_t row, bool doubleClick = false);
  // Chooses cell (row, column) of grid `id`.
  UserScript& ChooseGridCell(int32_t id, int32_t row, int32_t column);
  // Moves a scroll bar of control `id` to `position` (WM_VSCROLL or WM_HSCROLL, thumb position).
  UserScript& Scroll(int32_t id, bool vertical, int32_t position);
  // The close box of the active dialog.
  UserScript& CloseBox();
  // The answer to the next message box; with `expectedText`, a box of another text is recorded
  // as refused (and answered all the same).
  UserScript& Box(int32_t answer, std::string_view expectedText = {});
  // The answer to the next file dialog: a file name, or Cancel.
  UserScript& FileName(std::string_view name);
  UserScript& FileCancel();
  // Calls `check` with the active dialog, to look at its state between steps.
  UserScript& Inspect(std::function<void(TDialog& active)> check);
  // Makes the step added last run only in the dialog of template `dialogId`.
  UserScript& In(uint32_t dialogId);

  // Makes the script the one that modal loops and boxes answer from; after Uninstall the script
  // installed last of those still installed answers again (the process's box handler when none is).
  void Install();
  void Uninstall();
  bool IsInstalled() const { return installed_; }
  // The script installed now, or null.
  static UserScript* Active();

  // The most steps the script runs (1000 unless set).
  void SetStepLimit(int32_t limit) { limit_ = limit; }
  size_t PendingSteps() const { return steps_.size(); }
  int32_t StepsRun() const { return run_; }
  TUiRecord& Record() { return record_; }
  const TUiRecord& Record() const { return record_; }

  // Runs every pending step now, outside any modal loop, over the windows on the screen (for
  // windows that are not dialogs, such as views): clicks at points, presses, moves and releases,
  // the queue pumped idle after each. A step of another kind needs a dialog: it is recorded as
  // refused and skipped. The step limit holds. Gives the number of steps run.
  int32_t Play();

  // For modal loops: runs the next step in `dialog`; with none left, or the limit reached, records
  // it and ends the dialog.
  void RunStep(TDialog& dialog);
  // For file dialogs: takes the next step, which answers with a file name (true) or Cancel (false);
  // any other step is left in place, recorded as refused, and the dialog is cancelled. The dialog
  // is recorded.
  bool TakeFileAnswer(bool save, std::string_view title, std::string& name);
  // For help services: records a request for topic `topic` of help file `file` with `command`.
  void RecordHelp(std::string_view file, uint32_t command, uint32_t topic);

private:
  struct Step {
    enum Kind : uint8_t {
      clickStep,
      clickAtStep,
      pressStep,
      moveStep,
      releaseStep,
      keyStep,
      typeStep,
      setTextStep,
      chooseStep,
      checkStep,
      scrollStep,
      closeBoxStep,
      boxStep,
      fileStep,
      inspectStep
    };
    Kind kind = clickStep;
    int32_t id = 0;
    TPoint point;
    uint32_t modifiers = 0;
    uint32_t key = 0;
    bool flag = false; // double click; check state; vertical; file answered
    Button button = leftButton;
    std::string text;
    ScriptChoice choice;
    int32_t answer = 0;
    std::function<void(TDialog&)> inspect;
    bool inDialog = false;
    uint32_t dialogId = 0;
  };

  // Answers message boxes from the script.
  class BoxAnswerer : public MessageBoxHandler {
  public:
    explicit BoxAnswerer(UserScript& script) : script_(script) {}
    int32_t Show(HWND owner, const std::string& text, const std::string& caption, uint32_t flags) override;

  private:
    UserScript& script_;
  };

  UserScript& Add(Step step);
  // A step at a point with a button and modifiers (kind: a Step::Kind).
  UserScript& PointerStep(int kind, TPoint point, Button button, uint32_t modifiers);
  // Runs one step in `dialog`; false with `why` set when it cannot be done.
  bool Run(Step& step, TDialog& dialog, std::string& why);
  // Runs a press, move or release, within `dialog` when it is not null.
  bool RunPointer(const Step& step, HWND dialog, std::string& why);
  void Refuse(const Step* step, std::string reason, HWND tree);
  std::string Describe(const Step& step, HWND dialog) const;
  bool Limited() const { return run_ >= limit_; }

  std::deque<Step> steps_;
  TUiRecord record_;
  BoxAnswerer answerer_;
  int32_t limit_ = 1000;
  int32_t run_ = 0;
  bool installed_ = false;
  bool limitRecorded_ = false;
  HWND pressed_ = nullptr; // the window that took the last press, until its release
  Button pressedButton_ = leftButton;
};
