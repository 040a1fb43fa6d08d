#pragma once
// The image of an edge in the parameter plane of a face's surface, as a loop's contour and the
// face's border take it.

class MbCartPoint;
class MbCurve2D;
class MbCurveEdge;
class MbSurface;

namespace detail {

// A new 2D curve (use count 0, the caller's) on the support of surface (surface.GetSurface()),
// running along the edge's curve: of a surface intersection curve the image it chooses for
// (surface, faceSense, sameSense), a polyline-built one as the cubic spline through its points; of
// a surface curve on the support its own 2D curve; of any other curve, or an intersection curve
// without an image on surface, its projection onto the support. Null when the edge has no curve or
// no image is found. On a closed support an image is known only up to whole periods.
MbCurve2D* EdgeImage(const MbCurveEdge& edge, const MbSurface& surface, bool faceSense, bool sameSense);

// On a closed support, piece moved by whole periods so that where a loop enters it (its start when
// forward, else its end) lies nearest to end, where the loop stands: images found up to a period
// (the two uses of a seam, a projection's foot) then run on without jumps along a loop. Nothing
// changes on an open support.
void FollowAcrossPeriods(const MbSurface& support, const MbCartPoint& end, MbCurve2D& piece, bool forward);

} // namespace detail
