// The roots of a straight curve with a conic as the intersection handlers of lines and segments
// take them: the crossing of two straight lines under a chosen parallel threshold, a polar angle
// turned into a circle's parameter, and the mapping, windows and touch rule of the roots.
#pragma once

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"

class MbCircle;
class MbTrimmedCurve;

namespace detail {

// p1 + t1·u1 = p2 + t2·u2 in units of the vectors given; false, t1 and t2 untouched, when
// |u1 × u2| is not above threshold.
bool LineCrossing(const MbCartPoint& p1, const MbVector& u1, const MbCartPoint& p2, const MbVector& u2,
                  double threshold, double& t1, double& t2);

// The parameter of the circle at the polar angle about its centre (its frame may be turned or
// mirrored), in [0, 2π).
double CircleParameter(const MbCircle& circle, double polarAngle);

// Up to two roots of a straight curve with a conic: s[i] on the straight curve, c[i] on the conic.
struct ConicRoots {
  int count = 0;
  double s[2] = {0.0, 0.0};
  double c[2] = {0.0, 0.0};
};

// Appends the roots in order (s to params1, c to params2). With `straight` given, s is corrected
// into its range and must lie in its window; with `arc` given, c (a basis parameter) is mapped by
// ParameterInto, corrected with arcRange and must lie in its window. A single root is a touch:
// without touchInclude it is kept only at an end of the straight curve or of the arc.
void AppendConicRoots(const ConicRoots& roots, const CurveRange* straight, const MbTrimmedCurve* arc,
                      const CurveRange* arcRange, bool touchInclude, SArray<double>& params1,
                      SArray<double>& params2);

} // namespace detail
