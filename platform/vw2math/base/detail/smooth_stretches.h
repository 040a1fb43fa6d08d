#pragma once
// The smooth stretches of a curve's parameter between the breaks its GetBreakInfo reports: the
// pieces a quadrature or a sampling must not cross. Any curve with GetTMin and
// GetBreakInfo(MbBreakInfo&), 2D or 3D.

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"

namespace detail {

// Fills bounds (emptied first) with t1, the breaks of c strictly inside (t1, t2) that lie more
// than eps (the curve family's parameter tolerance) from both ends, and t2, ascending; the seam of a closed
// curve counts as a break (with its repetitions by the period). Nothing unless t1 < t2.
template <class Curve>
void SmoothStretches(const Curve& c, double t1, double t2, SArray<double>& bounds,
                     double eps = Math::paramEpsilon) {
  bounds.Flush();
  if (!(t2 > t1)) return;
  MbBreakInfo info;
  if (c.GetBreakInfo(info)) {
    if (info.closed && info.period > 0.0) {
      // The seam of a closed curve: its two sides are the two ends of the range.
      MbBreakInfo all;
      all.closed = info.closed;
      all.period = info.period;
      all.Add(c.GetTMin(), 1);
      all.Add(info);
      info.Flush();
      info.Add(all);
    }
    info.Trimmed(t1, t2);
  } else {
    info.Flush();
  }
  bounds.Add(t1);
  for (unsigned i = 0; i < info.Count(); ++i) {
    const double v = info.Param(i);
    if (v > t1 + eps && v < t2 - eps && v > bounds[bounds.Count() - 1]) bounds.Add(v);
  }
  bounds.Add(t2);
}

} // namespace detail
