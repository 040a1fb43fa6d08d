// Parameter point lists of a surface: keeping a list continuous across the seam of a closed
// direction while it is built, moving a finished list into the surface's range, and reducing a
// straight list to its ends. A parameter point is an MbCartPoint with x = u and y = v. Free
// functions without state; none reports an error.
#pragma once

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"

// Seam state of a closed parameter over [tmin, tmax] (period P = tmax - tmin), called with every
// new value t after the caller has set inFirst (t in the first third, t < (2 tmin + tmax) / 3)
// and inLast (t in the last third, t > (tmin + 2 tmax) / 3) from the list's first value and shift
// to 0. A value in the first third coming straight from the last adds P to shift, a value in the
// last third coming straight from the first subtracts P, the middle third clears both flags; the
// caller stores t + shift. A t that is not finite or a period that is not positive and finite
// changes nothing.
void TrackPeriodShift(double tmin, double tmax, bool& inFirst, bool& inLast, double& shift, double t);

// Moves a finished list of at least two points by whole periods in each closed direction, the same
// amount for every point: so that the first point lies in [min, max]; then, when the list starts
// on a seam within 1e-4 and runs out of the range (downward from min, upward from max), by one
// period more, back into it. Last, whether closed or not, each coordinate of the first and of the
// last point within 1e-4 of its lower bound is set to that bound, else within 1e-4 of its upper
// bound to that one. The whole periods are counted at once (floor), not added one by one; a
// direction whose period is not positive and finite, or whose first value is not finite, is not
// shifted. A list of fewer than two points is left as it is.
void ShiftIntoPeriod(double umin, double umax, double vmin, double vmax, bool uClosed, bool vClosed,
                     SArray<MbCartPoint>& points);

// True when the list holds at least two points and, at every interior point, the two steps a and b
// that meet there turn by a sine of at most 1.2566370614359173e-6: |a x b| <= that times |a| |b|
// (a list that doubles back along its line counts as straight; a point that is not finite makes it
// not straight). When straight and reduce is set, only the first and the last point remain.
bool IsStraightPoints(SArray<MbCartPoint>& points, bool reduce);
