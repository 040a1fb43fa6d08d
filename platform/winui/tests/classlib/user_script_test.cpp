// Scripted user actions: steps refused and recorded, boxes and file dialogs answered, the step
// limit, and the record and dump keeping masked texts out.
#include "platform/winui/classlib/user_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/winui/controls/control.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/tests/ui_fixture.h"
#include "platform/winui/window/clipboard.h"

using namespace uitest;

namespace {

// A dialog whose button 20 shows a question box and keeps the answer.
class AskingDialog : public ProbeDialog {
public:
  using ProbeDialog::ProbeDialog;
  std::vector<int32_t> answers;
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || ProbeDialog::Find(info); }
  void CmAsk() {
    // The box comes up while the click on button 20 is still being handled, so its answer is taken
    // from the script step that follows that click.
    answers.push_back(MessageBox(GetHandle(), "Сохранить?", "Вопрос", MB_YESNO | MB_ICONQUESTION));
  }
  static const TResponseTableEntry table[];
};
const TResponseTableEntry AskingDialog::table[] = {EvCommand<AskingDialog, &AskingDialog::CmAsk>(20), {}};

// A control that keeps the scroll positions and the choices it is given, answering a choice only
// of row 3.
class Target : public TControl {
public:
  Target(TWindow* parent, int32_t id) : TControl(parent, id, "Target", nullptr) {}
  std::vector<std::string> heard;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    // The low word of wParam is the scroll code and the high word the position: "v4@7" is a
    // vertical SB_THUMBPOSITION at 7.
    if (msg == WM_VSCROLL || msg == WM_HSCROLL)
      heard.push_back(std::string(msg == WM_VSCROLL ? "v" : "h") + std::to_string(LoWord(wParam)) + "@" +
                      std::to_string(HiWord(wParam)));
    if (msg == WM_SCRIPTCHOICE) {
      // lParam points to a ScriptChoice that is read during the call only; what the log needs is
      // copied into a string.
      const auto& c = *reinterpret_cast<const ScriptChoice*>(lParam);
      heard.push_back("choice " + std::to_string(c.kind) + " " + c.text + " " + std::to_string(c.index) +
                      " " + std::to_string(c.column) + (c.doubleClick ? " twice" : ""));
      // A nonzero result tells the script that the choice was made, and zero that there is no such
      // item. Any choice given by text is accepted, one by index only for row 3.
      return c.index == 3 || !c.text.empty();
    }
    return TControl::DefWindowProc(msg, wParam, lParam);
  }
};

DialogTemplate Simple() {
  return MakeTemplate(700, {EditLine(101, 5, 5), PushButton(20, "Ask", 5, 20),
                            PushButton(IDOK, "OK", 5, 40, true), PushButton(IDCANCEL, "Cancel", 60, 40)});
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

using Script = Scripted;

} // namespace

TEST_F(Script, ADryScriptClosesTheDialogAsEscapeAndSaysSo) {
  ProbeDialog dialog(nullptr, Simple());
  // Tab leaves the dialog open with nothing queued after it. Running dry counts as a refusal, so a
  // test that forgets its closing step fails on the record instead of hanging.
  script.Tab();
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(dialog.trace.back(), "2:0"); // closed as by Escape
  ASSERT_EQ(script.Record().Refused.size(), 1u);
  EXPECT_TRUE(Contains(script.Record().Refused[0].Reason, "no step left for dialog 700"));
  EXPECT_TRUE(Contains(script.Record().Refused[0].Tree, "Edit #101")); // the tree, for the failure message
}

TEST_F(Script, ADialogThatIgnoresEscapeEndsWhenTheScriptRunsDry) {
  class Stubborn : public ProbeDialog {
  public:
    using ProbeDialog::ProbeDialog;
    // Swallows the cancel command, so Escape no longer ends the dialog.
    void CmCancel() override {}
  };
  Stubborn dialog(nullptr, Simple());
  script.Escape();
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  // Escape itself was carried out and is not refused; the one entry is for the script running dry,
  // which ends the dialog whatever its handlers do.
  EXPECT_EQ(script.Record().Refused.size(), 1u);
}

TEST_F(Script, StepsThatCannotBeDoneAreRecordedAndSkipped) {
  ProbeDialog dialog(nullptr, Simple());
  dialog.onSetup = [](ProbeDialog& d) {
    ::EnableWindow(d.GetDlgItem(20), false);
    ::ShowWindow(d.GetDlgItem(IDCANCEL), SW_HIDE);
  };
  // Each of these steps fails for a reason of its own. In(999) makes the first click on OK fail as
  // well; otherwise it would close the dialog before the last refusal. Only the click queued after
  // them ends the run.
  script.Click(55).Click(20).Click(IDCANCEL).Box(IDOK).FileName("a.txt").Click(IDOK).In(999).ChooseItem(101,
                                                                                                        0);
  script.Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  std::vector<std::string> reasons;
  for (const RefusedStep& r : script.Record().Refused) reasons.push_back(r.Step + ": " + r.Reason);
  EXPECT_EQ(reasons, (std::vector<std::string>{
                         "Click(55): no control 55",
                         "Click(20): control 20 is disabled",
                         "Click(2): control 2 is hidden",
                         "Box(1): no box is shown",
                         "FileName(\"a.txt\"): no file dialog is shown",
                         "Click(1).In(999): expected in dialog 999, the active one is 700",
                         "Choose(101, 0): control 101 has no such item",
                     }));
}

TEST_F(Script, BoxesAnswerFromTheScriptAndAreRecorded) {
  AskingDialog dialog(nullptr, Simple());
  // The first box matches its expected text. The second has another text, which is recorded as a
  // refusal, but the answer step is used up. The third finds a click where an answer should be,
  // takes the first button and leaves that click to close the dialog.
  script.Click(20).Box(IDNO, "Сохранить?").Click(20).Box(IDYES, "Другой текст").Click(20).Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(dialog.answers,
            (std::vector<int32_t>{IDNO, IDYES, IDYES})); // the third: no answer, the first button
  ASSERT_EQ(script.Record().Boxes.size(), 3u);
  EXPECT_EQ(script.Record().Boxes[0].Text, "Сохранить?");
  EXPECT_EQ(script.Record().Boxes[0].Caption, "Вопрос");
  EXPECT_EQ(script.Record().Boxes[0].Flags, static_cast<uint32_t>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(script.Record().Boxes[0].Answer, IDNO);
  ASSERT_EQ(script.Record().Refused.size(), 2u);
  EXPECT_TRUE(Contains(script.Record().Refused[0].Reason, "the box says \"Сохранить?\""));
  EXPECT_TRUE(Contains(script.Record().Refused[1].Reason, "no box answer is next"));
  EXPECT_EQ(script.Record().Refused[1].Step, "Click(1)"); // the step left in place for the dialog
}

TEST_F(Script, WithoutAScriptBoxesGoToTheRecorder) {
  script.Uninstall();
  // The recorder answers with the first button too, here Yes.
  EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_YESNO), IDYES);
  ASSERT_EQ(TheMessageBoxRecorder().Boxes().size(), 1u);
  EXPECT_TRUE(script.Record().Boxes.empty());
}

TEST_F(Script, FileDialogsTakeTheirAnswers) {
  script.FileName("C:\\docs\\a.cdw").FileCancel().Tab();
  std::string name;
  // Called directly, without a dialog: the first argument tells saving from opening, and the
  // result is true only when a file name was given.
  EXPECT_TRUE(script.TakeFileAnswer(false, "Открыть", name));
  EXPECT_EQ(name, "C:\\docs\\a.cdw");
  EXPECT_FALSE(script.TakeFileAnswer(true, "Сохранить", name));
  // Cancelling empties the name, so the one from the dialog before does not linger.
  EXPECT_EQ(name, "");
  EXPECT_FALSE(script.TakeFileAnswer(false, "Открыть", name)); // the next step is no file answer
  EXPECT_EQ(script.PendingSteps(), 1u);
  // Even the dialog that found no answer is recorded, while the Tab step it met stays pending.
  ASSERT_EQ(script.Record().FileDialogs.size(), 3u);
  EXPECT_TRUE(script.Record().FileDialogs[0].Ok);
  EXPECT_TRUE(script.Record().FileDialogs[1].Save);
  EXPECT_EQ(script.Record().Refused.size(), 1u);
  script.RecordHelp("odma.hlp", 1, 20);
  ASSERT_EQ(script.Record().Help.size(), 1u);
  EXPECT_EQ(script.Record().Help[0].Topic, 20u);
  const std::string text = script.Record().Describe();
  EXPECT_TRUE(Contains(text, "open file \"Открыть\" -> \"C:\\docs\\a.cdw\"")) << text;
  EXPECT_TRUE(Contains(text, "help \"odma.hlp\" 1 20")) << text;
}

TEST_F(Script, TheStepLimitEndsEveryLoop) {
  script.SetStepLimit(3);
  // Ten steps against a limit of three: seven are still waiting, so the first dialog ends because
  // of the limit and not because the script is dry.
  for (int i = 0; i < 10; ++i) script.Tab();
  ProbeDialog first(nullptr, Simple());
  EXPECT_EQ(first.Execute(), IDCANCEL);
  EXPECT_EQ(script.StepsRun(), 3);
  ProbeDialog again(nullptr, Simple()); // reopened: ends at once
  EXPECT_EQ(again.Execute(), IDCANCEL);
  // The count belongs to the script and not to a dialog, so a dialog opened in a loop cannot start
  // it afresh.
  EXPECT_EQ(script.StepsRun(), 3);
  ASSERT_EQ(script.Record().Refused.size(), 2u);
  EXPECT_TRUE(Contains(script.Record().Refused[0].Reason, "step limit"));
  EXPECT_TRUE(script.Record().Refused[1].Tree.empty()); // the tree only once
}

TEST_F(Script, AMaskedEditsTextReachesNoRecordNoDumpAndNoPaint) {
  ProbeDialog dialog(
      nullptr, MakeTemplate(700, {EditLine(477, 5, 5, ES_PASSWORD), PushButton(IDOK, "OK", 5, 40, true)}));
  auto* password = new TEdit(&dialog, 477, 255);
  std::string dump;
  std::vector<TDcOp> painted;
  script.SetText(477, "secret").Inspect([&](TDialog& d) {
    dump = DumpWindowTree(d.GetHandle());
    // Lets the pending paint happen now, so that LastPaint has the drawing made after the text was
    // set.
    PumpMessages();
    painted = password->LastPaint();
  });
  script.SetText(477, "secret").In(999); // refused: its description must not carry the text
  // Select all and copy, the usual way to get text out of an edit.
  script.Key('A', modCtrl).Key('C', modCtrl).Click(IDOK);
  // Runs before Execute plays the steps, so an empty clipboard afterwards means that the copy put
  // nothing there.
  SetClipboardText("");
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(password->GetText(), "secret"); // the dialog reads it
  EXPECT_FALSE(Contains(dump, "secret"));
  EXPECT_TRUE(Contains(dump, "Edit #477 (masked)"));
  const std::string record = script.Record().Describe();
  EXPECT_FALSE(Contains(record, "secret"));
  EXPECT_TRUE(Contains(record, "SetText(477, (masked))"));
  for (const TDcOp& op : painted) EXPECT_FALSE(Contains(op.text, "secret"));
  EXPECT_EQ(GetClipboardText(), ""); // Ctrl+C copied nothing out
}

TEST_F(Script, ScrollAndChoiceStepsReachTheControl) {
  ProbeDialog dialog(nullptr, MakeTemplate(700, {{"", 90, "VBControl", WS_TABSTOP, 5, 5, 100, 50}}));
  auto* target = new Target(&dialog, 90);
  // Every scroll gives two messages, the new position (code 4) and the end of scrolling (code 8,
  // position 0).
  script.Scroll(90, true, 7).Scroll(90, false, 2).ChooseGridCell(90, 3, 4).ChooseListRow(90, 3, true);
  script.ChooseTreeNode(90, "Документ/Лист").ChooseListRow(90, 5).Escape();
  dialog.Execute();
  // Choices log kind, text, index and column: an empty text leaves two spaces in a row, and -1
  // stands where a choice has no index or column. Row 5 is logged as well, since the control hears
  // the choice before turning it down.
  EXPECT_EQ(target->heard,
            (std::vector<std::string>{"v4@7", "v8@0", "h4@2", "h8@0", "choice 4  3 4", "choice 3  3 -1 twice",
                                      "choice 2 Документ/Лист -1 -1", "choice 3  5 -1"}));
  ASSERT_EQ(script.Record().Refused.size(), 1u); // row 5 is not there
  EXPECT_EQ(script.Record().Refused[0].Step, "Choose(90, 5)");
}

TEST(ScriptInstallation, ScriptsMayLeaveInAnyOrder) {
  // The recorder is shared by all tests, so boxes left from earlier ones would spoil the count at
  // the end.
  TheMessageBoxRecorder().Clear();
  auto a = std::make_unique<UserScript>();
  UserScript b;
  a->Install();
  b.Install();
  EXPECT_EQ(UserScript::Active(), &b);
  a.reset(); // leaves from below
  EXPECT_EQ(UserScript::Active(), &b);
  b.Box(IDNO);
  EXPECT_EQ(MessageBox(nullptr, "x", "", MB_YESNO), IDNO);
  b.Uninstall();
  // The script destroyed earlier must not come back as the active one, as that would be a dangling
  // pointer.
  EXPECT_EQ(UserScript::Active(), nullptr);
  EXPECT_EQ(MessageBox(nullptr, "x", "", MB_YESNO), IDYES); // the recorder again
  // Only the second box got this far; the first was answered by script b.
  EXPECT_EQ(TheMessageBoxRecorder().Boxes().size(), 1u);
}
