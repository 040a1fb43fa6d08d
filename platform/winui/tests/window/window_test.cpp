/*
 * Checks the window tree on plain handles: its order, its texts, what is left after a window is
 * destroyed, and the application's main window. Tests make top-level windows through Top, which
 * the fixture destroys afterwards, and hang children on them directly; children go with their
 * parents and need no list. ChildTexts and Mark walk the tree through GetWindow alone, from the
 * first child along its siblings.
 */
#include "platform/winui/window/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Windows made by a test, destroyed with it.
class Windows : public testing::Test {
protected:
  void TearDown() override {
    // The main window is process-wide, and the test of it expects to start with none.
    SetAppMainWindow(nullptr);
    for (HWND w : made_) DestroyWindow(w);
  }
  HWND Top(const char* text) {
    HWND w = CreateWindowObject(nullptr, text);
    made_.push_back(w);
    return w;
  }

private:
  std::vector<HWND> made_;
};

std::vector<std::string> ChildTexts(HWND parent) {
  std::vector<std::string> texts;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    texts.push_back(GetWindowText(c));
  return texts;
}

// Changes every text of a window tree as the dictionary does: the window, then its first child
// and each of that child's siblings, recursively.
void Mark(HWND window) {
  // Texts of 1024 bytes or more would be cut here; those of the test that uses this are far
  // shorter.
  char buf[1024];
  GetWindowText(window, buf, sizeof buf);
  SetWindowText(window, std::string("[") + buf + "]");
  // Changing texts leaves the sibling links alone, so the walk can go on while the tree is edited.
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) Mark(c);
}

} // namespace

TEST_F(Windows, ChildrenInOrder) {
  HWND dialog = Top("Dialog");
  HWND a = CreateWindowObject(dialog, "A");
  HWND b = CreateWindowObject(dialog, "B");
  HWND c = CreateWindowObject(dialog, "C");
  HWND b1 = CreateWindowObject(b, "B1");
  ASSERT_TRUE(a && b && c && b1);
  EXPECT_EQ(ChildTexts(dialog), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(GetWindow(dialog, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
  EXPECT_EQ(GetWindow(c, GW_CHILD), nullptr);
  EXPECT_EQ(GetWindow(b, 4), nullptr); // no owners here
  EXPECT_EQ(GetParent(b1), b);
  EXPECT_EQ(GetParent(b), dialog);
  EXPECT_EQ(GetParent(dialog), nullptr);

  HWND other = Top("Other");
  EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), other); // top-level windows are siblings
}

TEST_F(Windows, TextsAreReadAndChanged) {
  HWND w = Top("Отмена");
  EXPECT_EQ(GetWindowText(w), "Отмена");
  // The length is in bytes, without the terminating zero: six letters of two bytes.
  EXPECT_EQ(GetWindowTextLength(w), 12);
  struct Case {
    int32_t size;
    int32_t copied;
    const char* text;
  };
  // Two bytes a letter in UTF-8: a cut never leaves half of one.
  const Case cases[] = {{64, 12, "Отмена"}, {13, 12, "Отмена"}, {12, 10, "Отмен"}, {6, 4, "От"},
                        {3, 2, "О"},        {2, 0, ""},         {1, 0, ""}};
  // The size counts the terminating zero. Size 12 leaves 11 bytes, room for five whole letters, so
  // 10 are copied; size 2 leaves one byte, less than a letter, so the text is empty.
  for (const Case& c : cases) {
    char buf[64];
    EXPECT_EQ(GetWindowText(w, buf, c.size), c.copied) << c.size;
    EXPECT_STREQ(buf, c.text) << c.size;
  }
  // A null buffer gives 0, not the length needed.
  EXPECT_EQ(GetWindowText(w, nullptr, 10), 0);

  EXPECT_TRUE(SetWindowText(w, "Cancel"));
  EXPECT_EQ(GetWindowText(w), "Cancel");
  EXPECT_TRUE(SetWindowText(w, std::string(2000, 'x')));
  EXPECT_EQ(GetWindowTextLength(w), 2000);
  // The cast picks the pointer overload; null sets an empty text.
  EXPECT_TRUE(SetWindowText(w, static_cast<const char*>(nullptr)));
  EXPECT_EQ(GetWindowText(w), "");
}

TEST_F(Windows, TreeOfTextsWalkedAndChanged) {
  HWND dialog = Top("Параметры");
  HWND group = CreateWindowObject(dialog, "Группа");
  CreateWindowObject(group, "OK");
  CreateWindowObject(group, "Отмена");
  CreateWindowObject(dialog, "Справка");
  // Visits the dialog, the group, the group's two children and then the last child; the single
  // pair of brackets below shows that none is visited twice.
  Mark(dialog);
  EXPECT_EQ(GetWindowText(dialog), "[Параметры]");
  EXPECT_EQ(ChildTexts(dialog), (std::vector<std::string>{"[Группа]", "[Справка]"}));
  EXPECT_EQ(ChildTexts(group), (std::vector<std::string>{"[OK]", "[Отмена]"}));
}

TEST_F(Windows, DestroyedWindowsAndTheirChildrenAreGone) {
  HWND dialog = Top("Dialog");
  HWND a = CreateWindowObject(dialog, "A");
  HWND b = CreateWindowObject(dialog, "B");
  HWND b1 = CreateWindowObject(b, "B1");
  HWND c = CreateWindowObject(dialog, "C");
  EXPECT_TRUE(DestroyWindow(b));
  for (HWND gone : {b, b1}) {
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(GetWindowText(gone), "");
    // Filled beforehand to show that a failed read also empties the buffer.
    char buf[8] = "abc";
    EXPECT_EQ(GetWindowText(gone, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetWindowTextLength(gone), 0);
    EXPECT_FALSE(SetWindowText(gone, "x"));
    EXPECT_EQ(GetParent(gone), nullptr);
    EXPECT_EQ(GetWindow(gone, GW_HWNDNEXT), nullptr);
    EXPECT_FALSE(DestroyWindow(gone));
    EXPECT_EQ(CreateWindowObject(gone, "child of nothing"), nullptr);
  }
  // The neighbours of the destroyed window are now linked to each other.
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  EXPECT_EQ(ChildTexts(dialog), (std::vector<std::string>{"A", "C"}));

  // A handle is never given again, so the stale one keeps finding nothing.
  HWND fresh = CreateWindowObject(dialog, "D");
  EXPECT_NE(fresh, b);
  EXPECT_NE(fresh, b1);
  EXPECT_FALSE(IsWindow(b));

  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_FALSE(DestroyWindow(nullptr));
}

TEST_F(Windows, MainWindow) {
  EXPECT_EQ(GetAppMainWindow(), nullptr);
  HWND frame = Top("Frame");
  HWND child = CreateWindowObject(frame, "child");
  EXPECT_TRUE(SetAppMainWindow(frame));
  EXPECT_EQ(GetAppMainWindow(), frame);
  // Destroying a child leaves the setting alone; destroying the main window itself clears it.
  EXPECT_TRUE(DestroyWindow(child));
  EXPECT_EQ(GetAppMainWindow(), frame);
  // A refused handle leaves the earlier main window in place.
  EXPECT_FALSE(SetAppMainWindow(child)); // not a window any more
  EXPECT_EQ(GetAppMainWindow(), frame);
  EXPECT_TRUE(DestroyWindow(frame));
  EXPECT_EQ(GetAppMainWindow(), nullptr);
  EXPECT_TRUE(SetAppMainWindow(nullptr));
}
