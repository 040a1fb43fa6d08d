/*
 * Checks the option sets and the block limit, which are process-wide. The two option tests expect
 * set 0 to be empty at their start, so each empties it again before it ends. The block limit is
 * likewise put back to its starting value.
 */
#include "platform/vwprint/view_opt.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewOpt, NoneUntilSetAndNoneAgainOnceDeleted) {
  EXPECT_EQ(ViewOpt::GetOpt(0), nullptr);
  {
    ViewOpt options;
    EXPECT_TRUE(options.GetColorTypOut().color);
    EXPECT_EQ(options.GetRasterDiskrete(), 4);
    ViewOpt::SetOpt(&options);
    EXPECT_EQ(ViewOpt::GetOpt(0), &options);
    EXPECT_EQ(ViewOpt::GetOpt(1), nullptr);
    options.GetColorTypOut().color = false;
    EXPECT_FALSE(ViewOpt::GetOpt(0)->GetColorTypOut().color);
  }
  EXPECT_EQ(ViewOpt::GetOpt(0), nullptr);
  // Options that are not in force leave the ones that are.
  ViewOpt kept;
  ViewOpt::SetOpt(&kept);
  { ViewOpt other; }
  // The destructor of other clears only slots that hold its own address, so kept stays.
  EXPECT_EQ(ViewOpt::GetOpt(0), &kept);
  ViewOpt::SetOpt(nullptr);
  EXPECT_EQ(ViewOpt::GetOpt(0), nullptr);
}

TEST(ViewOpt, SetsAreNoneUntilSet) {
  EXPECT_EQ(ViewOpt::GetOpt(0), nullptr);
  ViewOpt options(3);
  ViewOpt::SetOpt(0, &options);
  // Stops the test on a null set, because the next line dereferences it.
  ASSERT_EQ(ViewOpt::GetOpt(0), &options);
  EXPECT_EQ(ViewOpt::GetOpt(0)->GetRasterDiskrete(), 3);
  EXPECT_EQ(ViewOpt::GetOpt(-1), nullptr);
  EXPECT_EQ(ViewOpt::GetOpt(99), nullptr);
  ViewOpt::SetOpt(99, &options); // out of range: nothing is kept
  EXPECT_EQ(ViewOpt::GetOpt(99), nullptr);
  ViewOpt::SetOpt(0, nullptr);
  EXPECT_EQ(ViewOpt::GetOpt(0), nullptr);
  EXPECT_EQ(ViewOpt().GetRasterDiskrete(), 4);
}

TEST(MaxSizeBmpBlock, IsSettable) {
  const int64_t start = GetMaxSizeBmpBlock();
  EXPECT_EQ(start, int64_t(32) << 20);
  EXPECT_EQ(SetMaxSizeBmpBlock(-1), start);
  EXPECT_EQ(GetMaxSizeBmpBlock(), -1);
  SetMaxSizeBmpBlock(start);
}

} // namespace
