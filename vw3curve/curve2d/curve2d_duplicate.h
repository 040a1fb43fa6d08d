// Copies of 2D curves and contours in the forms the kernel handles best.
#pragma once

#include "core/containers/parray.h"

class MbCurve2D;
class MbContour;

// One new curve equal in shape: a circle becomes an ellipse, a Bezier curve a NURBS curve, an
// offset curve an extended offset curve, a trimmed line a line segment, a contour a contour of
// such copies; any other kind its Duplicate(). Owned by the caller.
MbCurve2D* CurveDuplicate(const MbCurve2D& curve);

// Appends new simple pieces of the curve to pieces (nothing is removed): polylines give their
// segments, Bezier and NURBS curves their smooth pieces, contours the pieces of their segments;
// degenerate pieces are left out.
void CurveDuplicate(const MbCurve2D& curve, PArray<MbCurve2D>& pieces);

// A new contour of the pieces of every segment. With join, neighbouring pieces that continue
// one another (collinear line segments, arcs of one basis) are merged, the last with the first
// too; arcs merged into a whole turn become the duplicate of their basis. The metric length,
// the closed flag and the rectangle are the source's.
MbContour* ContourDuplicate(const MbContour& contour, bool join);
