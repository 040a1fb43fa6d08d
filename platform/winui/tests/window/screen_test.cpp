/*
 * Checks that the character height starts at 16 and that zero and negative values are refused.
 */
#include "platform/winui/window/screen.h"

#include <gtest/gtest.h>

TEST(Screen, CharacterHeightIsFixedUntilSet) {
  EXPECT_EQ(GetScreenCharHeight(), 16);
  EXPECT_EQ(2 * (240 / GetScreenCharHeight()) + 2, 32); // the default row height of a type table
  EXPECT_TRUE(SetScreenCharHeight(20));
  EXPECT_EQ(GetScreenCharHeight(), 20);
  for (int32_t bad : {0, -1, -16}) {
    EXPECT_FALSE(SetScreenCharHeight(bad));
    EXPECT_EQ(GetScreenCharHeight(), 20);
  }
  // The height is process-wide, so the default is put back.
  EXPECT_TRUE(SetScreenCharHeight(16));
}
