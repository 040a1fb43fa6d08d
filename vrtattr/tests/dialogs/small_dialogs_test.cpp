// The attribute dialogs' small dialogs run by scripts: the password prompt, the overwrite question,
// the column key dialog and the type-kind message.
#include "vrtattr/dialogs/small_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"

namespace {

// Runs the small dialogs from scripts and checks the variables they write to after OK and after
// Cancel. Steps are queued before each call, since a dialog does not return until they close it,
// and a test may queue again for its next dialog. This fixture does not check for leftover steps
// at the end, so the tests judge by results and, in places, by the list of refused steps.
class SmallDialogsTest : public testing::Test {
protected:
  void SetUp() override {
    TheMessageBoxRecorder().Clear();
    script.Install();
  }
  void TearDown() override {
    script.Uninstall();
    TheMessageBoxRecorder().Clear();
  }
  UserScript script;
};

TEST_F(SmallDialogsTest, PasswordOkTakesTheMaskedText) {
  std::string caption;
  // Starts non-empty so that the expected empty string proves the box was read: the dialog does
  // not show the old password passed in `result`.
  std::string start = "x";
  uint32_t style = 0;
  script
      .Inspect([&](TDialog& d) {
        caption = d.GetWindowText();
        start = GetWindowText(d.GetDlgItem(idPasswordEdit));
        style = GetWindowLong(d.GetDlgItem(idPasswordEdit), GWL_STYLE);
      })
      .SetText(idPasswordEdit, "sekret")
      .Click(IDOK);
  std::string result = "old";
  // The resource string is a template into which the name is put, giving the caption checked
  // below.
  PasswordDlg dialog(nullptr, idPasswordDlg, idsEnterPasswordOf, result, Utf8ToCp1251("Материал"), 0, 0);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(caption, "Введите пароль Материал");
  EXPECT_EQ(start, "");
  EXPECT_NE(style & ES_PASSWORD, 0u);
  EXPECT_EQ(result, "sekret");
  // The typed password must not appear in the script's own description, which failure messages
  // print.
  EXPECT_EQ(script.Record().Describe().find("sekret"), std::string::npos);
}

TEST_F(SmallDialogsTest, PasswordTemplateCaptionEmptyCancelAndLimit) {
  std::string caption;
  script.Inspect([&](TDialog& d) { caption = d.GetWindowText(); }).Click(IDOK);
  std::string result = "old";
  // With 0 as the caption's string id and no name, the dialog keeps its own caption.
  PasswordDlg empty(nullptr, idPasswordDlg, 0, result, "", 0, 0);
  EXPECT_EQ(empty.Execute(), IDOK);
  EXPECT_EQ(caption, "Введите новый пароль");
  // OK with an empty box replaces the old value with an empty one, so a caller cannot take an
  // empty result for a cancel.
  EXPECT_EQ(result, "");

  result = "kept";
  script.SetText(idPasswordEdit, "other").Click(IDCANCEL);
  PasswordDlg cancelled(nullptr, idPasswordDlg, 0, result, "", 0, 0);
  EXPECT_EQ(cancelled.Execute(), IDCANCEL);
  EXPECT_EQ(result, "kept");

  script.SetText(idPasswordEdit, std::string(300, 'p')).Click(IDOK);
  PasswordDlg longer(nullptr, idPasswordDlg, 0, result, "", 0, 0);
  EXPECT_EQ(longer.Execute(), IDOK);
  // The 300 characters typed come back as passwordMaxChars characters, and the dialog still closes
  // with IDOK.
  EXPECT_EQ(result.size(), static_cast<size_t>(passwordMaxChars));
}

TEST_F(SmallDialogsTest, PasswordMovesOnlyBeyondTheDefaultPlace) {
  TRect placed;
  // The place is read while the window exists; it is gone once Execute returns. The last two
  // arguments, 120 and 140, turn up as its left and top.
  script.Inspect([&](TDialog& d) { placed = d.GetWindowRect(); }).Click(IDCANCEL);
  std::string result;
  PasswordDlg moved(nullptr, idPasswordDlg, 0, result, "", 120, 140);
  moved.Execute();
  EXPECT_EQ(placed.left, 120);
  EXPECT_EQ(placed.top, 140);
}

TEST_F(SmallDialogsTest, OverWriteTypeThreeAnswers) {
  std::string shownType;
  std::string shownPlace;
  script
      .Inspect([&](TDialog& d) {
        shownType = GetWindowText(d.GetDlgItem(idOverWriteTypeName));
        shownPlace = GetWindowText(d.GetDlgItem(idOverWritePlaceName));
      })
      .Click(idOverWriteReplace);
  // Set to 5, which is neither answer, to show that the constructor itself resets it to 0 before
  // the dialog runs.
  char replace = 5;
  std::string place;
  OverWriteTypeDlg first(nullptr, idOverWriteTypeDlg, &replace, Utf8ToCp1251("Длина"), place);
  EXPECT_EQ(replace, 0);
  EXPECT_EQ(first.Execute(), IDOK);
  EXPECT_EQ(replace, 1);
  EXPECT_EQ(shownType, "Длина");
  // An empty place name is shown as the document, with a leading space as part of the text.
  EXPECT_EQ(shownPlace, " документе");

  script.Click(idOverWriteKeep);
  std::string lib = "lib.qla";
  OverWriteTypeDlg second(nullptr, idOverWriteTypeDlg, &replace, "T", lib);
  // Keeping also ends with IDOK, so a caller needs both values: IDOK with 1 is replace, IDOK with
  // 0 is keep, and IDCANCEL is the third answer.
  EXPECT_EQ(second.Execute(), IDOK);
  EXPECT_EQ(replace, 0);

  script.Click(idOverWriteCancel);
  OverWriteTypeDlg third(nullptr, idOverWriteTypeDlg, &replace, "T", lib);
  EXPECT_EQ(third.Execute(), IDCANCEL);
  EXPECT_EQ(replace, 0);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

TEST_F(SmallDialogsTest, ColumnKeyShowsNoKeyAsZero) {
  std::string shown;
  std::string name;
  script
      .Inspect([&](TDialog& d) {
        shown = GetWindowText(d.GetDlgItem(idColumnKeyEdit));
        name = GetWindowText(d.GetDlgItem(idColumnKeyName));
      })
      .Click(IDOK);
  std::string column = Utf8ToCp1251("Ширина");
  // 255 stands for a column without a key and is shown as 0. Accepting the box unchanged therefore
  // stores 0 and not 255.
  unsigned char key = 255;
  EXPECT_TRUE(EditColumnKey(nullptr, column, &key));
  EXPECT_EQ(shown, "0");
  EXPECT_EQ(name, "Ширина");
  EXPECT_EQ(key, 0);
}

TEST_F(SmallDialogsTest, ColumnKeyValidatorKeepsTheDialogOpen) {
  // Typing 255 is refused with a box and the dialog stays open, so the same script can go on to
  // type 17.
  script.SetText(idColumnKeyEdit, "255").Click(IDOK).Box(IDOK).SetText(idColumnKeyEdit, "17").Click(IDOK);
  std::string column = "c";
  unsigned char key = 3;
  EXPECT_TRUE(EditColumnKey(nullptr, column, &key));
  EXPECT_EQ(key, 17);

  script.SetText(idColumnKeyEdit, "9").Click(IDCANCEL);
  EXPECT_FALSE(EditColumnKey(nullptr, column, &key));
  // After Cancel the call gives false and the key keeps the 17 from the run before, not the 9
  // typed.
  EXPECT_EQ(key, 17);
}

TEST(SmallDialogs, TypeKindMessage) {
  // This test has no fixture, so it clears the shared recorder itself, both before and after.
  TheMessageBoxRecorder().Clear();
  // The second argument picks the entry: 0 is reported as text and 1 as a number, while 2 gives
  // false and no message, as a null array does.
  const unsigned char kinds[] = {0, 1, 2};
  EXPECT_TRUE(ShowTypeKindMessage(kinds, 0, "A"));
  EXPECT_TRUE(ShowTypeKindMessage(kinds, 1, "B"));
  EXPECT_FALSE(ShowTypeKindMessage(kinds, 2, "C"));
  EXPECT_FALSE(ShowTypeKindMessage(nullptr, 0, "C"));
  // A reference into the recorder, so it has to be read before the Clear below.
  const auto& boxes = TheMessageBoxRecorder().Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Тип \"A\" является строкой текста");
  EXPECT_EQ(boxes[1].text, "Тип \"B\" является числом");
  TheMessageBoxRecorder().Clear();
}

} // namespace
