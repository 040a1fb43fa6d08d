#pragma once
// The breaks of a curve (knots, joints) as nodes of a spline form's parameter list: a cubic row
// cannot follow the jump of a derivative between two nodes. Shared by the spline forms of the
// ruled and the lofted surfaces.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"

namespace detail {

// The most breaks of one curve added to a parameter list.
constexpr unsigned kMaxBreakNodes = 1000;

// The breaks (knots, joints) of c strictly between its parameters t1 and t2 (either order),
// mapped linearly onto [ua, ub] (t1 to ua) and appended to breaks; at most kMaxBreakNodes of them, evenly
// picked when c has more.
inline void AddMappedBreaks(const MbCurve3D& c, double t1, double t2, double ua, double ub,
                            std::vector<double>& breaks) {
  if (!(t2 != t1) || !std::isfinite(t1) || !std::isfinite(t2)) return;
  MbBreakInfo info;
  if (!c.GetBreakInfo(info)) return;
  info.Trimmed(std::min(t1, t2), std::max(t1, t2));
  const unsigned n = info.Count();
  const unsigned taken = std::min(n, kMaxBreakNodes);
  const double scale = (ub - ua) / (t2 - t1);
  for (unsigned k = 0; k < taken; ++k) {
    const unsigned i = taken == n ? k : static_cast<unsigned>((static_cast<uint64_t>(k) * n) / taken);
    const double u = ua + (info.Param(i) - t1) * scale;
    if (std::isfinite(u) && u > ua && u < ub) breaks.push_back(u);
  }
}

// Adds the breaks to the ascending list, whose ends stay: a break within a thousandth of its
// interval of an inner value takes that value's place, one as near an end or another break is
// left out, any other is inserted.
inline void MergeBreaks(std::vector<double>& breaks, SArray<double>& list) {
  if (breaks.empty() || list.Count() < 2) return;
  std::sort(breaks.begin(), breaks.end());
  std::vector<double> out(list.begin(), list.end());
  std::vector<bool> isBreak(out.size(), false);
  for (double b : breaks) {
    const size_t j = static_cast<size_t>(std::upper_bound(out.begin(), out.end(), b) - out.begin());
    if (j == 0 || j >= out.size()) continue;
    const size_t i = j - 1;
    const double near = std::max(Math3D::paramRegion, 1e-3 * (out[j] - out[i]));
    if (b - out[i] <= near || out[j] - b <= near) {
      const size_t at = b - out[i] <= out[j] - b ? i : j;
      if (at != 0 && at + 1 != out.size() && !isBreak[at]) {
        out[at] = b;
        isBreak[at] = true;
      }
      continue;
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(j), b);
    isBreak.insert(isBreak.begin() + static_cast<std::ptrdiff_t>(j), true);
  }
  list.Flush();
  list.Reserve(static_cast<unsigned>(out.size()));
  for (double u : out) list.Add(u);
}

} // namespace detail
