#pragma once
// The cut parameters of a limit curve: its ends and the parameters of the cross points that lie on
// it, for CutLimitCurve.

#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cross_point.h"
#include "platform/vw2math/curve/curve.h"

namespace detail {

// GetTMin, then the finite parameters on curve (the first curve's when it is curve, else the
// second's) lying above GetTMin + Math3D::constParamRegion and below GetTMax -
// Math3D::constParamRegion, ascending and each once, then GetTMax.
std::vector<double> CutParameters(const MbCurve2D& curve, const SArray<MbCrossPoint>& crossPoints);

// One covered run of a limit curve, from parameter from to parameter to (from > to when it passes
// the seam of a closed curve); whole for a closed curve covered all round.
struct CoveredRun {
  double from, to;
  bool whole;
};

// The maximal runs of covered intervals [t[i], t[i + 1]] (covered[i]), in the order the curve
// passes them; on a closed curve the run through the last interval continues into the first ones
// and comes first.
std::vector<CoveredRun> CoveredRuns(const std::vector<double>& t, const std::vector<char>& covered,
                                    bool closed);

} // namespace detail
