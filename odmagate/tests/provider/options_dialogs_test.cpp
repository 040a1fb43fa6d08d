// The options dialogs driven through their controls: the checks of OK with their boxes and focus,
// the writes, and the editing of the links.
#include "odmagate/provider/options_dialogs.h"

#include <gtest/gtest.h>

#include "odmagate/tests/provider/hosted_provider.h"
#include "platform/codepage/codepage.h"
#include "platform/dynload/library.h"
#include "platform/winui/classlib/user_script.h"

using odmagate_test::HostedProviderTest;
using odmagate_test::WriteDefault;

namespace {

// Tells a key that was never written from one whose default value is empty: the first gives
// "<missing>", the second "". The tests rely on this to see whether OK wrote a setting at all.
std::string DefaultOf(const std::string& subKey) {
  char buffer[1024] = {};
  uint32_t size = sizeof buffer;
  if (RegQueryValue(HKEY_CLASSES_ROOT, subKey.c_str(), buffer, &size) != ERROR_SUCCESS) return "<missing>";
  return buffer;
}

// The box text the scripts expect when a format is refused.
const char* const formatFault = "Недопустимый формат передачи атрибута с типом ODM_DMS_DEFINED.";

// Runs each dialog modally: the test first queues its steps in script_, then calls RunFull or
// RunSimple, and the steps are played while Execute waits. Results are checked after the dialog
// has closed, from the return value, the registry and whatever the Inspect steps copied out.
class OptionsDialogsTest : public HostedProviderTest {
protected:
  // The two DMS keys fill the choice of optDmsId, where index 1 is DMS-B. The numbers 5 and 7 are
  // the ids a saved link must carry when Designation or Name is chosen.
  OptionsDialogsTest() {
    WriteDefault("ODMA32\\DMS-A", "");
    WriteDefault("ODMA32\\DMS-B", "");
    offered_.Add(new AttrID{"Designation", 5});
    offered_.Add(new AttrID{"Name", 7});
    script_.Install();
  }
  // Runs before the base fixture's destructor, so the script is gone by the time the provider is
  // shut down.
  ~OptionsDialogsTest() override { script_.Uninstall(); }

  int32_t RunFull() {
    ODMAOptions dialog(nullptr, offered_, optionsCaption);
    return dialog.Execute();
  }
  // Takes no offered attributes, unlike the full dialog.
  int32_t RunSimple() {
    ODMAOptionsSimple dialog(nullptr, optionsCaption);
    return dialog.Execute();
  }
  // The cast is unchecked, so the dialog must have a TListWindow under optLinksId. The tests call
  // this only from steps queued for optionsDialogId.
  static TListWindow& List(TDialog& d) {
    return *static_cast<TListWindow*>(TWindow::GetWindowPtr(d.GetDlgItem(optLinksId)));
  }
  // Accepts a direct child of the control as well, since a composite control such as a combo box
  // can hand the focus to its inner edit field.
  static bool Focused(TDialog& d, int32_t id) {
    HWND focus = GetFocus();
    HWND control = d.GetDlgItem(id);
    return focus == control || (focus && GetParent(focus) == control);
  }

  PArray<AttrID> offered_;
  UserScript script_;
};

TEST_F(OptionsDialogsTest, TheFullDialogAcceptsAnEmptyFormatWithoutLinks) {
  // The dialog object is local to RunFull and gone once it returns, so the Inspect step copies
  // what it sees into these variables.
  std::string caption;
  int32_t columns = 0;
  script_.In(optionsDialogId)
      .Inspect([&](TDialog& d) {
        caption = d.GetWindowText();
        columns = List(d).GetColumnCount();
      })
      .SetText(optFormatId, "")
      .Click(IDOK);
  EXPECT_EQ(RunFull(), IDOK);
  EXPECT_TRUE(script_.Record().Refused.empty()) << script_.Record().Describe();
  EXPECT_EQ(caption, "Vertal.ODMA Connection Manager");
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(DefaultOf(tuningKey), "Enable");
  // Empty but present: OK wrote the format.
  EXPECT_EQ(DefaultOf(formatKey), "");
  EXPECT_EQ(DefaultOf(dmsKey), "<missing>"); // no DMS selected: not written
}

// After the box the dialog stays open with the focus on the format. Escape then ends it with
// IDCANCEL, and the refused format never reaches the registry.
TEST_F(OptionsDialogsTest, TheSimpleDialogRefusesAnEmptyFormat) {
  bool focused = false;
  script_.In(simpleOptionsDialogId)
      .SetText(optFormatId, "")
      .Click(IDOK)
      .Box(IDOK, formatFault)
      .Inspect([&](TDialog& d) { focused = Focused(d, optFormatId); })
      .Escape();
  EXPECT_EQ(RunSimple(), IDCANCEL);
  EXPECT_TRUE(script_.Record().Refused.empty()) << script_.Record().Describe();
  EXPECT_TRUE(focused);
  EXPECT_EQ(DefaultOf(formatKey), "<missing>");
}

// One run makes three attempts, because a refusal leaves the dialog open: "%s" has one slot,
// "%s=%s=%s" three, and "%s = %s" the required two with blanks around the sign. The DMS moves from
// the stored DMS-A to DMS-B in the same OK.
TEST_F(OptionsDialogsTest, FormatsWithOneOrThreeSlotsAreRefusedAndBlanksAccepted) {
  WriteDefault(dmsKey, "DMS-A");
  script_.In(simpleOptionsDialogId)
      .SetText(optFormatId, "%s")
      .Click(IDOK)
      .Box(IDOK, formatFault)
      .SetText(optFormatId, "%s=%s=%s")
      .Click(IDOK)
      .Box(IDOK, formatFault)
      .ChooseItem(optDmsId, 1)
      .SetText(optFormatId, "%s = %s")
      .Click(IDOK);
  EXPECT_EQ(RunSimple(), IDOK);
  EXPECT_TRUE(script_.Record().Refused.empty()) << script_.Record().Describe();
  EXPECT_EQ(DefaultOf(formatKey), "%s = %s");
  EXPECT_EQ(DefaultOf(dmsKey), "DMS-B");
  EXPECT_EQ(DefaultOf(tuningKey), "Enable");
}

// The edit controls act on the selected row, and Add selects the row it makes. The first Add gives
// row 0 and the steps after it fill that row; the second Add puts row 1 behind it, and the
// remaining name, attribute and radio steps go there.
TEST_F(OptionsDialogsTest, LinksAreAddedEditedAndSaved) {
  std::vector<std::string> row0;
  std::vector<std::string> row1;
  bool deleteEnabled = false;
  script_.In(optionsDialogId)
      .Click(optAddId)
      .SetText(optNameId, "Обозначение")
      .ChooseItem(optAttrId, "Designation")
      .Click(optMainId)
      .Check(optEmptyId)
      .Click(optAddId) // after the selected row
      .SetText(optNameId, "Наименование")
      .ChooseItem(optAttrId, "Name")
      .Click(optReadId)
      .Inspect([&](TDialog& d) {
        TListWindow& list = List(d);
        for (int32_t c = 0; c < 4; ++c) {
          row0.push_back(list.GetItemText(0, c));
          row1.push_back(list.GetItemText(1, c));
        }
        deleteEnabled = IsWindowEnabled(d.GetDlgItem(optDeleteId));
      })
      .SetText(optFormatId, "%s:%s")
      .Click(IDOK);
  EXPECT_EQ(RunFull(), IDOK);
  EXPECT_TRUE(script_.Record().Refused.empty()) << script_.Record().Describe();
  // The columns are the link's name, the attribute, the kind of link and whether an empty value is
  // allowed. Row 1 was never checked with optEmptyId, hence "запрещен".
  EXPECT_EQ(row0, (std::vector<std::string>{"Обозначение", "Designation", "главный", "разрешен"}));
  EXPECT_EQ(row1, (std::vector<std::string>{"Наименование", "Name", "только чтение", "запрещен"}));
  EXPECT_TRUE(deleteEnabled);
  PArray<AttrTransfer> links;
  // Reads the links back from the registry into a fresh array, so the checks cover what OK saved
  // and not the dialog's own state. The names come back in code page 1251.
  LoadLinks(links);
  ASSERT_EQ(links.Count(), 2u);
  EXPECT_EQ(links[0]->name, Utf8ToCp1251("Обозначение"));
  EXPECT_EQ(links[0]->id, 5);
  // The choice of optMainId is stored as priority 1, that of optReadId as 2.
  EXPECT_EQ(links[0]->priority, 1);
  EXPECT_TRUE(links[0]->allowEmpty);
  EXPECT_EQ(links[1]->id, 7);
  EXPECT_EQ(links[1]->priority, 2);
  EXPECT_EQ(DefaultOf(formatKey), "%s:%s");
}

// Row 0 is complete and row 1 has no name. Row 0 is selected again before OK, so a selection on
// row 1 afterwards can only come from the check. The format has its two slots, which leaves the
// missing name as the one reason for a refusal.
TEST_F(OptionsDialogsTest, TheFirstFailingLinkIsSelectedWithTheFocusOnTheList) {
  int32_t selected = -1;
  bool focused = false;
  script_.In(optionsDialogId)
      .Click(optAddId)
      .SetText(optNameId, "A")
      .ChooseItem(optAttrId, "Name")
      .Click(optAddId) // row 1: no name
      .ChooseListRow(optLinksId, 0)
      .SetText(optFormatId, "%s=%s")
      .Click(IDOK)
      .Box(IDOK, "Не определено имя атрибута документа в системе управления документами.")
      .Inspect([&](TDialog& d) {
        selected = List(d).GetNextItem(-1, LVNI_SELECTED);
        focused = Focused(d, optLinksId);
      })
      .Escape();
  EXPECT_EQ(RunFull(), IDCANCEL);
  EXPECT_TRUE(script_.Record().Refused.empty()) << script_.Record().Describe();
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(focused);
}

TEST_F(OptionsDialogsTest, DeletingTheOnlyLinkLeavesNoRow) {
  // Each variable starts with a value the test does not expect, so an Inspect step that never ran
  // would fail the checks.
  int32_t count = -1;
  bool deleteEnabled = true;
  bool radioEnabled = true;
  script_.In(optionsDialogId)
      .Click(optAddId)
      .Click(optDeleteId)
      .Inspect([&](TDialog& d) {
        count = List(d).GetItemCount();
        deleteEnabled = IsWindowEnabled(d.GetDlgItem(optDeleteId));
        radioEnabled = IsWindowEnabled(d.GetDlgItem(optMainId));
      })
      .Escape();
  EXPECT_EQ(RunFull(), IDCANCEL);
  EXPECT_TRUE(script_.Record().Refused.empty()) << script_.Record().Describe();
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(deleteEnabled);
  EXPECT_FALSE(radioEnabled);
}

// With VW3DOC_LIBRARY loaded, XFSVC_Tuning opens the full dialog, and the attributes offered there
// come from the host's sink as "name|id". The link needs both a name and an attribute to pass OK.
TEST_F(OptionsDialogsTest, TuningRunsTheFullDialogWhenTheDocumentLibraryIsLoaded) {
  HMODULE library = LoadLibrary(VW3DOC_LIBRARY);
  ASSERT_NE(library, nullptr);
  hostSink_->answers.attributes = {u"Designation|5"};
  Start();
  script_.In(optionsDialogId)
      .Click(optAddId)
      .SetText(optNameId, "X")
      .ChooseItem(optAttrId, "Designation")
      .ChooseItem(optDmsId, 1)
      .SetText(optFormatId, "%s=%s")
      .Click(IDOK);
  // The member returns false even though the dialog ended with OK, so the outcome is read from the
  // provider: without a new sink it already uses DMS-B and the one saved link.
  EXPECT_FALSE(provider_->XFSVC_Tuning(0));
  EXPECT_TRUE(script_.Record().Refused.empty()) << script_.Record().Describe();
  EXPECT_EQ(provider_->GetDmsId(), "DMS-B");
  EXPECT_EQ(provider_->GetLinks().Count(), 1u);
  FreeLibrary(library);
}

} // namespace
