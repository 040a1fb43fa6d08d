#include "platform/vwprint/view_opt.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewOpt, NoneUntilSetAndNoneAgainOnceDeleted) {
  EXPECT_EQ(ViewOpt::GetOpt(0), nullptr);
  {
    ViewOpt options;
    EXPECT_TRUE(options.GetColorTypOut().color);
    EXPECT_EQ(options.GetRasterDiskrete().factor, 4);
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
  EXPECT_EQ(ViewOpt::GetOpt(0), &kept);
  ViewOpt::SetOpt(nullptr);
  EXPECT_EQ(ViewOpt::GetOpt(0), nullptr);
}

} // namespace
