// The name prompt: caption from the caller's string, OK takes the name, Cancel and an empty name
// leave it.
#include "platform/vrtsys/dialogs/name_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/user_script.h"

namespace {

constexpr uint32_t captionId = 16980;
// AskName gets only the id and the instance, and finds the caption text through this registration.
const ModuleResources strings(ThisInstance(), {{captionId, "Имя раздела"}});

class NameDialogTest : public testing::Test {
protected:
  void SetUp() override { script.Install(); }
  void TearDown() override { script.Uninstall(); }
  UserScript script;
};

TEST_F(NameDialogTest, OkTakesTheName) {
  std::string caption;
  std::string start;
  // Caption and starting text are captured inside the step because the dialog's windows exist only
  // while AskName is running.
  script
      .Inspect([&](TDialog& d) {
        caption = d.GetWindowText();
        start = GetWindowText(d.GetDlgItem(nameDialogEditId));
      })
      .SetText(nameDialogEditId, "Крепёж")
      .Click(IDOK);
  // The name goes in and comes out in code page 1251, while the window texts are compared as
  // UTF-8, so the prompt has to convert in both directions.
  std::string name = Utf8ToCp1251("Новый раздел");
  EXPECT_TRUE(AskName(nullptr, captionId, ThisInstance(), name));
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(caption, "Имя раздела");
  EXPECT_EQ(start, "Новый раздел");
  EXPECT_EQ(name, Utf8ToCp1251("Крепёж"));
}

TEST_F(NameDialogTest, CancelOrAnEmptyNameLeavesIt) {
  std::string name = "kept";
  // The edit is changed before Cancel, so a prompt that stored the text early would be caught.
  script.SetText(nameDialogEditId, "other").Click(IDCANCEL);
  EXPECT_FALSE(AskName(nullptr, captionId, ThisInstance(), name));
  script.SetText(nameDialogEditId, "").Key(VK_DELETE).Click(IDOK); // the selected text deleted
  // OK on an empty edit gives the same answer as Cancel; a caller cannot tell the two apart.
  EXPECT_FALSE(AskName(nullptr, captionId, ThisInstance(), name));
  EXPECT_EQ(name, "kept");
}

TEST_F(NameDialogTest, TheNameIsLimited) {
  std::string name;
  // The 300 characters are cut to the limit and OK still succeeds. The empty starting name is no
  // obstacle, since only the final text counts.
  script.SetText(nameDialogEditId, std::string(300, 'a')).Click(IDOK);
  EXPECT_TRUE(AskName(nullptr, captionId, ThisInstance(), name));
  EXPECT_EQ(name.size(), static_cast<size_t>(nameDialogMaxChars));
}

} // namespace
