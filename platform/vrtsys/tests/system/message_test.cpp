// Message boxes and resource texts of the system library.
#include "platform/vrtsys/system/message.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/system/res_id.h"
#include "platform/winui/base/module.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"

namespace {

// Checks message boxes and string resources without a user: a recorder keeps the owner, text,
// caption and flags of each box and returns scripted answers. The fixture supplies a main window
// and an empty recorder for each box test. Texts given to SysMessageBox are in code page 1251,
// while the recorder holds them as UTF-8.
const ModuleResources testStrings(ThisInstance(), {
                                                      {16170, "Библиотека \"%s\" \n уже открыта "},
                                                      {16146, "Необходимо определить имя типа"},
                                                      {16200, "%s и %d"},
                                                  });

class SystemMessages : public testing::Test {
protected:
  void SetUp() override {
    // The recorder is shared by the whole process; boxes left by an earlier test would shift the
    // indexes used below.
    TheMessageBoxRecorder().Clear();
    main_ = CreateWindowObject(nullptr, "main");
    SetAppMainWindow(main_);
  }
  void TearDown() override {
    TheMessageBoxRecorder().Clear();
    DestroyWindow(main_);
  }
  const std::vector<MessageBoxRecord>& Boxes() { return TheMessageBoxRecorder().Boxes(); }
  HWND main_ = nullptr;
};

} // namespace

TEST_F(SystemMessages, TheMainWindowOwnsTheBoxes) {
  EXPECT_EQ(GetMainWindow(), main_);
  // The answer must be queued before the box is shown, since the call returns it at once.
  TheMessageBoxRecorder().Script({IDNO});
  const std::string text = Utf8ToCp1251("Удалить тип?");
  const std::string caption = Utf8ToCp1251("Типы атрибутов");
  EXPECT_EQ(SysMessageBox(text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].owner, main_);
  EXPECT_EQ(Boxes()[0].text, "Удалить тип?");
  EXPECT_EQ(Boxes()[0].caption, "Типы атрибутов");
  EXPECT_EQ(Boxes()[0].flags, static_cast<uint32_t>(MB_YESNO | MB_ICONQUESTION));
  // Null text is shown as an empty one. No answer is scripted here, and the box returns IDOK.
  EXPECT_EQ(SysMessageBox(nullptr, nullptr, MB_OK), IDOK);
  EXPECT_EQ(Boxes()[1].text, "");
  DestroyWindow(main_);
  // Keeps TearDown from passing on the handle of a window already destroyed.
  main_ = nullptr;
  EXPECT_EQ(GetMainWindow(), nullptr);
  SysMessageBox("unowned", "", MB_OK);
  EXPECT_EQ(Boxes()[2].owner, nullptr);
}

TEST_F(SystemMessages, StringResourceFilledWithItsArgument) {
  const char* path = "/home/пользователь/Типы.qla";
  // The argument is passed as UTF-8, unlike the texts for SysMessageBox.
  EXPECT_EQ(SysMessageBoxStr(path, 16170, ThisInstance(), MB_ICONEXCLAMATION), IDOK);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, std::string("Библиотека \"") + path + "\" \n уже открыта ");
  EXPECT_EQ(Boxes()[0].caption, "");
  EXPECT_EQ(Boxes()[0].flags, static_cast<uint32_t>(MB_ICONEXCLAMATION));
  // A text without conversions shows as it stands; a conversion without its argument stays.
  SysMessageBoxStr("ignored", 16146, ThisInstance(), MB_OK);
  EXPECT_EQ(Boxes()[1].text, "Необходимо определить имя типа");
  SysMessageBoxStr("%d%n", 16200, ThisInstance(), MB_OK);
  // The argument is inserted as plain text: its own "%d%n" is not expanded, and the remaining "%d"
  // is not filled.
  EXPECT_EQ(Boxes()[2].text, "%d%n и %d");
  // No such string: no box.
  EXPECT_EQ(SysMessageBoxStr(path, 16171, ThisInstance(), MB_OK), 0);
  EXPECT_EQ(SysMessageBoxStr(path, 16170, nullptr, MB_OK), 0);
  // Still the three boxes from before, so neither failed lookup showed one.
  EXPECT_EQ(Boxes().size(), 3u);
}

TEST(ResId, StringOfTheModuleOrEmpty) {
  const ItResId present(16146, ThisInstance());
  EXPECT_EQ(Cp1251ToUtf8(present.Text()), "Необходимо определить имя типа");
  EXPECT_FALSE(present.IsEmpty());
  EXPECT_EQ(std::string(static_cast<const char*>(present)), present.Text());
  const ItResId missing(16147, ThisInstance());
  EXPECT_TRUE(missing.IsEmpty());
  // A missing string converts to an empty text, not to a null pointer.
  EXPECT_STREQ(static_cast<const char*>(missing), "");
  EXPECT_TRUE(ItResId(16146, nullptr).IsEmpty());
}
