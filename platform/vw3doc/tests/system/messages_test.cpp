// Message boxes of the document library: file errors with this library's texts, and string
// resources of a module.
#include "platform/vw3doc/system/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/winui/base/module.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"

namespace {

// Runs the message functions against a recorder of message boxes: a test makes a call, then reads
// the text, caption, flags or owner from the recorded list. Strings 100 and 101 are registered for
// this module, one with text and one empty, while 102 stays undefined for the missing case. The
// recorder and the main window outlive a single test, so the fixture resets both.
const ModuleResources testStrings(ThisInstance(), {
                                                      {100, "Возможно расхождение изображения"},
                                                      {101, ""},
                                                  });

class Messages : public testing::Test {
protected:
  void SetUp() override { TheMessageBoxRecorder().Clear(); }
  void TearDown() override {
    TheMessageBoxRecorder().Clear();
    SetAppMainWindow(nullptr);
  }
  const std::vector<MessageBoxRecord>& Boxes() { return TheMessageBoxRecorder().Boxes(); }
};

} // namespace

TEST_F(Messages, FileErrorsNameTheFile) {
  const char* file = "/tmp/Проект/сборка.a3d";
  struct Case {
    int32_t id;
    const char* words; // a part of the text
  };
  const Case cases[] = {
      {fileErrorFormat, "неизвестном формате"},
      {fileErrorRead, "Ошибка чтения"},
      {fileErrorOpen, "Не удаётся открыть"},
      {fileErrorNotLibrary, "библиотекой трёхмерных"},
  };
  for (const Case& c : cases) {
    // Each round starts from an empty list, so exactly one box is expected and Boxes()[0] belongs
    // to this id.
    TheMessageBoxRecorder().Clear();
    EXPECT_EQ(FileErrorStrMessage(c.id, file), IDOK) << c.id;
    ASSERT_EQ(Boxes().size(), 1u) << c.id;
    const MessageBoxRecord& box = Boxes()[0];
    EXPECT_NE(box.text.find(std::string("\"") + file + "\""), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(c.words), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.flags, static_cast<uint32_t>(MB_OK | MB_ICONEXCLAMATION));
  }
}

TEST_F(Messages, FileErrorsWithoutATextShowNothing) {
  // An id without a text returns 0, not IDOK, so a caller can tell that no box was shown.
  EXPECT_EQ(FileErrorStrMessage(23401, "/x"), 0);
  EXPECT_EQ(FileErrorStrMessage(-1, "/x"), 0);
  EXPECT_TRUE(Boxes().empty());
  // A name that looks like a pattern stays text.
  FileErrorStrMessage(fileErrorOpen, "/tmp/%s%d%n.cat");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("\"/tmp/%s%d%n.cat\""), std::string::npos);
  // The list is not cleared here, so this box is the second one, at index 1; a null name appears
  // as an empty pair of quotes.
  FileErrorStrMessage(fileErrorOpen, nullptr);
  EXPECT_NE(Boxes()[1].text.find("\"\""), std::string::npos);
}

TEST_F(Messages, StringResourcesOfAModule) {
  HWND main = CreateWindowObject(nullptr, "main");
  ASSERT_TRUE(SetAppMainWindow(main));
  // The recorder answers the next box with IDCANCEL, which shows that the function passes the
  // box's answer back.
  TheMessageBoxRecorder().Script({IDCANCEL});
  EXPECT_EQ(SysMessageBoxIdRes(100, ThisInstance(), 0x10040), IDCANCEL);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Возможно расхождение изображения");
  EXPECT_EQ(Boxes()[0].flags, 0x10040u);
  EXPECT_EQ(Boxes()[0].owner, main);
  // A missing or empty string, or no module: no box.
  EXPECT_EQ(SysMessageBoxIdRes(101, ThisInstance(), MB_OK), 0);
  EXPECT_EQ(SysMessageBoxIdRes(102, ThisInstance(), MB_OK), 0);
  EXPECT_EQ(SysMessageBoxIdRes(100, nullptr, MB_OK), 0);
  EXPECT_EQ(Boxes().size(), 1u);
  DestroyWindow(main);
}
