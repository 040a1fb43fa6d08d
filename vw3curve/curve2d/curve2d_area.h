// Signed area enclosed by a 2D curve or contour; its sign gives the orientation.
#pragma once

class MbCurve2D;

// The integral of (x dy - y dx) / 2 along the curve: positive for a counter-clockwise loop.
// Closed forms for circles, ellipses, circular arcs, polylines and straight kinds, sums with the
// gaps between segments for contours, otherwise sums of the adaptive 7-point Gauss-Legendre rule
// over the walk by DeviationStep(t, angle) (callers pass Math3D::deviateSag) in each smooth
// stretch between the breaks of GetBreakInfo; a numeric area small against the length walked
// counts as 0. With close set, an open curve is closed by the chord from its end to
// its start. An area below Math3D::lengthEpsilon in magnitude is 0.
double AreaSign(const MbCurve2D& curve, double angle, bool close);
