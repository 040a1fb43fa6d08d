#include "platform/vwdraw/pr_object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Flags read through GetFlags: a class that answers its own flags shows that copies ask for them.
class Marked : public PrObject {
public:
  uint8_t GetFlags() const override { return static_cast<uint8_t>(flags_ | 0x80); }
};

} // namespace

TEST(PrObject, FlagsStartClearAndSelectionTouchesOneBit) {
  PrObject o;
  EXPECT_EQ(o.GetFlags(), 0);
  o.InitFlags(0x06);
  o.SetSelected(true);
  EXPECT_EQ(o.GetFlags(), 0x07);
  EXPECT_TRUE(o.IsSelected());
  o.SetSelected(false);
  EXPECT_EQ(o.GetFlags(), 0x06);
}

TEST(PrObject, CopiesAndAssignmentTakeTheFlagsThroughGetFlags) {
  Marked m;
  m.InitFlags(0x01);
  PrObject copy(m);
  EXPECT_EQ(copy.GetFlags(), 0x81);
  PrObject assigned;
  assigned.Assign(m);
  EXPECT_EQ(assigned.GetFlags(), 0x81);
  std::unique_ptr<PrObject> duplicate(copy.Duplicate());
  EXPECT_EQ(duplicate->GetFlags(), 0x81);
}
