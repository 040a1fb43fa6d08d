#pragma once
// The angle and period rules every projector shares.

namespace detail {

// atan(t) within two units in the last place (a rational form after a range reduction whose
// choice is made by selection, not by branches); NaN stays NaN, ±infinity gives ±pi/2.
double PrjAtan(double t);

// The angle of (x, y) in [0, 2 pi): pi/2 or 3 pi/2 when |x| < Math3D::lengthEpsilon (by the sign
// of y), else 0 or pi when |y| < lengthEpsilon (by the sign of x), else from atan(y / x) by the
// quadrant (PrjAtan).
double PrjAngle(double x, double y);

// value moved by whole periods next to previous: with a = value - previous, nothing when
// |a| <= period / 2; otherwise a reduced into [0, period) and, when still above period / 2, moved
// down one period. Nothing for a period that is not positive, or for a value or previous that is
// not finite or is the pole marker Math3D::determinantMax in size.
double CorrectPeriodic(double previous, double value, double period);

} // namespace detail
