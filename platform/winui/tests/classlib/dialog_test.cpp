// Dialogs from templates run modally under a script: creation, focus, keys, clicks, nesting.
#include "platform/winui/classlib/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/winui/classlib/user_script.h"
#include "platform/winui/controls/button.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/tests/ui_fixture.h"
#include "platform/winui/window/message_queue.h"

using namespace uitest;

namespace {

// Templates of this test program, by number.
const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{500,
                       "Параметры",
                       DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                       "MS Sans Serif",
                       8,
                       0,
                       0,
                       320,
                       273,
                       {PushButton(IDOK, "OK", 200, 250, true), PushButton(IDCANCEL, "Отмена", 260, 250),
                        EditLine(101, 10, 10), Label(102, "Имя", 10, 30)}},
        DialogTemplate{501,
                       "Bad",
                       WS_POPUP,
                       "",
                       0,
                       0,
                       0,
                       100,
                       50,
                       {PushButton(IDOK, "OK", 10, 10), {"", 7, "NoSuchClass", 0, 0, 0, 5, 5}}},
    });

// Shares the instance under which the templates above are registered, which is how a dialog given
// this module finds them by number.
TModule& TestModule() {
  static TModule module("tests", ThisInstance());
  return module;
}

// Entries have the form "id:code", so "1:0" is a click on OK (IDOK is 1, BN_CLICKED is 0).
bool Has(const std::vector<std::string>& trace, const std::string& entry) {
  return std::find(trace.begin(), trace.end(), entry) != trace.end();
}

// An edit that keeps the focus from every window but Cancel, as an edit with an invalid number
// does.
class KeepingEdit : public TEdit {
public:
  KeepingEdit(TWindow* parent, int32_t id) : TEdit(parent, id) {}
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || TEdit::Find(info); }
  // WM_KILLFOCUS carries in wParam the window that gets the focus, null when none does. The
  // default handling runs first, so that the edit has finished losing the focus before it takes it
  // back; only a move to Cancel is let through.
  LRESULT EvKillFocus(WPARAM wParam, LPARAM) {
    DefaultProcessing();
    const HWND to = reinterpret_cast<HWND>(wParam);
    if (!to || GetDlgCtrlID(to) != IDCANCEL) SetFocus();
    return 0;
  }
  // The empty entry at the end of the table marks where the search stops.
  static const TResponseTableEntry table[];
};
const TResponseTableEntry KeepingEdit::table[] = {
    EvMessage<KeepingEdit, &KeepingEdit::EvKillFocus>(WM_KILLFOCUS), {}};

// A dialog whose button 10 runs a dialog of its own.
class OuterDialog : public ProbeDialog {
public:
  using ProbeDialog::ProbeDialog;
  int32_t innerResult = 0;
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || ProbeDialog::Find(info); }
  // Runs a second modal loop inside the command handler of the first: Execute returns only when
  // the inner dialog ends, so innerResult is set before the outer dialog goes on.
  void CmOpen() {
    ProbeDialog inner(this,
                      MakeTemplate(601, {EditLine(201, 5, 5), PushButton(IDOK, "OK", 5, 30, true)}, "Inner"));
    innerResult = inner.Execute();
  }
  static const TResponseTableEntry table[];
};
const TResponseTableEntry OuterDialog::table[] = {EvCommand<OuterDialog, &OuterDialog::CmOpen>(10), {}};

using DialogRun = Scripted;

} // namespace

TEST_F(DialogRun, ATemplateByNumberIsLaidOutInDialogUnits) {
  TDialog dialog(nullptr, 500, &TestModule());
  TRect client, edit;
  // Steps are only queued here and run inside Execute, while the dialog has its windows; that is
  // why the rectangles are captured by reference and checked after the run.
  script.Inspect([&](TDialog& d) {
    client = d.GetClientRect();
    GetWindowRect(d.GetDlgItem(101), edit);
  });
  script.Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  // The height comes to 443.6 and is cut, not rounded, to 443.
  EXPECT_EQ(client, TRect(0, 0, 480, 443)); // 320 × 6 / 4, 273 × 13 / 8
  EXPECT_EQ(edit.Width(), 120);
  EXPECT_EQ(edit.Height(), 19);
  ASSERT_EQ(script.Record().Dialogs.size(), 1u);
  EXPECT_EQ(script.Record().Dialogs[0].Id, 500u);
  EXPECT_EQ(script.Record().Dialogs[0].Caption, "Параметры");
  EXPECT_EQ(script.Record().Dialogs[0].Result, IDOK);
  EXPECT_EQ(dialog.GetHandle(), nullptr); // gone when Execute returns
}

TEST_F(DialogRun, WhatCannotBeMadeGivesMinusOne) {
  TDialog missing(nullptr, 999, &TestModule());
  EXPECT_EQ(missing.Execute(), -1);
  // Template 501 lists a valid button before the faulty control, so a failure on a later control
  // must still leave the dialog without a window.
  TDialog bad(nullptr, 501, &TestModule()); // a control of a class not known
  EXPECT_EQ(bad.Execute(), -1);
  EXPECT_EQ(bad.GetHandle(), nullptr);
  // Neither dialog reached its loop, and no step had been queued for them.
  EXPECT_EQ(script.PendingSteps(), 0u);
}

TEST_F(DialogRun, ObjectsMadeWithTheirIdTakeTheirTemplateControls) {
  TDialog dialog(nullptr, 500, &TestModule());
  // Made before the dialog has any window; when Execute creates the controls, the object with id
  // 101 is tied to the control of that id, as the handles compared below show.
  auto* edit = new TEdit(&dialog, 101, 10);
  HWND label = nullptr;
  script.Inspect([&](TDialog& d) {
    EXPECT_EQ(d.GetDlgItem(101), edit->GetHandle());
    label = d.GetDlgItem(102);
    // No object was made for the label, yet its control has one that can be looked up by handle.
    TWindow* plain = TWindow::GetWindowPtr(label);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetClassName(), "Static");
    EXPECT_EQ(GetWindowText(label), "Имя");
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK); // the first tab stop
  });
  script.Escape();
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

TEST_F(DialogRun, KillFocusKeepingTheFocusCancelsAClickOnOkButNotOnCancel) {
  ProbeDialog dialog(nullptr, MakeTemplate(600, {EditLine(101, 5, 5), PushButton(IDOK, "OK", 5, 30, true),
                                                 PushButton(IDCANCEL, "Cancel", 60, 30)}));
  new KeepingEdit(&dialog, 101);
  bool stillOpen = false;
  // The click on OK first moves the focus there, the edit takes it straight back, and the button
  // then gives no command. The dialog is therefore still open for the Inspect step, and "1:0"
  // never enters the trace.
  script.Click(101).Click(IDOK).Inspect([&](TDialog& d) {
    stillOpen = true;
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101);
    (void)d;
  });
  script.Click(IDCANCEL);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(Has(dialog.trace, "1:0"));
  EXPECT_TRUE(Has(dialog.trace, "2:0"));
}

TEST_F(DialogRun, EnterGivesTheDefaultButtonUnlessTheEditWantsIt) {
  ProbeDialog dialog(
      nullptr, MakeTemplate(600, {EditLine(101, 5, 5), EditLine(102, 5, 20, ES_MULTILINE | ES_WANTRETURN),
                                  PushButton(IDOK, "OK", 5, 40, true), PushButton(9, "Help", 60, 40)}));
  auto* lines = new TEdit(&dialog, 102);
  // The edit has ES_WANTRETURN, so Enter adds a line break to its text instead of pressing OK.
  script.Click(102).Type("a").Enter().Type("b").Inspect(
      [&](TDialog&) { EXPECT_EQ(lines->GetText(), "a\r\nb"); });
  // Edit 101 does not want Enter, so the key goes to the default button; that is OK again,
  // although Help was clicked just before.
  script.Click(9).Inspect([&](TDialog&) {}).Click(101).Enter();
  EXPECT_EQ(dialog.Execute(), IDOK);
  // 768 is EN_CHANGE: one each for "a", the line break and "b", followed by the clicks on Help and
  // OK.
  EXPECT_EQ(dialog.Changes(), (std::vector<std::string>{"102:768", "102:768", "102:768", "9:0", "1:0"}));
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

TEST_F(DialogRun, EnterOnAFocusedPushButtonGivesThatButton) {
  ProbeDialog dialog(nullptr,
                     MakeTemplate(600, {PushButton(IDOK, "OK", 5, 40, true), PushButton(9, "Help", 60, 40)}));
  // The focus starts on OK and Tab moves it to Help. Enter then presses Help and not OK, which the
  // template marks as default, and the dialog stays open until Escape.
  script.Tab().Enter().Escape();
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(dialog.trace, (std::vector<std::string>{"9:0", "2:0"}));
}

TEST_F(DialogRun, EscapeAndTheCloseBoxGiveCancel) {
  for (bool closeBox : {false, true}) {
    // The template has no Cancel button, so the cancel command must come without a control behind
    // it.
    ProbeDialog dialog(nullptr,
                       MakeTemplate(600, {EditLine(101, 5, 5), PushButton(IDOK, "OK", 5, 40, true)}));
    if (closeBox)
      script.CloseBox();
    else
      script.Escape();
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
  }
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

TEST_F(DialogRun, TabMovesBetweenReachableTabStops) {
  ProbeDialog dialog(nullptr,
                     MakeTemplate(600, {EditLine(101, 5, 5), Label(105, "x", 5, 15), EditLine(102, 5, 25),
                                        EditLine(103, 5, 45), PushButton(IDOK, "OK", 5, 60, true)}));
  // Controls exist only once the dialog is being set up, so 102 cannot be disabled any earlier.
  dialog.onSetup = [](ProbeDialog& d) { ::EnableWindow(d.GetDlgItem(102), false); };
  std::vector<int32_t> seen;
  auto note = [&](TDialog&) { seen.push_back(GetDlgCtrlID(GetFocus())); };
  // From 101, Tab passes over the label and the disabled 102 to 103, then goes to OK and wraps
  // round to 101; Shift+Tab wraps the other way, back to OK.
  script.Inspect(note).Tab().Inspect(note).Tab().Inspect(note).Tab().Inspect(note);
  script.Tab(modShift).Inspect(note).Escape();
  dialog.Execute();
  EXPECT_EQ(seen, (std::vector<int32_t>{101, 103, IDOK, 101, IDOK}));
}

TEST_F(DialogRun, InitDialogAnsweringZeroLeavesTheFocusWhereSetUpPutIt) {
  class Chooser : public ProbeDialog {
  public:
    using ProbeDialog::ProbeDialog;
    bool answer = true;
    bool EvInitDialog(HWND focus) override {
      // The base set-up comes first so that the focus set next is the last word; its own answer is
      // dropped in favour of the one under test.
      TDialog::EvInitDialog(focus);
      ::SetFocus(GetDlgItem(102));
      return answer;
    }
  };
  for (bool answer : {true, false}) {
    Chooser dialog(nullptr, MakeTemplate(600, {EditLine(101, 5, 5), EditLine(102, 5, 25)}));
    dialog.answer = answer;
    int32_t focused = 0;
    script.Inspect([&](TDialog&) { focused = GetDlgCtrlID(GetFocus()); }).Escape();
    dialog.Execute();
    // A true answer lets the dialog put the focus on its first tab stop, 101, undoing the move to
    // 102; false keeps it on 102.
    EXPECT_EQ(focused, answer ? 101 : 102);
  }
}

TEST_F(DialogRun, AMessagePostedInSetUpIsDispatchedBeforeTheFirstStep) {
  ProbeDialog dialog(nullptr, MakeTemplate(600, {PushButton(IDOK, "OK", 5, 40, true)}));
  // The low word is the command id and the high word the notification code, so the trace shows
  // this message as "77:0".
  dialog.onSetup = [](ProbeDialog& d) { d.PostMessage(WM_COMMAND, MakeWParam(77, 0)); };
  bool seenFirst = false;
  script.Inspect([&](TDialog&) { seenFirst = Has(dialog.trace, "77:0"); }).Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(seenFirst);
}

TEST_F(DialogRun, DialogsNestAndEachEndsItsOwnLoop) {
  TWindow owner(nullptr, "main");
  ASSERT_TRUE(owner.Create());
  OuterDialog outer(&owner,
                    MakeTemplate(600, {PushButton(10, "Open", 5, 5), PushButton(IDOK, "OK", 5, 40, true)}));
  bool ownerDisabled = false, outerDisabled = false;
  // In(600) ties the step before it to the dialog that must be active when it runs, so a step
  // reaching the wrong dialog is refused and shows up in the last check.
  script.Inspect([&](TDialog&) { ownerDisabled = !owner.IsWindowEnabled(); }).In(600);
  // The click on 10 does not return until the inner dialog ends, so the inner loop takes the
  // following steps from the same queue, up to the click on OK. The outer loop then goes on with
  // Escape.
  script.Click(10).SetText(201, "x").In(601).Inspect(
      [&](TDialog&) { outerDisabled = !outer.IsWindowEnabled(); });
  script.Click(IDOK).In(601).Escape().In(600);
  EXPECT_EQ(outer.Execute(), IDCANCEL);
  EXPECT_EQ(outer.innerResult, IDOK);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(outerDisabled);
  EXPECT_TRUE(owner.IsWindowEnabled()); // enabled again after the run
  ASSERT_EQ(script.Record().Dialogs.size(), 2u);
  EXPECT_EQ(script.Record().Dialogs[0].Id, 601u); // the inner one ends first
  EXPECT_EQ(script.Record().Dialogs[0].Caption, "Inner");
  EXPECT_EQ(script.Record().Dialogs[1].Result, IDCANCEL);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

TEST_F(DialogRun, AChildBroughtToTheTopTakesAClickOnAPointSharedWithASibling) {
  // Both the first run and the later ones need the same layout, so each gets its template from
  // here.
  auto make = [] { return MakeTemplate(600, {PushButton(11, "A", 10, 10), PushButton(12, "B", 30, 12)}); };
  // A dialog stands at the same place in every run: find the shared point in a first one.
  TPoint shared;
  {
    ProbeDialog probe(nullptr, make());
    script.Inspect([&](TDialog& d) {
      TRect a, b;
      GetWindowRect(d.GetDlgItem(11), a);
      GetWindowRect(d.GetDlgItem(12), b);
      // GetWindowRect gives screen coordinates, and ClickAt takes the point in the same ones.
      shared = a.Intersect(b).Center();
      EXPECT_FALSE(a.Intersect(b).IsEmpty());
    });
    script.Escape();
    probe.Execute();
  }
  for (bool raise : {false, true}) {
    ProbeDialog dialog(nullptr, make());
    dialog.onSetup = [raise](ProbeDialog& d) {
      if (raise) ::BringWindowToTop(d.GetDlgItem(12));
    };
    script.ClickAt(shared).Escape();
    dialog.Execute();
    // Where the buttons overlap, the one listed first in the template, 11, gets the click; raising
    // 12 turns that round. The "2:0" is the closing Escape.
    EXPECT_EQ(dialog.trace, (std::vector<std::string>{raise ? "12:0" : "11:0", "2:0"}));
  }
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

TEST_F(DialogRun, WithoutAScriptADialogEndsWithCancel) {
  // With no script there is nobody to act, so Execute must end by itself instead of waiting; the
  // script object still exists, and its record stays empty because it was not in charge.
  script.Uninstall();
  ProbeDialog dialog(nullptr, MakeTemplate(600, {PushButton(IDOK, "OK", 5, 40, true)}));
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(script.Record().Dialogs.empty());
}
