#include "platform/vwprint/view_opt.h"

namespace {

constexpr int32_t optionSets = 4;

ViewOpt*& Slot(int32_t index) {
  static ViewOpt* sets[optionSets] = {};
  static ViewOpt* none = nullptr;
  none = nullptr;
  return index >= 0 && index < optionSets ? sets[index] : none;
}

int64_t& MaxBlock() {
  static int64_t bytes = int64_t(32) << 20;
  return bytes;
}

} // namespace

ViewOpt* ViewOpt::GetOpt(int32_t index) { return Slot(index); }

void ViewOpt::SetOpt(int32_t index, ViewOpt* options) { Slot(index) = options; }

int64_t GetMaxSizeBmpBlock() { return MaxBlock(); }

int64_t SetMaxSizeBmpBlock(int64_t bytes) {
  const int64_t before = MaxBlock();
  MaxBlock() = bytes;
  return before;
}
