// System variables: their starting values, the unit sizes kept in step, the work-window colours.
#include "platform/vw3doc/system/vars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks global settings by changing them and reading them back. The values outlive a test, so
// TearDown puts back the defaults, the white work window, no gradient and fresh pen options; the
// test of the starting values depends on that when it runs after another.
class SystemVariables : public testing::Test {
protected:
  void TearDown() override {
    SyVars::SetDefaults();
    SetD3WorkWindowColor(0x00FFFFFFu);
    SetD3WindowGradientColors(false, 0, 0);
    ObjsOpt::opt = ObjsOpt();
  }
};

} // namespace

TEST_F(SystemVariables, StartAsDocumented) {
  EXPECT_EQ(SyVars::DRAW_SAG, 0.1);
  EXPECT_EQ(SyVars::XDiskrete, 25.4 / 96.0);
  EXPECT_EQ(SyVars::YDiskrete, 25.4 / 96.0);
  EXPECT_EQ(SyVars::InverseXDiskrete, 1.0 / SyVars::XDiskrete);
  EXPECT_EQ(SyVars::InverseYDiskrete, 1.0 / SyVars::YDiskrete);
  EXPECT_EQ(SyVars::mode, 0);
  EXPECT_NE(SyVars::colorType, 0);
  EXPECT_EQ(ObjsOpt::opt.visibleLinePen.width, 1);
  EXPECT_EQ(ObjsOpt::opt.visibleLinePen.style, 0);
  EXPECT_EQ(ObjsOpt::opt.hiddenLinePen.style, 1);
  EXPECT_EQ(GetD3WorkWindowColor(), 0x00FFFFFFu);
}

TEST_F(SystemVariables, UnitSizesAndTheirInversesStayInStep) {
  // Powers of two keep the inverses exact, 1/0.5 = 2 and 1/0.25 = 4, so plain equality works.
  ASSERT_TRUE(SyVars::SetDiskrete(0.5, 0.25));
  EXPECT_EQ(SyVars::XDiskrete, 0.5);
  EXPECT_EQ(SyVars::InverseXDiskrete, 2.0);
  EXPECT_EQ(SyVars::YDiskrete, 0.25);
  EXPECT_EQ(SyVars::InverseYDiskrete, 4.0);
  const double refused[] = {0.0, -1.0, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  // Each bad value is tried on either side of a valid 1.0; a half-applied call would leave that
  // 1.0 behind, which the checks after the loop would notice.
  for (double x : refused) {
    EXPECT_FALSE(SyVars::SetDiskrete(x, 1.0)) << x;
    EXPECT_FALSE(SyVars::SetDiskrete(1.0, x)) << x;
  }
  EXPECT_EQ(SyVars::XDiskrete, 0.5);
  EXPECT_EQ(SyVars::InverseYDiskrete, 4.0);
  SyVars::mode = 2;
  SyVars::SetDefaults();
  EXPECT_EQ(SyVars::mode, 0);
  EXPECT_EQ(SyVars::XDiskrete, 25.4 / 96.0);
}

TEST_F(SystemVariables, GradientOnlyWhenTheHostSetsOne) {
  // 7 and 8 are markers: without a gradient the call returns false and leaves both arguments as
  // they were.
  uint32_t first = 7;
  uint32_t second = 8;
  EXPECT_FALSE(GetD3WindowGradientColors(first, second));
  EXPECT_EQ(first, 7u);
  EXPECT_EQ(second, 8u);
  SetD3WindowGradientColors(true, 0x00102030u, 0x00405060u);
  ASSERT_TRUE(GetD3WindowGradientColors(first, second));
  EXPECT_EQ(first, 0x00102030u);
  EXPECT_EQ(second, 0x00405060u);
  // The flag decides, not the colours: 1 and 2 are passed, yet no gradient is reported.
  SetD3WindowGradientColors(false, 1, 2);
  EXPECT_FALSE(GetD3WindowGradientColors(first, second));
  SetD3WorkWindowColor(0x00808080u);
  EXPECT_EQ(GetD3WorkWindowColor(), 0x00808080u);
}
