// Edits: keys, typing, limits, the modified flag, filters and validators.
#include "platform/winui/controls/edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/tests/ui_fixture.h"
#include "platform/winui/window/clipboard.h"
#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/metrics.h"

using namespace uitest;

namespace {

// A parent window that keeps the notifications of its children as "id:code".
class Parent : public TWindow {
public:
  Parent() : TWindow(nullptr, "parent") {
    Attr.W = 300;
    Attr.H = 200;
  }
  std::vector<uint32_t> codes;
  // Sees an event before the base class looks up its handler. It notes the code of each WM_COMMAND
  // in order of arrival and then passes the event on, so normal handling is unchanged.
  bool Find(TEventInfo& info) override {
    if (info.Msg == WM_COMMAND) codes.push_back(info.Notify);
    return TWindow::Find(info);
  }
};

// One message for an edit. Text and control characters go as WM_CHAR and keys such as Home or
// Delete as WM_KEYDOWN, because nothing translates one into the other here.
struct Input {
  bool key; // WM_KEYDOWN (else WM_CHAR)
  uint32_t code;
  uint32_t modifiers;
};
// Control characters are given by number: 1 is Ctrl+A, 3 is Ctrl+C, 8 is Backspace and 0x18 is
// Ctrl+X.
Input Ch(char32_t c) { return Input{false, static_cast<uint32_t>(c), modNone}; }
Input K(uint32_t vk, uint32_t modifiers = modNone) { return Input{true, vk, modifiers}; }

// One row of the key table: the starting state, the input and the expected result. A limit of 0
// means none, and n allows n - 1 characters. Equal selStart and selEnd mean a bare caret.
// Positions count characters, not bytes: "я1" puts the caret at 2 although it takes three bytes in
// UTF-8. A line break counts as two.
struct EditCase {
  const char* name;
  const char* text;
  uint32_t style;
  uint32_t limit;
  int32_t selStart, selEnd;
  bool filter;
  std::vector<Input> input;
  const char* expected;
  int32_t caret;
  bool modified;
};

// Sends each message straight to the edit, without the queue. The modifiers are set for one
// message and then put back, so a Shift in one input cannot leak into the next input or the next
// test.
void Feed(TEdit& edit, const std::vector<Input>& input) {
  for (const Input& in : input) {
    const uint32_t saved = SetKeyModifiers(in.modifiers);
    edit.SendMessage(in.key ? WM_KEYDOWN : WM_CHAR, in.code, 1);
    SetKeyModifiers(saved);
  }
}

} // namespace

TEST(Edit, KeyTable) {
  // Two rows traced. For up and down, the caret starts after "ab"; Down goes to the end of "de", x
  // makes "dex" with column 3, Up goes to column 3 of "abc", and y makes "abcy" with the caret at
  // 4. For read-only, End goes to 3 and Left to 2, while x, Backspace and Delete change nothing.
  const std::vector<EditCase> cases = {
      {"limit n takes n - 1",
       "",
       0,
       6,
       0,
       0,
       false,
       {Ch('a'), Ch('b'), Ch('c'), Ch('d'), Ch('e'), Ch('f')},
       "abcde",
       5,
       true},
      {"typing replaces the selection", "hello", 0, 0, 1, 4, false, {Ch('X')}, "hXo", 2, true},
      {"backspace at 0", "abc", 0, 0, 0, 0, false, {Ch(8)}, "abc", 0, false},
      {"backspace", "abc", 0, 0, 2, 2, false, {Ch(8)}, "ac", 1, true},
      {"delete at the end", "abc", 0, 0, 3, 3, false, {K(VK_DELETE)}, "abc", 3, false},
      {"delete", "abc", 0, 0, 0, 0, false, {K(VK_DELETE)}, "bc", 0, true},
      {"delete removes the selection", "abcd", 0, 0, 1, 3, false, {K(VK_DELETE)}, "ad", 1, true},
      {"read-only refuses but moves the caret",
       "abc",
       ES_READONLY,
       0,
       0,
       0,
       false,
       {Ch('x'), K(VK_END), K(VK_LEFT), Ch(8), K(VK_DELETE)},
       "abc",
       2,
       false},
      {"outside the code page with the filter",
       "",
       0,
       0,
       0,
       0,
       true,
       {Ch(U'я'), Ch(U'中'), Ch('1')},
       "я1",
       2,
       true},
      {"outside the code page without it", "", 0, 0, 0, 0, false, {Ch(U'中')}, "中", 1, true},
      {"home, end and arrows",
       "abc",
       0,
       0,
       3,
       3,
       false,
       {K(VK_HOME), K(VK_RIGHT), Ch('x'), K(VK_END), Ch('y')},
       "axbcy",
       5,
       true},
      {"left collapses a selection to its start",
       "abcd",
       0,
       0,
       1,
       3,
       false,
       {K(VK_LEFT), Ch('x')},
       "axbcd",
       2,
       true},
      {"shift extends",
       "abc",
       0,
       0,
       3,
       3,
       false,
       {K(VK_LEFT, modShift), K(VK_LEFT, modShift), Ch('z')},
       "az",
       2,
       true},
      {"ctrl+enter breaks a line in a multi-line edit",
       "ab",
       ES_MULTILINE,
       0,
       1,
       1,
       false,
       {Ch('\n')},
       "a\r\nb",
       3,
       true},
      {"enter breaks no line without want-return",
       "ab",
       ES_MULTILINE,
       0,
       1,
       1,
       false,
       {Ch('\r')},
       "ab",
       1,
       false},
      {"enter breaks a line with want-return",
       "ab",
       ES_MULTILINE | ES_WANTRETURN,
       0,
       2,
       2,
       false,
       {Ch('\r')},
       "ab\r\n",
       4,
       true},
      {"a one-line edit takes no line break", "ab", 0, 0, 1, 1, false, {Ch('\n')}, "ab", 1, false},
      {"backspace takes a line break whole", "a\r\nb", ES_MULTILINE, 0, 3, 3, false, {Ch(8)}, "ab", 1, true},
      {"up and down keep the column",
       "abc\r\nde",
       ES_MULTILINE,
       0,
       2,
       2,
       false,
       {K(VK_DOWN), Ch('x'), K(VK_UP), Ch('y')},
       "abcy\r\ndex",
       4,
       true},
      {"ctrl+a selects all", "abc", 0, 0, 0, 0, false, {Ch(1), Ch('z')}, "z", 1, true},
  };
  for (const EditCase& c : cases) {
    // Names the row in any failure message, since all rows share the same checks.
    SCOPED_TRACE(c.name);
    Parent parent;
    ASSERT_TRUE(parent.Create());
    auto* edit = new TEdit(&parent, 101, c.text, 0, 0, 100, 20, c.limit);
    // Styles have to be added before Create(), which makes the window from Attr. The |= keeps
    // those the constructor has set.
    edit->Attr.Style |= c.style;
    ASSERT_TRUE(edit->Create());
    edit->SetCodePageFilter(c.filter);
    // Set after Create() and before the input, so that each row starts from its own caret or
    // selection.
    edit->SetSelection(c.selStart, c.selEnd);
    Feed(*edit, c.input);
    EXPECT_EQ(edit->GetText(), c.expected);
    EXPECT_EQ(edit->GetCaret(), c.caret);
    EXPECT_EQ(edit->IsModified(), c.modified);
    // Reads the text by way of the window handle as well, so the object and its window cannot
    // drift apart unnoticed.
    EXPECT_EQ(GetWindowText(edit->GetHandle()), c.expected); // the handle's text follows
  }
}

TEST(Edit, TheLimitSaysWhenItRefuses) {
  Parent parent;
  ASSERT_TRUE(parent.Create());
  auto* edit = new TEdit(&parent, 101, "", 0, 0, 100, 20, 3);
  ASSERT_TRUE(edit->Create());
  Feed(*edit, {Ch('a'), Ch('b'), Ch('c')});
  EXPECT_EQ(edit->GetText(), "ab");
  // The limit of 3 takes two characters. The third gives EN_MAXTEXT in place of EN_CHANGE, as the
  // text did not change.
  EXPECT_EQ(parent.codes, (std::vector<uint32_t>{EN_CHANGE, EN_CHANGE, EN_MAXTEXT}));
  // A limit of 0 lifts the restriction at run time, and typing goes on from "ab" to "abcd".
  edit->SendMessage(EM_LIMITTEXT, 0); // none
  Feed(*edit, {Ch('c'), Ch('d')});
  EXPECT_EQ(edit->GetText(), "abcd");
}

TEST(Edit, SettingTheTextClearsTheModifiedFlagAndTypingSetsIt) {
  Parent parent;
  ASSERT_TRUE(parent.Create());
  auto* edit = new TEdit(&parent, 101, "", 0, 0, 100, 20);
  ASSERT_TRUE(edit->Create());
  edit->SetText("12,5 €"); // a text set by code keeps its characters
  EXPECT_FALSE(edit->IsModified());
  EXPECT_EQ(edit->SendMessage(EM_GETMODIFY), 0);
  EXPECT_EQ(edit->GetText(), "12,5 €");
  EXPECT_EQ(edit->GetCaret(), 0);
  // The range 0 to -1 selects the whole text, so the 7 replaces it in a single change.
  edit->SendMessage(EM_SETSEL, 0, -1);
  Feed(*edit, {Ch('7')});
  EXPECT_TRUE(edit->IsModified());
  EXPECT_EQ(edit->SendMessage(EM_GETMODIFY), 1);
  edit->SetText("8");
  EXPECT_FALSE(edit->IsModified());
  // One EN_CHANGE each for the first SetText, the typed 7 and the second SetText: a text set by
  // code notifies the parent too, although it clears the modified flag.
  EXPECT_EQ(parent.codes, (std::vector<uint32_t>{EN_CHANGE, EN_CHANGE, EN_CHANGE}));
}

TEST(Edit, TheValidatorChecksTheWholeTextAfterEveryChangeSilently) {
  // A validator that keeps an error flag, as the attribute dialogs' number validators do.
  class Flagging : public TFilterValidator {
  public:
    // The character set filters typing, while the override of IsValid below replaces the check of
    // the whole text. The flag belongs to the caller and is only pointed to.
    explicit Flagging(bool* flag) : TFilterValidator(TCharSet("0-9")), flag_(flag) {}
    // The flag is an error flag, the opposite of the result: "12" gives false and is valid, "123"
    // gives true and is not.
    bool IsValid(const char* text) override {
      *flag_ = std::string(text).size() > 2;
      return !*flag_;
    }
    // Counts the calls instead of showing a message box, which lets the test tell a silent check
    // from a reported one.
    void Error(TWindow*) override { ++errors; }
    int errors = 0;

  private:
    bool* flag_;
  };
  Parent parent;
  ASSERT_TRUE(parent.Create());
  auto* edit = new TEdit(&parent, 101, "", 0, 0, 100, 20);
  ASSERT_TRUE(edit->Create());
  bool flag = false;
  auto* v = new Flagging(&flag);
  edit->SetValidator(v);
  // The x is dropped by the digit filter. The text grows as "1", "12", "123", and the last step
  // raises the flag. Typing 3 is still accepted: an invalid whole text does not undo a change.
  Feed(*edit, {Ch('1'), Ch('x'), Ch('2'), Ch('3')});
  EXPECT_EQ(edit->GetText(), "123");
  EXPECT_TRUE(flag); // follows the text
  Feed(*edit, {Ch(8)});
  EXPECT_FALSE(flag);
  // A text set by code is checked as well, so the flag goes up again without any typing.
  edit->SetText("9999");
  EXPECT_TRUE(flag);
  EXPECT_EQ(v->errors, 0); // silently
  // CanClose is the point where an invalid text is reported: it calls Error once and moves the
  // focus to the edit.
  EXPECT_FALSE(edit->CanClose());
  EXPECT_EQ(v->errors, 1);
  EXPECT_EQ(GetFocus(), edit->GetHandle()); // the failing edit takes the focus
}

TEST(Edit, ReadsAtMostNCharacters) {
  Parent parent;
  ASSERT_TRUE(parent.Create());
  auto* edit = new TEdit(&parent, 101, "абвгд", 0, 0, 100, 20);
  ASSERT_TRUE(edit->Create());
  // The count is in letters, not bytes, and one larger than the text gives the whole text.
  EXPECT_EQ(edit->GetText(3), "абв");
  EXPECT_EQ(edit->GetText(99), "абвгд");
  // Room for four bytes and the terminating null. Each of these letters takes two bytes in UTF-8,
  // so a third would not fit; the result counts bytes without the null.
  char buf[5];
  EXPECT_EQ(edit->GetText(buf, sizeof buf), 4); // four bytes: two letters, no half letter
  EXPECT_STREQ(buf, "аб");
}

TEST(Edit, ReadOnlyAtRunTime) {
  Parent parent;
  ASSERT_TRUE(parent.Create());
  auto* edit = new TEdit(&parent, 101, "x", 0, 0, 100, 20);
  ASSERT_TRUE(edit->Create());
  // Set by message here and cleared by method below: both act on the same state.
  edit->SendMessage(EM_SETREADONLY, 1);
  EXPECT_TRUE(edit->IsReadOnly());
  Feed(*edit, {Ch('y')});
  EXPECT_EQ(edit->GetText(), "x");
  edit->SetReadOnly(false);
  Feed(*edit, {Ch('y')});
  // The caret has been at 0 all along, so the y goes in front of the x.
  EXPECT_EQ(edit->GetText(), "yx");
}

TEST(Edit, CopyCutAndPasteExceptOutOfAMaskedEdit) {
  Parent parent;
  ASSERT_TRUE(parent.Create());
  auto* plain = new TEdit(&parent, 101, "hello", 0, 0, 100, 20);
  auto* masked = new TEdit(&parent, 102, "secret", 0, 30, 100, 20);
  // Must come before Create(), like any other style.
  masked->Attr.Style |= ES_PASSWORD;
  ASSERT_TRUE(plain->Create());
  ASSERT_TRUE(masked->Create());
  // Starts from an empty clipboard, so that text found there later can only have come from the
  // masked edit.
  SetClipboardText("");
  masked->SelectAll();
  masked->SendMessage(WM_COPY);
  // Tries the keys Ctrl+C and Ctrl+X after the WM_COPY message. The cut must also leave the text
  // whole, not just keep it off the clipboard.
  Feed(*masked, {Ch(3), Ch(0x18)});
  EXPECT_EQ(GetClipboardText(), "");
  EXPECT_EQ(masked->GetText(), "secret");
  plain->SetSelection(1, 3);
  Feed(*plain, {Ch(0x18)}); // cut
  EXPECT_EQ(GetClipboardText(), "el");
  EXPECT_EQ(plain->GetText(), "hlo");
  // After the cut the caret stands at 1, where "el" was, so pasting restores "hello".
  plain->SendMessage(WM_PASTE);
  EXPECT_EQ(plain->GetText(), "hello");
  EXPECT_TRUE(masked->HidesText());
}

TEST_F(Scripted, AValidatorRefusesTypingAndKeepsTheDialogOpenOnOk) {
  ProbeDialog dialog(nullptr, MakeTemplate(800, {EditLine(101, 5, 5), EditLine(102, 5, 25),
                                                 PushButton(IDOK, "OK", 5, 40, true),
                                                 PushButton(IDCANCEL, "Cancel", 60, 40)}));
  auto* number = new TEdit(&dialog, 101, 10);
  // The letters in "1a2x3" are refused while typing, which leaves 123. That is made of digits but
  // lies above 100, so it fails only when the whole value is checked.
  number->SetValidator(new TRangeValidator(0, 100));
  const std::string message = "Значение не в диапазоне от 0 до 100.";
  int32_t focusAfterOk = 0;
  // Pressing OK takes the focus from the edit (one error) and OK then finds it invalid (another).
  script.SetText(101, "1a2x3").Click(IDOK).Box(IDOK, message).Box(IDOK, message).Inspect([&](TDialog&) {
    // Read while the dialog is still open, to show that the failed OK brought the focus back to
    // the edit.
    focusAfterOk = GetDlgCtrlID(GetFocus());
  });
  script.Click(102).Box(IDOK, message); // leaving with an invalid text shows the error
  // 42 lies in the range, so neither leaving the edit nor OK raises another box. The total stays
  // at three: two from the first OK and one from the click on 102.
  script.SetText(101, "42").Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(number->GetText(), "42");
  EXPECT_EQ(focusAfterOk, 101);
  EXPECT_EQ(script.Record().Boxes.size(), 3u);
  // Guards the access to Boxes[0] below, because the EXPECT on the size lets the test go on after
  // a failure.
  ASSERT_FALSE(script.Record().Boxes.empty());
  EXPECT_EQ(script.Record().Boxes[0].Flags, static_cast<uint32_t>(MB_ICONWARNING | MB_OK));
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

TEST_F(Scripted, LeavingAnInvalidEditForCancelShowsNoError) {
  ProbeDialog dialog(nullptr, MakeTemplate(800, {EditLine(101, 5, 5), PushButton(IDOK, "OK", 5, 40, true),
                                                 PushButton(IDCANCEL, "Cancel", 60, 40)}));
  auto* number = new TEdit(&dialog, 101, 10);
  // The range starts at 10, so the typed 5 is invalid. Clicking Cancel takes the focus from the
  // edit just as OK would, yet no box may appear.
  number->SetValidator(new TRangeValidator(10, 100));
  script.SetText(101, "5").Click(IDCANCEL);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(script.Record().Boxes.empty());
}

TEST_F(Scripted, CtrlEnterBreaksALineInAMultiLineEditOfADialog) {
  ProbeDialog dialog(
      nullptr, MakeTemplate(800, {EditLine(101, 5, 5, ES_MULTILINE), PushButton(IDOK, "OK", 5, 40, true)}));
  auto* text = new TEdit(&dialog, 101);
  // The first Enter, with Ctrl, puts a line break into the edit. The second would need
  // ES_WANTRETURN to do so; without it the key goes to the default button and ends the dialog.
  script.Type("a").Enter(modCtrl).Type("b").Enter();
  EXPECT_EQ(dialog.Execute(), IDOK); // Enter alone is the default button's
  EXPECT_EQ(text->GetText(), "a\r\nb");
}

TEST_F(Scripted, AClickPutsTheCaretWhereItFalls) {
  ProbeDialog dialog(nullptr,
                     MakeTemplate(800, {EditLine(101, 5, 5, 0, "abcdef"), EditLine(102, 5, 25, 0, "xy"),
                                        PushButton(IDOK, "OK", 5, 40, true)}));
  auto* wide = new TEdit(&dialog, 101);
  auto* shortText = new TEdit(&dialog, 102);
  TPoint third;
  // The position can only be measured while the dialog is up. The point lies two average character
  // widths in from the left, plus a small offset, and is kept for the second dialog.
  script.Inspect([&](TDialog&) {
    TRect r = wide->GetWindowRect();
    third = TPoint(r.left + 2 + 2 * GetDialogFontMetrics().AveWidth + 1, r.top + 5); // just after "ab"
  });
  script.Click(102).Type("z"); // the centre lies beyond the short text: the caret goes to its end
  // No step closes this dialog, and Execute returns IDCANCEL once the script has run out.
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(shortText->GetText(), "xyz");
  // The first script is used up, so a second is installed for another run. Its dialog has the same
  // template, which keeps the measured point valid.
  UserScript second;
  second.Install();
  ProbeDialog again(nullptr,
                    MakeTemplate(800, {EditLine(101, 5, 5, 0, "abcdef"), EditLine(102, 5, 25, 0, "xy"),
                                       PushButton(IDOK, "OK", 5, 40, true)}));
  auto* edit = new TEdit(&again, 101);
  // The click on 102 first takes the focus elsewhere, so ClickAt has to both move it back to 101
  // and set the caret. The caret lands at 2, and "-" goes between "ab" and "cdef".
  second.Click(102).ClickAt(third).Type("-").Enter();
  EXPECT_EQ(again.Execute(), IDOK);
  // Taken out by hand, as this script was also installed by hand and not by the fixture.
  second.Uninstall();
  EXPECT_EQ(edit->GetText(), "ab-cdef");
}
