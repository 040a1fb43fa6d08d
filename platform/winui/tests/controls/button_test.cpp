// Buttons, check boxes, radio groups, group boxes and statics in scripted dialogs.
#include "platform/winui/controls/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/controls/static.h"
#include "platform/winui/tests/ui_fixture.h"
#include "platform/winui/window/message_queue.h"

using namespace uitest;

namespace {

// A button with WS_GROUP opens a new group, and those after it without the flag belong to it.
// WS_TABSTOP goes on the opener alone, so a group built this way has its tab stop on its first
// button.
DialogItemTemplate Radio(int32_t id, int32_t y, bool group) {
  return DialogItemTemplate{"r", id, "Button", BS_AUTORADIOBUTTON | (group ? WS_GROUP | WS_TABSTOP : 0u),
                            5,   y,  60,       10};
}

// The dialog must be running, since the state is read by message from the live control; tests
// therefore call this from Inspect steps.
int32_t CheckOf(TDialog& d, int32_t id) {
  return static_cast<int32_t>(d.SendDlgItemMessage(id, BM_GETCHECK));
}

using Buttons = Scripted;

} // namespace

TEST_F(Buttons, RadioButtonsCheckOneOfTheirGroup) {
  ProbeDialog dialog(
      nullptr,
      MakeTemplate(900, {Radio(31, 5, true), Radio(32, 15, false), Radio(33, 25, false), Radio(41, 40, true),
                         Radio(42, 50, false), PushButton(IDOK, "OK", 100, 80, true)}));
  auto* first = new TRadioButton(&dialog, 31);
  std::vector<std::vector<int32_t>> states;
  auto note = [&](TDialog& d) {
    std::vector<int32_t> s;
    for (int32_t id : {31, 32, 33, 41, 42}) s.push_back(CheckOf(d, id));
    states.push_back(s);
  };
  // Setup code runs before the first script step, so button 31 is already checked when the first
  // row is noted, though the first click goes to 41.
  dialog.onSetup = [&](ProbeDialog&) {
    first->Check();
    (new TRadioButton(&dialog, 99, "run-time", 5, 70, 50, 10, true))->Create(); // a group of its own
  };
  // Four rows result. Clicking 41 leaves 31 checked, as they are in different groups. Clicking 32
  // clears 31 only. Down moves from 32 to 33 and checks it. Checking 42 clears 41 and leaves 33
  // alone.
  script.Click(41).Inspect(note).Click(32).Inspect(note).Key(VK_DOWN).Inspect(note).Check(42).Inspect(note);
  script.Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(states, (std::vector<std::vector<int32_t>>{
                        {1, 0, 0, 1, 0}, {0, 1, 0, 1, 0}, {0, 0, 1, 1, 0}, {0, 0, 1, 0, 1}}));
  // Each entry is "id:code", and code 0 is BN_CLICKED. The arrow key counts as a click (33:0),
  // while the Check() call in setup leaves no 31:0 behind.
  EXPECT_EQ(dialog.trace, (std::vector<std::string>{"41:0", "32:0", "33:0", "42:0", "1:0"}));
}

TEST_F(Buttons, CheckBoxesToggleAndACheckStepClicksOnlyWhenNeeded) {
  ProbeDialog dialog(nullptr,
                     MakeTemplate(900, {{"c", 51, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 5, 60, 10},
                                        PushButton(IDOK, "OK", 100, 80, true)}));
  auto* box = new TCheckBox(&dialog, 51);
  std::vector<int32_t> checks;
  // The second Check step finds the box already checked and does not click, because another click
  // would toggle it off again.
  script.Check(51, true).Check(51, true).Inspect([&](TDialog&) { checks.push_back(box->GetCheck()); });
  script.Click(51).Inspect([&](TDialog&) { checks.push_back(box->GetCheck()); });
  script.Key(VK_SPACE).Inspect([&](TDialog&) {
    checks.push_back(box->GetCheck());
    box->SetCheck(BST_UNCHECKED); // by code: no notification
    checks.push_back(box->GetCheck());
  });
  script.Escape();
  dialog.Execute();
  // The values are 1 after the Check steps, 0 after the click, 1 after Space and 0 after SetCheck.
  // Three of these changes came from the user, so the trace holds 51:0 three times, then 2:0 for
  // Escape.
  EXPECT_EQ(checks, (std::vector<int32_t>{1, 0, 1, 0}));
  EXPECT_EQ(dialog.trace, (std::vector<std::string>{"51:0", "51:0", "51:0", "2:0"}));
}

TEST_F(Buttons, ButtonsAnswerTheirDialogCodes) {
  ProbeDialog dialog(nullptr, MakeTemplate(900, {PushButton(IDOK, "OK", 5, 5, true),
                                                 PushButton(8, "x", 5, 25),
                                                 Radio(31, 45, true),
                                                 {"g", 60, "Button", BS_GROUPBOX, 0, 0, 100, 80},
                                                 Label(61, "l", 5, 60)}));
  std::vector<LRESULT> codes;
  script.Inspect([&](TDialog& d) {
    // The braces give IDOK the same type as the other ids, which a braced list in a range-for
    // needs to deduce its element type.
    for (int32_t id : {int32_t{IDOK}, 8, 31, 60, 61})
      codes.push_back(d.SendDlgItemMessage(id, WM_GETDLGCODE));
  });
  script.Escape();
  dialog.Execute();
  // A dialog uses these codes to move the default mark between push buttons, so the default one
  // and the plain one must answer differently. A group box answers as a static although its class
  // is "Button".
  EXPECT_EQ(codes, (std::vector<LRESULT>{DLGC_BUTTON | DLGC_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON,
                                         DLGC_BUTTON | DLGC_RADIOBUTTON, DLGC_STATIC, DLGC_STATIC}));
}

TEST_F(Buttons, AGroupBoxLetsClicksThroughToItsButtons) {
  // The group box comes first, so it lies above the button it frames.
  ProbeDialog dialog(nullptr, MakeTemplate(900, {{"g", 60, "Button", BS_GROUPBOX, 0, 0, 100, 80},
                                                 PushButton(8, "x", 10, 20)}));
  script.Click(8).Escape();
  dialog.Execute();
  EXPECT_EQ(dialog.trace, (std::vector<std::string>{"8:0", "2:0"}));
  // An empty Refused list shows that each step could be carried out; if not, Describe() puts the
  // details in the failure message.
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

TEST_F(Buttons, BlackFramesShowAndHideAndEtchedLinesPaint) {
  // The trailing true on item 70 makes it start hidden, which is why the first visibility read
  // below is false.
  ProbeDialog dialog(nullptr, MakeTemplate(900, {{"", 70, "Static", SS_BLACKFRAME, 5, 5, 50, 30, true},
                                                 {"", 71, "Static", SS_ETCHEDHORZ, 5, 50, 100, 1}}));
  std::vector<bool> shown;
  std::vector<TDcOp> frame, line;
  script.Inspect([&](TDialog& d) {
    HWND f = d.GetDlgItem(70);
    shown.push_back(IsWindowVisible(f));
    ShowWindow(f, SW_SHOW);
    shown.push_back(IsWindowVisible(f));
    // Painting happens when messages are dispatched, so the queue has to be pumped after
    // ShowWindow and before LastPaint is read.
    PumpMessages();
    // The operations are copied into locals that outlive the dialog, as the checks run after
    // Execute has returned.
    frame = TWindow::GetWindowPtr(f)->LastPaint();
    line = TWindow::GetWindowPtr(d.GetDlgItem(71))->LastPaint();
    ShowWindow(f, SW_HIDE);
    shown.push_back(IsWindowVisible(f));
  });
  script.Escape();
  dialog.Execute();
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].kind, TDcOp::frameOp);
  // ASSERT stops the test here if the count is wrong, so the index below cannot run past the end.
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0].kind, TDcOp::lineOp);
}

TEST_F(Buttons, ARunTimeButtonSendsItsIdAsACommand) {
  ProbeDialog dialog(nullptr, MakeTemplate(900, {PushButton(IDOK, "OK", 5, 60, true)}));
  // This button is not in the template, so it needs its own Create() call, made in setup to have
  // it ready for the first click.
  dialog.onSetup = [](ProbeDialog& d) {
    auto* b = new TButton(&d, 300, "Run", 10, 10, 60, 20);
    b->Create();
  };
  script.Click(300).Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(dialog.trace, (std::vector<std::string>{"300:0", "1:0"}));
}
