#include "platform/vwprint/view_opt.h"

namespace {

ViewOpt*& InForce() {
  static ViewOpt* options = nullptr;
  return options;
}

} // namespace

ViewOpt::~ViewOpt() {
  // Options deleted while in force leave none rather than a dangling pointer.
  if (InForce() == this) InForce() = nullptr;
}

ViewOpt* ViewOpt::GetOpt(int32_t n) { return n == 0 ? InForce() : nullptr; }

void ViewOpt::SetOpt(ViewOpt* options) { InForce() = options; }
