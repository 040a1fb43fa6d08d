/*
 * Checks what MessageBox answers, what it leaves on record and who decides the answer. A call goes
 * to the installed handler, and the process-wide recorder takes that place unless a host sets its
 * own. The recorder answers from its script first and then with the box's first button. Because
 * the handler, the script and the recorded boxes outlive a test, the fixture resets them around
 * each one.
 */
#include "platform/winui/window/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/window/window.h"

namespace {

class MessageBoxes : public testing::Test {
protected:
  void SetUp() override { TheMessageBoxRecorder().Clear(); }
  void TearDown() override {
    // Null puts the recorder back, so a handler that lived on one test's stack is not called by
    // the next.
    SetMessageBoxHandler(nullptr);
    TheMessageBoxRecorder().Clear();
  }
};

// A host's own handler: answers No to everything and counts.
class Host : public MessageBoxHandler {
public:
  int32_t Show(HWND, const std::string& text, const std::string&, uint32_t) override {
    texts.push_back(text);
    return IDNO;
  }
  std::vector<std::string> texts;
};

} // namespace

TEST_F(MessageBoxes, TheFirstButtonAnswersByDefault) {
  struct Case {
    uint32_t flags;
    int32_t answer;
  };
  // The icon, default-button and foreground bits do not change the answer: with MB_DEFBUTTON2 a
  // yes/no box still gives IDYES.
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_YESNOCANCEL, IDYES},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDYES},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_ICONERROR, IDOK},
      {0x10040, IDOK}, // in the foreground with the information icon
      {0xF, IDOK},     // buttons of no known kind
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.flags), c.answer) << c.flags;
    EXPECT_EQ(FirstButton(c.flags), c.answer) << c.flags;
  }
  // FirstButton only computes, so the nine cases leave nine boxes, not eighteen.
  EXPECT_EQ(TheMessageBoxRecorder().Boxes().size(), std::size(cases));
  EXPECT_EQ(IDYES, 6);
  EXPECT_EQ(0x10040u, MB_SETFOREGROUND | MB_ICONINFORMATION);
}

TEST_F(MessageBoxes, EachBoxIsRecorded) {
  HWND owner = CreateWindowObject(nullptr, "owner");
  // Long enough to show that the recorded text is not cut at some buffer size.
  const std::string longText(5000, 'z');
  MessageBox(owner, "Ошибка инициализации системы управления документами.", "ODMA Connection Manager",
             MB_OK | MB_ICONERROR);
  MessageBox(nullptr, std::string_view(longText), std::string_view("long"), MB_YESNO);
  // The casts choose the pointer overload; null text and caption are recorded as empty strings.
  MessageBox(nullptr, static_cast<const char*>(nullptr), static_cast<const char*>(nullptr), MB_OK);
  const std::vector<MessageBoxRecord>& boxes = TheMessageBoxRecorder().Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, "Ошибка инициализации системы управления документами.");
  EXPECT_EQ(boxes[0].caption, "ODMA Connection Manager");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes[0].answer, IDOK);
  EXPECT_EQ(boxes[1].owner, nullptr);
  EXPECT_EQ(boxes[1].text, longText);
  EXPECT_EQ(boxes[1].answer, IDYES);
  EXPECT_EQ(boxes[2].text, "");
  EXPECT_EQ(boxes[2].caption, "");
  DestroyWindow(owner);
}

TEST_F(MessageBoxes, AnswersComeFromTheScriptUntilItIsUsedUp) {
  MessageBoxRecorder& recorder = TheMessageBoxRecorder();
  // A second script is appended to the first: 2 + 1 answers are pending, used in order.
  recorder.Script({IDNO, IDCANCEL});
  recorder.Script({IDRETRY});
  EXPECT_EQ(recorder.PendingAnswers(), 3u);
  EXPECT_EQ(MessageBox(nullptr, "1", "", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "2", "", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "3", "", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(recorder.PendingAnswers(), 0u);
  EXPECT_EQ(MessageBox(nullptr, "4", "", MB_YESNO), IDYES);
  ASSERT_EQ(recorder.Boxes().size(), 4u);
  EXPECT_EQ(recorder.Boxes()[1].answer, IDCANCEL);
  recorder.Script({IDNO});
  recorder.Clear();
  EXPECT_EQ(recorder.PendingAnswers(), 0u);
  EXPECT_TRUE(recorder.Boxes().empty());
}

TEST_F(MessageBoxes, AHostInstallsItsOwnHandler) {
  Host host;
  EXPECT_EQ(SetMessageBoxHandler(&host), &TheMessageBoxRecorder());
  EXPECT_EQ(MessageBox(nullptr, "to the host", "", MB_YESNO), IDNO);
  EXPECT_EQ(host.texts, std::vector<std::string>{"to the host"});
  EXPECT_TRUE(TheMessageBoxRecorder().Boxes().empty());
  // Null brings the recorder back and returns the host, which must be uninstalled before it leaves
  // scope.
  EXPECT_EQ(SetMessageBoxHandler(nullptr), &host);
  EXPECT_EQ(MessageBox(nullptr, "to the recorder", "", MB_YESNO), IDYES);
  EXPECT_EQ(TheMessageBoxRecorder().Boxes().size(), 1u);
  EXPECT_EQ(host.texts.size(), 1u);
  // Installing the recorder by name is the same as installing null.
  EXPECT_EQ(SetMessageBoxHandler(&TheMessageBoxRecorder()), &TheMessageBoxRecorder());
}
