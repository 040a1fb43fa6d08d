#pragma once
// Whether a curve of surface parameters stays within the magnitude a stored document may give a
// parameter: beyond it a surface's evaluation (extrapolated past its range) leaves every magnitude
// a model has, so the readers of curves on surfaces refuse such a curve as damage.

#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/curve/curve.h"

namespace detail {

// Whether a curve's box (as CalculateGabarit computes it) lies within that magnitude; true for an
// empty box.
inline bool BoxWithinStoredMagnitude(const MbRect& box) {
  if (box.IsEmpty()) return true;
  return WithinStoredMagnitude(box.left) && WithinStoredMagnitude(box.right) &&
         WithinStoredMagnitude(box.bottom) && WithinStoredMagnitude(box.top);
}

// True for an empty box too (a curve with nothing in it evaluates nowhere). The box is computed
// afresh: a box a record stored with the curve (a contour's) need not be the curve's.
inline bool ParamsWithinStoredMagnitude(const MbCurve2D& c) {
  MbRect box;
  c.CalculateGabarit(box);
  return BoxWithinStoredMagnitude(box);
}

} // namespace detail
