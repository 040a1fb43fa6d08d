// Offset (equidistant) curves and contours of 2D curves, and curves re-limited to new ranges.
// A positive distance d moves a curve to the left of its direction of travel.
#pragma once

#include "core/containers/parray.h"

class MbCurve2D;
class MbContour;

// Appends the offset pieces of the curve at distance d and returns how many it appended: exact
// circles, arcs, circular ellipses and segments (a radius that falls below Math3D::paramEpsilon
// gives no piece, one below 1e-4 is raised to it), a segment per polyline side, the pieces of
// every contour segment, an extended offset curve over a copy of any other curve.
int CreateOffsetCurves(const MbCurve2D& curve, double d, PArray<MbCurve2D>& pieces);

// The offset contour at distance d: the pieces of every segment joined at their corners
// (overlapping pieces trimmed, diverging ones extended to their intersection, pieces that turn
// back on each other closed by a cap of length |d|); null for an empty contour or when the pieces
// cannot be joined. |d| below Math3D::lengthEpsilon gives a copy of the contour.
MbContour* CreateOffsetContour(const MbContour& contour, double d, double xEpsilon, double yEpsilon);

// The offset of any curve: a contour as CreateOffsetContour, one piece as itself, several joined;
// null when there is none.
MbCurve2D* CreateOffsetCurve(const MbCurve2D& curve, double d, double xEpsilon, double yEpsilon);

// Re-limits an offset piece in place to [t1, t2] (arcs, segments, extended offset, reparametrised
// and point curves); any other kind is left alone and true only when the range is already that.
bool InitOffsetCurve(MbCurve2D& curve, double t1, double t2);

// The curve re-limited to [t1, t2], also beyond its ends: segments, extended offset,
// reparametrised curves and arcs in place (the result is the curve itself); any other kind a new
// curve over a copy of it (the caller keeps the argument and owns the result).
MbCurve2D* CreateExtendeCurve(MbCurve2D& curve, double t1, double t2);
