// Repair of small gaps in 2D contours, their orientation, and containment of one in another.
#pragma once

class MbCartPoint;
class MbCurve2D;
class MbContour;

// Moves the start (start set) or the end of the curve onto p where its kind allows: the end
// points of point-defined curves, the ends of arcs and line segments, through a reparametrised
// curve to its basis, the first start or last end of a contour. False, nothing moved, otherwise.
bool SetCurveEndPoint(MbCurve2D& curve, const MbCartPoint& p, bool start);

// Closes the gaps between consecutive segments that lie between Math3D::paramRegion and
// Math3D::paramNear (in x and in y both within paramNear): the next segment's start is moved
// onto the end, else the end onto the start, else the next segment is shifted. The joint of
// the last segment with the first is treated when the contour is closed or closeGap is set.
// The rectangle and the parameter length are recomputed; the closed flag follows the geometry
// (the last end on the first start within Math3D::paramRegion); the metric length is kept.
void ContourCorrect(MbContour& contour, bool closeGap);

// ContourCorrect without closing the gap at the start; then a closed contour running clockwise
// (negative AreaSign) is reversed.
void NormalizeOrientation(MbContour& contour);

// 1 when inner lies inside outer, -1 when outside, 0 when they cross, touch or are the same.
int IsContourContainContour(MbContour& outer, MbContour& inner, double xEpsilon, double yEpsilon);
