// The notification codes the common controls share (the header codes of their WM_NOTIFY).
#pragma once

#include <cstdint>

enum : int32_t {
  NM_CLICK = -2,
  NM_DBLCLK = -3,
  NM_SETFOCUS = -7,
  NM_KILLFOCUS = -8,
};
