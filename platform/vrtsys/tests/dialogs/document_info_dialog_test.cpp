// The document information dialog over a test document: its pages, the ready byte, OK.
#include "platform/vrtsys/dialogs/document_info_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/controls/list_box.h"
#include "platform/winui/window/window.h"

namespace {

// Gives the dialog a fixed type and three external files. They are added assembly first, an order
// that differs from the one the dialog's list is expected to show.
class TestDocument : public VertalDocument {
public:
  SysDocumentType GetDocType() const override { return docTypePartsList; }
  void GetExternalFilesNames(SPArray<VrtDocExternalFileUse>& list) const override {
    AddFileNameWithCheck(list, externalAssemblyFile, "/data/unit.a3d");
    AddFileNameWithCheck(list, externalPartFile, "/data/bolt.m3d");
    AddFileNameWithCheck(list, externalFragmentFile, "/data/frames.lib");
  }
};

// A subclass as the attribute library makes it: while the dialog is not ready a tab change keeps
// the first tab.
class AttrInfoDialog : public VrtDocumentInfoDialog {
public:
  using VrtDocumentInfoDialog::VrtDocumentInfoDialog;
  // Counts the calls that arrive before the dialog is ready and forces those back to the first
  // tab; the base's processing then runs in either case.
  void TabControlSelectionProcessing(ItTabControl* tab) override {
    if (!IsReady()) {
      ++beforeReady;
      tab->SetSel(0);
    }
    VrtDocumentInfoDialog::TabControlSelectionProcessing(tab);
  }
  void SetupWindow() override {
    // The base's set-up must run first: the flag is sampled as soon as it returns, before the
    // scripted steps are checked.
    VrtDocumentInfoDialog::SetupWindow();
    readyAfterSetup = IsReady();
  }
  int32_t beforeReady = 0;
  bool readyAfterSetup = false;
};

// Prepares the information and the file list from the test document and installs the user script
// before each test. A test queues its steps on the script, and they run while the dialog executes.
// TearDown uninstalls the script so that it does not stay in place for the next test.
class DocumentInfoTest : public testing::Test {
protected:
  void SetUp() override {
    document.FillInformation(info);
    // Set after the fill, so the file field has this path whatever the fill put there.
    info.fileName = "/data/spec.spw";
    document.GetExternalFilesNames(files);
    script.Install();
  }
  void TearDown() override { script.Uninstall(); }

  std::string Text(TDialog& d, int32_t id) { return GetWindowText(d.GetDlgItem(id)); }
  bool Visible(TDialog& d, int32_t id) { return IsWindowVisible(d.GetDlgItem(id)); }

  TestDocument document;
  VertalDocInfo info;
  SPArray<VrtDocExternalFileUse> files;
  UserScript script;
};

// Walks through the three pages in one run: the one shown at the start, the external files and the
// attributes. On each it checks that the page's own controls are visible and that controls of
// other pages are hidden.
TEST_F(DocumentInfoTest, ShowsTheInformationAndTheFiles) {
  uint8_t modified = 0;
  // The name goes in as CP1251 text and is expected back from its field as UTF-8.
  VrtDocumentInfoDialog dialog(nullptr, info, true, Utf8ToCp1251("Спецификация 1").c_str(), &modified, files);
  std::vector<std::string> fields;
  std::vector<std::string> lines;
  std::vector<bool> shown;
  // These calls only queue the steps. The lambdas capture locals by reference and run inside
  // Execute, so what they collect can be compared only after it returns.
  script
      .Inspect([&](TDialog& d) {
        for (int32_t id : {docInfoNameId, docInfoFileId, docInfoTypeId, docInfoStampId, docInfoPagesId})
          fields.push_back(Text(d, id));
        // Taken before any tab is chosen: only the name, which belongs to the first page, should
        // be visible.
        shown = {Visible(d, docInfoNameId), Visible(d, docInfoFilesId), Visible(d, docInfoTreeId),
                 Visible(d, docInfoFirstButtonId)};
      })
      .ChooseItem(docInfoTabId, "Внешние файлы")
      .Inspect([&](TDialog& d) {
        auto* list = dynamic_cast<TListBox*>(d.ChildWithId(docInfoFilesId));
        // A failed ASSERT leaves just this lambda, not the test; lines then stays empty and the
        // comparison at the end fails too.
        ASSERT_NE(list, nullptr);
        for (int32_t i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetString(i));
        EXPECT_TRUE(Visible(d, docInfoFilesId));
        EXPECT_FALSE(Visible(d, docInfoNameId));
      })
      .ChooseItem(docInfoTabId, "Атрибуты")
      .Inspect([&](TDialog& d) {
        EXPECT_TRUE(Visible(d, docInfoTreeId));
        // Both end ids belong to the range, so the last button is checked as well.
        for (int32_t id = docInfoFirstButtonId; id <= docInfoLastButtonId; ++id)
          EXPECT_TRUE(Visible(d, id)) << id;
        EXPECT_EQ(Text(d, 122), "&Новый...");
        EXPECT_EQ(Text(d, 128), "Взять &из буфера");
        EXPECT_FALSE(Visible(d, docInfoFilesId));
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  // A step the script could not carry out would be listed here, and its description says which.
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(fields, (std::vector<std::string>{"Спецификация 1", "/data/spec.spw", "Спецификация", "0", "1"}));
  EXPECT_EQ(shown, (std::vector<bool>{true, false, false, false}));
  // In the list's order: by kind, then by name.
  EXPECT_EQ(lines, (std::vector<std::string>{"Деталь\t/data/bolt.m3d", "Сборка\t/data/unit.a3d",
                                             "Библиотека фрагментов\t/data/frames.lib"}));
  EXPECT_EQ(modified, 0); // the base's OK changes nothing
  EXPECT_EQ(info.fileName, "/data/spec.spw");
  EXPECT_TRUE(dialog.IsReadOnly());
}

// Chooses a tab through a subclass that refuses changes until the dialog is ready. The choice can
// hold only if the ready byte was set by the end of set-up, and the counter shows that it was not
// set earlier.
TEST_F(DocumentInfoTest, TheReadyByteIsSetAtTheEndOfSetUp) {
  uint8_t modified = 0;
  AttrInfoDialog dialog(nullptr, info, false, nullptr, &modified, files);
  // Stays -1 if the inspecting step never runs, so that the comparison below fails.
  int32_t selected = -1;
  // The page is chosen by its index here, not by its tab text.
  script.ChooseItem(docInfoTabId, docInfoAttributePage)
      .Inspect(
          [&](TDialog& d) { selected = static_cast<SiDialog&>(d).GetTabControl(docInfoTabId)->GetSel(); })
      .Escape();
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(dialog.readyAfterSetup);
  EXPECT_GE(dialog.beforeReady, 1);          // the set-up's own processing ran before the byte was set
  EXPECT_EQ(selected, docInfoAttributePage); // once ready, tabs change
  EXPECT_EQ(modified, 0);
}

TEST_F(DocumentInfoTest, HelpAsksForTheDialogsTopic) {
  uint8_t modified = 0;
  VrtDocumentInfoDialog dialog(nullptr, info, false, "doc", &modified, files);
  // Help leaves the dialog open, so Escape is needed to end it; the IDCANCEL below comes from that
  // step.
  script.Click(IDHELP).Escape();
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  // Stops the test here when no request was recorded, since the lines below read element 0.
  ASSERT_EQ(script.Record().Help.size(), 1u);
  EXPECT_EQ(script.Record().Help[0].File, "vrtsys.hlp");
  EXPECT_EQ(script.Record().Help[0].Topic, static_cast<uint32_t>(documentInfoDialogId));
}

} // namespace
