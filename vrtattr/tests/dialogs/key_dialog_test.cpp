// The key fields dialog run by scripts: showing, validating first and read-only mode.
#include "vrtattr/dialogs/key_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/tests/dialogs/scripted_dialog_test.h"

namespace {

// Each test queues its steps first and then calls Execute, which returns the button that closed
// the dialog. The dialog works through pointers to the keys and the changed flag, so these locals
// must outlive it and show what it wrote.
class KeyDialogTest : public ScriptedDialogTest {};

TEST_F(KeyDialogTest, ShowsTheKeysAndOkSetsTheChangedByteEvenUnaltered) {
  std::string shown[3];
  TRect rect;
  script
      .Inspect([&](TDialog& d) {
        shown[0] = GetWindowText(d.GetDlgItem(idKeyFirst));
        shown[1] = GetWindowText(d.GetDlgItem(idKeySecond));
        shown[2] = GetWindowText(d.GetDlgItem(idKeyThird));
        rect = d.GetWindowRect();
      })
      .Click(IDOK);
  // 0 and 65535 are both accepted as keys, whereas the tests below have 70000 refused.
  uint32_t keys[3] = {0, 65535, 17};
  bool changed = false;
  KeyDlg dialog(nullptr, idKeyDlg, &changed, &keys[0], &keys[1], &keys[2], 140, 90, false);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(shown[0], "0");
  EXPECT_EQ(shown[1], "65535");
  EXPECT_EQ(shown[2], "17");
  EXPECT_EQ(rect.left, 140);
  EXPECT_EQ(rect.top, 90);
  // OK alone sets the flag. It tells that the dialog was confirmed, not that some key differs.
  EXPECT_TRUE(changed);
  EXPECT_EQ(keys[0], 0u);
  EXPECT_EQ(keys[1], 65535u);
  EXPECT_EQ(keys[2], 17u);
}

TEST_F(KeyDialogTest, EditedKeysTaken) {
  // The second field is left alone, so its key must come back as the 2 it started with.
  script.SetText(idKeyFirst, "12").SetText(idKeyThird, "65535").Click(IDOK);
  uint32_t keys[3] = {1, 2, 3};
  bool changed = false;
  KeyDlg dialog(nullptr, idKeyDlg, &changed, &keys[0], &keys[1], &keys[2], 0, 0, false);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(changed);
  EXPECT_EQ(keys[0], 12u);
  EXPECT_EQ(keys[1], 2u);
  EXPECT_EQ(keys[2], 65535u);
}

// The first field holds a valid 5 and the second an invalid 70000. The first key still being 1 at
// the end shows that nothing is stored until every field has passed, and the refused OK leaves the
// dialog open for Cancel.
TEST_F(KeyDialogTest, RefusedOkThenCancelChangesNothing) {
  script.SetText(idKeyFirst, "5")
      .SetText(idKeySecond, "70000")
      .Click(IDOK)
      .Box(IDOK)
      .Box(IDOK)
      .Click(IDCANCEL);
  uint32_t keys[3] = {1, 2, 3};
  bool changed = false;
  KeyDlg dialog(nullptr, idKeyDlg, &changed, &keys[0], &keys[1], &keys[2], 0, 0, false);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(script.Record().Boxes.size(), 2u);
  EXPECT_FALSE(changed);
  EXPECT_EQ(keys[0], 1u);
  EXPECT_EQ(keys[1], 2u);
  EXPECT_EQ(keys[2], 3u);
}

// A stored key outside the range is shown as it is, not clamped. OK then refuses it even though
// the user never touched the field, so the only way out here is Cancel with the key kept.
TEST_F(KeyDialogTest, StoredKeyAboveTheRangeShownAndRefused) {
  std::string shown;
  script.Inspect([&](TDialog& d) { shown = GetWindowText(d.GetDlgItem(idKeyThird)); })
      .Click(IDOK)
      .Box(IDOK)
      .Click(IDCANCEL);
  uint32_t keys[3] = {1, 2, 70000};
  bool changed = false;
  KeyDlg dialog(nullptr, idKeyDlg, &changed, &keys[0], &keys[1], &keys[2], 0, 0, false);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(shown, "70000");
  EXPECT_FALSE(changed);
  EXPECT_EQ(keys[2], 70000u);
}

TEST_F(KeyDialogTest, ReadOnlyDisablesOkAndEdits) {
  bool okEnabled = true, readOnly = false;
  script
      .Inspect([&](TDialog& d) {
        okEnabled = IsWindowEnabled(d.GetDlgItem(IDOK));
        // The read-only state is asked from the control object behind the window handle.
        readOnly = static_cast<TEdit*>(TWindow::GetWindowPtr(d.GetDlgItem(idKeySecond)))->IsReadOnly();
      })
      .SetText(idKeySecond, "9")
      .Click(IDOK)
      .Click(IDCANCEL);
  uint32_t keys[3] = {1, 2, 3};
  bool changed = false;
  KeyDlg dialog(nullptr, idKeyDlg, &changed, &keys[0], &keys[1], &keys[2], 0, 0, true);
  // The result is IDCANCEL because the click on the disabled OK before it did not close the
  // dialog. The refused steps are not checked here, since two steps aim at controls that take no
  // input.
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_FALSE(okEnabled);
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(changed);
  EXPECT_EQ(keys[1], 2u);
}

} // namespace
