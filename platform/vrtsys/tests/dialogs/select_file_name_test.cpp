// The file dialog of type libraries: scripted answers, the default extension, the create prompt.
#include "platform/vrtsys/dialogs/select_file_name.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/vrtsys/tests/scratch_dir.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_box.h"

namespace {

constexpr uint32_t libraryFlags = OFN_HIDEREADONLY | OFN_CREATEPROMPT | OFN_NOTESTFILECREATE; // 0x12004

class SelectFileNameTest : public testing::Test {
protected:
  void SetUp() override {
    TheMessageBoxRecorder().Clear();
    script.Install();
    existing = dir.File("types.qla");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a test looks for it.
    std::ofstream(existing) << "x";
  }
  void TearDown() override { script.Uninstall(); }

  vrtsys_test::ScratchDir dir;
  std::string existing;
  UserScript script;
};

TEST(FileKinds, FilterAndExtension) {
  // The flags add up as 0x4 + 0x2000 + 0x10000.
  EXPECT_EQ(libraryFlags, 0x12004u);
  // A filter is a description and a pattern, each closed by a bar.
  EXPECT_EQ(GetFileFilter(fileKindTypeLibrary), "Библиотеки типов атрибутов (*.qla)|*.qla|");
  EXPECT_EQ(GetFileExtension(fileKindTypeLibrary), "qla");
  EXPECT_EQ(GetFileFilter(fileKindAny), "Все файлы (*.*)|*.*|");
  EXPECT_EQ(GetFileExtension(fileKindAny), "");
  // An unknown kind gives an empty filter, not an error.
  EXPECT_EQ(GetFileFilter(12345), "");
}

TEST_F(SelectFileNameTest, AnExistingFileIsTakenWithoutAPrompt) {
  // The name is given without its extension. "qla" has to be added before the test for existence;
  // otherwise "types" would seem missing and the create prompt would appear.
  script.FileName(dir.File("types"));
  std::string path = "/start";
  EXPECT_TRUE(SelectFileName(nullptr, fileKindTypeLibrary, libraryFlags, path));
  EXPECT_EQ(path, existing); // the default extension added
  EXPECT_TRUE(script.Record().Boxes.empty());
  ASSERT_EQ(script.Record().FileDialogs.size(), 1u);
  EXPECT_TRUE(script.Record().FileDialogs[0].Ok);
}

TEST_F(SelectFileNameTest, CreatePromptAnsweredNoAsksAgain) {
  const std::string missing = dir.File("new.qla");
  const std::string second = dir.File("second.qla");
  // The answers are used in order: the first name is missing and No reopens the dialog, then the
  // second name is missing too and Yes accepts it.
  script.FileName(missing).Box(IDNO).FileName(second).Box(IDYES);
  std::string path;
  EXPECT_TRUE(SelectFileName(nullptr, fileKindTypeLibrary, libraryFlags, path));
  EXPECT_EQ(path, second);
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  ASSERT_EQ(script.Record().Boxes.size(), 2u);
  EXPECT_EQ(script.Record().Boxes[0].Text, "Файл \"" + missing + "\" не существует.\nСоздать его?");
  EXPECT_EQ(script.Record().Boxes[0].Flags & MB_TYPEMASK, static_cast<uint32_t>(MB_YESNO));
  // One dialog for each name given: No leads back to the dialog instead of ending the call.
  EXPECT_EQ(script.Record().FileDialogs.size(), 2u);
  // Only a name is given: nothing is created.
  EXPECT_FALSE(std::ifstream(missing).good());
  EXPECT_FALSE(std::ifstream(second).good());
}

TEST_F(SelectFileNameTest, CancelLeavesThePath) {
  // No brings up a second dialog, and that one is cancelled. The path is written only on success,
  // so the rejected name does not reach the caller either.
  script.FileName(dir.File("new.qla")).Box(IDNO).FileCancel();
  std::string path = "/kept.qla";
  EXPECT_FALSE(SelectFileName(nullptr, fileKindTypeLibrary, libraryFlags, path));
  EXPECT_EQ(path, "/kept.qla");
}

TEST_F(SelectFileNameTest, WithoutAPromptAMissingFileIsTaken) {
  // Neither OFN_CREATEPROMPT nor OFN_FILEMUSTEXIST is passed below, so nothing checks that the
  // file is there.
  script.FileName(dir.File("plain.txt"));
  std::string path;
  EXPECT_TRUE(SelectFileName(nullptr, fileKindTypeLibrary, OFN_HIDEREADONLY, path));
  EXPECT_EQ(path, dir.File("plain.txt")); // an extension of its own is kept
  EXPECT_TRUE(script.Record().Boxes.empty());
}

TEST_F(SelectFileNameTest, MustExistRefusesAndAsksAgain) {
  // The refusal names "gone.qla", so the extension was added before the check. IDOK closes the
  // message, and the dialog then asks again.
  script.FileName(dir.File("gone")).Box(IDOK).FileName(existing);
  std::string path;
  EXPECT_TRUE(SelectFileName(nullptr, fileKindTypeLibrary, OFN_FILEMUSTEXIST, path));
  EXPECT_EQ(path, existing);
  ASSERT_EQ(script.Record().Boxes.size(), 1u);
  EXPECT_EQ(script.Record().Boxes[0].Text, "Файл \"" + dir.File("gone.qla") + "\" не найден.");
}

TEST_F(SelectFileNameTest, NamesAreOnlyNames) {
  // A name that looks like a command is a file name like any other.
  const std::string odd = dir.File("x; rm -rf ~ $(id).qla");
  // Spaces, the semicolon and the brackets come back unchanged. The name already ends in .qla, so
  // nothing is appended.
  script.FileName(odd).Box(IDYES);
  std::string path;
  EXPECT_TRUE(SelectFileName(nullptr, fileKindTypeLibrary, libraryFlags, path));
  EXPECT_EQ(path, odd);
}

// A plain TEST without the fixture, so no script is installed. The dialog then counts as cancelled
// and does not wait for an answer that cannot come.
TEST(SelectFileName, WithoutAScriptIsCancelled) {
  std::string path = "/kept.qla";
  EXPECT_FALSE(SelectFileName(nullptr, fileKindTypeLibrary, libraryFlags, path));
  EXPECT_EQ(path, "/kept.qla");
}

} // namespace
