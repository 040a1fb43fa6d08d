/*
 * Maps device points to page points linearly, with no rounding or clamping.
 */
#include "platform/vwprint/pr_child_client.h"

PrChildClient::~PrChildClient() = default;

void PrChildClient::DeviceToPage(int32_t x, int32_t y, double& pageX, double& pageY) const {
  pageX = originX + x * unitX;
  pageY = originY + y * unitY;
}
