/*
 * Keeps up to four borrowed option pointers and the raster block limit in function-local statics,
 * which are ready at first use, even during static initialisation.
 */
#include "platform/vwprint/view_opt.h"

namespace {

constexpr int32_t optionSets = 4;

ViewOpt** Sets() {
  static ViewOpt* sets[optionSets] = {};
  return sets;
}

int64_t& MaxBlock() {
  static int64_t bytes = int64_t(32) << 20;
  return bytes;
}

} // namespace

ViewOpt::~ViewOpt() {
  // One object may be set in several slots, so the loop does not stop at a match.
  for (int32_t i = 0; i < optionSets; ++i)
    if (Sets()[i] == this) Sets()[i] = nullptr;
}

ViewOpt* ViewOpt::GetOpt(int32_t index) { return index >= 0 && index < optionSets ? Sets()[index] : nullptr; }

void ViewOpt::SetOpt(int32_t index, ViewOpt* options) {
  if (index >= 0 && index < optionSets) Sets()[index] = options;
}

int64_t GetMaxSizeBmpBlock() { return MaxBlock(); }

int64_t SetMaxSizeBmpBlock(int64_t bytes) {
  const int64_t before = MaxBlock();
  MaxBlock() = bytes;
  return before;
}
