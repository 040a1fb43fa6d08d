/*
 * Keeps one process-wide solver candidate behind an accessor that the setter and getter share.
 */
#include "vw3surf/blend/blended_edge_fun.h"

PsBlendedEdgeFun::~PsBlendedEdgeFun() = default;

namespace detail {

namespace {

BlendFunCandidate& FrontCandidate() {
  // Null until a candidate is set.
  static BlendFunCandidate candidate = nullptr;
  return candidate;
}

} // namespace

BlendFunCandidate SetBlendFunCandidate(BlendFunCandidate candidate) {
  // Read before the overwrite, so the caller can put it back later.
  const BlendFunCandidate old = FrontCandidate();
  FrontCandidate() = candidate;
  return old;
}

BlendFunCandidate GetBlendFunCandidate() { return FrontCandidate(); }

} // namespace detail
