/*
 * Checks the system cursors, the current cursor and the record of its changes. SetCursor replaces
 * the current cursor, returns the one before and adds the new one to a history that tests read and
 * clear. TWaitCursor builds on this: it shows the wait cursor while it lives and then puts back
 * what it found.
 */
#include "platform/winui/window/cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Cursors : public testing::Test {
protected:
  // The current cursor and the history outlive a test, so both are reset here. The history is
  // cleared last because SetCursor itself adds to it.
  void SetUp() override {
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    ClearCursorHistory();
  }
};

} // namespace

TEST_F(Cursors, SystemCursors) {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  ASSERT_TRUE(arrow && wait);
  EXPECT_NE(arrow, wait);
  EXPECT_NE(LoadCursor(nullptr, IDC_IBEAM), nullptr);
  EXPECT_EQ(LoadCursor(nullptr, IDC_WAIT), wait); // the same cursor each time
  EXPECT_EQ(LoadCursor(nullptr, 12345), nullptr);
  EXPECT_EQ(LoadCursor(reinterpret_cast<HINSTANCE>(0x1000), IDC_WAIT), nullptr);
}

TEST_F(Cursors, SetGivesThePreviousAndIsRecorded) {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(GetCursor(), wait);
  // Null is a cursor like the others here: it is set, returned and recorded.
  EXPECT_EQ(SetCursor(nullptr), wait);
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(CursorHistory(), (std::vector<HCURSOR>{wait, nullptr}));
  ClearCursorHistory();
  EXPECT_TRUE(CursorHistory().empty());
}

TEST_F(Cursors, WaitCursorIsShownAndTheOldOneRestored) {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  {
    TWaitCursor outer;
    EXPECT_EQ(GetCursor(), wait);
    {
      TWaitCursor inner;
      EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), wait); // the inner one restores what it found
  }
  EXPECT_EQ(GetCursor(), arrow);
  // Four changes: outer set, inner set, inner restore, outer restore. Setting the cursor already
  // shown is recorded too.
  EXPECT_EQ(CursorHistory(), (std::vector<HCURSOR>{wait, wait, wait, arrow}));
}
