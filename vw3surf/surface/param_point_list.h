// Parameter point lists of a surface: keeping a list continuous across the seam of a closed
// direction while it is built, moving a finished list into the surface's range, and reducing a
// straight list to its ends. A parameter point is an MbCartPoint with x = u and y = v. Free
// functions without state; none reports an error.
#pragma once

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"

class MbCurve2D;
class MbSurface;

// Seam state of a closed parameter over [tmin, tmax] (period P = tmax - tmin), called with every
// new value t after the caller has set inFirst (t in the first third, t < (2 tmin + tmax) / 3)
// and inLast (t in the last third, t > (tmin + 2 tmax) / 3) from the list's first value and shift
// to 0. A value in the first third coming straight from the last adds P to shift, a value in the
// last third coming straight from the first subtracts P, the middle third clears both flags; the
// caller stores t + shift. A t that is not finite or a period that is not positive and finite
// changes nothing.
void TrackPeriodShift(double tmin, double tmax, bool& inFirst, bool& inLast, double& shift, double t);

// The change of a parameter from `from` to `to`: to - from; on a closed range [tmin, tmax] one
// period P more when `to` lies in the first third and `from` in the last (a step across the seam
// upward), one less the other way round. Its magnitude when absolute is set.
double ParamDelta(bool closed, double tmin, double tmax, double from, double to, bool absolute);

// Brings a closed parameter into [tmin, tmax) by whole periods and answers the amount s taken off
// (new t = old t - s): below tmin, periods are added until t >= tmin (s <= 0); at tmax or above,
// subtracted while t >= tmax, and a result within eps of tmin is set to tmin; a value in
// [tmin, tmax) is left alone, [tmax - eps, tmax) included. The whole periods are counted at once
// (floor), not one by one; a t that is not finite or a period that is not positive and finite is
// left alone (0).
double ShiftParamIntoPeriod(double& t, double tmin, double tmax, double eps);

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

// Thins a finished list pair (lists of equal length n >= 2; anything else is left alone). When
// both lists are straight at every interior point (the test of IsStraightPoints) with segment
// lengths in the same proportion (|L1(i-1) L2(i) - L2(i-1) L1(i)| <= Math3D::paramRegion), only
// their end points remain. Otherwise, from the end, a point whose next one coincides with it
// within 1e-4 in both coordinates on either list is deleted from both while list1 holds more than
// two points (for the first pair the second point goes): the first and the last point stay.
void CheckLinePoints(SArray<MbCartPoint>& list1, SArray<MbCartPoint>& list2);

// Whether the surface point at (u2, v2) lies ahead of the one at (u1, v1) seen from (u0, v0): with
// P(k) = _PointOn(uk, vk), (P1 - P0).(P2 - P1) > 3.141592653589793e-8.
bool CheckPoint(const MbSurface& surface, double u0, double v0, double u1, double v1, double u2, double v2);

// The normal curvature at (u, v) in the parameter direction (du, dv), from the extending forms,
// with the unit normal of Su x Sv: 0 when that normal or the first form in the direction is
// exactly 0 (or the result is not finite).
double SurfaceNormalCurvature(const MbSurface& surface, double u, double v, double du, double dv);

// Deletes, from the last down, every pair (a[i], b[i]) of one list pair that lies on another branch
// (c, d) of the same two surfaces: the nearest segment of c (the first strict minimum) passes a[i]
// closer than a tenth of its length (a two-point c has its length capped at 0.05), and the point of
// d's segment at the same share lies nearer to b[i] than that segment's length. A degenerate
// nearest segment (ends within Math::LengthEps) or a c of fewer than two points keeps the pair.
void RemoveCoveredPointPairs(SArray<MbCartPoint>& a, SArray<MbCartPoint>& b, const SArray<MbCartPoint>& c,
                             const SArray<MbCartPoint>& d);

// Whether c1 lies along c2: c1 sampled along its deviation walk (Math3D::deviateSag, from tmin;
// tmax sampled too unless c1 is closed), each sample's distance to its projection on c2; false as
// soon as the largest distance, once above 0.005, exceeds the larger derivative length q at its
// pair while q > 0.005; at the end true when the largest distance is at most q. A step of 0 is
// raised to a millionth of the range; a step that is not finite ends the walk (at tmax); the walk
// takes at most detail::kMaxWalkIntervals steps.
bool CurveLiesAlongCurve(const MbCurve2D& c1, const MbCurve2D& c2);

// Removes every curve pair (list1[i], list2[i]) that duplicates a later one (k > i), from the last
// k down and for each from i = k - 1 down: both curves of i inside those of k (boxes enlarged by
// 0.005), nearer than 1e-4 (NearestPoints with the tolerances), with more than one end of each
// lying on the other (BegEndCross) and lying along it (CurveLiesAlongCurve either way round), in
// both parameter planes. The earlier pair goes (deleted when the lists own their curves); the
// order of the rest is kept. Each curve's box is taken once. Lists of unequal length are left alone.
void RemoveDuplicateCurvePairs(PArray<MbCurve2D>& list1, double xEps1, double yEps1, PArray<MbCurve2D>& list2,
                               double xEps2, double yEps2);
