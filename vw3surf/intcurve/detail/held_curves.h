#pragma once
// Use counts of the curves the intersection curve holds: raising one of either kind, and bringing a
// held curve onto a range so that a wrapper made in its place is held instead.

#include "platform/vw2math/base/mat_obj.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/freeform/interpolation_params.h"

namespace detail {

inline void HoldCount(GeometricItem& g) { ++g.useCount; }
inline void HoldCount(MatObj& m) { m.AddRef(); }

// A held curve brought to [t1, t2]: a new wrapper is held in its place.
template <class Curve>
void HoldSynchronized(double t1, double t2, Curve*& held) {
  Curve* before = held;
  SynchronizeParam(t1, t2, held);
  if (held == before) return;
  HoldCount(*held);
  before->Release();
}

} // namespace detail
