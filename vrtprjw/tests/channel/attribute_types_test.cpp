// Message 0x6A9 runs the type catalogue over the active parts list's local types, scripted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/winui/classlib/user_script.h"
#include "vrtattr/dialogs/new_type_dialog.h"
#include "vrtattr/dialogs/type_catalogue.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/ini_lib.h"
#include "vrtprjw/tests/channel/channel_fixture.h"

namespace {

using channel_test::Lines;

// Lends the parts list document a type list with one entry and lets a script act as the user. Each
// test then checks the result flag, the recorded calls, the document's flags and the list itself.
class ChannelAttributeTypes : public channel_test::ChannelFixture {
public:
  // The base set-up runs first because it makes the window and clears the recorder; the answers
  // added here have to come after that.
  void SetUp() override {
    ChannelFixture::SetUp();
    script.Install();
    SetPaths("", "");
    auto* type = new AtAttributeType;
    type->SetName("Local text");
    type->SetStructure(structString);
    type->SetNumber(1e11 + 20);
    local.Add(type);
    spcDocument.types = &local;
    recorder.Answer("GetActiveWorkWindow", EdValue(static_cast<TWindow*>(&work)));
    recorder.Answer("GetFrameWindow", EdValue(static_cast<TWindow*>(&host)));
    recorder.Answer("SpcBlindArr::GetActiveSpcDocumentEditor", EdValue(&sed));
  }
  void TearDown() override {
    script.Uninstall();
    ChannelFixture::TearDown();
  }
  static void SetPaths(const std::string& left, const std::string& right) {
    GetIniLib().FirstPath().SetValue(left);
    GetIniLib().SecondPath().SetValue(right);
    // Cleared after both SetValue calls, so that setting the paths does not itself leave a setting
    // marked as modified.
    GetIniLib().FirstPath().SetModified(false);
    GetIniLib().SecondPath().SetModified(false);
  }

  UserScript script;
  PArray<AtAttributeType> local;
  bool result = false;
};

TEST_F(ChannelAttributeTypes, ANewLocalTypeMarksTheDocument) {
  // The steps are queued before Send, which returns only when the handler has finished. Exit comes
  // last because the catalogue stays open after the new type is confirmed.
  script.Click(idNewTypeCmd).SetText(idNewTypeName, "Fresh").Click(IDOK).In(idNewTypeAtrDlg).Click(idExitCmd);
  EXPECT_EQ(Send(0x6A9, channel_test::P(&result), 0), 1);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  // Zero steps left shows that the script was played to its end, not cut short by a dialog that
  // closed early.
  EXPECT_EQ(script.PendingSteps(), 0u);
  EXPECT_TRUE(result);
  EXPECT_EQ(Calls(), (Lines{"GetActiveWorkWindow()", "SpcBlindArr::GetActiveSpcDocumentEditor(work)",
                            "GetFrameWindow()", "spcdoc->SetAutoModified(true)"}));
  EXPECT_EQ(spcDocument.flags2, 0x01u);
  ASSERT_EQ(local.Count(), 2u);
  // Either position is accepted, so the test does not depend on where the catalogue inserts the
  // new type.
  EXPECT_TRUE(local[0]->GetName() == "Fresh" || local[1]->GetName() == "Fresh");
}

TEST_F(ChannelAttributeTypes, AnUnchangedCatalogueLeavesTheDocument) {
  script.Click(idExitCmd);
  EXPECT_EQ(Send(0x6A9, channel_test::P(&result), 0), 1);
  EXPECT_EQ(script.PendingSteps(), 0u);
  // The result is true here too, so it does not tell whether anything changed; the absent
  // SetAutoModified call and the zero flags do.
  EXPECT_TRUE(result);
  EXPECT_EQ(Calls(), (Lines{"GetActiveWorkWindow()", "SpcBlindArr::GetActiveSpcDocumentEditor(work)",
                            "GetFrameWindow()"}));
  EXPECT_EQ(spcDocument.flags2, 0u);
  EXPECT_EQ(local.Count(), 1u);
}

} // namespace
