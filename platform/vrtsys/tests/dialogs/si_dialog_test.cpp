// The dialog base: validators before OK, help topics, tabbed pages, enabling, code-page texts.
#include "platform/vrtsys/dialogs/si_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/low_range_validator.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"

namespace {

enum : int32_t { editA = 101, labelA = 102, editB = 103, button = 104, tabId = 200 };
constexpr uint32_t dialogId = 700;

DialogItemTemplate Control(const char* text, int32_t id, const char* cls, uint32_t style, int32_t x,
                           int32_t y) {
  // WS_TABSTOP is added to whatever style is passed, and the size is the same for all controls
  // made here.
  return DialogItemTemplate{text, id, cls, style | WS_TABSTOP, x, y, 60, 12};
}

// The tab control's text describes its pages: bars separate them, and after "=" come the ids a
// page shows, as a list or a range. "101-102" covers editA and labelA. The push buttons are listed
// on no page.
const ModuleDialogs
    dialogs(ThisInstance(),
            {DialogTemplate{dialogId,
                            "Проверка",
                            DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            "MS Sans Serif",
                            8,
                            0,
                            0,
                            260,
                            160,
                            {
                                {"Первая=101-102|Вторая=103|Обе=101,103", tabId, "SysTabControl32",
                                 WS_TABSTOP, 5, 5, 250, 120},
                                Control("", editA, "Edit", WS_BORDER, 10, 30),
                                Control("Число", labelA, "Static", 0, 80, 30),
                                Control("", editB, "Edit", WS_BORDER, 10, 50),
                                Control("Кнопка", button, "Button", BS_PUSHBUTTON, 10, 70),
                                Control("OK", IDOK, "Button", BS_DEFPUSHBUTTON, 20, 135),
                                Control("Отмена", IDCANCEL, "Button", BS_PUSHBUTTON, 90, 135),
                                Control("С&правка", IDHELP, "Button", BS_PUSHBUTTON, 160, 135),
                            }}});

TModule& AtrModule() {
  // The help test depends on this name: "atr.dll" leads to the help file "atr.hlp".
  static TModule module("atr.dll", ThisInstance());
  return module;
}

// A dialog of the attribute library's kind: two edits with range validators.
class RangeDialog : public SiDialog {
public:
  // Zero means no topic of its own, and GetDlgHelpID then falls back to the base class.
  explicit RangeDialog(uint32_t helpId = 0)
      : SiDialog(nullptr, dialogId, &AtrModule(), false), helpId_(helpId) {
    a = new TEdit(this, editA, 10);
    b = new TEdit(this, editB, 30);
  }
  void SetupWindow() override {
    // The base setup goes first, so that the edits are attached to their controls before texts are
    // put into them. Both starting texts lie within their ranges, so a test that changes only one
    // edit is not refused because of the other.
    SiDialog::SetupWindow();
    a->SetValidator(new ItLowRangeValidator(1, 100));
    b->SetValidator(new ItLowRangeValidator(-1e300, 1e300));
    a->SetText("5");
    b->SetText("0.5");
  }
  uint32_t GetDlgHelpID() override { return helpId_ ? helpId_ : SiDialog::GetDlgHelpID(); }
  void TabControlSelectionProcessing(ItTabControl* tab) override {
    // Counts the change and passes it on, so the base class still handles the selection.
    ++tabChanges;
    SiDialog::TabControlSelectionProcessing(tab);
  }

  TEdit* a;
  TEdit* b;
  int32_t tabChanges = 0;

private:
  uint32_t helpId_;
};

class SiDialogTest : public testing::Test {
protected:
  void SetUp() override {
    TheMessageBoxRecorder().Clear();
    script.Install();
  }
  void TearDown() override { script.Uninstall(); }

  bool Visible(TDialog& d, int32_t id) { return IsWindowVisible(d.GetDlgItem(id)); }

  UserScript script;
};

TEST_F(SiDialogTest, ValidatorsRefuseOkUntilTheTextsPass) {
  RangeDialog dialog;
  // "0" is just below the range, so Enter brings the error box and the dialog stays open; "100" is
  // the upper bound and passes. editB is hidden on the first page, hence the switch to the page
  // that shows both edits before it is filled.
  script.SetText(editA, "0")
      .Enter()
      .Box(IDOK, "Значение должно быть в диапазоне от 1 до 100.")
      .SetText(editA, "100")
      .ChooseItem(tabId, "Обе")
      .SetText(editB, "1e301")
      .Enter()
      .Box(IDOK, "Значение должно быть в диапазоне от -1e+300 до 1e+300.")
      .SetText(editB, "-2.5")
      .Enter();
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  // No step left over means that both error boxes really appeared and the dialog did not close
  // early.
  EXPECT_EQ(script.PendingSteps(), 0u);
  EXPECT_EQ(dialog.a->GetText(), "100");
  EXPECT_EQ(dialog.b->GetText(), "-2.5");
}

TEST_F(SiDialogTest, CancelNeedsNoValidText) {
  RangeDialog dialog;
  // 500 is out of range and no box is scripted: Cancel closes the dialog without asking the
  // validators.
  script.SetText(editA, "500").Click(IDCANCEL);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
}

TEST_F(SiDialogTest, HelpRecordsTheTopic) {
  {
    RangeDialog dialog; // the resource id answers
    script.Click(IDHELP).Escape();
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
  }
  {
    RangeDialog dialog(16111); // an overridden topic
    script.Click(IDHELP).Escape();
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
  }
  // The script's record runs on across both dialogs, so the entries stand in the order in which
  // the dialogs ran.
  const auto& help = script.Record().Help;
  ASSERT_EQ(help.size(), 2u) << script.Record().Describe();
  EXPECT_EQ(help[0].File, "atr.hlp");
  EXPECT_EQ(help[0].Command, static_cast<uint32_t>(HELP_CONTEXT));
  // With no override the topic is the dialog's resource id, 700.
  EXPECT_EQ(help[0].Topic, dialogId);
  EXPECT_EQ(help[1].Topic, 16111u);
}

TEST_F(SiDialogTest, TabsSwitchPages) {
  RangeDialog dialog;
  std::vector<std::vector<bool>> seen; // editA, labelA, editB at each look
  auto look = [&](TDialog& d) { seen.push_back({Visible(d, editA), Visible(d, labelA), Visible(d, editB)}); };
  // A tab is chosen by its title or by its index from zero. The first look comes before any choice
  // and shows the page the dialog opens with.
  script.Inspect(look)
      .ChooseItem(tabId, "Вторая")
      .Inspect(look)
      .ChooseItem(tabId, "Обе")
      .Inspect(look)
      .ChooseItem(tabId, 0)
      .Inspect(look)
      .Escape();
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  // The rows follow the template: "101-102" shows editA and labelA, "103" shows editB, "101,103"
  // shows both edits without the label, and index 0 brings back the first row.
  const std::vector<std::vector<bool>> expected = {
      {true, true, false}, {false, false, true}, {true, false, true}, {true, true, false}};
  EXPECT_EQ(seen, expected);
  // Three choices, three calls: showing the first page at the start does not count as a change.
  EXPECT_EQ(dialog.tabChanges, 3);
  ItTabControl* tab = dialog.GetTabControl(tabId);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->GetPageCount(), 3);
  EXPECT_EQ(tab->GetItemText(1), "Вторая");
}

TEST_F(SiDialogTest, EnableDlgItemIgnoresMissingIds) {
  RangeDialog dialog;
  bool disabled = false;
  bool enabledAgain = false;
  script
      .Inspect([&](TDialog& d) {
        // The cast holds because the dialog being run is a RangeDialog, which derives from
        // SiDialog.
        auto& si = static_cast<SiDialog&>(d);
        si.EnableDlgItem(button, false);
        disabled = !IsWindowEnabled(si.GetDlgItem(button));
        si.EnableDlgItem(9999, false); // nothing
      })
      .Click(button) // refused: disabled
      .Inspect([&](TDialog& d) {
        static_cast<SiDialog&>(d).EnableDlgItem(button, true);
        enabledAgain = IsWindowEnabled(d.GetDlgItem(button));
      })
      .Escape();
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(enabledAgain);
  // The single refusal is the click on the disabled button. The script notes it and goes on, so
  // the later steps still run.
  EXPECT_EQ(script.Record().Refused.size(), 1u) << script.Record().Describe();
}

TEST_F(SiDialogTest, EditsTakeCodePageTextOnly) {
  RangeDialog dialog;
  std::string cut;
  // Starts non-empty, so the final check proves that a missing control really gave an empty text.
  std::string missing = "x";
  script
      .Inspect([&](TDialog& d) {
        auto& si = static_cast<SiDialog&>(d);
        // RangeDialog does not turn the filter on itself, so its edits get it without the derived
        // class asking.
        EXPECT_TRUE(static_cast<RangeDialog&>(d).a->GetCodePageFilter());
        si.SetDlgItemTextCp(labelA, Utf8ToCp1251("Длина поля"));
        // The limit of 5 counts characters of text without a terminator: "Длина поля" becomes
        // "Длина". In UTF-8 the same five letters would take 10 bytes.
        cut = si.GetDlgItemTextCp(labelA, 5);
        missing = si.GetDlgItemTextCp(9999, 5);
      })
      .Escape();
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(cut, Utf8ToCp1251("Длина"));
  EXPECT_EQ(cut.size(), 5u); // one byte a character in the code page
  EXPECT_TRUE(missing.empty());
}

TEST(ItTabControl, ParsesPagesOfTheTemplateText) {
  std::vector<std::string> tabs;
  std::vector<std::vector<int32_t>> pages;
  // "3-5" opens out to 3, 4, 5, and "10-10" gives one id. "Б" has no "=" and becomes a tab with an
  // empty page, so tabs and pages keep matching indexes. The non-number "x" and the backward range
  // "9-8" are skipped without losing the rest of the page.
  ItTabControl::ParsePages("А=1,3-5|Б|В=x,7,9-8,10-10", tabs, pages);
  EXPECT_EQ(tabs, (std::vector<std::string>{"А", "Б", "В"}));
  EXPECT_EQ(pages, (std::vector<std::vector<int32_t>>{{1, 3, 4, 5}, {}, {7, 10}}));
  // The output vectors are replaced, not added to: one page remains after the earlier three.
  ItTabControl::ParsePages("P=1-100000", tabs, pages); // a range too long is skipped
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].empty());
}

} // namespace
