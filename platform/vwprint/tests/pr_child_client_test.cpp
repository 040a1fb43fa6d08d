/*
 * Checks the page mapping with a default client and one whose y unit is negative, where 8 gives 20
 * - 2 = 18.
 */
#include "platform/vwprint/pr_child_client.h"

#include <gtest/gtest.h>

namespace {

TEST(PrChildClient, DevicePointsBecomePagePoints) {
  struct Case {
    PrChildClient client;
    int32_t x, y;
    double pageX, pageY;
  } cases[] = {
      {PrChildClient(), 7, -3, 7.0, -3.0},
      {PrChildClient(10.0, 20.0, 0.5, -0.25), 4, 8, 12.0, 18.0},
  };
  for (const Case& c : cases) {
    double x = 0, y = 0;
    c.client.DeviceToPage(c.x, c.y, x, y);
    // The values here are exact in binary, so plain equality works on doubles.
    EXPECT_EQ(x, c.pageX);
    EXPECT_EQ(y, c.pageY);
  }
}

} // namespace
